WScript.Echo "3" + 4
WScript.Echo TypeName("3" + 4)
WScript.Echo "3" & 4
WScript.Echo Empty = 0
WScript.Echo "a" + "b"
WScript.Echo TypeName(Empty + Empty)
WScript.Echo True + True
WScript.Echo CStr(1 = 1)
