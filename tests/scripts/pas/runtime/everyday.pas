// The lines a project written for the framework uses every day, on one form: a memo's lines, a
// list box's items, FindComponent and Components, ClassName of a sender and of an owner, tags,
// string-list methods, grid cells, Create(owner) then Free, and Terminate, which ends the project
// and nothing else.
var F, M, LB, L, T, SL, G, C, B;

procedure ButtonClick(Sender);
begin
  ShowMessage('clicked ' + Sender.ClassName);
end;

begin
  F := TForm.Create(Self);
  F.Caption := 'Orders';
  M := TMemo.Create(F);
  M.Parent := F;
  M.Name := 'Memo1';
  M.Lines.Add('first');
  M.Lines.Add('second');
  M.Lines[0] := 'one';
  ShowMessage(IntToStr(M.Lines.Count) + ' ' + M.Lines[0] + ' ' + M.Lines.CommaText);
  LB := TListBox.Create(F);
  LB.Parent := F;
  LB.Items.Add('a');
  LB.Items.Add('b');
  ShowMessage(LB.Items.Count);
  ShowMessage(IntToStr(TMemo.Create(F).Lines.Count) + ' ' + IntToStr(TComboEdit.Create(F).Items.Count));
  ShowMessage(F.FindComponent('memo1').ClassName);
  ShowMessage(F.FindComponent('Memo1') = M);
  ShowMessage(M.Owner.ClassName);
  L := TLabel.Create(F);
  L.Parent := F;
  L.Name := 'Label1';
  L.TagString := 'order-7';
  L.Hint := 'the order';
  L.WordWrap := True;
  ShowMessage(L.TagString + ' ' + L.Hint + ' ' + VarToStr(L.WordWrap));
  ShowMessage(F.Components[L.ComponentIndex].Name);
  L.Free;
  ShowMessage(Assigned(F.FindComponent('Label1')));
  T := TTimer.Create(Self);
  T.Free;
  SL := TStringList.Create;
  SL.Add('b=2');
  SL.Add('a=1');
  SL.Sort;
  ShowMessage(SL[0] + ' ' + IntToStr(SL.IndexOfName('b')) + ' ' + SL.ValueFromIndex[1]);
  SL.Exchange(0, 1);
  SL.Values['c'] := '3';
  ShowMessage(SL.CommaText);
  SL.Free;
  G := TvdStringGrid.Create(F);
  G.Parent := F;
  C := TColumn.Create(G);
  C.Parent := G;
  G.RowCount := 2;
  G.Cells[0, 1] := 'cell';
  ShowMessage(G.Cells[0, 1]);
  B := TButton.Create(F);
  B.Parent := F;
  B.OnClick := 'ButtonClick';
  B.Click;
  Application.Terminate;
  ShowMessage(Application.Terminated);
end.
