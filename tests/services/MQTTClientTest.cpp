// The scripts' MQTT client against a real broker on 127.0.0.1: connection events on the main
// thread, subscriptions and messages, the refusals while not connected, client ids, the will as
// it goes to the library, the stream payloads, and a broker that goes away and comes back.

#include "LegacyScriptHost.h"
#include "MQTTBroker.h"
#include "Vd.MQTTClient.h"

#include "System.Classes.Streams.h"

#include <QRegularExpression>
#include <QThread>

namespace {

// Records what a client reports.
struct Recorder {
    int Connects = 0;
    int Disconnects = 0;
    QStringList Messages; // "topic=payload"
    std::function<void()> AfterConnect;
    bool OnMainThread = true;

    void Connected(TObject *)
    {
        ++Connects;
        OnMainThread = OnMainThread && QThread::currentThread() == qApp->thread();
        if (AfterConnect)
            AfterConnect();
    }
    void Disconnected(TObject *) { ++Disconnects; }
    void Message(TObject *, const QString &topic, const QString &payload, const QString &sender)
    {
        OnMainThread = OnMainThread && QThread::currentThread() == qApp->thread();
        Messages << topic + QLatin1Char('=') + payload + (sender.isEmpty() ? QString() : QStringLiteral("!bad"));
    }
    void Bind(TvdMQTTClient &c)
    {
        c.OnConnected = TNotifyEvent::Bind<&Recorder::Connected>(this);
        c.OnDisconnected = TNotifyEvent::Bind<&Recorder::Disconnected>(this);
        c.OnMessage = TVDOnMessage::Bind<&Recorder::Message>(this);
    }
};

// A subscription is confirmed asynchronously: publish until the first copy comes back.
bool PublishUntilEcho(TvdMQTTClient &client, const Recorder &r, const QString &topic, const QString &payload)
{
    return PumpUntil([&] {
        if (r.Messages.isEmpty())
            client.Publish(topic, payload, 0, false);
        QThread::msleep(20);
        return !r.Messages.isEmpty();
    });
}

class MQTTClientTest : public LegacyScriptHost {
protected:
    void SetUp() override
    {
        LegacyScriptHost::SetUp();
        ASSERT_TRUE(m_broker.Start());
    }
    void Aim(TvdMQTTClient &c, int reconnectSeconds = 1)
    {
        c.BrokerHost = QStringLiteral("127.0.0.1");
        c.Port = static_cast<quint16>(m_broker.Port());
        c.AutoReconnectInterval = static_cast<quint16>(reconnectSeconds);
    }
    MQTTBroker m_broker;
};

TEST_F(MQTTClientTest, SubscribesInOnConnectedAndReceivesOnTheMainThread)
{
    TvdMQTTClient client;
    Recorder r;
    r.Bind(client);
    Aim(client);
    r.AfterConnect = [&] { client.Subscribe(QStringLiteral("  room/#  "), 1); };
    client.Connect();
    ASSERT_TRUE(PumpUntil([&] { return client.GetConnected(); }));
    EXPECT_EQ(r.Connects, 1);
    ASSERT_TRUE(PublishUntilEcho(client, r, QStringLiteral("room/a"), QStringLiteral("hi")));
    r.Messages.clear();
    client.Publish(QStringLiteral("room/ç"), QStringLiteral("çay ☕"), 1, false);
    client.Publish(QStringLiteral("room/x/STREAM"), QStringLiteral("raw bytes"), 1, false);
    client.Channel = QStringLiteral("room/c");
    client.Send(QStringLiteral("by send"), 2, false);
    TMemoryStream stream;
    client.SendStream(&stream, true, 1, false);
    ASSERT_TRUE(PumpUntil([&] { return r.Messages.size() >= 4; }));
    r.Messages.sort(); // QoS 2 takes more round trips than QoS 1
    EXPECT_EQ(r.Messages, QStringList({QStringLiteral("room/c/stream=[stream]"), QStringLiteral("room/c=by send"),
                                       QStringLiteral("room/x/STREAM=[stream]"), QStringLiteral("room/ç=çay ☕")}));
    EXPECT_TRUE(r.OnMainThread);

    // After Unsubscribe nothing more arrives; Disconnect reports once.
    client.Unsubscribe(QStringLiteral("room/#"));
    QThread::msleep(100);
    PumpUntil([] { return false; }, 100);
    r.Messages.clear();
    client.Publish(QStringLiteral("room/a"), QStringLiteral("late"), 1, false);
    PumpUntil([] { return false; }, 300);
    EXPECT_TRUE(r.Messages.isEmpty());
    client.Disconnect();
    EXPECT_FALSE(client.GetConnected());
    EXPECT_EQ(r.Disconnects, 1);
    PumpUntil([] { return false; }, 200);
    EXPECT_EQ(r.Disconnects, 1);
}

TEST_F(MQTTClientTest, RefusesWhileNotConnected)
{
    TvdMQTTClient client;
    TMemoryStream stream;
    const auto message = [](const std::function<void()> &call) {
        try {
            call();
        } catch (const Exception &e) {
            return e.Message;
        }
        return QStringLiteral("no error");
    };
    EXPECT_EQ(message([&] { client.Subscribe(QStringLiteral("a"), 0); }), QStringLiteral("MQTT bağlı değil (Subscribe)."));
    EXPECT_EQ(message([&] { client.Publish(QStringLiteral("a"), QStringLiteral("b"), 0, false); }),
              QStringLiteral("MQTT bağlı değil (Publish)."));
    EXPECT_EQ(message([&] { client.Send(QStringLiteral("b"), 0, false); }), QStringLiteral("MQTT bağlı değil (Publish)."));
    EXPECT_EQ(message([&] { client.SendStream(&stream, true, 0, false); }),
              QStringLiteral("MQTT bağlı değil (SendStream)."));
    EXPECT_EQ(message([&] { client.Unsubscribe(QStringLiteral("a")); }), QStringLiteral("no error"));
}

TEST_F(MQTTClientTest, BlankClientIdIsFreshAtEveryConnect)
{
    TvdMQTTClient client;
    Aim(client);
    client.ClientGUID = QStringLiteral("   ");
    const QRegularExpression form(QStringLiteral("^vd-\\{[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\\}$"));
    client.Connect();
    ASSERT_TRUE(PumpUntil([&] { return client.GetConnected(); }));
    const QString first = client.ClientIdInUse();
    EXPECT_TRUE(form.match(first).hasMatch()) << first.toStdString();
    client.Disconnect();
    client.Connect();
    ASSERT_TRUE(PumpUntil([&] { return client.GetConnected(); }));
    EXPECT_TRUE(form.match(client.ClientIdInUse()).hasMatch());
    EXPECT_NE(client.ClientIdInUse(), first);
    client.Disconnect();

    client.ClientGUID = QStringLiteral("my-client");
    client.Connect();
    ASSERT_TRUE(PumpUntil([&] { return client.GetConnected(); }));
    EXPECT_EQ(client.ClientIdInUse(), QStringLiteral("my-client"));
}

TEST(MQTTClientWill, QoSClampedAndBlankTopicSendsNone)
{
    struct Case {
        bool enabled;
        const char *topic;
        int qos, format;
        const char *wantTopic;
        int wantQoS, wantFormat;
    };
    const Case cases[] = {
        {true, " bye ", 5, 1, "bye", 2, 1},  {true, "bye", -1, 7, "bye", 0, 0}, {true, "bye", 1, 0, "bye", 1, 0},
        {true, "   ", 2, 1, "", 0, 0},       {false, "bye", 2, 1, "", 0, 0},
    };
    for (const Case &c : cases) {
        TvdMQTTClient client;
        client.WillEnabled = c.enabled;
        client.WillTopic = QString::fromUtf8(c.topic);
        client.WillQoS = c.qos;
        client.WillPayloadFormat = c.format;
        client.WillDelayInterval = 7;
        const TvdMQTTClient::TWill w = client.WillInUse();
        EXPECT_EQ(w.Topic, QString::fromUtf8(c.wantTopic)) << c.topic;
        EXPECT_EQ(w.QoS, c.wantQoS) << c.qos;
        EXPECT_EQ(w.PayloadFormat, c.wantFormat) << c.format;
        EXPECT_EQ(w.DelayInterval, w.Topic.isEmpty() ? 0u : 7u);
        EXPECT_EQ(w.Retain, !w.Topic.isEmpty());
    }
}

TEST(MQTTClientStream, Base64InLinesOf76)
{
    EXPECT_EQ(TvdMQTTClient::Base64Lines({}), QString());
    EXPECT_EQ(TvdMQTTClient::Base64Lines(QByteArray(57, 'a')).size(), 76); // exactly one line
    const QString two = TvdMQTTClient::Base64Lines(QByteArray(58, 'a'));
    ASSERT_EQ(two.size(), 76 + 2 + 4);
    EXPECT_EQ(two.mid(76, 2), QStringLiteral("\r\n"));
    const QByteArray bytes = QByteArray(200, '\xff') + "tail";
    EXPECT_EQ(QByteArray::fromBase64(TvdMQTTClient::Base64Lines(bytes).remove(QStringLiteral("\r\n")).toLatin1()),
              bytes);
    for (const QString &line : TvdMQTTClient::Base64Lines(bytes).split(QStringLiteral("\r\n")))
        EXPECT_LE(line.size(), 76);
}

TEST_F(MQTTClientTest, BrokerThatGoesAwayIsReportedAndReconnects)
{
    TvdMQTTClient client;
    Recorder r;
    r.Bind(client);
    Aim(client);
    r.AfterConnect = [&] { client.Subscribe(QStringLiteral("back/#"), 0); };
    client.Connect();
    ASSERT_TRUE(PumpUntil([&] { return client.GetConnected(); }));

    m_broker.Kill();
    ASSERT_TRUE(PumpUntil([&] { return !client.GetConnected(); }));
    EXPECT_EQ(r.Disconnects, 1);
    QElapsedTimer clock;
    clock.start();
    EXPECT_THROW(client.Publish(QStringLiteral("back/a"), QStringLiteral("x"), 0, false), Exception);
    EXPECT_LT(clock.elapsed(), 100); // the window is not held while the broker is away

    ASSERT_TRUE(m_broker.Start());
    ASSERT_TRUE(PumpUntil([&] { return client.GetConnected(); }, 10000));
    EXPECT_EQ(r.Connects, 2);
    // The subscription made again in OnConnected carries messages.
    ASSERT_TRUE(PublishUntilEcho(client, r, QStringLiteral("back/a"), QStringLiteral("again")));
    EXPECT_EQ(r.Messages.first(), QStringLiteral("back/a=again"));
}

TEST_F(MQTTClientTest, UnreachableBrokerDoesNotHoldTheWindow)
{
    TvdMQTTClient client;
    Recorder r;
    r.Bind(client);
    client.BrokerHost = QStringLiteral("127.0.0.1");
    client.Port = static_cast<quint16>(ClosedLoopbackPort());
    client.AutoReconnect = false;
    QElapsedTimer clock;
    clock.start();
    client.Connect();
    EXPECT_LT(clock.elapsed(), 100);
    ASSERT_TRUE(PumpUntil([&] { return r.Disconnects == 1; }));
    EXPECT_FALSE(client.GetConnected());
    EXPECT_EQ(r.Connects, 0);
    clock.restart();
    client.Disconnect();
    EXPECT_LT(clock.elapsed(), 100);
}

} // namespace
