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

#include <QElapsedTimer>
#include <QFile>
#include <QThread>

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

// The most the kernel may buffer of one loopback connection, sent but not read (the largest
// receive and send buffers its autotuning may reach).
qint64 KernelSocketBufferBytes()
{
    qint64 total = 0;
    for (const char *path : {"/proc/sys/net/ipv4/tcp_rmem", "/proc/sys/net/ipv4/tcp_wmem"}) {
        QFile f(QString::fromLatin1(path));
        if (f.open(QIODevice::ReadOnly))
            total += f.readAll().simplified().split(' ').value(2).toLongLong();
    }
    return total;
}

// How long a test waits at most for what it waits for: generous, for a sanitizer build on a
// busy machine; a sound run takes a small part of it.
constexpr int kCapMs = 120000;

// Waits without turning the main thread's events (what the client queued stays queued) until
// done answers true or the cap is reached; answers done.
bool WaitUntil(const std::function<bool()> &done, int capMs = kCapMs)
{
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < capMs)
        QThread::msleep(5);
    return done();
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
        ASSERT_TRUE(PumpUntil([&] { return watch.Connects >= 2; }, kCapMs)) << qPrintable(client.LastError());
        EXPECT_EQ(watch.Disconnects, 1);
        EXPECT_TRUE(client.GetConnected());
        EXPECT_TRUE(watch.ErrorWhenLost.startsWith(QStringLiteral("MQTT: the broker sent a ")))
            << qPrintable(watch.ErrorWhenLost);
        EXPECT_TRUE(watch.ErrorWhenLost.contains(QLatin1StringView(c.Reason))) << qPrintable(watch.ErrorWhenLost);
        EXPECT_EQ(client.LastError(), watch.ErrorWhenLost) << "the reconnection keeps the reason";
        EXPECT_EQ(client.DroppedMessages(), c.Dropped);
        // Refused as announced: the body is never read, let alone held.
        EXPECT_LT(fake.FillerSent(), kMB + KernelSocketBufferBytes());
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
    ASSERT_TRUE(PumpUntil([&] { return !sizes.Payloads.isEmpty(); }, kCapMs)) << qPrintable(client.LastError());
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
    const bool twice = PumpUntil([&] { return log.size() >= 3; }, kCapMs);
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
    TSizes Sizes; // of the messages delivered
    // reconnect: the client connects again a second after a loss.
    explicit TOnFake(TFakeBroker::TScript script, bool reconnect = false)
        : Fake(std::make_unique<TFakeBroker>(std::move(script)))
    {
        Watch.Client = Client.get();
        Client->OnConnected = TNotifyEvent::Bind<&TWatch::Up>(&Watch);
        Client->OnDisconnected = TNotifyEvent::Bind<&TWatch::Down>(&Watch);
        Client->OnMessage = TVDOnMessage::Bind<&TSizes::Message>(&Sizes);
        Client->BrokerHost = QStringLiteral("127.0.0.1");
        Client->Port = Fake->Port();
        Client->AutoReconnect = reconnect;
        Client->AutoReconnectInterval = 1;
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
        bool Closes = false; // the broker closes the connection once After is sent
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
        // Gone without a word: after a whole packet, and halfway through a PUBLISH large enough
        // to reach the library as it comes (the library would blame whatever errno held).
        {"closed after a whole PUBLISH", accepted, TFakeBroker::Publish(QByteArray::fromHex("00"), "x"),
         "MQTT: The connection was lost.", 1, 1, true},
        {"closed in the middle of a large PUBLISH", accepted,
         TFakeBroker::PublishHead(0, 0, 400000) + QByteArray(150000, 'y'),
         "MQTT: the broker closed the connection in the middle of a packet", 1, 1, true},
        {"closed in the middle of a QoS 1 PUBLISH", accepted,
         TFakeBroker::PublishHead(1, 7, 400000) + QByteArray(150000, 'y'),
         "MQTT: the broker closed the connection in the middle of a packet", 1, 1, true},
    };
    std::vector<std::unique_ptr<TOnFake>> runs;
    for (const auto &c : cases) {
        TFakeBroker::TScript script = TFakeBroker::Script(c.Connack, {{c.After, 0, {}}});
        script.CloseAfterPieces = c.Closes;
        runs.push_back(std::make_unique<TOnFake>(std::move(script)));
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

// A broker that takes QoS 1 at most, packets of 32 bytes at most and no retained messages.
TFakeBroker::TScript SmallBroker()
{
    return TFakeBroker::Script(TFakeBroker::Connack(QByteArray::fromHex("2700000020" "2401" "2500")));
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
        // The whole packet counts: fixed header (2), topic (3), property block (1), payload (26).
        {"a packet of exactly the broker's largest", [&] { client.Publish(QStringLiteral("a"), QString(26, u'x'), 0, false); }, {}},
        {"a topic with a whole surrogate pair", [&] { client.Publish(QStringLiteral("t/") + QChar(0xD83D) + QChar(0xDE00), QStringLiteral("x"), 0, false); }, {}},
        {"a wildcard topic", [&] { client.Publish(QStringLiteral("a/#"), QStringLiteral("x"), 0, false); },
         QStringLiteral("MQTT: Publish refused: the topic \"a/#\" holds a wildcard (+ or #)")},
        {"an empty topic", [&] { client.Publish(QStringLiteral(" "), QStringLiteral("x"), 0, false); },
         QStringLiteral("MQTT: Publish refused: the topic is empty")},
        {"QoS 7", [&] { client.Publish(QStringLiteral("a"), QStringLiteral("x"), 7, false); },
         QStringLiteral("MQTT: Publish refused: QoS 7 is not 0, 1 or 2")},
        {"QoS above the broker's highest", [&] { client.Publish(QStringLiteral("a"), QStringLiteral("x"), 2, false); },
         QStringLiteral("MQTT: Publish refused: QoS 2 is above the broker's highest QoS, 1")},
        {"larger than the broker's packets", [&] { client.Publish(QStringLiteral("a"), seventy, 0, false); },
         QStringLiteral("MQTT: Publish refused: a message of 70 bytes makes a packet of 76 bytes, larger than the "
                        "largest packet the broker takes (32 bytes)")},
        {"a packet one byte larger than the broker's largest", [&] { client.Publish(QStringLiteral("a"), QString(27, u'x'), 0, false); },
         QStringLiteral("MQTT: Publish refused: a message of 27 bytes makes a packet of 33 bytes, larger than the "
                        "largest packet the broker takes (32 bytes)")},
        {"retained, where the broker keeps none", [&] { client.Send(QStringLiteral("x"), 1, true); },
         QStringLiteral("MQTT: Publish refused: the broker takes no retained messages (Retain Available 0)")},
        // Half a surrogate pair has no UTF-8: sent, it would have named another topic ("t/?").
        {"a topic holding half a surrogate pair", [&] { client.Publish(QStringLiteral("t/") + QChar(0xD800), QStringLiteral("x"), 0, false); },
         QStringLiteral("MQTT: Publish refused: the topic holds half a surrogate pair (U+D800)")},
        {"a filter holding the other half", [&] { client.Subscribe(QStringLiteral("t/") + QChar(0xDC00) + QStringLiteral("/#"), 0); },
         QStringLiteral("MQTT: Subscribe refused: the topic filter holds half a surrogate pair (U+DC00)")},
        {"the same through Send", [&] { client.Send(seventy, 0, false); },
         QStringLiteral("MQTT: Publish refused: a message of 70 bytes makes a packet of 82 bytes, larger than the "
                        "largest packet the broker takes (32 bytes)")},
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
    // Only the sound publishes reached the broker.
    EXPECT_TRUE(PumpUntil([&] { return run.Fake->Received(3) >= 3; }, kCapMs));
    PumpUntil([&] { return run.Fake->Received(3) > 3; }, 200); // nothing more comes
    EXPECT_EQ(run.Fake->Received(3), 3);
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
  try C.Send('x', 1, True); except Emit(LastExceptionMessage); end;
  C.Publish('a', 'hi', 0);
  Emit('sent [' + C.LastError + ']');
end;)")
                                                 .arg(QString(70, QLatin1Char('x'))),
                                             fake.Port()));
    EXPECT_TRUE(out.isEmpty()) << out.join('\n').toStdString();
    ASSERT_TRUE(PumpUntil([&] { return m_out.size() >= 7; }, kCapMs)) << m_out.join('\n').toStdString();
    const QString wildcard = QStringLiteral("MQTT: Publish refused: the topic \"a/#\" holds a wildcard (+ or #)");
    EXPECT_EQ(m_out, QStringList({wildcard + QStringLiteral(" | ") + wildcard,
                                  QStringLiteral("MQTT: Publish refused: the topic is empty"),
                                  QStringLiteral("MQTT: Publish refused: QoS 7 is not 0, 1 or 2"),
                                  QStringLiteral("MQTT: Subscribe refused: the topic filter \"a/#/b\" ")
                                      + QLatin1StringView(kFilterFault),
                                  QStringLiteral("MQTT: Publish refused: a message of 70 bytes makes a packet of 76 "
                                                 "bytes, larger than the largest packet the broker takes (32 bytes)"),
                                  QStringLiteral("MQTT: Publish refused: the broker takes no retained messages "
                                                 "(Retain Available 0)"),
                                  QStringLiteral("sent [MQTT: Publish refused: the broker takes no retained messages "
                                                 "(Retain Available 0)]")}));
    EXPECT_TRUE(PumpUntil([&] { return fake.Received(3) >= 1; }, kCapMs));
    PumpUntil([&] { return fake.Received(3) > 1; }, 200); // nothing more comes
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
         3, 32 * kMB + KernelSocketBufferBytes()},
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
        TOnFake run(TFakeBroker::Script(TFakeBroker::TScript().Connack, c.Pieces), true);
        TFakeBroker &fake = *run.Fake;
        TvdMQTTClient &client = *run.Client;
        const TWatch &watch = run.Watch;
        const TSizes &sizes = run.Sizes;
        const qint64 before = StatusBytes("VmRSS:");
        ResetPeak();
        client.Connect();
        ASSERT_TRUE(PumpUntil([&] { return watch.Connects >= 1; }));
        // CONNECT told the broker the limits: Receive Maximum 100, Maximum Packet Size 16 MB.
        EXPECT_TRUE(fake.FirstConnect().contains(QByteArray::fromHex("210064")));
        EXPECT_TRUE(fake.FirstConnect().contains(QByteArray::fromHex("2701000000")));
        // The main thread takes nothing while the broker sends: what arrives waits. The wait is
        // for the broker to have sent everything (or to be connected to again), however slow
        // the build.
        const bool dropsConnection = *c.Reason;
        const bool sent = WaitUntil([&] { return dropsConnection ? fake.Connections() >= 2 : fake.FillerSent() >= 2000 * 65000; });
        ASSERT_TRUE(sent) << "the fake broker sent " << fake.FillerSent() << " filler bytes";
        if (dropsConnection) {
            ASSERT_TRUE(PumpUntil([&] { return watch.Connects >= 2; }, kCapMs)) << qPrintable(client.LastError());
            EXPECT_EQ(watch.ErrorWhenLost, QLatin1StringView(c.Reason));
            EXPECT_EQ(client.DroppedMessages(), c.Dropped);
            EXPECT_TRUE(sizes.Payloads.isEmpty()) << "nothing unreleased is delivered";
        }
        else {
            // Every message is delivered or counted as dropped once the client has read them all.
            EXPECT_TRUE(PumpUntil([&] { return sizes.Payloads.size() + client.DroppedMessages() >= 2000; }, kCapMs));
            const int delivered = int(sizes.Payloads.size());
            EXPECT_EQ(watch.Disconnects, 0);
            EXPECT_GE(client.DroppedMessages(), c.Dropped);
            EXPECT_EQ(delivered + client.DroppedMessages(), 2000);
            EXPECT_TRUE(client.LastError().contains(QStringLiteral("dropped"))) << qPrintable(client.LastError());
        }
        const qint64 held = StatusBytes("VmHWM:") - before;
        // The sanitizer's quarantine keeps freed blocks resident: the figure means nothing there.
        if (!kAddressSanitizerBuild) {
            EXPECT_LT(held, 64 * kMB) << "held " << held / kMB << " MB";
        }
        EXPECT_LE(fake.FillerSent(), c.MaxSent);
    }
}

// Properties a broker sends by the million (3,000,000 empty user properties, 15 MB; or as many
// subscription identifiers) count with their packet against the client's bounds and are never
// made into entries by the library: the message, its QoS 2 holding or the CONNACK that carries
// them costs what their bytes cost.
TEST_F(MQTTHostileBrokerTest, PropertiesByTheMillionCostTheirBytes)
{
    const QByteArray userProperty = QByteArray::fromHex("2600000000"), subscriptionId = QByteArray::fromHex("0B01");
    const qint64 block = 3'000'000 * userProperty.size();
    // A PUBLISH on "t" at the QoS whose property block (block bytes of the pattern) streams as
    // filler, then the payload "x".
    const auto publish = [&](int qos, quint16 id, const QByteArray &pattern) {
        QByteArray body = QByteArray::fromHex("000174");
        if (qos > 0)
            body += char(id >> 8), body += char(id & 0xFF);
        body += TFakeBroker::Length(block);
        return TFakeBroker::TPiece{char(0x30 | qos << 1) + TFakeBroker::Length(body.size() + block + 1) + body, block, "x", pattern};
    };
    QList<TFakeBroker::TPiece> qos2;
    for (int i = 1; i <= 4; ++i)
        qos2.append(publish(2, quint16(i), userProperty));
    const QByteArray accepted = TFakeBroker::TScript().Connack;
    const QByteArray connackHead = '\x20' + TFakeBroker::Length(2 + 4 + block) + QByteArray(2, '\0') + TFakeBroker::Length(block);
    const struct {
        const char *What;
        TFakeBroker::TScript Script;
        const char *Reason; // at the loss; empty: the connection stays
        int Delivered, Dropped;
    } cases[] = {
        {"four QoS 2 messages of 15 MB of user properties, never released", TFakeBroker::Script(accepted, qos2),
         "MQTT: the broker sent a QoS 2 message of 15000015 bytes while 30000030 bytes wait (messages it has not "
         "released and messages for the script), more than the 32 MB this client holds; the connection was dropped",
         0, 3},
        {"a QoS 0 message carrying them", TFakeBroker::Script(accepted, {publish(0, 0, userProperty)}), "", 1, 0},
        {"a QoS 1 message carrying 7,500,000 subscription identifiers",
         TFakeBroker::Script(accepted, {publish(1, 1, subscriptionId)}), "", 1, 0},
        {"a CONNACK carrying them", TFakeBroker::Script(connackHead, {{{}, block, {}, userProperty}}), "", 0, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.What);
        TOnFake run(c.Script, true);
        const TFakeBroker &fake = *run.Fake;
        TvdMQTTClient &client = *run.Client;
        const TWatch &watch = run.Watch;
        const TSizes &sizes = run.Sizes;
        const qint64 before = StatusBytes("VmRSS:");
        ResetPeak();
        client.Connect();
        if (*c.Reason) {
            ASSERT_TRUE(PumpUntil([&] { return watch.Connects >= 2; }, kCapMs)) << qPrintable(client.LastError());
            EXPECT_EQ(watch.ErrorWhenLost, QLatin1StringView(c.Reason));
        }
        else {
            ASSERT_TRUE(PumpUntil([&] { return watch.Connects >= 1 && sizes.Payloads.size() >= c.Delivered
                                               && fake.FillerSent() >= block; },
                                  kCapMs))
                << qPrintable(client.LastError());
            PumpUntil([&] { return sizes.Payloads.size() > c.Delivered; }, 100); // nothing more comes
            EXPECT_EQ(watch.Disconnects, 0) << qPrintable(watch.ErrorWhenLost);
            EXPECT_EQ(sizes.Payloads, QList<qsizetype>(c.Delivered, 1));
        }
        EXPECT_EQ(client.DroppedMessages(), c.Dropped);
        const qint64 peak = StatusBytes("VmHWM:");
        std::printf("[ figures  ] %s: whole process peak %lld MB, %lld MB above the start\n", c.What,
                    peak / kMB, (peak - before) / kMB);
        if (!kAddressSanitizerBuild) {
            EXPECT_LT(peak - before, 64 * kMB);
        }
    }
}

// Messages a script publishes that the broker does not take (it announced Receive Maximum 1 and
// acknowledges nothing) wait up to 1,000 messages or 32 MB, as incoming ones do; past that
// Publish raises and LastError says why.
TEST_F(MQTTHostileBrokerTest, MessagesTheBrokerDoesNotTakeWaitWithinBounds)
{
    TFakeBroker fake(TFakeBroker::Script(TFakeBroker::Connack(QByteArray::fromHex("210001"))));
    const qint64 before = StatusBytes("VmRSS:");
    ResetPeak();
    const QStringList out = Run(ClientScript(QStringLiteral(R"(procedure Connected(Sender);
var i, n: Integer; s: String;
begin
  s := 'p';
  for i := 1 to 13 do s := s + s;
  s := s + Copy(s, 1, 2048);
  n := 0;
  try
    for i := 1 to 20000 do begin
      C.Publish('t', s, 1);
      n := n + 1;
    end;
    Emit('all ' + IntToStr(n));
  except
    Emit(IntToStr(n) + ' | ' + LastExceptionMessage + ' | ' + C.LastError);
  end;
end;)"),
                                             fake.Port()));
    EXPECT_TRUE(out.isEmpty()) << out.join('\n').toStdString();
    ASSERT_TRUE(PumpUntil([&] { return !m_out.isEmpty(); }, kCapMs));
    const QString refusal = QStringLiteral("MQTT: Publish refused: 1000 message(s) of 10369000 bytes wait to be sent, "
                                           "not yet taken by the broker (at most 1000 messages or 32 MB wait)");
    EXPECT_EQ(m_out, QStringList{QStringLiteral("1000 | ") + refusal + QStringLiteral(" | ") + refusal});
    // The broker was sent as many as it takes.
    EXPECT_TRUE(PumpUntil([&] { return fake.Received(3) >= 1; }, kCapMs));
    EXPECT_EQ(fake.Received(3), 1);
    const qint64 peak = StatusBytes("VmHWM:");
    std::printf("[ figures  ] 20,000 QoS 1 messages of 10 KB to a broker that takes none: whole process peak %lld MB, "
                "%lld MB above the start\n",
                peak / kMB, (peak - before) / kMB);
    if (!kAddressSanitizerBuild) {
        EXPECT_LT(peak - before, 64 * kMB);
    }
}

// What the broker says and does outside the protocol is told as what it is: a refusal's reason
// string whether it came in a PUBACK or a PUBREC, an AUTH nobody asked for, a PUBLISH at QoS 3, a
// second CONNACK (which is no second connection), a DISCONNECT with a reason code alone.
TEST_F(MQTTHostileBrokerTest, WhatTheBrokerDidIsToldAsItIs)
{
    // A PUBACK or PUBREC refusing the message with "quota gone".
    const auto refuse = [](const QByteArray &packet) {
        const int type = uchar(packet.at(0)) >> 4, qos = (uchar(packet.at(0)) >> 1) & 3;
        if (type != 3 || qos == 0)
            return QByteArray();
        const int at = 2 + 2 + ((uchar(packet.at(2)) << 8) | uchar(packet.at(3))); // the packet id, after the topic
        const QByteArray properties = QByteArray::fromHex("1F000A") + "quota gone";
        return char(qos == 1 ? 0x40 : 0x50) + TFakeBroker::Length(3 + 1 + properties.size()) + packet.mid(at, 2) + '\x97'
            + char(properties.size()) + properties;
    };
    const QByteArray accepted = TFakeBroker::TScript().Connack;
    const struct {
        const char *What;
        QByteArray After; // sent after the CONNACK
        int PublishQoS;   // -1: the client publishes nothing
        const char *Error;
        int Connects, Disconnects;
    } cases[] = {
        {"PUBACK refusing", {}, 1, "MQTT: the broker refused a message (Quota exceeded, 0x97): quota gone", 1, 0},
        {"PUBREC refusing", {}, 2, "MQTT: the broker refused a message (Quota exceeded, 0x97): quota gone", 1, 0},
        {"an AUTH packet", QByteArray::fromHex("F000"), -1,
         "MQTT: the broker sent an AUTH packet, but this client asked for no authentication exchange; the connection "
         "was dropped",
         1, 1},
        {"a PUBLISH at QoS 3", QByteArray::fromHex("3605000174" "0000"), -1,
         "MQTT: the broker sent a malformed packet (PUBLISH: QoS 3, which MQTT does not have); the connection was "
         "dropped",
         1, 1},
        {"a second CONNACK", accepted, -1,
         "MQTT: the broker sent a second CONNACK on the same connection; the connection was dropped", 1, 1},
        {"a DISCONNECT with reason 0x05 and an empty reason string", QByteArray::fromHex("E005" "05" "03" "1F0000"), -1,
         "MQTT: the broker closed the connection (Unknown reason, 0x05)", 1, 1},
        {"a property that stands twice", TFakeBroker::Publish(QByteArray::fromHex("04" "0100" "0101"), "x"), -1,
         "MQTT: the broker sent a malformed packet (PUBLISH: property 0x01 stands twice); the connection was dropped",
         1, 1},
    };
    std::vector<std::unique_ptr<TOnFake>> runs;
    for (const auto &c : cases) {
        TFakeBroker::TScript script = TFakeBroker::Script(accepted, c.After.isEmpty() ? QList<TFakeBroker::TPiece>()
                                                                                      : QList<TFakeBroker::TPiece>{{c.After, 0, {}}});
        script.Answer = refuse;
        runs.push_back(std::make_unique<TOnFake>(std::move(script)));
        runs.back()->Client->Connect();
    }
    for (size_t i = 0; i < runs.size(); ++i) {
        SCOPED_TRACE(cases[i].What);
        TOnFake &r = *runs[i];
        ASSERT_TRUE(PumpUntil([&] { return r.Watch.Connects >= 1; }, kCapMs));
        if (cases[i].PublishQoS >= 0)
            r.Client->Publish(QStringLiteral("t"), QStringLiteral("x"), cases[i].PublishQoS, false);
        ASSERT_TRUE(PumpUntil([&] { return !r.Client->LastError().isEmpty(); }, kCapMs));
        PumpUntil([&] { return r.Watch.Disconnects > cases[i].Disconnects; }, 100); // nothing more comes
        EXPECT_EQ(r.Watch.Connects, cases[i].Connects);
        EXPECT_EQ(r.Watch.Disconnects, cases[i].Disconnects);
        EXPECT_EQ(r.Client->LastError(), QLatin1StringView(cases[i].Error));
    }
}

} // namespace
