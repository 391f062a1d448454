// How long closing a project of many routines holds the window, and what the sitting keeps once
// it has closed: a project of library units of small routines, fetched from the in-process
// platform stand-in by the process's project runner, compiled and run by its session manager (its
// main block shows a form, so the project stays open), then closed by the runner as the member's
// close does. The close is the runner's CloseProject: the session stops, the scripter clears its
// units and frees them with their libraries.
//
//   bench_host_close_time [routines[xunits] ...]   (default 20000 60000x2 200000x2)
//
// Each row: the routines and units, the open (fetch, compile, run) in ms, the close in ms (wall
// time, and the main thread's processor time, which a loaded machine changes less), and the
// resident set (MB) before the open, at the open's end and after the close once the event
// loop has had its turn and the runner handed the closed project's memory back.

#include "PlatformStandIn.h"
#include "Vd.ApiClient.h"
#include "Vd.AppConfig.h"
#include "Vd.AppSession.h"
#include "Vd.ProjectRunner.h"

#include "FMX.Ani.h"
#include "FMX.Forms.h"
#include "FMX.ScripterInit.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

namespace {

struct TRow {
    int Routines = 0;
    int Units = 1;
};

// A library unit of `count` routines of one statement.
QString LibrarySource(int unit, int count)
{
    QString s;
    s.reserve(qsizetype(count) * 56 + 32);
    for (int r = 0; r < count; ++r)
        s += QStringLiteral("function U%1F%2(a);\nbegin\n  Result := a + %2;\nend;\n\n").arg(unit).arg(r);
    return s + QStringLiteral("begin\nend.\n");
}

double ThreadMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

double ResidentMb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return 0;
}

void Turn(int ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TRow ParseRow(const char *text)
{
    TRow row;
    const QString s = QString::fromLatin1(text);
    const qsizetype x = s.indexOf(QLatin1Char('x'));
    row.Routines = std::max(1, (x < 0 ? s : s.left(x)).toInt());
    row.Units = x < 0 ? 1 : std::max(1, s.mid(x + 1).toInt());
    return row;
}

} // namespace

int main(int argc, char **argv)
{
    std::vector<TRow> rows;
    for (int i = 1; i < argc; ++i)
        rows.push_back(ParseRow(argv[i]));
    if (rows.empty())
        rows = {{20000, 1}, {60000, 2}, {200000, 2}};

    QTemporaryDir home;
    qputenv("HOME", home.path().toUtf8());
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    TAnimation::SetFinishAtOnce(true);
    RegisterFmxClasses();
    InitializeScripterEngine();

    TPlatformStandIn server;
    TApiBaseUrlTestOverride url{server.BaseUrl()};
    TAppSession::SetSessionToken(server.AddMemberWithToken("bench@x.y", "pw"));
    TApiClient::TrustCurrentToken();
    const auto seed = [&](const QString &guid, const TRow &row) {
        server.With([&](TStandInData &d) {
            if (d.Firms.isEmpty())
                d.Firms.append({"F1", "Firm", "FIRMA"});
            d.Projects.append({"F1", guid, "Bench", "PROJE", {}, {}});
            TStandInMembership m;
            m.MemberGuid = d.FindMember("bench@x.y")->Guid;
            m.ProjectGuid = guid;
            d.Memberships.append(m);
            const auto add = [&](const char *module, const QString &name, const char *kind, const QString &text) {
                TStandInModuleRow r;
                r.ProjectGuid = guid;
                r.Module = QString::fromLatin1(module);
                r.ParamGuid = NewGuid();
                r.ParamName = r.ParamGuid + QLatin1Char('_') + name;
                r.ValueStr = QString::fromLatin1(kind);
                r.ValueText = text;
                d.ModuleRows.append(r);
            };
            QString uses;
            QString calls;
            for (int u = 0; u < row.Units; ++u) {
                const int count = row.Routines / row.Units + (u < row.Routines % row.Units ? 1 : 0);
                add("PROJECT.SCRIPT.UNIT", QStringLiteral("Lib%1").arg(u), "MRLibrary", LibrarySource(u, count));
                uses += (u ? QStringLiteral(", Lib") : QStringLiteral("uses Lib")) + QString::number(u);
                calls += QStringLiteral("  n := n + Lib%1.U%1F0(1);\n").arg(u);
            }
            add("PROJECT.SCRIPT", QStringLiteral("MAIN"), "",
                uses + QStringLiteral(";\nvar f, n;\nbegin\n  n := 0;\n") + calls +
                    QStringLiteral("  f := TForm.Create(nil);\n  f.Show;\n  VandrelLog(IntToStr(n));\nend.\n"));
        });
    };

    TProjectRunner &runner = ProjectRunner();
    const auto openRunClose = [&](const QString &guid, qint64 &openMs, qint64 &closeMs, double &closeCpuMs,
                                  double &before, double &open, double &after) {
        Turn(200);
        before = ResidentMb();
        bool opened = false;
        QString failure;
        QElapsedTimer clock;
        clock.start();
        runner.OpenProject("F1", guid, "Bench", 1, nullptr, [&] { opened = true; },
                           [&](const QString &e) { failure = e; }, nullptr);
        while (!opened && failure.isEmpty())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
        openMs = clock.elapsed();
        if (!failure.isEmpty()) {
            std::fprintf(stderr, "the open failed: %s\n", qPrintable(failure));
            return false;
        }
        Turn(200);
        open = ResidentMb();
        clock.restart();
        const double cpu = ThreadMs();
        runner.CloseProject();
        closeCpuMs = ThreadMs() - cpu;
        closeMs = clock.elapsed();
        Turn(TProjectRunner::MemoryReleaseDelayMs + 500);
        after = ResidentMb();
        return true;
    };

    seed(QStringLiteral("P0"), {1, 1});
    qint64 openMs = 0, closeMs = 0;
    double closeCpuMs = 0, before = 0, open = 0, after = 0;
    // A one-routine project first: the engine's one-time set-up is no cost of a close.
    if (!openRunClose(QStringLiteral("P0"), openMs, closeMs, closeCpuMs, before, open, after))
        return 1;
    std::printf("routines   units   open ms   close ms (cpu)   MB before   MB open   MB after the close\n");
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const QString guid = QStringLiteral("P%1").arg(i + 1);
        seed(guid, rows[i]);
        if (!openRunClose(guid, openMs, closeMs, closeCpuMs, before, open, after))
            return 1;
        std::printf("%8d   %5d   %7lld   %8lld (%5.0f)   %9.1f   %7.1f   %7.1f (%+.1f)\n", rows[i].Routines,
                    rows[i].Units, static_cast<long long>(openMs), static_cast<long long>(closeMs), closeCpuMs, before,
                    open, after, after - before);
        std::fflush(stdout);
    }
    runner.Shutdown();
    return 0;
}
