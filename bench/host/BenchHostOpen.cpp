// Opening a 50-unit project the way a member does: the units fetched from the in-process
// platform stand-in, then ordered, validated, loaded and compiled, and the entry unit run until
// its first form is on screen (offscreen). Prints the median wall time of each part.
//
//   bench_host [runs]   (default 10)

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
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <map>
#include <optional>
#include <vector>

namespace {

constexpr int kForms = 24;
constexpr int kLibraries = 25; // with Main: 50 units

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
                 .arg(i % kLibraries);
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
        for (int i = 0; i < kLibraries; ++i)
            row("PROJECT.SCRIPT.UNIT", QStringLiteral("Lib%1").arg(i), "MRLibrary", LibrarySource(i));
        for (int i = 0; i < kForms; ++i) {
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

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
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

    // The parts, by the run-log line that ends each.
    const std::vector<std::pair<const char *, const char *>> marks = {
        {"prepare", "[Session] Running"},
        {"validate+load", "[Compile] Compiling"},
        {"compile", "[Run] Starting unit"},
    };
    std::map<QString, std::vector<double>> times;
    TVdSessionManager manager;
    for (int run = 0; run < runs; ++run) {
        QElapsedTimer clock;
        clock.start();
        const std::optional<TVdProject> project = Fetch();
        if (!project)
            return 1;
        times["fetch"].push_back(clock.nsecsElapsed() / 1e6);

        clock.restart();
        const QList<TVdScriptUnit> ordered = OrderUnits(*project);
        times["order (alone)"].push_back(clock.nsecsElapsed() / 1e6);
        if (run > 0) { // the validator's tables come from the previous open's registry
            clock.restart();
            QStringList issues;
            for (const TVdScriptUnit &u : ordered)
                TVdScriptValidator::RegisterUserDeclaredNames(u.UnitName, u.SourceCode);
            for (const TVdScriptUnit &u : ordered)
                TVdScriptValidator::FindUnknownMembers(u.UnitName, AddImplicitUses(u.SourceCode, u.UnitName, *project),
                                                       issues);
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
        QCoreApplication::processEvents();
    }
    std::printf("opening a %d-unit project, median of %d runs (ms)\n", kForms + kLibraries + 1, runs);
    for (const char *part : {"fetch", "order (alone)", "validate (alone)", "prepare", "validate+load", "compile", "run+first form",
                             "total after fetch"})
        std::printf("  %-18s %8.1f\n", part, Median(times[part]));
    return 0;
}
