// A call of a script routine as the last statement of a try part returns to the part's end:
// the rest of the block runs.
procedure P(v); begin ShowMessage(v); end;
begin
  try P('a'); except ShowMessage('b'); end;
  ShowMessage('c');
end.
