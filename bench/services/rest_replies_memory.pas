// Large JSON replies read by the REST client (vdrun --runtime, driven by rest-memory.sh): Count
// clients ask URL at once with ExecuteAsync, or one after another when Sequential is 1, each
// for Rounds rounds; then the clients are freed. Prints the process's peak and resident memory
// (VmHWM, VmRSS, in KB) after the replies were read and after the clients are gone, and how the
// replies ended (how many were read whole into JSONResponse).
var F, L, URL, Count, Sequential, Rounds, Done, Whole, Failed, I, K, R, Clients, Peak, Held;

procedure Completed(Sender);
begin
  Done := Done + 1;
  if Sender.StatusCode <> 200 then
    Failed := Sender.StatusText
  else if Sender.JSONResponse <> nil then
    Whole := Whole + 1;
end;

function StatusKB(Key): Integer;
var L, I, S;
begin
  Result := 0;
  L := TStringList.Create;
  L.LoadFromFile('/proc/self/status');
  for I := 0 to L.Count - 1 do
    if Pos(Key, L[I]) = 1 then
    begin
      S := Trim(Copy(L[I], Length(Key) + 1, 100));
      Result := StrToInt(Copy(S, 1, Pos(' ', S) - 1));
    end;
  L.Free;
end;

procedure Wait(N);
begin
  while Done < N do
    Application.ProcessMessages;
end;

begin
  L := TStringList.Create;
  L.LoadFromFile('rest_memory.conf');
  URL := L.Values['url'];
  Count := StrToInt(L.Values['count']);
  Sequential := StrToInt(L.Values['sequential']);
  Rounds := StrToInt(L.Values['rounds']);
  L.Free;
  F := TForm.Create(Self);
  Clients := VarArrayCreate([0, Count - 1], 12);
  for I := 0 to Count - 1 do
  begin
    R := F.NewRest('');
    R.BaseURL := URL;
    R.OnCompleted := 'Completed';
    Clients[I] := R;
  end;
  Done := 0;
  Whole := 0;
  Failed := '';
  for K := 1 to Rounds do
    for I := 0 to Count - 1 do
    begin
      R := Clients[I];
      R.ExecuteAsync;
      if Sequential = 1 then
        Wait(Done + 1);
    end;
  Wait(Count * Rounds);
  Peak := StatusKB('VmHWM:');
  Held := StatusKB('VmRSS:');
  for I := 0 to Count - 1 do
  begin
    R := Clients[I];
    Clients[I] := 0;
    R.Free;
  end;
  R := nil;
  for I := 1 to 20 do
    Application.ProcessMessages;
  ShowMessage(IntToStr(Count * Rounds) + ' replies, ' + IntToStr(Whole) + ' read whole, last failure: ' + Failed);
  ShowMessage('peak KB ' + IntToStr(Peak) + ', resident KB with the clients ' + IntToStr(Held) +
    ', after freeing them ' + IntToStr(StatusKB('VmRSS:')));
end.
