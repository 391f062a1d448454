// The apps view with a long project list, as the project list reply brings it (about 200 bytes
// of JSON a project: a 10 MB reply holds 50,000): the time from SetProjects to the list painted,
// the resident memory it takes, a scroll to the end, and what is left once a short list
// replaces it. Each figure is one run in a fresh process.
//
//   bench_applist list N [grab.png]   N projects in a 1000 x 800 window
//   bench_applist screens FOLDER      the signed-out screen at 760 x 900, the error card after
//                                     the window grew from 390 x 844 to 1000 x 800, a long list
//
// Run offscreen (QT_QPA_PLATFORM=offscreen) or under Xvfb.

#include "Vd.ProjectService.h"
#include "uAppsView.h"
#include "uAuthShell.h"
#include "uShellOverlays.h"

#include "FMX.Ani.h"
#include "FMX.Forms.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>

namespace {

double ResidentMb()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? double(fields[1].toLongLong()) * 4096 / (1024 * 1024) : 0;
}

QList<TMemberProject> Projects(int count)
{
    QList<TMemberProject> list;
    list.reserve(count);
    for (int i = 0; i < count; ++i) {
        TMemberProject p;
        p.FirmGuid = QStringLiteral("7f1c2a90-4be3-4d8e-9c51-%1").arg(i / 100, 12, 10, QLatin1Char('0'));
        p.ProjectGuid = QStringLiteral("0b7e4c1a-2d35-4f3e-9a61-%1").arg(i, 12, 10, QLatin1Char('0'));
        p.FirmActivationCode = QStringLiteral("FIRM%1").arg(i % 997);
        p.ProjectActivationCode = QStringLiteral("PRJ%1").arg(i);
        p.ProjectName = QStringLiteral("Proje %1").arg(i);
        p.ProjectMetaFileLink = QStringLiteral("https://cdn.vandrel.app/meta/%1.json").arg(i);
        p.Favorite = i % 7 == 0;
        list.append(p);
    }
    return list;
}

void Settle()
{
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

int List(int count, const QString &grab)
{
    TForm host;
    host.SetClientSize(1000, 800);
    host.Show();
    auto *view = new TAppsView(&host);
    view->SetParent(&host);
    Settle();
    const QList<TMemberProject> projects = Projects(count);
    const double start = ResidentMb();
    QElapsedTimer clock;
    clock.start();
    view->SetProjects(projects);
    host.MakeScreenshot(); // painted
    Settle();
    const qint64 shown = clock.elapsed();
    const double shownMb = ResidentMb();
    clock.restart();
    view->ScrollBox()->SetViewportPosition(TPointF{0, 1e9f});
    const QImage end = host.MakeScreenshot();
    const qint64 scrolled = clock.elapsed();
    if (!grab.isEmpty())
        end.save(grab);
    view->SetProjects(Projects(5));
    Settle();
    const double after = ResidentMb();
    std::printf("%d projects: shown in %lld ms, resident %.0f -> %.0f MB (+%.0f), scrolled to the end in %lld ms; "
                "after a list of 5: %.0f MB\n",
                count, static_cast<long long>(shown), start, shownMb, shownMb - start,
                static_cast<long long>(scrolled), after);
    return 0;
}

int Screens(const QString &folder)
{
    QDir().mkpath(folder);
    {
        TForm host;
        host.SetClientSize(760, 900);
        host.Show();
        TAuthShell shell(&host);
        shell.Layout();
        shell.ShowLogin(nullptr);
        Settle();
        host.MakeScreenshot().save(folder + QStringLiteral("/shell-signed-out-760x900.png"));
    }
    {
        TForm host;
        host.SetClientSize(390, 844);
        host.Show();
        auto *view = new TAppsView(&host);
        view->SetParent(&host);
        view->SetProjects(Projects(40));
        TShellOverlays overlays(&host);
        Settle();
        overlays.ShowProjectError(QStringLiteral("Proje 3"), QStringLiteral("Unit Main: syntax error at line 4"),
                                  QString(), true);
        Settle();
        host.SetClientSize(1000, 800);
        Settle();
        host.MakeScreenshot().save(folder + QStringLiteral("/shell-error-card-after-resize.png"));
    }
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir home;
    qputenv("HOME", home.path().toUtf8());
    QApplication app(argc, argv);
    TAnimation::SetFinishAtOnce(true);
    const QStringList args = app.arguments();
    if (args.size() >= 3 && args[1] == QLatin1String("list"))
        return List(args[2].toInt(), args.value(3));
    if (args.size() >= 3 && args[1] == QLatin1String("screens"))
        return Screens(args[2]);
    std::fprintf(stderr, "usage: bench_applist list N [grab.png] | screens FOLDER\n");
    return 2;
}
