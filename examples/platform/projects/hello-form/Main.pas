// Opens the project's form; the project runs while the form is on screen.
uses MainForm;
var f;
begin
  f := TMainForm.Create(nil);
  f.Visible := True;
end.
