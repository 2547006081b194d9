Class Counter
  Private count_
  Public Name
  Private Sub Class_Initialize : count_ = 0 : Name = "c" : End Sub
  Public Sub Add(n) : count_ = count_ + n : End Sub
  Public Property Get Value : Value = count_ : End Property
  Public Property Let Value(v) : count_ = v : End Property
  Public Default Function Describe : Describe = Name & "=" & count_ : End Function
  Public Function Self : Set Self = Me : End Function
End Class
Dim c : Set c = New Counter
c.Add 5 : c.Add 2
WScript.Echo c.Value
c.Value = 40
WScript.Echo c.Value, c.Describe, TypeName(c)
WScript.Echo c.Self.Name
Dim c2 : Set c2 = c
c2.Add 1
WScript.Echo c.Value, c Is c2, c2 Is Nothing
With c
  .Name = "w"
  WScript.Echo .Describe
End With
