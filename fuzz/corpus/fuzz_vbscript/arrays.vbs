Dim a(2), b()
a(0) = "x" : a(2) = "z"
WScript.Echo UBound(a), LBound(a), IsArray(a), TypeName(a)
ReDim b(1)
b(0) = 1 : b(1) = 2
ReDim Preserve b(3)
WScript.Echo UBound(b), b(1), IsEmpty(b(3))
Dim m(1, 2) : m(1, 2) = 5
WScript.Echo UBound(m, 2), m(1, 2)
Dim s : s = Split("a,b,c", ",")
WScript.Echo UBound(s), Join(s, "|")
Dim f : f = Filter(Array("apple", "pear", "grape"), "ap")
WScript.Echo Join(f, " ")
Dim c : c = a : c(0) = "changed" : WScript.Echo a(0)
Dim e : For Each e In Array(1, 2, 3) : WScript.Echo e : Next
