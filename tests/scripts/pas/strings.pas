// String building: concatenation in loops, nested calls, character codes and quotes.
var s, i;

function Times(text, n);
var k;
begin
  Result := '';
  for k := 1 to n do Result := Result + text;
end;

function Bracket(text); begin Result := '[' + text + ']'; end;

begin
  s := '';
  for i := 1 to 3 do s := s + Bracket(Times('ab', i));
  ShowMessage(s);
  ShowMessage('tab:'#9'end');
  ShowMessage('''quoted''');
  ShowMessage(#$41'bc');
  ShowMessage($FF);
end.
