// An order saved with its lines: the object adopts the array it is given, so lines added to
// the array afterwards are in the order's JSON (the framework's ownership).
var Order, Items, Line, Second, Removed;
begin
  Order := TJSONObject.Create;
  Items := TJSONArray.Create;
  Order.AddPair('no', 'S-1001');
  Order.AddPair('items', Items);
  Line := TJSONObject.Create;
  Line.AddPair('sku', 'A-1').AddPair('qty', 2);
  Items.Add(Line);
  Second := TJSONObject.Create;
  Second.AddPair('sku', 'B-2').AddPair('qty', 1);
  Items.Add(Second);
  ShowMessage(Order.ToJSON);
  ShowMessage(IntToStr(Items.Count) + ' lines, first ' + TJSONObject(Items.Items[0]).GetValue('sku').Value);
  Removed := Order.RemovePair('no');
  ShowMessage(Removed.JsonString.Value + ' = ' + Removed.JsonValue.Value);
  Removed.Free;
  ShowMessage(Order.Format(2));
  Order.Free;
end.
