Dim i : i = 32767
WScript.Echo TypeName(i)
i = i + 1
WScript.Echo i, TypeName(i)
Dim l : l = 2147483647
l = l + 1
WScript.Echo l, TypeName(l)
WScript.Echo TypeName(100 * 1000)
WScript.Echo TypeName(CByte(200) + CByte(100))
