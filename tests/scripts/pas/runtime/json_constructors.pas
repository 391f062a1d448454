// The JSON classes built with arguments: scalars, a pair of a name and a value (a JSON value is
// adopted: changes through it show in the pair), an object made of a pair, an array of two
// elements. A value or pair that already belongs elsewhere is refused, and so is a text that is
// no number.
var S, N, F, B, P, O, V, Named, A, Q;
begin
  S := TJSONString.Create('Elma');
  N := TJSONNumber.Create(3);
  F := TJSONNumber.Create(2.5);
  B := TJSONBool.Create(True);
  ShowMessage(S.ToJSON + ' ' + N.ToJSON + ' ' + F.ToJSON + ' ' + B.ToJSON + ' ' + IntToStr(N.AsInt));
  P := TJSONPair.Create('name', 'value');
  O := TJSONObject.Create(P);
  V := TJSONObject.Create;
  O.AddPair(TJSONPair.Create('line', V));
  V.AddPair('qty', 2);
  Named := TJSONPair.Create(S, N);
  O.AddPair(Named);
  ShowMessage(O.ToJSON);
  ShowMessage(P.JsonValue.Value + ' ' + O.Get('Elma').JsonValue.ToJSON);
  try
    TJSONPair.Create('again', V);
  except
    ShowMessage(LastExceptionMessage);
  end;
  try
    TJSONObject.Create(P);
  except
    ShowMessage(LastExceptionMessage);
  end;
  try
    TJSONNumber.Create('abc');
  except
    ShowMessage(LastExceptionMessage);
  end;
  A := TJSONArray.Create(1, 'two');
  A.Add(TJSONBool.Create(False));
  ShowMessage(A.ToJSON);
  Q := TJSONArray.Create(F);
  ShowMessage(Q.ToJSON + ' ' + IntToStr(Q.Count));
  O.Free;
  A.Free;
  Q.Free;
  S.Free;
  B.Free;
end.
