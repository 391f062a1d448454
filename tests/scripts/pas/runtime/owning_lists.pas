// An owning list frees, when it goes, only what the script could free itself: a control's lines
// or font, a data set's field, Application and Vandrel stay their owners' and keep working. What
// the script freed before the list, or another list freed first, is not freed again, nor is a
// newer object that took its address; a line whose object is gone reads nil. Two lists left
// owning each other's objects at the end are released by the project's close without harm.
var F, M, B, Q, Own, Mine, Gone, C, Both, A1, A2, Left1, Left2, Kept;

procedure Release(Obj: TObject; What: string);
var L;
begin
  L := TStringList.Create;
  L.OwnsObjects := True;
  L.AddObject(What, Obj);
  L.AddObject(What + ' again', Obj);
  L.Free;
end;

begin
  F := TForm.Create(nil);
  M := TMemo.Create(F);
  M.Lines.Text := 'a';
  B := TButton.Create(F);
  Q := Vandrel.VdDataSetFromJSON('[{"a":"x"},{"a":"y"}]');

  Release(M.Lines, 'lines');
  M.Lines.Add('b');
  ShowMessage('lines: ' + M.Lines.CommaText);
  Release(B.TextSettings.Font, 'font');
  B.TextSettings.Font.Size := 21;
  ShowMessage('font: ' + FloatToStr(B.TextSettings.Font.Size));
  Release(Q.Fields[0], 'field');
  Q.Next;
  ShowMessage('field: ' + Q.Fields[0].AsString);
  Release(Application, 'application');
  ShowMessage('application: ' + Application.ClassName);
  Release(Vandrel, 'vandrel');
  ShowMessage('vandrel: ' + Vandrel.ClassName + ' ' + Vandrel.AppProjectName);

  // The script's own object goes with the list.
  Mine := TStringList.Create;
  Release(Mine, 'mine');
  try
    Mine.Add('x');
  except
    ShowMessage('mine: ' + LastExceptionMessage);
  end;

  // Freed before the list: the line reads nil, and the list, when it goes, leaves alone the
  // newer list that may have taken the address.
  Own := TStringList.Create;
  Own.OwnsObjects := True;
  Gone := TStringList.Create;
  Own.AddObject('gone', Gone);
  Gone.Free;
  C := TStringList.Create;
  C.Add('c lives');
  ShowMessage('line of a freed object is nil: ' + VarToStr(Own.Objects[0] = nil));
  Own.AddObject('gone again', nil);
  Own.Delete(1);
  Own.Free;
  ShowMessage(C[0]);
  C.Free;

  // One object in two owning lists: freed with the first list, left by the second.
  Both := TStringList.Create;
  A1 := TStringList.Create;
  A1.OwnsObjects := True;
  A2 := TStringList.Create;
  A2.OwnsObjects := True;
  A1.AddObject('both', Both);
  A2.AddObject('both', Both);
  A1.Free;
  ShowMessage('second list reads nil: ' + VarToStr(A2.Objects[0] = nil));
  A2.Free;
  try
    Both.Free;
  except
    ShowMessage('both: ' + LastExceptionMessage);
  end;

  Q.Free;
  F.Free;

  // Left for the project's close: each list owns an object made after it and one made before.
  Kept := TStringList.Create;
  Left1 := TStringList.Create;
  Left1.OwnsObjects := True;
  Left2 := TStringList.Create;
  Left2.OwnsObjects := True;
  Left1.AddObject('kept', Kept);
  Left2.AddObject('kept', Kept);
  Left1.AddObject('other', Left2);
  Left2.AddObject('other', Left1);
  Left1.AddObject('new', TStringList.Create);
  Left2.AddObject('new', TMemoryStream.Create);
  ShowMessage('left for the close');
end.
