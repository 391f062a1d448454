' If with elseif and else, the one-line if, select case with case else.
Function Name(n)
  Select Case n
    Case 1, 2
      Name = "small"
    Case 3
      Name = "three"
    Case Else
      Name = "other"
  End Select
End Function

Dim i
For i = 0 To 4
  If i = 0 Then
    ShowMessage("zero")
  ElseIf i < 3 Then
    ShowMessage("low")
  ElseIf i = 3 Then
    ShowMessage("three")
  Else
    ShowMessage("high")
  End If
Next
ShowMessage(Name(1))
ShowMessage(Name(3))
ShowMessage(Name(9))
If 1 > 2 Then ShowMessage("yes") Else ShowMessage("no")
Select Case 7
  Case 1
    ShowMessage("one")
End Select
If 1 < 2 And Not (2 < 1) Then ShowMessage("and/not")
