#pragma once
// A real mosquitto broker on 127.0.0.1 for the MQTT tests: an anonymous listener on a free port,
// configured by a file written at start, started as a child process and stopped by its process
// id (Kill for a broker that goes away at once, Start again on the same port to bring it back).

#include "LoopbackPort.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <csignal>
#include <sys/types.h>
#include <sys/wait.h>

class MQTTBroker {
public:
    MQTTBroker() : m_port(ClosedLoopbackPort()) {}
    ~MQTTBroker() { Kill(); }

    int Port() const { return m_port; }

    // Starts the broker and waits until its port answers; false when it did not come up.
    bool Start()
    {
        const QString config = m_dir.filePath(QStringLiteral("mosquitto.conf"));
        QFile f(config);
        if (!f.open(QIODevice::WriteOnly))
            return false;
        f.write(QStringLiteral("listener %1 127.0.0.1\nallow_anonymous true\npersistence false\n"
                               "log_dest none\n")
                    .arg(m_port)
                    .toUtf8());
        f.close();
        m_process = std::make_unique<QProcess>();
        m_process->setProgram(QStringLiteral("/usr/sbin/mosquitto"));
        m_process->setArguments({QStringLiteral("-c"), config});
        m_process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process->start();
        if (!m_process->waitForStarted(5000))
            return false;
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 5000) {
            if (Answers())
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
    bool Answers() const
    {
        const int fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(static_cast<uint16_t>(m_port));
        const bool ok = ::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0;
        close(fd);
        return ok;
    }

    QTemporaryDir m_dir;
    int m_port;
    std::unique_ptr<QProcess> m_process;
};

// Runs the event loop until the condition holds or the time is up; answers the condition.
template <typename F>
bool PumpUntil(F &&condition, int milliseconds = 5000)
{
    QElapsedTimer clock;
    clock.start();
    while (!condition() && clock.elapsed() < milliseconds) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(2);
    }
    return condition();
}
