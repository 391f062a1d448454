Dim F, M, S, L, C
F = TForm.Create(Nothing)
M = TMemo.Create(F) : M.Parent = F
M.Lines.Add("first") : M.Lines.Add("second")
M.SelStart = 2 : M.SelLength = 7
ShowMessage(IntToStr(M.SelStart) & " " & IntToStr(M.SelLength))
ShowMessage(IntToStr(Length(M.SelText)) & " " & Copy(M.SelText, 1, 3))
M.GoToTextEnd : ShowMessage(M.SelStart)
M.GoToTextBegin : ShowMessage(M.SelStart)
M.StyledSettings = 3 : ShowMessage(M.StyledSettings)
S = TVdSyntaxMemo.Create(F) : S.Parent = F
S.Lines.Add("abc") : S.Lines.Add("def")
S.SelStart = 1 : S.SelLength = 100
ShowMessage(IntToStr(S.SelLength) & " " & Copy(S.SelText, 1, 2))
S.GoToTextEnd : ShowMessage(S.SelStart)
L = TListBox.Create(F) : L.Parent = F
L.Items.Add("pear") : L.Items.Add("apple") : L.Items.Add("fig")
L.Sorted = True
L.Items.Add("banana")
ShowMessage(L.Items.CommaText)
ShowMessage(L.ListItems[1].Text)
ShowMessage(L.ItemByIndex(3).Text)
L.ItemIndex = 2 : ShowMessage(L.Selected.Text)
L.ClearSelection : ShowMessage(L.ItemIndex)
C = TComboBox.Create(F) : C.Parent = F
C.Items.Add("red") : C.Items.Add("green")
ShowMessage(C.Selected = Nothing)
C.ItemIndex = 1 : ShowMessage(C.Selected.Text)
F.Free

