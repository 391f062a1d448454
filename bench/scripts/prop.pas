// 1 million reads and writes of a published property of a host object, as components have them.
var i;
begin
  for i := 1 to 1000000 do RttiCounter.Value := RttiCounter.Value + 1;
  ShowMessage(RttiCounter.Value);
end.
