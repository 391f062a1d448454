/*
 * Opens location, motion sensing and permissions to scripts. RegisterTo defines the classes for
 * one scripter, with handlers that take their arguments from the virtual machine and give results
 * back through it. Permission requests may be answered later, so they carry a callback that finds
 * its way back to the asking script by label. Install is separate and needs no scripter: it sets
 * the factory through which the system globals get a location manager.
 */
#include "Vd.LegacySensorsRegistry.h"

#include "Vd.LegacyLocation.h"
#include "Vd.PermissionManager.h"
#include "Vd.NativeComponents.h"
#include "Vd.SystemGlobals.h"

#include "System.Sensors.Components.h"
#include "diConvert.h"
#include "diDirova.h"
#include "diRegistryTable.h"
#include "diScripter.h"
#include "diVirtualMachine.h"

namespace {

// Only the address is used; the value zero has no meaning.
int g_data = 0; // a handler counts as set only with its data

void MotionActiveGetProc(void *, TdiVirtualMachine *machine)
{
    // The cast gives null for an object of another class, and the property then reads False.
    const auto *sensor = dynamic_cast<TVdMotionSensor *>(machine->CurrentObject());
    machine->ReturnOutputArg(Variant(sensor && sensor->GetActive()));
}

void MotionActiveSetProc(void *, TdiVirtualMachine *machine)
{
    // On an object of another class the write is ignored and its argument is not even read.
    if (auto *sensor = dynamic_cast<TVdMotionSensor *>(machine->CurrentObject()))
        sensor->SetActive(machine->GetInputArgAsBoolean(0));
}

// --- The permission manager's class methods -------------------------------------------------
// A kind is its number (Location 0 .. Contacts 6), a status likewise (Unknown 0 .. Restricted 5).
// A result goes to a routine of the calling unit, named as an event handler is, with the status
// as its one argument; an empty name asks for no answer.

TVdPermissionKind PermissionKindArg(TdiVirtualMachine *machine, int index)
{
    const std::int32_t kind = machine->GetInputArgAsHostInteger(index);
    // The range is tested before the number becomes an enumerator: -1 or 7 is reported with its
    // source position. The bounds are the first and last kinds, so a kind added after Contacts is
    // refused until the upper bound is moved.
    if (kind < int(TVdPermissionKind::Location) || kind > int(TVdPermissionKind::Contacts))
        machine->RuntimeError(QStringLiteral("Unknown permission kind: %1").arg(kind) + machine->SourcePositionSuffix());
    return TVdPermissionKind(kind);
}

// Turns a routine name into a callback. The name is trimmed and prefixed with the calling script's
// label: for a script labelled U1, " OnAnswer " becomes "[U1]OnAnswer". A blank name, or a caller
// that belongs to no scripter, gives an empty callback.
TVdPermissionResultProc ResultRoutineArg(TdiVirtualMachine *machine, int index)
{
    const QString routine = machine->GetInputArgAsString(index).trimmed();
    auto *script = dynamic_cast<TdiDirova *>(machine->Script());
    TdiCustomScripter *scripter = script ? script->Scripter() : nullptr;
    if (routine.isEmpty() || !scripter)
        return {};
    // The answer may come later: the routine runs only while its scripter lives.
    const QString label = QLatin1Char('[') + scripter->ScriptLabelId(script) + QLatin1Char(']') + routine;
    // The callback captures this reference and the finished label, not the script pointer, so
    // nothing of the script is touched when the answer arrives.
    const TObjectRef<TdiCustomScripter> asker(scripter);
    return [asker, label](TVdPermissionStatus status) {
        // Only the scripter that asked, while it lives.
        if (TdiCustomScripter *live = asker.Get())
            live->ExecuteEventRoutine(label, {TVarRec::Int(int(status))});
    };
}

void PermissionGetStatusProc(void *, TdiVirtualMachine *machine)
{
    machine->ReturnOutputArg(Variant(std::int32_t(TVdPermissionManager::GetStatus(PermissionKindArg(machine, 0)))));
}

void PermissionIsGrantedProc(void *, TdiVirtualMachine *machine)
{
    machine->ReturnOutputArg(Variant(TVdPermissionManager::IsGranted(PermissionKindArg(machine, 0))));
}

void PermissionRequestProc(void *, TdiVirtualMachine *machine)
{
    // Reading the kind in its own statement fixes the order: C++ leaves the order of call
    // arguments open, and here the kind is checked before the routine name is looked at.
    const TVdPermissionKind kind = PermissionKindArg(machine, 0);
    TVdPermissionManager::Request(kind, ResultRoutineArg(machine, 1));
}

// The request function is a template argument, so each kind gets its own plain function that fits
// a method row, and one body serves them all. No kind argument exists here, which puts the routine
// name at index 0.
template <void (*Request)(const TVdPermissionResultProc &)>
void PermissionRequestOneProc(void *, TdiVirtualMachine *machine)
{
    Request(ResultRoutineArg(machine, 0));
}

void PermissionOpenAppSettingsProc(void *, TdiVirtualMachine *)
{
    TVdPermissionManager::OpenAppSettings();
}

using TPermissions = TVdPermissionManager;
// The count in a row must agree with its parameter text and with the indexes its handler reads:
// Request declares 2 and reads 0 and 1.
const TdiMethodRow kPermissionMethods[] = {
    {u"GetStatus", 1, tkInteger, &PermissionGetStatusProc, true, 0, u"AKind:Integer"},
    {u"IsGranted", 1, tkVariant, &PermissionIsGrantedProc, true, 0, u"AKind:Integer"},
    {u"Request", 2, tkNone, &PermissionRequestProc, true, 0, u"AKind:Integer;AOnResult:String"},
    {u"RequestLocation", 1, tkNone, &PermissionRequestOneProc<&TPermissions::RequestLocation>, true, 0, u"AOnResult:String"},
    {u"RequestCamera", 1, tkNone, &PermissionRequestOneProc<&TPermissions::RequestCamera>, true, 0, u"AOnResult:String"},
    {u"RequestMicrophone", 1, tkNone, &PermissionRequestOneProc<&TPermissions::RequestMicrophone>, true, 0, u"AOnResult:String"},
    {u"RequestPhotos", 1, tkNone, &PermissionRequestOneProc<&TPermissions::RequestPhotos>, true, 0, u"AOnResult:String"},
    {u"RequestNotifications", 1, tkNone, &PermissionRequestOneProc<&TPermissions::RequestNotifications>, true, 0,
     u"AOnResult:String"},
    {u"RequestContacts", 1, tkNone, &PermissionRequestOneProc<&TPermissions::RequestContacts>, true, 0, u"AOnResult:String"},
    {u"OpenAppSettings", 0, tkNone, &PermissionOpenAppSettingsProc, true, 0, nullptr},
};

} // namespace

void TVdLegacySensorsRegistry::RegisterTo(TdiCustomScripter *scripter)
{
    if (!scripter)
        return;
    const auto define = [scripter](TClass hostClass, const char16_t *name) {
        return scripter->DefineClassByRTTI(hostClass, RowText(name), kDefaultVisibilityFilter, false, roInclude);
    };
    define(&TVdLocationManager::staticMetaObject, u"TVdLocationManager");
    // Active is defined by hand on top of the type information, so that reads and writes pass
    // through the two handlers above.
    if (TdiClass *motion = define(&TVdMotionSensor::staticMetaObject, u"TVdMotionSensor"))
        motion->DefineProp(QStringLiteral("Active"), tkVariant, TGenericProc{&MotionActiveGetProc, &g_data},
                           TGenericProc{&MotionActiveSetProc, &g_data});
    define(&TCustomMotionSensor::staticMetaObject, u"TCustomMotionSensor");
    // No host class stands behind this entry, so its members come from the table alone. The
    // handlers suit that, as none of them asks for a current object.
    if (TdiClass *permissions = scripter->Classes().AddClass(nullptr, QStringLiteral("TVdPermissionManager")))
        DefineMethodRows(*permissions, kPermissionMethods, &g_data);
}

// Sets one factory for the whole process, whichever scripters exist. No manager is built here:
// each call of the factory makes a new one, and the caller owns it.
void TVdLegacySensorsRegistry::Install()
{
    TVdSystemGlobals::MakeLocationManager = [] { return std::make_unique<TVdLocationManager>(false); };
}
