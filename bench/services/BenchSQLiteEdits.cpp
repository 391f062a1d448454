// Rows written back by a SQLite query: 1,000 posted edits spread over a table of 100,000 rows,
// once in a table without a key, once in a table with an integer primary key, and once in a
// table whose text column is unique on conflict replace, there editing that column (each Post
// then looks up the row its new value would replace). Only the edits are timed (Edit, one field set, Post), as a script makes them. The database file is
// not flushed to the disk (synchronous = OFF): each Post commits, and on a disk the flush would
// weigh more than all the rest (some 20 ms a commit here), hiding what the query does.
//
//   bench_sqlite_edits [rows] [edits] [runs]
//                       prints "keyless ms", "keyed ms" and "replacing ms": the median wall time of the edits,
//                       and the best run beside it (on a loaded machine the least disturbed)

#include "FireDAC.Comp.Client.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

void Exec(TFDConnection &connection, const QString &sql)
{
    connection.ExecSQL(sql);
}

void Fill(TFDConnection &connection, const QString &table, int rows)
{
    Exec(connection, QStringLiteral("begin"));
    TvdSQLiteQuery insert;
    insert.SetConnection(&connection);
    insert.SQL()->SetText(QStringLiteral("insert into %1(a, b, c) values (:a, :b, :c)").arg(table));
    for (int i = 1; i <= rows; ++i) {
        insert.ParamByName(QStringLiteral("a"))->SetValue(qint64(i));
        insert.ParamByName(QStringLiteral("b"))->SetValue(i * 0.5);
        insert.ParamByName(QStringLiteral("c"))->SetValue(QStringLiteral("row %1").arg(i));
        insert.Exec();
    }
    Exec(connection, QStringLiteral("commit"));
}

// Milliseconds of `edits` posted edits spread evenly over the query's rows; each run writes
// values of its own (an edit that changes nothing writes nothing).
double TimeEdits(TFDConnection &connection, const QString &table, int edits, int run, bool unique = false)
{
    TvdSQLiteQuery query;
    query.SetConnection(&connection);
    query.SQL()->SetText(QStringLiteral("select a, b, c from %1").arg(table));
    query.Open();
    if (query.RecordCount() == 0)
        std::fprintf(stderr, "no rows in %s\n", qPrintable(table));
    const int step = std::max(1, query.RecordCount() / edits);
    const auto start = std::chrono::steady_clock::now();
    for (int e = 0; e < edits; ++e) {
        query.SetRecNo(1 + (e * step) % query.RecordCount());
        query.Edit();
        if (unique)
            query.FieldByName(QStringLiteral("c"))->SetAsString(QStringLiteral("edit %1").arg(run * edits + e));
        else
            query.FieldByName(QStringLiteral("b"))->SetAsFloat(run * edits + e + 0.25);
        query.Post();
    }
    const auto end = std::chrono::steady_clock::now();
    return std::chrono::duration<double, std::milli>(end - start).count();
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

double Best(const std::vector<double> &v)
{
    return *std::min_element(v.begin(), v.end());
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int rows = argc > 1 ? std::atoi(argv[1]) : 100000;
    const int edits = argc > 2 ? std::atoi(argv[2]) : 1000;
    const int runs = argc > 3 ? std::atoi(argv[3]) : 3;

    QTemporaryDir dir;
    TFDConnection connection;
    connection.Params()->Add(QStringLiteral("Database=") + dir.filePath("edits.db"));
    connection.Params()->Add(QStringLiteral("CreateDatabase=True"));
    connection.Open();
    Exec(connection, QStringLiteral("pragma synchronous = off"));
    Exec(connection, QStringLiteral("create table plain(a integer, b real, c text)"));
    Exec(connection, QStringLiteral("create table keyed(a integer primary key, b real, c text)"));
    Fill(connection, QStringLiteral("plain"), rows);
    Exec(connection, QStringLiteral("create table replacing(a integer primary key, b real, c text unique on conflict replace)"));
    Fill(connection, QStringLiteral("keyed"), rows);
    Fill(connection, QStringLiteral("replacing"), rows);

    std::vector<double> keyless, keyed, replacing;
    for (int r = 0; r < runs; ++r) {
        keyless.push_back(TimeEdits(connection, QStringLiteral("plain"), edits, r));
        keyed.push_back(TimeEdits(connection, QStringLiteral("keyed"), edits, r));
        replacing.push_back(TimeEdits(connection, QStringLiteral("replacing"), edits, r, true));
    }
    std::printf("rows %d, edits %d, runs %d\n", rows, edits, runs);
    std::printf("keyless ms %.1f (best %.1f)\n", Median(keyless), Best(keyless));
    std::printf("keyed ms %.1f (best %.1f)\n", Median(keyed), Best(keyed));
    std::printf("replacing ms %.1f (best %.1f)\n", Median(replacing), Best(replacing));
    return 0;
}
