WScript.Echo "before"
Err.Raise 0
WScript.Echo "not reached"
