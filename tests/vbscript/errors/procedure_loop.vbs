Sub Inner(k)
  Dim i, t
  For i = 1 To 3
    t = t + 10 \ (k - i)
  Next
End Sub
Inner 2
