// If, case with lists and else, nested case statements.
var i, s;

function Name(n);
begin
  case n of
    1, 2: Result := 'small';
    3: begin Result := 'three'; end;
    else Result := 'other';
  end;
end;

begin
  for i := 0 to 4 do
    if i = 0 then ShowMessage('zero')
    else if i < 3 then ShowMessage('low')
    else begin ShowMessage('high'); end;
  ShowMessage(Name(1));
  ShowMessage(Name(3));
  ShowMessage(Name(9));
  case 7 of 1: ShowMessage('one'); end;
  s := '';
  case 1 of
    1: begin case 2 of 1: s := 'inner one'; 2: s := 'inner two'; end; s := s + ' outer one'; end;
    2: s := 'outer two';
  end;
  ShowMessage(s);
  if (1 < 2) and not (2 < 1) then ShowMessage('and/not');
end.
