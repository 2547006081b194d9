' Text is measured in UTF-16 code units, as on Windows: positions and lengths count characters
' (a character past U+FFFF counts two), not bytes. Asc and Chr speak Windows-1252; AscW and ChrW
' speak UTF-16. (This file is UTF-8 with a byte-order mark.)
s = "Zoé € 𝄞 fin"
WScript.Echo Len(s) & " " & Left(s, 3) & "|" & Right(s, 3) & "|" & Mid(s, 3, 2) & "|" & Mid(s, 11)
WScript.Echo InStr(s, "€") & " " & InStrRev(s, "fin") & " " & InStr(4, s, " ") & " " & InStrRev(s, "é", 2)
WScript.Echo StrReverse("abé") & " " & Asc("é") & " " & Asc("€") & " " & AscW("€") & " " & AscW(ChrW(-1))
WScript.Echo Chr(233) & Chr(128) & " " & ChrW(8364) & " " & Len(ChrW(233)) & " " & String(3, "é") & " " & String(2, 233)
WScript.Echo Replace("été", "t", "T", 2) & " " & Replace("ééé", "é", "e", 1, 2)
Set re = New RegExp
re.Pattern = "fin"
Set m = re.Execute(s)
WScript.Echo m(0).FirstIndex & " " & m(0).Length
re.Pattern = ""
re.Global = True
WScript.Echo re.Execute("é€").Count & " " & re.Replace("é€", "-")
' Letter case beyond ASCII: each character maps to one (no expansion), and text comparison
' ignores letter case the same way while binary comparison does not.
WScript.Echo LCase("ÉCOLE") & " " & UCase("straße") & " " & UCase("ÿàéîõü") & " " & LCase("ΣΊΣΥΦΟΣ") & " " & UCase("ﬀ") & " " & Len(UCase("ﬀ"))
WScript.Echo StrComp("É", "é", 1) & " " & StrComp("É", "é", 0) & " " & StrComp("ÉCOLE", "école", vbTextCompare) & " " & ("É" = "é")
WScript.Echo InStr(1, "Grüße aus KÖLN", "köln", 1) & " " & InStr(1, "Grüße aus KÖLN", "köln") & " " & InStrRev("ÄaÄa", "ä", -1, 1) & " " & InStrRev("ÄaÄa", "ä")
WScript.Echo Replace("Ärger ärger ÄRGER", "ärger", "x", 1, -1, 1) & " " & Join(Split("aÉbéc", "é", -1, 1), "|") & " " & Join(Filter(Array("Öl", "öl", "ol"), "ÖL", True, 1), "|")
Set d = CreateObject("Scripting.Dictionary")
d.CompareMode = 1
d.Add "Élan", 1
WScript.Echo d.Exists("élan") & " " & d.Exists("ELAN") & " " & d("ÉLAN")
