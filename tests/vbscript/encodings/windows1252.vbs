' Grüße: letters beyond ASCII in a comment and in a string
s = "café"
WScript.Echo s & " " & (1 + 1)
WScript.Echo "last line"
