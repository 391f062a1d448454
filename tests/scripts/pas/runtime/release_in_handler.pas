// A form queued to be freed (Release, a close whose action frees) stays usable until the queue
// runs. A handler that runs the queue itself (Application.ProcessMessages) while the form, or a
// control on it, raises its event meets the form as gone; the control's own code finishes on it
// and it is freed once the event is over. The same holds for a form freed from a handler of a
// second form that the first form's event waits on.
var R, Q, C, D, A, B, BB, M, T, Edit, Mode;

procedure Reach(Name, Obj);
begin
  try
    Obj.Tag := 1;
    ShowMessage(Name + ' still there');
  except
    ShowMessage(Name + ' gone');
  end;
end;

function NewButton(Form, Handler);
begin
  Result := TButton.Create(Form);
  Result.Parent := Form;
  Result.OnClick := Handler;
end;

// An edit's text setter goes on with the edit once its handler returns.
function NewEdit(Form, Handler);
begin
  Result := TEdit.Create(Form);
  Result.Parent := Form;
  Result.OnChangeTracking := Handler;
end;

procedure ReleaseTyped(Sender);
begin
  R.Release;
  Reach('released form', R);
  Application.ProcessMessages;
  Reach('released form after the queue ran', R);
  // The edit raising the event stays whole until the event returns.
  Reach('its edit', Sender);
end;

procedure CClose(Sender; var Action);
begin
  ShowMessage('C closes');
  Action := 2; // free
end;

procedure CloseTyped(Sender);
begin
  C.Close;
  Reach('closed form', C);
  Application.ProcessMessages;
  Reach('closed form after the queue ran', C);
end;

procedure DClose(Sender; var Action);
begin
  D.Free;
  Application.ProcessMessages;
  Reach('form freed in its own OnClose', D);
end;

procedure DCloseTyped(Sender);
begin
  D.Close;
  Application.ProcessMessages;
  Reach('form freed in its own OnClose, in the event', D);
end;

procedure SecondClick(Sender);
begin
  if Mode = 1 then A.Free;
  if Mode = 2 then A.Release;
  if Mode = 3 then A.Close;
  Application.ProcessMessages;
  Reach('first form from the second', A);
end;

procedure FirstTyped(Sender);
begin
  BB.Click;
  Application.ProcessMessages;
  Reach('first form back in its event', A);
  Reach('its edit', Sender);
end;

// A modal form's loop runs the queue too.
procedure ModalShow(Sender);
begin
  A.Release;
  T.Enabled := True;
end;

procedure ModalTick(Sender);
begin
  T.Enabled := False;
  Reach('first form while the modal form runs', A);
  M.Close;
end;

procedure ModalTyped(Sender);
begin
  M.ShowModal;
  Reach('first form after the modal run', A);
  Reach('its edit', Sender);
end;

// A modal form released in its own event, with the queue run there: its run ends once the
// event is over.
procedure OwnModalShow(Sender);
begin
  T.Enabled := True;
end;

procedure OwnModalTick(Sender);
begin
  T.Enabled := False;
  M.Release;
  Application.ProcessMessages;
  Reach('modal form released in its own event', M);
end;

begin
  R := TForm.Create(nil);
  R.Show;
  Edit := NewEdit(R, 'ReleaseTyped');
  Edit.Text := 'typed';
  Reach('released form after the event', R);
  Application.ProcessMessages;

  // With no event running the queue frees the form.
  Q := TForm.Create(nil);
  Q.Show;
  Q.Release;
  Reach('form released by the run', Q);
  Application.ProcessMessages;
  Reach('form released by the run after the queue ran', Q);

  C := TForm.Create(nil);
  C.OnClose := 'CClose';
  C.Show;
  Edit := NewEdit(C, 'CloseTyped');
  Edit.Text := 'typed';
  Reach('closed form after the event', C);
  Application.ProcessMessages;

  D := TForm.Create(nil);
  D.OnClose := 'DClose';
  D.Show;
  Edit := NewEdit(D, 'DCloseTyped');
  Edit.Text := 'typed';
  Application.ProcessMessages;

  B := TForm.Create(nil);
  B.Show;
  BB := NewButton(B, 'SecondClick');
  for Mode := 1 to 3 do
  begin
    A := TForm.Create(nil);
    A.Show;
    Edit := NewEdit(A, 'FirstTyped');
    Edit.Text := 'typed';
    Reach('first form after its event', A);
    Application.ProcessMessages;
  end;
  Reach('second form', B);

  M := TForm.Create(nil);
  M.OnShow := 'ModalShow';
  T := TTimer.Create(M);
  T.Enabled := False;
  T.Interval := 1;
  T.OnTimer := 'ModalTick';
  A := TForm.Create(nil);
  A.Show;
  Edit := NewEdit(A, 'ModalTyped');
  Edit.Text := 'typed';
  Reach('first form after its event', A);

  M := TForm.Create(nil);
  M.OnShow := 'OwnModalShow';
  T := TTimer.Create(M);
  T.Enabled := False;
  T.Interval := 1;
  T.OnTimer := 'OwnModalTick';
  M.ShowModal;
  Reach('modal form after its run', M);
  ShowMessage('run ends');
end.
