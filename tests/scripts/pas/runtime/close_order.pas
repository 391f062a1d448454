// The project's close: every form still on screen closes once, its handlers reading the main
// unit's globals as the run left them; a form closed during the run is not closed again, and one
// that frees itself while it hides at the close goes once.
var Saved, A, B, D;

procedure AClose(Sender; var Action);
begin
  ShowMessage('A closes; saved: ' + Saved);
end;

procedure BClose(Sender; var Action);
begin
  ShowMessage('B closes; saved: ' + Saved);
end;

procedure DHide(Sender);
begin
  ShowMessage('D hides; saved: ' + Saved);
  D.Free;
  try
    D.Tag := 1;
  except
    ShowMessage('D is gone for the script');
  end;
end;

begin
  Saved := 'notes';
  A := TForm.Create(nil);
  A.OnClose := 'AClose';
  A.Show;
  B := TForm.Create(nil);
  B.OnClose := 'BClose';
  B.Show;
  D := TForm.Create(nil);
  D.OnHide := 'DHide';
  D.Show;
  B.Close;
  ShowMessage('run ends');
end.
