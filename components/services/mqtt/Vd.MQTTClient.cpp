#include "Vd.MQTTClient.h"

#include "Vd.MQTTBrokerLink.h"

#include "FMX.Forms.h"
#include "System.Classes.Streams.h"
#include "System.SysUtils.h"

#include <QMetaObject>
#include <QUuid>

#include <mosquitto.h>
#include <mqtt_protocol.h>
#include <openssl/ssl.h>

#include <poll.h>
#include <csignal>
#include <pthread.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>

namespace {

void StartLibrary()
{
    static std::once_flag once;
    std::call_once(once, [] { mosquitto_lib_init(); });
}

// How long Disconnect waits for a session's worker before leaving it to end by itself.
constexpr int kEndWaitMs = 50;
// How often the worker's loop looks at its stop flag and the ping time-out when nothing else
// wakes it (what the main thread queues wakes it at once).
constexpr int kPollMs = 100;
// How long a DISCONNECT may take to reach the broker when a session ends.
constexpr int kFlushMs = 20;

quint16 ToWord(int value) { return static_cast<quint16>(std::clamp(value, 0, 0xFFFF)); }

// Exceptions of script handlers never leave a queued call: they go to the global handler.
template <typename F>
void Guarded(F &&f)
{
    try {
        f();
    } catch (...) {
        if (TApplication *app = Application())
            app->HandleException(std::current_exception());
    }
}

} // namespace

// What waits in the main thread's queue, shared by the worker (adds) and the queued calls
// (take away), so that a script that does not keep up costs a bounded amount of memory.
struct TvdMQTTClient::TQueueGauge {
    std::atomic<int> Messages{0};
    std::atomic<qint64> Bytes{0};
    std::atomic<int> Dropped{0}; // dropped since the last report reached the main thread
};

// One connection attempt and its worker. The worker shares the session with its owner, so a
// session whose worker is still stuck (a connection attempt to a host that does not answer) can
// be let go: End stops it, waits briefly and otherwise leaves the worker to finish on its own.
// Nothing reaches the owner after End (Post checks Detached under PostMutex).
//
// The worker runs the library's loop itself (read, write, housekeeping) so that it sees when the
// broker last spoke: no word for KeepAlive seconds plus PingTimeout milliseconds (the broker is
// pinged after KeepAlive seconds of silence) ends the connection as lost. Whatever ends a
// connection (a lost broker, a packet the library cannot read, a refused handshake) is followed
// by a new attempt while AutoReconnect is on.
//
// The library speaks to the broker only through the session's link (Vd.MQTTBrokerLink): the link
// holds the broker's connection and its TLS, and hands the library only packets it can read, so a
// broker's malformed or oversized packet ends that connection, never the process.
struct TvdMQTTClient::TSession {
    TvdMQTTClient *Owner = nullptr;
    quint64 Number = 0;
    mosquitto *Mosq = nullptr;
    QByteArray Host;
    int Port = 1883;
    int KeepAlive = 60;
    int PingTimeoutMs = 5000;
    bool AutoReconnect = true;
    int ReconnectSeconds = 5;
    std::shared_ptr<TQueueGauge> Gauge = std::make_shared<TQueueGauge>();
    SSL_CTX *Tls = nullptr; // UseSSL: the broker's authorities
    VdMQTT::TBrokerLink Link;

    std::mutex Mutex;
    std::condition_variable Wake;
    bool Stop = false;
    bool Looping = false;     // the library's loop runs (Disconnect must end it)
    bool Finished = false;    // the worker left Run
    bool Reported = false;    // worker only: the last state it queued was "connected"
    bool FailReported = false;
    std::thread Worker;

    std::mutex ReasonMutex;
    QString Reason;           // the last error the library or the broker gave

    std::mutex PostMutex;
    bool Detached = false;    // the owner let go: nothing more is queued to it

    // Wakes the worker's loop when the main thread queued a packet.
    const int WakeFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);

    ~TSession()
    {
        Link.Close();
        if (Mosq)
            mosquitto_destroy(Mosq);
        if (Tls)
            SSL_CTX_free(Tls);
        if (WakeFd >= 0)
            close(WakeFd);
    }

    void Poke()
    {
        const quint64 one = 1;
        if (WakeFd >= 0) {
            [[maybe_unused]] const auto written = write(WakeFd, &one, sizeof one);
        }
    }

    template <typename F>
    void Post(F &&call)
    {
        std::lock_guard lock(PostMutex);
        if (!Detached)
            QMetaObject::invokeMethod(Owner, std::forward<F>(call), Qt::QueuedConnection);
    }

    void Status(bool connected, const QString &reason = {})
    {
        Reported = connected;
        Post([owner = Owner, number = Number, connected, reason] { owner->StatusChanged(number, connected, reason); });
    }

    void NoteReason(const QString &text)
    {
        std::lock_guard lock(ReasonMutex);
        Reason = text;
    }
    QString TakeReason(int rc)
    {
        std::lock_guard lock(ReasonMutex);
        QString text = Reason.isEmpty() ? QString::fromUtf8(mosquitto_strerror(rc)) : Reason;
        Reason.clear();
        return QStringLiteral("MQTT: %1").arg(text);
    }

    bool Stopping()
    {
        std::lock_guard lock(Mutex);
        return Stop;
    }

    void Run()
    {
        // A broker that went away fails a write here instead of signalling the process.
        sigset_t pipe;
        sigemptyset(&pipe);
        sigaddset(&pipe, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
        RunLoop();
        {
            std::lock_guard lock(Mutex);
            Finished = true;
        }
        Wake.notify_all();
    }

    int ConnectOnce()
    {
        // The broker is told the largest packet this client takes: it drops bigger messages
        // for this client instead of sending them.
        mosquitto_property *props = nullptr;
        mosquitto_property_add_int32(&props, MQTT_PROP_MAXIMUM_PACKET_SIZE, kMaxPacketBytes);
        const int rc = mosquitto_connect_bind_v5(Mosq, Host.constData(), Port, KeepAlive, nullptr, props);
        mosquitto_property_free_all(&props);
        if (rc != MOSQ_ERR_SUCCESS)
            return rc;
        // The library's CONNECT waits in its queue (it runs threaded): the link takes the
        // connection over first, and makes its TLS, before anything goes out.
        if (!Link.Attach(mosquitto_socket(Mosq))) {
            NoteReason(Link.Reason);
            return MOSQ_ERR_ERRNO;
        }
        if (Tls && !Link.Handshake(Tls, Host, HandshakeMs(), [this] { return Stopping(); })) {
            NoteReason(Link.Reason);
            return MOSQ_ERR_TLS;
        }
        return MOSQ_ERR_SUCCESS;
    }

    // How long a TLS handshake may take: as long as a silent broker is borne.
    int HandshakeMs() const { return (KeepAlive > 0 ? KeepAlive : 60) * 1000 + PingTimeoutMs; }

    void RunLoop()
    {
        for (;;) {
            int rc = ConnectOnce();
            if (rc == MOSQ_ERR_SUCCESS) {
                {
                    std::lock_guard lock(Mutex);
                    if (Stop) {
                        mosquitto_disconnect(Mosq);
                        return;
                    }
                    Looping = true;
                }
                rc = Serve();
                std::lock_guard lock(Mutex);
                Looping = false;
            }
            // The broker gets what the library wrote last (its DISCONNECT) and sees the end now,
            // not at the next attempt.
            Link.Flush(kFlushMs);
            Link.Close();
            if (Stopping())
                return;
            // Lost, refused or unreadable: said once per fall, with the reason.
            const QString reason = TakeReason(rc);
            if (Reported || !FailReported) {
                FailReported = true;
                Status(false, reason);
            }
            std::unique_lock lock(Mutex);
            if (!AutoReconnect
                || Wake.wait_for(lock, std::chrono::seconds(ReconnectSeconds), [this] { return Stop; }))
                return;
        }
    }

    // The library's loop over one connection; answers why the connection ended.
    int Serve()
    {
        using Clock = std::chrono::steady_clock;
        const auto silenceLimit = std::chrono::seconds(KeepAlive) + std::chrono::milliseconds(PingTimeoutMs);
        auto lastHeard = Clock::now();
        for (;;) {
            if (Stopping()) {
                mosquitto_loop_write(Mosq, 1); // the DISCONNECT that End queued
                Link.Flush(kFlushMs);
                return MOSQ_ERR_SUCCESS;
            }
            const int sock = mosquitto_socket(Mosq);
            if (sock < 0)
                return MOSQ_ERR_NO_CONN;
            const short brokerEvents = Link.BrokerEvents(), innerEvents = Link.InnerEvents();
            pollfd fds[4] = {{sock, short(POLLIN | (mosquitto_want_write(Mosq) ? POLLOUT : 0)), 0},
                             {WakeFd, POLLIN, 0},
                             {brokerEvents ? Link.BrokerSocket() : -1, brokerEvents, 0},
                             {innerEvents ? Link.InnerSocket() : -1, innerEvents, 0}};
            if (poll(fds, 4, kPollMs) < 0 && errno != EINTR)
                return MOSQ_ERR_ERRNO;
            if (WakeFd >= 0 && (fds[1].revents & POLLIN)) {
                quint64 count;
                [[maybe_unused]] const auto got = read(WakeFd, &count, sizeof count);
                fds[0].revents |= mosquitto_want_write(Mosq) ? POLLOUT : 0;
            }
            bool heard = false;
            switch (Link.Step(heard)) {
            case VdMQTT::TBrokerLink::TState::Refused: {
                // The library reads the sound packets before the refused one (a CONNACK).
                pollfd pending{sock, POLLIN, 0};
                for (int i = 0; i < 1000 && poll(&pending, 1, 0) > 0 && (pending.revents & POLLIN); ++i)
                    if (mosquitto_loop_read(Mosq, 1) != MOSQ_ERR_SUCCESS)
                        break;
                if (Link.OversizedPublish)
                    Post([owner = Owner, number = Number] { owner->OversizeDropped(number); });
                NoteReason(Link.Reason + QStringLiteral("; the connection was dropped"));
                return Link.OversizedPublish ? MOSQ_ERR_OVERSIZE_PACKET : MOSQ_ERR_MALFORMED_PACKET;
            }
            case VdMQTT::TBrokerLink::TState::Failed:
                NoteReason(Link.Reason);
                return MOSQ_ERR_CONN_LOST;
            default: // open, or closed by the broker: the library reads the end and says so
                break;
            }
            // What the link just handed over is read at once, and what the library writes is
            // passed on at once, without another round of waiting.
            pollfd p{sock, POLLIN, 0};
            poll(&p, 1, 0);
            if (heard || (p.revents & POLLIN)) // the broker spoke, or the library has yet to read it
                lastHeard = Clock::now();
            int rc = MOSQ_ERR_SUCCESS;
            if (p.revents & (POLLIN | POLLHUP | POLLERR))
                rc = mosquitto_loop_read(Mosq, 1);
            if (rc == MOSQ_ERR_SUCCESS && ((fds[0].revents & POLLOUT) || mosquitto_want_write(Mosq))) {
                rc = mosquitto_loop_write(Mosq, 1);
                Link.Step(heard);
            }
            if (rc == MOSQ_ERR_SUCCESS)
                rc = mosquitto_loop_misc(Mosq);
            if (rc != MOSQ_ERR_SUCCESS)
                return rc;
            if (KeepAlive > 0 && Clock::now() - lastHeard > silenceLimit) {
                NoteReason(QStringLiteral("the broker did not answer a ping within %1 ms").arg(PingTimeoutMs));
                // A lost connection, not a goodbye: the broker still sends the will.
                mosquitto_disconnect_v5(Mosq, MQTT_RC_DISCONNECT_WITH_WILL_MSG, nullptr);
                mosquitto_loop_write(Mosq, 1);
                Link.Flush(kFlushMs);
                return MOSQ_ERR_KEEPALIVE;
            }
        }
    }

    // Stops the session: at once when its worker is between steps or in the library's loop; a
    // worker still inside a blocking connection attempt is left to end by itself.
    void End()
    {
        {
            std::lock_guard lock(Mutex);
            Stop = true;
            if (Looping)
                mosquitto_disconnect(Mosq);
        }
        Poke();
        {
            std::lock_guard lock(PostMutex);
            Detached = true;
        }
        Wake.notify_all();
        bool finished;
        {
            std::unique_lock lock(Mutex);
            finished = Wake.wait_for(lock, std::chrono::milliseconds(kEndWaitMs), [this] { return Finished; });
        }
        if (!Worker.joinable())
            return;
        if (finished)
            Worker.join();
        else
            Worker.detach();
    }

    static void OnConnect(mosquitto *, void *data, int rc, int, const mosquitto_property *)
    {
        auto *s = static_cast<TSession *>(data);
        if (rc == 0) {
            s->FailReported = false;
            s->Status(true);
        }
        else // the broker's refusal; the connection then ends and the loop reports it
            s->NoteReason(QStringLiteral("the broker refused the connection (%1)")
                              .arg(QString::fromUtf8(mosquitto_reason_string(rc))));
    }
    static void OnLog(mosquitto *, void *data, int level, const char *text)
    {
        // The library's own account of a failure (a packet it could not read, for one).
        if ((level & MOSQ_LOG_ERR) && text)
            static_cast<TSession *>(data)->NoteReason(QString::fromUtf8(text));
    }
    static void OnMessage(mosquitto *, void *data, const mosquitto_message *message, const mosquitto_property *)
    {
        auto *s = static_cast<TSession *>(data);
        TQueueGauge &gauge = *s->Gauge;
        const qint64 size = message->payloadlen;
        if (gauge.Messages.load() >= kQueueMessages || gauge.Bytes.load() + size > kQueueBytes) {
            // The script does not keep up: newer messages are dropped, and it is told so once
            // per run of drops.
            if (gauge.Dropped.fetch_add(1) == 0)
                s->Post([owner = s->Owner, number = s->Number, g = s->Gauge] { owner->MessagesDropped(number, *g); });
            return;
        }
        ++gauge.Messages;
        gauge.Bytes += size;
        QString topic = QString::fromUtf8(message->topic);
        QByteArray payload(static_cast<const char *>(message->payload), message->payloadlen);
        s->Post([owner = s->Owner, number = s->Number, g = s->Gauge, topic = std::move(topic),
                 payload = std::move(payload)] {
            --g->Messages;
            g->Bytes -= payload.size();
            owner->MessageArrived(number, topic, payload);
        });
    }
};

TvdMQTTClient::TvdMQTTClient(TComponent *owner) : TComponent(owner) {}

TvdMQTTClient::~TvdMQTTClient()
{
    if (FSession) {
        FSession->End();
        FSession.reset();
    }
}

void TvdMQTTClient::SetPort(int value) { Port = ToWord(value); }
void TvdMQTTClient::SetKeepAliveInterval(int value) { KeepAliveInterval = ToWord(value); }
void TvdMQTTClient::SetAutoReconnectInterval(int value) { AutoReconnectInterval = ToWord(value); }
void TvdMQTTClient::SetPingTimeout(int value) { PingTimeout = ToWord(value); }

TvdMQTTClient::TWill TvdMQTTClient::WillInUse() const
{
    TWill will;
    const QString topic = WillTopic.trimmed();
    if (!WillEnabled || topic.isEmpty())
        return will;
    will.Topic = topic;
    will.Message = WillMessage.toUtf8();
    will.QoS = std::clamp(WillQoS, 0, 2);
    will.Retain = WillRetain;
    will.DelayInterval = WillDelayInterval;
    will.MessageExpiryInterval = WillMessageExpiryInterval;
    will.ContentType = WillContentType;
    will.ResponseTopic = WillResponseTopic;
    will.CorrelationData = WillCorrelationData.toUtf8();
    will.PayloadFormat = WillPayloadFormat == 1 ? 1 : 0;
    return will;
}

void TvdMQTTClient::Connect()
{
    StartLibrary();
    FLastError.clear();
    if (FSession) { // a new connection replaces the running one
        FSession->End();
        FSession.reset();
    }
    const QString stored = ClientGUID.trimmed();
    FClientIdInUse = stored.isEmpty()
        ? QStringLiteral("vd-") + QUuid::createUuid().toString(QUuid::WithBraces).toUpper()
        : ClientGUID;

    auto session = std::make_shared<TSession>();
    session->Owner = this;
    session->Number = ++FSessionNumber;
    session->Host = BrokerHost.toUtf8();
    session->Port = Port;
    // The library takes no keep-alive below 5 seconds; 0 switches it off.
    session->KeepAlive = KeepAliveEnabled ? std::max<int>(KeepAliveInterval, 5) : 0;
    session->PingTimeoutMs = PingTimeout;
    session->AutoReconnect = AutoReconnect;
    session->ReconnectSeconds = std::max<int>(AutoReconnectInterval, 1);
    session->Mosq = mosquitto_new(FClientIdInUse.toUtf8().constData(), true, session.get());
    if (!session->Mosq)
        throw Exception(QStringLiteral("MQTT: out of memory"));
    mosquitto *m = session->Mosq;
    mosquitto_int_option(m, MOSQ_OPT_PROTOCOL_VERSION, MQTT_PROTOCOL_V5);
    mosquitto_threaded_set(m, true);
    mosquitto_reconnect_delay_set(m, session->ReconnectSeconds, session->ReconnectSeconds, false);
    const QString password = Password.isEmpty() ? FHiddenPassword : Password;
    if (!Username.isEmpty() || !password.isEmpty())
        mosquitto_username_pw_set(m, Username.toUtf8().constData(), password.toUtf8().constData());

    const TWill will = WillInUse();
    if (!will.Topic.isEmpty()) {
        mosquitto_property *props = nullptr;
        if (will.DelayInterval)
            mosquitto_property_add_int32(&props, MQTT_PROP_WILL_DELAY_INTERVAL, will.DelayInterval);
        if (will.MessageExpiryInterval)
            mosquitto_property_add_int32(&props, MQTT_PROP_MESSAGE_EXPIRY_INTERVAL, will.MessageExpiryInterval);
        if (!will.ContentType.isEmpty())
            mosquitto_property_add_string(&props, MQTT_PROP_CONTENT_TYPE, will.ContentType.toUtf8().constData());
        if (!will.ResponseTopic.isEmpty())
            mosquitto_property_add_string(&props, MQTT_PROP_RESPONSE_TOPIC, will.ResponseTopic.toUtf8().constData());
        if (!will.CorrelationData.isEmpty())
            mosquitto_property_add_binary(&props, MQTT_PROP_CORRELATION_DATA, will.CorrelationData.constData(),
                                          static_cast<uint16_t>(std::min<qsizetype>(will.CorrelationData.size(), 0xFFFF)));
        if (will.PayloadFormat)
            mosquitto_property_add_byte(&props, MQTT_PROP_PAYLOAD_FORMAT_INDICATOR, 1);
        if (mosquitto_will_set_v5(m, will.Topic.toUtf8().constData(), static_cast<int>(will.Message.size()),
                                  will.Message.constData(), will.QoS, will.Retain, props)
            != MOSQ_ERR_SUCCESS)
            mosquitto_property_free_all(&props);
    }
    if (UseSSL) { // the link makes the TLS; the broker's certificate and host name are verified
        const QByteArray file = qgetenv("SSL_CERT_FILE");
        const QByteArray dir = qEnvironmentVariableIsEmpty("SSL_CERT_DIR") ? QByteArrayLiteral("/etc/ssl/certs")
                                                                             : qgetenv("SSL_CERT_DIR");
        session->Tls = SSL_CTX_new(TLS_client_method());
        if (!session->Tls)
            throw Exception(QStringLiteral("MQTT: out of memory"));
        SSL_CTX_set_min_proto_version(session->Tls, TLS1_2_VERSION);
        SSL_CTX_set_verify(session->Tls, SSL_VERIFY_PEER, nullptr);
        // Without its authorities the connection would not be verified: refuse instead.
        if (SSL_CTX_load_verify_locations(session->Tls, file.isEmpty() ? nullptr : file.constData(),
                                          file.isEmpty() ? dir.constData() : nullptr)
            != 1)
            throw Exception(QStringLiteral("MQTT: TLS authorities cannot be read (%1).")
                                .arg(QString::fromLocal8Bit(file.isEmpty() ? dir : file)));
    }

    mosquitto_connect_v5_callback_set(m, &TSession::OnConnect);
    mosquitto_log_callback_set(m, &TSession::OnLog);
    mosquitto_message_v5_callback_set(m, &TSession::OnMessage);
    session->Worker = std::thread([s = session] { s->Run(); });
    FSession = std::move(session);
}

void TvdMQTTClient::Disconnect()
{
    if (!FSession)
        return;
    FSession->End();
    FSession.reset();
    ++FSessionNumber; // what the ended session still queued is dropped
    if (FConnected) {
        FConnected = false;
        Guarded([this] { OnDisconnected(this); });
    }
}

void TvdMQTTClient::Subscribe(const QString &ATopic, int AQoS)
{
    if (!FConnected || !FSession)
        throw Exception(QStringLiteral("MQTT bağlı değil (Subscribe)."));
    mosquitto_subscribe_v5(FSession->Mosq, nullptr, ATopic.trimmed().toUtf8().constData(), AQoS, 0, nullptr);
    FSession->Poke();
}

void TvdMQTTClient::Unsubscribe(const QString &ATopic)
{
    if (FConnected && FSession) {
        mosquitto_unsubscribe(FSession->Mosq, nullptr, ATopic.trimmed().toUtf8().constData());
        FSession->Poke();
    }
}

void TvdMQTTClient::PublishBytes(const QString &topic, const QByteArray &payload, int qos, bool retain,
                                 const char *refusal)
{
    if (!FConnected || !FSession)
        throw Exception(QStringLiteral("MQTT bağlı değil (%1).").arg(QLatin1StringView(refusal)));
    mosquitto_publish(FSession->Mosq, nullptr, topic.trimmed().toUtf8().constData(), static_cast<int>(payload.size()),
                      payload.constData(), qos, retain);
    FSession->Poke();
}

void TvdMQTTClient::Publish(const QString &ATopic, const QString &APayload, int AQoS, bool ARetain)
{
    PublishBytes(ATopic, APayload.toUtf8(), AQoS, ARetain, "Publish");
}

void TvdMQTTClient::Send(const QString &APayload, int AQoS, bool ARetain) { Publish(Channel, APayload, AQoS, ARetain); }

QString TvdMQTTClient::Base64Lines(const QByteArray &bytes)
{
    const QByteArray flat = bytes.toBase64();
    QString text;
    text.reserve(flat.size() + flat.size() / 76 * 2);
    for (qsizetype i = 0; i < flat.size(); i += 76) {
        if (i)
            text += QLatin1StringView("\r\n");
        text += QLatin1StringView(flat.constData() + i, std::min<qsizetype>(76, flat.size() - i));
    }
    return text;
}

void TvdMQTTClient::SendStream(TStream *AStream, bool AAsBase64, int AQoS, bool ARetain)
{
    if (!FConnected || !FSession)
        throw Exception(QStringLiteral("MQTT bağlı değil (SendStream)."));
    QByteArray bytes;
    if (AStream) {
        AStream->SetPosition(0);
        bytes.resize(AStream->GetSize());
        bytes.resize(AStream->Read(bytes.data(), bytes.size()));
    }
    const QByteArray payload = AAsBase64 ? Base64Lines(bytes).toLatin1() : QString::fromUtf8(bytes).toUtf8();
    PublishBytes(Channel + QStringLiteral("/stream"), payload, AQoS, ARetain, "SendStream");
}

void TvdMQTTClient::StatusChanged(quint64 session, bool connected, const QString &reason)
{
    if (session != FSessionNumber)
        return;
    FConnected = connected;
    if (!reason.isEmpty())
        FLastError = reason;
    Guarded([&] {
        if (connected)
            OnConnected(this);
        else
            OnDisconnected(this);
    });
}

void TvdMQTTClient::MessagesDropped(quint64 session, TQueueGauge &gauge)
{
    const int dropped = gauge.Dropped.exchange(0);
    if (session != FSessionNumber || dropped == 0)
        return;
    FDroppedMessages += dropped;
    FLastError = QStringLiteral("MQTT: %1 incoming message(s) dropped: the script did not take them in time "
                                "(at most %2 messages or %3 MB wait)")
                     .arg(dropped)
                     .arg(kQueueMessages)
                     .arg(kQueueBytes / (1024 * 1024));
}

void TvdMQTTClient::OversizeDropped(quint64 session)
{
    if (session == FSessionNumber)
        ++FDroppedMessages;
}

void TvdMQTTClient::MessageArrived(quint64 session, const QString &topic, const QByteArray &payload)
{
    if (session != FSessionNumber || !OnMessage)
        return;
    const QString text = topic.endsWith(QLatin1StringView("/stream"), Qt::CaseInsensitive)
        ? QStringLiteral("[stream]")
        : QString::fromUtf8(payload);
    Guarded([&] { OnMessage(this, topic, text, QString()); });
}

