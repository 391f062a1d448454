// A number names an object only when that object was handed to the script. Counted from the
// first handle up, and back from the script's own newest objects, made-up numbers reach nothing
// but what the script was given (its own objects, the globals it was handed, the engine's
// libraries its calls act on); Free of what it did not make frees nothing, and the program ends
// as it should.
var L, B, Base, Mine, K, Y, Reached, Own, Refused, Freed, Kept;

procedure Probe(N);
begin
  Y := TObject(N);
  if not Assigned(Y) then
    Exit;
  Reached := Reached + 1;
  if (Y = L) or (Y = B) then
  begin
    Own := Own + 1;
    Exit;
  end;
  try
    Y.Free;
    Freed := Freed + 1;
    ShowMessage('freed: ' + Y.ClassName);
  except
    // A global's Free is refused; the engine's libraries, which its calls act on, have none.
    if (Pos('not owned by the script', LastExceptionMessage) > 0)
      or (Pos('Unknown property or method: ''Free''', LastExceptionMessage) > 0) then
      Refused := Refused + 1
    else
      ShowMessage('Free of a global: ' + LastExceptionMessage);
  end;
end;

begin
  L := TStringList.Create;
  L.Add('kept');
  B := TButton.Create(nil);
  Mine := B * 1;
  Base := Mine - (Mine - 281474976710656);
  Reached := 0;
  Own := 0;
  Refused := 0;
  Freed := 0;
  for K := 1 to 400 do
    Probe(Base + K);
  for K := 0 to 400 do
    if Mine - K > Base + 400 then
      Probe(Mine - K);
  ShowMessage('own reached: ' + IntToStr(Own));
  ShowMessage('freed: ' + IntToStr(Freed));
  ShowMessage('all refused: ' + VarToStr(Reached = Own + Refused));

  // Past the newest object, a stale one and numbers that are no handle: nil.
  Kept := L * 1;
  ShowMessage(Assigned(TObject(Mine + 1000000)));
  L.Free;
  ShowMessage(Assigned(TObject(Kept)));
  ShowMessage(Assigned(TObject(Base)));
  ShowMessage(Assigned(TObject(Base * 2 + 1)));

  // What the script holds still works.
  B.Text := 'still here';
  ShowMessage(B.Text);
  ShowMessage(Application.Title <> '');
  B.Free;
end.
