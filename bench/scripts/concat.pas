// A 100,000-character string built by concatenation.
var i, s;
begin
  s := '';
  for i := 1 to 100000 do s := s + 'x';
  ShowMessage(Length(s));
end.
