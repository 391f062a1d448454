' Arrays of numbers, then of mixed values: sums, elements changing kind, copies kept apart.
Dim a, b, i, s
a = VarArrayCreate([0, 9999], 12)
For i = 0 To 9999
  a[i] = i * 3
Next
s = 0
For i = 0 To 9999
  s = s + a[i]
Next
ShowMessage(s)
b = a
a[5] = "five"
b[6] = 0.25
a[7] = 4294967296
ShowMessage(a[5])
ShowMessage(b[5])
ShowMessage(a[6] + b[6])
ShowMessage(a[7] + b[7])
s = 0
For i = 0 To 9
  s = s + b[i]
Next
ShowMessage(s)
b[9999] = Null
ShowMessage(VarIsNull(b[9999]))
b[9999] = Empty
ShowMessage(b[9999] + 1)
a = VarArrayCreate([1, 3], 12)
a[2] = True
ShowMessage(a[2])
ShowMessage(VarArrayHighBound(a, 1))
