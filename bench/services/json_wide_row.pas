// One row of 50,000 keys read by the JSON data set (vdrun --runtime): each column is found by
// name once, so the load grows with the keys, not with their square. Prints the columns, the
// last value and the milliseconds CreateFromJSON took.
var I, J, Chunk, Text, T0, Q, Ms;
begin
  Text := '[{';
  for I := 0 to 49 do
  begin
    Chunk := '';
    for J := I * 1000 to I * 1000 + 999 do
    begin
      if J > 0 then Chunk := Chunk + ',';
      Chunk := Chunk + '"k' + IntToStr(J) + '":' + IntToStr(J);
    end;
    Text := Text + Chunk;
  end;
  Text := Text + '}]';
  T0 := Now;
  Q := TVdJsonQuery.CreateFromJSON(Text);
  Ms := Round((Now - T0) * 86400000);
  ShowMessage(IntToStr(Q.FieldCount) + ' columns, K49999 = ' + Q.FieldByName('K49999').AsString);
  ShowMessage('CreateFromJSON ms: ' + IntToStr(Ms));
  Q.Free;
end.
