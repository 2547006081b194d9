Option Explicit
Dim a : a = 1
On Error Resume Next
b = 2
WScript.Echo Err.Number, Err.Description
Err.Clear
On Error GoTo 0
' ReDim declares the names it sizes, at the top level and in a procedure.
ReDim grown(2)
grown(2) = "top"
WScript.Echo UBound(grown), grown(2)
Sub Fill()
    ReDim cells(1)
    cells(1) = "local"
    ReDim Preserve cells(3)
    WScript.Echo UBound(cells), cells(1)
End Sub
Fill
Sub Resize()
    ReDim grown(5)
End Sub
Resize
WScript.Echo "the global grew:", UBound(grown)
