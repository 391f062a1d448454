' Filling and summing an array of 1 million elements.
Dim i, s, a
a = VarArrayCreate([0, 999999], 12)
For i = 0 To 999999
  a[i] = i
Next
s = 0
For i = 0 To 999999
  s = s + a[i]
Next
ShowMessage(s)
