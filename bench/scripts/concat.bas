' A 100,000-character string built by concatenation.
Dim i, s
s = ""
For i = 1 To 100000
  s = s & "x"
Next
ShowMessage(Length(s))
