// Rows edited, appended and deleted through a SQLite query reach the table: a second query
// reads them back. A query whose row cannot be written (a join) says so, and the row stays in
// edit. Parameters are bound values.
var
  Q, R: TvdSQLiteQuery;
begin
  Vandrel.DBSQLiteConnect('rows.db', '');
  Vandrel.DBSQLiteExec('drop table if exists t');
  Vandrel.DBSQLiteExec('create table t(a integer, b real, c text default ''new'')');
  Vandrel.DBSQLiteExec('insert into t values (1, 1, ''x''), (2, 2, ''y''), (3, 3, ''z''), (4, 4, ''w''), (5, 5, ''v'')');
  Q := Vandrel.DBSQLiteQueryWith('select * from t order by a');
  Q.Open;
  Q.Edit;
  Q.FieldByName('b').AsFloat := 2.5;
  Q.Post;
  Q.Append;
  Q.FieldByName('a').AsInteger := 6;
  Q.Post;
  Q.First;
  Q.Next;
  Q.Delete;
  ShowMessage('query: ' + IntToStr(Q.RecordCount) + ' rows');

  R := Vandrel.DBSQLiteQueryWith('select a, b, c from t where a >= :least order by a');
  R.ParamByName('least').AsInteger := 1;
  R.Open;
  ShowMessage('table: ' + IntToStr(R.RecordCount) + ' rows');
  while not R.EndOfRows do
  begin
    ShowMessage(R.FieldText('a') + ' ' + R.FieldText('b') + ' ' + R.FieldText('c'));
    R.NextRow;
  end;

  R := Vandrel.DBSQLiteQueryWith('select t.a, u.c from t, t u where u.a = t.a');
  R.Open;
  R.Edit;
  R.FieldByName('c').AsString := 'joined';
  try
    R.Post;
  except
    ShowMessage(LastExceptionMessage);
  end;
  ShowMessage('state: ' + IntToStr(R.State) + ', c: ' + R.FieldText('c'));
end.
