' Globals with values, private globals and constants run before the main block jumps over the routines.
Dim g = 7
Private h = 2
Const k = 3
Sub S
  ShowMessage(g & h & k)
End Sub
S
S()
