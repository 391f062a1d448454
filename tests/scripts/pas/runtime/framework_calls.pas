// Members of the framework's own classes as projects call them: the geometry records' constructors
// of each argument count, the canvas's FillText with its flags, a form's OnDestroy on each way a
// form goes (Free, its owner, a close that frees it, the project's end), the fields list's Clear,
// the form's KeyDown run as a key press, and the order of a data set's IndexFieldNames.
var F, F2, Owned, Late, E, Ok, B, R, P, Q, T, Bmp, K, C, Line;

procedure Gone(Sender);
begin
  ShowMessage('destroy ' + Sender.Name);
end;

procedure CloseFree(Sender; var Action);
begin
  Action := 2; // free
end;

procedure FormKey(Sender; var Key; var KeyChar; Shift);
begin
  ShowMessage('key ' + IntToStr(Key) + ' shift ' + IntToStr(Shift));
  if KeyChar = 'a' then KeyChar := 'b';
end;

procedure FreeOwnForm(Sender);
begin
  Sender.Owner.Free;
  ShowMessage('freed in its event');
end;

procedure Clicked(Sender);
begin
  ShowMessage('clicked ' + Sender.Name);
end;

function NewForm(AName);
begin
  Result := TForm.Create(nil);
  Result.Name := AName;
  Result.OnDestroy := 'Gone';
end;

procedure ShowRows(Title);
begin
  Line := Title + ':';
  Q.First;
  while not Q.Eof do
  begin
    Line := Line + ' ' + Q.FieldByName('Amount').AsString;
    Q.Next;
  end;
  ShowMessage(Line);
end;

procedure Order(Names);
begin
  try
    Q.IndexFieldNames := Names;
    ShowRows('''' + Names + '''');
  except
    ShowMessage(LastExceptionMessage);
  end;
end;

begin
  // Records made by their constructors.
  R := TRectF.Create(1, 2, 11, 22);
  ShowMessage(FloatToStr(R.Left) + ' ' + FloatToStr(R.Top) + ' ' + FloatToStr(R.Width) + ' ' + FloatToStr(R.Height));
  P := TPointF.Create(3, 4);
  ShowMessage(FloatToStr(P.X) + ' ' + FloatToStr(P.Y) + ' ' + FloatToStr(P.Length));
  R := TRectF.Create(P, 10, 20);
  ShowMessage(FloatToStr(R.Right) + ' ' + FloatToStr(R.Bottom));
  R := TRectF.Create(P, TPointF.Create(8, 9));
  ShowMessage(FloatToStr(R.Width) + ' ' + FloatToStr(R.Height));
  R := TRectF.Create;
  ShowMessage(R.IsEmpty);
  try
    R := TRectF.Create(1, 2, 3);
  except
    ShowMessage('three numbers: ' + LastExceptionMessage);
  end;

  // FillText as the framework declares it: flags before the alignments.
  Bmp := TBitmap.Create(60, 20);
  Bmp.Canvas.BeginScene;
  Bmp.Canvas.Fill.Color := $FF000000;
  Bmp.Canvas.FillText(TRectF.Create(0, 0, 60, 20), 'Hi', False, 1, 0, 1, 0);
  Bmp.Canvas.FillText(TRectF.Create(0, 0, 60, 20), 'Hi', False, 1, 1, 1);
  Bmp.Canvas.FillText(TRectF.Create(0, 0, 60, 20), 'Hi', False, 1);
  Bmp.Canvas.FillText(TRectF.Create(0, 0, 60, 20), 'Hi', False, 1, [], 1, 0);
  Bmp.Canvas.FillText(TRectF.Create(0, 0, 60, 20), 'Hi', False, 1, [ftRightToLeft], 1, 0);
  Bmp.Canvas.EndScene;
  ShowMessage('filled');
  Bmp.Free;

  // OnDestroy: Free, the owner, a close that frees, and (Late) the project's end.
  F := NewForm('Freed');
  F.Free;
  F := NewForm('Owner');
  Owned := TForm.Create(F);
  Owned.Name := 'Owned';
  Owned.OnDestroy := 'Gone';
  F.Free;
  F := NewForm('Closed');
  F.OnClose := 'CloseFree';
  F.Show;
  F.Close;
  ShowMessage('closed');
  Application.ProcessMessages;
  F := NewForm('InEvent');
  B := TButton.Create(F);
  B.Parent := F;
  B.OnClick := 'FreeOwnForm';
  F.Show;
  B.Click;
  Application.ProcessMessages;
  Late := NewForm('Late');

  // Fields.Clear: nothing to clear while closed, refused while open.
  T := TFDMemTable.Create(nil);
  T.FieldDefs.Add('A', ftInteger);
  T.Fields.Clear;
  T.CreateDataSet;
  try
    T.Fields.Clear;
  except
    ShowMessage(LastExceptionMessage);
  end;
  ShowMessage(T.Fields.Count);
  T.Free;

  // KeyDown runs the form's key handling; the var parameters come back as the handlers left them.
  F2 := TForm.Create(nil);
  F2.OnKeyDown := 'FormKey';
  E := TEdit.Create(F2);
  E.Parent := F2;
  Ok := TButton.Create(F2);
  Ok.Parent := F2;
  Ok.Name := 'Ok';
  Ok.Default := True;
  Ok.OnClick := 'Clicked';
  F2.Show;
  E.SetFocus;
  K := 0;
  C := 'a';
  F2.KeyDown(K, C, 0);
  ShowMessage(E.Text + ' ' + C);
  K := 13;
  C := '';
  F2.KeyDown(K, C, [ssShift, ssCtrl]);
  ShowMessage(K);
  try
    F2.KeyDown(K, C, 70000);
  except
    ShowMessage(LastExceptionMessage);
  end;
  F2.Free;

  // IndexFieldNames orders the rows.
  Q := TVdJSonQuery.CreateFromJSON('[{"Amount":5,"Name":"b"},{"Amount":40,"Name":"A"},{"Amount":12,"Name":"a"}]');
  Order('Amount');
  Order('Amount:D');
  Order('Name');
  Order('Name:N;Amount');
  Order('Amount:X');
  Order('Nope');
  Order('');
  Q.IndexFieldNames := 'Amount';
  Q.Append;
  Q.FieldByName('Amount').AsFloat := 7;
  Q.Post;
  ShowMessage('posted at ' + IntToStr(Q.RecNo));
  Q.First;
  Q.Edit;
  Q.FieldByName('Amount').AsFloat := 100;
  Q.Post;
  ShowMessage('edited to ' + IntToStr(Q.RecNo));
  ShowRows('after posts');
  Order('');
  Q.IndexFieldNames := 'Amount:D';
  Q.UpdateDataset;
  ShowRows('reloaded');
  Q.Free;
  ShowMessage('run ends');
end.
