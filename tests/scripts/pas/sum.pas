// The sum of 1 to 10 through the host's ShowMessage.
var s, i;
begin
  s := 0;
  for i := 1 to 10 do
    s := s + i;
  ShowMessage(s);
  ShowMessage(i);
end.
