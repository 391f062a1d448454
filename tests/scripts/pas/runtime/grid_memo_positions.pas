// A string grid grows to take a cell written outside it (columns added, the row count raised);
// a negative index raises and a read outside gives an empty text and grows nothing. A memo's
// Lines.Objects (GetObject, PutObject) raises outside its lines as every string list does, and
// its Text splits as a string list's Text: CR, LF and CRLF end a line, a final line break opens
// no empty one. A pro control's and a native button's Top and Left are its position at once,
// while the layout that places it still waits.
var F, G, M, SL, B, P;

procedure Size(Grid);
begin
  ShowMessage('grid ' + IntToStr(Grid.ColumnCount) + ' x ' + IntToStr(Grid.RowCount));
end;

procedure Place(What, C);
begin
  ShowMessage(What + ' Top ' + FloatToStr(C.Top) + ' Position.Y ' + FloatToStr(C.Position.Y) +
              ' Left ' + FloatToStr(C.Left) + ' Position.X ' + FloatToStr(C.Position.X));
end;

procedure Split(T);
begin
  M.Text := T;
  SL.Text := T;
  ShowMessage('memo ' + IntToStr(M.Lines.Count) + ' [' + M.Lines.CommaText + '] list ' + IntToStr(SL.Count) +
              ' [' + SL.CommaText + ']');
end;

begin
  F := TForm.Create(nil);
  G := TvdStringGrid.Create(F);
  G.Parent := F;
  Size(G);
  G.Cells[2, 3] := 'c2r3';
  Size(G);
  ShowMessage(G.Cells[2, 3] + ' [' + G.Cells[0, 0] + '] [' + G.GetCellValue(2, 3) + ']');
  ShowMessage('[' + G.Cells[7, 20] + '] [' + G.Cells[-1, 0] + ']');
  Size(G);
  G.Cells[0, 1] := 'inside';
  Size(G);
  ShowMessage(G.Cells[0, 1]);
  try
    G.Cells[-1, 0] := 'x';
  except
    ShowMessage('Cells[-1, 0]: ' + LastExceptionClassName + ' ' + LastExceptionMessage);
  end;
  try
    G.Cells[0, -1] := 'x';
  except
    ShowMessage('Cells[0, -1]: ' + LastExceptionClassName + ' ' + LastExceptionMessage);
  end;
  try
    G.Cells[2147483647, 0] := 'x';
  except
    ShowMessage('Cells[2147483647, 0]: ' + LastExceptionClassName + ' ' + LastExceptionMessage);
  end;
  Size(G);

  M := TMemo.Create(F);
  M.Parent := F;
  M.Lines.Add('one');
  if M.Lines.Objects[0] = nil then
    ShowMessage('Objects[0] nil');
  M.Lines.Objects[0] := M;
  try
    ShowMessage(M.Lines.Objects[1]);
  except
    ShowMessage('Objects[1]: ' + LastExceptionClassName + ' ' + LastExceptionMessage);
  end;
  try
    M.Lines.Objects[-1] := M;
  except
    ShowMessage('Objects[-1] :=: ' + LastExceptionClassName + ' ' + LastExceptionMessage);
  end;
  try
    M.Lines.GetObject(5);
  except
    ShowMessage('GetObject(5): ' + LastExceptionClassName + ' ' + LastExceptionMessage);
  end;
  try
    M.Lines.PutObject(1, M);
  except
    ShowMessage('PutObject(1): ' + LastExceptionClassName + ' ' + LastExceptionMessage);
  end;

  SL := TStringList.Create;
  Split('a'#10'b'#10'c'#10);
  Split('a'#13#10'b'#13#10);
  Split('a'#13'b'#13'c');
  Split('a'#10#10);
  Split(#10);
  Split(#13#10);
  Split('');
  Split('a'#10'b');
  SL.Free;

  B := F.AddNewProButton(F, 'B1', 'Go');
  Place('pro button', B);
  B.Height := 100;
  Place('pro button', B);
  B.Top := 5;
  Place('pro button', B);
  P := F.AddNewNativeButton(F, 'N1', 'Native');
  Place('native button', P);
  P.Height := 100;
  Place('native button', P);
  P.Left := 7;
  Place('native button', P);
  F.Free;
end.
