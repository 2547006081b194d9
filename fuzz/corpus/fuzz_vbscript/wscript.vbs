WScript.Echo WScript.Arguments.Count
WScript.Echo WScript.ScriptName
WScript.StdOut.Write "no newline"
WScript.Echo ""
WScript.Echo "a", 1, True
WScript.Quit 0
WScript.Echo "not reached"
