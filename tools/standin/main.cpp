// standin: the platform stand-in as a program, for trying the client on a machine without
// the platform.
//
//   standin [--seed <folder>] [--state <folder>] [--port <n>]
//   standin --hash-password <password>
//
// It serves the platform's API and a stand-in of Google's sign-in on 127.0.0.1 over TLS,
// seeded from the seed folder (by default the repository's examples/platform). Its
// certificate authority and server certificate live in the state folder (by default
// ~/.local/share/vandrel-standin), made on the first start; a client built with
// VD_PLATFORM_STANDIN trusts that authority. It prints the address it serves, then runs until
// SIGINT or SIGTERM.

#include "PlatformStandIn.h"
#include "StandInCertificates.h"
#include "StandInData.h"

#include "System.SysUtils.h"

#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>
#include <csignal>
#include <cstdio>
#include <pthread.h>

namespace {

struct Arguments {
    QString Seed = QStringLiteral(VD_STANDIN_SEED);
    QString State;
    int Port = 0;
    QString HashPassword;
};

[[noreturn]] void Usage(const char *problem)
{
    std::fprintf(stderr,
                 "standin: %s\nusage: standin [--seed <folder>] [--state <folder>] [--port <n>]\n"
                 "       standin --hash-password <password>\n",
                 problem);
    std::exit(2);
}

Arguments Parse(const QStringList &args)
{
    Arguments a;
    a.State = QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation))
                  .filePath(QStringLiteral("vandrel-standin"));
    for (int i = 1; i < args.size(); ++i) {
        const QString &name = args[i];
        if (i + 1 >= args.size())
            Usage("an option needs a value");
        const QString value = args[++i];
        if (name == QLatin1String("--seed")) {
            a.Seed = value;
        } else if (name == QLatin1String("--state")) {
            a.State = value;
        } else if (name == QLatin1String("--port")) {
            bool ok = false;
            a.Port = value.toInt(&ok);
            if (!ok || a.Port < 0 || a.Port > 65535)
                Usage("the port is a number from 0 to 65535");
        } else if (name == QLatin1String("--hash-password")) {
            a.HashPassword = value;
        } else {
            Usage("unknown option");
        }
    }
    return a;
}

} // namespace

int main(int argc, char **argv)
{
    // SIGINT and SIGTERM are waited for below; blocked before any thread starts, so every
    // thread inherits the mask and none is interrupted.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    QCoreApplication app(argc, argv);
    const Arguments args = Parse(app.arguments());
    if (!args.HashPassword.isEmpty()) {
        std::printf("%s\n", qUtf8Printable(HashPassword(args.HashPassword)));
        return 0;
    }
    try {
        const TStandInAuthority authority = LoadOrMakeAuthority(args.State);
        TPlatformStandIn::Options options;
        options.Transport = TPlatformStandIn::Scheme::Https;
        options.Port = args.Port;
        options.CertificatePem = authority.Server.CertificatePem;
        options.KeyPem = authority.Server.KeyPem;
        options.Seed = TStandInData::LoadSeed(args.Seed);
        options.KeepLog = false;
        TPlatformStandIn server(std::move(options));
        std::printf("standin: serving %s\nstandin: authority %s\n", qUtf8Printable(server.BaseUrl()),
                    qUtf8Printable(QDir(args.State).absoluteFilePath(QStringLiteral("ca.pem"))));
        std::fflush(stdout);
        int signal = 0;
        sigwait(&stopSignals, &signal);
        std::printf("standin: stopping\n");
        std::fflush(stdout);
    } catch (const Exception &e) {
        std::fprintf(stderr, "standin: %s\n", qUtf8Printable(e.Message));
        return 1;
    } catch (const std::exception &e) {
        std::fprintf(stderr, "standin: %s\n", e.what());
        return 1;
    }
    return 0;
}
