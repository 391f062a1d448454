uses Twice;
begin
  ShowMessage(Double(21));
end.
