Const Greeting = "hi"
Function Pick(n)
  If n < 0 Then
    Pick = "neg"
    Exit Function
  End If
  Pick = "pos"
End Function
Sub Show(ByVal a, ByRef b)
  a = a * 2 : b = b * 2
End Sub
Dim x, y : x = 1 : y = 1
Show x, y
WScript.Echo Greeting, Pick(-1), Pick(1), x, y
Call Show(x, y) : WScript.Echo x, y
Private Function Hidden : Hidden = 42 : End Function
Public Sub Visible : WScript.Echo Hidden() : End Sub
Visible
Dim a(1, 1) : a(1, 1) = "z"
Erase a : WScript.Echo "[" & a(1, 1) & "]"
Dim b() : ReDim b(2) : b(2) = 3 : ReDim Preserve b(5) : WScript.Echo UBound(b), b(2)
Erase b : WScript.Echo IsArray(b)
