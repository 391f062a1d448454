// Index and default properties, read and written: a memo's lines, a list's strings, values and
// objects, and a string grid's cells.
var F, M, SL, G, C;

begin
  F := TForm.Create(nil);
  M := TMemo.Create(F);
  M.Lines.Text := 'a' + #10 + 'b';
  M.Lines[0] := 'x';
  M.Lines.Strings[1] := 'y';
  ShowMessage(M.Lines[0] + M.Lines[1] + ' ' + IntToStr(M.Lines.Count));

  SL := TStringList.Create;
  SL.Add('a'); SL.Add('z');
  SL[1] := 'b';
  SL.Strings[0] := 'A';
  ShowMessage(SL[0] + SL[1]);
  SL.Values['k'] := 'v';
  SL.ValueFromIndex[2] := 'w';
  ShowMessage(SL.Values['k'] + ' ' + SL[2]);
  SL.Objects[0] := F;
  ShowMessage(SL.Objects[0] = F);
  SL.Free;

  G := TvdStringGrid.Create(F);
  C := TColumn.Create(G); C.Parent := G;
  C := TColumn.Create(G); C.Parent := G;
  G.RowCount := 3;
  G.Cells[1, 2] := 'a';
  G.Cells[0, 0] := G.Cells[1, 2] + 'b';
  ShowMessage(G.Cells[0, 0] + G.Cells[1, 2]);
  F.Free;
end.
