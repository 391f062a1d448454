//{$FORM TMainForm, MainForm}
var Clicks;

procedure FormShow(Sender);
begin
  Clicks := 0;
  Label1.Text := 'Henüz tıklanmadı';
end;

procedure Button1Click(Sender);
begin
  Clicks := Clicks + 1;
  Label1.Text := 'Tıklama: ' + IntToStr(Clicks);
end;

procedure CloseButtonClick(Sender);
begin
  Close;
end;

begin
end.
