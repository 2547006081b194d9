' The error number each built-in gives for each kind of bad argument, checked in the order the
' Windows engine checks them, and what the Err object keeps between raises.
On Error Resume Next

Sub Try(label)
    WScript.Echo label & ": " & Err.Number
    Err.Clear
End Sub

x = InStr(Null, "abcd", "b") : Try "InStr null start"
x = InStr(2, "abcd", "b", Null) : Try "InStr null compare"
x = InStr(2, "abcd", "b", 10) : Try "InStr compare 10"
x = InStr(-3, "abcd", "b") : Try "InStr start -3"
WScript.Echo "InStr null text: " & IsNull(InStr(2, Null, "b"))
x = InStrRev("abcd", Null) : Try "InStrRev null text"
x = InStrRev("abcd", "b", 2, 10) : Try "InStrRev compare 10"
WScript.Echo "InStrRev empty past end: " & InStrRev("", "", 3) & " " & InStrRev("abcd", "", 3)
x = Mid("test", "a", Null) : Try "Mid null length before bad start"
x = Mid("test", "a", 1) : Try "Mid start a"
x = Mid(Null, -1, -1) : Try "Mid null text, bad start"
x = Mid("test", 0, 1) : Try "Mid start 0"
WScript.Echo "Mid null text: " & IsNull(Mid(Null, 1, 1))
x = Right(Null, -1) : Try "Right null text, -1"
x = Left("test", Null) : Try "Left null count"
x = Split(Null, "-") : Try "Split null text"
x = Split("a-b", "-", -2) : Try "Split limit -2"
x = Split("a-b", "-", -1, 2) : Try "Split compare 2"
x = Replace(Null, "x", "y") : Try "Replace null text"
x = Replace("xx", "x", "y", 1, -2) : Try "Replace count -2"
x = Replace("xx", "x", "y", 0) : Try "Replace start 0"
x = StrComp("a", "b", 7) : Try "StrComp compare 7"

' Halves round to even before the range is checked.
WScript.Echo CInt(-32768.5) & " " & CInt(32767.49) & " " & CLng(-2147483648.5) & " " & CByte(255.49)
x = CInt(32767.5) : Try "CInt 32767.5"
x = CByte(-0.51) : Try "CByte -0.51"
WScript.Echo CByte(True) & " " & TypeName(Round(True)) & " " & Round(False)

' Err.Raise keeps what it is not given from the Err object; a system status is its script error.
Err.Raise 1, "abc"
WScript.Echo Err.Number & "|" & Err.Source & "|" & Err.Description & "|" & Err.HelpFile
Err.Raise 1, 2, "desc", "hf", 7
Err.Raise 5
WScript.Echo Err.Number & "|" & Err.Source & "|" & Err.Description & "|" & Err.HelpFile & "|" & Err.HelpContext
Err.Clear
Err.Raise &H8007000E&
WScript.Echo Err.Number & "|" & Err.Source & "|" & Err.Description
Err.Clear
Err.Raise &H800A0009
WScript.Echo Err.Number & "|" & Err.Description
Err.Clear
x = 1 / 0
WScript.Echo Err.Number & "|" & Err.Source & "|" & Err.HelpContext
On Error GoTo 0
WScript.Echo "after: " & Err.Number & "|" & Err.Source & "|"

' An object with a default property stands for that value.
Class Holder
    Public v
    Public Default Property Get Value
        Value = v
    End Property
End Class
Set h = New Holder
h.v = 1
WScript.Echo IsNumeric(h) & " " & CCur(h)
h.v = "text"
WScript.Echo IsNumeric(h) & " " & IsNumeric(New RegExpLike)
Class RegExpLike
End Class
