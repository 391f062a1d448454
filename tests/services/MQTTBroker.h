#pragma once
// A real mosquitto broker on 127.0.0.1 for the MQTT tests: an anonymous listener on a free port,
// and on request a listener that takes one user name and password and a TLS listener with a
// given certificate; configured by a file written at start, started as a child process and
// stopped by its process id (Kill for a broker that goes away at once, Start again on the same
// ports to bring it back). The broker keeps the user it was started as, so it can read the files
// of the test's private folder.

#include "LoopbackPort.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <csignal>
#include <pwd.h>
#include <sys/types.h>
#include <sys/wait.h>

class MQTTBroker {
public:
    MQTTBroker() : m_port(ClosedLoopbackPort()) {}
    ~MQTTBroker() { Kill(); }

    int Port() const { return m_port; }

    // A listener for user name and password only (call before Start); answers its port.
    int AddPasswordListener(const QString &user, const QString &password)
    {
        const QString file = m_dir.filePath(QStringLiteral("passwords"));
        const int rc = QProcess::execute(QStringLiteral("/usr/bin/mosquitto_passwd"),
                                         {QStringLiteral("-c"), QStringLiteral("-b"), file, user, password});
        m_passwordPort = rc == 0 ? ClosedLoopbackPort() : 0;
        m_passwordFile = file;
        return m_passwordPort;
    }
    // A TLS listener presenting the certificate chain and key (PEM; call before Start).
    int AddTlsListener(const QByteArray &certificatePem, const QByteArray &keyPem)
    {
        m_certFile = m_dir.filePath(QStringLiteral("server.pem"));
        m_keyFile = m_dir.filePath(QStringLiteral("server-key.pem"));
        for (const auto &[path, bytes] : {std::pair{m_certFile, certificatePem}, std::pair{m_keyFile, keyPem}}) {
            QFile f(path);
            if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
                return 0;
        }
        m_tlsPort = ClosedLoopbackPort();
        return m_tlsPort;
    }
    // What the broker wrote to its error output (for failure messages).
    QString Errors() const
    {
        QFile f(m_dir.filePath(QStringLiteral("broker.err")));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

    // Starts the broker and waits until its port answers; false when it did not come up.
    bool Start()
    {
        const QString config = m_dir.filePath(QStringLiteral("mosquitto.conf"));
        QFile f(config);
        if (!f.open(QIODevice::WriteOnly))
            return false;
        const passwd *self = getpwuid(geteuid());
        QString text = QStringLiteral("per_listener_settings true\npersistence false\nlog_dest none\nuser %1\n"
                                      "listener %2 127.0.0.1\nallow_anonymous true\n")
                           .arg(QString::fromLocal8Bit(self ? self->pw_name : "root"))
                           .arg(m_port);
        if (m_passwordPort)
            text += QStringLiteral("listener %1 127.0.0.1\nallow_anonymous false\npassword_file %2\n")
                        .arg(m_passwordPort)
                        .arg(m_passwordFile);
        if (m_tlsPort)
            text += QStringLiteral("listener %1 127.0.0.1\nallow_anonymous true\ncertfile %2\nkeyfile %3\n")
                        .arg(m_tlsPort)
                        .arg(m_certFile, m_keyFile);
        f.write(text.toUtf8());
        f.close();
        m_process = std::make_unique<QProcess>();
        m_process->setProgram(QStringLiteral("/usr/sbin/mosquitto"));
        m_process->setArguments({QStringLiteral("-c"), config});
        m_process->setStandardOutputFile(QProcess::nullDevice());
        m_process->setStandardErrorFile(m_dir.filePath(QStringLiteral("broker.err")), QIODevice::Append);
        m_process->start();
        if (!m_process->waitForStarted(5000))
            return false;
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 5000) {
            if (Answers(m_port) && (!m_passwordPort || Answers(m_passwordPort)) && (!m_tlsPort || Answers(m_tlsPort)))
                return true;
            QThread::msleep(20);
        }
        return false;
    }

    // Stops the broker at once by its process id.
    void Kill()
    {
        if (!m_process || m_process->state() == QProcess::NotRunning)
            return;
        ::kill(static_cast<pid_t>(m_process->processId()), SIGKILL);
        m_process->waitForFinished(5000);
    }

private:
    static bool Answers(int port)
    {
        const int fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(static_cast<uint16_t>(port));
        const bool ok = ::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0;
        close(fd);
        return ok;
    }

    QTemporaryDir m_dir;
    int m_port;
    int m_passwordPort = 0;
    int m_tlsPort = 0;
    QString m_passwordFile, m_certFile, m_keyFile;
    std::unique_ptr<QProcess> m_process;
};

// Runs the event loop until the condition holds or the time is up; answers the condition. The
// default cap is generous: a sound run meets the condition in a small part of it, also under the
// sanitizers on a busy machine.
template <typename F>
bool PumpUntil(F &&condition, int milliseconds = 60000)
{
    QElapsedTimer clock;
    clock.start();
    while (!condition() && clock.elapsed() < milliseconds) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(2);
    }
    return condition();
}
