// The JSON rows of the services: a 10 MB array of 50,000 objects read into TVdJsonQuery and
// written back with DataSetToJSONString, and the legacy library's parse and print of the same
// text beside nlohmann-json alone. bench/services/compare-json.sh runs it beside python3.
//
//   bench_json write FILE        writes the document
//   bench_json run FILE [runs] [query|legacy|nlohmann]
//                                prints "row ms" lines: the median CPU time of each row
//   bench_json wide [keys] [runs]
//                                one row of that many keys (50,000 by default) into
//                                TVdJsonQuery: the median CPU time of CreateFromJSON
//   bench_json memory wide|rows N
//                                the peak memory CreateFromJSON adds above the process with
//                                the text in hand: one row of N keys, or N rows of the
//                                document's shape; prints the text's UTF-8 size, the peak
//                                growth and their ratio
//   bench_json writeback wide|rows N
//                                the same loads, then GetJSONString: the peak memory the
//                                write-back adds above the process with the data set in hand,
//                                beside the written text's UTF-8 size, and its CPU time

#include "Vd.JsonQuery.h"
#include "Vd.LegacyJSON.h"

#include <QCoreApplication>
#include <QFile>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstring>
#include <cstdio>
#include <ctime>
#include <functional>
#include <memory>
#include <vector>

namespace {

// 50,000 rows of about 200 bytes: numbers, texts with Turkish letters, a Boolean, a null.
QByteArray Document()
{
    static const char *const cities[] = {"İstanbul", "Ankara", "İzmir", "Bursa", "Eskişehir", "Çanakkale", "Muğla"};
    QByteArray out;
    out.reserve(11 * 1024 * 1024);
    out += '[';
    for (int i = 0; i < 50000; ++i) {
        if (i)
            out += ',';
        out += QStringLiteral(R"({"id":%1,"name":"Müşteri %1","city":"%2","price":%3,"qty":%4,"active":%5,)"
                              R"("note":"Sipariş %1 için açıklama: teslimat haftaiçi, kapıda ödeme yok.",)"
                              R"("created":"2024-%6-%7T10:%8:00Z","parent":null})")
                   .arg(i)
                   .arg(QString::fromUtf8(cities[i % 7]))
                   .arg(double(i % 1000) + 0.25 * (i % 4), 0, 'f', 2)
                   .arg(i % 37)
                   .arg(i % 3 ? QStringLiteral("true") : QStringLiteral("false"))
                   .arg(1 + i % 12, 2, 10, QLatin1Char('0'))
                   .arg(1 + i % 28, 2, 10, QLatin1Char('0'))
                   .arg(i % 60, 2, 10, QLatin1Char('0'))
                   .toUtf8();
    }
    out += ']';
    return out;
}

double CpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

double Median(int runs, const std::function<void()> &setup, const std::function<void()> &work)
{
    std::vector<double> times;
    for (int r = 0; r < runs; ++r) {
        setup();
        const double start = CpuMs();
        work();
        times.push_back(CpuMs() - start);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

qint64 StatusKb(const char *key)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(qsizetype(std::strlen(key))).trimmed().split(' ').first().toLongLong();
    return 0;
}

QString WideRow(int keys)
{
    QString text = QStringLiteral("[{");
    for (int i = 0; i < keys; ++i)
        text += QStringLiteral("%1\"k%2\":%2").arg(i ? QStringLiteral(",") : QString()).arg(i);
    text += QStringLiteral("}]");
    return text;
}

// N rows of the document's shape.
QString Rows(int rows)
{
    QString text = QStringLiteral("[");
    const QString row = QString::fromUtf8(Document().mid(1).split('}').first()) + QLatin1Char('}');
    for (int i = 0; i < rows; ++i)
        text += (i ? QStringLiteral(",") : QString()) + row;
    text += QLatin1Char(']');
    return text;
}

int Memory(const QByteArray &shape, int n)
{
    QString text = shape == "wide" ? WideRow(n) : Rows(n);
    const qint64 textBytes = text.toUtf8().size();
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5"); // the peak starts again from now
    clear.close();
    const qint64 before = StatusKb("VmRSS:");
    std::unique_ptr<TVdJsonQuery> query(TVdJsonQuery::CreateFromJSON(text));
    const qint64 peak = StatusKb("VmHWM:");
    const qint64 held = StatusKb("VmRSS:");
    if (query->RecordCount() < 1)
        return 1;
    const double growthMb = double(peak - before) / 1024;
    std::printf("jsonquery_memory_%s_%d text %.1f MB, peak growth %.1f MB (%.1fx), held after %.1f MB\n", shape.constData(),
                n, double(textBytes) / 1048576, growthMb, growthMb * 1048576 / double(textBytes),
                double(held - before) / 1024);
    return 0;
}

int WriteBack(const QByteArray &shape, int n)
{
    std::unique_ptr<TVdJsonQuery> query(TVdJsonQuery::CreateFromJSON(shape == "wide" ? WideRow(n) : Rows(n)));
    if (query->RecordCount() < 1)
        return 1;
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5"); // the peak starts again from now
    clear.close();
    const qint64 before = StatusKb("VmRSS:");
    const double start = CpuMs();
    const QString written = query->GetJSONString();
    const double ms = CpuMs() - start;
    const qint64 peak = StatusKb("VmHWM:");
    const qint64 textBytes = written.toUtf8().size();
    const double growthMb = double(peak - before) / 1024;
    std::printf("jsonquery_writeback_%s_%d text %.1f MB, peak growth %.1f MB (%.1fx), %.1f CPU ms, whole process peak %.1f MB\n",
                shape.constData(), n, double(textBytes) / 1048576, growthMb, growthMb * 1048576 / double(textBytes),
                ms, double(peak) / 1024);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc >= 3 && QByteArrayView(argv[1]) == "write") {
        QFile file(QString::fromLocal8Bit(argv[2]));
        if (!file.open(QIODevice::WriteOnly) || file.write(Document()) < 0)
            return 1;
        return 0;
    }
    if (argc >= 4 && QByteArrayView(argv[1]) == "writeback")
        return WriteBack(QByteArray(argv[2]), std::max(1, atoi(argv[3])));
    if (argc >= 4 && QByteArrayView(argv[1]) == "memory")
        return Memory(QByteArray(argv[2]), std::max(1, atoi(argv[3])));
    if (argc >= 2 && QByteArrayView(argv[1]) == "wide") {
        // Columns are looked up by name once each: the time must grow with the keys, not with
        // their square.
        const int keys = argc > 2 ? std::max(1, atoi(argv[2])) : 50000;
        const int runs = argc > 3 ? std::max(1, atoi(argv[3])) : 5;
        QString text = QStringLiteral("[{");
        for (int i = 0; i < keys; ++i)
            text += QStringLiteral("%1\"k%2\":%2").arg(i ? QStringLiteral(",") : QString()).arg(i);
        text += QStringLiteral("}]");
        std::unique_ptr<TVdJsonQuery> query;
        const double load = Median(runs, [&] { query.reset(); }, [&] { query.reset(TVdJsonQuery::CreateFromJSON(text)); });
        if (query->FieldCount() != keys || query->RecordCount() != 1)
            return 1;
        std::printf("jsonquery_wide_%d %.1f\n", keys, load);
        return 0;
    }
    if (argc < 3 || QByteArrayView(argv[1]) != "run") {
        std::fprintf(stderr, "usage: bench_json write FILE | run FILE [runs] | wide [keys] [runs] | memory|writeback wide|rows N\n");
        return 2;
    }
    QFile file(QString::fromLocal8Bit(argv[2]));
    if (!file.open(QIODevice::ReadOnly))
        return 1;
    const QByteArray bytes = file.readAll();
    const QString text = QString::fromUtf8(bytes); // the text as callers hold it
    const int runs = argc > 3 ? std::max(1, atoi(argv[3])) : 5;

    // A group of rows runs alone when named, so that one group's freed memory does not shape
    // the next group's allocations: "query" (load and dump), "legacy" (parse and print, and the
    // two halves), "nlohmann"; all three by default.
    const QByteArray group = argc > 4 ? QByteArray(argv[4]) : QByteArray();
    auto want = [&](const char *name) { return group.isEmpty() || group == name; };

    if (want("query")) {
        std::unique_ptr<TVdJsonQuery> query;
        const double load = Median(runs, [&] { query.reset(); }, [&] { query.reset(TVdJsonQuery::CreateFromJSON(text)); });
        if (query->RowCount() != 50000 || query->FieldCount() != 9)
            return 1;
        QString written;
        const double dump = Median(runs, [&] { written.clear(); }, [&] { written = TVdJsonQuery::DataSetToJSONString(query.get()); });
        if (written.size() < 1000000)
            return 1;
        std::printf("jsonquery_load %.1f\njsonquery_dump %.1f\n", load, dump);
    }
    if (want("legacy")) {
        QString printed;
        const double legacy = Median(runs, [&] { printed.clear(); }, [&] {
            std::unique_ptr<TVDJSONArray> array(TVDJSONArray::CreateFromJSON(text));
            printed = array->ToJSONString();
        });
        // The row's two halves, for the reader of the figures (freeing the tree is in neither).
        std::unique_ptr<TVDJSONArray> parsed;
        const double parse = Median(runs, [&] { parsed.reset(); }, [&] { parsed.reset(TVDJSONArray::CreateFromJSON(text)); });
        const double print = Median(runs, [&] { printed.clear(); }, [&] { printed = parsed->ToJSONString(); });
        std::printf("legacy_parse_print %.1f\nlegacy_parse %.1f\nlegacy_print %.1f\n", legacy, parse, print);
    }
    if (want("nlohmann")) {
        std::string dumped;
        const double nlohmann = Median(runs, [&] { dumped.clear(); }, [&] {
            dumped = nlohmann::json::parse(bytes.constBegin(), bytes.constEnd()).dump();
        });
        std::printf("nlohmann_parse_dump %.1f\n", nlohmann);
    }
    return 0;
}
