WScript.Echo CInt(2.5), CInt(3.5), CInt(-2.5)
WScript.Echo Round(2.5), Round(3.5), Round(0.125, 2)
WScript.Echo CLng(1.5), CLng(0.5)
WScript.Echo Int(-2.5), Fix(-2.5), Int(2.7)
WScript.Echo 5 \ 2.5
