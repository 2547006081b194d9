WScript.Echo Len("hello"), Left("hello", 2), Right("hello", 3), Mid("hello", 2, 3), Mid("hello", 3)
WScript.Echo InStr("hello", "l"), InStr(4, "hello", "l"), InStrRev("hello", "l"), InStr("abc", "z")
WScript.Echo Replace("a-b-c", "-", "+"), UCase("abc"), LCase("ABC")
WScript.Echo "[" & Trim("  x  ") & "][" & LTrim("  x") & "][" & RTrim("x  ") & "]"
WScript.Echo "[" & Space(3) & "]", String(3, "z"), StrReverse("abc")
WScript.Echo Chr(65), Asc("a"), Hex(255), Oct(8), Hex(-1)
WScript.Echo FormatNumber(1234.567), FormatNumber(0.5, 0), FormatPercent(0.256)
