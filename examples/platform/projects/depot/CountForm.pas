//{$FORM TCountForm, CountForm}
var Count;

procedure FormShow(Sender);
begin
  Count := 0;
  Label1.Text := 'Sayım: 0';
end;

procedure AddButtonClick(Sender);
begin
  Count := Count + 1;
  Label1.Text := 'Sayım: ' + IntToStr(Count);
end;

begin
end.
