// 1 million reads and writes of a property of a host object.
var i;
begin
  for i := 1 to 1000000 do Counter.Value := Counter.Value + 1;
  ShowMessage(Counter.Value);
end.
