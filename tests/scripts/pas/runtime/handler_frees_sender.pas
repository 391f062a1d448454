// A handler may free the control raising its event, or its form: the script meets it as gone at
// once, the control's own code finishes on it, and it is freed when the event is over.
var F, E, E2, M, G, Count;

procedure Reach(Name, Obj);
begin
  try
    Obj.Tag := 1;
    ShowMessage(Name + ' still there');
  except
    ShowMessage(Name + ' gone');
  end;
end;

procedure EditTracking(Sender);
begin
  ShowMessage('edit tracking: ' + Sender.Text);
  E.Free;
  Reach('edit', E);
end;

procedure EditRaises(Sender);
begin
  E2.Free;
  Raise('raised after the free');
end;

procedure MemoChange(Sender);
begin
  ShowMessage('memo change');
  M.Free;
  Reach('memo', M);
end;

procedure FormResize(Sender);
begin
  Count := Count + 1;
  ShowMessage('form resize');
  F.Free;
  Reach('form', F);
end;

procedure GHide(Sender);
begin
  ShowMessage('form hides');
  G.Free;
  Reach('closing form', G);
end;

begin
  F := TForm.Create(nil);
  F.Show;
  E := TEdit.Create(F);
  E.Parent := F;
  E.OnChangeTracking := 'EditTracking';
  E.Text := 'abc';
  Reach('edit after the event', E);
  try
    E.Text := 'again';
  except
    ShowMessage('writing the freed edit: refused');
  end;

  M := TMemo.Create(F);
  M.Parent := F;
  M.OnChange := 'MemoChange';
  M.Lines.Add('line');

  E2 := TEdit.Create(F);
  E2.Parent := F;
  E2.OnChangeTracking := 'EditRaises';
  // The handler's error reaches the call that set the text; the edit it freed is gone.
  try
    E2.Text := 'x';
  except
    ShowMessage('setting the text: ' + LastExceptionMessage);
  end;
  Reach('edit freed before the raise', E2);

  Count := 0;
  F.OnResize := 'FormResize';
  F.Width := 321;
  Reach('form after the event', F);

  G := TForm.Create(nil);
  G.OnHide := 'GHide';
  G.Show;
  G.Close;
  Reach('closed form', G);
  ShowMessage('run ends');
end.
