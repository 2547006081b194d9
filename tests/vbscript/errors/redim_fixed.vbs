WScript.Echo "before"
Dim slots(2)
ReDim slots(4)
WScript.Echo "not reached"
