// Everyday members of the memo, the edit, the list box and the combo box: a table per class.
var F, M, P, E, L, L2, C, O, B, I, Line;
begin
  F := TForm.Create(nil);
  // TMemo: the caret as line and position (clamped), the line's ends, the clipboard, undo.
  M := TMemo.Create(F); M.Parent := F;
  M.Lines.Add('alpha'); M.Lines.Add('beta'); M.Lines.Add('gamma');
  P := M.CaretPosition; P.Line := 1; P.Pos := 2; M.CaretPosition := P;
  ShowMessage(IntToStr(M.SelStart) + ' ' + IntToStr(M.CaretPosition.Line) + ':' + IntToStr(M.CaretPosition.Pos));
  M.GoToLineEnd; ShowMessage(IntToStr(M.CaretPosition.Line) + ':' + IntToStr(M.CaretPosition.Pos));
  M.GoToLineBegin; ShowMessage(IntToStr(M.CaretPosition.Line) + ':' + IntToStr(M.CaretPosition.Pos));
  P.Line := 99; P.Pos := 99; M.CaretPosition := P;
  ShowMessage(IntToStr(M.CaretPosition.Line) + ':' + IntToStr(M.CaretPosition.Pos));
  P.Line := -4; P.Pos := -1; M.CaretPosition := P;
  ShowMessage(IntToStr(M.CaretPosition.Line) + ':' + IntToStr(M.CaretPosition.Pos));
  M.SelStart := 6; M.SelLength := 4; M.CopyToClipboard;
  M.SelStart := 0; M.SelLength := 5; M.PasteFromClipboard;
  ShowMessage(M.Lines.CommaText);
  M.UnDo; ShowMessage(M.Lines.CommaText);
  M.SelStart := 0; M.SelLength := 6; M.CutToClipboard; ShowMessage(M.Lines.CommaText);
  M.GoToTextEnd; M.PasteFromClipboard; ShowMessage(IntToStr(M.Lines.Count) + ' ' + M.Lines[1]);
  M.SelectAll; M.ClearSelection; ShowMessage(M.Lines.Count);
  M.UnDo; ShowMessage(M.Lines.Count);
  M.ReadOnly := True; M.SelectAll; M.ClearSelection; M.CutToClipboard; M.PasteFromClipboard;
  ShowMessage(M.Lines.Count);
  M.Font.Size := 20; M.FontColor := 4294901760; M.TextAlign := 0;
  ShowMessage(FloatToStr(M.TextSettings.Font.Size) + ' ' + VarToStr(M.TextSettings.FontColor) + ' ' + VarToStr(M.TextAlign));
  // TEdit.CharCase: the text there is and every text set from code.
  E := TEdit.Create(F); E.Parent := F; E.Text := 'Mixed Case';
  E.CharCase := ecUpperCase; ShowMessage(E.Text);
  E.Text := 'quiet'; ShowMessage(E.Text);
  E.CharCase := ecLowerCase; ShowMessage(E.Text);
  E.CharCase := ecNormal; E.Text := 'As Is'; ShowMessage(E.Text);
  // TListBox: a multi-select style, SelectAll, ScrollToItem (nil and foreign items do nothing).
  L := TListBox.Create(F); L.Parent := F; L.Height := 50; F.Show;
  for I := 0 to 19 do L.Items.Add('item' + IntToStr(I));
  L.SelectAll; ShowMessage(L.ListItems[3].IsSelected);
  L.MultiSelectStyle := 'Extended';
  L.ItemIndex := 1; L.SelectAll;
  Line := ''; for I := 0 to 3 do Line := Line + VarToStr(L.ListItems[I].IsSelected) + ' ';
  ShowMessage(Line + IntToStr(L.ItemIndex));
  L.ListItems[2].IsSelected := False; L.Items.Insert(0, 'new');
  ShowMessage(VarToStr(L.ListItems[3].IsSelected) + ' ' + VarToStr(L.ListItems[4].IsSelected));
  L.ClearSelection; ShowMessage(VarToStr(L.ListItems[4].IsSelected) + ' ' + IntToStr(L.ItemIndex));
  L.ListItems[5].IsSelected := True; L.MultiSelectStyle := 'None';
  ShowMessage(L.ListItems[5].IsSelected);
  L.ScrollToItem(L.ListItems[20]); ShowMessage(L.ViewportPosition.Y);
  L2 := TListBox.Create(F); L2.Parent := F; L2.Items.Add('other');
  L.ScrollToItem(nil); L.ScrollToItem(L2.ListItems[0]); L.ScrollToItem(L.ListItems[0]); ShowMessage(L.ViewportPosition.Y);
  // The combo box's chosen entry and its object.
  C := TComboBox.Create(F); C.Parent := F;
  O := TStringList.Create;
  C.Items.AddObject('red', O); C.Items.Add('green');
  C.ItemIndex := 0; ShowMessage(C.Selected.Data = O);
  C.ItemIndex := 1; ShowMessage(Assigned(C.Selected.Data));
  C.ItemIndex := 0; O.Free; ShowMessage(Assigned(C.Selected.Data));
  // TButton's Default and Cancel.
  B := TButton.Create(F); B.Parent := F; B.Default := True;
  ShowMessage(VarToStr(B.Default) + ' ' + VarToStr(B.Cancel));
  F.Free;
end.
