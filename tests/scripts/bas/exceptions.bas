' Try with catch, except and finally, closed by end or end try.
Function Safe(a, b)
  Try
    Safe = a Div b
  Catch
    Safe = -1
  End Try
End Function

Dim i, n
ShowMessage(Safe(7, 2))
ShowMessage(Safe(7, 0))
Try
  Try
    ShowMessage("protected")
  Finally
    ShowMessage("finally")
  End
  n = 1 Div 0
Except
  ShowMessage("outer caught")
End Try
n = 0
For i = 1 To 5
  Try
    If i = 4 Then Exit For
    n = n * 10 + i
  Finally
    n = n * 10
  End Try
Next
ShowMessage(n)
