' A 300 KB text built by a chain that starts with its target: 10,000 rounds.
Dim k, s
s = ""
For k = 1 To 10000
  s = s + "{""id"":" + IntToStr(k) + ",""name"":""item" + IntToStr(k) + """},"
Next
ShowMessage(Length(s))
