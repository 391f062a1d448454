// A chart made hidden is freed safely: by the script's Free, with its form, and by the project's
// close; shown before or not, of each kind, with its legend on.
var F, C, Kind;

procedure NewChart(Name: string; Kind);
begin
  C := F.AddNewChart(F, Name, 'Sales');
  C.Parent := F;
  C.Align := alClient;
  C.ChartType := Kind;
  C.Legend.Visible := True;
  C.vdLoadDataFromJSONStr('[{"label":"a","value":1},{"label":"b","value":3},{"label":"c","value":2}]');
end;

begin
  F := TForm.Create(nil);
  F.Width := 400;
  F.Height := 300;
  F.Show;
  for Kind := 0 to 3 do
  begin
    NewChart('Shown' + IntToStr(Kind), Kind);
    Application.ProcessMessages;
    C.Visible := False;
    Application.ProcessMessages;
    C.Free;
    NewChart('Never' + IntToStr(Kind), Kind);
    C.Visible := False;
    C.vdLoadDataFromJSONStr('[5, 6]');
    C.Free;
  end;
  ShowMessage('freed by Free');

  NewChart('WithForm', 1);
  Application.ProcessMessages;
  C.Visible := False;
  F.Free;
  ShowMessage('freed with the form');

  F := TForm.Create(nil);
  F.Show;
  for Kind := 0 to 3 do
  begin
    NewChart('AtClose' + IntToStr(Kind), Kind);
    Application.ProcessMessages;
    C.Visible := False;
  end;
  C := TVDChart.Create(nil);
  C.Visible := False;
  ShowMessage('left for the close');
end.
