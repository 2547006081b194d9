' Long operator chains compile and run, written out or built at run time; nesting that is
' really deep (parentheses, signs, Not, calls, blocks, dynamic code running itself) ends in the
' catchable error 28, Out of stack space, and the script goes on.
y = 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1
WScript.Echo y
s = "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab" & "ab"
WScript.Echo Len(s)

Function Chain(first, op, term, n)
  Dim parts(), i
  ReDim parts(n - 1)
  parts(0) = first
  For i = 1 To n - 1 : parts(i) = op & " " & term : Next
  Chain = Join(parts, " ")
End Function

Function Nest(open, inner, close, n)
  Nest = Replace(Space(n), " ", open) & inner & Replace(Space(n), " ", close)
End Function

WScript.Echo Eval(Chain("1", "+", "1", 5000))
WScript.Echo Eval(Chain("100000", "-", "1", 5000))
WScript.Echo Eval(Chain("2", "*", "1", 5000))
WScript.Echo Eval(Chain("1", "+", "2 * 3 ^ 1", 5000))
WScript.Echo Len(Eval(Chain("""ab""", "&", """cd""", 5000)))
WScript.Echo Eval(Chain("True", "And", "True", 5000)), Eval(Chain("False", "Or", "False", 5000))
WScript.Echo Eval(Chain("1", "=", "1", 5000))
Execute "x = " & Chain("0", "+", "1", 20000)
WScript.Echo x

Sub Try(name, code)
  On Error Resume Next
  Execute code
  WScript.Echo name & ": " & Err.Number & " " & Err.Description
End Sub

Function Again(n)
  Again = Eval("Again(n + 1)")
End Function

c = "Execute c"
g = "ExecuteGlobal g"
e = "Eval(e)"
m = "Execute ""z = Eval(m2)"""
m2 = "ExecuteGlobal(m)"
Try "Execute itself", "Execute c"
Try "ExecuteGlobal itself", "ExecuteGlobal g"
Try "Eval itself", "z = Eval(e)"
Try "all three in turn", "Execute m"
Try "a function through Eval", "z = Again(0)"
Try "parentheses", "z = " & Nest("(", "1", ")", 5000)
Try "signs", "z = " & Nest("-", "1", "", 5000)
Try "Not", "z = " & Nest("Not ", "0", "", 5000)
Try "calls", "z = " & Nest("Abs(", "1", ")", 5000)
Try "blocks", Nest("If True Then" & vbLf, "z = 1", vbLf & "End If", 5000)
Try "loops", Nest("Do" & vbLf, "Exit Do", vbLf & "Loop", 5000)
Try "within limits", "z = " & Nest("(", Chain("1", "+", "1", 1000), ")", 50)
WScript.Echo "still running", z
