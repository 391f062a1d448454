// The counting screen of a depot.
uses CountForm;
var f;
begin
  f := TCountForm.Create(nil);
  f.Visible := True;
end.
