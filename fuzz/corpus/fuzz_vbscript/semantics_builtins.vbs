' Built-in functions at the edges of their arguments, Err.Raise 0, conversions to Boolean and
' the named constants.
On Error Resume Next
Sub Report(label, v)
    If Err.Number <> 0 Then
        WScript.Echo label & ": error " & Err.Number
        Err.Clear
    Else
        WScript.Echo label & ": [" & v & "]"
    End If
End Sub
Dim r
' Starts and lengths past the end give the documented result; bad ones a catchable error.
r = InStrRev("abcd", "bc", 15) : Report "InStrRev start past the end", r
r = InStrRev("abcd", "bc", 2147483647) : Report "InStrRev largest start", r
r = InStrRev("abcd", "bc", 3) : Report "InStrRev start 3", r
r = InStrRev("abcd", "bc", 2) : Report "InStrRev start 2", r
r = InStrRev("abcd", "bc", -5) : Report "InStrRev negative start", r
r = InStr(100, "abcd", "c") : Report "InStr start past the end", r
r = InStr(2147483647, "abcd", "c") : Report "InStr largest start", r
r = InStr(0, "abcd", "c") : Report "InStr start 0", r
r = Mid("abcd", 10) : Report "Mid start past the end", r
r = Mid("abcd", 2147483647, 2147483647) : Report "Mid largest start and length", r
r = Mid("abcd", 3, 100) : Report "Mid length past the end", r
r = Mid("abcd", 0) : Report "Mid start 0", r
r = Mid("abcd", 2, -1) : Report "Mid negative length", r
r = Mid("abcd", 1E+20) : Report "Mid start beyond a Long", r
r = Left("abcd", 2147483647) : Report "Left largest length", r
r = Right("abcd", 2147483647) : Report "Right largest length", r
r = Left("abcd", -1) : Report "Left negative length", r
r = Right("abcd", -1) : Report "Right negative length", r
r = Len(Space(2147483647)) : Report "Space largest", r
r = Space(-1) : Report "Space negative", r
r = Len(String(2147483647, "x")) : Report "String largest", r
r = String(-1, "x") : Report "String negative", r
r = Replace("aaaa", "a", "b", 2147483647) : Report "Replace start past the end", r
r = Replace("aaaa", "a", "b", 1, 2147483647) : Report "Replace largest count", r
r = Replace("aaaa", "a", "b", 2, 2) : Report "Replace start 2 count 2", r
r = Replace("aaaa", "a", "b", 1, 0) : Report "Replace count 0", r
r = Replace("aaaa", "a", "b", 0) : Report "Replace start 0", r

' Raising error 0 is itself an invalid call.
Err.Raise 0
WScript.Echo "Err.Raise 0: " & Err.Number & " " & Err.Description
Err.Clear
Err.Raise 0, "mine", "ignored"
WScript.Echo "Err.Raise 0 with text: " & Err.Number
Err.Clear
On Error GoTo 0

' Text to Boolean: the words and the written form with number signs.
WScript.Echo CBool("#TRUE#") & " " & CBool("#false#") & " " & CBool("True") & " " & CBool("false")
WScript.Echo TypeName(CBool("#True#"))

' Named constants.
WScript.Echo "days: " & vbUseSystemDayOfWeek & vbSunday & vbMonday & vbTuesday & vbWednesday & vbThursday & vbFriday & vbSaturday
WScript.Echo "weeks: " & vbUseSystem & vbFirstJan1 & vbFirstFourDays & vbFirstFullWeek
' 14 December 2026 is a Monday.
WScript.Echo "Weekday: " & Weekday(#12/14/2026#) & " " & Weekday(#12/14/2026#, vbMonday) & " " & Weekday(#12/14/2026#, vbSaturday) & " " & Weekday(#12/14/2026#, vbUseSystemDayOfWeek)
WScript.Echo "WeekdayName: " & WeekdayName(1, False, vbMonday) & " " & WeekdayName(7, True, vbMonday) & " " & WeekdayName(1, True, vbSunday)
WScript.Echo "buttons: " & vbOKOnly & vbOKCancel & vbAbortRetryIgnore & vbYesNoCancel & vbYesNo & vbRetryCancel
WScript.Echo "icons: " & vbCritical & " " & vbQuestion & " " & vbExclamation & " " & vbInformation
WScript.Echo "defaults: " & vbDefaultButton1 & " " & vbDefaultButton2 & " " & vbDefaultButton3 & " " & vbDefaultButton4
WScript.Echo "modality: " & vbApplicationModal & " " & vbSystemModal
WScript.Echo "answers: " & vbOK & vbCancel & vbAbort & vbRetry & vbIgnore & vbYes & vbNo
WScript.Echo "colours: " & vbBlack & " " & Hex(vbRed) & " " & Hex(vbGreen) & " " & Hex(vbYellow) & " " & Hex(vbBlue) & " " & Hex(vbMagenta) & " " & Hex(vbCyan) & " " & Hex(vbWhite)
WScript.Echo "RGB agrees: " & (RGB(255, 0, 0) = vbRed) & " " & (RGB(0, 0, 255) = vbBlue)
WScript.Echo "types: " & vbEmpty & " " & vbNull & " " & 