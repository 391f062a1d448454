program Routines;

// Recursion, functions calling functions, var parameters, forward prototypes and exit.
function Fact(n);
begin
  if n <= 1 then Result := 1 else Result := n * Fact(n - 1);
end;

function Twice(x); begin Result := x * 2; end;

procedure Swap(var a, b);
var t;
begin
  t := a; a := b; b := t;
end;

function IsEven(n); forward;

function IsOdd(n);
begin
  if n = 0 then Result := false else Result := IsEven(n - 1);
end;

function IsEven(n);
begin
  if n = 0 then Result := true else Result := IsOdd(n - 1);
end;

var x, y;
begin
  ShowMessage(Fact(10));
  ShowMessage(Twice(Twice(5)) + 1);
  x := 'left'; y := 'right';
  Swap(x, y);
  ShowMessage(x + ' ' + y);
  ShowMessage(IsOdd(7));
  exit;
  ShowMessage('not reached');
end.
