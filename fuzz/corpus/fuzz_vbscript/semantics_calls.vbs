' How calls pass their arguments, loops count, Select Case matches, ReDim declares, and names
' after a dot that spell keywords.
Sub Stamp(list)
    list(0) = "stamped"
End Sub
Sub Bump(n)
    n = n + 10
End Sub
Function Twice(n)
    n = n * 2
    Twice = n
End Function
Sub Show(n)
    WScript.Echo "shown " & n
End Sub

Dim items(1), v, w, r
items(0) = "kept"
Stamp(items)
WScript.Echo "paren array: " & items(0)
Stamp (items)
WScript.Echo "spaced paren array: " & items(0)
Call Stamp(items)
WScript.Echo "Call array: " & items(0)

v = 1
Bump (v)
WScript.Echo "paren scalar: " & v
Bump(v)
WScript.Echo "glued paren scalar: " & v
Bump v
WScript.Echo "bare scalar: " & v
Call Bump(v)
WScript.Echo "Call scalar: " & v
w = 3
r = Twice((w))
WScript.Echo "double paren in a function call: " & r & " " & w
r = Twice(w)
WScript.Echo "function call: " & r & " " & w
' A parenthesised first argument that goes on is an expression, not a copy of a variable.
v = 2
Show (v+1)*1000
Show (v) - 1

' Built-in functions called as statements: a numeric conversion whose value is thrown away is
' error 458; other functions just run.
On Error Resume Next
Call CInt(1)
WScript.Echo "Call CInt: " & Err.Number
Err.Clear
CLng 1
WScript.Echo "CLng as a statement: " & Err.Number
Err.Clear
On Error GoTo 0
Call UCase("x")
WScript.Echo "built-ins as statements"

' For bounds and step written as text count as numbers.
Dim i, seen
seen = ""
For i = "1" To "3"
    seen = seen & i & " "
Next
WScript.Echo "text bounds: " & seen
seen = ""
For i = "10" To "2" Step "-4"
    seen = seen & i & " "
Next
WScript.Echo "text step: " & seen
seen = ""
For i = 1 To "12"
    seen = seen & i & " "
Next
WScript.Echo "number to text: " & seen

' For Each leaves its variable Empty when it runs out, not when left with Exit For.
Dim e
For Each e In Array(1, 2, 3)
Next
WScript.Echo "after For Each: " & IsEmpty(e)
For Each e In Array("a", "b", "c")
    If e = "b" Then Exit For
Next
WScript.Echo "after Exit For: " & e

' Select Case: a number does not match text that spells no number.
Function Kind(x)
    Select Case x
    Case "test"
        Kind = "text"
    Case 3
        Kind = "three"
    Case Else
        Kind = "other"
    End Select
End Function
Select Case 3
Case "test"
    WScript.Echo "wrong: matched text"
Case 3
    WScript.Echo "literal three"
End Select
Select Case 4
Case "a" To "z"
    WScript.Echo "wrong: in a text range"
Case 4
    WScript.Echo "four"
End Select
WScript.Echo Kind(3) & " " & Kind("test") & " " & Kind(Empty)

' ReDim declares a name nothing else declared, in a procedure and at the top level.
Sub Grow()
    ReDim local(2)
    local(2) = "local"
    WScript.Echo "ReDim in a procedure: " & UBound(local) & " " & local(2)
End Sub
Grow
ReDim loose(1)
loose(1) = "top"
ReDim Preserve loose(3)
WScript.Echo "ReDim at the top: " & UBound(loose) & " " & loose(1)
Dim fixed(2)
On Error Resume Next
ReDim fixed(5)
WScript.Echo "ReDim fixed: " & Err.Number & " " & Err.Description & " " & UBound(fixed)
Err.Clear
On Error GoTo 0

' A word after a dot names a member whatever keyword it spells.
Class Words
    Public [end]
    Public Function [rem](x)
        [rem] = x & " remembered"
    End Function
    Public Property Get [if]
        [if] = "if member"
    End Property
    Public Property Get [select]
        [select] = "select member"
    End Property
End Class
Dim o
Set o = New Words
o.end = "end member"
WScript.Echo o.rem("this") ' a comment after a member named rem
WScript.Echo o.if & ", " & o.select & ", " & o.end
With o
    .end = .rem("with")
    WScript.Echo .end
    If .if = "if member" Then WScript.Echo "if inside With"
End With

' Randomize is a statement: its value is no value.
On Error Resume Next
Randomize 3
Randomize
WScript.Echo "Randomize as a statement: " & Err.Number
x = Randomize(3)
WScript.Echo "Randomize as a value: " & Err.Number & " " & IsEmpty(x)
On Error GoTo 0
