Dim x: x = 3: If x = 3 Then WScript.Echo "three"
If x>2 Then WScript.Echo "no space"
Sub One : WScript.Echo "one" : End Sub
One
REM a comment
x = 1 + _
    2
WScript.Echo x ' trailing comment
Select Case x
Case 3: WScript.Echo "case colon"
End Select
DIM Y : y = 4 : WSCRIPT.ECHO Y
