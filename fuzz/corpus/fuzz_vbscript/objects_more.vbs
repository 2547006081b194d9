Class Box
  Private inner_
  Public Property Set Inner(o) : Set inner_ = o : End Property
  Public Property Get Inner : Set Inner = inner_ : End Property
  Private Sub Class_Terminate : WScript.Echo "bye" : End Sub
End Class
Dim b : Set b = New Box
Set b.Inner = CreateObject("Scripting.Dictionary")
b.Inner.Add "k", "v"
WScript.Echo b.Inner.Item("k"), IsObject(b.Inner)
Set b = Nothing
WScript.Echo b Is Nothing
Dim d : Set d = CreateObject("Scripting.Dictionary")
d("x") = 1 : d("y") = 2
Dim key, total
For Each key In d.Keys : total = total + d(key) : Next
WScript.Echo total
d.Key("x") = "z"
WScript.Echo Join(d.Keys, ",")
With d
  .Add "w", 0
  WScript.Echo .Count
End With
