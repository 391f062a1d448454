// The application object as a project sees it: its title, its main form, and Terminate, which
// ends the project (the rest of the routine still runs; the run then ends normally).
var F;
begin
  ShowMessage(Application.Terminated);
  ShowMessage(Assigned(Application.MainForm));
  Application.Title := 'Orders';
  ShowMessage(Application.Title);
  F := TForm.Create(Self);
  F.Caption := 'Main';
  F.Show;
  ShowMessage(Application.MainForm.Caption);
  Application.ProcessMessages;
  Application.Terminate;
  ShowMessage(Application.Terminated);
  try
    Application.Free;
  except
    ShowMessage(LastExceptionMessage);
  end;
end.
