// A 300 KB text built by a chain that starts with its target: 10,000 rounds.
var k, s;
begin
  s := '';
  for k := 1 to 10000 do s := s + '{"id":' + IntToStr(k) + ',"name":"item' + IntToStr(k) + '"},';
  ShowMessage(Length(s));
end.
