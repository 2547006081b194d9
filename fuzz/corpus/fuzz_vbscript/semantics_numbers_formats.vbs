' Single values, Rnd's sequence, formatting, the engine's name and date arguments.

' Single: its own subtype, printed with 7 digits, compared at its own precision.
s = CSng(0.1)
WScript.Echo TypeName(s) & " " & VarType(s) & " " & s & " " & (s = 0.1) & " " & CSng(1 / 3)
WScript.Echo TypeName(s + 1) & " " & TypeName(s + CLng(1)) & " " & TypeName(s * 2.5) & " " & TypeName(-s)
WScript.Echo TypeName(Abs(CSng(-2))) & " " & TypeName(Int(CSng(2.5))) & " " & TypeName(Abs(CByte(3))) & " " & TypeName(Timer)

' Rnd repeats the Windows engine's numbers for a seed.
WScript.Echo Rnd(0) * 16777216
Rnd -1
Randomize 5
a = Rnd : b = Rnd
Rnd -1
Randomize 5
WScript.Echo (a = Rnd) & " " & (b = Rnd) & " " & (Rnd(-2) = Rnd(-2)) & " " & Int(a * 1000000)

' Formatting numbers, money, percentages and dates.
WScript.Echo FormatNumber(1234.5) & " " & FormatNumber(0.5, 1, 0) & " " & FormatNumber(-3, 0, , -1)
WScript.Echo FormatCurrency(-1000) & " " & FormatCurrency(1234.567, 1) & " " & FormatPercent(0.1234, 1)
d = DateSerial(2026, 12, 14) + TimeSerial(15, 4, 5)
For f = 0 To 4
    WScript.Echo f & ": " & FormatDateTime(d, f)
Next

WScript.Echo ScriptEngine & " " & ScriptEngineMajorVersion & "." & ScriptEngineMinorVersion

' Argument errors of the date functions, RGB and Err.Raise.
On Error Resume Next
x = FormatCurrency(Null) : WScript.Echo "FormatCurrency Null: " & Err.Number : Err.Clear
x = FormatDateTime(d, Null) : WScript.Echo "FormatDateTime Null format: " & Err.Number : Err.Clear
x = Weekday(Null, 9) : WScript.Echo "Weekday Null, 9: " & Err.Number : Err.Clear
WScript.Echo "Weekday Null: " & IsNull(Weekday(Null, vbMonday))
x = MonthName("a", Null) : WScript.Echo "MonthName a, Null: " & Err.Number : Err.Clear
x = DateAdd("k", 1, d) : WScript.Echo "DateAdd k: " & Err.Number : Err.Clear
WScript.Echo "DateAdd Null date: " & IsNull(DateAdd("d", 1, Null))
x = RGB(-1, 0, 0) : WScript.Echo "RGB -1: " & Err.Number : Err.Clear
WScript.Echo "RGB past 255: " & RGB(300, 0, 1)
Err.Raise &H10000& : WScript.Echo "Raise 65536: " & Err.Number : Err.Clear
Err.Raise -20 : WScript.Echo "Raise -20: " & Err.Number : Err.Clear
On Error GoTo 0

' Escape and Unescape; DatePart with the first day of the week and the first week of the year.
WScript.Echo Escape("a b/" & ChrW(233) & ChrW(8364) & "%") & " " & (Unescape(Escape("a b/" & ChrW(8364))) = "a b/" & ChrW(8364)) & " " & Unescape("%zz%4") & " " & AscW(Unescape("%u20ac"))
d = DateSerial(2026, 1, 1)
WScript.Echo DatePart("yyyy", d) & " " & DatePart("q", #5/5/2026#) & " " & DatePart("y", #2/1/2026#) & " " & DatePart("w", d) & " " & DatePart("w", d, vbMonday)
WScript.Echo DatePart("ww", d) & " " & DatePart("ww", #12/31/2026#) & " " & DatePart("ww", d, vbMonday, vbFirstFourDays) & " " & DatePart("ww", #1/4/2026#, vbMonday, vbFirstFullWeek) & " " & DatePart("h", #3:04:05 PM#)
