// Every JSON writer writes a number the same way: a whole number without exponent or fraction
// while it is exact (below 1e21), any other in the shortest text that reads back the same.
// A number read from JSON keeps its text, the sign of "-0" too, on every path that reads it.
var Q, J, O, A, V, L;
begin
  Vandrel.DBSQLiteConnect('nums.db', '');
  Vandrel.DBSQLiteExec('drop table if exists n');
  Vandrel.DBSQLiteExec('create table n(i integer, v real)');
  Vandrel.DBSQLiteExec('insert into n values (1, 100000), (2, 1000000), (3, 1e20), (4, 1e21), (5, 0.1), ' +
    '(6, 2.5e-7), (7, -123456.75), (8, 9007199254740993), (9, 1.25e300), (10, -0.0)');
  Q := Vandrel.DBSQLiteQueryWith('select v from n order by i');
  Q.Open;
  ShowMessage(Vandrel.DBDatasetGetAsJSON(Q));
  J := TVdJSonQuery.CreateFromJSON(Vandrel.DBDatasetGetAsJSON(Q));
  ShowMessage(J.GetJSONString);
  O := TJSONObject.Create;
  O.AddPair('a', TJSONNumber.Create(100000.0));
  O.AddPair('b', TJSONNumber.Create(1e20));
  O.AddPair('c', TJSONNumber.Create(0.1));
  O.AddPair('d', TJSONNumber.Create(1e21));
  ShowMessage(O.ToJSON);
  O.Free;
  V := TJSONValue.ParseJSONValue('[-0,-0.0,0,-0e0,1.50,{"a":-0}]');
  ShowMessage(V.ToJSON + ' ' + TJSONArray(V).Items[0].Value + ' ' + TJSONArray(V).Items[0].Clone.ToJSON);
  V.Free;
  L := TVDJSONArray.CreateFromJSON('[-0,-0.0,{"a":-0}]');
  ShowMessage(L.ToJSONString + ' ' + L.GetItem(0).AsString + ' ' + L.GetItem(1).AsString + ' ' +
    L.Clone.ToJSONString + ' ' + L.GetItem(2).GetValueByPath('a').AsString);
  J := TVdJSonQuery.CreateFromJSON('[{"n":-0,"t":-0,"o":{"a":-0}},{"n":-0.0,"t":"x","o":[-0]}]');
  ShowMessage(J.Value(0, 0) + ' ' + J.Value(0, 1) + ' ' + J.Value(0, 2) + ' ' + J.Value(1, 0) + ' ' + J.Value(1, 2));
  ShowMessage(J.GetJSONString);
end.
