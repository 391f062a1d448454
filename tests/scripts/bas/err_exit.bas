Dim i
Do While i < 3
  i = i + 1
  Exit For
Loop
