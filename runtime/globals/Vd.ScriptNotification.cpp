/*
 * Gives scripts a Notification object that describes the device and registers its token.
 * RegisterTo defines the class on a scripter and publishes one shared instance. A script call
 * reaches a handler, which finds the object through the machine and calls its method. Token,
 * device id and registration come from hooks; an unset hook means empty text or no action.
 */
#include "Vd.ScriptNotification.h"

#include "Vd.SystemGlobals.h"

#include "System.JSON.h"
#include "diRegistryTable.h"
#include "diScripter.h"
#include "diVirtualMachine.h"

namespace {

QString CurrentToken()
{
    return TVdScriptNotification::DeviceTokenHook ? TVdScriptNotification::DeviceTokenHook() : QString();
}

TVdScriptNotification *Self(TdiVirtualMachine *m)
{
    // Null when the current object is of another type; the handlers then do nothing, and
    // GetDeviceInfo returns no output.
    return dynamic_cast<TVdScriptNotification *>(m->CurrentObject());
}

void GetDeviceInfoProc(void *, TdiVirtualMachine *m)
{
    if (const TVdScriptNotification *self = Self(m))
        m->ReturnOutputArg(Variant(self->GetDeviceInfo()));
}

void RegisterTokenProc(void *, TdiVirtualMachine *m)
{
    if (const TVdScriptNotification *self = Self(m))
        self->RegisterToken();
}

const TdiMethodRow kMethods[] = {
    {u"GetDeviceInfo", 0, tkString, &GetDeviceInfoProc, false, 0, nullptr},
    {u"RegisterToken", 0, tkNone, &RegisterTokenProc, false, 0, nullptr},
};

} // namespace

QString TVdScriptNotification::GetDeviceInfo() const
{
    TJSONObject info;
    info.AddPair(QStringLiteral("fcmToken"), CurrentToken());
    info.AddPair(QStringLiteral("deviceId"), DeviceIdHook ? DeviceIdHook() : QString());
    // The platform files desktop devices under this one name, whatever the system is.
    info.AddPair(QStringLiteral("platform"), QStringLiteral("windows"));
    return info.ToJSON();
}

void TVdScriptNotification::RegisterToken() const
{
    const QString token = CurrentToken();
    if (!token.isEmpty() && RegisterTokenHook)
        RegisterTokenHook(token);
}

void TVdScriptNotification::RegisterTo(TdiCustomScripter *scripter)
{
    // Built once on the first call and kept until the program ends, so the pointers handed out
    // below stay valid for each scripter registered.
    static TVdScriptNotification instance;
    TdiClass *c = scripter->DefineClassByRTTI(&TVdScriptNotification::staticMetaObject, QString(),
                                              kDefaultVisibilityFilter, false, roInclude);
    DefineMethodRows(*c, kMethods, &instance); // data makes a handler assigned
    TVdSystemGlobals::SetUtilityObject(QStringLiteral("Notification"), &instance);
}
