' Call statements whose first argument starts with a parenthesis and goes on.
Dim total, a, b
total = 0
Sub AddScore(n)
    total = total + n
    WScript.Echo "score " & total
End Sub
Sub Pair(p, q)
    WScript.Echo "pair " & p & " " & q
End Sub
a = 2 : b = "b"
AddScore (a+1)*1000
AddScore (a) - 1
AddScore (a)
WScript.Echo (a) & " " & (b)
WScript.Echo (a + 1) * 2, (b) & "!"
Pair (a)+1, 2
Pair (a), (b)
Pair (a) & b, (a) Mod 2
AddScore (a)^2

' ByRef through parentheses still passes a copy.
Sub Bump(n)
    n = n + 1
End Sub
Bump (a)
WScript.Echo a
Bump (a) + 0
WScript.Echo a
Bump a
WScript.Echo a

' The default member of a parenthesised expression.
Class Target
    Public Num, Name
    Public Default Function Init(n, s)
        Num = n : Name = s
        Set Init = Me
    End Function
End Class
Dim t
Set t = (New Target)(17, "drop")
WScript.Echo t.Num & " " & t.Name
Dim arr : arr = Array(10, 20, 30, 40)
WScript.Echo "index", (arr)(2)
WScript.Echo arr((Int)((5 + 2) / 3))
Dim r : r = (Int)(7.9) + (CStr)(1)
WScript.Echo r, TypeName(r)
