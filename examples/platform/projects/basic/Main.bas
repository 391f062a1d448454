' Basic: a routine, a function and the loop forms.
Dim i, total, line

Function Fact(n)
  If n <= 1 Then
    Fact = 1
  Else
    Fact = n * Fact(n - 1)
  End If
End Function

Sub Show(title, value)
  ShowMessage(title & ": " & value)
End Sub

total = 0
For i = 1 To 5
  total = total + Fact(i)
Next
Show("faktöriyeller", total)

i = 0 : line = ""
Do While i < 4
  i = i + 1
  line = line & i
Loop
Show("do while", line)
