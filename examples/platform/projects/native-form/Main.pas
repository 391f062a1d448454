// A form built entirely from script with the native factory: edits with input kinds and Tab
// between them, a combo with a value per city, a number box, buttons with events and a grid.
var
  F: TForm;
  Header, Row: TVdPanel;
  NameEdit, PriceEdit, DateEdit: TvdEdit;
  City: TvdComboBox;
  Qty: TVdNumberBox;
  Grid: TvdStringGrid;
  AddButton, ClearButton: TvdButton;
  Info: TvdLabel;
  Count: Integer;

// A labelled row: a panel at the top with a caption on the left; answers the panel.
function NewRow(AName, ACaption: String): TVdPanel;
var P: TVdPanel; L: TvdLabel;
begin
  P := F.AddNewPanel(F, AName);
  P.Height := 44;
  P.Margins.Left := 16; P.Margins.Right := 16; P.Margins.Top := 6;
  L := F.AddNewLabel(P, AName + 'Caption', ACaption);
  L.Align := 5;
  L.Width := 110;
  L.Margins.Left := 8;
  Result := P;
end;

procedure Fill(AControl: TControl);
begin
  AControl.Align := 21;
  AControl.Margins.Left := 8; AControl.Margins.Right := 8;
  AControl.Margins.Top := 6; AControl.Margins.Bottom := 6;
end;

procedure AddClick(Sender);
begin
  if NameEdit.IsNull then
  begin
    Info.Text := 'Önce bir ürün adı yazın.';
    NameEdit.SetFocus;
    Exit;
  end;
  if PriceEdit.IsNull then
  begin
    Info.Text := 'Fiyat bir sayı olmalı.';
    PriceEdit.SetFocus;
    Exit;
  end;
  Count := Count + 1;
  Grid.RowCount := Count;
  Grid.SetCells(0, Count - 1, NameEdit.Text);
  Grid.SetCells(1, Count - 1, PriceEdit.Text);
  Grid.SetCells(2, Count - 1, FloatToStr(Qty.Value));
  Grid.SetCells(3, Count - 1, City.GetItemIndex(City.ItemIndex) + ' (' + City.GetValueIndex(City.ItemIndex) + ')');
  Info.Text := 'Eklendi: ' + NameEdit.SQLText;
  NameEdit.Text := '';
  PriceEdit.Text := '';
  NameEdit.SetFocus;
end;

procedure ClearClick(Sender);
begin
  Count := 0;
  Grid.RowCount := 0;
  Info.Text := 'Liste temizlendi.';
end;

procedure AddColumn(AHeader: String; AWidth: Integer);
var C: TColumn;
begin
  C := TColumn.Create(F);
  C.Header := AHeader;
  C.Width := AWidth;
  C.Parent := Grid;
end;

begin
  Count := 0;
  F := TForm.Create(nil);
  F.Caption := 'Yerel Bileşenler';

  Row := NewRow('NameRow', 'Ürün');
  NameEdit := F.AddNewEdit(Row, 'NameEdit', 'Ürün adı');
  Fill(NameEdit);

  Row := NewRow('PriceRow', 'Fiyat');
  PriceEdit := F.AddNewEdit(Row, 'PriceEdit', 'Birim fiyat');
  PriceEdit.VdTypeOfField := taFloat;
  Fill(PriceEdit);

  Row := NewRow('DateRow', 'Tarih');
  DateEdit := F.AddNewEdit(Row, 'DateEdit', 'gg.aa.yyyy');
  DateEdit.VdTypeOfField := taDate;
  Fill(DateEdit);

  Row := NewRow('QtyRow', 'Adet');
  Qty := F.AddNewNumberBox(Row, 'Qty');
  Qty.Min := 1; Qty.Max := 99; Qty.Value := 1;
  Fill(Qty);

  Row := NewRow('CityRow', 'Şehir');
  City := F.AddNewComboBox(Row, 'City');
  City.AddItem('İstanbul', '34');
  City.AddItem('Ankara', '06');
  City.AddItem('İzmir', '35');
  City.ItemIndex := 0;
  Fill(City);

  Row := NewRow('ButtonRow', '');
  AddButton := F.AddNewButton(Row, 'AddButton', 'Ekle');
  AddButton.Align := 5; AddButton.Width := 120;
  AddButton.Margins.Top := 6; AddButton.Margins.Bottom := 6;
  ClearButton := F.AddNewButton(Row, 'ClearButton', 'Temizle');
  ClearButton.Align := 5; ClearButton.Width := 120;
  ClearButton.Margins.Left := 8; ClearButton.Margins.Top := 6; ClearButton.Margins.Bottom := 6;
  F.AddNewEvent(AddButton, tbeOnClick, 'AddClick');
  F.AddNewEvent(ClearButton, tbeOnClick, 'ClearClick');

  Info := F.AddNewLabel(F, 'Info', 'Sekme tuşu kutular arasında gezer.');
  Info.Align := 1;
  Info.Height := 28;
  Info.Margins.Left := 24;

  Grid := F.AddNewStringGrid(F, 'Items');
  Grid.Align := 21;
  Grid.Margins.Left := 16; Grid.Margins.Right := 16; Grid.Margins.Bottom := 16;
  AddColumn('Ürün', 200);
  AddColumn('Fiyat', 100);
  AddColumn('Adet', 80);
  AddColumn('Şehir', 160);

  F.Show;
  NameEdit.SetFocus;
end.
