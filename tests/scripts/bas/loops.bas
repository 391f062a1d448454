' The four do-loop forms, while ... end while, steps, exit for and exit do.
Dim i, j, s
i = 0 : s = 0
Do While i < 5
  i = i + 1
  s = s * 10 + i
Loop
ShowMessage(s)
i = 0 : s = 0
Do Until i >= 3
  i = i + 1
  s = s * 10 + i
Loop
ShowMessage(s)
i = 0 : s = 0
Do
  i = i + 1
  s = s * 10 + i
Loop While i < 4
ShowMessage(s)
REM a loop tested at the bottom runs its body once
i = 10 : s = 0
Do
  i = i + 1
  s = s + 1
Loop Until True
ShowMessage(s & " " & i)
i = 0 : s = 0
While i < 3
  i = i + 1
  s = s + i
End While
ShowMessage(s)
s = 0
For i = 10 To 1 Step -3
  s = s * 100 + i
Next
ShowMessage(s)
s = 0
For i = 1 To 10
  If i = 4 Then Exit For
  s = s * 10 + i
Next
ShowMessage(s & " " & i)
i = 0
Do
  i = i + 1
  If i = 3 Then Exit Do
Loop While True
ShowMessage(i)
# exit for leaves only the inner loop
s = 0
For i = 1 To 3
  For j = 1 To 3
    If j = 3 Then Exit For
    s = s * 10 + j
  Next
Next
ShowMessage(s)
