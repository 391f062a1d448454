// Colours and hexadecimal literals as one signed 32-bit word: the literals of up to eight digits
// widened with their sign (nine to sixteen read whole as 64 bits), colours built with operators,
// the named constants and every kind of colour a script reads back comparing equal; a literal's
// value reaching a host integer, colour texts read back by StrToInt. Then a form whole in its
// OnDestroy, a control's picture holding the control and its children only, and the aligned
// children of a form not yet shown laid out as they are added and as the form's size changes.
var F, R, L, E, M, T, P, G, Ch, S, Pt, St, Bmp, Shot, Sl, C, Text, X, Y, N, Over, Under, Child;

procedure Row(AName, AText);
begin
  ShowMessage(AName + ' = ' + AText);
end;

procedure Num(AName, AValue);
begin
  Row(AName, IntToStr(AValue));
end;

procedure Same(AName, AColour, AWanted);
begin
  Row(AName, BoolToStr(AColour = AWanted) + ' ' + IntToStr(AColour) + ' ' + IntToHex(AColour, 8));
end;

function Count(ABitmap, AColour);
begin
  Result := 0;
  for Y := 0 to ABitmap.Height - 1 do
    for X := 0 to ABitmap.Width - 1 do
      if ABitmap.GetPixel(X, Y) = AColour then
        Result := Result + 1;
end;

procedure Gone(Sender);
begin
  ShowMessage('OnDestroy: ' + Sender.Caption + ' ' + IntToStr(Sender.Width) + 'x' + IntToStr(Sender.Height) +
    ', ' + IntToStr(Sender.ChildrenCount) + ' children, button ' + Sender.FindComponent('Ok').Text);
end;

begin
  // The literals.
  Num('$FF', $FF);
  Num('$7FFFFFFF', $7FFFFFFF);
  Num('$80000000', $80000000);
  Num('$FFFFFFFF', $FFFFFFFF);
  Num('$FFFF0000', $FFFF0000);
  Num('$0FFFFFFFF', $0FFFFFFFF);
  Num('$00000000FFFFFFFF', $00000000FFFFFFFF);
  Num('$100000000', $100000000);
  Num('$7FFFFFFFFFFFFFFF', $7FFFFFFFFFFFFFFF);
  Num('$8000000000000000', $8000000000000000);
  Num('$FFFFFFFFFFFFFFFF', $FFFFFFFFFFFFFFFF);
  Num('0 - $FFFFFFFF', 0 - $FFFFFFFF);
  Num('clWhite', clWhite);

  // Built with operators, compared with the literal that spells it.
  C := $FF000000 or $00FF0000;
  Row('$FF000000 or $00FF0000 = $FFFF0000', BoolToStr(C = $FFFF0000));
  Row('($FF shl 24) = $FF000000', BoolToStr(($FF shl 24) = $FF000000));
  Row('($FFFF0000 and $FFFFFFFF) = clRed', BoolToStr(($FFFF0000 and $FFFFFFFF) = clRed));

  // Every kind of colour read back.
  F := TForm.Create(nil);
  R := TRectangle.Create(F);
  R.Parent := F;
  R.Fill.Color := clRed;
  if R.Fill.Color = clRed then
    Row('toggle', 'the same colour')
  else
    Row('toggle', 'another colour');
  Same('Fill.Color', R.Fill.Color, $FFFF0000);
  Row('(Fill.Color and $FFFFFFFF) = Fill.Color', BoolToStr((R.Fill.Color and $FFFFFFFF) = R.Fill.Color));
  R.Fill.Color := 4294901760; // an unsigned spelling stores the same word
  Same('Fill.Color := 4294901760', R.Fill.Color, clRed);
  R.Stroke.Color := $FF0000FF;
  Same('Stroke.Color', R.Stroke.Color, clBlue);
  L := TLabel.Create(F);
  L.Parent := F;
  L.FontColor := clWhite;
  Same('FontColor', L.FontColor, $FFFFFFFF);
  L.TextSettings.FontColor := $80000000;
  Same('TextSettings.FontColor', L.TextSettings.FontColor, $80000000);
  T := TEdit.Create(F);
  T.Parent := F;
  T.FontColor := clGreen;
  Same('TEdit.FontColor', T.FontColor, clGreen);
  M := TMemo.Create(F);
  M.Parent := F;
  M.FontColor := $FFFF0000;
  Same('TMemo.FontColor', M.FontColor, clRed);
  G := F.AddNewProGrid(F, 'Grid');
  G.Cells[2, 2] := 'x';
  G.Colors[1, 1] := clYellow;
  Same('ProGrid.Colors', G.Colors[1, 1], $FFFFFF00);
  G.FontColors[1, 1] := $FF808080;
  Same('ProGrid.FontColors', G.FontColors[1, 1], clGray);
  P := F.CreateProSettings;
  P.BackgroundColor := clNavy;
  Same('ProSettings.BackgroundColor', P.BackgroundColor, $FF000080);
  P.TextSettings.FontColor := clWhite;
  Same('ProSettings.TextSettings.FontColor', P.TextSettings.FontColor, -1);
  Ch := TVdChart.Create(F);
  S := Ch.Series.Add;
  S.Color := clRed;
  Same('chart series Color', S.Color, $FFFF0000);
  Pt := S.AddPoint(5, 'a');
  Pt.Color := $FF00FF00;
  Same('chart point Color', Pt.Color, clLime);
  Bmp := TBitmap.Create(4, 4);
  Bmp.Clear(clRed);
  Same('GetPixel', Bmp.GetPixel(1, 1), $FFFF0000);
  Bmp.Free;

  // A literal's value reaches a host integer; colour texts read back.
  Text := 'hello';
  try
    Row('Copy(S, 1, $FFFFFFFF)', '''' + Copy(Text, 1, $FFFFFFFF) + '''');
  except
    Row('Copy(S, 1, $FFFFFFFF)', LastExceptionMessage);
  end;
  Row('Copy(S, 2, $7FFFFFFF)', Copy(Text, 2, $7FFFFFFF));
  Sl := TStringList.Create;
  try
    Sl.Capacity := $FFFFFFFF;
    Row('Capacity := $FFFFFFFF', IntToStr(Sl.Capacity));
  except
    Row('Capacity := $FFFFFFFF', LastExceptionMessage);
  end;
  Sl.Free;
  Num('StrToInt(''$FFFF0000'')', StrToInt('$FFFF0000'));
  Row('StrToInt(''$FFFF0000'') = clRed', BoolToStr(StrToInt('$FFFF0000') = clRed));
  Num('StrToInt(''0xFFFFFFFF'')', StrToInt('0xFFFFFFFF'));
  Row('StrToInt(''$'' + IntToHex(clNavy, 8)) = clNavy', BoolToStr(StrToInt('$' + IntToHex(clNavy, 8)) = clNavy));
  Num('StrToInt(''-65536'')', StrToInt('-65536'));
  try
    Num('StrToInt(''4294901760'')', StrToInt('4294901760'));
  except
    Row('StrToInt(''4294901760'')', LastExceptionMessage);
  end;
  try
    Num('StrToInt(''$100000000'')', StrToInt('$100000000'));
  except
    Row('StrToInt(''$100000000'')', LastExceptionMessage);
  end;
  Num('StrToIntDef(''$FFFFFFFF'', 0)', StrToIntDef('$FFFFFFFF', 0));
  F.Free;

  // OnDestroy runs while the form is whole.
  F := TForm.Create(nil);
  F.Caption := 'Saved';
  F.Width := 300;
  F.Height := 200;
  E := TButton.Create(F);
  E.Parent := F;
  E.Name := 'Ok';
  E.Text := 'OK';
  F.OnDestroy := 'Gone';
  F.Free;

  // A control's picture: the control and its children, nothing over or under it.
  F := TForm.Create(nil);
  F.Width := 400;
  F.Height := 300;
  Under := TRectangle.Create(F);
  Under.Parent := F;
  Under.SetBounds(0, 0, 400, 300);
  Under.Fill.Color := clBlue;
  L := TLabel.Create(F);
  L.Parent := F;
  L.SetBounds(10, 10, 200, 30);
  L.Text := 'Label';
  Over := TRectangle.Create(F);
  Over.Parent := F;
  Over.SetBounds(20, 10, 48, 30);
  Over.Fill.Color := clRed;
  Over.Stroke.Kind := 0;
  F.Show;
  Shot := L.MakeScreenshot;
  Row('label picture', IntToStr(Shot.Width) + 'x' + IntToStr(Shot.Height) + ', red ' + IntToStr(Count(Shot, clRed)) +
    ', blue ' + IntToStr(Count(Shot, clBlue)));
  Shot.Free;
  Child := TRectangle.Create(F);
  Child.Parent := L;
  Child.SetBounds(0, 0, 10, 10);
  Child.Fill.Color := clLime;
  Child.Stroke.Kind := 0;
  Shot := L.MakeScreenshot;
  Row('label picture with a child', 'lime ' + IntToStr(Count(Shot, clLime)) + ', red ' + IntToStr(Count(Shot, clRed)));
  Shot.Free;
  Shot := Over.MakeScreenshot;
  Row('rectangle picture', 'red ' + IntToStr(Count(Shot, clRed)) + ', blue ' + IntToStr(Count(Shot, clBlue)));
  Shot.Free;
  F.Free;

  // Aligned children of a form not yet shown.
  F := TForm.Create(nil);
  F.Width := 300;
  F.Height := 200;
  L := TLayout.Create(F);
  L.Parent := F;
  L.Align := alTop;
  E := TButton.Create(F);
  E.Parent := F;
  E.Align := alClient;
  Child := TButton.Create(F);
  Child.Parent := L;
  Child.Align := alRight;
  Row('before Show', 'layout ' + FloatToStr(L.Width) + 'x' + FloatToStr(L.Height) + ', client button ' +
    FloatToStr(E.Width) + 'x' + FloatToStr(E.Height) + ' at ' + FloatToStr(E.Position.Y) + ', right button at ' +
    FloatToStr(Child.Position.X));
  F.Width := 500;
  Row('Width := 500', 'layout ' + FloatToStr(L.Width) + ', client button ' + FloatToStr(E.Size.Width) +
    ', right button at ' + FloatToStr(Child.BoundsRect.Left));
  F.Show;
  Row('after Show', 'layout ' + FloatToStr(L.Width) + ', client button ' + FloatToStr(E.Width) + 'x' +
    FloatToStr(E.Height) + ', right button at ' + FloatToStr(Child.Position.X));
  F.Free;
end.
