// try/except and try/finally, also when exit or break leave the protected part.
var i, n;

function Safe(a, b);
begin
  try
    Result := a div b;
  except
    Result := -1;
  end;
end;

function Leave;
begin
  Result := 'body';
  try
    exit;
    Result := 'not reached';
  finally
    ShowMessage('finally of exit');
  end;
end;

begin
  ShowMessage(Safe(7, 2));
  ShowMessage(Safe(7, 0));
  try
    try
      ShowMessage('protected');
    finally
      ShowMessage('finally');
    end;
    n := 1 div 0;
  except
    ShowMessage('outer caught');
  end;
  ShowMessage(Leave());
  n := 0;
  for i := 1 to 5 do
    try
      if i = 4 then break;
      n := n * 10 + i;
    finally
      n := n * 10;
    end;
  ShowMessage(n);
end.
