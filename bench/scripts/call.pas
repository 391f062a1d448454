// 1 million calls of a method of a host object.
var i;
begin
  for i := 1 to 1000000 do Counter.Bump(1);
  ShowMessage(Counter.Value);
end.
