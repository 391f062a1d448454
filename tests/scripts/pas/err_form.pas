// {$FORM TMainForm}
begin
  ShowMessage(1);
end.
