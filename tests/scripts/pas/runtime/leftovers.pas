// Objects made without an owner and never freed, and one made and freed: the run's end frees
// what is left (its log says how many), and the run ends cleanly, under a leak checker too.
procedure Tick(Sender);
begin
  ShowMessage('tick');
end;

var SL, J, Items, MS, L, P, B, T, F, Gone;
begin
  SL := TStringList.Create;
  SL.Add('a');
  J := TJSONObject.Create;
  Items := TJSONArray.Create;
  J.AddPair('items', Items);
  Items.Add('x');
  MS := TMemoryStream.Create;
  L := TLabel.Create(nil);
  F := TForm.Create(nil);
  P := TPanel.Create(nil);
  P.Parent := F;
  B := TButton.Create(F);
  T := TTimer.Create(nil);
  F.AddNewEvent(T, tbeOnTimer, 'Tick');
  Gone := TStringList.Create;
  Gone.Free;
  ShowMessage(J.ToJSON);
  ShowMessage(IntToStr(SL.Count));
end.
