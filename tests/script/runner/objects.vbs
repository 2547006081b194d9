Set fso = CreateObject("Scripting.FileSystemObject")
Set sh = CreateObject("WScript.Shell")
path = fso.BuildPath(sh.ExpandEnvironmentStrings("%ZINDO_RUNTIME_DIR%"), "runner-vbs.txt")
Set f = fso.CreateTextFile(path, True)
f.WriteLine "high"
f.WriteLine 42
f.Close
Set f = fso.OpenTextFile(path, 8)
f.WriteLine "appended"
f.Close
Set f = fso.OpenTextFile(path)
Do Until f.AtEndOfStream
  WScript.Echo f.ReadLine
Loop
f.Close
WScript.Echo fso.FileExists(path), fso.GetParentFolderName("C:\a\b.txt")
fso.DeleteFile path
WScript.Echo fso.FileExists(path)
WScript.Echo sh.Run("sh -c ""exit 3""", 0, True)
On Error Resume Next
fso.DeleteFile path
WScript.Echo Err.Number, Err.Description
