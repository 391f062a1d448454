// An encrypted SQLite inventory, a SHA-256 of a typed text and an HS256 token.
uses InventoryForm;
var f;
begin
  f := TInventoryForm.Create(nil);
  f.Visible := True;
end.
