// The application's title is the project's name (here the file's, without its extension) until
// the script sets one.
begin
  ShowMessage(Application.Title);
  ShowMessage(Vandrel.AppProjectName);
  Application.Title := 'Orders';
  ShowMessage(Application.Title);
end.
