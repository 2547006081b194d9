' "End If" closes a statement's line only when an If is open.
Dim a
a = 1 End If
