// A counting loop to 10 million with integer arithmetic.
var i, s;
begin
  s := 0;
  for i := 1 to 10000000 do s := s + i mod 7;
  ShowMessage(s);
end.
