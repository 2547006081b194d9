Function Inner(x)
  Inner = 10 \ x
End Function
Function Outer(x)
  Outer = Inner(x) + 1
End Function
WScript.Echo Outer(2)
WScript.Echo Outer(0)
