// The framework's members a project meets on a form beyond the everyday ones: an edit that checks
// and corrects what is committed, a control that keeps the focus away, a style applied, corner
// shapes, a picture's margins, list-view items by index, bitmaps through streams and points.
var F, E, E2, B, R, I, LV, Bmp, Copy, S, P;

procedure EditValidating(Sender; var Text);
begin
  ShowMessage('validating ' + Text);
end;

procedure EditValidate(Sender; var Text);
begin
  ShowMessage('validate ' + Text);
  Text := Trim(UpperCase(Text));
end;

procedure EditChange(Sender);
begin
  ShowMessage('changed to ' + Sender.Text);
end;

procedure KeepAway(Sender; var ACanFocus);
begin
  ShowMessage('may ' + Sender.Name + ' take the focus?');
  ACanFocus := Sender.TagString <> 'locked';
end;

procedure StyleApplied(Sender);
begin
  ShowMessage('style applied to ' + Sender.Name);
end;

begin
  F := TForm.Create(Self);
  E := TEdit.Create(F);
  E.Parent := F;
  E.Name := 'Edit1';
  E.OnValidating := 'EditValidating';
  E.OnValidate := 'EditValidate';
  E.OnChange := 'EditChange';
  E.Text := ' order 7 ';
  ShowMessage('[' + E.Text + ']');
  E.Text := 'order 8';
  ShowMessage('[' + E.Text + ']');

  E2 := TEdit.Create(F);
  E2.Parent := F;
  E2.Name := 'Edit2';
  E2.TagString := 'locked';
  E2.OnCanFocus := 'KeepAway';
  F.Show;
  E.SetFocus;
  E2.SetFocus;
  ShowMessage(VarToStr(E.IsFocused) + ' ' + VarToStr(E2.IsFocused));
  E2.TagString := '';
  E2.SetFocus;
  ShowMessage(VarToStr(E.IsFocused) + ' ' + VarToStr(E2.IsFocused));

  B := TButton.Create(F);
  B.Name := 'Button1';
  B.OnApplyStyleLookup := 'StyleApplied';
  B.ApplyStyleLookup;
  B.ApplyStyleLookup;
  B.StyleLookup := 'speedbuttonstyle';
  B.ApplyStyleLookup;

  R := TRectangle.Create(F);
  ShowMessage(R.CornerType = ctRound);
  R.CornerType := ctInnerLine;
  ShowMessage(R.CornerType = ctInnerLine);
  I := TImage.Create(F);
  I.BitmapMargins.Left := 4;
  I.BitmapMargins.Right := 6;
  ShowMessage(VarToStr(I.BitmapMargins.Left + I.BitmapMargins.Right) + ' ' + VarToStr(I.MarginWrapMode = wmStretch));
  I.MarginWrapMode := wmTile;
  ShowMessage(I.MarginWrapMode = wmTile);

  LV := TListView.Create(F);
  LV.Items.Add.Text := 'apples';
  LV.Items.Add.Text := 'pears';
  ShowMessage(LV.Items[1].Text + ' ' + LV.Items.Item[0].Text);
  LV.Items[0].Text := 'plums';
  ShowMessage(LV.Items[0].Text);
  try
    ShowMessage(LV.Items[2].Text);
  except
    ShowMessage(LastExceptionMessage);
  end;

  Bmp := TBitmap.Create(4, 3);
  Bmp.Clear($FF336699);
  S := TMemoryStream.Create;
  Bmp.SaveToStream(S);
  ShowMessage(S.Position = S.Size);
  S.Position := 0;
  Copy := TBitmap.Create;
  Copy.LoadFromStream(S);
  ShowMessage(IntToStr(Copy.Width) + ' x ' + IntToStr(Copy.Height));
  try
    Copy.LoadFromStream(S);
  except
    ShowMessage(LastExceptionMessage);
  end;

  P := PointF(1.5, 2);
  ShowMessage(VarToStr(P.X) + ' ' + VarToStr(P.Y));
  B.Parent := F;
  B.Position.X := 10;
  B.Position.Y := 20;
  P := B.LocalToAbsolute(PointF(1, 2));
  ShowMessage(VarToStr(P.X) + ' ' + VarToStr(P.Y));
  P := B.AbsoluteToLocal(PointF(11, 22));
  ShowMessage(VarToStr(P.X) + ' ' + VarToStr(P.Y));
  S.Free;
  Bmp.Free;
  Copy.Free;
  F.Free;
end.
