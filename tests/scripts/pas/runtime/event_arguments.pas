// A routine set on an event by name takes the event's first arguments, as many as it declares
// (the sender first); parameters past the event's arguments are Null; what the routine assigns
// to a var parameter reaches the code that raised the event, by position.
var F, T, Key, Ch, Shown;

procedure SenderOnly(Sender);
begin
  ShowMessage('sender only: ' + Sender.Name);
end;

procedure SenderAndKey(Sender; var Key);
begin
  ShowMessage('sender and key: ' + Sender.Name + ' ' + IntToStr(Key));
  Key := 0;
end;

procedure WholeKey(Sender; var Key; var KeyChar; Shift);
begin
  ShowMessage('whole key: ' + IntToStr(Key) + ' ' + KeyChar + ' ' + IntToStr(Shift));
  Key := Key + 1;
  KeyChar := 'z';
end;

procedure KeepOpen(Sender; var CanClose);
begin
  ShowMessage('close query: ' + Sender.Name + ' ' + VarToStr(CanClose));
  CanClose := False;
end;

procedure Scrolled(DataSet, Extra, Another);
begin
  ShowMessage('scrolled: ' + DataSet.Name + ' ' + IntToStr(DataSet.RecNo) + ' ' +
    VarToStr(VarIsNull(Extra)) + ' ' + VarToStr(VarIsNull(Another)));
end;

procedure NoArguments;
begin
  ShowMessage('no arguments');
end;

begin
  F := TForm.Create(nil);
  F.Name := 'Main';
  Key := 65;
  Ch := 'a';

  // Fewer parameters than the key event's four: the first ones.
  F.OnKeyDown := 'SenderOnly';
  F.KeyDown(Key, Ch, 0);
  F.OnKeyDown := 'SenderAndKey';
  F.KeyDown(Key, Ch, 0);
  ShowMessage('key after: ' + IntToStr(Key));
  F.OnKeyDown := 'NoArguments';
  F.KeyDown(Key, Ch, 0);

  // All four, two of them var.
  Key := 65;
  F.OnKeyDown := 'WholeKey';
  F.KeyDown(Key, Ch, [ssShift]);
  ShowMessage('after: ' + IntToStr(Key) + ' ' + Ch);

  // The close query's flag written back keeps the form open.
  F.OnCloseQuery := 'KeepOpen';
  F.Show;
  F.Close;
  ShowMessage('still shown: ' + VarToStr(F.Visible));
  F.OnCloseQuery := 'SenderOnly';

  // More parameters than the data set's one argument: Null for the rest.
  T := TFDMemTable.Create(nil);
  T.Name := 'Rows';
  T.FieldDefs.Add('N', ftInteger);
  T.CreateDataSet;
  T.Append;
  T.FieldByName('N').AsInteger := 1;
  T.Post;
  T.Append;
  T.FieldByName('N').AsInteger := 2;
  T.Post;
  T.First;
  T.AfterScroll := 'Scrolled';
  T.Next;
  T.Next; // at the end already: no scroll
  T.Free;

  // A name that names no routine fails when the event comes, naming it.
  try
    F.OnKeyDown := 'Missing';
    F.KeyDown(Key, Ch, 0);
  except
    ShowMessage('missing: ' + LastExceptionMessage);
  end;
  F.Free;
end.
