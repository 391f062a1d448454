' The sum of 1 to 10.
Dim s, i
s = 0
For i = 1 To 10
  s = s + i
Next
ShowMessage(s)
ShowMessage(i)
