// Filling and summing an array of 1 million elements.
var i, s, a;
begin
  a := VarArrayCreate([0, 999999], 12);
  for i := 0 to 999999 do a[i] := i;
  s := 0;
  for i := 0 to 999999 do s := s + a[i];
  ShowMessage(s);
end.
