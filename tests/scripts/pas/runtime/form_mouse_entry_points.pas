// A form's MouseDown, MouseMove and MouseUp press, move and release the window at a point of
// its client area: the form's OnMouseDown, OnMouseMove and OnMouseUp come first, then the
// control under the point takes the press as the user's (its own events in its coordinates, a
// click on the release). A control's own MouseDown and MouseUp raise its events without a
// click. A press called while a called press is handled is refused.
var F, B;

procedure FormDown(Sender, Button, Shift, X, Y);
begin
  ShowMessage('form down ' + Sender.Name + ' ' + IntToStr(Button) + ' ' + IntToStr(Shift) + ' ' + FloatToStr(X) + ' ' + FloatToStr(Y));
end;

procedure FormMove(Sender, Shift, X, Y);
begin
  ShowMessage('form move ' + FloatToStr(X) + ' ' + FloatToStr(Y));
end;

procedure FormUp(Sender, Button, Shift, X, Y);
begin
  ShowMessage('form up ' + IntToStr(Button) + ' ' + IntToStr(Shift) + ' ' + FloatToStr(X) + ' ' + FloatToStr(Y));
end;

procedure ButtonDown(Sender, Button, Shift, X, Y);
begin
  ShowMessage('button down ' + Sender.Name + ' ' + IntToStr(Button) + ' ' + FloatToStr(X) + ' ' + FloatToStr(Y));
end;

procedure ButtonUp(Sender, Button, Shift, X, Y);
begin
  ShowMessage('button up ' + Sender.Name + ' ' + FloatToStr(X) + ' ' + FloatToStr(Y));
end;

procedure ButtonClick(Sender);
begin
  ShowMessage('click ' + Sender.Name);
end;

procedure Again(Sender, Button, Shift, X, Y);
begin
  try
    F.MouseDown(mbLeft, [], 1, 1);
  except
    ShowMessage(LastExceptionClassName + ': ' + LastExceptionMessage);
  end;
end;

begin
  F := TForm.Create(nil);
  F.Name := 'Main';
  F.ClientWidth := 300;
  F.ClientHeight := 200;
  B := TButton.Create(F);
  B.Parent := F;
  B.Name := 'Go';
  B.SetBounds(50, 40, 100, 30);
  F.OnMouseDown := 'FormDown';
  F.OnMouseMove := 'FormMove';
  F.OnMouseUp := 'FormUp';
  B.OnMouseDown := 'ButtonDown';
  B.OnMouseUp := 'ButtonUp';
  B.OnClick := 'ButtonClick';
  F.MouseDown(mbLeft, [], 60, 50);
  F.MouseUp(mbLeft, [], 60, 50);
  F.MouseMove([], 20, 30);
  F.MouseDown(mbRight, [ssShift], 10, 10);
  F.MouseUp(mbRight, [], 10, 10);
  B.MouseDown(mbLeft, [], 5, 6);
  B.MouseUp(mbLeft, [], 5, 6);
  F.OnMouseDown := 'Again';
  F.MouseDown(mbLeft, [], 200, 150);
  F.MouseUp(mbLeft, [], 200, 150);
  F.Free;
end.
