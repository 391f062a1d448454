// Opening a project the way a member does: the units fetched from the in-process platform
// stand-in, then ordered, validated, loaded and compiled, and the entry unit run until its
// first form is on screen (offscreen). Prints the median wall time of each part and the
// process's memory.
//
//   bench_host [runs] [units]   (default 10 runs of a 50-unit project)
//
// The project is Main, then libraries (half the units, each calling the previous one by
// qualified name: a chain), then forms of six buttons calling into the libraries.

#include "PlatformStandIn.h"
#include "Vd.ApiClient.h"
#include "Vd.AppSession.h"
#include "Vd.ProjectScriptService.h"
#include "Vd.ScriptValidator.h"
#include "Vd.SessionManager.UnitOrder.h"
#include "Vd.SessionManager.h"

#include "FMX.Ani.h"
#include "FMX.Forms.h"
#include "FMX.ScripterInit.h"
#include "System.Net.HttpClient.h"
#include "Vd.AppConfig.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <optional>
#include <vector>

namespace {

int g_libraries = 25; // with Main and the forms: 50 units
int g_forms = 24;

// A library of a few routines, each calling the previous library by qualified name.
QString LibrarySource(int i)
{
    QString s;
    for (int r = 0; r < 8; ++r)
        s += QStringLiteral("function F%1(a: Integer): Integer;\nbegin\n  Result := a + %2;\nend;\n\n").arg(r).arg(r);
    if (i > 0)
        s += QStringLiteral("function Chain(a: Integer): Integer;\nbegin\n  Result := Lib%1.F0(a);\nend;\n\n").arg(i - 1);
    return s + QStringLiteral("begin\nend.\n");
}

QString FormDesign(int i)
{
    QString d = QStringLiteral("object Form%1: TForm%1\n  Caption = 'Form %1'\n").arg(i);
    for (int c = 0; c < 6; ++c)
        d += QStringLiteral("  object Button%1: TButton\n    Text = 'Button %1'\n    OnClick = Button%1Click\n  end\n").arg(c);
    return d + QStringLiteral("end\n");
}

QString FormCode(int i)
{
    QString s;
    for (int c = 0; c < 6; ++c)
        s += QStringLiteral("procedure Button%1Click(Sender);\nbegin\n  VandrelLog(IntToStr(Lib%2.F%1(%1)));\nend;\n\n")
                 .arg(c)
                 .arg(i % g_libraries);
    return s + QStringLiteral("begin\nend.\n");
}

void Seed(TPlatformStandIn &server)
{
    server.With([](TStandInData &d) {
        const QString member = d.FindMember("bench@x.y")->Guid;
        d.Firms.append({"F1", "Firm", "FIRMA"});
        d.Projects.append({"F1", "P1", "Bench", "PROJE", {}, {}});
        TStandInMembership m;
        m.MemberGuid = member;
        m.ProjectGuid = "P1";
        d.Memberships.append(m);
        auto row = [&d](const char *module, const QString &name, const char *kind, const QString &text) {
            TStandInModuleRow r;
            r.ProjectGuid = "P1";
            r.Module = QString::fromLatin1(module);
            r.ParamGuid = NewGuid();
            r.ParamName = r.ParamGuid + QLatin1Char('_') + name;
            r.ValueStr = QString::fromLatin1(kind);
            r.ValueText = text;
            d.ModuleRows.append(r);
        };
        row("PROJECT.SCRIPT", "MAIN", "", QStringLiteral("uses Form0;\nvar f;\nbegin\n  f := TForm0.Create(nil);\n"
                                                         "  VandrelLog(f);\nend.\n"));
        for (int i = 0; i < g_libraries; ++i)
            row("PROJECT.SCRIPT.UNIT", QStringLiteral("Lib%1").arg(i), "MRLibrary", LibrarySource(i));
        for (int i = 0; i < g_forms; ++i) {
            row("PROJECT.SCRIPT.UNIT", QStringLiteral("Form%1.dfm").arg(i), "MRFormDesign", FormDesign(i));
            row("PROJECT.SCRIPT.UNIT", QStringLiteral("Form%1").arg(i), "MRFormCode", FormCode(i));
        }
    });
}

std::optional<TVdProject> Fetch()
{
    std::optional<TVdProject> project;
    bool failed = false;
    TProjectScriptService::BuildProject(
        "F1", "P1", "Bench", [&](const TVdProject &p) { project = p; },
        [&](const QString &e) {
            std::fprintf(stderr, "fetch failed: %s\n", qPrintable(e));
            failed = true;
        });
    while (!project && !failed)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
    return project;
}

// The resident set now and at its peak, in MB.
double ResidentMb()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toDouble() * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0) : 0;
}

double PeakResidentMb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024.0;
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
    const int units = argc > 2 ? std::max(3, std::atoi(argv[2])) : 50;
    g_libraries = units / 2;
    g_forms = units - 1 - g_libraries;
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
    Seed(server);

    // The parts, by the run-log line that ends each. Form units, and the libraries they use,
    // are compiled as they are loaded: that is inside "validate+load+forms"; "compile Main" is
    // the entry unit alone.
    const std::vector<std::pair<const char *, const char *>> marks = {
        {"prepare", "[Session] Running"},
        {"validate+load+forms", "[Compile] Compiling"},
        {"compile Main", "[Run] Starting unit"},
    };
    double residentBefore = 0;
    double residentAfterFirst = 0;
    double orderGrowth = 0; // the first ordering, in the fresh process
    std::map<QString, std::vector<double>> times;
    TVdSessionManager manager;
    for (int run = 0; run < runs; ++run) {
        QElapsedTimer clock;
        clock.start();
        const std::optional<TVdProject> project = Fetch();
        if (!project)
            return 1;
        times["fetch"].push_back(clock.nsecsElapsed() / 1e6);

        if (run == 0)
            residentBefore = ResidentMb();
        const double residentBeforeOrder = ResidentMb();
        clock.restart();
        const QList<TVdLoadUnit> ordered = PrepareUnits(*project);
        times["order (alone)"].push_back(clock.nsecsElapsed() / 1e6);
        if (run == 0)
            orderGrowth = ResidentMb() - residentBeforeOrder;
        if (run > 0) { // the validator's tables come from the previous open's registry
            clock.restart();
            QStringList issues;
            for (const TVdLoadUnit &u : ordered)
                TVdScriptValidator::RegisterUserDeclaredNames(u.Unit.UnitName, u.Unit.SourceCode);
            for (const TVdLoadUnit &u : ordered)
                TVdScriptValidator::FindUnknownMembers(u.Unit.UnitName, u.Text, issues);
            times["validate (alone)"].push_back(clock.nsecsElapsed() / 1e6);
        }

        QString formHandle;
        std::map<QString, double> at;
        clock.restart();
        manager.OpenProject(*project,
                            [&](const QString &line) {
                                for (const auto &[part, prefix] : marks)
                                    if (line.startsWith(QLatin1String(prefix)) && !at.count(part))
                                        at[part] = clock.nsecsElapsed() / 1e6;
                                if (line.startsWith(QLatin1String("[Script] ")))
                                    formHandle = line.mid(9);
                            },
                            "U1", "Bench", 1);
        auto *form = ObjectFromHandle<TCommonCustomForm>(formHandle.toLongLong());
        if (!form) {
            std::fprintf(stderr, "no form\n");
            return 1;
        }
        form->Show();
        QCoreApplication::processEvents();
        const double total = clock.nsecsElapsed() / 1e6;
        double previous = 0;
        for (const auto &[part, prefix] : marks) {
            times[part].push_back(at[part] - previous);
            previous = at[part];
        }
        times["run+first form"].push_back(total - previous);
        times["total after fetch"].push_back(total);
        TObject::Free(form);
        manager.CloseSession();
        // The closed session's objects go now, as the event loop of the program would delete
        // them: processEvents() alone leaves deferred deletes pending, and every open would
        // find the previous ones still alive.
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (run == 0)
            residentAfterFirst = ResidentMb();
    }
    std::printf("opening a %d-unit project, median of %d runs (ms)\n", g_forms + g_libraries + 1, runs);
    for (const char *part : {"fetch", "order (alone)", "validate (alone)", "prepare", "validate+load+forms",
                             "compile Main", "run+first form", "total after fetch"})
        if (!times[part].empty())
            std::printf("  %-20s %8.1f\n", part, Median(times[part]));
    std::printf("memory (MB): resident before the first open %.1f, after it %.1f, after the last %.1f, peak %.1f;\n"
                "             the first ordering (alone) grew it by %.1f\n",
                residentBefore, residentAfterFirst, ResidentMb(), std::max(PeakResidentMb(), ResidentMb()),
                orderGrowth);
    return 0;
}
