On Error Resume Next
Dim x : x = 1 / 0
WScript.Echo Err.Number, Err.Description
Err.Clear
x = CInt("abc")
WScript.Echo Err.Number, Err.Description
Err.Clear
Dim a(1) : a(5) = 1
WScript.Echo Err.Number, Err.Description
Err.Clear
Set o = CreateObject("No.Such")
WScript.Echo Err.Number, Err.Description
Err.Clear
Err.Raise 1000, "mine", "custom"
WScript.Echo Err.Number, Err.Source, Err.Description
Err.Clear
Dim n : n.Foo
WScript.Echo Err.Number, Err.Description
Err.Clear
x = Len(1, 2)
WScript.Echo Err.Number
Err.Clear
WScript.Echo Err.Number
