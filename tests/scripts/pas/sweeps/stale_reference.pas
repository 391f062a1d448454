// A variable naming a freed object reaches nothing, not even the object the allocator has put
// at the freed one's address since. StaleReferences.* (test_ui) runs this unit for every class a
// script can make, with NewObject replaced by the class's constructor call. Each round frees an
// object, makes another of its class at once (most often at the same address), and uses the old
// variable: it reads, writes, calls and frees, and each use must meet it as gone; the new object
// must keep what was set on it and stay alive.
var X, Y, Stale, V, Round, Made;

procedure Tried(What);
begin
  ShowMessage(What + ': ' + LastExceptionMessage);
end;

begin
  Made := True;
  try
    X := NewObject;
    X.Free;
  except
    ShowMessage('not made: ' + LastExceptionMessage);
    Made := False;
  end;
  if Made then
    for Round := 1 to 3 do
    begin
      X := NewObject;
      ShowMessage('old ' + VarToStr(X));
      Stale := X;
      X.Free;
      Y := NewObject;
      ShowMessage('new ' + VarToStr(Y));
      try
        Y.Tag := 5;
      except
      end;
      try
        V := Stale.Tag;
        ShowMessage('read reached');
      except
        Tried('read');
      end;
      try
        Stale.Tag := 7;
        ShowMessage('write reached');
      except
        Tried('write');
      end;
      try
        V := Stale.ClassName;
        ShowMessage('call reached');
      except
        Tried('call');
      end;
      try
        Stale.Free;
        ShowMessage('free reached');
      except
        Tried('free');
      end;
      if Stale = Y then
        ShowMessage('the old variable equals the new object');
      if not Assigned(Y) then
        ShowMessage('the new object reads as unassigned');
      try
        if Y.Tag <> 5 then
          ShowMessage('the new object changed');
      except
      end;
      try
        V := Y;
        if V <> Y then
          ShowMessage('a copy of the new object differs from it');
        Y.Free;
      except
        Tried('the new object');
      end;
    end;
end.
