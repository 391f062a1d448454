// What a project's memory costs the sitting: the resident set before a project with one large
// unit opens, at its peak while the unit compiles and runs, and once the project has closed and
// the event loop has had its turn (the closed project's memory handed back).
//
//   bench_host_close [megabytes of the unit] [opens] [idle seconds]
//
// (default a 3 MB Main, opened twice). With idle seconds, the sitting then idles that long with
// its event loop turning, and prints the resident set every 20 seconds: what the system backs
// again on its own after the close (a huge page collapsed over released memory) shows there.
//
// The project goes the program's way: fetched from the in-process platform stand-in by the
// process's project runner, compiled and run by its session manager, closed by the runner.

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
#include <unistd.h>

#include <algorithm>
#include <cstdio>

namespace {

// A Main of about `bytes`: routines of a few statements each, the main block calling the last.
QString LargeMain(qint64 bytes)
{
    QString s;
    s.reserve(bytes + 1024);
    int n = 0;
    while (s.size() < bytes) {
        s += QStringLiteral("function F%1(a: Integer): Integer;\nvar b, c;\nbegin\n  b := a * 3 + %1;\n"
                            "  c := b div 2;\n  if c > 100 then\n    c := c - 100;\n  Result := c + b;\nend;\n\n")
                 .arg(n);
        ++n;
    }
    return s + QStringLiteral("begin\n  VandrelLog(IntToStr(F%1(7)));\nend.\n").arg(n - 1);
}

double StatusMb(const char *field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(qstrlen(field)).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return 0;
}

double ResidentMb() { return StatusMb("VmRSS:"); }
double PeakMb() { return StatusMb("VmHWM:"); }

// Starts the peak over from the resident set of now (Linux: clear_refs 5).
void ResetPeak()
{
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    if (refs.open(QIODevice::WriteOnly))
        refs.write("5");
}

void Turn(int ms)
{
    QElapsedTimer t;
    t.start();
    // Deferred deletes too, as the program's own event loop deletes them on its next turn:
    // processEvents() alone leaves them pending.
    while (t.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

} // namespace

int main(int argc, char **argv)
{
    const double megabytes = argc > 1 ? std::max(0.01, std::atof(argv[1])) : 3.0;
    const int opens = argc > 2 ? std::max(1, std::atoi(argv[2])) : 2;
    const int idleSeconds = argc > 3 ? std::max(0, std::atoi(argv[3])) : 0;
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
    const QString main = LargeMain(qint64(megabytes * 1024 * 1024));
    server.With([&](TStandInData &d) {
        d.Firms.append({"F1", "Firm", "FIRMA"});
        const auto add = [&](const QString &guid, const QString &text) {
            d.Projects.append({"F1", guid, "Bench", "PROJE", {}, {}});
            TStandInMembership m;
            m.MemberGuid = d.FindMember("bench@x.y")->Guid;
            m.ProjectGuid = guid;
            d.Memberships.append(m);
            TStandInModuleRow r;
            r.ProjectGuid = guid;
            r.Module = QStringLiteral("PROJECT.SCRIPT");
            r.ParamGuid = guid + QStringLiteral("G1");
            r.ParamName = QStringLiteral("MAIN");
            r.ValueText = text;
            d.ModuleRows.append(r);
        };
        add(QStringLiteral("P0"), QStringLiteral("begin\n  VandrelLog('small');\nend.\n"));
        add(QStringLiteral("P1"), main);
    });

    TProjectRunner &runner = ProjectRunner();
    // Opens a project, lets it run to its end and close; false when it failed.
    const auto openAndClose = [&](const char *guid, double &before, double &peak, double &after, qint64 &openMs) {
        Turn(200);
        before = ResidentMb();
        ResetPeak();
        bool ended = false;
        QString failure;
        QElapsedTimer clock;
        clock.start();
        runner.OnClosed = [&] { ended = true; };
        runner.OpenProject("F1", guid, "Bench", 1, nullptr, nullptr,
                           [&](const QString &e) {
                               failure = e;
                               ended = true;
                           },
                           nullptr);
        while (!ended)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
        openMs = clock.elapsed();
        peak = std::max(PeakMb(), ResidentMb());
        if (!failure.isEmpty()) {
            std::fprintf(stderr, "the open failed: %s\n", qPrintable(failure));
            return false;
        }
        runner.CloseProject(); // closed already when its main block ended
        Turn(TProjectRunner::MemoryReleaseDelayMs + 500);
        after = ResidentMb();
        return true;
    };

    std::printf("a project of one %.1f MB unit (%lld characters), opened and closed %d times (MB)\n", megabytes,
                static_cast<long long>(main.size()), opens);
    double before = 0, peak = 0, after = 0;
    qint64 openMs = 0;
    Turn(200);
    const double start = ResidentMb();
    // A one-line project first: the engine's one-time set-up (its tables, the registry of
    // script classes) is a cost of the first project of a sitting, whatever its size.
    if (!openAndClose("P0", before, peak, after, openMs))
        return 1;
    std::printf("  a one-line project first: before %.1f, peak %.1f, after the close %.1f\n", before, peak, after);
    for (int i = 0; i < opens; ++i) {
        if (!openAndClose("P1", before, peak, after, openMs))
            return 1;
        std::printf("  open %d: before %.1f, peak %.1f, after the close %.1f (%+.1f); open and run %lld ms\n", i + 1,
                    before, peak, after, after - before, static_cast<long long>(openMs));
    }
    std::printf("  the sitting: %.1f at the start, %.1f at the end\n", start, ResidentMb());
    for (int s = 20; s <= idleSeconds; s += 20) {
        Turn(20 * 1000);
        std::printf("  idle %d s after the close: %.1f\n", s, ResidentMb());
        std::fflush(stdout);
    }
    runner.Shutdown();
    return 0;
}
