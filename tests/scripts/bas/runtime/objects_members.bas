' The members every object and every component has, on a script's form, and Create(owner)
' then Free.
Sub ButtonClick(Sender)
  ShowMessage("clicked " & Sender.ClassName)
End Sub

Dim F, L, B, X
F = TForm.Create(Self)
L = F.AddNewLabel(F, "Label1", "Hello")
B = F.AddNewButton(F, "Button1", "Go")
ShowMessage(L.ClassName)
ShowMessage(L.Owner.ClassName)
ShowMessage(F.FindComponent("LABEL1").Name)
ShowMessage(Assigned(F.FindComponent("Missing")))
ShowMessage(F.Components[B.ComponentIndex].Name)
ShowMessage(B.InheritsFrom(TButton))
ShowMessage(B.InheritsFrom(TLabel))
ShowMessage(B.ClassNameIs("TvdButton"))
B.OnClick = "ButtonClick"
B.Click
X = TLabel.Create(F)
ShowMessage(F.ComponentCount)
X.Free
ShowMessage(F.ComponentCount)
Try
  X.Free
Catch
  ShowMessage("again: " & LastExceptionMessage)
End Try
F.Free
