// Lists keep what they hold. Every memo class keeps empty lines, also the first ones and an empty
// line alone; its text and selection read the lines gathered in an update. A list box's and a combo
// box's (and a combo edit's) selection stays on its item through inserts and deletes; a sorted list
// box puts a changed or added item at its place. A list view's Delete out of range raises as
// reading does. nil given to a JSON container is null. Free twice through an untyped variable says
// the value is no live object; with a typed nil, Free does nothing. Gradient stops are added and
// read by index, a closed path reads back Z, and the list and grid events can be set by name.
var F, M, L, C, LV, G, O, A, P, R, U, I;
var T: TStringList;

function Lines(X): String;
begin
  Result := IntToStr(X.Lines.Count) + ' [';
  for I := 0 to X.Lines.Count - 1 do
  begin
    if I > 0 then
      Result := Result + '|';
    Result := Result + X.Lines[I];
  end;
  Result := Result + '] ' + IntToStr(Length(X.Text));
end;

procedure MemoRows(X; Name: String);
begin
  X.Parent := F;
  X.Lines.Add('');
  X.Lines.Add('');
  X.Lines.Add('x');
  ShowMessage(Name + ' add: ' + Lines(X));
  X.Lines.Clear;
  X.Lines.Add('');
  ShowMessage(Name + ' one empty: ' + Lines(X));
  X.Lines.Insert(0, '');
  X.Lines.Add('y');
  ShowMessage(Name + ' insert: ' + Lines(X));
  X.Lines.Delete(2);
  X.Lines.Delete(0);
  ShowMessage(Name + ' delete: ' + Lines(X));
  X.Lines.Delete(0);
  ShowMessage(Name + ' none: ' + Lines(X));
  X.Lines.Insert(0, '');
  X.Lines.Insert(0, '');
  ShowMessage(Name + ' insert at 0: ' + Lines(X));
  X.Text := 'z';
  X.Lines[0] := '';
  ShowMessage(Name + ' put: ' + Lines(X));
  X.Text := '';
  ShowMessage(Name + ' text: ' + Lines(X));
end;

function Items(X): String;
begin
  Result := X.Items.CommaText + ' ' + IntToStr(X.ItemIndex);
end;

procedure SelectionRows(X; Name: String);
begin
  X.Items.CommaText := 'a,b,c,d';
  X.ItemIndex := 2;
  X.Items.Insert(0, 'x');
  ShowMessage(Name + ' insert before: ' + Items(X));
  X.Items.Insert(4, 'y');
  ShowMessage(Name + ' insert after: ' + Items(X));
  X.Items.Delete(0);
  ShowMessage(Name + ' delete before: ' + Items(X));
  X.Items.Delete(2);
  ShowMessage(Name + ' delete it: ' + Items(X));
end;

procedure ItemClicked(Sender; AItem);
begin
end;

procedure CellClicked(Column; Row);
begin
end;

procedure Painted(Sender; Canvas; ARect);
begin
end;

procedure Gesture(Sender; EventInfo; var Handled);
begin
  Handled := True;
end;

begin
  F := TForm.Create(nil);
  MemoRows(TMemo.Create(F), 'TMemo');
  MemoRows(TVdMemo.Create(F), 'TVdMemo');
  MemoRows(TVDProMemo.Create(F), 'TVDProMemo');
  MemoRows(TVdSyntaxMemo.Create(F), 'TVdSyntaxMemo');

  M := TMemo.Create(F);
  M.Parent := F;
  M.Lines.Add('a');
  M.Lines.BeginUpdate;
  M.Lines.Add('b');
  M.Lines.Add('');
  Application.ProcessMessages;
  M.SelectAll;
  ShowMessage('in update: ' + IntToStr(Length(M.Text)) + ' ' + IntToStr(Length(M.SelText)) + ' ' + Lines(M));
  M.Lines[2] := 'c';
  ShowMessage('in update: ' + IntToStr(Length(M.Text)));
  M.Lines.EndUpdate;
  ShowMessage('after update: ' + Lines(M));

  L := TListBox.Create(F);
  L.Parent := F;
  SelectionRows(L, 'list box');
  C := TComboBox.Create(F);
  C.Parent := F;
  SelectionRows(C, 'combo box');
  SelectionRows(TComboEdit.Create(F), 'combo edit');

  L.Items.CommaText := 'a,b,c';
  L.Sorted := True;
  L.ItemIndex := 1;
  L.Items[2] := 'a0';
  ShowMessage('sorted put: ' + Items(L));
  L.Items.Add('a1');
  ShowMessage('sorted add: ' + Items(L));
  L.Items[0] := 'z';
  ShowMessage('sorted put first: ' + Items(L));
  L.Items.Insert(0, 'b0');
  ShowMessage('sorted insert: ' + Items(L) + ' ' + L.Selected.Text);
  L.ItemByIndex(4).Text := 'a';
  ShowMessage('sorted item text: ' + Items(L));
  L.Items.Clear;
  for I := 1 to 100 do
    L.Items.Add(IntToStr(1000 - I));
  ShowMessage('sorted descending: ' + L.Items[0] + ' ' + L.Items[99] + ' ' + IntToStr(L.Count));

  LV := TListView.Create(F);
  LV.Parent := F;
  LV.Items.Add.Text := 'one';
  for I := 0 to 2 do
    try
      LV.Items.Delete(9 - I * 5);
    except
      ShowMessage('list view: ' + LastExceptionMessage + ' ' + IntToStr(LV.Items.Count));
    end;

  O := TJSONObject.Create;
  O.AddPair('z', nil);
  O.AddPair('n', 0);
  A := TJSONArray.Create;
  A.Add(nil);
  A.Add(0);
  O.AddPair('a', A);
  P := TJSONPair.Create('k', nil);
  ShowMessage(O.ToJSON + ' ' + P.ToString + ' ' + O.Get('z').JsonValue.ClassName);
  P.Free;
  O.Free;

  U := TStringList.Create;
  U.Free;
  try
    U.Free;
  except
    ShowMessage('twice: ' + LastExceptionMessage);
  end;
  try
    U.Free();
  except
    ShowMessage('twice: ' + LastExceptionMessage);
  end;
  T := nil;
  with T do
    Free;
  ShowMessage('with nil do Free did nothing');

  R := TRectangle.Create(F);
  R.Parent := F;
  R.Fill.Gradient.Points.Clear;
  R.Fill.Gradient.Points.Add;
  R.Fill.Gradient.Points.Add($FFFF0000);
  R.Fill.Gradient.Points.Add($FF0000FF, 1);
  R.Fill.Gradient.Points[1].Offset := 0.5;
  ShowMessage('stops: ' + IntToStr(R.Fill.Gradient.Points.Count) + ' '
    + VarToStr(R.Fill.Gradient.Points[0].Color) + ' ' + FloatToStr(R.Fill.Gradient.Points[1].Offset) + ' '
    + VarToStr(R.Fill.Gradient.Points[2].Color));
  try
    P := R.Fill.Gradient.Points[3];
  except
    ShowMessage(LastExceptionMessage);
  end;

  P := TPath.Create(F).Data;
  P.MoveTo(PointF(0, 0));
  P.LineTo(PointF(10, 0));
  P.LineTo(PointF(10, 10));
  P.ClosePath;
  P.MoveTo(PointF(20, 20));
  P.LineTo(PointF(30, 20));
  ShowMessage(P.Data);
  P.Data := 'M0,0 L5,0 L5,5 Z M1,1 L2,2';
  ShowMessage(P.Data);

  LV.OnItemClick := 'ItemClicked';
  G := TStringGrid.Create(F);
  G.Parent := F;
  G.OnCellClick := 'CellClicked';
  R.OnPaint := 'Painted';
  R.OnPainting := 'Painted';
  R.OnGesture := 'Gesture';
  ShowMessage('events set by name');
  F.Free;
end.
