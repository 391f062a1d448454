Sub Five
  Return 5
End Sub
