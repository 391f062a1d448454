// Freeing a panel of many labels, or the labels one by one, draws nothing while the script frees
// them: the form is painted after the script is done, and no paint event runs inside a Free.
var F, P, Box, L, Labels, I, Paints;

procedure BoxPaint(Sender, Canvas);
begin
  Paints := Paints + 1;
end;

procedure Fill(Parent, Count);
var K, L;
begin
  for K := 1 to Count do
  begin
    L := TLabel.Create(F);
    L.Parent := Parent;
    L.Position.Y := K * 2;
    L.Text := 'label ' + IntToStr(K);
  end;
end;

begin
  F := TForm.Create(nil);
  F.Width := 300;
  F.Height := 400;
  Box := TPaintBox.Create(F);
  Box.Parent := F;
  Box.Align := alClient;
  Box.OnPaint := 'BoxPaint';
  P := TPanel.Create(F);
  P.Parent := F;
  P.Align := alClient;
  Fill(P, 200);
  F.Show;
  Application.ProcessMessages;

  Paints := 0;
  P.Free;
  ShowMessage('paints while the panel went: ' + IntToStr(Paints));
  Application.ProcessMessages;
  if Paints > 0 then
    ShowMessage('painted when the loop turned')
  else
    ShowMessage('not painted when the loop turned');

  Labels := TStringList.Create;
  for I := 1 to 100 do
  begin
    L := TLabel.Create(F);
    L.Parent := F;
    L.Text := 'item ' + IntToStr(I);
    Labels.AddObject('item', L);
  end;
  Application.ProcessMessages;
  Paints := 0;
  for I := 0 to Labels.Count - 1 do
  begin
    L := Labels.Objects[I];
    L.Position.X := 1;
    L.Free;
  end;
  ShowMessage('paints while the labels went: ' + IntToStr(Paints));
  Labels.Free;
  F.Free;
end.
