#pragma once
// TvdMQTTClient: the scripts' general MQTT client (MQTT 5 over libmosquitto).
//
// Settings live in published properties and are read at every Connect; nothing changes a
// running session. Connect never blocks the calling thread: one worker thread per session makes
// the connection, runs the library's loop and reconnects at AutoReconnectInterval seconds while
// AutoReconnect is on (a first connection that fails, a lost broker, a refused packet, a CONNECT
// left unanswered and a ping left unanswered are all followed by a new attempt). The keep-alive
// in use is the broker's once its CONNACK sets one (0: no pings, no watch); the broker counts
// as lost when it has been silent that long plus PingTimeout milliseconds and has not answered a
// ping within PingTimeout. Each fall is reported once, its reason in LastError (a broker's
// DISCONNECT or refusal with its reason code and reason string).
//
// The library reads only what the session's link (Vd.MQTTBrokerLink) has checked, so a
// malformed packet ends only its connection, with the reason in LastError. The broker is told
// the largest packet this client takes (kMaxPacketBytes) and kReceiveMaximum, and a packet
// announced above it is refused as its length arrives, before its body is read: the connection
// is dropped, a PUBLISH counts in DroppedMessages and LastError says why. At most kQueueMessages
// messages or kQueueBytes (topics counted, and QoS 2 messages the broker has not released yet)
// wait, and newer ones are dropped (DroppedMessages, LastError) rather than held without bound;
// a QoS 2 message past the bound ends the connection. What the script publishes waits within the
// same numbers (until written at QoS 0, acknowledged at QoS 1 and 2); past them Publish raises.
// The library's callbacks are queued to the
// main thread, where Connected changes and OnConnected, OnDisconnected and OnMessage run; a lost
// broker is reported as OnDisconnected, a reconnection as OnConnected. Disconnect and the
// destructor return at once: a worker still inside a connection attempt that the remote host
// does not answer is left to end by itself, and nothing it learns afterwards reaches the client.
//
// A blank ClientGUID connects as "vd-" + a fresh braced upper-case GUID each time. UseSSL makes
// TLS in the link (at least TLS 1.2; a handshake may take KeepAliveInterval seconds plus
// PingTimeout milliseconds, 60 s when keep-alive is off) and verifies the broker's certificate
// and host name against the system's trusted authorities (SSL_CERT_FILE names an authority
// file, SSL_CERT_DIR a folder other than /etc/ssl/certs); Connect raises when those authorities
// cannot be read rather than connect unverified. Subscribe, Publish and SendStream refuse with
// "MQTT bağlı değil (...)." while not connected; Unsubscribe then does nothing. A call that
// cannot succeed (a wildcard or empty topic, one holding U+0000 or half a surrogate pair, a QoS
// outside 0..2 or above the broker's, a retained message the broker does not keep, an invalid
// filter, a message whose packet is above the broker's largest, one past what may wait to be
// sent) raises, its text in LastError.

#include "System.Classes.h"
#include "Vd.VandrelRttiBridge.Events.h"

#include <QByteArray>
#include <QString>

#include <memory>

class TStream;

class TvdMQTTClient : public TComponent {
    Q_OBJECT
    Q_PROPERTY(QString BrokerHost MEMBER BrokerHost)
    Q_PROPERTY(int Port READ GetPort WRITE SetPort)
    Q_PROPERTY(QString Username MEMBER Username)
    Q_PROPERTY(QString Password MEMBER Password)
    Q_PROPERTY(bool UseSSL MEMBER UseSSL)
    Q_PROPERTY(QString ClientGUID MEMBER ClientGUID)
    Q_PROPERTY(QString Channel MEMBER Channel)
    Q_PROPERTY(bool KeepAliveEnabled MEMBER KeepAliveEnabled)
    Q_PROPERTY(int KeepAliveInterval READ GetKeepAliveInterval WRITE SetKeepAliveInterval)
    Q_PROPERTY(bool AutoReconnect MEMBER AutoReconnect)
    Q_PROPERTY(int AutoReconnectInterval READ GetAutoReconnectInterval WRITE SetAutoReconnectInterval)
    Q_PROPERTY(int PingTimeout READ GetPingTimeout WRITE SetPingTimeout)
    Q_PROPERTY(bool WillEnabled MEMBER WillEnabled)
    Q_PROPERTY(QString WillTopic MEMBER WillTopic)
    Q_PROPERTY(QString WillMessage MEMBER WillMessage)
    Q_PROPERTY(int WillQoS MEMBER WillQoS)
    Q_PROPERTY(bool WillRetain MEMBER WillRetain)
    Q_PROPERTY(uint WillDelayInterval MEMBER WillDelayInterval)
    Q_PROPERTY(uint WillMessageExpiryInterval MEMBER WillMessageExpiryInterval)
    Q_PROPERTY(QString WillContentType MEMBER WillContentType)
    Q_PROPERTY(QString WillResponseTopic MEMBER WillResponseTopic)
    Q_PROPERTY(QString WillCorrelationData MEMBER WillCorrelationData)
    Q_PROPERTY(int WillPayloadFormat MEMBER WillPayloadFormat)
    Q_PROPERTY(TNotifyEvent OnConnected MEMBER OnConnected)
    Q_PROPERTY(TNotifyEvent OnDisconnected MEMBER OnDisconnected)
    Q_PROPERTY(TVDOnMessage OnMessage MEMBER OnMessage)
    Q_PROPERTY(bool Connected READ GetConnected)
    Q_PROPERTY(QString LastError READ LastError)
    Q_PROPERTY(int DroppedMessages READ DroppedMessages)
    Q_PROPERTY(int vdTagInt MEMBER vdTagInt)
    Q_PROPERTY(QString vdTagStr MEMBER vdTagStr)

public:
    Q_INVOKABLE explicit TvdMQTTClient(TComponent *owner = nullptr);
    ~TvdMQTTClient() override;

    // Settings (published). Word and Cardinal settings are kept in their ranges.
    QString BrokerHost = QStringLiteral("localhost");
    quint16 Port = 1883;
    QString Username;
    QString Password;
    bool UseSSL = false;
    QString ClientGUID;
    QString Channel = QStringLiteral("general");
    bool KeepAliveEnabled = true;
    quint16 KeepAliveInterval = 60;
    bool AutoReconnect = true;
    quint16 AutoReconnectInterval = 5;
    quint16 PingTimeout = 5000;
    bool WillEnabled = false;
    QString WillTopic;
    QString WillMessage = QStringLiteral("offline");
    int WillQoS = 1;
    bool WillRetain = true;
    uint WillDelayInterval = 0;
    uint WillMessageExpiryInterval = 0;
    QString WillContentType;
    QString WillResponseTopic;
    QString WillCorrelationData;
    int WillPayloadFormat = 0;

    TNotifyEvent OnConnected;
    TNotifyEvent OnDisconnected;
    TVDOnMessage OnMessage;

    int vdTagInt = 0;
    QString vdTagStr;

    // The last connection state the session reported (main thread).
    bool GetConnected() const { return FConnected; }
    // Why the session last fell or failed (the broker's or the TLS library's reason, a ping
    // without answer) or what incoming messages were dropped; cleared by Connect.
    QString LastError() const { return FLastError; }
    // Incoming messages dropped: the script did not take them in time, or the broker sent one
    // above kMaxPacketBytes.
    int DroppedMessages() const { return FDroppedMessages; }
    // The largest packet the broker may send this client (announced at connect; the broker
    // drops bigger messages for it), and how much may wait for the main thread.
    static constexpr int kMaxPacketBytes = 16 * 1024 * 1024;
    static constexpr int kQueueMessages = 1000;
    // What may wait as a whole: messages for the main thread (topic, payload and
    // kMessageOverheadBytes each) and QoS 2 messages the broker has not released yet.
    static constexpr qint64 kQueueBytes = 32 * 1024 * 1024;
    static constexpr qint64 kMessageOverheadBytes = 128;
    // QoS 1 and 2 messages the broker may leave unacknowledged (announced at connect); a
    // broker that leaves more QoS 2 messages unreleased loses the connection.
    static constexpr int kReceiveMaximum = 100;

    // The client id the last Connect used.
    QString ClientIdInUse() const { return FClientIdInUse; }

    // The will the next Connect sends, as it goes to the library; Topic empty: no will.
    struct TWill {
        QString Topic;
        QByteArray Message;
        int QoS = 0;
        bool Retain = false;
        uint DelayInterval = 0;
        uint MessageExpiryInterval = 0;
        QString ContentType;
        QString ResponseTopic;
        QByteArray CorrelationData;
        int PayloadFormat = 0;
    };
    TWill WillInUse() const;

    Q_INVOKABLE void Connect();
    Q_INVOKABLE void Disconnect();
    Q_INVOKABLE void Subscribe(const QString &ATopic, int AQoS);
    Q_INVOKABLE void Unsubscribe(const QString &ATopic);
    Q_INVOKABLE void Publish(const QString &ATopic, const QString &APayload, int AQoS, bool ARetain);
    Q_INVOKABLE void Send(const QString &APayload, int AQoS, bool ARetain);
    Q_INVOKABLE void SendStream(TStream *AStream, bool AAsBase64, int AQoS, bool ARetain);

    // Base64 text in lines of 76 characters separated by CR LF.
    static QString Base64Lines(const QByteArray &bytes);

    // A password that Connect uses while Password is empty, and that no script can read (the
    // project channel's broker password).
    void SetHiddenPassword(const QString &value) { FHiddenPassword = value; }

    // Script members are registered by the network factory (Vd.MQTTNetworkFactory).

private:
    struct TSession;
    struct TQueueGauge;

    int GetPort() const { return Port; }
    void SetPort(int value);
    int GetKeepAliveInterval() const { return KeepAliveInterval; }
    void SetKeepAliveInterval(int value);
    int GetAutoReconnectInterval() const { return AutoReconnectInterval; }
    void SetAutoReconnectInterval(int value);
    int GetPingTimeout() const { return PingTimeout; }
    void SetPingTimeout(int value);

    void PublishBytes(const QString &topic, const QByteArray &payload, int qos, bool retain, const char *refusal);
    static QString TopicFault(const QString &text, QByteArray &utf8, int qos, bool filter);
    // A call that cannot succeed: LastError says why, and the call raises it.
    [[noreturn]] void Refuse(const char *operation, const QString &why);
    // What the library answered a call (rc): nothing on success, otherwise Refuse. A publish
    // names the size of its message and of the packet that carries it.
    void Refused(const char *operation, int rc, qint64 payloadBytes, int qos, qint64 packetBytes = 0);
    // Main thread: what the session's worker queued.
    void StatusChanged(quint64 session, bool connected, const QString &reason);
    void MessagesDropped(quint64 session, TQueueGauge &gauge);
    void RefusedDropped(quint64 session, int dropped);
    void BrokerRefused(quint64 session, const QString &text);
    void MessageArrived(quint64 session, const QString &topic, const QByteArray &payload);

    std::shared_ptr<TSession> FSession;
    quint64 FSessionNumber = 0;
    bool FConnected = false;
    QString FClientIdInUse;
    QString FLastError;
    QString FHiddenPassword;
    int FDroppedMessages = 0;
};
