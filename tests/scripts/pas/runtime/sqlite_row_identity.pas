// Through the project's runtime: a SQLite query writes the row it read (two rows whose key is
// NULL stay two rows), an insert the database ignores is not posted, a parameter's Value binds
// what it holds, and dates go to the table as ISO text that SQLite's date functions read.
function Rows(S: string): string;
var
  R: TvdSQLiteQuery;
begin
  Result := '';
  R := Vandrel.DBSQLiteQueryWith(S);
  R.Open;
  while not R.EndOfRows do
  begin
    if Result <> '' then
      Result := Result + ' | ';
    Result := Result + R.FieldText('r');
    R.NextRow;
  end;
end;

var
  Q, E: TvdSQLiteQuery;
begin
  Vandrel.DBSQLiteConnect('identity.db', '');
  Vandrel.DBSQLiteExec('drop table if exists p; drop table if exists d');
  Vandrel.DBSQLiteExec('create table p(k text primary key, v text unique on conflict ignore)');
  Vandrel.DBSQLiteExec('insert into p values (null, ''a''), (null, ''b'')');
  Vandrel.DBSQLiteExec('create table d(id integer primary key, at datetime, n)');

  ShowMessage('p before: ' + Rows('select ifnull(k, ''-'') || '' '' || v as r from p order by v'));
  Q := Vandrel.DBSQLiteQueryWith('select k, v from p order by v');
  Q.Open;
  Q.Last;
  Q.Edit;
  Q.FieldByName('v').AsString := 'B';
  Q.Post;
  Q.Append;
  Q.FieldByName('v').AsString := 'B';
  try
    Q.Post;
  except
    ShowMessage(LastExceptionMessage);
  end;
  ShowMessage('p after: ' + Rows('select ifnull(k, ''-'') || '' '' || v as r from p order by v'));

  E := Vandrel.DBSQLiteQueryWith('insert into d(at, n) values (:at, :n)');
  E.ParamValues['at'] := EncodeDate(2024, 2, 29) + 0.55;
  E.ParamByName('n').Value := 42;
  E.Exec;
  E.ParamByName('at').AsDate := EncodeDate(2024, 3, 1);
  E.Params[1].Value := 'x';
  E.Exec;
  Q := Vandrel.DBSQLiteQueryWith('select at, n from d order by id');
  Q.Open;
  Q.Edit;
  Q.FieldByName('at').AsDateTime := Q.FieldByName('at').AsDateTime + 1;
  Q.Post;
  ShowMessage('d after: ' + Rows('select at || '' '' || date(at) || '' '' || typeof(n) || '' '' || n as r from d order by at'));
end.
