// The framework's string-list members on TStringList and TStrings.
var SL, O, P, I, Found, Arr, St;

begin
  SL := TStringList.Create;
  SL.Add('banana');
  SL.Append('apple');
  SL.Insert(0, 'cherry');
  ShowMessage(SL.CommaText);
  SL.Sort;
  ShowMessage(SL.CommaText);
  SL.Exchange(0, 2);
  SL.Move(0, 1);
  ShowMessage(SL.CommaText);
  SL.Sorted := True;
  ShowMessage(SL.CommaText);
  I := -1;
  Found := SL.Find('banana', I);
  ShowMessage(Found);
  ShowMessage(I);
  Found := SL.Find('blueberry', I);
  ShowMessage(IntToStr(I) + ' ' + BoolToStr(Found));
  SL.Duplicates := dupIgnore;
  SL.Add('apple');
  ShowMessage(SL.Count);
  SL.Duplicates := dupError;
  try
    SL.Add('apple');
  except
    ShowMessage(LastExceptionMessage);
  end;
  SL.Duplicates := dupAccept;
  SL.Add('apple');
  ShowMessage(SL.Count);
  ShowMessage(SL.Duplicates = dupAccept);
  SL.Sorted := False;
  SL.Clear;

  SL.Add('name=Ann');
  SL.AddPair('city', 'Oslo');
  SL.Values['zip'] := '0150';
  SL.Values['city'] := 'Bergen';
  ShowMessage(SL.Text);
  ShowMessage(SL.Names[1] + ' ' + SL.ValueFromIndex[1] + ' ' + SL.Values['zip']);
  ShowMessage(SL.IndexOfName('ZIP'));
  SL.ValueFromIndex[0] := 'Bo';
  ShowMessage(SL[0]);
  SL.Values['zip'] := '';
  ShowMessage(SL.Count);
  SL.Add('plain');
  ShowMessage(SL.KeyNames[2] + ' ' + SL.KeyNames[0] + ' [' + SL.Names[2] + ']');
  SL.NameValueSeparator := ':';
  SL.Add('k:v');
  ShowMessage(SL.Values['k']);
  SL.CaseSensitive := True;
  ShowMessage(SL.IndexOf('PLAIN'));
  SL.CaseSensitive := False;
  ShowMessage(SL.IndexOf('PLAIN'));

  SL.Clear;
  SL.Delimiter := ';';
  SL.QuoteChar := '''';
  SL.StrictDelimiter := True;
  SL.DelimitedText := 'a b;c;''d;e''';
  ShowMessage(SL.Count);
  ShowMessage(SL[0] + '|' + SL[2]);
  ShowMessage(SL.DelimitedText);
  SL.LineBreak := ', ';
  SL.TrailingLineBreak := False;
  ShowMessage(SL.Text);
  SL.LineBreak := #10;
  SL.TrailingLineBreak := True;

  O := TStringList.Create;
  SL.Clear;
  SL.AddObject('holder', O);
  ShowMessage(SL.Objects[0] = O);
  ShowMessage(SL.IndexOfObject(O));
  SL.Objects[0] := nil;
  ShowMessage(SL.IndexOfObject(O));
  SL.InsertObject(0, 'first', O);
  ShowMessage(SL.IndexOfObject(O));
  SL.OwnsObjects := False;
  ShowMessage(SL.OwnsObjects);

  P := TStringList.Create;
  P.Assign(SL);
  ShowMessage(P.Equals(SL));
  P.Add('more');
  ShowMessage(P.Equals(SL));
  P.BeginUpdate;
  P.AddStrings(SL);
  P.EndUpdate;
  ShowMessage(P.Count);
  P.Capacity := 50;
  ShowMessage(P.Capacity >= 50);
  Arr := P.ToStringArray;
  ShowMessage(Length(Arr));
  ShowMessage(Arr[0]);
  try
    P.NameValueSeparator := '';
  except
    ShowMessage(LastExceptionMessage);
  end;
  St := TMemoryStream.Create;
  P.SaveToStream(St);
  ShowMessage(St.Size);
  St.Position := 0;
  SL.LoadFromStream(St);
  ShowMessage(SL.Equals(P));
  St.Free;
  try
    P.Duplicates := 7;
  except
    ShowMessage(LastExceptionMessage);
  end;
  try
    P.Exchange(0, 99);
  except
    ShowMessage(LastExceptionMessage);
  end;
  P.Free;
  SL.Free;
  O.Free;
end.
