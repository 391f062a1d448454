#pragma once
// A broker of its own on loopback, driven by a script of what it answers and sends: its CONNACK
// to every CONNECT (or none), then, on the first connection, a list of pieces streamed one after
// another (a piece is a head, that many filler bytes and a tail, so a PUBLISH of hundreds of
// megabytes is never held; the filler is 'y', or a pattern repeated such as a property), another list on every later connection, and on request a PINGRESP
// to every PINGREQ. It counts the packets it receives by type and keeps the first CONNECT.
// Connections come one after another.

#include "LoopbackPort.h"

#include <QByteArray>
#include <QList>

#include <atomic>
#include <functional>
#include <mutex>
#include <thread>

#include <poll.h>

class TFakeBroker {
public:
    // What the first connection is sent after its CONNACK.
    struct TPiece {
        QByteArray Head;
        qint64 Filler = 0;
        QByteArray Tail;
        QByteArray Pattern = "y"; // what the filler repeats
    };
    struct TScript {
        QByteArray Connack = QByteArray::fromHex("2003000000"); // accepted, no properties; empty: never answered
        QList<TPiece> AfterFirstConnack;
        QList<TPiece> AfterLaterConnacks; // every connection after the first
        bool AnswerPings = false;
        // The connection is closed once its pieces are sent (a piece may stop short of the
        // length its head announced: the broker goes away in the middle of a packet).
        bool CloseAfterPieces = false;
        // What to answer a packet received (whole); nothing when empty. An answer goes out at
        // once, so a script with answers sends no pieces (they could be cut in two).
        std::function<QByteArray(const QByteArray &packet)> Answer;
    };
    static TScript Script(QByteArray connack, QList<TPiece> afterFirstConnack = {}, bool answerPings = false)
    {
        TScript script;
        script.Connack = std::move(connack);
        script.AfterFirstConnack = std::move(afterFirstConnack);
        script.AnswerPings = answerPings;
        return script;
    }

    explicit TFakeBroker(TScript script) : m_script(std::move(script))
    {
        m_listener = ListenOnLoopback(4, m_port);
        m_thread = std::thread([this] { Serve(); });
    }
    // The first connection gets these bytes after its CONNACK, then that many filler bytes.
    explicit TFakeBroker(QByteArray afterFirstConnack = {}, qint64 fillerBytes = 0)
        : TFakeBroker(Script(TScript().Connack, {TPiece{std::move(afterFirstConnack), fillerBytes, {}}}))
    {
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
    // Packets of the type (1 CONNECT ... 14 DISCONNECT) received so far, over all connections.
    int Received(int type) const { return m_received[type & 15]; }
    // The first CONNECT packet received, whole.
    QByteArray FirstConnect() const
    {
        std::lock_guard lock(m_mutex);
        return m_firstConnect;
    }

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
    // The head of a PUBLISH on topic "t" at the QoS with the packet id, no properties, whose
    // payload of payloadBytes follows (as filler).
    static QByteArray PublishHead(int qos, quint16 id, qint64 payloadBytes)
    {
        QByteArray body = QByteArray::fromHex("000174");
        if (qos > 0)
            body += char(id >> 8), body += char(id & 0xFF);
        body += '\0';
        return char(0x30 | qos << 1) + Length(body.size() + payloadBytes) + body;
    }
    // A CONNACK that accepts, with the property block's content as given.
    static QByteArray Connack(const QByteArray &properties)
    {
        const QByteArray body = QByteArray::fromHex("0000") + Length(properties.size()) + properties;
        return '\x20' + Length(body.size()) + body;
    }
    // A DISCONNECT with the reason code and, when given, a reason string.
    static QByteArray Disconnect(quint8 reason, const QByteArray &text = {})
    {
        QByteArray properties;
        if (!text.isEmpty())
            properties = '\x1F' + QByteArray(1, char(text.size() >> 8)) + char(text.size() & 0xFF) + text;
        const QByteArray body = char(reason) + Length(properties.size()) + properties;
        return '\xE0' + Length(body.size()) + body;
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
    // Counts the whole packets at the front of in (answering pings); false once the client
    // closed the connection.
    bool Take(int client, QByteArray &in)
    {
        char buffer[16 * 1024];
        const ssize_t n = recv(client, buffer, sizeof buffer, MSG_DONTWAIT);
        if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR))
            return false;
        if (n > 0)
            in.append(buffer, n);
        for (;;) {
            qint64 remaining = 0;
            int at = 1;
            for (int shift = 0; at < in.size() && at <= 4; ++at, shift += 7) {
                remaining |= qint64(uchar(in.at(at)) & 0x7F) << shift;
                if (!(uchar(in.at(at)) & 0x80))
                    break;
            }
            if (at >= in.size() || in.size() < at + 1 + remaining)
                return true;
            const int type = uchar(in.at(0)) >> 4;
            if (type == 1 && m_received[1] == 0) {
                std::lock_guard lock(m_mutex);
                m_firstConnect = in.left(at + 1 + remaining);
            }
            ++m_received[type];
            if (type == 12 && m_script.AnswerPings)
                send(client, "\xD0\x00", 2, MSG_NOSIGNAL);
            if (m_script.Answer)
                if (const QByteArray answer = m_script.Answer(in.left(at + 1 + remaining)); !answer.isEmpty())
                    send(client, answer.constData(), size_t(answer.size()), MSG_NOSIGNAL);
            in.remove(0, at + 1 + remaining);
        }
    }
    void Serve()
    {
        // The filler of the piece being sent: its pattern repeated over a chunk and then some,
        // so that a slice of a chunk's length can start anywhere in the pattern.
        QByteArray chunk, chunkPattern;
        const auto filler = [&](const QByteArray &pattern, qint64 done) {
            if (chunkPattern != pattern) {
                chunk = pattern.repeated(64 * 1024 / pattern.size() + 2);
                chunkPattern = pattern;
            }
            return chunk.constData() + done % pattern.size();
        };
        constexpr qint64 kChunk = 64 * 1024;
        while (Wait(m_listener)) {
            const int client = accept(m_listener, nullptr, nullptr);
            if (client < 0)
                continue;
            QByteArray in;
            const int before = Received(1);
            bool open = true;
            while (open && Received(1) == before && Wait(client))
                open = Take(client, in);
            const bool first = m_connections++ == 0;
            const bool answered = open && Received(1) > before && !m_script.Connack.isEmpty();
            if (answered)
                send(client, m_script.Connack.constData(), size_t(m_script.Connack.size()), MSG_NOSIGNAL);
            const QList<TPiece> pieces = !answered ? QList<TPiece>()
                : first                            ? m_script.AfterFirstConnack
                                                   : m_script.AfterLaterConnacks;
            // Where the sending stands: a piece, its part (head, filler, tail) and the bytes done.
            qsizetype index = 0;
            int part = 0;
            qint64 done = 0;
            const auto next = [&](const char *&data, qint64 &size) {
                for (; index < pieces.size(); done = 0, part = (part + 1) % 3, index += part == 0) {
                    const TPiece &p = pieces[index];
                    const qint64 total = part == 0 ? p.Head.size() : part == 1 ? p.Filler : p.Tail.size();
                    if (done < total) {
                        data = part == 0 ? p.Head.constData() + done : part == 1 ? filler(p.Pattern, done) : p.Tail.constData() + done;
                        size = part == 1 ? std::min<qint64>(kChunk, total - done) : total - done;
                        return true;
                    }
                }
                return false;
            };
            while (open && !m_stop) {
                const char *data = nullptr;
                qint64 size = 0;
                const bool more = next(data, size);
                if (!more && m_script.CloseAfterPieces)
                    break;
                pollfd p{client, short(POLLIN | (more ? POLLOUT : 0)), 0};
                if (poll(&p, 1, 50) <= 0)
                    continue;
                if (p.revents & (POLLIN | POLLHUP | POLLERR))
                    open = Take(client, in);
                if (!open || !(p.revents & POLLOUT) || !more)
                    continue;
                const ssize_t n = send(client, data, size_t(size), MSG_NOSIGNAL | MSG_DONTWAIT);
                if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK)
                    open = false;
                else if (n > 0) {
                    done += n;
                    if (part == 1)
                        m_fillerSent += n;
                }
            }
            close(client);
        }
    }

    TScript m_script;
    std::atomic<qint64> m_fillerSent{0};
    int m_listener = -1;
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_connections{0};
    std::atomic<int> m_received[16]{};
    mutable std::mutex m_mutex;
    QByteArray m_firstConnect;
    std::thread m_thread;
};
