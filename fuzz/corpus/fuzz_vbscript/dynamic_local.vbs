Sub Run
  Dim v : v = 2
  Execute "v = v * 10"
  WScript.Echo v, Eval("v + 1")
End Sub
Run
WScript.Echo MsgBox("headless"), InputBox("name?", "title", "default")
