// A broker that sends what no broker should, right after CONNACK: packets the MQTT library could
// not survive on its own (an unknown property, properties running past their packet, a huge
// announced length), a broken remaining length, and a well-formed PUBLISH far above the largest
// packet this client takes. Each ends only that connection: the process lives, LastError says
// why, the oversized message is counted as dropped, memory stays bounded and the client
// reconnects. The same through a script; and a packet of exactly the largest size still arrives.
// Besides: the keep-alive a broker sets in its CONNACK is the one kept; calls that cannot succeed
// say so; a broker's DISCONNECT, refusal or silence is told as what it is; and what a broker can
// make the client hold (QoS 2 messages it never releases, huge topics) stays bounded.

#include "LegacyScriptHost.h"
#include "MQTTBroker.h"
#include "MQTTFakeBroker.h"
#include "SanitizerBuild.h"
#include "Vd.MQTTClient.h"
#include "Vd.VandrelRttiBridge.h"

#include <QFile>

#include <sys/resource.h>

namespace {

constexpr qint64 kMB = 1024 * 1024;

qint64 PeakResidentBytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return qint64(usage.ru_maxrss) * 1024;
}

// The process's resident size ("VmRSS:") or its peak since ResetPeak ("VmHWM:"), in bytes.
qint64 StatusBytes(const char *field)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(qstrlen(field)).trimmed().split(' ').first().toLongLong() * 1024;
    return 0;
}
void ResetPeak()
{
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    if (f.open(QIODevice::WriteOnly))
        f.write("5");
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

// A Pascal unit: the procedures given, then a client on the port with its connected event bound
// to "Connected" and, when named, its disconnected event to lost.
QString ClientScript(const QString &procedures, quint16 port, const QString &lost = {})
{
    return QStringLiteral("var F, C;\n%1\nbegin\n"
                          "  F := TForm.Create(nil);\n"
                          "  C := F.AddNewMqttClient(nil, 'Client1');\n"
                          "  C.BrokerHost := '127.0.0.1';\n"
                          "  C.Port := %2;\n"
                          "  C.AutoReconnectInterval := 1;\n"
                          "  F.AddNewEvent(C, 32, 'Connected');\n"
                          "%3"
                          "  C.Connect;\n"
                          "end.")
        .arg(procedures)
        .arg(port)
        .arg(lost.isEmpty() ? QString() : QStringLiteral("  F.AddNewEvent(C, 33, '%1');\n").arg(lost));
}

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
    const QStringList out = Run(ClientScript(QStringLiteral(R"(procedure Connected(Sender);
begin
  VandrelLog('up [' + C.LastError + ']');
end;
procedure Lost(Sender);
begin
  VandrelLog('down [' + C.LastError + ']');
end;)"),
                                             fake.Port(), QStringLiteral("Lost")));
    const bool twice = PumpUntil([&] { return log.size() >= 3; }, 10000);
    TVandrelRttiBridge::ScriptLogHook = nullptr;
    EXPECT_TRUE(out.isEmpty()) << out.join('\n').toStdString();
    ASSERT_TRUE(twice) << log.join('\n').toStdString();
    const QString reason = QStringLiteral("MQTT: the broker sent a malformed packet (PUBLISH: unknown property 0x79); "
                                          "the connection was dropped");
    EXPECT_EQ(log.mid(0, 3), QStringList({QStringLiteral("up []"), QStringLiteral("down [") + reason + ']',
                                          QStringLiteral("up [") + reason + ']'}));
}

// A client on a fake broker, with its connections, losses and LastError at the loss counted.
struct TOnFake {
    std::unique_ptr<TFakeBroker> Fake;
    std::unique_ptr<TvdMQTTClient> Client = std::make_unique<TvdMQTTClient>();
    TWatch Watch;
    explicit TOnFake(TFakeBroker::TScript script) : Fake(std::make_unique<TFakeBroker>(std::move(script)))
    {
        Watch.Client = Client.get();
        Client->OnConnected = TNotifyEvent::Bind<&TWatch::Up>(&Watch);
        Client->OnDisconnected = TNotifyEvent::Bind<&TWatch::Down>(&Watch);
        Client->BrokerHost = QStringLiteral("127.0.0.1");
        Client->Port = Fake->Port();
        Client->AutoReconnect = false;
    }
};

// Server Keep Alive in the CONNACK (property 0x13).
QByteArray ServerKeepAlive(int seconds)
{
    return TFakeBroker::Connack(QByteArray::fromHex("13") + char(seconds >> 8) + char(seconds & 0xFF));
}

TEST_F(MQTTHostileBrokerTest, KeepAliveIsTheBrokersAndTheWatchFollowsIt)
{
    // The client asks for 5 s (60 s where the broker shortens it); all rows run side by side.
    const struct {
        const char *What;
        QByteArray Connack;
        bool AnswerPings;
        int KeepAlive;
        bool StaysUp;
        const char *Reason; // how LastError begins at the loss
        int MinPings, MaxPings;
    } cases[] = {
        {"Server Keep Alive 0: no pings, no watch", ServerKeepAlive(0), false, 5, true, "", 0, 0},
        // libmosquitto still pings once at the 5 s asked for; the broker may leave it unanswered.
        {"Server Keep Alive 300: silence borne", ServerKeepAlive(300), false, 5, true, "", 0, 1},
        {"Server Keep Alive 1, answered: a ping every second", ServerKeepAlive(1), true, 60, true, "", 2, 10},
        // Lost by this client's watch or the library's own (whose clock has whole seconds).
        {"Server Keep Alive 1, unanswered: lost after its ping", ServerKeepAlive(1), false, 60, false,
         "MQTT: the broker did not answer a ping within ", 1, 1},
        {"CONNECT never answered", {}, false, 5, false,
         "MQTT: the broker did not answer the connection request (CONNECT) within 5 s", 0, 0},
    };
    std::vector<std::unique_ptr<TOnFake>> runs;
    for (const auto &c : cases) {
        runs.push_back(std::make_unique<TOnFake>(TFakeBroker::Script(c.Connack, {}, c.AnswerPings)));
        runs.back()->Client->KeepAliveInterval = c.KeepAlive;
        runs.back()->Client->PingTimeout = 300;
        runs.back()->Client->Connect();
    }
    // Past the 5.3 s after which a watch on the asked keep-alive would have dropped the first two
    // (the library's quirk: its first ping goes out at the asked keep-alive whatever the broker set).
    PumpUntil([] { return false; }, 6500);
    for (size_t i = 0; i < runs.size(); ++i) {
        SCOPED_TRACE(cases[i].What);
        const TOnFake &r = *runs[i];
        EXPECT_EQ(r.Watch.Connects, cases[i].Connack.isEmpty() ? 0 : 1);
        EXPECT_EQ(r.Client->GetConnected(), cases[i].StaysUp);
        EXPECT_EQ(r.Watch.Disconnects, cases[i].StaysUp ? 0 : 1);
        if (*cases[i].Reason)
            EXPECT_TRUE(r.Watch.ErrorWhenLost.startsWith(QLatin1StringView(cases[i].Reason))) << qPrintable(r.Watch.ErrorWhenLost);
        else
            EXPECT_EQ(r.Watch.ErrorWhenLost, QString());
        EXPECT_GE(r.Fake->Received(12), cases[i].MinPings);
        EXPECT_LE(r.Fake->Received(12), cases[i].MaxPings);
    }
}

TEST_F(MQTTHostileBrokerTest, BrokerSaysWhyItEndsOrRefuses)
{
    const QByteArray reason = QByteArray::fromHex("1F000F") + "kicked by admin";
    const QByteArray accepted = TFakeBroker::TScript().Connack;
    const struct {
        const char *What;
        QByteArray Connack, After;
        const char *Error;
        int Connects, Disconnects;
    } cases[] = {
        {"DISCONNECT with a reason string", accepted, TFakeBroker::Disconnect(0x8E, "kicked by admin"),
         "MQTT: the broker closed the connection (Session taken over, 0x8E): kicked by admin", 1, 1},
        {"DISCONNECT with its code alone", accepted, TFakeBroker::Disconnect(0x8B),
         "MQTT: the broker closed the connection (Server shutting down, 0x8B)", 1, 1},
        {"CONNACK refusing, with a reason string",
         '\x20' + TFakeBroker::Length(3 + reason.size()) + QByteArray::fromHex("0087") + char(reason.size()) + reason, {},
         "MQTT: the broker refused the connection (Not authorized, 0x87): kicked by admin", 0, 1},
        {"SUBACK refusing", accepted, QByteArray::fromHex("9004000100" "87"),
         "MQTT: the broker refused a subscription (Not authorized, 0x87)", 1, 0},
    };
    std::vector<std::unique_ptr<TOnFake>> runs;
    for (const auto &c : cases) {
        runs.push_back(std::make_unique<TOnFake>(TFakeBroker::Script(c.Connack, {{c.After, 0, {}}})));
        runs.back()->Client->Connect();
    }
    for (size_t i = 0; i < runs.size(); ++i) {
        SCOPED_TRACE(cases[i].What);
        const TOnFake &r = *runs[i];
        ASSERT_TRUE(PumpUntil([&] { return !r.Client->LastError().isEmpty(); }));
        PumpUntil([] { return false; }, 50);
        EXPECT_EQ(r.Watch.Connects, cases[i].Connects);
        EXPECT_EQ(r.Watch.Disconnects, cases[i].Disconnects);
        EXPECT_EQ(r.Client->LastError(), QLatin1StringView(cases[i].Error));
    }
}

// A broker that takes QoS 1 at most and packets of 32 bytes at most.
TFakeBroker::TScript SmallBroker()
{
    return TFakeBroker::Script(TFakeBroker::Connack(QByteArray::fromHex("2700000020" "2401")));
}

const char *const kFilterFault = "is not valid (# stands only last, + and # only alone between slashes)";

TEST_F(MQTTHostileBrokerTest, CallsThatCannotSucceedRaiseAndSayWhy)
{
    TOnFake run(SmallBroker());
    TvdMQTTClient &client = *run.Client;
    client.Connect();
    ASSERT_TRUE(PumpUntil([&] { return client.GetConnected(); }));
    const QString seventy(70, QLatin1Char('x'));
    const struct {
        const char *What;
        std::function<void()> Call;
        QString Error; // empty: the call goes through
    } cases[] = {
        {"a sound publish", [&] { client.Publish(QStringLiteral("a"), QStringLiteral("hi"), 0, false); }, {}},
        {"a wildcard topic", [&] { client.Publish(QStringLiteral("a/#"), QStringLiteral("x"), 0, false); },
         QStringLiteral("MQTT: Publish refused: the topic \"a/#\" holds a wildcard (+ or #)")},
        {"an empty topic", [&] { client.Publish(QStringLiteral(" "), QStringLiteral("x"), 0, false); },
         QStringLiteral("MQTT: Publish refused: the topic is empty")},
        {"QoS 7", [&] { client.Publish(QStringLiteral("a"), QStringLiteral("x"), 7, false); },
         QStringLiteral("MQTT: Publish refused: QoS 7 is not 0, 1 or 2")},
        {"QoS above the broker's highest", [&] { client.Publish(QStringLiteral("a"), QStringLiteral("x"), 2, false); },
         QStringLiteral("MQTT: Publish refused: QoS 2 is above the broker's highest QoS, 1")},
        {"larger than the broker's packets", [&] { client.Publish(QStringLiteral("a"), seventy, 0, false); },
         QStringLiteral("MQTT: Publish refused: a message of 70 bytes is larger than the largest packet the broker "
                        "takes (32 bytes)")},
        {"the same through Send", [&] { client.Send(seventy, 0, false); },
         QStringLiteral("MQTT: Publish refused: a message of 70 bytes is larger than the largest packet the broker "
                        "takes (32 bytes)")},
        {"a misplaced #", [&] { client.Subscribe(QStringLiteral("a/#/b"), 0); },
         QStringLiteral("MQTT: Subscribe refused: the topic filter \"a/#/b\" ") + QLatin1StringView(kFilterFault)},
        {"a subscription at QoS -1", [&] { client.Subscribe(QStringLiteral("a"), -1); },
         QStringLiteral("MQTT: Subscribe refused: QoS -1 is not 0, 1 or 2")},
        {"an unsubscription of a misplaced +", [&] { client.Unsubscribe(QStringLiteral("a+")); },
         QStringLiteral("MQTT: Unsubscribe refused: the topic filter \"a+\" ") + QLatin1StringView(kFilterFault)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.What);
        QString raised;
        try {
            c.Call();
        } catch (const Exception &e) {
            raised = e.Message;
        }
        EXPECT_EQ(raised, c.Error);
        EXPECT_EQ(client.LastError(), c.Error.isEmpty() ? QString() : c.Error) << "LastError says the same";
    }
    // Only the sound publish reached the broker.
    PumpUntil([] { return false; }, 300);
    EXPECT_EQ(run.Fake->Received(3), 1);
    EXPECT_EQ(run.Fake->Received(8), 0);
    EXPECT_EQ(run.Fake->Received(10), 0);
    EXPECT_TRUE(client.GetConnected());
}

TEST_F(MQTTHostileBrokerTest, ScriptIsToldWhyACallCannotSucceed)
{
    TFakeBroker fake(SmallBroker());
    const QStringList out = Run(ClientScript(QStringLiteral(R"(procedure Connected(Sender);
begin
  try C.Publish('a/#', 'x', 0); except Emit(LastExceptionMessage + ' | ' + C.LastError); end;
  try C.Publish('', 'x', 0); except Emit(LastExceptionMessage); end;
  try C.Publish('a', 'x', 7); except Emit(LastExceptionMessage); end;
  try C.Subscribe('a/#/b', 0); except Emit(LastExceptionMessage); end;
  try C.Publish('a', '%1', 0); except Emit(LastExceptionMessage); end;
  C.Publish('a', 'hi', 0);
  Emit('sent [' + C.LastError + ']');
end;)")
                                                 .arg(QString(70, QLatin1Char('x'))),
                                             fake.Port()));
    EXPECT_TRUE(out.isEmpty()) << out.join('\n').toStdString();
    ASSERT_TRUE(PumpUntil([&] { return m_out.size() >= 6; })) << m_out.join('\n').toStdString();
    const QString wildcard = QStringLiteral("MQTT: Publish refused: the topic \"a/#\" holds a wildcard (+ or #)");
    EXPECT_EQ(m_out, QStringList({wildcard + QStringLiteral(" | ") + wildcard,
                                  QStringLiteral("MQTT: Publish refused: the topic is empty"),
                                  QStringLiteral("MQTT: Publish refused: QoS 7 is not 0, 1 or 2"),
                                  QStringLiteral("MQTT: Subscribe refused: the topic filter \"a/#/b\" ")
                                      + QLatin1StringView(kFilterFault),
                                  QStringLiteral("MQTT: Publish refused: a message of 70 bytes is larger than the "
                                                 "largest packet the broker takes (32 bytes)"),
                                  QStringLiteral("sent [MQTT: Publish refused: a message of 70 bytes is larger than "
                                                 "the largest packet the broker takes (32 bytes)]")}));
    PumpUntil([] { return false; }, 200);
    EXPECT_EQ(fake.Received(3), 1);
    EXPECT_EQ(fake.Received(8), 0);
}

// What a broker can make the client hold stays under 64 MB: QoS 2 messages it never releases
// (PUBREL), messages on huge topics the script has not taken yet. Past the bound the client
// drops and says why; the connection goes on or is made again.
TEST_F(MQTTHostileBrokerTest, WhatABrokerCanMakeTheClientHoldIsBounded)
{
    QList<TFakeBroker::TPiece> qos2Big, qos2Many, qos2Twice, hugeTopics;
    for (int i = 1; i <= 20; ++i)
        qos2Big.append({TFakeBroker::PublishHead(2, quint16(i), 15 * kMB), 15 * kMB, {}});
    for (int i = 1; i <= 150; ++i)
        qos2Many.append({TFakeBroker::PublishHead(2, quint16(i), 1), 0, "m"});
    qos2Twice = {{TFakeBroker::PublishHead(2, 7, 1), 0, "a"}, {TFakeBroker::PublishHead(2, 7, 1), 0, "b"}};
    // QoS 0 messages on a topic of 65,000 bytes ('y'), a payload of one byte.
    for (int i = 0; i < 2000; ++i)
        hugeTopics.append({'\x30' + TFakeBroker::Length(2 + 65000 + 1 + 1) + "\xFD\xE8", 65000, QByteArray("\0z", 2)});
    const struct {
        const char *What;
        QList<TFakeBroker::TPiece> Pieces;
        const char *Reason; // empty: the connection stays
        int Dropped;        // at least
        qint64 MaxSent;     // of the filler: what the client read, and what the kernel buffered
    } cases[] = {
        {"20 QoS 2 messages of 15 MB, never released", qos2Big,
         "MQTT: the broker sent a QoS 2 message of 15728651 bytes while 31457302 bytes wait (messages it has not "
         "released and messages for the script), more than the 32 MB this client holds; the connection was dropped",
         3, 40 * kMB},
        {"150 small QoS 2 messages, never released", qos2Many,
         "MQTT: the broker sent more than the 100 unreleased QoS 2 messages this client takes; the connection was "
         "dropped",
         101, 0},
        {"a QoS 2 message sent again unreleased", qos2Twice,
         "MQTT: the broker sent QoS 2 message 7 again before releasing it; the connection was dropped", 2, 0},
        {"2,000 messages on topics of 65,000 bytes, not taken", hugeTopics, "", 1000, 2000 * 65000},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.What);
        TFakeBroker fake(TFakeBroker::Script(TFakeBroker::TScript().Connack, c.Pieces));
        TvdMQTTClient client;
        TWatch watch;
        watch.Client = &client;
        client.OnConnected = TNotifyEvent::Bind<&TWatch::Up>(&watch);
        client.OnDisconnected = TNotifyEvent::Bind<&TWatch::Down>(&watch);
        TSizes sizes;
        client.OnMessage = TVDOnMessage::Bind<&TSizes::Message>(&sizes);
        client.BrokerHost = QStringLiteral("127.0.0.1");
        client.Port = fake.Port();
        client.AutoReconnectInterval = 1;
        const qint64 before = StatusBytes("VmRSS:");
        ResetPeak();
        client.Connect();
        ASSERT_TRUE(PumpUntil([&] { return watch.Connects >= 1; }));
        // CONNECT told the broker the limits: Receive Maximum 100, Maximum Packet Size 16 MB.
        EXPECT_TRUE(fake.FirstConnect().contains(QByteArray::fromHex("210064")));
        EXPECT_TRUE(fake.FirstConnect().contains(QByteArray::fromHex("2701000000")));
        // The main thread takes nothing while the broker sends: what arrives waits.
        const bool dropsConnection = *c.Reason;
        for (int i = 0; i < 300 && (dropsConnection ? fake.Connections() < 2 : fake.FillerSent() < 2000 * 65000); ++i)
            QThread::msleep(10);
        QThread::msleep(200);
        const qint64 held = StatusBytes("VmHWM:") - before;
        if (dropsConnection) {
            ASSERT_TRUE(PumpUntil([&] { return watch.Connects >= 2; }, 5000)) << qPrintable(client.LastError());
            EXPECT_EQ(watch.ErrorWhenLost, QLatin1StringView(c.Reason));
            EXPECT_EQ(client.DroppedMessages(), c.Dropped);
            EXPECT_TRUE(sizes.Payloads.isEmpty()) << "nothing unreleased is delivered";
        }
        else {
            PumpUntil([] { return false; }, 300);
            const int delivered = int(sizes.Payloads.size());
            EXPECT_EQ(watch.Disconnects, 0);
            EXPECT_GE(client.DroppedMessages(), c.Dropped);
            EXPECT_EQ(delivered + client.DroppedMessages(), 2000);
            EXPECT_TRUE(client.LastError().contains(QStringLiteral("dropped"))) << qPrintable(client.LastError());
        }
        // The sanitizer's quarantine keeps freed blocks resident: the figure means nothing there.
        if (!kAddressSanitizerBuild) {
            EXPECT_LT(held, 64 * kMB) << "held " << held / kMB << " MB";
        }
        EXPECT_LE(fake.FillerSent(), c.MaxSent);
    }
}

} // namespace
