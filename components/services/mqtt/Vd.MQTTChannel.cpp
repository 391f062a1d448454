/*
 * Puts a project prefix and a sender mark on outgoing text and takes the mark off incoming text,
 * leaving the connection itself to an MQTT client. Bind points that client's events at this
 * object, and Unbind clears them before another client takes over or the channel dies. FConnected
 * follows those events alone, so Publish and SendStream send nothing between Connect and the
 * connected event.
 */
#include "Vd.MQTTChannel.h"

#include "Vd.MQTTClient.h"

#include "System.SysUtils.h"

#ifndef VD_MQTT_CHANNEL_PASSWORD
#error "VD_MQTT_CHANNEL_PASSWORD comes from components/services/CMakeLists.txt"
#endif

namespace {

QString Setting(const char *name, const QString &fallback)
{
    const QString value = qEnvironmentVariable(name);
    return value.isEmpty() ? fallback : value;
}

} // namespace

TvdMQTT::TvdMQTT(TComponent *owner, const QString &AOwnerProjectGUID, const QString &AOwnerClientGUID)
    : TComponent(owner), FProjectGUID(AOwnerProjectGUID), FClientGUID(AOwnerClientGUID)
{
    auto *client = new TvdMQTTClient(this);
    client->ClientGUID = AOwnerClientGUID;
    client->BrokerHost = Setting("VANDREL_MQTT_HOST", QStringLiteral("localhost"));
    bool ok = false;
    const int port = qEnvironmentVariableIntValue("VANDREL_MQTT_PORT", &ok);
    // Text that is no number, 0, negatives and values above 65535 give 1884; a bare cast would
    // turn 70000 into port 4464.
    client->Port = ok && port > 0 && port <= 0xFFFF ? static_cast<quint16>(port) : 1884;
    client->Username = Setting("VANDREL_MQTT_USER", QStringLiteral("Vandrel"));
    client->SetHiddenPassword(Setting("VANDREL_MQTT_PASSWORD", QStringLiteral(VD_MQTT_CHANNEL_PASSWORD)));
    Bind(client);
}

void TvdMQTT::Bind(TvdMQTTClient *client)
{
    FClient = client;
    if (!client)
        return;
    client->OnConnected = TNotifyEvent::Bind<&TvdMQTT::ClientConnected>(this);
    client->OnDisconnected = TNotifyEvent::Bind<&TvdMQTT::ClientDisconnected>(this);
    client->OnMessage = TVDOnMessage::Bind<&TvdMQTT::ClientMessage>(this);
}

void TvdMQTT::SetMQTTClient(TvdMQTTClient *client)
{
    if (client == FClient)
        return;
    Unbind();
    Bind(client);
}

void TvdMQTT::Unbind()
{
    if (FClient) {
        FClient->OnConnected = {};
        FClient->OnDisconnected = {};
        FClient->OnMessage = {};
    }
}

TvdMQTT::~TvdMQTT()
{
    Unbind();
}

void TvdMQTT::Connect()
{
    if (FProjectGUID.trimmed().isEmpty())
        throw Exception(QStringLiteral("OwnerProjectGUID bos olamaz (TvdMQTT.Connect)."));
    if (FClient)
        FClient->Connect();
}

void TvdMQTT::Disconnect()
{
    if (FClient)
        FClient->Disconnect();
}

quint16 TvdMQTT::Publish(const QString &ATopic, const QString &APayload)
{
    // With project "P" and client "C", "hi" for "general" goes to "P/general" as "C!hi".
    if (FConnected && FClient)
        FClient->Publish(FProjectGUID + QLatin1Char('/') + ATopic, FClientGUID + QLatin1Char('!') + APayload, 0, false);
    return 0;
}

void TvdMQTT::Send(const QString &APayload) { Publish(Channel, APayload); }

void TvdMQTT::SendStream(TStream *AStream)
{
    if (FConnected && FClient)
        FClient->SendStream(AStream, true, 1, false);
}

TvdMQTT::TParsed TvdMQTT::Split(const QString &payload)
{
    // "a!b!c" gives sender "a" and text "b!c"; without a mark the sender is empty.
    const qsizetype mark = payload.indexOf(QLatin1Char('!'));
    if (mark < 0)
        return {QString(), payload};
    return {payload.left(mark), payload.mid(mark + 1)};
}

void TvdMQTT::ClientConnected(TObject *)
{
    FConnected = true;
    // The client connects with a clean session, so each connection must subscribe anew; a Channel
    // changed meanwhile takes effect here.
    FClient->Subscribe(FProjectGUID + QLatin1Char('/') + Channel, 0);
    OnStatusChanged(this);
}

void TvdMQTT::ClientDisconnected(TObject *)
{
    FConnected = false;
    OnStatusChanged(this);
}

void TvdMQTT::ClientMessage(TObject *, const QString &topic, const QString &payload, const QString &senderId)
{
    ReceivedTopic = topic;
    TParsed parsed = Split(payload);
    // Looks for the mark, not for an empty sender: "!x" keeps its empty sender instead of taking
    // senderId.
    ReceivedFrom = payload.contains(QLatin1Char('!')) ? std::move(parsed.Sender) : senderId;
    ReceivedMessage = std::move(parsed.Message);
    // The broker also returns this client's own messages on the subscribed topic.
    ReceivedAlright = !SameText(ReceivedFrom, FClientGUID);
    OnPublishReceived(this);
}
