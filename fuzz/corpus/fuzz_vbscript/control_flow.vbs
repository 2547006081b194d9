Dim i, s
For i = 10 To 1 Step -3 : s = s & i & " " : Next
WScript.Echo s
i = 0
Do While i < 3 : i = i + 1 : Loop
WScript.Echo i
Do : i = i - 1 : Loop Until i <= 0
WScript.Echo i
While i < 2 : i = i + 1 : Wend
WScript.Echo i
Do
  i = i + 1
  If i = 5 Then Exit Do
Loop
WScript.Echo i
For i = 1 To 100
  If i = 4 Then Exit For
Next
WScript.Echo i
If i = 1 Then
  WScript.Echo "one"
ElseIf i = 4 Then
  WScript.Echo "four"
Else
  WScript.Echo "other"
End If
