#pragma once
// A broker of its own on loopback: answers every CONNECT with a CONNACK, sends the first
// connection the given bytes after it (then, if asked, that many filler bytes, streamed: the
// body of a huge packet whose header the bytes announced), and never answers a ping.
// Connections come one after another.

#include "LoopbackPort.h"

#include <QByteArray>

#include <atomic>
#include <thread>

#include <poll.h>

class TFakeBroker {
public:
    explicit TFakeBroker(QByteArray afterFirstConnack = {}, qint64 fillerBytes = 0)
        : m_afterFirst(std::move(afterFirstConnack)), m_filler(fillerBytes)
    {
        m_listener = ListenOnLoopback(4, m_port);
        m_thread = std::thread([this] { Serve(); });
    }
    ~TFakeBroker()
    {
        m_stop = true;
        m_thread.join();
        close(m_listener);
    }
    TFakeBroker(const TFakeBroker &) = delete;
    TFakeBroker &operator=(const TFakeBroker &) = delete;

    quint16 Port() const { return quint16(m_port); }
    int Connections() const { return m_connections; }
    // Filler bytes the client took before it closed the connection.
    qint64 FillerSent() const { return m_fillerSent; }

    // An MQTT remaining length.
    static QByteArray Length(qint64 n)
    {
        QByteArray out;
        do {
            char b = char(n % 128);
            n /= 128;
            if (n)
                b = char(b | 0x80);
            out += b;
        } while (n);
        return out;
    }
    // A QoS 0 PUBLISH of MQTT 5 on topic "t": the property block as given (its length
    // included), then the payload; bodyExtra more bytes are announced than given.
    static QByteArray Publish(const QByteArray &properties, const QByteArray &payload, qint64 bodyExtra = 0)
    {
        const QByteArray body = QByteArray::fromHex("000174") + properties + payload;
        return '\x30' + Length(body.size() + bodyExtra) + body;
    }

private:
    bool Wait(int fd, short events = POLLIN)
    {
        while (!m_stop) {
            pollfd p{fd, events, 0};
            if (poll(&p, 1, 50) > 0)
                return true;
        }
        return false;
    }
    void SendFiller(int client)
    {
        const QByteArray chunk(64 * 1024, 'y');
        while (m_fillerSent < m_filler && Wait(client, POLLOUT)) {
            const ssize_t n = send(client, chunk.constData(), size_t(std::min<qint64>(chunk.size(), m_filler - m_fillerSent)),
                                   MSG_NOSIGNAL | MSG_DONTWAIT);
            if (n < 0 && errno != EAGAIN)
                return;
            if (n > 0)
                m_fillerSent += n;
        }
    }
    void Serve()
    {
        while (Wait(m_listener)) {
            const int client = accept(m_listener, nullptr, nullptr);
            if (client < 0)
                continue;
            char buffer[4096];
            if (Wait(client) && recv(client, buffer, sizeof buffer, 0) > 0) {
                // Accepted, no properties; the first connection's bytes in the same write.
                QByteArray reply = QByteArray::fromHex("2003000000");
                const bool first = m_connections++ == 0;
                if (first)
                    reply += m_afterFirst;
                send(client, reply.constData(), size_t(reply.size()), MSG_NOSIGNAL);
                if (first)
                    SendFiller(client);
                while (Wait(client) && recv(client, buffer, sizeof buffer, 0) > 0) {
                }
            }
            close(client);
        }
    }

    QByteArray m_afterFirst;
    qint64 m_filler = 0;
    std::atomic<qint64> m_fillerSent{0};
    int m_listener = -1;
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_connections{0};
    std::thread m_thread;
};
