// The project channel against a real broker: topics under the project, the sender mark, the own
// message coming back, other projects kept apart, streams under the project's topic, and the
// broker settings with their defaults.

#include "LegacyScriptHost.h"
#include "MQTTBroker.h"
#include "Vd.MQTTChannel.h"

#include "System.Classes.Streams.h"

namespace {

// Keeps what one channel reports as plain text and a counter, so a test can compare a whole
// delivery in one string. Bind hands the channel this object's address, so each channel in a test
// gets its own Inbox.
struct Inbox {
    QStringList Lines; // "topic|from|message|alright"
    int StatusChanges = 0;
    void Received(TObject *sender)
    {
        // The event carries only its sender, so the message is read from the channel's Received
        // fields during the call. The unchecked cast relies on Bind attaching this handler to
        // nothing but a TvdMQTT.
        auto *c = static_cast<TvdMQTT *>(sender);
        Lines << QStringList{c->ReceivedTopic, c->ReceivedFrom, c->ReceivedMessage,
                             c->ReceivedAlright ? QStringLiteral("T") : QStringLiteral("F")}
                     .join(QLatin1Char('|'));
    }
    void Status(TObject *) { ++StatusChanges; }
    void Bind(TvdMQTT &c)
    {
        c.OnPublishReceived = TNotifyEvent::Bind<&Inbox::Received>(this);
        c.OnStatusChanged = TNotifyEvent::Bind<&Inbox::Status>(this);
    }
};

class MQTTChannelTest : public LegacyScriptHost {
protected:
    void SetUp() override
    {
        // The broker must answer before any channel connects, and both variables must be set
        // before a test constructs one, because the channel takes its settings in its constructor.
        LegacyScriptHost::SetUp();
        ASSERT_TRUE(m_broker.Start());
        qputenv("VANDREL_MQTT_HOST", "127.0.0.1");
        qputenv("VANDREL_MQTT_PORT", QByteArray::number(m_broker.Port()));
    }
    void TearDown() override
    {
        // The environment belongs to the whole process: left set, these would point later tests at
        // a broker that is gone.
        qunsetenv("VANDREL_MQTT_HOST");
        qunsetenv("VANDREL_MQTT_PORT");
        LegacyScriptHost::TearDown();
    }
    MQTTBroker m_broker;
};

TEST(MQTTChannelSplit, AtTheFirstMark)
{
    const struct {
        const char *payload, *sender, *message;
    } cases[] = {{"a!b!c", "a", "b!c"}, {"plain", "", "plain"}, {"!x", "", "x"}, {"a!", "a", ""}, {"", "", ""}};
    for (const auto &c : cases) {
        // Only the first mark divides: "a!b!c" gives sender "a" and message "b!c". A leading mark
        // gives an empty sender, a trailing one an empty message.
        const TvdMQTT::TParsed p = TvdMQTT::Split(QString::fromUtf8(c.payload));
        EXPECT_EQ(p.Sender, QString::fromUtf8(c.sender)) << c.payload;
        EXPECT_EQ(p.Message, QString::fromUtf8(c.message)) << c.payload;
    }
}

TEST_F(MQTTChannelTest, MessagesBetweenCopiesOfOneProject)
{
    TvdMQTT a(nullptr, QStringLiteral("P1"), QStringLiteral("clientA"));
    TvdMQTT b(nullptr, QStringLiteral("P1"), QStringLiteral("clientB"));
    TvdMQTT other(nullptr, QStringLiteral("P2"), QStringLiteral("clientC"));
    Inbox ia, ib, io;
    ia.Bind(a);
    ib.Bind(b);
    io.Bind(other);
    // The channel answers 0 here, whereas the inner client's own Publish raises while not
    // connected.
    EXPECT_EQ(a.Publish(QStringLiteral("general"), QStringLiteral("too early")), 0); // not connected: nothing sent
    for (TvdMQTT *c : {&a, &b, &other})
        c->Connect();
    ASSERT_TRUE(PumpUntil([&] { return a.GetConnected() && b.GetConnected() && other.GetConnected(); }));
    EXPECT_EQ(ia.StatusChanges, 1);
    // The subscriptions are confirmed asynchronously: send until the first copy comes back.
    ASSERT_TRUE(PumpUntil([&] {
        if (ib.Lines.isEmpty())
            a.Send(QStringLiteral("warm"));
        QThread::msleep(20);
        return !ib.Lines.isEmpty();
    }));
    // The condition never holds, so this pumps for the full 200 ms. Several "warm" copies may
    // still be on their way, and a late one would become the first line checked below.
    PumpUntil([] { return false; }, 200);
    ia.Lines.clear();
    ib.Lines.clear();

    a.Send(QStringLiteral("hello!"));
    ASSERT_TRUE(PumpUntil([&] { return !ia.Lines.isEmpty() && !ib.Lines.isEmpty(); }));
    EXPECT_EQ(ib.Lines.first(), QStringLiteral("P1/general|clientA|hello!|T"));
    // The flag is the only difference between the two copies: it is F where the sender mark names
    // the receiving channel's own client id.
    EXPECT_EQ(ia.Lines.first(), QStringLiteral("P1/general|clientA|hello!|F")); // its own message

    // Payloads another client wrote by hand: split at the first mark, no mark gives no sender.
    TvdMQTTClient raw;
    raw.BrokerHost = QStringLiteral("127.0.0.1");
    raw.Port = static_cast<quint16>(m_broker.Port());
    raw.Connect();
    ASSERT_TRUE(PumpUntil([&] { return raw.GetConnected(); }));
    ib.Lines.clear();
    raw.Publish(QStringLiteral("P1/general"), QStringLiteral("a!b!c"), 1, false);
    raw.Publish(QStringLiteral("P1/general"), QStringLiteral("no mark"), 1, false);
    // Client b is "clientB", yet the mark "CLIENTB" still counts as its own and gives F, so the
    // comparison ignores case.
    raw.Publish(QStringLiteral("P1/general"), QStringLiteral("CLIENTB!spoof"), 1, false);
    ASSERT_TRUE(PumpUntil([&] { return ib.Lines.size() >= 3; }));
    EXPECT_EQ(ib.Lines, QStringList({QStringLiteral("P1/general|a|b!c|T"), QStringLiteral("P1/general||no mark|T"),
                                     QStringLiteral("P1/general|CLIENTB|spoof|F")}));

    // SendStream goes on the inner client's Channel + "/stream"; Publish takes a topic below the
    // project.
    QStringList seen;
    struct Catch {
        QStringList *Seen;
        void On(TObject *, const QString &t, const QString &p, const QString &) { Seen->append(t + '=' + p); }
    } catcher{&seen};
    raw.OnMessage = TVDOnMessage::Bind<&Catch::On>(&catcher);
    // The subscription covers all projects, so it also shows topics that lack the "P1/" prefix.
    // The pumping after it gives the broker time to confirm before anything is sent.
    raw.Subscribe(QStringLiteral("#"), 1);
    PumpUntil([] { return false; }, 300);
    TMemoryStream stream;
    stream.Write("abc", 3);
    a.SendStream(&stream);
    a.Publish(QStringLiteral("side"), QStringLiteral("x"));
    ASSERT_TRUE(PumpUntil([&] { return seen.size() >= 2; }));
    // The stream topic carries no project, and the receiving client replaces the payload of a
    // "/stream" topic with "[stream]". The checks use contains, so the order of arrival does not
    // matter.
    EXPECT_TRUE(seen.contains(QStringLiteral("general/stream=[stream]"))) << seen.join(',').toStdString();
    EXPECT_TRUE(seen.contains(QStringLiteral("P1/side=clientA!x"))) << seen.join(',').toStdString();
    EXPECT_EQ(a.MQTTClient()->Channel, QStringLiteral("general"));

    // Another project hears none of it.
    PumpUntil([] { return false; }, 200);
    EXPECT_TRUE(io.Lines.isEmpty());
}

TEST_F(MQTTChannelTest, RefusesAnEmptyProjectAndKeepsTheBrokerSettings)
{
    // Two spaces count as an empty project. Construction still succeeds; the refusal comes from
    // Connect.
    TvdMQTT none(nullptr, QStringLiteral("  "), QStringLiteral("c"));
    try {
        none.Connect();
        ADD_FAILURE() << "no error";
    } catch (const Exception &e) {
        EXPECT_EQ(e.Message, QStringLiteral("OwnerProjectGUID bos olamaz (TvdMQTT.Connect)."));
    }
    EXPECT_EQ(none.MQTTClient()->ClientGUID, QStringLiteral("c"));
    EXPECT_EQ(none.MQTTClient()->Username, QStringLiteral("Vandrel"));
    EXPECT_TRUE(none.MQTTClient()->Password.isEmpty()); // the broker password is not readable

    // Must come before the construction: the port is read there, and with the variable unset it
    // falls back to 1884.
    qunsetenv("VANDREL_MQTT_PORT");
    TvdMQTT configured(nullptr, QStringLiteral("P"), QStringLiteral("c"));
    EXPECT_EQ(configured.MQTTClient()->Port, 1884);
}

// The broker password comes from the setting (by default the installation's own value) and
// reaches the broker, while the inner client's Password stays empty.
TEST_F(MQTTChannelTest, BrokerPasswordIsASettingThatScriptsCannotRead)
{
    MQTTBroker guarded;
    const int defaultPort = guarded.AddPasswordListener(QStringLiteral("Vandrel"), QStringLiteral("Vandrel958%"));
    ASSERT_NE(defaultPort, 0);
    ASSERT_TRUE(guarded.Start()) << qPrintable(guarded.Errors());
    // Replaces the fixture's port, so the channels below reach the guarded broker; the host stays
    // the same.
    qputenv("VANDREL_MQTT_PORT", QByteArray::number(defaultPort));
    const struct {
        const char *setting; // VANDREL_MQTT_PASSWORD; nullptr: unset
        bool connects;
    } cases[] = {{nullptr, true}, {"wrong", false}};
    for (const auto &c : cases) {
        c.setting ? qputenv("VANDREL_MQTT_PASSWORD", c.setting) : qunsetenv("VANDREL_MQTT_PASSWORD");
        TvdMQTT chan(nullptr, QStringLiteral("P"), QStringLiteral("c"));
        // Unset between construction and Connect: the "wrong" case is still refused, which shows
        // that the constructor had already taken the value.
        qunsetenv("VANDREL_MQTT_PASSWORD");
        Inbox in;
        in.Bind(chan);
        // Without this a refused client would keep trying, and its state could change again while
        // it is being checked.
        chan.MQTTClient()->AutoReconnect = false;
        chan.Connect();
        // A refusal raises a status change too, so the wait ends early in both cases.
        PumpUntil([&] { return in.StatusChanges > 0; });
        EXPECT_EQ(chan.GetConnected(), c.connects) << (c.setting ? c.setting : "default");
        EXPECT_TRUE(chan.MQTTClient()->Password.isEmpty());
        if (!c.connects) {
            EXPECT_TRUE(chan.MQTTClient()->LastError().contains(QStringLiteral("refused")))
                << qPrintable(chan.MQTTClient()->LastError());
        }
    }
}

} // namespace
