// A call written with empty parentheses is the call written without them, early-bound through
// typed variables as late-bound through untyped ones: a list view's Items.Add() adds an item as
// Items.Add does, Clear() empties a list as Clear does. An unknown member called with () names
// the member written; too many arguments still fail.
var F: TForm; LV: TListView; It: TListViewItem; L: TListBox; M: TMemo; U;
begin
  F := TForm.Create(nil);
  LV := TListView.Create(F); LV.Parent := F;
  It := LV.Items.Add(); It.Text := 'a';
  It := LV.Items.Add; It.Text := 'b';
  LV.Items.Add().Text := 'c';
  ShowMessage(IntToStr(LV.Items.Count) + ' ' + LV.Items[0].Text + LV.Items[2].Text);
  U := LV;
  U.Items.Add(); U.Items.Add;
  ShowMessage(U.Items.Count);
  LV.Items.Clear(); ShowMessage(LV.Items.Count);
  U.Items.Add; U.Items.Clear; ShowMessage(U.Items.Count);
  L := TListBox.Create(F); L.Items.Add('a'); L.Items.Clear(); ShowMessage(L.Items.Count);
  M := TMemo.Create(F); M.Lines.Add('a'); M.Lines.Clear(); ShowMessage(M.Lines.Count);
  F.FindComponent(LV.Name).Free();
  try U.Items.Nope(); except ShowMessage(LastExceptionMessage); end;
  try U.Items.Clear(1); except ShowMessage(LastExceptionMessage); end;
  F.Free();
end.
