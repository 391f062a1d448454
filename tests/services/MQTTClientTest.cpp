// The scripts' MQTT client against a real broker on 127.0.0.1: connection events on the main
// thread, subscriptions and messages, the refusals while not connected, client ids, the will as
// it goes to the library, the stream payloads, and a broker that goes away and comes back.

#include "LegacyScriptHost.h"
#include "MQTTBroker.h"
#include "MQTTFakeBroker.h"
#include "Vd.MQTTClient.h"

#include "TestAuthority.h"
#include "System.Classes.Streams.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

#include <atomic>
#include <thread>

#include "LoopbackPort.h"

#include <fcntl.h>
#include <poll.h>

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

// Publishes as soon as the sender's bound of messages waiting to be sent lets it (its worker
// sends them on, and takes the broker's acknowledgements, without the main thread).
void PublishPaced(TvdMQTTClient &client, const QString &topic, const QString &payload, int qos = 0)
{
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        try {
            client.Publish(topic, payload, qos, false);
            return;
        } catch (const Exception &e) {
            if (!e.Message.contains(QStringLiteral("wait to be sent")) || clock.elapsed() > 60000)
                throw;
            QThread::msleep(1);
        }
    }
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
    // Connects both; the receiver subscribes "<base>/#" at the QoS and has heard the sender once
    // (its record then cleared).
    bool ConnectPair(TvdMQTTClient &sender, TvdMQTTClient &receiver, Recorder &rr, const QString &base, int qos)
    {
        rr.Bind(receiver);
        Aim(sender);
        Aim(receiver);
        rr.AfterConnect = [&receiver, base, qos] { receiver.Subscribe(base + QStringLiteral("/#"), qos); };
        sender.Connect();
        receiver.Connect();
        if (!PumpUntil([&] { return sender.GetConnected() && receiver.GetConnected(); }))
            return false;
        const bool heard = PumpUntil([&] {
            if (rr.Messages.isEmpty())
                sender.Publish(base + QStringLiteral("/warm"), QStringLiteral("w"), qos, false);
            QThread::msleep(20);
            return !rr.Messages.isEmpty();
        });
        PumpUntil([] { return false; }, 200);
        rr.Messages.clear();
        return heard;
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
    EXPECT_LT(clock.elapsed(), 2000); // the window is not held while the broker is away (65 s)

    ASSERT_TRUE(m_broker.Start());
    ASSERT_TRUE(PumpUntil([&] { return client.GetConnected(); }, 60000));
    EXPECT_EQ(r.Connects, 2);
    // The subscription made again in OnConnected carries messages.
    ASSERT_TRUE(PublishUntilEcho(client, r, QStringLiteral("back/a"), QStringLiteral("again")));
    EXPECT_EQ(r.Messages.first(), QStringLiteral("back/a=again"));
}

// A Publish that raised because the broker was away sent nothing, at any QoS: not when the
// script's thread has yet to hear of the loss (publishing in a loop, the main thread's queue not
// turned), not after the loss was reported, and never later, when the broker is back.
TEST_F(MQTTClientTest, APublishThatRaisedWhileTheBrokerWasAwayIsNeverDelivered)
{
    TvdMQTTClient sender, receiver;
    Recorder rr;
    ASSERT_TRUE(ConnectPair(sender, receiver, rr, QStringLiteral("gone"), 2));

    QStringList raised, taken;
    const auto publish = [&](const QString &payload, int qos) {
        try {
            sender.Publish(QStringLiteral("gone/x"), payload, qos, false);
            taken << payload;
        } catch (const Exception &e) {
            EXPECT_EQ(e.Message, QStringLiteral("MQTT bağlı değil (Publish)."));
            raised << payload;
        }
    };
    m_broker.Kill();
    // The main thread still believes the client connected: the worker's own view decides.
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; clock.elapsed() < 3000 && raised.size() < 30; ++i) {
        publish(QStringLiteral("busy%1-q%2").arg(i).arg(i % 3), i % 3);
        QThread::msleep(2);
    }
    EXPECT_GE(raised.size(), 30) << "a Publish after the broker went away did not raise";
    ASSERT_TRUE(PumpUntil([&] { return !sender.GetConnected(); }));
    for (int qos = 0; qos <= 2; ++qos)
        publish(QStringLiteral("reported-q%1").arg(qos), qos);
    for (int qos = 0; qos <= 2; ++qos)
        EXPECT_TRUE(raised.contains(QStringLiteral("reported-q%1").arg(qos))) << qos;

    ASSERT_TRUE(m_broker.Start());
    ASSERT_TRUE(PumpUntil([&] { return sender.GetConnected() && receiver.GetConnected(); }, 60000));
    // What the library would resend after the reconnect goes before anything new.
    ASSERT_TRUE(PumpUntil([&] {
        if (!rr.Messages.contains(QStringLiteral("gone/x=after")))
            sender.Publish(QStringLiteral("gone/x"), QStringLiteral("after"), 2, false);
        QThread::msleep(20);
        return rr.Messages.contains(QStringLiteral("gone/x=after"));
    }, 60000));
    PumpUntil([] { return false; }, 500);
    for (const QString &message : std::as_const(rr.Messages))
        EXPECT_FALSE(raised.contains(message.section(QLatin1Char('='), 1))) << qPrintable(message) << " raised, yet arrived";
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
    EXPECT_LT(clock.elapsed(), 2000); // a wait for the attempt: up to the 65 s handshake
    ASSERT_TRUE(PumpUntil([&] { return r.Disconnects == 1; }));
    EXPECT_FALSE(client.GetConnected());
    EXPECT_EQ(r.Connects, 0);
    clock.restart();
    client.Disconnect();
    EXPECT_LT(clock.elapsed(), 2000);
}

// A loopback port that never answers a connection attempt, like a host gone off the network:
// its listener never accepts and its queue is kept full, so the kernel drops further attempts.
class TSilentPort {
public:
    TSilentPort()
    {
        m_listener = ListenOnLoopback(0, m_port);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(static_cast<uint16_t>(m_port));
        for (int i = 0; i < 3; ++i) { // fill the queue
            const int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
            ::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address);
            m_fillers.push_back(fd);
        }
        QThread::msleep(50);
    }
    ~TSilentPort() { Close(); }
    int Port() const { return m_port; }
    // From now on attempts are refused (the next retry of a waiting one fails).
    void Close()
    {
        for (int fd : m_fillers)
            ::close(fd);
        m_fillers.clear();
        if (m_listener >= 0)
            ::close(m_listener);
        m_listener = -1;
    }

private:
    int m_listener = -1;
    int m_port = 0;
    std::vector<int> m_fillers;
};

TEST_F(MQTTClientTest, DisconnectDoesNotWaitForAConnectionAttemptThatGetsNoAnswer)
{
    TSilentPort silent;
    Recorder r;
    QElapsedTimer clock;
    {
        TvdMQTTClient client;
        r.Bind(client);
        client.BrokerHost = QStringLiteral("127.0.0.1");
        client.Port = static_cast<quint16>(silent.Port());
        client.Connect();
        PumpUntil([] { return false; }, 300); // the worker now waits inside the attempt
        clock.start();
        client.Disconnect();
        EXPECT_LT(clock.elapsed(), 2000); // not the hanging attempt's 65 s
        EXPECT_FALSE(client.GetConnected());

        // Connect again, then the client goes away while that attempt hangs too.
        client.Connect();
        PumpUntil([] { return false; }, 100);
        clock.restart();
    }
    EXPECT_LT(clock.elapsed(), 2000);
    // The attempts end later (their next retry is refused); nothing reaches the freed client.
    silent.Close();
    PumpUntil([] { return false; }, 1500);
    EXPECT_EQ(r.Connects, 0);
    EXPECT_EQ(r.Disconnects, 0);
}

TEST_F(MQTTClientTest, PasswordListenerTakesOnlyTheRightPassword)
{
    MQTTBroker broker;
    const int port = broker.AddPasswordListener(QStringLiteral("kullanici"), QStringLiteral("doğru-şifre"));
    ASSERT_NE(port, 0);
    ASSERT_TRUE(broker.Start()) << qPrintable(broker.Errors());
    const struct {
        const char *user, *password;
        bool connects;
    } cases[] = {
        {"kullanici", "doğru-şifre", true},
        {"kullanici", "yanlış", false},
        {"", "", false},
        {"başkası", "doğru-şifre", false},
    };
    for (const auto &c : cases) {
        TvdMQTTClient client;
        Recorder rec;
        rec.Bind(client);
        client.BrokerHost = QStringLiteral("127.0.0.1");
        client.Port = static_cast<quint16>(port);
        client.Username = QString::fromUtf8(c.user);
        client.Password = QString::fromUtf8(c.password);
        client.AutoReconnect = false;
        client.Connect();
        ASSERT_TRUE(PumpUntil([&] { return rec.Connects + rec.Disconnects > 0; })) << c.password;
        EXPECT_EQ(client.GetConnected(), c.connects) << c.user << " / " << c.password;
        EXPECT_EQ(rec.Connects, c.connects ? 1 : 0);
    }
}

TEST_F(MQTTClientTest, TheWillIsDeliveredWhenTheClientIsCutOff)
{
    // The watcher sees the will of a client whose connection ends without a goodbye: a second
    // connection with the same client id takes its place at the broker.
    TvdMQTTClient watcher;
    Recorder w;
    w.Bind(watcher);
    Aim(watcher);
    w.AfterConnect = [&] { watcher.Subscribe(QStringLiteral("wills/#"), 2); };
    watcher.Connect();
    ASSERT_TRUE(PumpUntil([&] { return watcher.GetConnected(); }));
    ASSERT_TRUE(PublishUntilEcho(watcher, w, QStringLiteral("wills/ready"), QStringLiteral("x")));
    w.Messages.clear();

    TvdMQTTClient mortal;
    Recorder m;
    m.Bind(mortal);
    Aim(mortal);
    mortal.ClientGUID = QStringLiteral("will-owner");
    mortal.AutoReconnect = false;
    mortal.WillEnabled = true;
    mortal.WillTopic = QStringLiteral("  wills/owner ");
    mortal.WillMessage = QStringLiteral("gitti ✝");
    mortal.WillQoS = 5;
    mortal.WillRetain = false;
    mortal.Connect();
    ASSERT_TRUE(PumpUntil([&] { return mortal.GetConnected(); }));
    EXPECT_TRUE(w.Messages.isEmpty());

    TvdMQTTClient usurper;
    Aim(usurper);
    usurper.ClientGUID = QStringLiteral("will-owner");
    usurper.Connect();
    ASSERT_TRUE(PumpUntil([&] { return !w.Messages.isEmpty(); })) << "no will";
    EXPECT_EQ(w.Messages, QStringList{QStringLiteral("wills/owner=gitti ✝")});
    EXPECT_TRUE(PumpUntil([&] { return m.Disconnects == 1; }));
    PumpUntil([] { return false; }, 200);
    EXPECT_EQ(m.Disconnects, 1) << "a lost session is reported once";
    EXPECT_FALSE(mortal.GetConnected());

    // A client that says goodbye leaves no will.
    w.Messages.clear();
    TvdMQTTClient polite;
    Aim(polite);
    polite.WillEnabled = true;
    polite.WillTopic = QStringLiteral("wills/polite");
    polite.Connect();
    ASSERT_TRUE(PumpUntil([&] { return polite.GetConnected(); }));
    polite.Disconnect();
    PumpUntil([] { return false; }, 300);
    EXPECT_TRUE(w.Messages.isEmpty()) << qPrintable(w.Messages.join(QLatin1Char(',')));
}

// The TLS listener presents a server certificate for 127.0.0.1 signed by an authority made here.
class MQTTClientTlsTest : public LegacyScriptHost {
protected:
    void SetUp() override
    {
        LegacyScriptHost::SetUp();
        ASSERT_TRUE(m_files.isValid());
        const TTestAuthority &authority = TTestAuthority::Get();
        m_authorityFile = authority.AuthorityFile;
        m_strangerFile = authority.StrangerFile;
        m_tlsPort = m_broker.AddTlsListener(authority.Made.Server.CertificatePem, authority.Made.Server.KeyPem);
        ASSERT_TRUE(m_broker.Start()) << qPrintable(m_broker.Errors());
        m_savedFile = qgetenv("SSL_CERT_FILE");
    }
    void TearDown() override
    {
        if (m_savedFile.isEmpty())
            qunsetenv("SSL_CERT_FILE");
        else
            qputenv("SSL_CERT_FILE", m_savedFile);
        LegacyScriptHost::TearDown();
    }
    // Connects over TLS trusting the given authority file; answers whether the session came up.
    bool ConnectsWith(const QString &authorityFile, const QString &host, TvdMQTTClient &client, Recorder &r)
    {
        qputenv("SSL_CERT_FILE", authorityFile.toLocal8Bit());
        r.Bind(client);
        client.BrokerHost = host;
        client.Port = static_cast<quint16>(m_tlsPort);
        client.UseSSL = true;
        client.AutoReconnect = false;
        client.Connect();
        PumpUntil([&] { return r.Connects + r.Disconnects > 0; });
        return client.GetConnected();
    }

    QTemporaryDir m_files;
    QString m_authorityFile, m_strangerFile;
    QByteArray m_savedFile;
    MQTTBroker m_broker;
    int m_tlsPort = 0;
};

TEST_F(MQTTClientTest, MalformedPacketEndsOnlyThatConnection)
{
    // A PUBLISH with QoS 3 whose length field is too short for its topic.
    TFakeBroker fake(QByteArray::fromHex("36020005"));
    TvdMQTTClient client;
    Recorder r;
    r.Bind(client);
    client.BrokerHost = QStringLiteral("127.0.0.1");
    client.Port = fake.Port();
    client.AutoReconnectInterval = 1;
    client.Connect();
    ASSERT_TRUE(PumpUntil([&] { return r.Connects >= 2; }, 8000)) << qPrintable(client.LastError());
    EXPECT_EQ(r.Disconnects, 1);
    EXPECT_GE(fake.Connections(), 2);
    EXPECT_TRUE(client.GetConnected());
    EXPECT_FALSE(client.LastError().isEmpty());
}

TEST_F(MQTTClientTest, BrokerThatDoesNotAnswerAPingIsLostAfterThePingTimeout)
{
    TFakeBroker fake;
    TvdMQTTClient client;
    Recorder r;
    r.Bind(client);
    client.BrokerHost = QStringLiteral("127.0.0.1");
    client.Port = fake.Port();
    client.AutoReconnect = false;
    client.KeepAliveInterval = 5; // the ping goes out after 5 s of silence
    client.PingTimeout = 500;
    client.Connect();
    ASSERT_TRUE(PumpUntil([&] { return r.Connects == 1; }));
    QElapsedTimer clock;
    clock.start();
    ASSERT_TRUE(PumpUntil([&] { return r.Disconnects == 1; }, 12000));
    // The library alone would wait a second keep-alive period (10 s).
    EXPECT_GE(clock.elapsed(), 4500);
    EXPECT_LT(clock.elapsed(), 8000);
    EXPECT_EQ(client.LastError(), QStringLiteral("MQTT: the broker did not answer a ping within 500 ms"));
}

TEST_F(MQTTClientTest, MessageBeyondTheLargestPacketIsNotDeliveredAndTheClientGoesOn)
{
    TvdMQTTClient sender, receiver;
    Recorder rr;
    ASSERT_TRUE(ConnectPair(sender, receiver, rr, QStringLiteral("big"), 1));
    sender.Publish(QStringLiteral("big/a"), QString(64 * 1024 * 1024, QLatin1Char('x')), 1, false);
    // The 64 MB wait to be sent until the broker has taken them: "after" goes once they have.
    PublishPaced(sender, QStringLiteral("big/b"), QStringLiteral("after"), 1);
    ASSERT_TRUE(PumpUntil([&] { return rr.Messages.contains(QStringLiteral("big/b=after")); }, 60000));
    EXPECT_EQ(rr.Messages, QStringList{QStringLiteral("big/b=after")});
    EXPECT_TRUE(receiver.GetConnected());
    EXPECT_EQ(rr.Disconnects, 0);
}

TEST_F(MQTTClientTest, BusyMainThreadDropsWhatExceedsTheQueueAndTellsTheScript)
{
    TvdMQTTClient sender, receiver;
    Recorder rr;
    ASSERT_TRUE(ConnectPair(sender, receiver, rr, QStringLiteral("flood"), 0));

    // The main thread takes nothing while 1,200 messages of 64 KB arrive.
    constexpr int sent = 1200;
    const QString payload(64 * 1024, QLatin1Char('f'));
    for (int i = 0; i < sent; ++i)
        PublishPaced(sender, QStringLiteral("flood/m"), payload);
    QThread::msleep(3000);
    PumpUntil([] { return false; }, 1000);
    const int received = int(rr.Messages.size());
    EXPECT_GT(received, 0);
    EXPECT_LE(received, int(TvdMQTTClient::kQueueBytes / (64 * 1024)));
    EXPECT_GT(receiver.DroppedMessages(), 0);
    EXPECT_LE(received + receiver.DroppedMessages(), sent);
    EXPECT_TRUE(receiver.LastError().contains(QStringLiteral("dropped"))) << qPrintable(receiver.LastError());
    EXPECT_TRUE(receiver.GetConnected());
}

TEST_F(MQTTClientTlsTest, TrustedBrokerConnectsAndCarriesMessages)
{
    TvdMQTTClient client;
    Recorder r;
    r.AfterConnect = [&] { client.Subscribe(QStringLiteral("tls/#"), 1); };
    ASSERT_TRUE(ConnectsWith(m_authorityFile, QStringLiteral("127.0.0.1"), client, r)) << qPrintable(m_broker.Errors());
    ASSERT_TRUE(PublishUntilEcho(client, r, QStringLiteral("tls/a"), QStringLiteral("gizli")));
    EXPECT_EQ(r.Messages.first(), QStringLiteral("tls/a=gizli"));
}

TEST_F(MQTTClientTlsTest, UntrustedOrMisnamedBrokerIsRefused)
{
    const struct {
        const char *what;
        QString authority, host;
    } cases[] = {
        {"another authority", m_strangerFile, QStringLiteral("127.0.0.1")},
        {"a name the certificate does not carry", m_authorityFile, QStringLiteral("localhost")},
    };
    for (const auto &c : cases) {
        TvdMQTTClient client;
        Recorder r;
        EXPECT_FALSE(ConnectsWith(c.authority, c.host, client, r)) << c.what;
        EXPECT_EQ(r.Connects, 0) << c.what;
        EXPECT_EQ(r.Disconnects, 1) << c.what;
        // The script is told why: the TLS library's reason.
        EXPECT_TRUE(client.LastError().contains(QStringLiteral("certificate verify failed")))
            << c.what << ": " << qPrintable(client.LastError());
    }
    // TLS asked for but its authorities unreadable: refused, never a connection in the clear.
    qputenv("SSL_CERT_FILE", m_files.filePath(QStringLiteral("missing.pem")).toLocal8Bit());
    TvdMQTTClient client;
    client.BrokerHost = QStringLiteral("127.0.0.1");
    client.Port = static_cast<quint16>(m_broker.Port());
    client.UseSSL = true;
    EXPECT_THROW(client.Connect(), Exception);
    EXPECT_FALSE(client.GetConnected());
}

} // namespace
