// A data set's handlers may do anything to their own data set, and the operation that raised
// the event holds: every data-set class, every Before and After event and OnNewRecord, a
// handler that closes, cancels, empties, deletes from, moves, posts, refreshes, edits, appends
// to or re-enters its own data set. Each case ends in a script error or a consistent data set:
// open with its fields, or closed without; its records walk to its RecordCount; a further
// append, post, delete and close work. A SQLite query's table then holds exactly what the
// query showed, read back from the file apart from the program (the sqlite3 program when it is
// installed, else a connection of the test's own).

#include "LegacyScriptHost.h"

#include "FireDAC.Comp.Client.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <map>

namespace {

const QStringList kEvents = {"BeforeOpen",   "AfterOpen",    "BeforeClose",  "AfterClose",  "BeforeInsert",
                             "AfterInsert",  "BeforeEdit",   "AfterEdit",    "BeforePost",  "AfterPost",
                             "BeforeCancel", "AfterCancel",  "BeforeDelete", "AfterDelete", "BeforeScroll",
                             "AfterScroll",  "BeforeRefresh", "AfterRefresh", "OnNewRecord"};
const QStringList kActions = {"Close", "Cancel", "EmptyDataSet", "Delete", "First", "Last",
                              "Next",  "Post",   "Refresh",      "Edit",   "Append", "the same operation again"};

// The matrix, one run per class: %1 the class's own procedures (Make: the data set of the case,
// open on three rows, the cursor on the second; Reopen), %2 Arm (the case's event to H), %4
// the case count, %4 the set-up before the cases.
const char *const kMatrix = R"(var D, Ev, Act, Fired, Armed, CurOp, Detached, N, E, A, F, IsSQLite, S;
%1
%2
procedure DoOp(Name);
begin
  if Name = 'Open' then D.Open
  else if Name = 'Close' then D.Close
  else if Name = 'Reopen' then Reopen
  else if Name = 'Edit' then D.Edit
  else if Name = 'Post' then D.Post
  else if Name = 'Append' then D.Append
  else if Name = 'Insert' then D.Insert
  else if Name = 'Cancel' then D.Cancel
  else if Name = 'First' then D.First
  else if Name = 'Next' then D.Next
  else if Name = 'Last' then D.Last
  else if Name = 'Delete' then D.Delete
  else if Name = 'Refresh' then D.Refresh;
end;

procedure DoAct;
begin
  if Act = 0 then D.Close
  else if Act = 1 then D.Cancel
  else if Act = 2 then begin Detached := True; D.EmptyDataSet; end
  else if Act = 3 then D.Delete
  else if Act = 4 then D.First
  else if Act = 5 then D.Last
  else if Act = 6 then D.Next
  else if Act = 7 then D.Post
  else if Act = 8 then D.Refresh
  else if Act = 9 then D.Edit
  else if Act = 10 then D.Append
  else DoOp(CurOp);
end;

procedure H(DataSet);
begin
  if Armed and not Fired then
  begin
    Fired := True;
    try DoAct; except end;
  end;
end;

procedure DoStep(Name);
begin
  CurOp := Name;
  try DoOp(Name); except end;
end;

procedure SetT(V);
begin
  try D.FieldByName('t').AsString := V; except end;
end;

procedure Bad(Text);
begin
  Emit('INCONSISTENT ' + IntToStr(N) + ' ' + Text);
end;

procedure Check;
var Count, Seen, Rows;
begin
  Armed := False;
  try
    if D.Active then
    begin
      if Ord(D.State) <> 1 then D.Cancel; // an edit or insert a handler began
      Count := D.RecordCount;
      Seen := 0;
      Rows := '';
      D.First;
      while not D.Eof do
      begin
        Seen := Seen + 1;
        Rows := Rows + ' ' + D.FieldByName('id').AsString + ':' + D.FieldByName('t').AsString;
        D.Next;
      end;
      if Seen <> Count then Bad('walked ' + IntToStr(Seen) + ' of ' + IntToStr(Count));
      if IsSQLite then
        if Detached then Emit('rows ' + IntToStr(N) + ' ?') else Emit('rows ' + IntToStr(N) + Rows);
    end
    else
    begin
      if (D.FieldCount <> 0) or (D.RecordCount <> 0) or (Ord(D.State) <> 0) then
        Bad('closed with ' + IntToStr(D.FieldCount) + ' fields, ' + IntToStr(D.RecordCount) + ' records');
      if IsSQLite then Emit('rows ' + IntToStr(N) + ' ?');
      D.Open;
    end;
    if D.FieldCount <> 2 then Bad('open with ' + IntToStr(D.FieldCount) + ' fields');
    Count := D.RecordCount;
    D.Append;
    D.FieldByName('t').AsString := 'z';
    D.Post;
    if D.RecordCount <> Count + 1 then Bad('appended to ' + IntToStr(D.RecordCount));
    if D.FieldByName('t').AsString <> 'z' then Bad('posted ' + D.FieldByName('t').AsString);
    D.Delete;
    if D.RecordCount <> Count then Bad('deleted to ' + IntToStr(D.RecordCount));
    D.Close;
    if D.Active or (D.FieldCount <> 0) then Bad('still open');
  except
    Bad(LastExceptionMessage);
  end;
end;

begin
  IsSQLite := False;
%4
  N := 0;
  for E := 0 to 18 do
    for A := 0 to 11 do
    begin
      N := N + 1;
      Ev := E;
      Act := A;
      Fired := False;
      Armed := False;
      Detached := False;
      Make;
      Arm;
      Armed := True;
      DoStep('Edit'); SetT('x'); DoStep('Post');
      DoStep('Append'); SetT('n'); DoStep('Post');
      DoStep('Insert'); DoStep('Cancel');
      DoStep('Edit'); DoStep('Cancel');
      DoStep('First'); DoStep('Next'); DoStep('Delete');
      DoStep('Last'); DoStep('Refresh');
      DoStep('Close'); DoStep('Reopen');
      DoStep('First'); DoStep('Next');
      DoStep('Edit'); SetT('y'); DoStep('Post');
      Check;
      if not Fired then Emit('never raised ' + IntToStr(N)); // the case tried nothing
      D.Free;
      Emit('done ' + IntToStr(N));
    end;
end.)";

struct TMatrixClass {
    const char *Name;
    const char *Procedures; // Make and Reopen
    const char *SetUp;      // before the cases (%1: the database file)
    bool SQLite;
};

const TMatrixClass kClasses[] = {
    {"TFDMemTable",
     R"(procedure Add(I, V);
begin
  D.Append; D.FieldByName('id').AsInteger := I; D.FieldByName('t').AsString := V; D.Post;
end;
procedure Make;
begin
  D := TFDMemTable.Create(nil);
  D.FieldDefs.Add('id', ftInteger);
  D.FieldDefs.Add('t', ftString, 1);
  D.CreateDataSet;
  Add(1, 'a'); Add(2, 'b'); Add(3, 'c');
  D.First; D.Next;
end;
procedure Reopen;
begin
  D.Open;
end;)",
     "", false},
    {"TVdJsonQuery",
     R"(procedure Reopen;
begin
  D.JSON.Text := '[{"id":1,"t":"a"},{"id":2,"t":"b"},{"id":3,"t":"c"}]';
  D.UpdateDataset;
end;
procedure Make;
begin
  D := TVdJsonQuery.Create(nil);
  Reopen;
  D.First; D.Next;
end;)",
     "", false},
    {"TvdSQLiteQuery",
     R"(procedure Make;
begin
  D := Vandrel.DBSQLiteQueryWith('select id, t from t' + IntToStr(N) + ' order by id');
  D.Open; D.First; D.Next;
end;
procedure Reopen;
begin
  D.Open;
end;)",
     R"(  IsSQLite := True;
  Vandrel.DBSQLiteConnect('%1', '');
  Vandrel.DBSQLiteExec('pragma synchronous = off');
  S := '';
  for N := 1 to 228 do
    S := S + 'create table t' + IntToStr(N) + '(id integer primary key, t text); insert into t' + IntToStr(N)
      + ' values (1, ''a''), (2, ''b''), (3, ''c'');';
  Vandrel.DBSQLiteExec(S);)",
     true},
};

QString ArmProcedure()
{
    QString arm = QStringLiteral("procedure Arm;\nbegin\n");
    for (int e = 0; e < kEvents.size(); ++e)
        arm += QStringLiteral("  if Ev = %1 then D.%2 := 'H';\n").arg(e).arg(kEvents[e]);
    return arm + QStringLiteral("end;\n");
}

QString CaseName(int n)
{
    return kEvents[(n - 1) / kActions.size()] + QStringLiteral(" x ") + kActions[(n - 1) % kActions.size()];
}

// "id:t" pairs in the order of their ids.
QString Sorted(const QString &rows)
{
    QStringList pairs = rows.split(u' ', Qt::SkipEmptyParts);
    std::sort(pairs.begin(), pairs.end(),
              [](const QString &a, const QString &b) { return a.section(u':', 0, 0).toLongLong() < b.section(u':', 0, 0).toLongLong(); });
    return pairs.join(u' ');
}

// Each case's table as the file holds it: "id:t" pairs in the order of their ids.
std::map<int, QString> TablesInTheFile(const QString &file, int cases)
{
    std::map<int, QString> tables;
    const QString cli = QStandardPaths::findExecutable(QStringLiteral("sqlite3"));
    if (!cli.isEmpty()) {
        QString sql;
        for (int n = 1; n <= cases; ++n)
            sql += QStringLiteral("select %1 || '|' || ifnull((select group_concat(id || ':' || ifnull(t, ''), ' ') from "
                                  "(select id, t from t%1 order by id)), '');\n").arg(n);
        QProcess program;
        program.start(cli, {QStringLiteral("-batch"), file});
        program.write(sql.toUtf8());
        program.closeWriteChannel();
        EXPECT_TRUE(program.waitForFinished(60000));
        EXPECT_EQ(QString::fromUtf8(program.readAllStandardError()), QString());
        for (const QString &line : QString::fromUtf8(program.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts))
            tables[line.section(u'|', 0, 0).toInt()] = line.section(u'|', 1);
        return tables;
    }
    // No sqlite3 program: a connection of the test's own, apart from the script's.
    TFDConnection connection;
    connection.Params()->Add(QStringLiteral("Database=") + file);
    connection.Open();
    for (int n = 1; n <= cases; ++n) {
        TFDQuery query;
        query.SetConnection(&connection);
        query.SQL()->SetText(QStringLiteral("select id, t from t%1 order by id").arg(n));
        query.Open();
        QStringList pairs;
        for (; !query.Eof(); query.Next())
            pairs << query.FieldByName(QStringLiteral("id"))->AsString() + u':' + query.FieldByName(QStringLiteral("t"))->AsString();
        tables[n] = pairs.join(u' ');
    }
    return tables;
}

class DataSetOperations : public LegacyScriptHost {};

TEST_F(DataSetOperations, EveryHandlerActionOnEveryEventEndsInAnErrorOrAConsistentDataSet)
{
    const int cases = int(kEvents.size() * kActions.size());
    ASSERT_EQ(cases, 228); // the SQLite set-up makes a table per case
    for (const TMatrixClass &c : kClasses) {
        SCOPED_TRACE(c.Name);
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("matrix.db"));
        const QString source = QString::fromUtf8(kMatrix)
                                   .arg(QString::fromUtf8(c.Procedures), ArmProcedure())
                                   .arg(QString::fromUtf8(c.SetUp).replace(QStringLiteral("%1"), file));
        const QStringList out = Run(source);
        int done = 0;
        std::map<int, QString> shown;
        for (const QString &line : out) {
            if (line.startsWith(QStringLiteral("done ")))
                ++done;
            else if (line.startsWith(QStringLiteral("rows ")))
                shown[line.section(u' ', 1, 1).toInt()] = line.section(u' ', 2);
            else
                ADD_FAILURE() << (line.startsWith(QStringLiteral("INCONSISTENT "))
                                      ? CaseName(line.section(u' ', 1, 1).toInt()) + u' ' + line.section(u' ', 2)
                                      : line)
                                     .toStdString();
        }
        EXPECT_EQ(done, cases);
        if (!c.SQLite)
            continue;
        // What each query showed last is what its table holds (unless the case left it unknown:
        // closed by the handler, or emptied in memory only).
        const std::map<int, QString> tables = TablesInTheFile(file, cases);
        int compared = 0;
        for (const auto &[n, rows] : shown) {
            if (rows == QStringLiteral("?"))
                continue;
            ++compared;
            const auto table = tables.find(n);
            ASSERT_NE(table, tables.end()) << CaseName(n).toStdString();
            EXPECT_EQ(table->second, Sorted(rows)) << CaseName(n).toStdString();
        }
        EXPECT_GT(compared, cases / 2);
    }
}

// The faults the matrix looks for, each with what it must leave: a SQLite query whose BeforePost
// deletes or cancels the row being posted writes nothing more and loses no other row; a set
// closed by its BeforeInsert is closed whole; an operation called from its own Before event
// raises; a Before handler that moves or empties the set stops the operation.
struct TCase {
    const char *name;
    const char *body;
    QStringList expected;
};

const char *const kCasePrelude = R"(var Q, Done;
procedure Dump;
var R;
begin
  R := Vandrel.DBSQLiteQueryWith('select group_concat(id || '':'' || t, '' '') as r from (select id, t from k order by id)');
  R.Open;
  Emit('table ' + R.FieldText('r'));
  R.Free;
end;
procedure Shown(DataSet);
var S;
begin
  S := 'state ' + IntToStr(Ord(DataSet.State)) + ' active ' + VarToStr(DataSet.Active) + ' fields '
    + IntToStr(DataSet.FieldCount) + ' records ' + IntToStr(DataSet.RecordCount);
  Emit(S);
end;
procedure DeleteIt(DataSet); begin DataSet.Delete; end;
procedure CancelIt(DataSet); begin DataSet.Cancel; end;
procedure CloseIt(DataSet); begin DataSet.Close; end;
procedure PostIt(DataSet); begin DataSet.Post; end;
procedure LastIt(DataSet); begin DataSet.Last; end;
procedure EmptyIt(DataSet); begin DataSet.EmptyDataSet; end;
procedure Attempt(Name);
begin
  try
    if Name = 'Post' then Q.Post
    else if Name = 'Append' then Q.Append
    else if Name = 'Edit' then Q.Edit
    else if Name = 'Delete' then Q.Delete;
    Emit(Name + ' done');
  except
    Emit(LastExceptionMessage);
  end;
end;
begin
  Vandrel.DBSQLiteConnect('%1', '');
  Vandrel.DBSQLiteExec('create table k(id integer primary key, t text)');
  Vandrel.DBSQLiteExec('insert into k values (1, ''a''), (2, ''b''), (3, ''c'')');
  Q := Vandrel.DBSQLiteQueryWith('select id, t from k order by id');
  Q.Open;
  Q.Next;
)";

class DataSetOperationFaults : public LegacyScriptHost, public testing::WithParamInterface<TCase> {};

TEST_P(DataSetOperationFaults, Runs)
{
    QTemporaryDir dir;
    const QString source =
        QString::fromUtf8(kCasePrelude).arg(dir.filePath("k.db")) + QString::fromUtf8(GetParam().body) + "\nend.";
    EXPECT_EQ(Run(source), GetParam().expected);
}

const TCase kCases[] = {
    {"ABeforePostThatDeletesTheRowWritesNoOtherRow",
     R"(  Q.BeforePost := 'DeleteIt';
  Q.Edit; Q.FieldByName('t').AsString := 'edited';
  Attempt('Post');
  Shown(Q);
  Dump;)",
     {"Dataset not in edit or insert mode", "state 1 active True fields 2 records 2", "table 1:a 3:c"}},
    {"ABeforePostThatCancelsWritesNothing",
     R"(  Q.BeforePost := 'CancelIt';
  Q.Edit; Q.FieldByName('t').AsString := 'cancelled';
  Attempt('Post');
  Emit(Q.FieldByName('t').AsString);
  Q.BeforePost := nil;
  Attempt('Post');
  Dump;)",
     {"Dataset not in edit or insert mode", "b", "Dataset not in edit or insert mode", "table 1:a 2:b 3:c"}},
    {"ABeforeInsertThatClosesLeavesTheSetClosedWhole",
     R"(  Q.BeforeInsert := 'CloseIt';
  Attempt('Append');
  Shown(Q);
  Attempt('Post');
  Q.BeforeInsert := nil;
  Q.Open;
  Q.Append; Q.FieldByName('t').AsString := 'd'; Q.Post;
  Dump;)",
     {"Cannot perform this operation on a closed dataset", "state 0 active False fields 0 records 0",
      "Cannot perform this operation on a closed dataset", "table 1:a 2:b 3:c 4:d"}},
    {"APostCalledFromItsOwnBeforePostRaisesAndWritesOnce",
     R"(  Q.BeforePost := 'PostIt';
  Q.Edit; Q.FieldByName('t').AsString := 'once';
  Attempt('Post');
  Shown(Q);
  Q.BeforePost := nil;
  Attempt('Post');
  Dump;)",
     {"Post cannot be called from the dataset's own BeforePost event", "state 2 active True fields 2 records 3",
      "Post done", "table 1:a 2:once 3:c"}},
    {"ABeforeEditThatMovesStopsTheEdit",
     R"(  Q.BeforeEdit := 'LastIt';
  Attempt('Edit');
  Shown(Q);
  Emit(Q.RecNo);)",
     {"The dataset was changed by its BeforeEdit event", "state 1 active True fields 2 records 3", "3"}},
    {"ABeforeDeleteThatEmptiesTheSetStopsTheDelete",
     R"(  Q.BeforeDelete := 'EmptyIt';
  Attempt('Delete');
  Shown(Q);
  Dump;)",
     {"Cannot perform this operation on an empty dataset", "state 1 active True fields 2 records 0",
      "table 1:a 2:b 3:c"}},
};

INSTANTIATE_TEST_SUITE_P(Cases, DataSetOperationFaults, testing::ValuesIn(kCases),
                         [](const auto &info) { return std::string(info.param.name); });

// A JSON data set loaded again from its own Open or Close handlers ends with exactly the last
// text's rows and fields; a reload from a scroll handler while it is written as JSON raises.
TEST_F(DataSetOperations, AJsonDataSetLoadedFromItsOwnEventsHoldsTheLastText)
{
    const QString unit = QStringLiteral(R"(var J, Done;
const T0 = '[{"a":0,"b":"o"}]';
const T1 = '[{"a":1,"b":"x"},{"a":2,"b":"y"},{"a":3,"b":"z"},{"a":4,"b":"w"},{"a":5,"b":"v"}]';
const T2 = '[{"p":"q","r":true,"s":7}]';
procedure Reload(DataSet);
begin
  if not Done then
  begin
    Done := True;
    DataSet.JSON.Text := T2;
    DataSet.UpdateDataset;
  end;
end;
procedure Load(Event);
begin
  Done := False;
  J := TVdJsonQuery.Create(nil);
  J.JSON.Text := T0;
  J.UpdateDataset;
  if Event = 'BeforeOpen' then J.BeforeOpen := 'Reload'
  else if Event = 'AfterOpen' then J.AfterOpen := 'Reload'
  else if Event = 'BeforeClose' then J.BeforeClose := 'Reload'
  else if Event = 'AfterClose' then J.AfterClose := 'Reload';
  J.JSON.Text := T1;
  try
    J.UpdateDataset;
    if Event = 'AfterScroll' then J.AfterScroll := 'Reload'; // reloads on the first move of the walk
    Emit(Event + ' ' + IntToStr(J.RecordCount) + ' ' + IntToStr(J.FieldCount) + ' ' + J.GetJSONString);
  except
    Emit(Event + ' ' + LastExceptionMessage);
  end;
  Emit(IntToStr(J.RecordCount) + ' ' + IntToStr(J.FieldCount));
  J.Free;
end;
begin
  Load('BeforeOpen');
  Load('AfterOpen');
  Load('BeforeClose');
  Load('AfterClose');
  Load('AfterScroll');
end.)");
    EXPECT_EQ(Run(unit), (QStringList{
                             R"(BeforeOpen 1 3 [{"p":"q","r":true,"s":7}])", "1 3",
                             R"(AfterOpen 1 3 [{"p":"q","r":true,"s":7}])", "1 3",
                             R"(BeforeClose 1 3 [{"p":"q","r":true,"s":7}])", "1 3",
                             R"(AfterClose 1 3 [{"p":"q","r":true,"s":7}])", "1 3",
                             "AfterScroll The dataset's fields changed while it was written as JSON", "1 3",
                         }));
}

} // namespace
