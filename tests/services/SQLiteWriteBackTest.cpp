// A SQLite query's rows reach their table: posted edits and inserts and deleted rows are written
// as they happen, each to the row it was read from (its rowid, or the key of a table without
// rowids); a row that cannot be written raises and stays in edit. Parameters are bound values,
// column kinds follow the declared types, dates are ISO text. Every case runs as a script on a
// database of its own.

#include "LegacyScriptHost.h"

#include <QProcess>
#include <QStandardPaths>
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

// One script case, shared by the first three suites of this file. The suite's prelude ends inside
// an open begin block, the body goes on in it, and the test closes it with "end."; a body
// therefore holds statements only and works with the variables and routines its prelude declares
// (Q, in two of the preludes E, and Dump, Rows or Check).
struct TCase {
    // Becomes the last part of the test's name, so it has to be unique within its table and made
    // of letters, digits or underscores, which is what GoogleTest accepts there. Two tables may
    // use the same name, since the suite's name sets them apart.
    const char *name;
    // SQL sits inside Pascal string literals, so each of its single quotes is doubled, while
    // double quotes pass as they are. In ParametersAreBoundValues the literal 'x'' or ''1''=''1'
    // is the value x' or '1'='1: bound as a value it equals no c, so only a = 2 finds a row and
    // RecordCount is 1. The ':no' of that query stands inside an SQL string and is no parameter,
    // which is why Params.Count is 2.
    const char *body;
    // One entry for each Emit that runs, in order, with numbers and booleans as their text.
    // Emit(Q.State) gives the ordinal of the data set's state: 1 is browse, 2 edit, 3 insert. A
    // NULL prints as nothing through SQLite's printf, so "9  dflt" is a row with a = 9, an empty b
    // between two spaces, and the default of c.
    QStringList expected;
};

// Every case starts from the tables kPrelude fills: t with a = 1, 2, 3 and a default for c, and k
// with the keys 10 and 20. WithParamInterface adds only GetParam; the testing::Test base that
// TEST_P needs has to come through LegacyScriptHost.
class SQLiteWriteBack : public LegacyScriptHost, public testing::WithParamInterface<TCase> {};

// Runs once for each entry of kCases, each time on a newly made database file, so a case may
// delete rows of t or put a trigger on it without another case seeing that.
TEST_P(SQLiteWriteBack, Runs)
{
    // Its destructor removes the directory together with w.db, so it has to be declared before the
    // script runs and stay alive until Run has returned.
    QTemporaryDir dir;
    // arg replaces %1 in the prelude before the body is appended, so the percent signs of a body,
    // such as those of printf('%s %s %s'), are never looked at. Applying arg to the joined text
    // would make any %1 or %2 in a body a place marker too.
    const QString source =
        QString::fromUtf8(kPrelude).arg(dir.filePath("w.db")) + QString::fromUtf8(GetParam().body) + "\nend.";
    // The lists are compared whole, so an Emit too many, too few or out of order fails the case.
    // That also covers errors that do not come: "try Q.Post; except Emit(LastExceptionMessage);
    // end;" emits nothing when the Post succeeds, and the entry for the message is then absent.
    // The wording of each message is part of what is checked.
    EXPECT_EQ(Run(source), GetParam().expected);
}

const char *const kDumpT = "  Dump('select printf(''%s %s %s'', a, b, c) as r from t order by a');\n";

// In the first case row 1 gets b = 2.5, a row with a = 9 is appended and row 2 deleted: 3 + 1 - 1
// leaves RecordCount 3. In the second, key 10 becomes 11 and the appended row gets 21, one above
// the highest key 20. RowsAlikeInTheColumnsHeldAreToldApart has two rows with a = 5 that differ
// only in b and c, which the query does not select: the edit turns the first into 6 and the Delete
// takes the second, leaving "6 5.0 p". Finding rows by a alone would have changed both with the
// first Post.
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
    {"RowsAlikeInTheColumnsHeldAreToldApart",
     R"(  Vandrel.DBSQLiteExec('insert into t values (5, 5, ''p''), (5, 6, ''q'')');
  Q := Vandrel.DBSQLiteQueryWith('select a from t where a = 5 order by b');
  Q.Open;
  Q.Edit;
  Q.FieldByName('a').AsInteger := 6;
  Q.Post;
  Q.Next;
  Q.Delete;
  Emit(Q.RecordCount);
  Dump('select printf(''%s %s %s'', a, b, c) as r from t where a > 3 order by a');)",
     {"1", "6 5.0 p"}},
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
  try Q.Post; except Emit(LastExceptionMessage); end;
  Emit(Q.State);
  Q.Cancel;
  try Q.Delete; except Emit(LastExceptionMessage); end;
  Emit(Q.RecordCount);
  Vandrel.DBSQLiteExec('create trigger t_keep before delete on t begin select raise(ignore); end');
  Q.Next;
  try Q.Delete; except Emit(LastExceptionMessage); end;
  Emit(Q.RecordCount);)",
     {"TvdSQLiteQuery: the row was not written to the table 't': it is no longer in the table", "2",
      "TvdSQLiteQuery: the row was not deleted from the table 't': it is no longer in the table", "3",
      "TvdSQLiteQuery: the row was not deleted from the table 't': the database left it as it was (a trigger "
      "ignored the change)",
      "3"}},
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

// The lambda replaces GoogleTest's running numbers with the case's name, so a failure reads
// Cases/SQLiteWriteBack.Runs/NamesThatNeedQuoting and --gtest_filter can pick one case by it. A
// new entry in kCases becomes a test without any change here.
INSTANTIATE_TEST_SUITE_P(Cases, SQLiteWriteBack, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<TCase> &info) { return std::string(info.param.name); });

// The rows a query writes are the rows it read, and what it writes is what the script set: each
// case shows its table before and after through a second query ("before: ..." and "after: ...",
// rows joined by " | ").
const char *const kIdentityPrelude = R"(function Rows(S: string): string;
var R: TvdSQLiteQuery;
begin
  Result := '';
  R := Vandrel.DBSQLiteQueryWith(S);
  R.Open;
  while not R.EndOfRows do
  begin
    if Result <> '' then Result := Result + ' | ';
    Result := Result + R.FieldText('r');
    R.NextRow;
  end;
end;

var Q, E: TvdSQLiteQuery;
begin
  Vandrel.DBSQLiteConnect('%1', '');
)";

// kIdentityPrelude only connects and makes no tables, because the shape of the table (its key, its
// rowid, its triggers) is what these cases vary; each body creates its own. Rows returns all rows
// as one string, an empty one for no rows, so a whole table takes a single expected entry. It
// opens a query of its own and so shows what the database holds, not what Q has in its fields.
class SQLiteRowIdentity : public LegacyScriptHost, public testing::WithParamInterface<TCase> {};

// TEST_P ties a test to one fixture class, so cases that need another prelude get a class and a
// test body of their own. Apart from the prelude and the file name the steps are those of
// SQLiteWriteBack.
TEST_P(SQLiteRowIdentity, Runs)
{
    // Has to outlive Run, because i.db lies inside it and goes with it.
    QTemporaryDir dir;
    // The %1 stands inside a Pascal string literal, so the path reaches DBSQLiteConnect as its
    // first argument. Q and E are declared in the prelude, which lets a body assign Q a new query
    // once it is done with one table and go on with the next.
    const QString source =
        QString::fromUtf8(kIdentityPrelude).arg(dir.filePath("i.db")) + QString::fromUtf8(GetParam().body) + "\nend.";
    // Where a case emits a "before" entry, it pins the starting rows, so a difference in "after"
    // alone points to the write and not to the setup. The order of "after" can differ from the
    // order read: SQLite's default text order puts capitals before small letters, so editing y to
    // Y gives "5 Y | - x" when the rows are listed by v.
    EXPECT_EQ(Run(source), GetParam().expected);
}

// In AnEditedKeyIsFollowed the second edit has to find the row after its key changed. In ka, key 1
// becomes 7 and the rowid with it, so the next edit must look for 7. In kd, k goes from 10 to 2
// while the rowid stays 1; taking the new key for a rowid would hit the other row, whose rowid is
// 2, but the result is "1 2 A | 2 20 b". In the date case 0.55 of a day is 13.2 hours, hence
// 13:12:00, and the update with at < '2024-03-01' then reaches row 2 only.
const TCase kIdentityCases[] = {
    // A primary key of a table with rowids may be NULL in many rows: the rowid tells them apart.
    {"NullKeysAreNotOneRow",
     R"(  Vandrel.DBSQLiteExec('create table p(k text primary key, v text)');
  Vandrel.DBSQLiteExec('insert into p values (null, ''a''), (null, ''b''), (''x'', ''c'')');
  Vandrel.DBSQLiteExec('create table p2(k1 integer, k2 text, v text, primary key (k1, k2))');
  Vandrel.DBSQLiteExec('insert into p2 values (1, null, ''a''), (1, null, ''b'')');
  Emit('before: ' + Rows('select ifnull(k, ''-'') || '' '' || v as r from p order by v'));
  Q := Vandrel.DBSQLiteQueryWith('select k, v from p order by v');
  Q.Open;
  Q.Edit;
  Q.FieldByName('v').AsString := 'A';
  Q.Post;
  Q.Next;
  Q.Delete;
  Emit('after: ' + Rows('select ifnull(k, ''-'') || '' '' || v as r from p order by v'));
  Q := Vandrel.DBSQLiteQueryWith('select * from p2 order by v');
  Q.Open;
  Q.Edit;
  Q.FieldByName('v').AsString := 'A';
  Q.Post;
  Q.Next;
  Q.Delete;
  Emit('after: ' + Rows('select k1 || '' '' || ifnull(k2, ''-'') || '' '' || v as r from p2'));)",
     {"before: - a | - b | x c", "after: - A | x c", "after: 1 - A"}},
    // A column of the table called rowid is not the row's identity.
    {"AColumnNamedRowidIsNotTheIdentity",
     R"(  Vandrel.DBSQLiteExec('create table r(rowid integer, v text)');
  Vandrel.DBSQLiteExec('insert into r values (7, ''a''), (7, ''b'')');
  Emit('before: ' + Rows('select rowid || '' '' || v as r from r order by v'));
  Q := Vandrel.DBSQLiteQueryWith('select * from r order by 2');
  Q.Open;
  Q.Edit;
  Q.FieldByName('v').AsString := 'A';
  Q.Post;
  Q.Last;
  Q.Delete;
  Emit('after: ' + Rows('select rowid || '' '' || v as r from r order by v'));
  Vandrel.DBSQLiteExec('create table r3(rowid text, _rowid_ text, oid text, k integer primary key desc, v text)');
  Vandrel.DBSQLiteExec('insert into r3 values (''a'', ''b'', ''c'', null, ''x''), (''a'', ''b'', ''c'', 5, ''y'')');
  Q := Vandrel.DBSQLiteQueryWith('select * from r3 order by v');
  Q.Open;
  Q.Edit;
  Q.FieldByName('v').AsString := 'X';
  try Q.Post; except Emit(LastExceptionMessage); end;
  Q.Cancel;
  Q.Next;
  Q.Edit;
  Q.FieldByName('v').AsString := 'Y';
  Q.Post;
  Emit('after: ' + Rows('select ifnull(k, ''-'') || '' '' || v as r from r3 order by v'));)",
     {"before: 7 a | 7 b", "after: 7 A",
      "TvdSQLiteQuery: the row was not written to the table 'r3': its key has no value, so it cannot be told from "
      "other rows",
      "after: 5 Y | - x"}},
    // An edited key is followed to where the row is now: an integer primary key that is the
    // rowid moves the row, one declared DESC (not the rowid) leaves it where it was.
    {"AnEditedKeyIsFollowed",
     R"(  Vandrel.DBSQLiteExec('create table ka(k integer primary key, v text)');
  Vandrel.DBSQLiteExec('create table kd(k integer primary key desc, v text)');
  Vandrel.DBSQLiteExec('insert into ka values (1, ''a''), (2, ''b'')');
  Vandrel.DBSQLiteExec('insert into kd values (10, ''a''), (20, ''b'')');
  Emit('before: ' + Rows('select rowid || '' '' || k || '' '' || v as r from kd order by v'));
  Q := Vandrel.DBSQLiteQueryWith('select k, v from ka order by v');
  Q.Open;
  Q.Edit;
  Q.FieldByName('k').AsString := '7';
  Q.Post;
  Q.Edit;
  Q.FieldByName('v').AsString := 'A';
  Q.Post;
  Emit('after: ' + Rows('select rowid || '' '' || k || '' '' || v as r from ka order by v'));
  Q := Vandrel.DBSQLiteQueryWith('select k, v from kd order by v');
  Q.Open;
  Q.Edit;
  Q.FieldByName('k').AsInteger := 2;
  Q.Post;
  Emit(Q.FieldByName('v').AsString);
  Q.Edit;
  Q.FieldByName('v').AsString := 'A';
  Q.Post;
  Emit('after: ' + Rows('select rowid || '' '' || k || '' '' || v as r from kd order by v'));)",
     {"before: 1 10 a | 2 20 b", "after: 7 7 A | 2 2 b", "a", "after: 1 2 A | 2 20 b"}},
    // A key without a declared type keeps the kind it was stored in: 1 and '1' are two rows,
    // with rowids and without.
    {"AnUntypedKeyIsBoundAsItWasStored",
     R"(  Vandrel.DBSQLiteExec('create table u(k primary key, v text)');
  Vandrel.DBSQLiteExec('insert into u values (1, ''int''), (''1'', ''text'')');
  Vandrel.DBSQLiteExec('create table w(k primary key, v text) without rowid');
  Vandrel.DBSQLiteExec('insert into w values (1, ''int''), (''1'', ''text'')');
  Emit('before: ' + Rows('select typeof(k) || '' '' || v as r from w order by v'));
  Q := Vandrel.DBSQLiteQueryWith('select k, v from u order by v');
  Q.Open;
  Q.Edit;
  Q.FieldByName('v').AsString := 'INT';
  Q.Post;
  Emit('after: ' + Rows('select typeof(k) || '' '' || v as r from u order by v'));
  Q := Vandrel.DBSQLiteQueryWith('select k, v from w order by v');
  Q.Open;
  Q.Edit;
  Q.FieldByName('v').AsString := 'INT';
  Q.Post;
  Q.Next;
  Q.Delete;
  Q.Append;
  Q.FieldByName('k').AsString := '2';
  Q.FieldByName('v').AsString := 'two';
  Q.Post;
  Q.Edit;
  Q.FieldByName('v').AsString := 'TWO';
  Q.Post;
  Emit('after: ' + Rows('select typeof(k) || '' '' || v as r from w order by v'));)",
     {"before: integer int | text text", "after: integer INT | text text", "after: integer INT | text TWO"}},
    // An insert the database ignores is not posted; the row stays in insert and shows no
    // other row's values.
    {"AnIgnoredInsertIsNotPosted",
     R"(  Vandrel.DBSQLiteExec('create table g(id integer primary key, v text unique on conflict ignore)');
  Vandrel.DBSQLiteExec('insert into g values (1, ''dup'')');
  Vandrel.DBSQLiteExec('create table h(v text)');
  Vandrel.DBSQLiteExec('create trigger h_no before insert on h when new.v = ''no'' begin select raise(ignore); end');
  Vandrel.DBSQLiteExec('insert into h values (''first'')');
  Emit('before: ' + Rows('select id || '' '' || v as r from g'));
  Q := Vandrel.DBSQLiteQueryWith('select id, v from g');
  Q.Open;
  Q.Append;
  Q.FieldByName('v').AsString := 'dup';
  try Q.Post; except Emit(LastExceptionMessage); end;
  Emit(Q.State);
  Q.FieldByName('v').AsString := 'new';
  Q.Post;
  Emit(Q.FieldByName('id').AsInteger);
  Emit('after: ' + Rows('select id || '' '' || v as r from g'));
  Q := Vandrel.DBSQLiteQueryWith('select v from h');
  Q.Open;
  Q.Append;
  Q.FieldByName('v').AsString := 'no';
  try Q.Post; except Emit(LastExceptionMessage); end;
  Emit(Q.State);
  Q.Cancel;
  Q.First;
  Q.Edit;
  Q.FieldByName('v').AsString := 'edited';
  Q.Post;
  Emit('after: ' + Rows('select v as r from h'));)",
     {"before: 1 dup",
      "TvdSQLiteQuery: the row was not written to the table 'g': the database did not insert it (an ON CONFLICT "
      "IGNORE clause ignored it)",
      "3", "2", "after: 1 dup | 2 new",
      "TvdSQLiteQuery: the row was not written to the table 'h': the database did not insert it (a trigger ignored "
      "it)",
      "3", "after: edited"}},
    // A parameter's Value binds what it holds, as Params[i] and ParamValues do.
    {"AParameterValueBindsWhatItHolds",
     R"(  Vandrel.DBSQLiteExec('create table v5(n, tag text)');
  Emit('before: ' + Rows('select count(*) as r from v5'));
  E := Vandrel.DBSQLiteQueryWith('insert into v5 values (:n, :tag)');
  E.ParamByName('n').Value := 42;
  E.ParamByName('tag').Value := 'value';
  E.Exec;
  E.Params[0].Value := 4.5;
  E.Params[1].AsString := 'params';
  E.Exec;
  E.ParamValues['n'] := True;
  E.Exec;
  E.ParamValues['n'] := Null;
  E.Exec;
  E.ParamByName('n').AsInteger := 7;
  E.ParamByName('tag').AsFloat := 1.5;
  E.Exec;
  Emit('after: ' + Rows('select typeof(n) || '' '' || ifnull(n, ''-'') || '' '' || tag as r from v5 order by rowid'));)",
     {"before: 0",
      "after: integer 42 value | real 4.5 params | integer 1 params | null - params | integer 7 1.5"}},
    // Exec runs all of its statements or none.
    {"ExecWritesAllOrNothing",
     R"(  Vandrel.DBSQLiteExec('create table x6(a integer not null)');
  Emit('before: ' + Rows('select count(*) as r from x6'));
  E := Vandrel.DBSQLiteQueryWith('insert into x6 values (1); insert into x6 values (:b)');
  try E.Exec; except Emit(LastExceptionMessage); end;
  try Vandrel.DBSQLiteExec('insert into x6 values (2); insert into x6 values (null)'); except Emit(LastExceptionMessage); end;
  Emit('after: ' + Rows('select count(*) as r from x6'));
  E.ParamByName('b').AsInteger := 3;
  E.Exec;
  Vandrel.DBSQLiteExec('begin; insert into x6 values (4); commit');
  Emit('after: ' + Rows('select a as r from x6 order by a'));)",
     {"before: 0", "TvdSQLiteQuery: the parameter ':b' has no value", "[SQLite] NOT NULL constraint failed: x6.a",
      "after: 0", "after: 1 | 3 | 4"}},
    // Keyless rows are found by their rowid, not by values bound back converted.
    {"KeylessRowsWithValuesThatConvertAreFound",
     R"(  Vandrel.DBSQLiteExec('create table b7(flag boolean, n, v text)');
  Vandrel.DBSQLiteExec('insert into b7 values (2, 1, ''a''), (-1, 2.5, ''b'')');
  Emit('before: ' + Rows('select flag || '' '' || n || '' '' || v as r from b7 order by v'));
  Q := Vandrel.DBSQLiteQueryWith('select * from b7 order by v');
  Q.Open;
  Emit(Q.FieldByName('flag').AsBoolean);
  Q.Edit;
  Q.FieldByName('v').AsString := 'A';
  Q.Post;
  Q.Next;
  Q.Edit;
  Q.FieldByName('v').AsString := 'B';
  Q.Post;
  Q.Delete;
  Emit('after: ' + Rows('select flag || '' '' || n || '' '' || v as r from b7 order by v'));)",
     {"before: 2 1 a | -1 2.5 b", "True", "after: 2 1 A"}},
    // A column's kind comes from its declared type, whatever rows are read.
    {"KindsComeFromTheDeclaredTypes",
     R"(  Vandrel.DBSQLiteExec('create table n8(price numeric(10,2), qty integer, ok boolean, note varchar(10), pic blob)');
  Vandrel.DBSQLiteExec('insert into n8 values (10, 1, 1, ''x'', x''00''), (10.5, ''many'', 0, 5, null)');
  Emit('before: ' + Rows('select typeof(price) || '' '' || price as r from n8'));
  Q := Vandrel.DBSQLiteQueryWith('select price from n8');
  Q.Open;
  Emit(Vandrel.DBDatasetGetAsJSON(Q));
  Q := Vandrel.DBSQLiteQueryWith('select price from n8 where price > 10');
  Q.Open;
  Emit(Vandrel.DBDatasetGetAsJSON(Q));
  Q := Vandrel.DBSQLiteQueryWith('select * from n8 where price = 10');
  Q.Open;
  Emit(Q.FieldByName('price').ClassName + ' ' + Q.FieldByName('qty').ClassName + ' ' + Q.FieldByName('ok').ClassName
    + ' ' + Q.FieldByName('note').ClassName + ' ' + Q.FieldByName('pic').ClassName);
  Q := Vandrel.DBSQLiteQueryWith('select qty, note, price * 2 as twice from n8 order by price');
  Q.Open;
  Q.Last;
  Emit(Q.FieldByName('qty').AsString + ' ' + Q.FieldByName('note').AsString);
  Emit(Vandrel.DBDatasetGetAsJSON(Q));
  Q := Vandrel.DBSQLiteQueryWith('select price from n8 order by price');
  Q.Open;
  Q.Edit;
  Q.FieldByName('price').AsFloat := 12.25;
  Q.Post;
  Emit('after: ' + Rows('select typeof(price) || '' '' || price as r from n8 order by price'));)",
     {"before: integer 10 | real 10.5", R"([{"price":10},{"price":10.5}])", R"([{"price":10.5}])",
      "TFloatField TLargeintField TBooleanField TWideStringField TBlobField", "many 5",
      R"([{"qty":1,"note":"x","twice":20},{"qty":"many","note":"5","twice":21}])", "after: real 10.5 | real 12.25"}},
    // Dates and times read and write ISO text; a text that is no date stays text.
    {"DatesReadAndWriteISOText",
     R"(  Vandrel.DBSQLiteExec('create table d9(id integer primary key, at datetime, day date, tm time, note text)');
  Vandrel.DBSQLiteExec('insert into d9 values (1, ''2024-03-14 15:30:45'', ''2024-03-14'', ''15:30'', ''x''), (2, ''soon'', null, null, ''y'')');
  Emit('before: ' + Rows('select id || '' '' || at || '' '' || ifnull(day, ''-'') || '' '' || ifnull(tm, ''-'') as r from d9'));
  Q := Vandrel.DBSQLiteQueryWith('select * from d9 order by id');
  Q.Open;
  Emit(Q.FieldByName('at').ClassName + ' ' + Q.FieldByName('day').ClassName + ' ' + Q.FieldByName('tm').ClassName);
  Emit(FormatDateTime('yyyy-mm-dd hh:nn:ss', Q.FieldByName('at').AsDateTime));
  Emit(Vandrel.DBDatasetGetAsJSON(Q));
  Q.Edit;
  Q.FieldByName('at').AsDateTime := EncodeDate(2024, 3, 15) + EncodeTime(8, 0, 0, 0);
  Q.FieldByName('day').AsDateTime := EncodeDate(2024, 3, 16);
  Q.FieldByName('tm').AsDateTime := EncodeTime(9, 5, 0, 250);
  Q.Post;
  Q.Next;
  Emit(Q.FieldByName('at').AsString);
  try Emit(Q.FieldByName('at').AsDateTime); except Emit(LastExceptionMessage); end;
  Q.Edit;
  Q.FieldByName('at').Value := EncodeDate(2024, 2, 29) + 0.55;
  Q.Post;
  E := Vandrel.DBSQLiteQueryWith('update d9 set note = :n where at < :when');
  E.ParamValues['when'] := EncodeDate(2024, 3, 1);
  E.ParamByName('n').AsString := 'early';
  E.Exec;
  E := Vandrel.DBSQLiteQueryWith('select count(*) as r from d9 where day = :d or tm = :t');
  E.ParamByName('d').AsDate := EncodeDate(2024, 3, 16);
  E.ParamByName('t').AsTime := EncodeTime(9, 5, 0, 250);
  E.Open;
  Emit(E.FieldText('r'));
  Emit('after: ' + Rows('select id || '' '' || at || '' '' || ifnull(day, ''-'') || '' '' || ifnull(tm, ''-'') || '' '' || date(at) || '' '' || note as r from d9 order by at'));)",
     {"before: 1 2024-03-14 15:30:45 2024-03-14 15:30 | 2 soon - -", "TDateTimeField TDateField TTimeField",
      "2024-03-14 15:30:45",
      R"([{"id":1,"at":"2024-03-14 15:30:45","day":"2024-03-14","tm":"15:30:00","note":"x"},)"
      R"({"id":2,"at":"soon","day":null,"tm":null,"note":"y"}])",
      "soon", "Field 'at': 'soon' is not a valid date and time value", "1",
      "after: 2 2024-02-29 13:12:00 - - 2024-02-29 early | 1 2024-03-15 08:00:00 2024-03-16 09:05:00.250 2024-03-15 x"}},
    // What a trigger does to a written row is read back.
    {"ATriggersChangeIsReadBack",
     R"(  Vandrel.DBSQLiteExec('create table a10(v text, stamp text)');
  Vandrel.DBSQLiteExec('create trigger a10_u after update of v on a10 begin update a10 set stamp = ''seen '' || new.v where rowid = new.rowid; end');
  Vandrel.DBSQLiteExec('create trigger a10_i after insert on a10 begin update a10 set stamp = ''new'' where rowid = new.rowid; end');
  Vandrel.DBSQLiteExec('insert into a10(v) values (''a'')');
  Emit('before: ' + Rows('select v || '' '' || stamp as r from a10'));
  Q := Vandrel.DBSQLiteQueryWith('select v, stamp from a10');
  Q.Open;
  Q.Edit;
  Q.FieldByName('v').AsString := 'b';
  Q.Post;
  Emit(Q.FieldByName('stamp').AsString);
  Q.Edit;
  Q.FieldByName('v').AsString := 'c';
  Q.Post;
  Q.Append;
  Q.FieldByName('v').AsString := 'd';
  Q.Post;
  Emit(Q.FieldByName('stamp').AsString);
  Emit('after: ' + Rows('select v || '' '' || stamp as r from a10 order by v'));)",
     {"before: a new", "seen b", "new", "after: c seen c | d new"}},
    // Rows of a query that cannot tell them apart are not written; a key held tells them apart.
    {"RowsWithoutIdentityAreRefused",
     R"(  Vandrel.DBSQLiteExec('create table s(a integer, b text)');
  Vandrel.DBSQLiteExec('insert into s values (1, ''x''), (1, ''x'')');
  Q := Vandrel.DBSQLiteQueryWith('select distinct a, b from s');
  Q.Open;
  Q.Edit;
  Q.FieldByName('b').AsString := 'y';
  try Q.Post; except Emit(LastExceptionMessage); end;
  Q := Vandrel.DBSQLiteQueryWith('select a from s group by a');
  Q.Open;
  try Q.Delete; except Emit(LastExceptionMessage); end;
  Vandrel.DBSQLiteExec('create table s2(id integer primary key, b text)');
  Vandrel.DBSQLiteExec('insert into s2 values (1, ''x'')');
  Q := Vandrel.DBSQLiteQueryWith('select distinct id, b from s2');
  Q.Open;
  Q.Edit;
  Q.FieldByName('id').AsInteger := 5;
  Q.Post;
  Q.Edit;
  Q.FieldByName('b').AsString := 'moved';
  Q.Post;
  Emit('after: ' + Rows('select a || b as r from s') + ' / ' + Rows('select id || b as r from s2'));)",
     {"TvdSQLiteQuery: the row cannot be written to the database: its rows cannot be told apart: it reads distinct "
      "rows, and it does not hold the whole primary key of the table 's'",
      "TvdSQLiteQuery: the row cannot be written to the database: its rows cannot be told apart: it groups rows, and "
      "it does not hold the whole primary key of the table 's'",
      "after: 1x | 1x / 5moved"}},
};

// The prefix Cases can be used again because it only has to be unique within one suite: these
// tests are named Cases/SQLiteRowIdentity.Runs/ followed by the case, and do not clash with those
// of SQLiteWriteBack.
INSTANTIATE_TEST_SUITE_P(Cases, SQLiteRowIdentity, testing::ValuesIn(kIdentityCases),
                         [](const testing::TestParamInfo<TCase> &info) { return std::string(info.param.name); });

// A row posted into a table with an ON CONFLICT REPLACE clause deletes the rows it collides
// with: they leave the data set with the Post, the cursor stays on the posted row, RecordCount
// follows. Check emits where the cursor is and the rows the data set shows against those a
// second query reads ("shown as held: ..." when they are alike); every table has k and v.
const char *const kReplacePrelude = R"(function Listed(Q: TvdSQLiteQuery): string;
var L: TStringList; I: Integer;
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
    if I > 0 then Result := Result + ' | ';
    Result := Result + L[I];
  end;
  L.Free;
end;

procedure Check(Q: TvdSQLiteQuery; S: string);
var R: TvdSQLiteQuery; Shown, Held: string;
begin
  Emit('on ' + Q.FieldText('k') + ' ' + Q.FieldText('v') + ', ' + IntToStr(Q.RecordCount) + ' rows');
  R := Vandrel.DBSQLiteQueryWith(S);
  R.Open;
  Shown := Listed(Q);
  Held := Listed(R);
  if Shown = Held then Emit('shown as held: ' + Shown) else Emit('shown: ' + Shown + ' / held: ' + Held);
end;

var Q: TvdSQLiteQuery;
begin
  Vandrel.DBSQLiteConnect('%1', '');
)";

// Check emits the cursor's row and RecordCount first, because Listed then walks Q from First to
// the end and leaves it there. A body that goes on with the same Q after a Check therefore has to
// move to a row (First, Last) before it edits, and has to read RecNo before the Check. Listed
// sorts its lines, so the data set and the second query are compared as sets of rows: a posted row
// may stand elsewhere in the data set than the table's order would put it.
class SQLiteReplacedRows : public LegacyScriptHost, public testing::WithParamInterface<TCase> {};

// In the first case an appended 'b' takes key 4 and pushes out row 2, so the count goes 3 + 1 - 1
// = 3. Editing row 1 to 'c' then pushes out row 3 and adds nothing, which leaves 2 rows, "1 c | 4
// b". The last edit, to 'z', collides with nothing and keeps the count at 2. An insert that
// replaces one row thus leaves RecordCount as it was, and an edit that replaces one lowers it by
// one.
TEST_P(SQLiteReplacedRows, Runs)
{
    // Holds r.db and removes it at the end of the test, so it has to stay alive while the script
    // runs.
    QTemporaryDir dir;
    // This prelude declares Q alone, with no E, and its Check takes the data set and the text of
    // the query to compare it with. Both have to offer the columns k and v, which Listed reads by
    // name; a further column such as n in the two-column case may be held but is not compared.
    const QString source =
        QString::fromUtf8(kReplacePrelude).arg(dir.filePath("r.db")) + QString::fromUtf8(GetParam().body) + "\nend.";
    // TheRowTheCursorCameFrom also checks positions. From 1 a, 2 b, 3 c with the cursor on the
    // second row, Insert puts the new row before 2 b and the Post removes 2 b, so the posted 4 b
    // is at RecNo 2, between 1 a and 3 c. Last then goes to 3 c at RecNo 3; editing it to 'a'
    // removes 1 a in front of it, so the same row moves up to RecNo 2, and Next from there reaches
    // the end.
    EXPECT_EQ(Run(source), GetParam().expected);
}

// Each kind of conflict, an insert (Append, or Insert before the current row) and an edit.
const TCase kReplaceCases[] = {
    {"AUniqueColumnOfARowidAliasTable",
     R"(  Vandrel.DBSQLiteExec('create table u(k integer primary key, v text unique on conflict replace)');
  Vandrel.DBSQLiteExec('insert into u values (1, ''a''), (2, ''b''), (3, ''c'')');
  Q := Vandrel.DBSQLiteQueryWith('select k, v from u order by k');
  Q.Open;
  Q.Append;
  Q.FieldByName('v').AsString := 'b';
  Q.Post;
  Check(Q, 'select k, v from u');
  Q.First;
  Q.Edit;
  Q.FieldByName('v').AsString := 'c';
  Q.Post;
  Check(Q, 'select k, v from u');
  Q.Last;
  Q.Edit;
  Q.FieldByName('v').AsString := 'z';
  Q.Post;
  Check(Q, 'select k, v from u');)",
     {"on 4 b, 3 rows", "shown as held: 1 a | 3 c | 4 b", "on 1 c, 2 rows", "shown as held: 1 c | 4 b", "on 4 z, 2 rows",
      "shown as held: 1 c | 4 z"}},
    {"AnIntegerPrimaryKey",
     R"(  Vandrel.DBSQLiteExec('create table r(k integer primary key on conflict replace, v text)');
  Vandrel.DBSQLiteExec('insert into r values (1, ''a''), (2, ''b''), (3, ''c'')');
  Q := Vandrel.DBSQLiteQueryWith('select k, v from r order by k');
  Q.Open;
  Q.Append;
  Q.FieldByName('k').AsInteger := 1;
  Q.FieldByName('v').AsString := 'new';
  Q.Post;
  Check(Q, 'select k, v from r');
  Q.First;
  Q.Next;
  Q.Edit;
  Q.FieldByName('k').AsInteger := 2;
  Q.Post;
  Check(Q, 'select k, v from r');)",
     {"on 1 new, 3 rows", "shown as held: 1 new | 2 b | 3 c", "on 2 c, 2 rows", "shown as held: 1 new | 2 c"}},
    {"APrimaryKeyOfATableWithoutRowids",
     R"(  Vandrel.DBSQLiteExec('create table w(k text primary key on conflict replace, v text) without rowid');
  Vandrel.DBSQLiteExec('insert into w values (''a'', ''1''), (''b'', ''2''), (''c'', ''3'')');
  Q := Vandrel.DBSQLiteQueryWith('select k, v from w order by k');
  Q.Open;
  Q.Append;
  Q.FieldByName('k').AsString := 'a';
  Q.FieldByName('v').AsString := 'new';
  Q.Post;
  Check(Q, 'select k, v from w');
  Q.First;
  Q.Next;
  Q.Edit;
  Q.FieldByName('k').AsString := 'b';
  Q.Post;
  Check(Q, 'select k, v from w');)",
     {"on a new, 3 rows", "shown as held: a new | b 2 | c 3", "on b 3, 2 rows", "shown as held: a new | b 3"}},
    {"ATwoColumnConstraintOfATableWithoutKey",
     R"(  Vandrel.DBSQLiteExec('create table p(k text, v text, n integer, unique (k, v) on conflict replace)');
  Vandrel.DBSQLiteExec('insert into p values (''x'', ''1'', 1), (''x'', ''2'', 2), (''y'', ''1'', 3)');
  Q := Vandrel.DBSQLiteQueryWith('select k, v, n from p order by n');
  Q.Open;
  Q.Append;
  Q.FieldByName('k').AsString := 'x';
  Q.FieldByName('v').AsString := '2';
  Q.Post;
  Check(Q, 'select k, v from p');
  Q.First;
  Q.Edit;
  Q.FieldByName('k').AsString := 'y';
  Q.Post;
  Check(Q, 'select k, v from p');)",
     {"on x 2, 3 rows", "shown as held: x 1 | x 2 | y 1", "on y 1, 2 rows", "shown as held: x 2 | y 1"}},
    {"ACollationThatIgnoresCase",
     R"(  Vandrel.DBSQLiteExec('create table c(k integer primary key, v text collate nocase unique on conflict replace)');
  Vandrel.DBSQLiteExec('insert into c values (1, ''abc''), (2, ''def'')');
  Q := Vandrel.DBSQLiteQueryWith('select k, v from c order by k');
  Q.Open;
  Q.Append;
  Q.FieldByName('v').AsString := 'ABC';
  Q.Post;
  Check(Q, 'select k, v from c');
  Q.First;
  Q.Edit;
  Q.FieldByName('v').AsString := 'Abc';
  Q.Post;
  Check(Q, 'select k, v from c');)",
     {"on 3 ABC, 2 rows", "shown as held: 2 def | 3 ABC", "on 2 Abc, 1 rows", "shown as held: 2 Abc"}},
    // The constraint is on a column the query does not hold: the insert collides through the
    // column's default.
    {"AConstraintOnAColumnNotRead",
     R"(  Vandrel.DBSQLiteExec('create table h(k integer primary key, v text, tag text default ''same'' unique on conflict replace)');
  Vandrel.DBSQLiteExec('insert into h values (1, ''a'', ''same''), (2, ''b'', ''other'')');
  Q := Vandrel.DBSQLiteQueryWith('select k, v from h order by k');
  Q.Open;
  Q.Append;
  Q.FieldByName('v').AsString := 'new';
  Q.Post;
  Check(Q, 'select k, v from h');)",
     {"on 3 new, 2 rows", "shown as held: 2 b | 3 new"}},
    // The row inserted before the current one replaces it; an edit replaces the row before.
    {"TheRowTheCursorCameFrom",
     R"(  Vandrel.DBSQLiteExec('create table u(k integer primary key, v text unique on conflict replace)');
  Vandrel.DBSQLiteExec('insert into u values (1, ''a''), (2, ''b''), (3, ''c'')');
  Q := Vandrel.DBSQLiteQueryWith('select k, v from u order by k');
  Q.Open;
  Q.Next;
  Q.Insert;
  Q.FieldByName('v').AsString := 'b';
  Q.Post;
  Emit(Q.RecNo);
  Check(Q, 'select k, v from u');
  Q.Last;
  Q.Edit;
  Q.FieldByName('v').AsString := 'a';
  Q.Post;
  Emit(Q.RecNo);
  Q.Next;
  Emit(Q.Eof);
  Check(Q, 'select k, v from u');)",
     {"2", "on 4 b, 3 rows", "shown as held: 1 a | 3 c | 4 b", "2", "True", "on 3 a, 2 rows", "shown as held: 3 a | 4 b"}},
    // The row replaced is not among those the query read, or a filter hides it.
    {"ARowTheDataSetDoesNotShow",
     R"(  Vandrel.DBSQLiteExec('create table u(k integer primary key, v text unique on conflict replace)');
  Vandrel.DBSQLiteExec('insert into u values (1, ''a''), (2, ''b''), (3, ''c'')');
  Q := Vandrel.DBSQLiteQueryWith('select k, v from u where v <> ''b'' order by k');
  Q.Open;
  Q.Append;
  Q.FieldByName('v').AsString := 'b';
  Q.Post;
  Check(Q, 'select k, v from u');
  Q := Vandrel.DBSQLiteQueryWith('select k, v from u order by k');
  Q.Open;
  Q.Filter := 'v <> ''a''';
  Q.Filtered := True;
  Q.Append;
  Q.FieldByName('v').AsString := 'a';
  Q.Post;
  Emit(Q.RecordCount);
  Q.Filtered := False;
  Check(Q, 'select k, v from u');)",
     {"on 4 b, 3 rows", "shown as held: 1 a | 3 c | 4 b", "3", "on 5 a, 3 rows", "shown as held: 3 c | 4 b | 5 a"}},
};

// In the filter case just above, the table holds 1 a, 3 c and 4 b when the filter hides 1 a.
// Appending 'a' replaces that hidden row, and RecordCount gives 3 while the filter is still on;
// had the hidden row stayed in the data set, it would come back once Filtered is False and Check
// would emit "shown: ... / held: ..." instead.
INSTANTIATE_TEST_SUITE_P(Cases, SQLiteReplacedRows, testing::ValuesIn(kReplaceCases),
                         [](const testing::TestParamInfo<TCase> &info) { return std::string(info.param.name); });

// What a post writes is what the table holds, and what the data set shows: DATE and TIME columns
// take their part of a value, a row the table does not hold after its write leaves the data set,
// a column read through two fields is written once. Each case reads its table back through a
// second query ("after: ..."), then through the sqlite3 program when it is installed.
struct THeldCase {
    // Follows the same rule as the name of a TCase: unique in its table, and only letters, digits
    // or underscores.
    const char *name;
    // Goes on in the begin block of kIdentityPrelude, so Rows, Q and E are at hand, and creates
    // its own tables. Those that cliSql reads have to be left in the file when the script ends. A
    // temp trigger such as c6_keep belongs to the script's connection and is not stored in the
    // file, so the sqlite3 program does not see it.
    const char *body;
    // The entry "2 p q" of TwoFieldsOverOneColumn is the state followed by both fields after the
    // refused Post: still in edit, with both values as they were set. Setting b to 'q' as well
    // ends the disagreement. On the appended row, clearing b is enough: the empty field does not
    // count against b2, and after the Post both show "v".
    QStringList expected;
    // Handed over as one argument. The output is compared as one text, so a query that returns
    // several rows needs an order by. In the date case typeof(d) adds what the printed value
    // cannot show: a column declared DATE has numeric affinity in SQLite, yet the ISO text is
    // stored as text.
    const char *cliSql;      // what the sqlite3 program reads from the database afterwards
    // Written in the program's default list format: columns joined by "|" and a newline after each
    // row, the last one included. "2|B\n3|c\n101|moved\n" is three rows of two columns.
    const char *cliExpected; // its lines
};

// A class of its own although it shares kIdentityPrelude with SQLiteRowIdentity: the parameter
// type is part of the fixture, and these cases carry the two extra fields for the sqlite3 program.
class SQLiteWrittenAsHeld : public LegacyScriptHost, public testing::WithParamInterface<THeldCase> {};

// Looks at each result from two sides. The script reads its tables back itself, and then another
// process opens the file, which can see only what has been committed to it. A write left in an
// open transaction could pass the first look and would fail the second.
TEST_P(SQLiteWrittenAsHeld, Runs)
{
    // Has to outlive the sqlite3 process as well as the script, since both open h.db inside it.
    QTemporaryDir dir;
    // Kept in a variable because the script and the command line below have to name the same file.
    const QString db = dir.filePath("h.db");
    const QString source = QString::fromUtf8(kIdentityPrelude).arg(db) + QString::fromUtf8(GetParam().body) + "\nend.";
    // An EXPECT, so the test goes on to the file after a mismatch; the two results together show
    // whether the table or only the script's view of it differs.
    EXPECT_EQ(Run(source), GetParam().expected);
    // findExecutable searches the PATH and returns an empty string when it finds nothing.
    // sqlcipher is preferred and sqlite3 is looked for only without it; either takes the database
    // and the SQL on its command line, so the rest of the test does not depend on which one was
    // found.
    QString cli = QStandardPaths::findExecutable(QStringLiteral("sqlcipher"));
    if (cli.isEmpty())
        cli = QStandardPaths::findExecutable(QStringLiteral("sqlite3"));
    // With neither program installed the test ends here and counts as passed or failed by the
    // script's output alone. It is not reported as skipped, because the first comparison has been
    // made.
    if (cli.isEmpty())
        return;
    QProcess program;
    // The arguments go to the program as a list, with no shell in between, so the spaces, commas
    // and parentheses of the SQL need no quoting. Given SQL on its command line, the program runs
    // it and exits instead of waiting for input.
    program.start(cli, {db, QString::fromUtf8(GetParam().cliSql)});
    // Returns false when the program could not be started as well as when 30 seconds have passed,
    // so there is no separate check of the start. An ASSERT, because without a finished run there
    // is no output to compare.
    ASSERT_TRUE(program.waitForFinished(30000));
    // An SQL error is printed on standard error, so checking it first shows the reason where the
    // comparison below would only show that rows are absent. QString() is null and compares equal
    // to an empty output.
    EXPECT_EQ(QString::fromUtf8(program.readAllStandardError()), QString());
    // Compares the output as it was read, without trimming, so an additional row or a lost final
    // newline fails too.
    EXPECT_EQ(QString::fromUtf8(program.readAllStandardOutput()), QString::fromUtf8(GetParam().cliExpected));
}

// In the date case EncodeDate(1850, 1, 2) is -18259 days from 1899-12-30, and adding 0.25 gives
// -18258.75. The fraction of a negative TDateTime counts forward from its whole day, so this is
// day -18258, 1850-01-03, at 18:00, and AsDate keeps that day. In the trigger case the appended
// 'gone' is deleted at once, leaving 3 rows with the cursor on c. The edit to 'moved' gives row 1
// the key 101: the data set drops to 2 rows, on b, while the table still holds "101 moved".
const THeldCase kHeldCases[] = {
    // A parameter given AsDate holds and writes the date alone, AsTime the time alone, AsDateTime
    // both, whatever the column; a DATE or TIME field writes its column's part of its value.
    {"DateAndTimeColumnsHoldTheirPart",
     R"(  Vandrel.DBSQLiteExec('create table d(id integer primary key, d date, t time, dt datetime)');
  E := Vandrel.DBSQLiteQueryWith('insert into d(d, t, dt) values (:d, :t, :dt)');
  E.ParamByName('d').AsDate := EncodeDate(2024, 3, 15) + EncodeTime(8, 30, 0, 0);
  E.ParamByName('t').AsTime := EncodeDate(2024, 3, 15) + EncodeTime(8, 30, 0, 0);
  E.ParamByName('dt').AsDateTime := EncodeDate(2024, 3, 15) + EncodeTime(8, 30, 0, 0);
  Emit(E.ParamByName('d').AsString + ' | ' + E.ParamByName('t').AsString + ' | ' + E.ParamByName('dt').AsString);
  Emit(FormatDateTime('yyyy-mm-dd hh:nn', E.ParamByName('d').AsDateTime));
  E.Exec;
  E.ParamByName('d').AsDateTime := EncodeDate(2024, 3, 15) + EncodeTime(8, 30, 0, 0);
  E.ParamByName('t').AsDate := EncodeDate(1850, 1, 2) + EncodeTime(6, 0, 0, 0);
  Emit(FormatDateTime('yyyy-mm-dd hh:nn', EncodeDate(1850, 1, 2) + EncodeTime(6, 0, 0, 0)) + ' -> ' + E.ParamByName('t').AsString);
  E.ParamByName('dt').AsTime := EncodeTime(23, 59, 59, 999);
  E.Exec;
  Q := Vandrel.DBSQLiteQueryWith('select id, d, t, dt from d order by id');
  Q.Open;
  Q.Edit;
  Q.FieldByName('d').AsDateTime := EncodeDate(2024, 3, 17) + EncodeTime(12, 0, 0, 0);
  Q.Post;
  Q.Append;
  Q.FieldByName('d').AsDateTime := EncodeDate(2024, 3, 16) + EncodeTime(9, 45, 0, 250);
  Q.FieldByName('t').Value := EncodeDate(2024, 3, 16) + EncodeTime(9, 45, 0, 250);
  Q.FieldByName('dt').AsDateTime := EncodeDate(2024, 3, 16) + EncodeTime(9, 45, 0, 250);
  Q.Post;
  Emit(FormatDateTime('yyyy-mm-dd hh:nn:ss.zzz', Q.FieldByName('d').AsDateTime) + ' | '
    + FormatDateTime('yyyy-mm-dd hh:nn:ss.zzz', Q.FieldByName('t').AsDateTime));
  Emit('after: ' + Rows('select id || '' '' || d || '' '' || t || '' '' || dt as r from d order by id'));
  Emit('found: ' + Rows('select group_concat(id) as r from d where d = ''2024-03-17'' or t = ''08:30:00'''));
  E := Vandrel.DBSQLiteQueryWith('select count(*) as r from d where d = :d and t = :t');
  E.ParamByName('d').AsDate := EncodeDate(2024, 3, 16) + EncodeTime(23, 0, 0, 0);
  E.ParamByName('t').AsTime := EncodeDate(2000, 1, 1) + EncodeTime(9, 45, 0, 250);
  E.Open;
  Emit(E.FieldText('r'));)",
     {"2024-03-15 | 08:30:00 | 2024-03-15 08:30:00", "2024-03-15 00:00", "1850-01-03 18:00 -> 1850-01-03",
      "2024-03-16 00:00:00.000 | 1899-12-30 09:45:00.250",
      "after: 1 2024-03-17 08:30:00 2024-03-15 08:30:00 | 2 2024-03-15 08:30:00 1850-01-03 23:59:59.999 | "
      "3 2024-03-16 09:45:00.250 2024-03-16 09:45:00.250",
      "found: 1", "1"},
     "select id, d, t, dt, typeof(d) from d order by id",
     "1|2024-03-17|08:30:00|2024-03-15 08:30:00|text\n2|2024-03-15 08:30:00|1850-01-03|23:59:59.999|text\n"
     "3|2024-03-16|09:45:00.250|2024-03-16 09:45:00.250|text\n"},
    // An AFTER INSERT trigger that deletes the new row, an AFTER UPDATE trigger that moves the row
    // to another rowid: the row leaves the data set with the Post, the cursor moves as on a
    // Delete, and nothing is written again.
    {"APostedRowTheTableDoesNotHoldLeaves",
     R"(  Vandrel.DBSQLiteExec('create table g(id integer primary key, v text)');
  Vandrel.DBSQLiteExec('insert into g values (1, ''a''), (2, ''b''), (3, ''c'')');
  Vandrel.DBSQLiteExec('create trigger g_gone after insert on g when new.v = ''gone'' begin delete from g where id = new.id; end');
  Vandrel.DBSQLiteExec('create trigger g_move after update of v on g when new.v = ''moved'' begin update g set id = new.id + 100 where id = new.id; end');
  Q := Vandrel.DBSQLiteQueryWith('select id, v from g order by id');
  Q.Open;
  Q.Append;
  Q.FieldByName('v').AsString := 'gone';
  Q.Post;
  Emit(IntToStr(Q.RecordCount) + ' rows, on ' + Q.FieldText('v') + ', state ' + IntToStr(Q.State));
  Emit(Q.Eof);
  Q.First;
  Q.Next;
  Q.Insert;
  Q.FieldByName('v').AsString := 'gone';
  Q.Post;
  Emit(IntToStr(Q.RecordCount) + ' rows, on ' + Q.FieldText('v') + ' at ' + IntToStr(Q.RecNo));
  Q.First;
  Q.Edit;
  Q.FieldByName('v').AsString := 'moved';
  Q.Post;
  Emit(IntToStr(Q.RecordCount) + ' rows, on ' + Q.FieldText('v'));
  Emit(Q.Bof);
  Q.Edit;
  Q.FieldByName('v').AsString := 'B';
  Q.Post;
  Emit('after: ' + Rows('select id || '' '' || v as r from g order by id'));
  Vandrel.DBSQLiteExec('create table one(v text)');
  Vandrel.DBSQLiteExec('insert into one values (''only'')');
  Vandrel.DBSQLiteExec('create trigger one_gone after update on one begin delete from one; end');
  Q := Vandrel.DBSQLiteQueryWith('select v from one');
  Q.Open;
  Q.Edit;
  Q.FieldByName('v').AsString := 'x';
  Q.Post;
  Emit(IntToStr(Q.RecordCount) + ' rows');
  Emit(Q.Bof);
  Emit(Q.Eof);
  Q.Append;
  Q.FieldByName('v').AsString := 'kept';
  Q.Post;
  Emit(IntToStr(Q.RecordCount) + ' rows, on ' + Q.FieldText('v'));
  Emit('after: ' + Rows('select v as r from one'));)",
     {"3 rows, on c, state 1", "False", "3 rows, on b at 2", "2 rows, on b", "True", "after: 2 B | 3 c | 101 moved",
      "0 rows", "True", "True", "1 rows, on kept", "after: kept"},
     "select id, v from g order by id", "2|B\n3|c\n101|moved\n"},
    // Two fields over one column: the one the post changed writes it, both show what the table
    // holds; different values for the column are refused and the row stays in edit.
    {"TwoFieldsOverOneColumn",
     R"(  Vandrel.DBSQLiteExec('create table t2(id integer primary key, b text)');
  Vandrel.DBSQLiteExec('insert into t2 values (1, ''x'')');
  Q := Vandrel.DBSQLiteQueryWith('select id, b, b as b2 from t2 order by id');
  Q.Open;
  Q.Edit;
  Q.FieldByName('b2').AsString := 'y';
  Q.Post;
  Emit(Q.FieldText('b') + ' ' + Q.FieldText('b2'));
  Q.Edit;
  Q.FieldByName('b').AsString := 'z';
  Q.Post;
  Emit(Q.FieldText('b') + ' ' + Q.FieldText('b2'));
  Emit('held: ' + Rows('select b as r from t2'));
  Q.Edit;
  Q.FieldByName('b').AsString := 'p';
  Q.FieldByName('b2').AsString := 'q';
  try Q.Post; except Emit(LastExceptionMessage); end;
  Emit(IntToStr(Q.State) + ' ' + Q.FieldText('b') + ' ' + Q.FieldText('b2'));
  Q.FieldByName('b').AsString := 'q';
  Q.Post;
  Q.Append;
  Q.FieldByName('b').AsString := 'u';
  Q.FieldByName('b2').AsString := 'v';
  try Q.Post; except Emit(LastExceptionMessage); end;
  Q.FieldByName('b').Clear;
  Q.Post;
  Emit(Q.FieldText('id') + ' ' + Q.FieldText('b') + ' ' + Q.FieldText('b2'));
  Emit('after: ' + Rows('select id || '' '' || b as r from t2 order by id'));)",
     {"y y", "z z", "held: z",
      "TvdSQLiteQuery: the row was not written to the table 't2': its fields 'b' and 'b2' were given different values "
      "for the column 'b'",
      "2 p q",
      "TvdSQLiteQuery: the row was not written to the table 't2': its fields 'b' and 'b2' were given different values "
      "for the column 'b'",
      "2 v v", "after: 1 q | 2 v"},
     "select id, b from t2 order by id", "1|q\n2|v\n"},
    // An ignored edit or insert names what ignored it: the table's ON CONFLICT IGNORE clause, a
    // trigger on that statement, or both when the schema has both.
    {"AnIgnoredWriteNamesWhatIgnoredIt",
     R"(  Vandrel.DBSQLiteExec('create table c6(id integer primary key, v text unique on conflict ignore)');
  Vandrel.DBSQLiteExec('insert into c6 values (1, ''a''), (2, ''b'')');
  Vandrel.DBSQLiteExec('create trigger c6_no before insert on c6 when new.v = ''no'' begin select raise(ignore); end');
  Vandrel.DBSQLiteExec('create table t6(v text)');
  Vandrel.DBSQLiteExec('insert into t6 values (''a'')');
  Vandrel.DBSQLiteExec('create trigger t6_no before update on t6 when new.v = ''no'' begin select raise(ignore); end');
  Q := Vandrel.DBSQLiteQueryWith('select id, v from c6 order by id');
  Q.Open;
  Q.Edit;
  Q.FieldByName('v').AsString := 'b';
  try Q.Post; except Emit(LastExceptionMessage); end;
  Vandrel.DBSQLiteExec('create temp trigger c6_keep before update on main.c6 when new.v = ''no'' begin select raise(ignore); end');
  try Q.Post; except Emit(LastExceptionMessage); end;
  Q.Cancel;
  Q.Append;
  Q.FieldByName('v').AsString := 'no';
  try Q.Post; except Emit(LastExceptionMessage); end;
  Q.Cancel;
  Q := Vandrel.DBSQLiteQueryWith('select v from t6');
  Q.Open;
  Q.Edit;
  Q.FieldByName('v').AsString := 'no';
  try Q.Post; except Emit(LastExceptionMessage); end;
  Q.Cancel;
  Emit('after: ' + Rows('select id || '' '' || v as r from c6 order by id') + ' / ' + Rows('select v as r from t6'));)",
     {"TvdSQLiteQuery: the row was not written to the table 'c6': the database left it as it was (an ON CONFLICT "
      "IGNORE clause ignored the change)",
      "TvdSQLiteQuery: the row was not written to the table 'c6': the database left it as it was (a trigger or an "
      "ON CONFLICT IGNORE clause ignored the change)",
      "TvdSQLiteQuery: the row was not written to the table 'c6': the database did not insert it (a trigger or an "
      "ON CONFLICT IGNORE clause ignored it)",
      "TvdSQLiteQuery: the row was not written to the table 't6': the database left it as it was (a trigger ignored "
      "the change)",
      "after: 1 a | 2 b / a"},
     "select count(*) from c6", "2\n"},
};

// In the ignored-write case just above, the first edit of c6 collides with 'b' and its message
// names the ON CONFLICT clause alone, because c6_no is a trigger on insert and not on update. Once
// c6_keep, a trigger on update, exists, the same Post names both. The message therefore follows
// from what the schema has for that kind of statement: c6_keep fires only for 'no', and the value
// posted is still 'b'.
INSTANTIATE_TEST_SUITE_P(Cases, SQLiteWrittenAsHeld, testing::ValuesIn(kHeldCases),
                         [](const testing::TestParamInfo<THeldCase> &info) { return std::string(info.param.name); });

} // namespace
