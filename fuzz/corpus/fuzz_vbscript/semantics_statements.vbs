' Statements as the Windows engine reads them.

' "If c Then :" ending its line is a one-line If that does nothing; the next line is not its body.
x = 0
If False Then :
x = x + 1
If True Then :
WScript.Echo "after Then: lines " & x

' A constant exists throughout its program or procedure, whichever block declares it.
If False Then Const Greeting = "hello"
WScript.Echo Greeting & " " & Limit()
Function Limit()
    Limit = MaxBalls
    If False Then
        Const MaxBalls = 3
    End If
End Function

' A Dim in a block of global code declares a global.
For i = 1 To 2
    Dim slots(3)
    slots(i) = i
Next
WScript.Echo "slots " & UBound(slots) & " " & slots(2)

' Stop does nothing without a debugger; Erase takes several arrays.
Stop
Dim a(2), b
a(1) = 5
b = Array(1, 2)
Erase a, b
WScript.Echo "erased " & IsEmpty(a(1)) & " " & IsArray(b)

' A procedure's name in any number of parentheses is still the procedure.
Sub SetFirst(arr)
    arr(0) = "set"
End Sub
c = Array("kept")
Call (((SetFirst))) ((c))
WScript.Echo "copy " & c(0)
Call ((SetFirst)) (c)
WScript.Echo "by reference " & c(0)

' Date literals: month first, year first, or day first where the first cannot be a month.
WScript.Echo Year(#1899-12-31#) & " " & Month(#12/31/1999#) & " " & Day(#31/12/1999#) & " " & CLng(#1899-12-31#)

' ReDim Preserve of a fixed array reads its new bound first.
On Error Resume Next
Dim fixed(2)
ReDim Preserve fixed("many")
WScript.Echo "ReDim Preserve fixed bad bound: " & Err.Number
Err.Clear
ReDim fixed(4)
WScript.Echo "ReDim fixed: " & Err.Number

' A constant cannot be assigned to, at the top level or in a procedure.
Const Title = "Zindo"
Title = "other"
WScript.Echo "assign to Const: " & Err.Number & " " & Title
Err.Clear
Sub LocalConst
    Const Balls = 3
    Balls = 4
End Sub
LocalConst
WScript.Echo "assign to local Const: " & Err.Number
Err.Clear
On Error GoTo 0

' Building a text by appends: the same text whether or not another name holds it.
s = "a"
kept = s
For i = 1 To 3
    s = s & i & "," & Null
Next
s = s & s
WScript.Echo s & " " & kept & " " & Len(s)
