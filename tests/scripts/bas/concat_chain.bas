' A text built by a chain that starts with its own target, "s = s & a & b & ...": 30,000 rounds
' (0.9 M characters) in linear time, with the same text as the parenthesised form, also with +;
' what the chain's operands see of the target while it runs is its text from before, and a chain
' that fails leaves it as it was.
Dim s, p, q, t, k

Function Peek
  Peek = IntToStr(Length(s))
End Function

Function Snap
  t = s
  Snap = "|"
End Function

Function Fail
  Fail = 1 Div 0
End Function

Sub Grow(ByRef text)
  text = text & "a" & Length(text) & "b"
End Sub

Function Build(n)
  Dim k
  Build = ""
  For k = 1 To n
    Build = Build & k & ","
  Next
End Function

s = ""
p = ""
q = ""
For k = 1 To 30000
  s = s & "{""id"":" & k & ",""name"":""item" & k & """},"
  p = p & ("{""id"":" & k & ",""name"":""item" & k & """},")
  q = q + "{""id"":" + IntToStr(k) + ",""name"":""item" + IntToStr(k) + """},"
Next
ShowMessage(Length(s) & " " & Length(p) & " " & Length(q))
If (s = p) And (s = q) Then ShowMessage("same") Else ShowMessage("differ")
ShowMessage(Copy(s, Length(s) - 31, 32))

s = "ab"
t = s
s = s & "c" & "d"
ShowMessage(t & " " & s)
s = s & Peek() & Snap() & "e" & Peek()
ShowMessage(t & " " & s)
Try
  s = s & "x" & Fail() & "y"
Catch
  ShowMessage("failed: " & s & " " & Length(s))
End Try
s = s & "x" & "y"
ShowMessage(s)
s = s & s & s
ShowMessage(s)
s = "5"
s = s + "1" + 2
ShowMessage(s)
s = "v"
Grow(s)
Grow(s)
ShowMessage(s)
ShowMessage(Build(12))
