// Recursive calls of a routine with a text parameter and a local: 635,621 calls.
function Walk(n, s);
var k;
begin
  if n < 2 then Result := n
  else begin
    k := n - 1;
    Result := Walk(k, s) + Walk(k - 1, s);
  end;
end;

begin
  ShowMessage(Walk(27, 'abc'));
end.
