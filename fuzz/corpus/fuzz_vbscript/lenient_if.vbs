' Single-line If statements in their loose shapes.
Dim x, a, b, c
x = 0
If x = 0 Then: a = "then": Else: a = "else"
WScript.Echo a
x = 1
If x = 0 Then: a = "then": Else: a = "else"
WScript.Echo a
If x Then a = "t1": Else: a = "e1"
WScript.Echo a
If x = 5 Then a = "t2": Else: a = "e2"
WScript.Echo a
a = "kept"
If x = 5 Then a = "t3" Else
WScript.Echo a
If x Then a = "t4" Else:
WScript.Echo a
b = 0 : c = 0
If x Then b = 1 :: c = 2
WScript.Echo b & " " & c
If x = 9 Then b = 10 :: c = 20 Else b = 11 :: c = 22
WScript.Echo b & " " & c
If x Then Mark("single") End If
If x = 9 Then Mark("no") Else Mark("else then End If") End If
If x Then Mark "spaced": End If
If x Then:
    WScript.Echo "block after Then:"
End If

Sub Mark(s)
    WScript.Echo "mark " & s
End Sub

' A statement and the End of its block on one line.
Sub Hit1: WScript.Echo "hit one" End Sub
Function Ten: Ten = 10 End Function
Hit1
WScript.Echo Ten
If x Then
    WScript.Echo "block" End If
For a = 1 To 2
    If a = 2 Then
        Mark a End If
Next

' Case labels followed by a colon.
Select Case x + 8
Case 9:
    WScript.Echo "case nine"
Case 10: WScript.Echo "case ten"
Case Else:
    WScript.Echo "case else"
End Select

' Procedures declared inside a block of global code exist from the start.
Chill
WScript.Echo Warm(3)
If x = 42 Then
    Sub Chill
        WScript.Echo "chill"
    End Sub
End If
For a = 1 To 1
    Function Warm(n)
        Warm = n + 1
    End Function
Next
