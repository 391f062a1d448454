// What a script may free: a data set's field stays the data set's (its Free is refused and the
// set goes on), while a list or a stream a method handed out is the script's to free, and the
// project's close frees nothing twice.
var F, B, L, S, Q, Fd;
begin
  Q := Vandrel.VdDataSetFromJSON('[{"a":"x"},{"a":"y"}]');
  Fd := Q.Fields[0];
  try
    Fd.Free;
  except
    ShowMessage(LastExceptionMessage);
  end;
  ShowMessage(Q.Fields[0].AsString);
  Q.Next;
  ShowMessage(Q.FieldByName('a').AsString);
  Q.Free;

  F := TForm.Create(nil);
  B := F.AddNewButton(F, 'B1', 'Hi');
  L := F.vdIsIntersectsList(B, F);
  ShowMessage(L.Count >= 0);
  L.Free;
  S := Vandrel.Base64ToStream('AAEC');
  ShowMessage(S.Size);
  S.Free;
  ShowMessage('done');
end.
