WScript.Echo IsNull(Null + 1)
WScript.Echo IsNull(Null & Null)
WScript.Echo "x" & Null & "y"
WScript.Echo IsNull(Null = Null)
WScript.Echo Null And False
WScript.Echo Null Or True
WScript.Echo IsNull(Len(Null))
If Null Then WScript.Echo "yes" Else WScript.Echo "no"
