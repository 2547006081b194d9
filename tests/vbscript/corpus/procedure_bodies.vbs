' Code inside procedures, where loops, operators and calls of the script's own procedures run
' in their compiled form: the same meanings as code at the top level.
Sub Bump(x) : x = x + 1 : End Sub
Function SetTen(x) : x = 10 : SetTen = 0 : End Function
Function Fact(n)
  If n <= 1 Then Fact = 1 Else Fact = n * Fact(n - 1)
End Function

Sub Types()
  Dim i, n, s
  s = ""
  For i = 32766 To 32768
    s = s & TypeName(i) & " "
  Next
  WScript.Echo s
  n = 32767 : n = n + 1 : WScript.Echo TypeName(n), n
  n = 2147483647 : n = n + 1 : WScript.Echo TypeName(n), n
  n = -32768 : n = n - 1 : WScript.Echo TypeName(n), n
  n = 200 : WScript.Echo TypeName(n * 200), TypeName(7 \ 2), TypeName(7 Mod 2), -7 Mod 3, -7 \ 2
  n = CLng(-2147483647) - 1 : WScript.Echo TypeName(n \ -1), n Mod -1
  WScript.Echo TypeName(3 < 4), 3 < 4, 5 = 5.0, "a" < "b", 1 = Empty, Null = 1
  s = ""
  For i = "1" To "3" : s = s & TypeName(i) & i & " " : Next
  WScript.Echo s
  s = ""
  For i = 1 To 0 Step -0.5 : s = s & i & " " : Next
  WScript.Echo s
  s = ""
  For i = 1 To 10 : s = s & i & " " : i = i + 2 : Next
  WScript.Echo s, i
  For i = 5 To 1 : WScript.Echo "never" : Next
  WScript.Echo i
  ' A bound that is an object counts as its default value.
  Set o = New Three
  s = ""
  For i = 1 To o : s = s & i : Next
  WScript.Echo s
End Sub
Class Three
  Public Default Property Get Value : Value = 3 : End Property
End Class

Sub Exits()
  Dim i, j, s
  s = ""
  For i = 1 To 3
    Do
      j = j + 1
      If j > 2 Then Exit For
    Loop While j < 10
    s = s & "after do "
  Next
  WScript.Echo s & i & " " & j
  s = ""
  Do
    While True
      s = s & "w"
      Exit Do
    Wend
    s = s & "never"
  Loop
  WScript.Echo s
  s = ""
  For i = 1 To 5
    Select Case i
      Case 2 : s = s & "two "
      Case 4 : Exit For
    End Select
    s = s & i & " "
  Next
  WScript.Echo s
  s = ""
  Set d = CreateObject("Scripting.Dictionary")
  Do
    With d
      .Add "k" & .Count, 1
      If .Count = 3 Then Exit Do
    End With
  Loop
  WScript.Echo d.Count
  For i = 1 To 3
    If i = 2 Then Exit Sub
    WScript.Echo "exits " & i
  Next
  WScript.Echo "never"
End Sub

Function FirstOver(limit)
  Dim i
  FirstOver = -1
  For i = 1 To 100
    If i * i > limit Then FirstOver = i : Exit Function
  Next
End Function

Sub Calls()
  Dim n, r
  n = 1 : Bump n : WScript.Echo n
  Bump (n) : WScript.Echo n
  Bump n + 0 : WScript.Echo n
  Call Bump(n) : WScript.Echo n
  Bump 5 : Bump 5 : WScript.Echo "five " & 5
  n = 1 : r = n + SetTen(n) : WScript.Echo r, n
  WScript.Echo Fact(10), FirstOver(50)
  For r = 1 To 3
    Greet r
    If r = 1 Then ExecuteGlobal "Sub Greet(x) : WScript.Echo ""again "" & x : End Sub"
  Next
  WScript.Echo G(1), UBound(G)
End Sub
Sub Greet(x) : WScript.Echo "hello " & x : End Sub
Dim G : G = Array(10, 20, 30)

Sub Errors()
  Dim i, z, s
  On Error Resume Next
  s = ""
  For i = 1 To 4
    s = s & (12 \ (i - 2)) & " "
    If Err.Number <> 0 Then s = s & "[" & Err.Number & "] " : Err.Clear
  Next
  WScript.Echo s
  z = 0
  Do While 1 / z > 0
    WScript.Echo "never"
  Loop
  WScript.Echo "after loop", Err.Number
  Err.Clear
  For i = 1 To 2
    Bump
    WScript.Echo "went on", Err.Number
    Err.Clear
  Next
  n = 1
  n = n + "x"
  WScript.Echo "kept", n, Err.Number
End Sub

' Calls between procedures: errors leave the callee for the caller that resumes, a callee
' that resumes goes on itself, dynamic code sees the callee's locals, and a callee's locals
' go when it returns.
Function Divide(a, b) : Divide = a \ b : WScript.Echo "divided" : End Function
Function Careful(a, b)
  On Error Resume Next
  Careful = -1
  Careful = a \ b
  Careful = Careful & " " & Err.Number
End Function
Class Noisy
  Private Sub Class_Terminate() : WScript.Echo "terminated" : End Sub
End Class
Sub Holds() : Dim o : Set o = New Noisy : End Sub
Sub Dynamic(v) : Execute "local = v * 2" : WScript.Echo "dynamic " & local : End Sub
Function Depth(n)
  If n = 0 Then Depth = 0 Else Depth = 1 + Depth(n - 1)
End Function

Sub Nested()
  Dim r
  On Error Resume Next
  r = "kept"
  r = Divide(1, 0)
  WScript.Echo "caller went on", r, Err.Number
  Err.Clear
  WScript.Echo Careful(7, 0), Careful(7, 2), Err.Number
  Holds
  WScript.Echo "after holds"
  Dynamic 21
  WScript.Echo Depth(150)
End Sub

Types
Exits
Calls
Errors
Nested
