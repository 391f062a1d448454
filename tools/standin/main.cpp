// standin: the platform stand-in as a program, for trying the client on a machine without
// the platform.
//
//   standin [--seed <folder>] [--state <folder>] [--port <n>]
//           [--token-lifetime <seconds>] [--token-refresh <seconds>]
//   standin --hash-password <password>
//   standin --help
//
// It serves the platform's API and a stand-in of Google's sign-in on 127.0.0.1 over TLS,
// seeded from the seed folder (by default the repository's examples/platform). Its
// certificate authority and server certificate live in the state folder (by default
// ~/.local/share/vandrel-standin), made on the first start; a client built with
// VD_PLATFORM_STANDIN trusts that authority. It prints the address it serves, then runs until
// SIGINT or SIGTERM; every code or mail it "sends" is printed too, so a person can finish a
// registration or a password recovery by hand.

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
    int TokenLifetime = 0;
    int TokenRefresh = 0;
    QString HashPassword;
};

const char kUsage[] =
    "usage: standin [--seed <folder>] [--state <folder>] [--port <n>]\n"
    "               [--token-lifetime <seconds>] [--token-refresh <seconds>]\n"
    "       standin --hash-password <password>\n"
    "       standin --help\n"
    "\n"
    "Serves the platform's API and a stand-in of Google's sign-in on https://127.0.0.1:<port>/services\n"
    "(port 0 or none: a free one, printed at start) until Ctrl-C.\n"
    "\n"
    "  --seed <folder>            the data to serve (default: the repository's examples/platform)\n"
    "  --state <folder>           where the certificate authority and the server certificate live\n"
    "                             (default: ~/.local/share/vandrel-standin)\n"
    "  --port <n>                 the port on 127.0.0.1\n"
    "  --token-lifetime <seconds> a member's token ends this long after it was issued (default: never)\n"
    "  --token-refresh <seconds>  the session check hands out a new token once the token is this old\n"
    "                             (default: never)\n"
    "  --hash-password <password> prints the hash a seed member needs, and exits\n"
    "\n"
    "Activation and recovery codes, and the project's no-reply mails, are printed here.\n";

[[noreturn]] void Usage(const char *problem)
{
    std::fprintf(stderr, "standin: %s\n%s", problem, kUsage);
    std::exit(2);
}

int Seconds(const QString &value)
{
    bool ok = false;
    const int n = value.toInt(&ok);
    if (!ok || n < 0)
        Usage("a time is a number of seconds, 0 or more");
    return n;
}

Arguments Parse(const QStringList &args)
{
    Arguments a;
    a.State = QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation))
                  .filePath(QStringLiteral("vandrel-standin"));
    for (int i = 1; i < args.size(); ++i) {
        const QString &name = args[i];
        if (name == QLatin1String("--help") || name == QLatin1String("-h")) {
            std::printf("%s", kUsage);
            std::exit(0);
        }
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
        } else if (name == QLatin1String("--token-lifetime")) {
            a.TokenLifetime = Seconds(value);
        } else if (name == QLatin1String("--token-refresh")) {
            a.TokenRefresh = Seconds(value);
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
        options.TokenLifetimeSeconds = args.TokenLifetime;
        options.TokenRefreshSeconds = args.TokenRefresh;
        options.MailLog = [](const QString &line) {
            std::printf("standin: %s\n", qUtf8Printable(line));
            std::fflush(stdout);
        };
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
