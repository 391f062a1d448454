' A call of a script routine as the last statement of a try part returns to the part's end:
' the rest of the block runs.
Sub P(v)
  ShowMessage(v)
End Sub
Try
  P("a")
Except
  ShowMessage("b")
End Try
ShowMessage("c")
