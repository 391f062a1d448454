// Scripts driving MQTT through the network factory against a real broker: a client made on a
// form subscribes in its connected event and hears its own "hi"; the project channel made by
// "NewMQTT" gets a valid name from any client GUID, sends its stream on the inner client's
// channel and keeps its broker password from scripts.

#include "LegacyScriptHost.h"
#include "MQTTBroker.h"
#include "Vd.MQTTNetworkFactory.h"
#include "Vd.VandrelRttiBridge.h"

namespace {

// Collects what scripts cause through two static bridge hooks, so a test can compare log lines and
// created components with exact lists.
class MQTTScriptTest : public LegacyScriptHost {
protected:
    void SetUp() override
    {
        // The host is set up before the hooks go in, so m_made and m_log hold only what happens
        // after the base setup.
        LegacyScriptHost::SetUp();
        TVandrelRttiBridge::ScriptLogHook = [this](const QString &text) { m_log << QStringLiteral("[Script] ") + text; };
        TVandrelRttiBridge::ObjectCreatedHook = [this](TObject *o) {
            // Forms are skipped, so the TForm.Create in each script leaves no entry and the lists
            // name just the MQTT components.
            if (auto *c = dynamic_cast<TComponent *>(o); c && !dynamic_cast<TCommonCustomForm *>(o))
                m_made << QString::fromLatin1(c->metaObject()->className()) + QLatin1Char(' ') + c->GetName();
        };
    }
    void TearDown() override
    {
        // Both hooks are static and capture this fixture; they are cleared before the base
        // teardown so that objects handled there can't call into it.
        TVandrelRttiBridge::ScriptLogHook = nullptr;
        TVandrelRttiBridge::ObjectCreatedHook = nullptr;
        LegacyScriptHost::TearDown();
    }
    QStringList m_log;
    QStringList m_made; // "class name" of what the factory announced
};

TEST_F(MQTTScriptTest, ClientSubscribesOnConnectedAndLogsWhatArrives)
{
    MQTTBroker broker;
    ASSERT_TRUE(broker.Start());
    const QStringList out = Run(QStringLiteral(R"(var F, C;
procedure Connected(Sender);
begin
  C.Subscribe('demo/#', 0);
  C.Publish('demo/a', 'hi', 0);
end;
procedure Arrived(Sender);
begin
  VandrelLog(F.vdPayload);
end;
begin
  F := TForm.Create(nil);
  C := F.AddNewMqttClient(nil, 'Client1');
  C.BrokerHost := '127.0.0.1';
  C.Port := %1;
  F.AddNewEvent(C, 32, 'Connected');
  F.AddNewEvent(C, 34, 'Arrived');
  C.Connect;
end.)")
                                    .arg(broker.Port()));
    EXPECT_TRUE(out.isEmpty()) << out.join('\n').toStdString();
    EXPECT_EQ(m_made, QStringList{QStringLiteral("TvdMQTTClient Client1")});
    // The message comes back through the broker and may land after Run has returned, so the log is
    // awaited before it is compared.
    ASSERT_TRUE(PumpUntil([&] { return !m_log.isEmpty(); }));
    EXPECT_EQ(m_log, QStringList{QStringLiteral("[Script] hi")});
}

TEST_F(MQTTScriptTest, NewMQTTNamesTheChannelFromAnyClientGuid)
{
    const QStringList out = Run(QStringLiteral(R"(var F, A, B;
begin
  F := TForm.Create(nil);
  A := F.NewMQTT('P1', '{1A2B-3C}');
  B := F.NewMQTT('P1', 'abc123');
  Emit(A.OwnerClientGUID);
  Emit(B.Publish('general', 'not yet'));
end.)"));
    // The GUID reads back unchanged although the name is altered, and Publish on a channel that
    // was never connected gives 0.
    EXPECT_EQ(out, QStringList({QStringLiteral("{1A2B-3C}"), QStringLiteral("0")}));
    // Characters not valid in a name turn into underscores after the "MQTT_" prefix: "{1A2B-3C}"
    // becomes "_1A2B_3C_", hence the double underscore.
    EXPECT_EQ(m_made, QStringList({QStringLiteral("TvdMQTT MQTT__1A2B_3C_"), QStringLiteral("TvdMQTT MQTT_abc123")}));
}

TEST_F(MQTTScriptTest, ChannelStreamTravelsOnTheInnerChannelAndThePasswordStaysHidden)
{
    MQTTBroker broker;
    ASSERT_TRUE(broker.Start());
    // The script gives only the listener a host and port; the project channel gets the test broker
    // through these variables, so they must be set before Run.
    qputenv("VANDREL_MQTT_HOST", "127.0.0.1");
    qputenv("VANDREL_MQTT_PORT", QByteArray::number(broker.Port()));
    // The handlers form a chain: the listener connects and subscribes to everything, only then
    // connects Chat, and Chat's status event sends the stream from both clients. Subscribing first
    // lets the listener hear both.
    const QStringList out = Run(QStringLiteral(R"(var F, Chat, C, S, B;
procedure Connected(Sender);
begin
  C.Subscribe('#', 0);
  Chat.Connect;
end;
procedure ChatStatus(Sender);
begin
  if Chat.Connected then
  begin
    Chat.SendStream(S);
    C.SendStream(S, True, 0, False);
  end;
end;
procedure Arrived(Sender);
begin
  VandrelLog(F.vdTopic + '=' + F.vdPayload);
end;
begin
  F := TForm.Create(nil);
  C := F.AddNewMqttClient(nil, 'Listener');
  C.BrokerHost := '127.0.0.1';
  C.Port := %1;
  C.Channel := 'own';
  Chat := F.NewMQTT('P1', 'clientA');
  Emit('[' + Chat.MQTTClient.Password + ']');
  Emit(Chat.MQTTClient.Username);
  B := TBytesStream.Create;
  Chat.ReceivedStream := B;
  Emit(Chat.ReceivedStream = B);
  S := TVDMemoryStream.Create;
  F.AddNewEvent(C, 32, 'Connected');
  F.AddNewEvent(C, 34, 'Arrived');
  F.AddNewEvent(Chat, 21, 'ChatStatus');
  C.Connect;
end.)")
                                    .arg(broker.Port()));
    // No ASSERT stands between setting and unsetting, so a failed check can't leave the variables
    // behind for later tests.
    qunsetenv("VANDREL_MQTT_HOST");
    qunsetenv("VANDREL_MQTT_PORT");
    // The brackets make an empty password show as "[]"; "True" means ReceivedStream returns the
    // very object assigned.
    EXPECT_EQ(out, QStringList({QStringLiteral("[]"), QStringLiteral("Vandrel"), QStringLiteral("True")}));
    ASSERT_TRUE(PumpUntil([&] { return m_log.size() >= 2; }));
    // Two separate connections publish, so arrival order isn't fixed; sorting puts "general"
    // before "own".
    m_log.sort();
    EXPECT_EQ(m_log, QStringList({QStringLiteral("[Script] general/stream=[stream]"),
                                  QStringLiteral("[Script] own/stream=[stream]")}));
}

TEST_F(MQTTScriptTest, ChannelOutsideAProjectRefusesToConnect)
{
    const QStringList out = Run(QStringLiteral(R"(var F, M;
begin
  F := TForm.Create(nil);
  M := F.AddNewMQTTConnection(nil, 'Chan');
  M.Connect;
end.)"));
    // Must be an ASSERT, since out[0] is read next.
    ASSERT_EQ(out.size(), 1);
    EXPECT_TRUE(out[0].contains(QStringLiteral("\nOwnerProjectGUID bos olamaz (TvdMQTT.Connect). "))) << out[0].toStdString();
    // The component is still created and announced under the name the script gave; only Connect is
    // refused.
    EXPECT_EQ(m_made, QStringList{QStringLiteral("TvdMQTT Chan")});
}

} // namespace
