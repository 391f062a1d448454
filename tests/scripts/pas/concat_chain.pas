// A text built by a chain that starts with its own target, "s := s + a + b + ...": 30,000 rounds
// (0.9 M characters) in linear time, with the same text as the parenthesised form; what the
// chain's operands see of the target while it runs is its text from before, and a chain that
// fails leaves it as it was.
var s, p, t, k;

function Peek;
begin
  Result := IntToStr(Length(s));
end;

function Snap;
begin
  t := s;
  Result := '|';
end;

function Fail;
begin
  Result := 1 div 0;
end;

procedure Grow(var text);
begin
  text := text + 'a' + IntToStr(Length(text)) + 'b';
end;

function Build(n);
var k;
begin
  Result := '';
  for k := 1 to n do Result := Result + IntToStr(k) + ',';
end;

begin
  s := '';
  p := '';
  for k := 1 to 30000 do
  begin
    s := s + '{"id":' + IntToStr(k) + ',"name":"item' + IntToStr(k) + '"},';
    p := p + ('{"id":' + IntToStr(k) + ',"name":"item' + IntToStr(k) + '"},');
  end;
  ShowMessage(IntToStr(Length(s)) + ' ' + IntToStr(Length(p)));
  if s = p then ShowMessage('same') else ShowMessage('differ');
  ShowMessage(Copy(s, Length(s) - 31, 32));

  s := 'ab';
  t := s;
  s := s + 'c' + 'd';
  ShowMessage(t + ' ' + s);
  s := s + Peek + Snap + 'e' + Peek;
  ShowMessage(t + ' ' + s);
  try
    s := s + 'x' + Fail + 'y';
  except
    ShowMessage('failed: ' + s + ' ' + IntToStr(Length(s)));
  end;
  s := s + 'x' + 'y';
  ShowMessage(s);
  s := s + s + s;
  ShowMessage(s);
  s := '5';
  s := s + '1' + 2;
  ShowMessage(s);
  s := 'v';
  Grow(s);
  Grow(s);
  ShowMessage(s);
  ShowMessage(Build(12));
end.
