// Constructors the framework gives: a list view and the pro combo box made with an owner,
// used, and freed by the script.
var F, C, V;
begin
  F := TForm.Create(Self);
  C := TVDProComboBox.Create(F);
  C.Parent := F;
  C.AddItem('Red', 'r');
  C.AddItem('Blue', 'b');
  C.ItemIndex := 1;
  ShowMessage(C.ClassName + ' ' + C.Text + ' ' + C.GetValueIndex(1));
  V := TListView.Create(F);
  V.Parent := F;
  ShowMessage(V.ClassName + ' ' + IntToStr(F.ComponentCount));
  C.Free;
  V.Free;
  ShowMessage(F.ComponentCount);
  F.Free;
end.
