Sub Inc(x) : x = x + 1 : End Sub
Sub IncV(ByVal x) : x = x + 1 : End Sub
Dim a : a = 1
Inc a : WScript.Echo a
Inc (a) : WScript.Echo a
IncV a : WScript.Echo a
Call Inc(a) : WScript.Echo a
Dim arr(2) : arr(1) = 10
Inc arr(1) : WScript.Echo arr(1)
