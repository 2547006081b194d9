Function Kind(v)
  Select Case v
    Case 1, 2: Kind = "small"
    Case 3 To 5
      Kind = "mid"
    Case Is > 100: Kind = "huge"
    Case Else: Kind = "other"
  End Select
End Function
WScript.Echo Kind(2), Kind(4), Kind(500), Kind(50)
