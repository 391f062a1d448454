// A control's lines and items are live string lists of the control's: a change through them
// changes the control, and a script may not free them.
var F, M, L, C, S, G, V, T;

begin
  F := TForm.Create(nil);
  M := TMemo.Create(F);
  M.Parent := F;
  M.Lines.Add('first');
  M.Lines.Add('second');
  ShowMessage(M.Lines.Count);
  ShowMessage(M.Text = 'first' + #10 + 'second');
  M.Lines[0] := 'one';
  M.Lines.Insert(1, 'between');
  ShowMessage(M.Lines[0] + '|' + M.Lines[1] + '|' + M.Lines.Strings[2]);
  M.Lines.Text := 'a' + #13#10 + 'b';
  ShowMessage(M.Text = 'a' + #10 + 'b');
  ShowMessage(M.LineCount);
  S := TStringList.Create;
  S.CommaText := 'x,y,z';
  M.Lines := S;
  ShowMessage(M.Lines.CommaText);
  M.Lines.Assign(S);
  M.Lines.AddStrings(S);
  ShowMessage(M.Lines.Count);
  M.Lines.Delete(0);
  M.Lines.Exchange(0, 1);
  ShowMessage(M.Lines.CommaText);
  ShowMessage(M.Lines.IndexOf('x'));
  try
    M.Lines.Free;
  except
    ShowMessage(LastExceptionMessage);
  end;
  M.Lines.Clear;
  ShowMessage(M.Lines.Count);
  V := TMemo.Create(F);
  ShowMessage(V.Lines.Count);

  V := TVdMemo.Create(F);
  V.Lines.Add('vd');
  ShowMessage(V.Text);

  L := TListBox.Create(F);
  L.Parent := F;
  L.Items.Add('a');
  L.Items.Add('b');
  ShowMessage(L.Count);
  L.Items[1] := 'B';
  ShowMessage(L.ItemByIndex(1).Text);
  L.Items := S;
  ShowMessage(L.Count);
  ShowMessage(L.Items.Text = 'x' + #10 + 'y' + #10 + 'z' + #10);

  C := TComboEdit.Create(F);
  C.Items.Add('red');
  C.Items.Add('green');
  C.ItemIndex := 1;
  ShowMessage(C.Count);
  ShowMessage(C.Text);
  V := TComboEdit.Create(F);
  ShowMessage(V.Items.Count);
  try
    C.Items.Free;
  except
    ShowMessage(LastExceptionMessage);
  end;
  ShowMessage(C.Items[0]);

  G := TvdStringGrid.Create(F);
  T := TColumn.Create(G);
  T.Parent := G;
  T := TColumn.Create(G);
  T.Parent := G;
  G.RowCount := 2;
  G.Cells[1, 1] := 'cell';
  G.Cells[0, 0] := 'top';
  ShowMessage(G.Cells[1, 1] + ' ' + G.Cells[0, 0] + ' ' + G.GetCellValue(1, 1));
  G.Cells[5, 5] := 'outside';
  ShowMessage('[' + G.Cells[5, 5] + ']');
  S.Free;
  F.Free;
end.
