/*
 * Lets scripts create and drive the two MQTT component classes through static procedures that read
 * their arguments by index from the virtual machine they are handed. A creation procedure settles
 * the owner, constructs the component and passes it to Deliver, which names it, gives it to the
 * script and returns it. A member procedure finds its target with Self and forwards the call.
 * Supply registers both classes and the table that ties each procedure to its script-side name.
 */
#include "Vd.MQTTNetworkFactory.h"

#include "Vd.MQTTChannel.h"
#include "Vd.MQTTClient.h"
#include "Vd.ScriptClassSupply.h"
#include "Vd.SystemGlobals.h"
#include "Vd.VandrelRttiBridge.h"

#include "System.ObjectOwnership.h"
#include "System.SysUtils.h"
#include "diConvert.h"
#include "diVirtualMachine.h"

using M = TdiVirtualMachine;
using F = TVdMQTTNetworkFactory;

namespace {

// The current object as the owner of what a creation procedure makes (nil: no owner).
TComponent *OwnerOf(M *m)
{
    TObject *current = m->CurrentObject();
    auto *owner = dynamic_cast<TComponent *>(current);
    // No current object is accepted and means no owner; an object that is not a component raises
    // instead of quietly making an ownerless one.
    if (current && !owner)
        throw EInvalidCast(QStringLiteral("Invalid class typecast"));
    return owner;
}

// Names the new component, makes it the script's (made at its request, the script may free it
// whatever its owner), announces it and returns it; a name that fails frees it again.
void Deliver(M *m, TComponent *made, const QString &name)
{
    // Naming comes before the script or the hook learns of the object, so deleting it here leaves
    // neither of them with a dangling reference.
    try {
        TVandrelRttiBridge::SetComponentName(made, name);
    } catch (...) {
        delete made;
        throw;
    }
    GiveObjectToScript(made);
    // The hook is optional and runs before the script receives the object as its result.
    if (TVandrelRttiBridge::ObjectCreatedHook)
        TVandrelRttiBridge::ObjectCreatedHook(made);
    m->ReturnOutputArg(ObjectToVariant(made));
}

// Gives nullptr both when there is no current object and when it is of another class, so callers
// test the result before using it.
template <typename T>
T *Self(M *m)
{
    return dynamic_cast<T *>(m->CurrentObject());
}

} // namespace

QString TVdMQTTNetworkFactory::ChannelComponentName(const QString &clientGuid)
{
    QString name = QStringLiteral("MQTT_") + clientGuid;
    // The ASCII test is needed because isLetterOrNumber also accepts letters such as "ş". For
    // example "a1-{B}" becomes "MQTT_a1__B_".
    for (QChar &c : name)
        if (!(c.unicode() < 128 && (c.isLetterOrNumber() || c == QLatin1Char('_'))))
            c = QLatin1Char('_');
    return name;
}

void F::AddNewMqttClientProc(void *, M *m)
{
    // The owner is settled before anything is allocated, so a failed cast leaves nothing to free.
    // The component's name is the argument at index 1.
    TComponent *owner = OwnerOf(m);
    Deliver(m, new TvdMQTTClient(owner), TVandrelRttiBridge::InputString(m, 1));
}

void F::NewMQTTProc(void *, M *m)
{
    TComponent *owner = OwnerOf(m);
    const QString project = TVandrelRttiBridge::InputString(m, 0);
    const QString client = TVandrelRttiBridge::InputString(m, 1);
    // The script passes no name here: it is derived from the client GUID, the same text the
    // component is constructed with.
    Deliver(m, new TvdMQTT(owner, project, client), ChannelComponentName(client));
}

void F::AddNewMQTTConnectionProc(void *, M *m)
{
    TComponent *owner = OwnerOf(m);
    Deliver(m, new TvdMQTT(owner, TVdSystemGlobals::CurrentProjectGuid(), TVdSystemGlobals::CurrentUserGuid()),
            TVandrelRttiBridge::InputString(m, 1));
}

void F::MqttConnectProc(void *, M *m)
{
    if (auto *c = Self<TvdMQTTClient>(m))
        c->Connect();
}

void F::MqttDisconnectProc(void *, M *m)
{
    if (auto *c = Self<TvdMQTTClient>(m))
        c->Disconnect();
}

void F::MqttSubscribeProc(void *, M *m)
{
    if (auto *c = Self<TvdMQTTClient>(m))
        c->Subscribe(TVandrelRttiBridge::InputString(m, 0), m->GetInputArgAsHostInteger(1));
}

void F::MqttUnsubscribeProc(void *, M *m)
{
    if (auto *c = Self<TvdMQTTClient>(m))
        c->Unsubscribe(TVandrelRttiBridge::InputString(m, 0));
}

void F::MqttPublishProc(void *, M *m)
{
    // The script passes three arguments and the message is sent unretained; MqttSendProc is the
    // procedure that takes a retain flag.
    if (auto *c = Self<TvdMQTTClient>(m))
        c->Publish(TVandrelRttiBridge::InputString(m, 0), TVandrelRttiBridge::InputString(m, 1),
                   m->GetInputArgAsHostInteger(2), false);
}

void F::MqttSendProc(void *, M *m)
{
    auto *c = Self<TvdMQTTClient>(m);
    if (!c)
        return;
    // Trailing arguments are optional and are read only when the count shows they were passed. One
    // argument sends at QoS 0 unretained, two add the QoS, three add the retain flag.
    const int count = m->InputArgCount();
    c->Send(TVandrelRttiBridge::InputString(m, 0), count > 1 ? m->GetInputArgAsHostInteger(1) : 0,
            count > 2 && m->GetInputArgAsBoolean(2));
}

void F::OldMqttConnectProc(void *, M *m)
{
    if (auto *c = Self<TvdMQTT>(m))
        c->Connect();
}

void F::OldMqttDisconnectProc(void *, M *m)
{
    if (auto *c = Self<TvdMQTT>(m))
        c->Disconnect();
}

void F::OldMqttPublishProc(void *, M *m)
{
    // The cast makes the script receive Publish's result as a plain integer.
    if (auto *c = Self<TvdMQTT>(m))
        m->ReturnOutputArg(Variant(static_cast<int>(
            c->Publish(TVandrelRttiBridge::InputString(m, 0), TVandrelRttiBridge::InputString(m, 1)))));
}

void F::OldMqttSendProc(void *, M *m)
{
    if (auto *c = Self<TvdMQTT>(m))
        c->Send(TVandrelRttiBridge::InputString(m, 0));
}

void TVdMQTTNetworkFactory::Supply()
{
    TVdScriptClassSupply::AddClass(QStringLiteral("TvdMQTTClient"), &TvdMQTTClient::staticMetaObject);
    TVdScriptClassSupply::AddClass(QStringLiteral("TvdMQTT"), &TvdMQTT::staticMetaObject);
    static constexpr struct {
        const char *Name;
        TGenericProcCode Code;
    } kProcs[] = {
        {"AddNewMqttClientProc", &F::AddNewMqttClientProc},
        {"NewMQTTProc", &F::NewMQTTProc},
        {"AddNewMQTTConnectionProc", &F::AddNewMQTTConnectionProc},
        {"MqttConnectProc", &F::MqttConnectProc},
        {"MqttDisconnectProc", &F::MqttDisconnectProc},
        {"MqttSubscribeProc", &F::MqttSubscribeProc},
        {"MqttUnsubscribeProc", &F::MqttUnsubscribeProc},
        {"MqttPublishProc", &F::MqttPublishProc},
        {"MqttSendProc", &F::MqttSendProc},
        {"OldMqttConnectProc", &F::OldMqttConnectProc},
        {"OldMqttDisconnectProc", &F::OldMqttDisconnectProc},
        {"OldMqttPublishProc", &F::OldMqttPublishProc},
        {"OldMqttSendProc", &F::OldMqttSendProc},
    };
    // The prefix is added here, so "MqttSendProc" is registered as
    // "TVdNetworkFactory.MqttSendProc". A new procedure needs a row in the table to be registered.
    for (const auto &p : kProcs)
        TVdScriptClassSupply::AddProc(QStringLiteral("TVdNetworkFactory.") + QLatin1StringView(p.Name), p.Code);
}
