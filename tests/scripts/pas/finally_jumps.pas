// Exit, break and continue through finally parts, and a call whose routine ends in a try
// statement made inside another one: each finally part runs once, as the jump leaves it.
var i;

function Inner;
begin
  Result := 1;
  try
    Result := 1;
  finally
    ShowMessage('f');
  end;
end;

function Outer;
begin
  try
    Result := Inner;
  finally
    ShowMessage('M');
  end;
end;

function Jumps(n);
var i, s;
begin
  s := 0;
  for i := 1 to n do
  begin
    try
      if i = 3 then continue;
      if i = 5 then break;
      s := s + i * 100;
    finally
      s := s + 1;
    end;
  end;
  try
    Result := s;
    exit;
  finally
    Result := Result - 204;
  end;
  Result := 0;
end;

function Nested;
begin
  Result := 'h';
  try
    try
      exit;
    finally
      Result := Result + '1';
    end;
  except
    Result := 'x';
  end;
end;

procedure Fails;
begin
  try
    Raise('boom');
  finally
    ShowMessage('r');
  end;
end;

begin
  ShowMessage(Outer);
  for i := 1 to 3 do
    try
      if i = 2 then continue;
    finally
      ShowMessage('f' + IntToStr(i));
    end;
  ShowMessage(i);
  ShowMessage(Jumps(9));
  ShowMessage(Nested);
  try
    Fails;
  except
    ShowMessage('caught ' + LastExceptionMessage);
  end;
end.
