' Exit For, Exit Do and Exit Function through finally parts, and a call whose routine ends in a
' try statement made inside another one: each finally part runs once, as the jump leaves it.
Function Inner
  Inner = 1
  Try
    Inner = 1
  Finally
    ShowMessage("f")
  End Try
End Function

Function Outer
  Try
    Outer = Inner()
  Finally
    ShowMessage("M")
  End Try
End Function

Function Jumps(n)
  Dim i, s
  s = 0
  For i = 1 To n
    Try
      If i = 5 Then Exit For
      s = s + i * 100
    Finally
      s = s + 1
    End Try
  Next
  i = 0
  Do While i < 10
    i = i + 1
    Try
      If i = 2 Then Exit Do
    Finally
      s = s + 10
    End Try
  Loop
  Try
    Jumps = s
    Exit Function
  Finally
    Jumps = Jumps - 524
  End Try
  Jumps = 0
End Function

Function Nested
  Nested = "h"
  Try
    Try
      Exit Function
    Finally
      Nested = Nested & "1"
    End Try
  Except
    Nested = "x"
  End Try
End Function

Sub Fails
  Try
    Raise("boom")
  Finally
    ShowMessage("r")
  End Try
End Sub

Dim i
ShowMessage(Outer())
For i = 1 To 3
  Try
    If i = 3 Then Exit For
  Finally
    ShowMessage("f" & i)
  End Try
Next
ShowMessage(i)
ShowMessage(Jumps(9))
ShowMessage(Nested())
Try
  Fails()
Except
  ShowMessage("caught " & LastExceptionMessage)
End Try
