// The project's records from the cloud data as pro cards: a designer panel gives every card its
// layout, a search edit filters the cards, a pro grid shows the same records, and a tap on a card
// opens a page with the record's picture, a status badge and an HTML summary in a web browser.
// The "10.000 kayıt yükle" button fills the cards and the grid from a generated data set instead.
var
  F: TForm;
  Data;
  Search: TVdProSearchEdit;
  Panel: TVdProListViewDesignerPanel;
  List: TVdProListView;
  Grid: TVDProGrid;
  Info: TVdProLabel;
  Many: TVdProButton;
  Generated: TVdJsonQuery;

// A label of the designer panel, bound to an item field and named after the data set's field.
function PanelLabel(AName: String; AField: Integer; ASize: Double; ABold: Boolean; AColor: Integer): TVdProLabel;
var L: TVdProLabel;
begin
  L := F.AddNewProLabel(Panel, AName, '');
  L.Align := 1;
  L.Height := 22;
  L.Margins.Left := 14; L.Margins.Right := 14; L.Margins.Top := 6;
  L.ProSettings.FontSize := ASize;
  L.ProSettings.FontColor := AColor;
  L.ProSettings.FontHorzAlign := 0;
  if ABold then L.ProSettings.FontStyle := 1;
  Panel.AddPanelObject(L, AField);
  Result := L;
end;

// A text as HTML shows it (the record's texts are data, never markup).
function Esc(S: String): String;
begin
  Result := vdGetStringReplace(vdGetStringReplace(vdGetStringReplace(S, '&', '&amp;'), '<', '&lt;'), '>', '&gt;');
end;

procedure ShowDetail(Sender);
var D: TForm; Item: TVdProItems; Img: TVdProImage; Web: TVDProWebBrowser;
    Badge: TVdProLabel; Html: String;
begin
  Item := List.vdSelectedItem;
  if Item = nil then Exit;
  D := TForm.Create(nil);
  D.Caption := Item.VdCaption;
  Badge := D.AddNewProStatusBadge(D, 'Badge', Item.VdCaption + ': ' + Item.VdText4, Item.VdText4);
  Img := D.AddNewProImage(D, 'Picture');
  Img.Align := 1;
  Img.Height := 160;
  Img.Margins.Top := 8;
  Img.vdSetImage('box.png');
  Web := D.AddNewProWebBrowser(D, 'Summary');
  Web.Align := 21;
  Web.Margins.Left := 20; Web.Margins.Right := 20; Web.Margins.Bottom := 20;
  Html := '<html><body style="font-family:sans-serif;color:#1e293b">' +
    '<h2>' + Esc(Item.VdCaption) + '</h2><table cellpadding="6">' +
    '<tr><td><b>Yer</b></td><td>' + Esc(Item.VdText) + '</td></tr>' +
    '<tr><td><b>Kod</b></td><td>' + Esc(Item.VdText1) + '</td></tr>' +
    '<tr><td><b>Adet</b></td><td>' + Esc(Item.VdText3) + '</td></tr>' +
    '<tr><td><b>Durum</b></td><td>' + Esc(Item.VdText4) + '</td></tr></table></body></html>';
  Web.LoadHTML(Html);
  D.Show;
end;

// The records in the grid under readable titles, without the record key a reader has no use for.
procedure ShowInGrid(ADataSet);
begin
  ADataSet.FieldByName('GUID').Visible := False;
  ADataSet.FieldByName('Item_Name').DisplayLabel := 'Ürün';
  ADataSet.FieldByName('Item_Place').DisplayLabel := 'Yer';
  ADataSet.FieldByName('Item_Code').DisplayLabel := 'Kod';
  ADataSet.FieldByName('Quantity').DisplayLabel := 'Adet';
  ADataSet.FieldByName('Status').DisplayLabel := 'Durum';
  Grid.ConnectDataSet(ADataSet);
end;

// Ten thousand generated records in the shape of the cloud data, for the long list.
procedure LoadMany(Sender);
var S: TStringList; I: Integer; Sep, St: String;
begin
  S := TStringList.Create;
  S.Add('[');
  Sep := '';
  for I := 1 to 10000 do begin
    if I mod 7 = 0 then St := 'warn' else St := 'OK';
    S.Add(Sep + '{"GUID":"gen-' + IntToStr(I) + '","Item_Name":"Kayıt ' + IntToStr(I) +
      '","Item_Place":"Depo ' + IntToStr(I mod 12 + 1) + '","Item_Code":"G-' + IntToStr(10000 + I) +
      '","Quantity":' + IntToStr(I mod 250) + ',"Status":"' + St + '"}');
    Sep := ',';
  end;
  S.Add(']');
  if Generated <> nil then Generated.Free;
  Generated := TVdJsonQuery.Create(F);
  Generated.JSON := S;
  S.Free;
  List.vdLoadProListViewDataFromDataset(Generated);
  ShowInGrid(Generated);
  Grid.AutoSizeColumns();
  Search.Text := '';
  Info.Text := IntToStr(Grid.RowCount - 1) + ' kayıt';
end;

begin
  Generated := nil;
  F := TForm.Create(nil);
  F.Caption := 'Kayıt Kartları';

  Info := F.AddNewProLabel(F, 'Info', 'Kayıtlar yükleniyor...');
  Info.Align := 1;
  Info.Height := 28;

  Search := F.AddNewProSearchEdit(F, 'Search', 'Kayıtlarda ara');
  Search.Align := 1;
  Search.Height := 40;
  Search.Margins.Left := 16; Search.Margins.Right := 16; Search.Margins.Top := 4;

  Many := F.AddNewProButton(F, 'Many', '10.000 kayıt yükle');
  Many.Align := 1;
  Many.Height := 40;
  Many.Margins.Left := 16; Many.Margins.Right := 16; Many.Margins.Top := 6;
  Many.ProSettings.BackgroundColor := $FF4C6FFF;
  Many.ProSettings.HoverColor := $FF3F5FF5;
  Many.ProSettings.PressedColor := $FF344ED4;
  Many.ProSettings.FontColor := $FFFFFFFF;
  Many.ProSettings.CornerRadius := 10;
  F.AddNewEvent(Many, 0, 'LoadMany');

  Panel := F.AddNewProListViewDesignerPanel(F, 'CardDesign');
  Panel.Width := 320;
  Panel.Height := 96;
  Panel.ProSettings.BackgroundColor := $FFFFFFFF;
  Panel.ProSettings.BorderColor := $FFE2E8F0;
  Panel.ProSettings.CornerRadius := 12;
  PanelLabel('Item_Name', 0, 15, True, $FF1E293B);
  PanelLabel('Item_Place', 1, 12, False, $FF64748B);
  PanelLabel('Item_Code', 2, 11, False, $FF4C6FFF);

  List := F.AddNewProListView(F, 'Records');
  List.Align := 1;
  List.Height := 340;
  List.ProSettings.ViewType := 1;
  List.ProSettings.ColCount := 2;
  List.ProSettings.ItemHeight := 96;
  List.ProSettings.ItemSpace := 12;
  List.SetDesignerPanel(Panel);
  F.AddNewEvent(List, 3, 'ShowDetail');

  Grid := F.AddNewProGrid(F, 'Table');
  Grid.Align := 21;
  Grid.Margins.Left := 16; Grid.Margins.Right := 16; Grid.Margins.Top := 12; Grid.Margins.Bottom := 16;

  Data := Vandrel.DBCloudQueryWith(1, '', '');
  List.vdLoadProListViewDataFromDataset(Data);
  ShowInGrid(Data);
  Grid.AutoSizeColumns();
  Search.TargetListView := List;
  Info.Text := IntToStr(Grid.RowCount - 1) + ' kayıt';
  F.Show;
end.
