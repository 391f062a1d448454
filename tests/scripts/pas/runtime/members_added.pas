var F, I, Bmp, B, B2, J, G, C;
begin
  F := TForm.Create(nil);
  I := TImage.Create(F); Bmp := TBitmap.Create(30, 20);
  I.Bitmap.Assign(Bmp); ShowMessage(IntToStr(I.Bitmap.Width) + 'x' + IntToStr(I.Bitmap.Height));
  B := TButton.Create(F); B2 := TButton.Create(F);
  B.TextSettings.Font.Size := 21; B2.TextSettings.Assign(B.TextSettings); ShowMessage(B2.TextSettings.Font.Size);
  B.TextSettings.Font.Size := 9; B2.TextSettings.Font.Assign(B.TextSettings.Font); ShowMessage(B2.TextSettings.Font.Size);
  B.Margins.Left := 4; B2.Padding.Assign(B.Margins); ShowMessage(B2.Padding.Left);
  J := TJSONObject.ParseJSONValue('{"a":5,"b":"x"}');
  ShowMessage(J.Values['a'].Value); ShowMessage(Assigned(J.Values['zz']));
  G := TStringGrid.Create(F); G.Parent := F;
  TColumn.Create(G).Parent := G; TColumn.Create(G).Parent := G; G.RowCount := 3;
  G.Columns[0].Header := 'Name';
  ShowMessage(IntToStr(G.Col) + ' ' + IntToStr(G.Row));
  G.SelectCell(1, 2); ShowMessage(IntToStr(G.Col) + ' ' + IntToStr(G.Row) + ' ' + IntToStr(G.Selected));
  G.Row := 7; G.Col := 5; ShowMessage(IntToStr(G.Col) + ' ' + IntToStr(G.Row));
  G.RowCount := 1; ShowMessage(G.Row);
  ShowMessage(G.Columns[0].Header + ' ' + G.Columns(0).Header);
  C := TComponent.Create(F); C.Name := 'Plain'; ShowMessage(F.FindComponent('Plain') = C);
  F.SetBounds(10, 20, 300, 200);
  ShowMessage(IntToStr(F.Left) + ' ' + IntToStr(F.Top) + ' ' + IntToStr(F.Width) + ' ' + IntToStr(F.Height));
  J.Free; Bmp.Free; F.Free;
end.
