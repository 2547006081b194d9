Option Explicit
Dim a : a = 1
On Error Resume Next
b = 2
WScript.Echo Err.Number, Err.Description
