// A broker that sends what no broker should, right after CONNACK: packets the MQTT library could
// not survive on its own (an unknown property, properties running past their packet, a huge
// announced length), a broken remaining length, and a well-formed PUBLISH far above the largest
// packet this client takes. Each ends only that connection: the process lives, LastError says
// why, the oversized message is counted as dropped, memory stays bounded and the client
// reconnects. The same through a script; and a packet of exactly the largest size still arrives.

#include "LegacyScriptHost.h"
#include "MQTTBroker.h"
#include "MQTTFakeBroker.h"
#include "Vd.MQTTClient.h"
#include "Vd.VandrelRttiBridge.h"

#include <sys/resource.h>

namespace {

constexpr qint64 kMB = 1024 * 1024;

qint64 PeakResidentBytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return qint64(usage.ru_maxrss) * 1024;
}

struct THostileCase {
    const char *What;
    QByteArray Bytes;
    qint64 Filler; // body bytes streamed after Bytes
    const char *Reason;
    int Dropped;
};

std::vector<THostileCase> HostileCases()
{
    const QByteArray x("x");
    return {
        {"an unknown property id (0x79)", TFakeBroker::Publish(QByteArray::fromHex("027900"), x), 0,
         "malformed packet (PUBLISH: unknown property 0x79)", 0},
        {"a property block longer than its packet", TFakeBroker::Publish(QByteArray::fromHex("2001"), {}), 0,
         "malformed packet (PUBLISH: the properties run past the packet)", 0},
        {"a property text longer than its block", TFakeBroker::Publish(QByteArray::fromHex("050300ff6162"), {}), 0,
         "malformed packet (PUBLISH: property 0x03 runs past its block)", 0},
        {"17 MB announced, a few bytes sent", TFakeBroker::Publish(QByteArray::fromHex("00"), "abc", 17 * kMB), 0,
         "more than the 16 MB this client takes", 1},
        {"a remaining length of five bytes", QByteArray::fromHex("30ffffffff01"), 0,
         "malformed packet (bad remaining length)", 0},
        {"a well-formed PUBLISH of 200 MB", TFakeBroker::Publish(QByteArray::fromHex("00"), {}, 200 * kMB), 200 * kMB,
         "more than the 16 MB this client takes", 1},
    };
}

// Counts a client's connections and losses, and keeps its LastError at the loss.
struct TWatch {
    TvdMQTTClient *Client = nullptr;
    int Connects = 0;
    int Disconnects = 0;
    QString ErrorWhenLost;
    void Up(TObject *) { ++Connects; }
    void Down(TObject *)
    {
        ++Disconnects;
        ErrorWhenLost = Client->LastError();
    }
};

class MQTTHostileBrokerTest : public LegacyScriptHost {};

TEST_F(MQTTHostileBrokerTest, HostilePacketEndsOnlyItsConnection)
{
    for (const THostileCase &c : HostileCases()) {
        SCOPED_TRACE(c.What);
        const qint64 peakBefore = PeakResidentBytes();
        TFakeBroker fake(c.Bytes, c.Filler);
        TvdMQTTClient client;
        TWatch watch;
        watch.Client = &client;
        client.OnConnected = TNotifyEvent::Bind<&TWatch::Up>(&watch);
        client.OnDisconnected = TNotifyEvent::Bind<&TWatch::Down>(&watch);
        client.BrokerHost = QStringLiteral("127.0.0.1");
        client.Port = fake.Port();
        client.AutoReconnectInterval = 1;
        client.Connect();
        ASSERT_TRUE(PumpUntil([&] { return watch.Connects >= 2; }, 10000)) << qPrintable(client.LastError());
        EXPECT_EQ(watch.Disconnects, 1);
        EXPECT_TRUE(client.GetConnected());
        EXPECT_TRUE(watch.ErrorWhenLost.startsWith(QStringLiteral("MQTT: the broker sent a ")))
            << qPrintable(watch.ErrorWhenLost);
        EXPECT_TRUE(watch.ErrorWhenLost.contains(QLatin1StringView(c.Reason))) << qPrintable(watch.ErrorWhenLost);
        EXPECT_EQ(client.LastError(), watch.ErrorWhenLost) << "the reconnection keeps the reason";
        EXPECT_EQ(client.DroppedMessages(), c.Dropped);
        // Refused as announced: the body is never read, let alone held.
        EXPECT_LT(fake.FillerSent(), 32 * kMB);
        EXPECT_LT(PeakResidentBytes() - peakBefore, 64 * kMB);
    }
}

// A packet of exactly the largest size, with a sound user property, is the library's to read.
struct TSizes {
    QList<qsizetype> Payloads;
    void Message(TObject *, const QString &, const QString &payload, const QString &) { Payloads << payload.size(); }
};

TEST_F(MQTTHostileBrokerTest, PacketOfTheLargestSizeIsDelivered)
{
    const QByteArray properties = QByteArray::fromHex("07260001610001" "62");
    // Fixed header: a byte and a four-byte remaining length.
    const qint64 payload = TvdMQTTClient::kMaxPacketBytes - 5 - 3 - properties.size();
    QByteArray head = TFakeBroker::Publish(properties, {}, payload);
    ASSERT_EQ(head.size(), 5 + 3 + properties.size());
    TFakeBroker fake(head, payload);
    TvdMQTTClient client;
    TSizes sizes;
    TWatch watch;
    watch.Client = &client;
    client.OnConnected = TNotifyEvent::Bind<&TWatch::Up>(&watch);
    client.OnDisconnected = TNotifyEvent::Bind<&TWatch::Down>(&watch);
    client.OnMessage = TVDOnMessage::Bind<&TSizes::Message>(&sizes);
    client.BrokerHost = QStringLiteral("127.0.0.1");
    client.Port = fake.Port();
    client.Connect();
    ASSERT_TRUE(PumpUntil([&] { return !sizes.Payloads.isEmpty(); }, 15000)) << qPrintable(client.LastError());
    EXPECT_EQ(sizes.Payloads, QList<qsizetype>{payload});
    EXPECT_EQ(watch.Disconnects, 0);
    EXPECT_TRUE(client.LastError().isEmpty()) << qPrintable(client.LastError());
    EXPECT_EQ(client.DroppedMessages(), 0);
}

TEST_F(MQTTHostileBrokerTest, ScriptSeesWhyAndGoesOn)
{
    QStringList log;
    TVandrelRttiBridge::ScriptLogHook = [&log](const QString &text) { log << text; };
    TFakeBroker fake(TFakeBroker::Publish(QByteArray::fromHex("027900"), QByteArrayLiteral("x")));
    const QStringList out = Run(QStringLiteral(R"(var F, C;
procedure Connected(Sender);
begin
  VandrelLog('up [' + C.LastError + ']');
end;
procedure Lost(Sender);
begin
  VandrelLog('down [' + C.LastError + ']');
end;
begin
  F := TForm.Create(nil);
  C := F.AddNewMqttClient(nil, 'Client1');
  C.BrokerHost := '127.0.0.1';
  C.Port := %1;
  C.AutoReconnectInterval := 1;
  F.AddNewEvent(C, 32, 'Connected');
  F.AddNewEvent(C, 33, 'Lost');
  C.Connect;
end.)")
                                    .arg(fake.Port()));
    const bool twice = PumpUntil([&] { return log.size() >= 3; }, 10000);
    TVandrelRttiBridge::ScriptLogHook = nullptr;
    EXPECT_TRUE(out.isEmpty()) << out.join('\n').toStdString();
    ASSERT_TRUE(twice) << log.join('\n').toStdString();
    const QString reason = QStringLiteral("MQTT: the broker sent a malformed packet (PUBLISH: unknown property 0x79); "
                                          "the connection was dropped");
    EXPECT_EQ(log.mid(0, 3), QStringList({QStringLiteral("up []"), QStringLiteral("down [") + reason + ']',
                                          QStringLiteral("up [") + reason + ']'}));
}

} // namespace
