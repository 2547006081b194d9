WScript.Echo "before"
Dim a(2)
a(7) = 1
