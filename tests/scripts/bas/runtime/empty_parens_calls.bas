' A call written with empty parentheses is the call written without them, through a member's
' object too: a list view's Items.Add() adds an item as Items.Add does, Clear() empties a list as
' Clear does. An unknown member called with () names the member written; too many arguments
' still fail.
Dim F, LV, It, L, M
F = TForm.Create(Nothing)
LV = TListView.Create(F)
LV.Parent = F
It = LV.Items.Add()
It.Text = "a"
It = LV.Items.Add
It.Text = "b"
LV.Items.Add().Text = "c"
ShowMessage(IntToStr(LV.Items.Count) & " " & LV.Items[0].Text & LV.Items[2].Text)
LV.Items.Clear()
ShowMessage(LV.Items.Count)
L = TListBox.Create(F)
L.Items.Add("a")
L.Items.Clear()
ShowMessage(L.Items.Count)
M = TMemo.Create(F)
M.Lines.Add("a")
M.Lines.Clear()
ShowMessage(M.Lines.Count)
Try
  LV.Items.Nope()
Catch
  ShowMessage(LastExceptionMessage)
End Try
Try
  LV.Items.Clear(1)
Catch
  ShowMessage(LastExceptionMessage)
End Try
F.Free()
