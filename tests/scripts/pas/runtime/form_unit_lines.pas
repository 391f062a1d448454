// A form unit's errors name the lines its author wrote, though the runtime puts a directive
// line in front of its text (this unit has a design beside it): the line and column a script
// reads of an error it caught. (vdrun's own tests show the positions of errors it does not
// catch, at compile time and at run time.)
procedure Fails;
begin
  StrToInt('x');
end;

begin
  try
    Fails;
  except
    ShowMessage(IntToStr(LastExceptionLine) + ',' + IntToStr(LastExceptionCol));
  end;
end.
