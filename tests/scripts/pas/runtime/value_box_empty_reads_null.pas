// An empty value box reads Null through SourceValue as through AsVariant; a box holding an
// object reads that object, and one holding 5 reads 5.
var
  V: TvdValue;
  F: TForm;
begin
  V := TvdValue.Create;
  ShowMessage(V.ToString);
  ShowMessage(VarIsNull(V.SourceValue));
  ShowMessage(VarIsNull(V.AsVariant));
  V.SourceValue := 5;
  ShowMessage(V.SourceValue + 1);
  F := TForm.Create(nil);
  F.Name := 'Kart';
  V.SourceValue := F;
  ShowMessage(TForm(V.SourceValue).Name);
  V.SourceValue := Null;
  ShowMessage(VarIsNull(V.SourceValue));
  F.Free;
  V.Free;
end.
