// Reading Found of a SQLite query on its fifth row moves it back to the first; a row loop
// therefore ends on EndOfRows.
var
  Q: TvdSQLiteQuery;
  i, Rows: Integer;
begin
  Vandrel.DBSQLiteConnect('rows.db', 'parola');
  Vandrel.DBSQLiteExec('create table t(a integer)');
  Vandrel.DBSQLiteExec('insert into t values (1), (2), (3), (4), (5), (6)');
  Q := Vandrel.DBSQLiteQueryWith('select a from t order by a');
  Q.OpenOrExecute;
  for i := 1 to 4 do
    Q.NextRow;
  ShowMessage('on row ' + Q.FieldText('a'));
  ShowMessage(Q.Found);
  ShowMessage('on row ' + Q.FieldText('a'));
  Rows := 0;
  while not Q.EndOfRows do
  begin
    Rows := Rows + 1;
    Q.NextRow;
  end;
  ShowMessage(IntToStr(Rows) + ' rows');
  ShowMessage(Q.GetFound);
  ShowMessage('on row ' + Q.FieldText('a'));
end.
