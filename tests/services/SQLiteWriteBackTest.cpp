// A SQLite query's rows reach their table: posted edits and inserts and deleted rows are written
// as they happen, by the table's key or its rowid; a row that cannot be written raises and stays
// in edit. Parameters are bound values. Every case runs as a script on a database of its own.

#include "LegacyScriptHost.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// t has no key; k has an integer primary key. Dump emits one line per row of a query's "r".
const char *const kPrelude = R"(procedure Dump(S: string);
var R: TvdSQLiteQuery;
begin
  R := Vandrel.DBSQLiteQueryWith(S);
  R.Open;
  while not R.EndOfRows do
  begin
    Emit(R.FieldText('r'));
    R.NextRow;
  end;
end;

var Q, E: TvdSQLiteQuery;
begin
  Vandrel.DBSQLiteConnect('%1', '');
  Vandrel.DBSQLiteExec('create table t(a integer, b real, c text default ''dflt'')');
  Vandrel.DBSQLiteExec('insert into t values (1, 1, ''x''), (2, 2, ''y''), (3, 3, ''z'')');
  Vandrel.DBSQLiteExec('create table k(id integer primary key, name text not null)');
  Vandrel.DBSQLiteExec('insert into k values (10, ''ten''), (20, ''twenty'')');
)";

struct TCase {
    const char *name;
    const char *body;
    QStringList expected;
};

class SQLiteWriteBack : public LegacyScriptHost, public testing::WithParamInterface<TCase> {};

TEST_P(SQLiteWriteBack, Runs)
{
    QTemporaryDir dir;
    const QString source =
        QString::fromUtf8(kPrelude).arg(dir.filePath("w.db")) + QString::fromUtf8(GetParam().body) + "\nend.";
    EXPECT_EQ(Run(source), GetParam().expected);
}

const char *const kDumpT = "  Dump('select printf(''%s %s %s'', a, b, c) as r from t order by a');\n";

const TCase kCases[] = {
    {"EditAppendDeleteWithoutKey",
     R"(  Q := Vandrel.DBSQLiteQueryWith('select * from t order by a');
  Q.Open;
  Q.Edit;
  Q.FieldByName('b').AsFloat := 2.5;
  Q.Post;
  Q.Append;
  Q.FieldByName('a').AsInteger := 9;
  Q.Post;
  Emit(Q.FieldByName('c').AsString);
  Q.First;
  Q.Next;
  Q.Delete;
  Emit(Q.RecordCount);
  Dump('select printf(''%s %s %s'', a, b, c) as r from t order by a');)",
     {"dflt", "3", "1 2.5 x", "3 3.0 z", "9  dflt"}},
    {"EditTheKeyAndInsertWithAnAssignedKey",
     R"(  Q := Vandrel.DBSQLiteQueryWith('select id, name from k order by id');
  Q.Open;
  Q.Edit;
  Q.FieldByName('id').AsInteger := 11;
  Q.Post;
  Q.Append;
  Q.FieldByName('name').AsString := 'new';
  Q.Post;
  Emit(Q.FieldByName('id').AsInteger);
  Q.First;
  Q.Next;
  Q.Delete;
  Dump('select id || '' '' || name as r from k order by id');)",
     {"21", "11 ten", "21 new"}},
    {"AFailedInsertStaysInInsert",
     R"(  Q := Vandrel.DBSQLiteQueryWith('select id, name from k');
  Q.Open;
  Q.Append;
  Q.FieldByName('id').AsInteger := 30;
  try Q.Post; except Emit(LastExceptionMessage); end;
  Emit(Q.State);
  Q.FieldByName('name').AsString := 'thirty';
  Q.Post;
  Dump('select id || '' '' || name as r from k order by id');)",
     {"[SQLite] NOT NULL constraint failed: k.name", "3", "10 ten", "20 twenty", "30 thirty"}},
    {"RowsAlikeInTheColumnsHeldAreRefused",
     R"(  Vandrel.DBSQLiteExec('insert into t values (5, 5, ''p''), (5, 6, ''q'')');
  Q := Vandrel.DBSQLiteQueryWith('select a from t where a = 5');
  Q.Open;
  Q.Edit;
  Q.FieldByName('a').AsInteger := 6;
  try Q.Post; except Emit(LastExceptionMessage); end;
  Emit(Q.State);
  Q.Cancel;
  try Q.Delete; except Emit(LastExceptionMessage); end;
  Emit(Q.RecordCount);)",
     {"TvdSQLiteQuery: the row cannot be told apart from others of the table 't': the query holds neither its key "
      "nor all of its columns",
      "2",
      "TvdSQLiteQuery: the row cannot be told apart from others of the table 't': the query holds neither its key "
      "nor all of its columns",
      "2"}},
    {"AJoinIsRefusedAndStaysInEdit",
     R"(  Q := Vandrel.DBSQLiteQueryWith('select t.a, u.a as ua from t, t u where t.a = u.a order by t.a');
  Q.Open;
  Q.Edit;
  Q.FieldByName('a').AsInteger := 7;
  try Q.Post; except Emit(LastExceptionMessage); end;
  Emit(Q.State);
  Emit(Q.FieldByName('a').AsInteger);
  Q.Cancel;
  try Q.Delete; except Emit(LastExceptionMessage); end;
  Emit(Q.RecordCount);
  Q := Vandrel.DBSQLiteQueryWith('select t.a, k.name from t, k where k.id = t.a * 10');
  Q.Open;
  Q.Edit;
  Q.FieldByName('name').AsString := 'no';
  try Q.Post; except Emit(LastExceptionMessage); end;
  Dump('select printf(''%s %s %s'', a, b, c) as r from t order by a');)",
     {"TvdSQLiteQuery: the row cannot be written to the database: it joins tables", "2", "7",
      "TvdSQLiteQuery: the row cannot be written to the database: it joins tables", "3",
      "TvdSQLiteQuery: the row cannot be written to the database: its columns come from more than one table (t, k)",
      "1 1.0 x", "2 2.0 y", "3 3.0 z"}},
    {"AComputedColumnOrAViewIsRefused",
     R"(  Q := Vandrel.DBSQLiteQueryWith('select a, b * 2 as d from t');
  Q.Open;
  Q.Edit;
  Q.FieldByName('a').AsInteger := 7;
  try Q.Post; except Emit(LastExceptionMessage); end;
  Vandrel.DBSQLiteExec('create view v as select a, b from t');
  Q := Vandrel.DBSQLiteQueryWith('select * from v');
  Q.Open;
  Q.Edit;
  Q.FieldByName('a').AsInteger := 7;
  try Q.Post; except Emit(LastExceptionMessage); end;
  Q := Vandrel.DBSQLiteQueryWith('select a from t union select id from k');
  Q.Open;
  try Q.Delete; except Emit(LastExceptionMessage); end;)",
     {"TvdSQLiteQuery: the row cannot be written to the database: its column 'd' is not a column of a table",
      "TvdSQLiteQuery: the row cannot be written to the database: it reads the view 'v'",
      "TvdSQLiteQuery: the row cannot be written to the database: it is not a query of one table"}},
    {"ARowGoneMeanwhileIsNotWritten",
     R"(  Q := Vandrel.DBSQLiteQueryWith('select * from t order by a');
  Q.Open;
  Vandrel.DBSQLiteExec('delete from t where a = 1');
  Q.Edit;
  Q.FieldByName('b').AsFloat := 7;
  try Q.Post; except Emit(LastExceptionMessage); end;)",
     {"TvdSQLiteQuery: the row is no longer in the table 't' as it was read"}},
    {"NamesThatNeedQuoting",
     R"(  Vandrel.DBSQLiteExec('create table "odd ""t""" ("my col" text, "x;y" integer)');
  Vandrel.DBSQLiteExec('insert into "odd ""t""" values (''one'', 1)');
  Q := Vandrel.DBSQLiteQueryWith('select * from "odd ""t"""');
  Q.Open;
  Q.Edit;
  Q.FieldByName('my col').AsString := 'won''t';
  Q.Post;
  Q.Append;
  Q.FieldByName('x;y').AsInteger := 2;
  Q.Post;
  Dump('select printf(''%s %s'', "my col", "x;y") as r from "odd ""t""" order by "x;y"');)",
     {"won't 1", " 2"}},
    {"ParametersAreBoundValues",
     R"(  Q := Vandrel.DBSQLiteQueryWith('select c from t where c = :c or a = :A or c = '':no''');
  Emit(Q.Params.Count);
  Emit(Q.Params[1].Name);
  try Q.Open; except Emit(LastExceptionMessage); end;
  Q.ParamByName('C').AsString := 'x'' or ''1''=''1';
  try Q.Open; except Emit(LastExceptionMessage); end;
  Q.ParamValues['a'] := 2;
  Q.Open;
  Emit(Q.RecordCount);
  Emit(Q.FieldText('c'));
  Q.ParamByName('a').Clear;
  Q.Close;
  Q.Open;
  Emit(Q.RecordCount);
  try Q.ParamByName('nope'); except Emit(LastExceptionMessage); end;
  E := Vandrel.DBSQLiteQueryWith('insert into t(a, c) values (:a, :c)');
  E.ParamByName('a').AsInteger := 7;
  E.ParamByName('c').AsString := 'it''s; drop table t';
  E.Exec;
  E.SQL.Text := 'delete from t where a < :limit';
  Emit(E.Params.Count);
  Emit(E.Params[0].Name);
  E.ParamValues['limit'] := 3;
  E.Exec;
  Dump('select printf(''%s %s %s'', a, b, c) as r from t order by a');)",
     {"2", "A", "TvdSQLiteQuery: the parameter ':c' has no value", "TvdSQLiteQuery: the parameter ':A' has no value",
      "1", "y", "0", "Parameter 'nope' not found", "1", "limit", "3 3.0 z", "7  it's; drop table t"}},
};

INSTANTIATE_TEST_SUITE_P(Cases, SQLiteWriteBack, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<TCase> &info) { return std::string(info.param.name); });

} // namespace
