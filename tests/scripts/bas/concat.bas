' Text grown by "s = s & t" in loops: copies taken before keep their text.
Dim s, t, i
s = ""
For i = 1 To 5
  s = s & i
  If i = 2 Then t = s
Next
ShowMessage(s & " " & t)
s = s & s
ShowMessage(s)
t = "x"
s = t
s = s & "y"
ShowMessage(t & s)
