// Free on nil does nothing when the call is early-bound (a typed variable or a typed result); an
// untyped nil and an object freed twice stay errors. A list, memo or list box given itself adds
// its lines once; an owning list that holds itself, or one object twice, frees each once; a JSON
// value added into itself is refused.
var L, Never: TStringList;
    O: TJSONObject;
    U, SL, Owner, Other, F, M, LB, A, J;
begin
  L := nil;
  try
    L := nil;
  finally
    L.Free;
  end;
  Never.Free;
  O := TJSONObject.Create;
  O.RemovePair('total').Free;
  O.Free;
  ShowMessage('nil.Free did nothing');
  try
    O.Free;
  except
    ShowMessage('twice: ' + LastExceptionMessage);
  end;
  U := nil;
  try
    U.Free;
  except
    ShowMessage('untyped: ' + LastExceptionMessage);
  end;

  SL := TStringList.Create;
  SL.CommaText := 'b,a';
  SL.AddStrings(SL);
  ShowMessage(SL.CommaText);
  SL.Sorted := True;
  SL.Duplicates := 1;
  SL.AddStrings(SL);
  SL.Assign(SL);
  ShowMessage(SL.CommaText);

  Owner := TStringList.Create;
  Owner.OwnsObjects := True;
  Other := TStringList.Create;
  Owner.AddObject('itself', Owner);
  Owner.AddObject('other', Other);
  Owner.AddObject('other again', Other);
  Owner.Delete(1);
  Other.Add('still here');
  ShowMessage(IntToStr(Owner.Count) + ' ' + Other[0]);
  Owner.Free;

  F := TForm.Create(nil);
  M := TMemo.Create(F);
  M.Lines.Text := 'x' + #10 + 'y';
  M.Lines.AddStrings(M.Lines);
  LB := TListBox.Create(F);
  LB.Items.Add('p');
  LB.Items.AddStrings(LB.Items);
  ShowMessage(M.Lines.CommaText + ' ' + LB.Items.CommaText);
  F.Free;

  A := TJSONArray.Create;
  J := TJSONObject.Create;
  try
    A.Add(A);
  except
    ShowMessage(LastExceptionMessage);
  end;
  try
    J.AddPair('me', J);
  except
    ShowMessage(LastExceptionMessage);
  end;
  ShowMessage(A.ToString + J.ToString);
  A.Free;
  J.Free;
  SL.Free;
end.
