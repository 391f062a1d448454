// Start-up: from launching the program to the login view painted, against the in-process
// platform stand-in (the version check answers "no update", no session is remembered).
//
//   bench_startup [runs]   (default 10; the first, cold, launch is left out of the median)
//
// The benchmark launches itself as a child for each run; the child goes through the program's
// start-up (uProgram.h) with the API pointed at the stand-in and a fresh HOME, and writes one
// line once the main form's window has painted the login view. The parent times each launch
// from starting the process to reading that line.

#include "PlatformStandIn.h"
#include "Vd.AppConfig.h"
#include "uAuthShell.h"
#include "uGlobalExceptionHandler.h"
#include "uMainForm.h"
#include "uProgram.h"

#include <QElapsedTimer>
#include <QGraphicsView>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// Reports the first paint of the window that shows the login view, then ends the child.
class PaintWatch : public QObject {
public:
    PaintWatch(TFrmMain *form, QElapsedTimer clock) : m_form(form), m_clock(clock) {}

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && !m_done && m_form->Auth()->Canvas()->GetVisible()) {
            m_done = true;
            // After this paint has been drawn.
            QMetaObject::invokeMethod(
                qApp,
                [this] {
                    std::printf("painted %.2f\n", m_clock.nsecsElapsed() / 1e6);
                    std::fflush(stdout);
                    QCoreApplication::exit(0);
                },
                Qt::QueuedConnection);
        }
        return QObject::eventFilter(watched, event);
    }

private:
    TFrmMain *m_form;
    QElapsedTimer m_clock;
    bool m_done = false;
};

int Child(int argc, char **argv, const QString &baseUrl)
{
    QElapsedTimer clock;
    clock.start();
    StoreAppVersion();
    TVdApplication app(argc, argv);
    TApiBaseUrlTestOverride url(baseUrl);
    std::unique_ptr<TFrmMain> form(CreateMainWindow());
    PaintWatch watch(form.get(), clock);
    form->View()->viewport()->installEventFilter(&watch);
    return app.exec();
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

int Parent(int argc, char **argv)
{
    const int runs = argc > 1 ? std::max(2, std::atoi(argv[1])) : 10;
    QCoreApplication app(argc, argv);
    TPlatformStandIn server;
    QTemporaryDir home;
    std::vector<double> launch, inside;
    for (int i = 0; i < runs; ++i) {
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), home.path());
        if (!env.contains(QStringLiteral("QT_QPA_PLATFORM")))
            env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QElapsedTimer clock;
        clock.start();
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--child"), server.BaseUrl()});
        QByteArray line;
        while (!line.contains('\n') && child.waitForReadyRead(10000))
            line += child.readAllStandardOutput();
        const double total = clock.nsecsElapsed() / 1e6;
        child.waitForFinished(10000);
        if (!line.startsWith("painted ")) {
            std::fprintf(stderr, "bench_startup: the child did not paint the login view\n");
            return 1;
        }
        if (i == 0)
            continue; // the cold launch
        launch.push_back(total);
        inside.push_back(line.mid(8).trimmed().toDouble());
    }
    // What launching any program costs here, for scale: /bin/true started and ended the same way.
    std::vector<double> baseline;
    for (int i = 0; i < runs; ++i) {
        QProcess trivial;
        QElapsedTimer clock;
        clock.start();
        trivial.start(QStringLiteral("/bin/true"), {});
        trivial.waitForFinished(10000);
        baseline.push_back(clock.nsecsElapsed() / 1e6);
    }
    std::printf("start-up, median of %zu warm launches\n", launch.size());
    std::printf("launch to login view painted   %7.1f ms   target <= 300\n", Median(launch));
    std::printf("  of which inside main()       %7.1f ms\n", Median(inside));
    std::printf("launching /bin/true, for scale %7.1f ms\n", Median(baseline));
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc == 3 && std::strcmp(argv[1], "--child") == 0) {
        const QString url = QString::fromLocal8Bit(argv[2]);
        int childArgc = 1;
        return Child(childArgc, argv, url);
    }
    return Parent(argc, argv);
}
