Dim d : Set d = CreateObject("Scripting.Dictionary")
d.Add "one", 1
d("two") = 2
WScript.Echo d.Count, d.Item("one"), d("two"), d.Exists("three")
Dim x : x = d("three")
WScript.Echo d.Count, IsEmpty(x)
d.Remove "one"
WScript.Echo Join(d.Keys, ","), d.Items()(0)
On Error Resume Next
d.Add "two", 3
WScript.Echo Err.Number, Err.Description
On Error GoTo 0
d.RemoveAll : WScript.Echo d.Count
d.CompareMode = 1
d.Add "Key", 1 : WScript.Echo d.Exists("KEY")
Dim k : For Each k In d : WScript.Echo k : Next
WScript.Echo TypeName(d)
