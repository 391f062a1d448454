// A string grid linked to a data set through a binding source and a grid link: it shows the
// rows, and follows a record appended to the data set.
var F, G, Q, BS, L, R, C, Line;
begin
  F := TForm.Create(nil);
  G := F.AddNewStringGrid(F, 'Grid1');
  Q := VandrelDataSetFromJSON('[{"Urun":"Elma","Adet":3},{"Urun":"Armut","Adet":5}]');
  BS := TBindSourceDB.Create(F);
  BS.DataSet := Q;
  L := TLinkGridToDataSource.Create(F);
  L.DataSource := BS;
  L.GridControl := G;
  Q.Append;
  Q.FieldByName('Urun').AsString := 'Kiraz';
  Q.FieldByName('Adet').AsInteger := 9;
  Q.Post;
  Line := '';
  for C := 0 to G.ColumnCount - 1 do
    Line := Line + G.Columns(C).Header + ';';
  ShowMessage(Line);
  for R := 0 to G.RowCount - 1 do
  begin
    Line := '';
    for C := 0 to G.ColumnCount - 1 do
      Line := Line + G.GetCellValue(C, R) + ';';
    ShowMessage(Line);
  end;
  Q.Free;
  F.Free;
end.
