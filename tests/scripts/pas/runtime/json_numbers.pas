// Every JSON writer writes a number the same way: a whole number without exponent or fraction
// while it is exact (below 1e21), any other in the shortest text that reads back the same.
var Q, J, O, A;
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
end.
