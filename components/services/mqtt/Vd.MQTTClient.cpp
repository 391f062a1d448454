#include "Vd.MQTTClient.h"

#include "FMX.Forms.h"
#include "System.Classes.Streams.h"
#include "System.SysUtils.h"

#include <QMetaObject>
#include <QUuid>

#include <mosquitto.h>
#include <mqtt_protocol.h>

#include <algorithm>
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

// One connection attempt and its worker. The worker shares the session with its owner, so a
// session whose worker is still stuck (a connection attempt to a host that does not answer) can
// be let go: End stops it, waits briefly and otherwise leaves the worker to finish on its own.
// Nothing reaches the owner after End (Post checks Detached under PostMutex).
struct TvdMQTTClient::TSession {
    TvdMQTTClient *Owner = nullptr;
    quint64 Number = 0;
    mosquitto *Mosq = nullptr;
    QByteArray Host;
    int Port = 1883;
    int KeepAlive = 60;
    bool AutoReconnect = true;
    int ReconnectSeconds = 5;

    std::mutex Mutex;
    std::condition_variable Wake;
    bool Stop = false;
    bool Looping = false;     // the library's loop runs (Disconnect must end it)
    bool Finished = false;    // the worker left Run
    bool Reported = false;    // worker only: the last state it queued was "connected"
    bool EverUp = false;      // worker only: the session was up at least once
    bool FailReported = false;
    std::thread Worker;

    std::mutex PostMutex;
    bool Detached = false;    // the owner let go: nothing more is queued to it

    ~TSession()
    {
        if (Mosq)
            mosquitto_destroy(Mosq);
    }

    template <typename F>
    void Post(F &&call)
    {
        std::lock_guard lock(PostMutex);
        if (!Detached)
            QMetaObject::invokeMethod(Owner, std::forward<F>(call), Qt::QueuedConnection);
    }

    void Status(bool connected)
    {
        Reported = connected;
        Post([owner = Owner, number = Number, connected] { owner->StatusChanged(number, connected); });
    }

    void Run()
    {
        RunLoop();
        {
            std::lock_guard lock(Mutex);
            Finished = true;
        }
        Wake.notify_all();
    }

    void RunLoop()
    {
        for (;;) {
            if (mosquitto_connect_bind_v5(Mosq, Host.constData(), Port, KeepAlive, nullptr, nullptr) == MOSQ_ERR_SUCCESS)
                break;
            if (!FailReported) {
                FailReported = true;
                Status(false);
            }
            std::unique_lock lock(Mutex);
            if (!AutoReconnect
                || Wake.wait_for(lock, std::chrono::seconds(ReconnectSeconds), [this] { return Stop; }))
                return;
        }
        {
            std::lock_guard lock(Mutex);
            if (Stop) {
                mosquitto_disconnect(Mosq);
                return;
            }
            Looping = true;
        }
        mosquitto_loop_forever(Mosq, -1, 1);
        // A session the library gives up on before it was ever up (a refused TLS handshake)
        // is reported like a refused connection.
        std::lock_guard lock(Mutex);
        if (!Stop && !EverUp && !FailReported)
            Status(false);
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
            s->EverUp = true;
            s->Status(true);
        }
        else if (s->Reported || !s->FailReported) {
            s->FailReported = true;
            s->Status(false);
        }
    }
    static void OnDisconnect(mosquitto *mosq, void *data, int, const mosquitto_property *)
    {
        auto *s = static_cast<TSession *>(data);
        if (s->Reported)
            s->Status(false);
        std::lock_guard lock(s->Mutex);
        if (!s->AutoReconnect || s->Stop)
            mosquitto_disconnect(mosq); // ends the loop instead of reconnecting
    }
    static void OnMessage(mosquitto *, void *data, const mosquitto_message *message, const mosquitto_property *)
    {
        auto *s = static_cast<TSession *>(data);
        QString topic = QString::fromUtf8(message->topic);
        QByteArray payload(static_cast<const char *>(message->payload), message->payloadlen);
        s->Post([owner = s->Owner, number = s->Number, topic = std::move(topic), payload = std::move(payload)] {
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
    session->AutoReconnect = AutoReconnect;
    session->ReconnectSeconds = std::max<int>(AutoReconnectInterval, 1);
    session->Mosq = mosquitto_new(FClientIdInUse.toUtf8().constData(), true, session.get());
    if (!session->Mosq)
        throw Exception(QStringLiteral("MQTT: out of memory"));
    mosquitto *m = session->Mosq;
    mosquitto_int_option(m, MOSQ_OPT_PROTOCOL_VERSION, MQTT_PROTOCOL_V5);
    mosquitto_threaded_set(m, true);
    mosquitto_reconnect_delay_set(m, session->ReconnectSeconds, session->ReconnectSeconds, false);
    if (!Username.isEmpty() || !Password.isEmpty())
        mosquitto_username_pw_set(m, Username.toUtf8().constData(), Password.toUtf8().constData());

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
    if (UseSSL) { // the broker's certificate and host name are verified
        const QByteArray file = qgetenv("SSL_CERT_FILE");
        const QByteArray dir = qEnvironmentVariableIsEmpty("SSL_CERT_DIR") ? QByteArrayLiteral("/etc/ssl/certs")
                                                                             : qgetenv("SSL_CERT_DIR");
        // Without its authorities the library would connect in the clear: refuse instead.
        if (mosquitto_tls_set(m, file.isEmpty() ? nullptr : file.constData(), file.isEmpty() ? dir.constData() : nullptr,
                              nullptr, nullptr, nullptr)
            != MOSQ_ERR_SUCCESS)
            throw Exception(QStringLiteral("MQTT: TLS authorities cannot be read (%1).")
                                .arg(QString::fromLocal8Bit(file.isEmpty() ? dir : file)));
    }

    mosquitto_connect_v5_callback_set(m, &TSession::OnConnect);
    mosquitto_disconnect_v5_callback_set(m, &TSession::OnDisconnect);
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
}

void TvdMQTTClient::Unsubscribe(const QString &ATopic)
{
    if (FConnected && FSession)
        mosquitto_unsubscribe(FSession->Mosq, nullptr, ATopic.trimmed().toUtf8().constData());
}

void TvdMQTTClient::PublishBytes(const QString &topic, const QByteArray &payload, int qos, bool retain,
                                 const char *refusal)
{
    if (!FConnected || !FSession)
        throw Exception(QStringLiteral("MQTT bağlı değil (%1).").arg(QLatin1StringView(refusal)));
    mosquitto_publish(FSession->Mosq, nullptr, topic.trimmed().toUtf8().constData(), static_cast<int>(payload.size()),
                      payload.constData(), qos, retain);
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

void TvdMQTTClient::StatusChanged(quint64 session, bool connected)
{
    if (session != FSessionNumber)
        return;
    FConnected = connected;
    Guarded([&] {
        if (connected)
            OnConnected(this);
        else
            OnDisconnected(this);
    });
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
