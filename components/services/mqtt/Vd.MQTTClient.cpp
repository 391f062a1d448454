#include "Vd.MQTTClient.h"

#include "Vd.MQTTBrokerLink.h"

#include "FMX.Forms.h"
#include "System.Classes.Streams.h"
#include "System.SysUtils.h"

#include <QHash>
#include <QMetaObject>
#include <QSet>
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

// The most a PUBLISH can carry (its remaining length is at most 268,435,455 bytes).
constexpr qint64 kMaxMQTTPayload = 268435455;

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
    // The library client. A connection that ends while it holds QoS 2 messages the broker never
    // released gets a new one (Make) for the next connection, since libmosquitto would keep them
    // (and deliver them at a later PUBREL) without bound; otherwise it stays, and resends what
    // the broker had not acknowledged. Replaced only between connections, under MosqMutex,
    // which the main thread's calls hold while they use it.
    mosquitto *Mosq = nullptr;
    std::mutex MosqMutex;
    // Whether the library serves a connection the broker accepted: set in OnConnect, cleared as
    // soon as a call of the worker's loop fails or the connection ends. Guarded by MosqMutex,
    // which the worker holds around each call into the library: a Publish that finds it set
    // hands the library a message while the connection stands; one that finds it clear hands
    // the library nothing (it would keep a QoS 1 or 2 message and send it after the next
    // connection, though the script was told it was not sent).
    bool Online = false;
    // The library kept a message although it answered that it was not connected: the library
    // client is replaced before the next connection, so that message is never sent.
    std::atomic<bool> DropHeld{false};
    QByteArray ClientId;
    QByteArray Username, Password;
    bool Credentials = false;
    TWill Will;
    QByteArray Host;
    int Port = 1883;
    int KeepAlive = 60;       // what the client asks for
    int KeepAliveInUse = 60;  // worker only: what the broker set in its CONNACK, else KeepAlive
    bool Acknowledged = false; // worker only: the broker answered this connection's CONNECT
    std::atomic<int> BrokerMaxQoS{2};
    std::atomic<qint64> BrokerMaxPacket{0}; // 0: the broker named no limit
    std::atomic<bool> BrokerRetains{true};  // Retain Available
    int PingTimeoutMs = 5000;
    bool AutoReconnect = true;
    int ReconnectSeconds = 5;
    std::shared_ptr<TQueueGauge> Gauge = std::make_shared<TQueueGauge>();
    SSL_CTX *Tls = nullptr; // UseSSL: the broker's authorities
    VdMQTT::TBrokerLink Link; // worker only

    std::mutex Mutex;
    std::condition_variable Wake;
    bool Stop = false;
    bool Looping = false;     // the library's loop runs (Disconnect must end it)
    bool Finished = false;    // the worker left Run
    bool Reported = false;    // worker only: the last state it queued was "connected"
    bool FailReported = false;
    bool Stale = false;       // worker only: the library holds what the last connection left
    std::thread Worker;

    std::mutex ReasonMutex;
    QString Reason;           // the last error the library or the broker gave

    std::mutex PostMutex;
    bool Detached = false;    // the owner let go: nothing more is queued to it

    // The messages the script published that have not gone yet: at QoS 0 until the library
    // wrote them, at QoS 1 and 2 until the broker acknowledged them (a broker may take them one
    // at a time, or never). Publish refuses past kQueueMessages or kQueueBytes, counted as the
    // incoming side counts. The main thread adds (after the library took the message), the
    // worker's OnPublish takes away; one that is done before it was added waits in DoneEarly.
    struct TOutgoing {
        qint64 Bytes = 0;
        int QoS = 0;
    };
    std::mutex OutMutex;
    QHash<int, TOutgoing> Outgoing;
    QSet<int> DoneEarly;
    qint64 OutgoingBytes = 0;

    void Queued(int mid, qint64 bytes, int qos)
    {
        std::lock_guard lock(OutMutex);
        if (DoneEarly.remove(mid))
            return;
        Outgoing.insert(mid, {bytes, qos});
        OutgoingBytes += bytes;
    }
    void Gone(int mid)
    {
        std::lock_guard lock(OutMutex);
        if (const auto it = Outgoing.constFind(mid); it != Outgoing.cend()) {
            OutgoingBytes -= it->Bytes;
            Outgoing.erase(it);
        }
        else
            DoneEarly.insert(mid);
    }
    // A connection ended: what the library dropped with it no longer waits (its QoS 0 packets;
    // everything, when the library client is replaced). QoS 1 and 2 go again on the next one.
    void ConnectionEnded(bool all)
    {
        std::lock_guard lock(OutMutex);
        for (auto it = Outgoing.begin(); it != Outgoing.end();)
            if (all || it->QoS == 0) {
                OutgoingBytes -= it->Bytes;
                it = Outgoing.erase(it);
            }
            else
                ++it;
        DoneEarly.clear();
    }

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

    // A library client with the session's id, credentials, will and callbacks; null when out
    // of memory.
    mosquitto *Make()
    {
        mosquitto *m = mosquitto_new(ClientId.constData(), true, this);
        if (!m)
            return nullptr;
        mosquitto_int_option(m, MOSQ_OPT_PROTOCOL_VERSION, MQTT_PROTOCOL_V5);
        // Told to the broker in CONNECT: how many QoS 1 and 2 messages may be unacknowledged.
        mosquitto_int_option(m, MOSQ_OPT_RECEIVE_MAXIMUM, kReceiveMaximum);
        mosquitto_threaded_set(m, true);
        mosquitto_reconnect_delay_set(m, ReconnectSeconds, ReconnectSeconds, false);
        if (Credentials)
            mosquitto_username_pw_set(m, Username.constData(), Password.constData());
        if (!Will.Topic.isEmpty()) {
            mosquitto_property *props = nullptr;
            if (Will.DelayInterval)
                mosquitto_property_add_int32(&props, MQTT_PROP_WILL_DELAY_INTERVAL, Will.DelayInterval);
            if (Will.MessageExpiryInterval)
                mosquitto_property_add_int32(&props, MQTT_PROP_MESSAGE_EXPIRY_INTERVAL, Will.MessageExpiryInterval);
            if (!Will.ContentType.isEmpty())
                mosquitto_property_add_string(&props, MQTT_PROP_CONTENT_TYPE, Will.ContentType.toUtf8().constData());
            if (!Will.ResponseTopic.isEmpty())
                mosquitto_property_add_string(&props, MQTT_PROP_RESPONSE_TOPIC, Will.ResponseTopic.toUtf8().constData());
            if (!Will.CorrelationData.isEmpty())
                mosquitto_property_add_binary(&props, MQTT_PROP_CORRELATION_DATA, Will.CorrelationData.constData(),
                                              static_cast<uint16_t>(std::min<qsizetype>(Will.CorrelationData.size(), 0xFFFF)));
            if (Will.PayloadFormat)
                mosquitto_property_add_byte(&props, MQTT_PROP_PAYLOAD_FORMAT_INDICATOR, 1);
            if (mosquitto_will_set_v5(m, Will.Topic.toUtf8().constData(), static_cast<int>(Will.Message.size()),
                                      Will.Message.constData(), Will.QoS, Will.Retain, props)
                != MOSQ_ERR_SUCCESS)
                mosquitto_property_free_all(&props);
        }
        mosquitto_connect_v5_callback_set(m, &TSession::OnConnect);
        mosquitto_log_callback_set(m, &TSession::OnLog);
        mosquitto_message_v5_callback_set(m, &TSession::OnMessage);
        mosquitto_subscribe_v5_callback_set(m, &TSession::OnSubscribe);
        mosquitto_publish_v5_callback_set(m, &TSession::OnPublish);
        return m;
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
    // The system's reason for a failed call (errno read right after it), unless a reason is
    // known already. The library also answers MOSQ_ERR_ERRNO for an end it met without a
    // system error (errno 0): its reason comes from what the caller knows, or TakeReason.
    void NoteErrno(int error)
    {
        std::lock_guard lock(ReasonMutex);
        if (Reason.isEmpty() && error)
            Reason = QString::fromLocal8Bit(strerror(error));
    }
    QString TakeReason(int rc)
    {
        std::lock_guard lock(ReasonMutex);
        // errno is long gone by now: a failure of the system is told by NoteErrno when it happens.
        QString text = !Reason.isEmpty()                                  ? Reason
            : rc == MOSQ_ERR_ERRNO || rc == MOSQ_ERR_SUCCESS ? QStringLiteral("the connection to the broker ended")
                                                             : QString::fromUtf8(mosquitto_strerror(rc));
        Reason.clear();
        return QStringLiteral("MQTT: %1").arg(text);
    }

    // One call of the worker's loop into the library, under MosqMutex; a failure ends the
    // connection for Publish at once.
    template <typename F>
    int Library(F &&call)
    {
        std::lock_guard lock(MosqMutex);
        const int rc = call();
        const int error = errno;
        if (rc == MOSQ_ERR_ERRNO)
            NoteErrno(error);
        if (rc != MOSQ_ERR_SUCCESS)
            Online = false;
        return rc;
    }
    void Offline()
    {
        std::lock_guard lock(MosqMutex);
        Online = false;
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
        const bool dropHeld = DropHeld.exchange(false);
        if (Stale || dropHeld) { // a fresh library client: nothing the broker never released stays
            Stale = false;
            if (dropHeld)
                ConnectionEnded(true);
            std::lock_guard lock(MosqMutex);
            mosquitto_destroy(Mosq);
            Mosq = Make();
            if (!Mosq)
                return MOSQ_ERR_NOMEM;
        }
        KeepAliveInUse = KeepAlive;
        Acknowledged = false;
        BrokerMaxQoS = 2;
        BrokerMaxPacket = 0;
        BrokerRetains = true;
        // The broker is told the largest packet this client takes: it drops bigger messages
        // for this client instead of sending them.
        mosquitto_property *props = nullptr;
        mosquitto_property_add_int32(&props, MQTT_PROP_MAXIMUM_PACKET_SIZE, kMaxPacketBytes);
        const int rc = mosquitto_connect_bind_v5(Mosq, Host.constData(), Port, KeepAlive, nullptr, props);
        const int error = errno;
        mosquitto_property_free_all(&props);
        if (rc == MOSQ_ERR_ERRNO)
            NoteErrno(error);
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
                Offline();
                std::lock_guard lock(Mutex);
                Looping = false;
            }
            // The broker gets what the library wrote last (its DISCONNECT) and sees the end now,
            // not at the next attempt.
            Link.Flush(kFlushMs);
            // A refused message and those the broker never released (they go with the library
            // client) are dropped.
            Stale = Link.AwaitingRelease() > 0;
            ConnectionEnded(Stale);
            if (const int dropped = Link.DroppedMessages())
                Post([owner = Owner, number = Number, dropped] { owner->RefusedDropped(number, dropped); });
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
        const auto started = Clock::now();
        const auto connackLimit = std::chrono::seconds(ConnackSeconds());
        const auto pingLimit = std::chrono::milliseconds(PingTimeoutMs);
        int pingsSeen = 0;
        bool pinging = false;    // the library pinged and the broker has not spoken since
        Clock::time_point pingAt; // that ping
        auto lastHeard = started;
        for (;;) {
            if (Stopping()) {
                Library([&] { return mosquitto_loop_write(Mosq, 1); }); // the DISCONNECT that End queued
                Link.Flush(kFlushMs);
                return MOSQ_ERR_SUCCESS;
            }
            const int sock = mosquitto_socket(Mosq);
            if (sock < 0)
                return Ended(MOSQ_ERR_NO_CONN);
            const short brokerEvents = Link.BrokerEvents(), innerEvents = Link.InnerEvents();
            pollfd fds[4] = {{sock, short(POLLIN | (mosquitto_want_write(Mosq) ? POLLOUT : 0)), 0},
                             {WakeFd, POLLIN, 0},
                             {brokerEvents ? Link.BrokerSocket() : -1, brokerEvents, 0},
                             {innerEvents ? Link.InnerSocket() : -1, innerEvents, 0}};
            if (poll(fds, 4, kPollMs) < 0 && errno != EINTR) {
                NoteErrno(errno);
                return MOSQ_ERR_ERRNO;
            }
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
                    if (Library([&] { return mosquitto_loop_read(Mosq, 1); }) != MOSQ_ERR_SUCCESS)
                        break;
                NoteReason(Link.Reason + QStringLiteral("; the connection was dropped"));
                return MOSQ_ERR_MALFORMED_PACKET;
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
            if (heard || (p.revents & POLLIN)) { // the broker spoke, or the library has yet to read it
                lastHeard = Clock::now();
                pinging = false;
            }
            int rc = MOSQ_ERR_SUCCESS;
            if (p.revents & (POLLIN | POLLHUP | POLLERR))
                rc = Library([&] { return mosquitto_loop_read(Mosq, 1); });
            if (rc == MOSQ_ERR_SUCCESS && ((fds[0].revents & POLLOUT) || mosquitto_want_write(Mosq))) {
                rc = Library([&] { return mosquitto_loop_write(Mosq, 1); });
                Link.Step(heard);
            }
            if (rc == MOSQ_ERR_SUCCESS)
                rc = Library([&] { return mosquitto_loop_misc(Mosq); });
            if ((rc == MOSQ_ERR_SUCCESS || rc == MOSQ_ERR_ERRNO) && Link.HandedOver())
                rc = ReadTheEnd(rc);
            if (rc != MOSQ_ERR_SUCCESS)
                return Ended(rc);
            // The keep-alive in use is the broker's once its CONNACK set one (none at 0). The
            // connection is lost when the broker has been silent for that long plus PingTimeout
            // and has not answered a ping within PingTimeout.
            const auto now = Clock::now();
            if (Link.PingsSent() != pingsSeen) {
                pingsSeen = Link.PingsSent();
                if (!pinging)
                    pingAt = now;
                pinging = true;
            }
            const bool unanswered = KeepAliveInUse > 0 && pinging && now - pingAt > pingLimit
                && now - lastHeard > std::chrono::seconds(KeepAliveInUse) + pingLimit;
            const bool unacknowledged = !Acknowledged && now - started > connackLimit;
            if (unanswered || unacknowledged) {
                NoteReason(unanswered ? QStringLiteral("the broker did not answer a ping within %1 ms").arg(PingTimeoutMs)
                                      : NoConnack());
                // A lost connection, not a goodbye: the broker still sends the will.
                Offline();
                Library([&] {
                    mosquitto_disconnect_v5(Mosq, MQTT_RC_DISCONNECT_WITH_WILL_MSG, nullptr);
                    return mosquitto_loop_write(Mosq, 1);
                });
                Link.Flush(kFlushMs);
                return MOSQ_ERR_KEEPALIVE;
            }
        }
    }

    // The broker closed the connection and the library has everything it sent: the library
    // reads what is left and then the end. A broker that closed in the middle of a packet leaves
    // the library waiting for the rest (or blaming a stale errno): that is the end too.
    int ReadTheEnd(int rc)
    {
        const int sock = mosquitto_socket(Mosq);
        pollfd pending{sock, POLLIN, 0};
        for (int i = 0; rc == MOSQ_ERR_SUCCESS && i < 1000 && sock >= 0 && poll(&pending, 1, 0) > 0
             && (pending.revents & (POLLIN | POLLHUP));
             ++i)
            rc = Library([&] { return mosquitto_loop_read(Mosq, 1); });
        if (rc == MOSQ_ERR_SUCCESS || rc == MOSQ_ERR_ERRNO) {
            {
                std::lock_guard lock(ReasonMutex);
                Reason = QStringLiteral("the broker closed the connection in the middle of a packet");
            }
            Offline();
            return MOSQ_ERR_CONN_LOST;
        }
        return rc;
    }

    // A connection that ended (rc): the broker's own DISCONNECT, when it sent one, says why.
    int Ended(int rc)
    {
        if (!Link.Goodbye.isEmpty())
            NoteReason(Link.Goodbye);
        else if (rc == MOSQ_ERR_KEEPALIVE) // the library's own watch: no CONNACK, or no answer to its ping
            NoteReason(Acknowledged ? QStringLiteral("the broker did not answer a ping within %1 s").arg(KeepAliveInUse)
                                    : NoConnack());
        return rc;
    }

    // How long the broker may take to answer CONNECT: the keep-alive asked for (the library
    // gives up then too), a minute without one.
    int ConnackSeconds() const { return KeepAlive > 0 ? KeepAlive : 60; }
    QString NoConnack() const
    {
        return QStringLiteral("the broker did not answer the connection request (CONNECT) within %1 s").arg(ConnackSeconds());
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

    static void OnConnect(mosquitto *, void *data, int rc, int, const mosquitto_property *props)
    {
        auto *s = static_cast<TSession *>(data);
        s->Acknowledged = true;
        if (rc == 0) {
            s->Online = true; // the worker holds MosqMutex: this runs inside its loop_read
            // MQTT 5: the broker may set the keep-alive (the library pings by it, or not at all at
            // 0), and names the highest QoS and the largest packet it takes.
            quint16 keepAlive = 0;
            if (mosquitto_property_read_int16(props, MQTT_PROP_SERVER_KEEP_ALIVE, &keepAlive, false))
                s->KeepAliveInUse = keepAlive;
            quint8 maxQoS = 2;
            if (mosquitto_property_read_byte(props, MQTT_PROP_MAXIMUM_QOS, &maxQoS, false))
                s->BrokerMaxQoS = maxQoS;
            quint32 maxPacket = 0;
            if (mosquitto_property_read_int32(props, MQTT_PROP_MAXIMUM_PACKET_SIZE, &maxPacket, false))
                s->BrokerMaxPacket = maxPacket;
            quint8 retains = 1;
            if (mosquitto_property_read_byte(props, MQTT_PROP_RETAIN_AVAILABLE, &retains, false))
                s->BrokerRetains = retains != 0;
            s->FailReported = false;
            s->Status(true);
        }
        else // the broker's refusal; the connection then ends and the loop reports it
            s->NoteReason(QStringLiteral("the broker refused the connection ") + BrokerReason(rc, props));
    }
    // What the broker said of a refusal: the reason code's meaning, its number and the broker's
    // own reason string when it sent one.
    // (said: the reason string the link kept, for when the library handed none on)
    static QString BrokerReason(int code, const mosquitto_property *props, const QString &said = {})
    {
        QString text = VdMQTT::ReasonCodeText(code);
        char *read = nullptr;
        QString given;
        if (mosquitto_property_read_string(props, MQTT_PROP_REASON_STRING, &read, false) && read) {
            given = QString::fromUtf8(read);
            free(read);
        }
        if (!given.isEmpty())
            text += QStringLiteral(": ") + given;
        else if (!said.isEmpty())
            text += QStringLiteral(": ") + said;
        return text;
    }
    // The broker refused a subscription or a message of QoS 1 or 2 (a reason code from 0x80).
    static void OnSubscribe(mosquitto *, void *data, int, int count, const int *granted, const mosquitto_property *props)
    {
        for (int i = 0; i < count; ++i)
            if (granted[i] >= 0x80) {
                static_cast<TSession *>(data)->Refusal(
                    QStringLiteral("MQTT: the broker refused a subscription ") + BrokerReason(granted[i], props));
                return;
            }
    }
    // A message went (QoS 0), was acknowledged (PUBACK, PUBCOMP) or was refused (from 0x80, in
    // a PUBACK or PUBREC; libmosquitto hands a PUBREC's reason string on to no one, the link
    // keeps it).
    static void OnPublish(mosquitto *, void *data, int mid, int reason, const mosquitto_property *props)
    {
        auto *s = static_cast<TSession *>(data);
        s->Gone(mid);
        const QString kept = s->Link.TakeRefusalReason(mid);
        if (reason < 0x80)
            return;
        s->Refusal(QStringLiteral("MQTT: the broker refused a message ") + BrokerReason(reason, props, kept));
    }
    void Refusal(const QString &text)
    {
        Post([owner = Owner, number = Number, text] { owner->BrokerRefused(number, text); });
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
        // A waiting message costs its topic and payload (kept as the broker's UTF-8 until it
        // is delivered) and its place in the queue; what the broker has sent but not released
        // yet (QoS 2 before PUBREL) shares the same bound.
        const qsizetype topicBytes = qsizetype(strlen(message->topic));
        const qint64 size = kMessageOverheadBytes + topicBytes + message->payloadlen;
        if (gauge.Messages.load() >= kQueueMessages || gauge.Bytes.load() + s->Link.AwaitingReleaseBytes() + size > kQueueBytes) {
            // The script does not keep up: newer messages are dropped, and it is told so once
            // per run of drops.
            if (gauge.Dropped.fetch_add(1) == 0)
                s->Post([owner = s->Owner, number = s->Number, g = s->Gauge] { owner->MessagesDropped(number, *g); });
            return;
        }
        ++gauge.Messages;
        gauge.Bytes += size;
        QByteArray topic(message->topic, topicBytes);
        QByteArray payload(static_cast<const char *>(message->payload), message->payloadlen);
        s->Post([owner = s->Owner, number = s->Number, g = s->Gauge, size, topic = std::move(topic),
                 payload = std::move(payload)]() mutable {
            --g->Messages;
            g->Bytes -= size;
            owner->MessageArrived(number, QString::fromUtf8(topic), payload);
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
    session->Link.Waiting = &session->Gauge->Bytes;
    session->Host = BrokerHost.toUtf8();
    session->Port = Port;
    // The library takes no keep-alive below 5 seconds; 0 switches it off.
    session->KeepAlive = KeepAliveEnabled ? std::max<int>(KeepAliveInterval, 5) : 0;
    session->PingTimeoutMs = PingTimeout;
    session->AutoReconnect = AutoReconnect;
    session->ReconnectSeconds = std::max<int>(AutoReconnectInterval, 1);
    session->ClientId = FClientIdInUse.toUtf8();
    const QString password = Password.isEmpty() ? FHiddenPassword : Password;
    session->Credentials = !Username.isEmpty() || !password.isEmpty();
    session->Username = Username.toUtf8();
    session->Password = password.toUtf8();
    session->Will = WillInUse();
    session->Mosq = session->Make();
    if (!session->Mosq)
        throw Exception(QStringLiteral("MQTT: out of memory"));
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

void TvdMQTTClient::Refuse(const char *operation, const QString &why)
{
    FLastError = QStringLiteral("MQTT: %1 refused: %2").arg(QLatin1StringView(operation), why);
    throw Exception(FLastError);
}

void TvdMQTTClient::Refused(const char *operation, int rc, qint64 payloadBytes, int qos, qint64 packetBytes)
{
    switch (rc) {
    case MOSQ_ERR_SUCCESS:
        FSession->Poke();
        return;
    case MOSQ_ERR_NO_CONN: // the connection fell a moment ago
        throw Exception(QStringLiteral("MQTT bağlı değil (%1).").arg(QLatin1StringView(operation)));
    case MOSQ_ERR_OVERSIZE_PACKET:
        Refuse(operation, QStringLiteral("a message of %1 bytes makes a packet of %2 bytes, larger than the largest packet "
                                         "the broker takes (%3 bytes)")
                              .arg(payloadBytes)
                              .arg(packetBytes)
                              .arg(FSession->BrokerMaxPacket.load()));
    case MOSQ_ERR_QOS_NOT_SUPPORTED:
        Refuse(operation, QStringLiteral("QoS %1 is above the broker's highest QoS, %2").arg(qos).arg(FSession->BrokerMaxQoS.load()));
    case MOSQ_ERR_PAYLOAD_SIZE:
        Refuse(operation, QStringLiteral("a message of %1 bytes is larger than MQTT carries (256 MB)").arg(payloadBytes));
    case MOSQ_ERR_MALFORMED_UTF8:
        Refuse(operation, QStringLiteral("the topic is not valid MQTT text"));
    default:
        Refuse(operation, QString::fromUtf8(mosquitto_strerror(rc)));
    }
}

// Why a topic (filter) or QoS cannot go to the broker; empty when it can. The topic's UTF-8
// goes to utf8.
QString TvdMQTTClient::TopicFault(const QString &text, QByteArray &utf8, int qos, bool filter)
{
    if (qos < 0 || qos > 2)
        return QStringLiteral("QoS %1 is not 0, 1 or 2").arg(qos);
    const QString topic = text.trimmed();
    if (topic.isEmpty())
        return filter ? QStringLiteral("the topic filter is empty") : QStringLiteral("the topic is empty");
    // Half a surrogate pair has no UTF-8: converted, it would name another topic.
    for (qsizetype i = 0; i < topic.size(); ++i) {
        const QChar c = topic.at(i);
        if (!c.isSurrogate())
            continue;
        if (c.isHighSurrogate() && i + 1 < topic.size() && topic.at(i + 1).isLowSurrogate()) {
            ++i;
            continue;
        }
        return QStringLiteral("%1 holds half a surrogate pair (U+%2)")
            .arg(filter ? QStringLiteral("the topic filter") : QStringLiteral("the topic"),
                 QString::number(c.unicode(), 16).toUpper());
    }
    utf8 = topic.toUtf8();
    if (utf8.size() > 0xFFFF)
        return QStringLiteral("the topic is longer than 65535 bytes");
    if (utf8.contains('\0')) // the library would cut the topic short there
        return QStringLiteral("the topic holds the character U+0000");
    const QString shown = QString::fromUtf8(utf8.left(200));
    if (filter && mosquitto_sub_topic_check2(utf8.constData(), size_t(utf8.size())) != MOSQ_ERR_SUCCESS)
        return QStringLiteral("the topic filter \"%1\" is not valid (# stands only last, + and # only alone between "
                              "slashes)")
            .arg(shown);
    if (!filter && mosquitto_pub_topic_check2(utf8.constData(), size_t(utf8.size())) != MOSQ_ERR_SUCCESS)
        return QStringLiteral("the topic \"%1\" holds a wildcard (+ or #)").arg(shown);
    return {};
}

void TvdMQTTClient::Subscribe(const QString &ATopic, int AQoS)
{
    if (!FConnected || !FSession)
        throw Exception(QStringLiteral("MQTT bağlı değil (Subscribe)."));
    QByteArray filter;
    if (const QString fault = TopicFault(ATopic, filter, AQoS, true); !fault.isEmpty())
        Refuse("Subscribe", fault);
    int rc;
    {
        std::lock_guard lock(FSession->MosqMutex);
        rc = mosquitto_subscribe_v5(FSession->Mosq, nullptr, filter.constData(), AQoS, 0, nullptr);
    }
    Refused("Subscribe", rc, 0, AQoS);
}

void TvdMQTTClient::Unsubscribe(const QString &ATopic)
{
    if (!FConnected || !FSession)
        return;
    QByteArray filter;
    if (const QString fault = TopicFault(ATopic, filter, 0, true); !fault.isEmpty())
        Refuse("Unsubscribe", fault);
    int rc;
    {
        std::lock_guard lock(FSession->MosqMutex);
        rc = mosquitto_unsubscribe(FSession->Mosq, nullptr, filter.constData());
    }
    if (rc == MOSQ_ERR_NO_CONN) // not connected: nothing to undo
        return;
    Refused("Unsubscribe", rc, 0, 0);
}

void TvdMQTTClient::PublishBytes(const QString &topic, const QByteArray &payload, int qos, bool retain,
                                 const char *refusal)
{
    if (!FConnected || !FSession)
        throw Exception(QStringLiteral("MQTT bağlı değil (%1).").arg(QLatin1StringView(refusal)));
    QByteArray name;
    if (const QString fault = TopicFault(topic, name, qos, false); !fault.isEmpty())
        Refuse(refusal, fault);
    if (payload.size() > kMaxMQTTPayload)
        Refused(refusal, MOSQ_ERR_PAYLOAD_SIZE, payload.size(), qos);
    TSession &session = *FSession;
    if (retain && !session.BrokerRetains)
        Refuse(refusal, QStringLiteral("the broker takes no retained messages (Retain Available 0)"));
    // The whole packet counts against the broker's Maximum Packet Size: fixed header, topic,
    // packet id, the (empty) property block and the payload.
    const qint64 remaining = 2 + name.size() + (qos > 0 ? 2 : 0) + 1 + payload.size();
    const qint64 packet = 1 + (remaining < 128 ? 1 : remaining < 16384 ? 2 : remaining < 2097152 ? 3 : 4) + remaining;
    if (const qint64 most = session.BrokerMaxPacket.load(); most > 0 && packet > most)
        Refused(refusal, MOSQ_ERR_OVERSIZE_PACKET, payload.size(), qos, packet);
    const qint64 cost = kMessageOverheadBytes + name.size() + payload.size();
    {
        std::lock_guard lock(session.OutMutex);
        // One message goes whatever its size when nothing else waits (a large message can still
        // be sent); then it counts against the bound with the rest.
        if (session.Outgoing.size() >= kQueueMessages
            || (!session.Outgoing.isEmpty() && session.OutgoingBytes + cost > kQueueBytes))
            Refuse(refusal, QStringLiteral("%1 message(s) of %2 bytes wait to be sent, not yet taken by the broker "
                                           "(at most %3 messages or %4 MB wait)")
                                .arg(session.Outgoing.size())
                                .arg(session.OutgoingBytes)
                                .arg(kQueueMessages)
                                .arg(kQueueBytes / (1024 * 1024)));
    }
    int rc = MOSQ_ERR_NO_CONN;
    int mid = 0;
    {
        // Not while the connection is down (or coming back): a message taken then would be sent
        // after the reconnect, though this call says it was not sent.
        std::lock_guard lock(session.MosqMutex);
        if (session.Online)
            rc = mosquitto_publish_v5(session.Mosq, &mid, name.constData(), static_cast<int>(payload.size()),
                                      payload.constData(), qos, retain, nullptr);
        if (rc == MOSQ_ERR_NO_CONN && qos > 0 && mid != 0)
            session.DropHeld = true;
    }
    if (rc == MOSQ_ERR_SUCCESS)
        session.Queued(mid, cost, qos);
    Refused(refusal, rc, payload.size(), qos, packet);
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

void TvdMQTTClient::RefusedDropped(quint64 session, int dropped)
{
    if (session == FSessionNumber)
        FDroppedMessages += dropped;
}

void TvdMQTTClient::BrokerRefused(quint64 session, const QString &text)
{
    if (session == FSessionNumber)
        FLastError = text;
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

