' The application object as a project sees it: Terminate ends the project; the rest of the
' routine still runs and the run ends normally.
Dim F, C
ShowMessage(Assigned(Application.MainForm))
F = TForm.Create(Self)
F.Caption = "Main"
F.Show
ShowMessage(Application.MainForm.Caption)
Application.Title = "Orders"
ShowMessage(Application.Title)
Application.Terminate
ShowMessage(Application.Terminated)
C = TVDProComboBox.Create(F)
C.AddItem("Red", "r")
ShowMessage(C.ClassName & " " & C.GetItemIndex(0))
