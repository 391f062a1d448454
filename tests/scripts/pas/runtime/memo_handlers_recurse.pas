// A memo handler that adds a line sets itself off again. Bound to OnChange, to OnChangeTracking
// or to both, the recursion ends at the stack guard, and its error reaches the script's own call
// (the Lines.Add that set it off) rather than being dropped inside the control, where the
// recursion would branch on without end. The same for an edit's OnChangeTracking and its Text.
var F, M, E, Depth, Most;

procedure MemoChange(Sender);
begin
  Depth := Depth + 1;
  if Depth > Most then
    Most := Depth;
  M.Lines.Add('x');
  Depth := Depth - 1;
end;

procedure EditTracking(Sender);
begin
  Depth := Depth + 1;
  if Depth > Most then
    Most := Depth;
  E.Text := E.Text + 'x';
  Depth := Depth - 1;
end;

procedure Run(What: string);
begin
  Depth := 0;
  Most := 0;
  try
    if What = 'edit' then
      E.Text := 'a'
    else
      M.Lines.Add('first');
    ShowMessage(What + ': no error');
  except
    ShowMessage(What + ': ' + LastExceptionMessage + ', deep: ' + VarToStr(Most > 50));
  end;
end;

begin
  F := TForm.Create(nil);
  M := TMemo.Create(F);
  M.Parent := F;
  E := TEdit.Create(F);
  E.Parent := F;

  M.OnChange := 'MemoChange';
  Run('OnChange');
  M.OnChange := nil;
  M.OnChangeTracking := 'MemoChange';
  Run('OnChangeTracking');
  M.OnChange := 'MemoChange';
  Run('both');
  M.OnChange := nil;
  M.OnChangeTracking := nil;
  M.Lines.Add('quiet');
  ShowMessage('memo answers: ' + VarToStr(M.Lines.Count > 3));

  E.OnChangeTracking := 'EditTracking';
  Run('edit');
  E.OnChangeTracking := nil;
  E.Text := 'quiet';
  ShowMessage('edit answers: ' + E.Text);
  F.Free;
end.
