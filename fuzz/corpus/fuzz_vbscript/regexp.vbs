' RegExp: matching, collections of matches and groups, replacing.
Set re = New RegExp
WScript.Echo TypeName(re) & " [" & re.Pattern & "] " & re.IgnoreCase & " " & re.Global & " " & re.Multiline

re.Pattern = "sw(\d+)(x)?"
WScript.Echo re.Test("hit sw12 and SW7")
Set ms = re.Execute("hit sw12 and SW7")
WScript.Echo "first only: " & ms.Count & " " & ms(0) & " at " & ms(0).FirstIndex & " len " & ms.Item(0).Length
Set sm = ms(0).SubMatches
WScript.Echo "groups " & sm.Count & " " & sm(0) & " " & IsEmpty(sm(1))

re.Global = True
re.IgnoreCase = True
For Each m In re.Execute("hit sw12 and SW7")
    WScript.Echo "match " & m.Value & " " & m.SubMatches(0)
Next

' Replacement text: groups, the match, the text before and after, a dollar.
re.Pattern = "(\w+)@(\w+)"
WScript.Echo re.Replace("a@b c@d", "$2.$1")
WScript.Echo re.Replace("a@b c@d", "[$&]")
re.Global = False
WScript.Echo re.Replace("x a@b y", "<$`|$'>") & " " & re.Replace("a@b", "$$1 $9")

' Anchors: $ is the very end unless Multiline; an empty pattern matches between characters.
Set r2 = CreateObject("VBScript.RegExp")
r2.Pattern = "^b$"
WScript.Echo r2.Test("a" & vbLf & "b") & " " & r2.Test("b" & vbLf)
r2.Multiline = True
WScript.Echo r2.Test("a" & vbLf & "b")
r2.Pattern = ""
r2.Global = True
WScript.Echo r2.Execute("abc").Count & " " & r2.Replace("abc", "-")

' A pattern that does not compile is a catchable error.
On Error Resume Next
r2.Pattern = "(unclosed"
x = r2.Test("x")
WScript.Echo "bad pattern: " & Err.Number
Err.Clear
x = ms(5)
WScript.Echo "item past the end: " & Err.Number
