' Operator spellings and tokens the lenient reading accepts.
Dim v, w
v = 4 : w = 3.5
WScript.Echo "ge " & (v => w) & " " & (w => v) & " " & (v => 4)
WScript.Echo "le " & (v =< w) & " " & (w =< v) & " " & (v =< 4)
WScript.Echo "ne " & (v >< w) & " " & (v >< 4)
If v => 3.5 Then WScript.Echo "ge in If"
If w =< 3 Then WScript.Echo "wrong" Else WScript.Echo "le in If"

' "&" glued to a name that starts with H or O is concatenation.
Dim HighName, hits, obj, Orbit, Habc_name
HighName = "AAA" : hits = 7 : obj = "o" : Orbit = 2 : Habc_name = "n"
WScript.Echo "1> " &HighName
WScript.Echo "hits:" &hits & "|" &obj & "|" &Orbit & "|" &Habc_name
' Hex and octal literals stay literals, with or without the Long suffix.
WScript.Echo &H1F, &Hab, &HFF&, &HFFFF, &HFFFF&, &O17, &o7
WScript.Echo "x" & &H10 & "y"
WScript.Echo TypeName(&HFF&), TypeName(&HFFFF&), TypeName(&H7FFF), TypeName(&H10000)
' Digits glued to an operator word end the number.
WScript.Echo (&H01Or&H02), (&H0COr&H3), (&O17And&O3)

' Not as the right operand of a comparison or of another operator.
Dim lit, off
lit = True : off = False
If lit <> Not off Then WScript.Echo "wrong" Else WScript.Echo "lit = Not off"
WScript.Echo (lit = Not off), (lit <> Not lit), (1 + Not 0)

' ".5" is a number after a name and a space, outside With.
Sub Show2(a, b)
    WScript.Echo "show " & a & " " & b
End Sub
Function Twice(x)
    Twice = x * 2
End Function
Show2 .3, Twice(1)+5
Show2 .25 * 2, -.5
Dim r : r = .75 + Twice(.5)
WScript.Echo r
WScript.Echo -3^2, 2^-1, -2^-2, 10 - -2^2, -2^3
