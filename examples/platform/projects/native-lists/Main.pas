// Records of one data set three ways: in the native list view (its search box, item values,
// check mode and the list of checked names), in a chart of each kind, and as cards laid out by
// a flow layout inside a scroll box.
var
  F: TForm;
  Pages: TVdPageControl;
  ListPage, ChartPage, CardPage: TVdPageControlContainer;
  Data: TDataSet;
  List: TvdListView;
  CheckButton, CheckedButton: TvdButton;
  Info: TvdLabel;
  Chart: TVDChart;
  Cards: TVdVertScrollBox;
  Flow: TVdFlowLayout;

// A bar of buttons at the top of a page.
function NewBar(AParent: TControl; AName: String): TVdPanel;
var P: TVdPanel;
begin
  P := F.AddNewPanel(AParent, AName);
  P.Height := 48;
  P.Padding.Left := 8; P.Padding.Top := 8; P.Padding.Bottom := 8;
  // Like the rows below it, the bar keeps off the window's edges.
  P.Margins.Left := 12; P.Margins.Right := 12; P.Margins.Top := 8;
  Result := P;
end;

function NewBarButton(ABar: TVdPanel; AName, ACaption, AHandler: String): TvdButton;
var B: TvdButton;
begin
  B := F.AddNewButton(ABar, AName, ACaption);
  B.Align := 5;
  B.Width := 130;
  B.Margins.Right := 8;
  F.AddNewEvent(B, tbeOnClick, AHandler);
  Result := B;
end;

// --- List page -------------------------------------------------------------------------------

procedure ShowChecked;
begin
  Info.Text := 'Seçim modu: ' + IntToStr(List.GetCheckedItemCount) + ' kayıt seçili.';
end;

procedure ListItemClick(Sender);
begin
  if List.CheckedProperty then
    ShowChecked
  else
    Info.Text := List.vdSelectedItemData('MAIN_TEXT') + ' (' + List.vdSelectedItemData('SUB_TEXT') +
      ', stok ' + List.vdSelectedItemData('STOCK') + ') - ' + List.vdSelectedItemData('RECORD_GUID');
end;

procedure CheckModeClick(Sender);
begin
  List.CheckedProperty := not List.CheckedProperty;
  if List.CheckedProperty then
  begin
    CheckButton.Text := 'Seçimi kapat';
    ShowChecked;
  end
  else
  begin
    CheckButton.Text := 'Seçim modu';
    Info.Text := 'Bir kayda dokunun.';
  end;
end;

procedure CheckedNamesClick(Sender);
var S: TStringList; I: Integer; T: String;
begin
  S := List.GetValueCheckBoxList('MAIN_TEXT');
  T := '';
  for I := 0 to S.Count - 1 do
  begin
    if T <> '' then T := T + ', ';
    T := T + S.Strings[I];
  end;
  if T = '' then T := '(yok)';
  Info.Text := 'Seçilenler: ' + T;
  S.Free;
end;

procedure ReloadClick(Sender);
begin
  List.vdLoadListViewDataFromDataset(Data);
  Info.Text := IntToStr(List.Items.Count) + ' kayıt yüklendi; seçimler temizlendi.';
end;

// --- Chart page ------------------------------------------------------------------------------

procedure LineClick(Sender); begin Chart.ChartType := vdCLine; end;
procedure BarClick(Sender); begin Chart.ChartType := vdCBar; end;
procedure PieClick(Sender); begin Chart.ChartType := vdCPie; end;
procedure SizedPieClick(Sender); begin Chart.ChartType := vdCSizedPie; end;

// --- Card page -------------------------------------------------------------------------------

procedure AddCard(ATitle, ASub, AStock: String);
var Card: TvdRectangle; T, S: TvdLabel;
begin
  Card := F.AddNewRectangle(Flow, '');
  Card.Align := 0;
  Card.Width := 170; Card.Height := 86;
  Card.Margins.Left := 6; Card.Margins.Right := 6; Card.Margins.Top := 6; Card.Margins.Bottom := 6;
  Card.Fill.Color := $FFF4F7FB;
  Card.Stroke.Color := $FFB8C7DA;
  Card.XRadius := 8; Card.YRadius := 8;
  T := F.AddNewLabel(Card, '', ATitle);
  T.Align := 1; T.Height := 30;
  T.Margins.Left := 10; T.Margins.Top := 8;
  T.TextSettings.Font.Size := 15;
  S := F.AddNewLabel(Card, '', ASub + ' - stok ' + AStock);
  S.Align := 1; S.Height := 24;
  S.Margins.Left := 10;
end;

procedure FillCards;
begin
  Data.First;
  while not Data.Eof do
  begin
    AddCard(Data.FieldByName('MAIN_TEXT').AsString, Data.FieldByName('SUB_TEXT').AsString,
      Data.FieldByName('STOCK').AsString);
    Data.Next;
  end;
end;

// A new flow layout in the emptied scroll box, filled with a card per record.
procedure NewCards;
begin
  Flow := F.AddNewFlowLayout(Cards, '');
  Flow.Padding.Left := 8; Flow.Padding.Right := 8; Flow.Padding.Top := 8; Flow.Padding.Bottom := 8;
  Flow.JustifyText := ' center ';
  FillCards;
  FillCards;
end;

procedure ClearCardsClick(Sender);
begin
  Cards.ClearCards;
  Flow := nil;
end;

procedure FillCardsClick(Sender);
begin
  Cards.ClearCards;
  NewCards;
end;

procedure CenterClick(Sender);
begin
  if Flow = nil then Exit;
  if Flow.JustifyText = 'Center' then Flow.JustifyText := 'L' else Flow.JustifyText := ' center ';
end;

var
  Bar: TVdPanel;
begin
  F := TForm.Create(nil);
  F.Caption := 'Listeler ve Grafikler';

  Data := VandrelDataSetFromJSON('[' +
    '{"MAIN_TEXT":"Koli bandı","SUB_TEXT":"Ambalaj","SIDE_TEXT_TOP":"A-100","STOCK":40,"color":"clGreen","RECORD_GUID":"9e3a0c7a-0001"},' +
    '{"MAIN_TEXT":"Streç film","SUB_TEXT":"Ambalaj","SIDE_TEXT_TOP":"A-200","STOCK":12,"color":"clOrange","RECORD_GUID":"9e3a0c7a-0002"},' +
    '{"MAIN_TEXT":"Palet","SUB_TEXT":"Taşıma","SIDE_TEXT_TOP":"B-110","STOCK":25,"color":"clBlue","RECORD_GUID":"9e3a0c7a-0003"},' +
    '{"MAIN_TEXT":"Forklift lastiği","SUB_TEXT":"Yedek parça","SIDE_TEXT_TOP":"C-310","STOCK":4,"color":"clRed","RECORD_GUID":"9e3a0c7a-0004"},' +
    '{"MAIN_TEXT":"Etiket rulosu","SUB_TEXT":"Ambalaj","SIDE_TEXT_TOP":"A-410","STOCK":60,"color":"clPurple","RECORD_GUID":"9e3a0c7a-0005"},' +
    '{"MAIN_TEXT":"Eldiven","SUB_TEXT":"İş güvenliği","SIDE_TEXT_TOP":"D-020","STOCK":33,"color":"clGold","RECORD_GUID":"9e3a0c7a-0006"},' +
    '{"MAIN_TEXT":"Baret","SUB_TEXT":"İş güvenliği","SIDE_TEXT_TOP":"D-030","STOCK":18,"color":"clTomato","RECORD_GUID":"9e3a0c7a-0007"},' +
    '{"MAIN_TEXT":"Raf ayağı","SUB_TEXT":"Depolama","SIDE_TEXT_TOP":"E-500","STOCK":9,"color":"clPeru","RECORD_GUID":"9e3a0c7a-0008"}' +
    ']');

  Pages := F.AddNewPageControl(F, 'Pages');
  Pages.Align := 21;
  ListPage := Pages.ActiveContainer;
  ListPage.Text := 'Liste';
  ChartPage := F.AddNewPageControlContainer(Pages, 'ChartPage', 'Grafik');
  CardPage := F.AddNewPageControlContainer(Pages, 'CardPage', 'Kartlar');

  // The list: the data set's records, searchable, with a check mode.
  Bar := NewBar(ListPage, 'ListBar');
  CheckButton := NewBarButton(Bar, 'CheckButton', 'Seçim modu', 'CheckModeClick');
  CheckedButton := NewBarButton(Bar, 'CheckedButton', 'Seçilenler', 'CheckedNamesClick');
  NewBarButton(Bar, 'ReloadButton', 'Yeniden yükle', 'ReloadClick');
  Info := F.AddNewLabel(ListPage, 'Info', 'Bir kayda dokunun.');
  Info.Align := 1;
  Info.Height := 30;
  Info.Margins.Left := 12;
  List := F.AddNewListView(ListPage, 'Products');
  List.Align := 21;
  // The rows keep off the window's edges.
  List.Margins.Left := 12; List.Margins.Right := 12; List.Margins.Bottom := 12;
  List.vdLoadListViewDataFromDataset(Data);
  F.AddNewEvent(List, tbeOnItemClick, 'ListItemClick');

  // The chart: the same records, one kind at a time.
  Bar := NewBar(ChartPage, 'ChartBar');
  NewBarButton(Bar, 'LineButton', 'Çizgi', 'LineClick');
  NewBarButton(Bar, 'BarButton', 'Çubuk', 'BarClick');
  NewBarButton(Bar, 'PieButton', 'Pasta', 'PieClick');
  NewBarButton(Bar, 'SizedPieButton', 'Boyutlu pasta', 'SizedPieClick');
  Chart := F.AddNewChart(ChartPage, 'StockChart', '');
  Chart.Align := 21;
  Chart.Margins.Left := 12; Chart.Margins.Right := 12; Chart.Margins.Bottom := 12;
  Chart.XAxisText := 'MAIN_TEXT';
  Chart.ChartItemsValue := 'STOCK';
  Chart.ChartItemText := 'Stok';
  Chart.ChartTitle := 'Stok durumu';
  Chart.vdLoadDataFromDataset(Data);

  // The cards: a flow layout that grows with them, inside a vertical scroll box.
  Bar := NewBar(CardPage, 'CardBar');
  NewBarButton(Bar, 'FillButton', 'Kartları yükle', 'FillCardsClick');
  NewBarButton(Bar, 'ClearButton', 'Temizle', 'ClearCardsClick');
  NewBarButton(Bar, 'CenterButton', 'Ortala / sola', 'CenterClick');
  Cards := TVdVertScrollBox.Create(F);
  Cards.Parent := CardPage;
  Cards.Align := 21;
  NewCards;

  F.Show;
end.
