Dim n, s : n = 10 : s = "9"
WScript.Echo n < s
WScript.Echo s = 9
WScript.Echo "10" > 9
WScript.Echo "abc" < "abd"
WScript.Echo "a" = "A"
WScript.Echo StrComp("a", "A", 1), StrComp("a", "b")
WScript.Echo Empty = ""
