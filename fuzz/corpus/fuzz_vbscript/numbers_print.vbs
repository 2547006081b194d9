WScript.Echo 1/3
WScript.Echo 0.1 + 0.2
WScript.Echo 2/3
WScript.Echo 1E+20
WScript.Echo 1.5E-7
WScript.Echo 10/4
WScript.Echo 7 \ 2, 7 Mod 3, -7 Mod 3
WScript.Echo 2 ^ 10
WScript.Echo -2 ^ 2
