// Through the project's runtime: a row posted into a table with ON CONFLICT REPLACE deletes the
// rows it collides with, and they leave the data set with the Post. The cursor stays on the
// posted row; RecordCount follows; what the data set shows is what a second query reads.
function Listed(Q: TvdSQLiteQuery): string;
var
  L: TStringList;
  I: Integer;
begin
  L := TStringList.Create;
  Q.First;
  while not Q.EndOfRows do
  begin
    L.Add(Q.FieldText('k') + ' ' + Q.FieldText('v'));
    Q.Next;
  end;
  L.Sort;
  Result := '';
  for I := 0 to L.Count - 1 do
  begin
    if I > 0 then
      Result := Result + ' | ';
    Result := Result + L[I];
  end;
  L.Free;
end;

procedure Check(Q: TvdSQLiteQuery; S: string);
var
  R: TvdSQLiteQuery;
  Shown, Held: string;
begin
  ShowMessage('on ' + Q.FieldText('k') + ' ' + Q.FieldText('v') + ', ' + IntToStr(Q.RecordCount) + ' rows');
  R := Vandrel.DBSQLiteQueryWith(S);
  R.Open;
  Shown := Listed(Q);
  Held := Listed(R);
  if Shown = Held then
    ShowMessage('shown as held: ' + Shown)
  else
    ShowMessage('shown: ' + Shown + ' / held: ' + Held);
end;

var
  Q: TvdSQLiteQuery;
begin
  Vandrel.DBSQLiteConnect('replaced.db', '');
  Vandrel.DBSQLiteExec('drop table if exists tags');
  Vandrel.DBSQLiteExec('create table tags(k text primary key, v text unique on conflict replace) without rowid');
  Vandrel.DBSQLiteExec('insert into tags values (''a'', ''red''), (''b'', ''green''), (''c'', ''blue'')');

  // A row inserted before the current one takes its colour: the current row is replaced.
  Q := Vandrel.DBSQLiteQueryWith('select k, v from tags order by k');
  Q.Open;
  Q.Next;
  Q.Insert;
  Q.FieldByName('k').AsString := 'n';
  Q.FieldByName('v').AsString := 'green';
  Q.Post;
  ShowMessage('row ' + IntToStr(Q.RecNo));
  Check(Q, 'select k, v from tags');
  // An edit takes the colour of the first row, which goes; the rest stay writable.
  Q.Last;
  Q.Edit;
  Q.FieldByName('v').AsString := 'red';
  Q.Post;
  ShowMessage('row ' + IntToStr(Q.RecNo));
  Check(Q, 'select k, v from tags');
  Q.First;
  Q.Edit;
  Q.FieldByName('v').AsString := 'grey';
  Q.Post;
  Check(Q, 'select k, v from tags');
end.
