// The calls recursion with a host call on a branch never taken (as an ordinary routine holds
// one): a text parameter, a local and ShowMessage in its body; 635,621 calls.
function Walk(n, s);
var k;
begin
  if n = -1 then ShowMessage(s);
  if n < 2 then Result := n
  else begin
    k := n - 1;
    Result := Walk(k, s) + Walk(k - 1, s);
  end;
end;

begin
  ShowMessage(Walk(27, 'abc'));
end.
