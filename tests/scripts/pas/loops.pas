(* Every loop form, nested loops with break and continue; digits are collected as s * 10 + i. *)
var i, j, s, t;
begin
  s := 0;
  for i := 1 to 10 do
  begin
    if i = 3 then continue;
    if i = 6 then break;
    s := s * 10 + i;
  end;
  ShowMessage(s);
  ShowMessage(i);

  s := 0;
  for i := 5 downto 1 do s := s * 10 + i;
  ShowMessage(s);

  s := 0;
  for i := 10 to 1 step -3 do s := s * 100 + i;
  ShowMessage(s);

  // Nested loops: break and continue act on the inner one.
  t := 0;
  for i := 1 to 3 do
    for j := 1 to 3 do
    begin
      if j = 2 then continue;
      if i = 3 then break;
      t := t * 10 + j;
    end;
  ShowMessage(t);

  i := 0; s := 0;
  while i < 10 do
  begin
    i := i + 1;
    if i mod 2 = 0 then continue;
    if i > 7 then break;
    s := s * 10 + i;
  end;
  ShowMessage(s);

  i := 0; s := 0;
  repeat
    i := i + 1;
    if i = 2 then continue;
    if i = 5 then break;
    s := s * 10 + i;
  until i >= 10;
  ShowMessage(s);
  ShowMessage(i);
end.
