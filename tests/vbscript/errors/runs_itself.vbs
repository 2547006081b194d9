' Dynamic code that runs itself without end: Out of stack space, reported like any runtime
' error, after the output so far. The argument picks the way.
WScript.Echo "before"
Select Case WScript.Arguments.Item(0)
Case "execute" : c = "Execute c" : Execute c
Case "executeglobal" : c = "ExecuteGlobal c" : ExecuteGlobal c
Case "eval" : c = "Eval(c)" : x = Eval(c)
Case "function" : ExecuteGlobal "Function F(n) : F = Eval(""F(n + 1)"") : End Function" : x = F(0)
End Select
