WScript.Echo Abs(-3), Sgn(-2), Sgn(0), Sqr(16), Int(Exp(0)), Log(1)
WScript.Echo RGB(255, 0, 0), RGB(0, 0, 255)
WScript.Echo Round(Atn(1) * 4, 5), Round(Sin(0), 2), Cos(0)
Randomize 1
Dim r : r = Rnd
WScript.Echo r >= 0 And r < 1
