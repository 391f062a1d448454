// A 300 KB text built with the tail in parentheses: 10,000 rounds.
var k, s;
begin
  s := '';
  for k := 1 to 10000 do s := s + ('{"id":' + IntToStr(k) + ',"name":"item' + IntToStr(k) + '"},');
  ShowMessage(Length(s));
end.
