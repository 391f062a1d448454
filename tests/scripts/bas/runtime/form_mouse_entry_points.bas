' A form's MouseDown, MouseMove and MouseUp press, move and release the window at a point of
' its client area: the form's OnMouseDown, OnMouseMove and OnMouseUp come first, then the
' control under the point takes the press as the user's (its own events in its coordinates, a
' click on the release). A control's own MouseDown and MouseUp raise its events without a
' click. A press called while a called press is handled is refused. (Shift states as numbers:
' 0 for none, 1 for ssShift.)
Dim F, B

Sub FormDown(Sender, Button, Shift, X, Y)
  ShowMessage("form down " & Sender.Name & " " & IntToStr(Button) & " " & IntToStr(Shift) & " " & FloatToStr(X) & " " & FloatToStr(Y))
End Sub

Sub FormMove(Sender, Shift, X, Y)
  ShowMessage("form move " & FloatToStr(X) & " " & FloatToStr(Y))
End Sub

Sub FormUp(Sender, Button, Shift, X, Y)
  ShowMessage("form up " & IntToStr(Button) & " " & IntToStr(Shift) & " " & FloatToStr(X) & " " & FloatToStr(Y))
End Sub

Sub ButtonDown(Sender, Button, Shift, X, Y)
  ShowMessage("button down " & Sender.Name & " " & IntToStr(Button) & " " & FloatToStr(X) & " " & FloatToStr(Y))
End Sub

Sub ButtonUp(Sender, Button, Shift, X, Y)
  ShowMessage("button up " & Sender.Name & " " & FloatToStr(X) & " " & FloatToStr(Y))
End Sub

Sub ButtonClick(Sender)
  ShowMessage("click " & Sender.Name)
End Sub

Sub Again(Sender, Button, Shift, X, Y)
  Try
    F.MouseDown(mbLeft, 0, 1, 1)
  Catch
    ShowMessage(LastExceptionClassName & ": " & LastExceptionMessage)
  End Try
End Sub

F = TForm.Create(Nothing)
F.Name = "Main"
F.ClientWidth = 300
F.ClientHeight = 200
B = TButton.Create(F)
B.Parent = F
B.Name = "Go"
B.SetBounds(50, 40, 100, 30)
F.OnMouseDown = "FormDown"
F.OnMouseMove = "FormMove"
F.OnMouseUp = "FormUp"
B.OnMouseDown = "ButtonDown"
B.OnMouseUp = "ButtonUp"
B.OnClick = "ButtonClick"
F.MouseDown(mbLeft, 0, 60, 50)
F.MouseUp(mbLeft, 0, 60, 50)
F.MouseMove(0, 20, 30)
F.MouseDown(mbRight, 1, 10, 10)
F.MouseUp(mbRight, 0, 10, 10)
B.MouseDown(mbLeft, 0, 5, 6)
B.MouseUp(mbLeft, 0, 5, 6)
F.OnMouseDown = "Again"
F.MouseDown(mbLeft, 0, 200, 150)
F.MouseUp(mbLeft, 0, 200, 150)
F.Free
