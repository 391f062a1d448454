// Aligned controls added to a form already shown read where the alignment puts them at once:
// thousands of them in a box (alTop, alLeft and alClient in turn), a few on the form itself,
// then the hostile changes: one freed, one hidden, one taken out of the alignment, one moved in
// the order, the box resized, a picture taken before anything was read, the box freed while its
// layout waits.
var F, Box, C, Shot, I, Wrong, Tops, Lefts, A, B;

procedure Row(AName, AText);
begin
  ShowMessage(AName + ' = ' + AText);
end;

function Rect(X): String;
begin
  Result := FloatToStr(X.Position.X) + ',' + FloatToStr(X.Position.Y) + ' ' + FloatToStr(X.Width) + 'x' +
    FloatToStr(X.Height);
end;

// Child I of the box against where the alignment puts it (Tops controls 1/64 high, Lefts 1/64
// wide, in a 300 x 200 box).
function Misplaced(I): Boolean;
var X, Y, W, H;
begin
  C := Box.Children[I];
  if I mod 3 = 0 then
  begin
    X := 0; Y := (I div 3) / 64; W := 300; H := 1 / 64;
  end
  else if I mod 3 = 1 then
  begin
    X := (I div 3) / 64; Y := Tops / 64; W := 1 / 64; H := 200 - Tops / 64;
  end
  else
  begin
    X := Lefts / 64; Y := Tops / 64; W := 300 - Lefts / 64; H := 200 - Tops / 64;
  end;
  Result := (C.Position.X <> X) or (C.Position.Y <> Y) or (C.Width <> W) or (C.Height <> H);
end;

begin
  F := TForm.Create(nil);
  F.Width := 400;
  F.Height := 400;
  F.Show;
  Box := TRectangle.Create(F);
  Box.Parent := F;
  Box.SetBounds(0, 60, 300, 200);
  for I := 0 to 9998 do
  begin
    C := TRectangle.Create(F);
    C.Parent := Box;
    if I mod 3 = 0 then
    begin
      C.Align := alTop;
      C.Height := 1 / 64;
    end
    else if I mod 3 = 1 then
    begin
      C.Align := alLeft;
      C.Width := 1 / 64;
    end
    else
      C.Align := alClient;
  end;
  Tops := 3333;
  Lefts := 3333;
  Wrong := 0;
  for I := 0 to 9998 do
    if Misplaced(I) then
      Wrong := Wrong + 1;
  Row('9,999 in the box', 'misplaced ' + IntToStr(Wrong) + ', last top ' + Rect(Box.Children[9996]) +
    ', last left ' + Rect(Box.Children[9997]) + ', last client ' + Rect(Box.Children[9998]));

  // Hostile changes, each read at once.
  Box.Children[9996].Free;
  Row('last top freed', 'last client ' + Rect(Box.Children[9997]));
  Box.Children[9996].Visible := False;
  Row('last left hidden', 'last client ' + Rect(Box.Children[9997]));
  C := Box.Children[9997];
  C.Align := alNone;
  C.Width := 10;
  Row('last client out of the alignment', Rect(C));
  Box.Children[0].Index := 9995;
  Row('first top moved to the end of the tops', 'now first ' + Rect(Box.Children[0]) + ', moved ' +
    Rect(Box.Children[9995]));
  Box.Height := 100;
  Row('box 100 high', 'a left ' + Rect(Box.Children[0]) + ', a client ' + Rect(Box.Children[1]));

  // On the form itself, beside its own furniture: each new alTop below the one before.
  A := TButton.Create(F);
  A.Parent := F;
  A.Align := alTop;
  A.Height := 30;
  B := TButton.Create(F);
  B.Parent := F;
  B.Align := alTop;
  B.Height := 20;
  C := TLayout.Create(F);
  C.Parent := F;
  C.Align := alClient;
  Row('on the form', 'second top ' + FloatToStr(B.Position.Y - A.Position.Y) + ' below the first, client ' +
    FloatToStr(C.Position.Y - B.Position.Y) + ' below the second, client height ' +
    FloatToStr(F.ClientHeight - C.Position.Y));

  // A picture taken before anything is read shows the controls where they belong.
  A := TRectangle.Create(F);
  A.Parent := Box;
  A.Align := alMostTop;
  A.Height := 10;
  A.Fill.Color := clRed;
  A.Stroke.Kind := 0;
  Shot := Box.MakeScreenshot;
  if Shot.GetPixel(150, 5) = clRed then
    Row('picture of the box', 'red at 150,5, over the tops')
  else
    Row('picture of the box', 'not red at 150,5');
  Shot.Free;

  // The box freed while its layout waits; the form goes on.
  C := TRectangle.Create(F);
  C.Parent := Box;
  C.Align := alTop;
  Box.Free;
  C := TButton.Create(F);
  C.Parent := F;
  C.Align := alBottom;
  Row('box freed, a bottom button', FloatToStr(F.ClientHeight - C.Position.Y - C.Height));
  F.Free;
end.
