Execute "Dim q : q = 5"
WScript.Echo q
ExecuteGlobal "Function Sq(n) : Sq = n * n : End Function"
WScript.Echo Sq(4), Eval("Sq(3) + 1")
Function Twice(n) : Twice = n * 2 : End Function
Dim f : Set f = GetRef("Twice")
WScript.Echo f(21)
