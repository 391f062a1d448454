#pragma once
// TvdMQTT: the project channel, short text messages between the running copies of one project
// over the platform's broker. Every message travels on "<project GUID>/<topic>" and carries
// "<sender client GUID>!<text>"; the channel subscribes "<project GUID>/<Channel>" at every
// connection (a reconnection included).
//
// The broker's address, port, user and password are settings of the installation, read when the
// channel is made: VANDREL_MQTT_HOST (default "localhost"), VANDREL_MQTT_PORT (default 1884),
// VANDREL_MQTT_USER (default "Vandrel") and VANDREL_MQTT_PASSWORD (default: the build's
// VD_MQTT_CHANNEL_PASSWORD). The password is handed to the inner client as a hidden password:
// the inner client's Password reads empty, so no script can read it.
//
// ReceivedFrom is whatever the sending client wrote before the first "!": any client of the
// broker can claim any name, so scripts must treat it as untrusted text, not as proof of who
// sent the message. ReceivedAlright only says the message is not marked as this client's own.
//
// SendStream publishes on the inner client's Channel + "/stream" (not under the project GUID)
// without the sender mark. ReceivedStream holds whatever stream a script puts there; the
// channel itself never fills it.

#include "Vd.MQTTClient.h"

#include "System.Classes.Streams.h"

#include <QPointer>
#include <QString>

class TStream;
class TBytesStream;

class TvdMQTT : public TComponent {
    Q_OBJECT
    Q_PROPERTY(int vdTagInt MEMBER vdTagInt)
    Q_PROPERTY(QString vdTagStr MEMBER vdTagStr)
    Q_PROPERTY(TvdMQTTClient *MQTTClient READ MQTTClient)
    Q_PROPERTY(TvdMQTTClient *vdMQTTClient READ MQTTClient WRITE SetMQTTClient)
    Q_PROPERTY(bool Connected READ GetConnected)
    Q_PROPERTY(QString Channel MEMBER Channel)
    Q_PROPERTY(QString OwnerProjectGUID READ OwnerProjectGUID)
    Q_PROPERTY(QString OwnerClientGUID READ OwnerClientGUID)
    Q_PROPERTY(QString ReceivedFrom MEMBER ReceivedFrom)
    Q_PROPERTY(QString ReceivedTopic MEMBER ReceivedTopic)
    Q_PROPERTY(QString ReceivedMessage MEMBER ReceivedMessage)
    Q_PROPERTY(bool ReceivedAlright MEMBER ReceivedAlright)
    Q_PROPERTY(TBytesStream *ReceivedStream READ ReceivedStream WRITE SetReceivedStream)
    Q_PROPERTY(TNotifyEvent OnStatusChanged MEMBER OnStatusChanged)
    Q_PROPERTY(TNotifyEvent OnPublishReceived MEMBER OnPublishReceived)

public:
    Q_INVOKABLE TvdMQTT(TComponent *owner, const QString &AOwnerProjectGUID, const QString &AOwnerClientGUID);
    Q_INVOKABLE explicit TvdMQTT(TComponent *owner = nullptr) : TvdMQTT(owner, {}, {}) {}
    // A client the script gave and still lives raises no more events into the channel.
    ~TvdMQTT() override;

    int vdTagInt = 0;
    QString vdTagStr;
    QString Channel = QStringLiteral("general");
    QString ReceivedFrom;
    QString ReceivedTopic;
    QString ReceivedMessage;
    bool ReceivedAlright = false;
    TNotifyEvent OnStatusChanged;
    TNotifyEvent OnPublishReceived;

    TvdMQTTClient *MQTTClient() const { return FClient.data(); }
    // Another client takes the inner client's place (the channel's events move to it).
    void SetMQTTClient(TvdMQTTClient *client);
    bool GetConnected() const { return FConnected; }
    QString OwnerProjectGUID() const { return FProjectGUID; }
    QString OwnerClientGUID() const { return FClientGUID; }

    Q_INVOKABLE void Connect();
    Q_INVOKABLE void Disconnect();
    Q_INVOKABLE quint16 Publish(const QString &ATopic, const QString &APayload);
    Q_INVOKABLE void Send(const QString &APayload);
    Q_INVOKABLE void SendStream(TStream *AStream);
    TBytesStream *ReceivedStream() const { return FReceivedStream.data(); }
    void SetReceivedStream(TBytesStream *stream) { FReceivedStream = stream; }

    // A received payload split at its first "!" into sender and text.
    struct TParsed {
        QString Sender;
        QString Message;
    };
    static TParsed Split(const QString &payload);

private:
    void Bind(TvdMQTTClient *client);
    void Unbind();
    void ClientConnected(TObject *sender);
    void ClientDisconnected(TObject *sender);
    void ClientMessage(TObject *sender, const QString &topic, const QString &payload, const QString &senderId);

    QPointer<TvdMQTTClient> FClient; // the inner one (owned) or the script's; nil once freed
    QPointer<TBytesStream> FReceivedStream; // the script's; not owned
    bool FConnected = false;
    QString FProjectGUID;
    QString FClientGUID;
};
