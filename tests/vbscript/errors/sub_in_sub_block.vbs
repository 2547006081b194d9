Sub Outer
    If True Then
        Sub Inner
        End Sub
    End If
End Sub
