// A table in memory made from its field definitions; its fields as a list (Fields[i],
// Fields.Count, the older Fields(i)); a filter of field comparisons, and Refresh applying it to
// a record posted while filtered. Bad expressions and definitions changed while open are refused.
// The JSON data set's indexed Fields gives the list too when read without an index.
var T, I, Line;

procedure ShowRows;
begin
  Line := IntToStr(T.RecordCount) + ':';
  T.First;
  while not T.Eof do
  begin
    Line := Line + ' ' + T.FieldByName('Name').AsString;
    T.Next;
  end;
  ShowMessage(Line);
end;

procedure AddRow(AName, AQty, APrice);
begin
  T.Append;
  T.FieldByName('Name').AsString := AName;
  T.FieldByName('Qty').AsInteger := AQty;
  T.FieldByName('Price').AsFloat := APrice;
  T.Post;
end;

begin
  T := TFDMemTable.Create(nil);
  T.FieldDefs.Add('Name', ftWideString, 20);
  T.FieldDefs.Add('Qty', ftInteger);
  T.FieldDefs.Add('Price', ftFloat, 0, True);
  ShowMessage(IntToStr(T.FieldDefs.Count) + ' ' + T.FieldDefs[0].Name + ' ' + IntToStr(T.FieldDefs.Items[0].Size));
  ShowMessage(T.FieldDefs[2].Required);
  ShowMessage(T.FieldDefs[1].DataType = ftInteger);
  ShowMessage(IntToStr(T.FieldDefs.IndexOf('QTY')) + ' ' + T.FieldDefs.Find('price').Name);
  ShowMessage(Assigned(T.FieldDefs.Find('Missing')));
  T.CreateDataSet;
  AddRow('Elma', 3, 1.5);
  AddRow('Armut', 5, 0.5);
  AddRow('Erik', 1, 2);
  AddRow('Kiraz', 9, 4);
  Line := IntToStr(T.Fields.Count);
  for I := 0 to T.Fields.Count - 1 do
    Line := Line + ' ' + T.Fields[I].FieldName;
  ShowMessage(Line + ' ' + T.Fields(2).FieldName + ' ' + T.Fields.FieldByName('qty').FieldName);
  ShowMessage(Assigned(T.Fields.FindField('Nope')));
  T.Filter := 'Qty > 2 and (Name = ''E*'' or Price < 1)';
  T.Filtered := True;
  ShowRows;
  T.Filter := '[Price] >= 2';
  ShowRows;
  AddRow('Ayva', 2, 0.25);
  ShowRows;
  T.Refresh;
  ShowRows;
  try
    T.Filter := 'Qty >';
  except
    ShowMessage(LastExceptionMessage);
  end;
  ShowMessage(T.Filter);
  try
    T.Filter := 'Colour = ''red''';
  except
    ShowMessage(LastExceptionMessage);
  end;
  try
    T.FieldDefs.Add('Extra', ftInteger);
  except
    ShowMessage(LastExceptionMessage);
  end;
  T.Filtered := False;
  ShowRows;
  T.Close;
  T.FieldDefs.Clear;
  T.FieldDefs.Add('Code', ftString, 4);
  T.CreateDataSet;
  ShowMessage(IntToStr(T.FieldCount) + ' ' + T.Fields[0].FieldName);
  T.Free;
  T := TVdJSonQuery.CreateFromJSON('[{"a":1,"b":"x"}]');
  ShowMessage(IntToStr(T.Fields.Count) + ' ' + T.Fields[1].FieldName + ' ' + T.Fields.FieldByName('A').FieldName);
  ShowMessage(Assigned(T.Fields[2]));
  T.Free;
end.
