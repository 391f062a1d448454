#include "Vd.ScriptRegistry.h"

#include "Vd.DesignerCatalog.h"
#include "Vd.SystemGlobals.h"
#include "Vd.VandrelRttiBridge.Events.h"
#include "Vd.VandrelRttiBridge.h"

#include "FMX.Forms.h"
#include "FMX.Graphics.h"
#include "FMX.Objects.h"
#include "FMX.ScripterMachine.h"
#include "FMX.Types.h"
#include "diRegistryTable.h"
#include "diRttiDefine.h"
#include "diScripter.h"
#include "diVirtualMachine.h"

#include "System.Method.h"
#include "System.Rtti.h"
#include "System.SysUtils.h"
#include "System.Types.h"
#include "System.UITypes.h"

namespace {

bool g_dispatchersRegistered = false;
bool g_streamingClassesRegistered = false;

// The engine counts a handler as set only with both halves; these handlers need no data of
// their own, so they are bound to this tag.
int g_handlerTag = 0;

TGenericProc Handler(TGenericProcCode code)
{
    return TGenericProc{code, &g_handlerTag};
}

// --- Step 1: event dispatchers ---------------------------------------------------------------

// The event types whose script handlers run through a dispatcher of ours.
struct TDispatcherRow {
    const char *EventType;
    TDispatcherClass Dispatcher;
    void *(*MethodCode)();
};

const TDispatcherRow kDispatchers[] = {
    {"TNotifyEvent", &TVdNotifyEventDispatcher::Make, &TVdNotifyEventDispatcher::MethodCode},
    {"TMouseEvent", &TVdMouseEventDispatcher::Make, &TVdMouseEventDispatcher::MouseMethodCode},
    {"TMouseMoveEvent", &TVdMouseEventDispatcher::Make, &TVdMouseEventDispatcher::MouseMoveMethodCode},
};

// --- Step 2: streaming classes -----------------------------------------------------------------

// Classes that form designs name besides the catalogue's, registered in this order.
constexpr const char *kStreamingClasses[] = {
    "TVdTimer",  "TVdMotionSensor",  "TVdMediaPlayer",   "TVdBitMapListAnimation", "TvdControl",   "TVdProItems",
    "TVdHttp",   "TvdMQTT",          "TvdRemoteService", "TvdMarvexServices",      "TvdOpenAIEngine", "TvdForm",
    "TvdGuideForm", "TvdGameForm",   "TvdStyleForm",     "TvdDrawForm",            "TvdSyntaxForm", "TvdPythonForm",
};
static_assert(std::size(kStreamingClasses) == 18);

// --- Step 16: the runtime's global routines ------------------------------------------------------

// Argument index of the running native call as text; an omitted argument is empty.
QString OptionalString(TdiVirtualMachine *machine, int index)
{
    return index < machine->InputArgCount() ? TVandrelRttiBridge::InputString(machine, index) : QString();
}

int OptionalInteger(TdiVirtualMachine *machine, int index)
{
    return index < machine->InputArgCount() ? machine->GetInputArgAsInteger(index) : 0;
}

void VandrelLogProc(void *, TdiVirtualMachine *machine)
{
    if (TVandrelRttiBridge::ScriptLogHook)
        TVandrelRttiBridge::ScriptLogHook(OptionalString(machine, 0));
}

void VandrelRunUnitProc(void *, TdiVirtualMachine *machine)
{
    if (TVandrelRttiBridge::RunUnitHook)
        TVandrelRttiBridge::RunUnitHook(OptionalString(machine, 0));
}

void VandrelSleepProc(void *, TdiVirtualMachine *machine)
{
    if (TVandrelRttiBridge::SleepHook)
        TVandrelRttiBridge::SleepHook(OptionalInteger(machine, 0));
}

void VandrelRunAutoTestProc(void *, TdiVirtualMachine *machine)
{
    if (TVandrelRttiBridge::RunAutoTestHook)
        TVandrelRttiBridge::RunAutoTestHook(OptionalString(machine, 0));
}

void VandrelRunStressTestProc(void *, TdiVirtualMachine *machine)
{
    if (TVandrelRttiBridge::RunStressTestHook)
        TVandrelRttiBridge::RunStressTestHook(OptionalString(machine, 0), OptionalInteger(machine, 1));
}

void VandrelAskAndCallProc(void *, TdiVirtualMachine *machine)
{
    if (TVandrelRttiBridge::AskAndCallHook)
        TVandrelRttiBridge::AskAndCallHook(OptionalString(machine, 0), OptionalString(machine, 1),
                                           OptionalString(machine, 2));
}

void ShowMessageProc(void *, TdiVirtualMachine *machine)
{
    ScripterDialogs().ShowMessage(OptionalString(machine, 0));
}

// Every argument may be left out (the default-argument count is the argument count); all are
// class methods.
const TdiMethodRow kRuntimeGlobals[] = {
    {u"VandrelLog", 1, tkNone, &VandrelLogProc, true, 1, u"AMessage:String"},
    {u"VandrelRunUnit", 1, tkNone, &VandrelRunUnitProc, true, 1, u"AUnitName:String"},
    {u"VandrelSleep", 1, tkNone, &VandrelSleepProc, true, 1, u"AMilliseconds:Integer"},
    {u"VandrelRunAutoTest", 1, tkNone, &VandrelRunAutoTestProc, true, 1, u"AUnitNamesCsv:String"},
    {u"VandrelRunStressTest", 2, tkNone, &VandrelRunStressTestProc, true, 2,
     u"AUnitNamesCsv:String; ARepeatCount:Integer"},
    {u"VandrelAskAndCall", 3, tkNone, &VandrelAskAndCallProc, true, 3,
     u"AAskStr:String; AYesProc:String; ANoProc:String"},
    {u"ShowMessage", 1, tkNone, &ShowMessageProc, true, 1, u"AMessage:String"},
    {u"TaskDialogMessage", 1, tkNone, &ShowMessageProc, true, 1, u"AMessage:String"},
};

// --- Form show methods --------------------------------------------------------------------------

struct TFormMethodRow {
    const char16_t *Name;
    int ArgCount;
    TdiTypeKind Result;
    TGenericProcCode Handler;
    const char16_t *Hints;
};

} // namespace

// ---------------------------------------------------------------------------------------------
// RegisterTo

void TVdScriptRegistry::RegisterTo(TdiCustomScripter *scripter)
{
    if (!scripter)
        return;
    // A step is one of the registry's own (Run) or a component family's slot (Family).
    struct TStep {
        const char16_t *Name;
        bool (*Run)(TdiCustomScripter *);
        TVdFamilyRegisterProc TVdScriptFamilies::*Family;
    };
    static constexpr TStep kSteps[] = {
        {u"RegisterEventDispatchers", &RegisterEventDispatchers, nullptr},
        {u"RegisterStreamingClasses", &RegisterStreamingClasses, nullptr},
        {u"RegisterFmxBaseClasses", &RegisterFmxBaseClasses, nullptr},
        {u"TVdNativeFmxRegistry.RegisterTo", nullptr, &TVdScriptFamilies::NativeFmx},
        {u"TVdLegacyJSONRegistry.RegisterTo", nullptr, &TVdScriptFamilies::LegacyJSON},
        {u"TVdLegacyCryptoRegistry.RegisterTo", nullptr, &TVdScriptFamilies::LegacyCrypto},
        {u"TVdLegacySensorsRegistry.RegisterTo", nullptr, &TVdScriptFamilies::LegacySensors},
        {u"TVdLegacyInfrastructureRegistry.RegisterTo", nullptr, &TVdScriptFamilies::LegacyInfrastructure},
        {u"TVdLegacyDataAccessRegistry.RegisterTo", nullptr, &TVdScriptFamilies::LegacyDataAccess},
        {u"TVdLegacyPackRegistry.RegisterTo", nullptr, &TVdScriptFamilies::LegacyPack},
        {u"TVdLegacySystemRegistry.RegisterTo", nullptr, &TVdScriptFamilies::LegacySystem},
        {u"TVdLegacyGlobalFunctions.RegisterTo", &RegisterLegacyGlobalFunctions, nullptr},
        {u"TVdLegacyCompatibility.RegisterTo", &RegisterLegacyCompatibility, nullptr},
        {u"RegisterRttiHelpers", &RegisterRttiHelpers, nullptr},
        {u"RegisterComponentClasses", &RegisterComponentClasses, nullptr},
        {u"RegisterRuntimeGlobals", &RegisterRuntimeGlobals, nullptr},
        {u"TVdSystemGlobals.RegisterTo", &RegisterSystemGlobals, nullptr},
    };
    static_assert(std::size(kSteps) == 17);
    const TVdScriptFamilies &families = Families();
    for (const TStep &step : kSteps) {
        bool didWork = false;
        if (step.Run) {
            didWork = step.Run(scripter);
        } else if (const TVdFamilyRegisterProc family = families.*step.Family) {
            family(scripter); // an empty slot registers nothing
            didWork = true;
        }
        if (StepObserver)
            StepObserver(QStringView(step.Name), didWork);
    }
}

void TVdScriptRegistry::InitializeProcess()
{
    RegisterStreamingClasses(nullptr);
}

TVdScriptFamilies &TVdScriptRegistry::Families()
{
    static TVdScriptFamilies families;
    return families;
}

bool TVdScriptRegistry::DispatchersRegistered()
{
    return g_dispatchersRegistered;
}

bool TVdScriptRegistry::StreamingClassesRegistered()
{
    return g_streamingClassesRegistered;
}

// ---------------------------------------------------------------------------------------------
// The steps

bool TVdScriptRegistry::RegisterEventDispatchers(TdiCustomScripter *)
{
    // The adapter list is process-wide: once per process, not per scripter.
    if (g_dispatchersRegistered)
        return false;
    for (const TDispatcherRow &row : kDispatchers)
        RegisterEventAdapter(QMetaType::fromName(row.EventType), row.Dispatcher, row.MethodCode(), true);
    g_dispatchersRegistered = true;
    return true;
}

bool TVdScriptRegistry::RegisterStreamingClasses(TdiCustomScripter *)
{
    // The framework's class registry is process-wide, like the adapters.
    if (g_streamingClassesRegistered)
        return false;
    RegisterCatalogClasses();
    for (const char *name : kStreamingClasses) {
        // A class the component layers do not have (yet) is left out; one registered under the
        // same name before stays.
        RegisterStreamableClass(ComponentClassByName(QString::fromLatin1(name)));
    }
    g_streamingClassesRegistered = true;
    return true;
}

bool TVdScriptRegistry::RegisterFmxBaseClasses(TdiCustomScripter *)
{
    // The framework base classes, the script form class TForm with its members, the form
    // classes and the design-handler stubs: their registration table joins here.
    return false;
}

bool TVdScriptRegistry::RegisterLegacyGlobalFunctions(TdiCustomScripter *)
{
    // TVdLegacyGlobalFunctions::RegisterTo joins here.
    return false;
}

bool TVdScriptRegistry::RegisterLegacyCompatibility(TdiCustomScripter *)
{
    // TVdLegacyCompatibility::RegisterTo (typed arrays, Application) joins here.
    return false;
}

bool TVdScriptRegistry::RegisterRttiHelpers(TdiCustomScripter *scripter)
{
    // The maths library as a default library and the three late-bound RTTI routines
    // (vdRTMethod, vdRTGetProperty, vdRTSetProperty) join here, before the records.

    // Records (and the path shape) as script classes named after their types.
    for (const QMetaType type : {QMetaType::fromType<TGestureEventInfo>(), QMetaType::fromType<TRectF>(),
                                 QMetaType::fromType<TPointF>(), QMetaType::fromType<TPoint3D>(),
                                 QMetaType::fromType<TValue>()})
        scripter->DefineRecordByRTTI(type);
    // The path shape is a class in this framework: it is defined by its run-time type
    // information like the classes below, which gives scripts the same members.
    scripter->DefineClassByRTTI(&TPath::staticMetaObject, QStringLiteral("TPath"), kDefaultVisibilityFilter, false,
                                roNone);
    scripter->DefineRecordByRTTI(QMetaType::fromType<TShiftState>());

    for (const QMetaObject *meta : {&TBounds::staticMetaObject, &TGradient::staticMetaObject, &TBrush::staticMetaObject})
        scripter->DefineClassByRTTI(meta, QString::fromLatin1(meta->className()), kDefaultVisibilityFilter, false,
                                    roNone);

    // The font's Style property (the bridge's font-style handlers) joins here.
    scripter->DefineClass(&TFont::staticMetaObject, QStringLiteral("TFont"));
    return true;
}

bool TVdScriptRegistry::RegisterComponentClasses(TdiCustomScripter *)
{
    // The component classes and their members, the factory methods of TForm and the integer
    // constants, in this order, join here.
    return false;
}

bool TVdScriptRegistry::RegisterRuntimeGlobals(TdiCustomScripter *scripter)
{
    scripter->DefineMethods(kRuntimeGlobals, &g_handlerTag);
    return true;
}

bool TVdScriptRegistry::RegisterSystemGlobals(TdiCustomScripter *scripter)
{
    TVdSystemGlobals::RegisterTo(scripter);
    return true;
}

// ---------------------------------------------------------------------------------------------
// Form show methods

void TVdScriptRegistry::RegisterFormShowMethods(TdiCustomScripter *scripter, const QString &className)
{
    if (!scripter || Trim(className).isEmpty())
        return;
    TdiClass *formClass = scripter->ClassByName(className);
    if (!formClass)
        return;
    static constexpr TFormMethodRow kRows[] = {
        {u"Show", 0, tkNone, &ShowFormProc, nullptr},
        {u"ShowModal", 0, tkInteger, &ShowModalFormProc, nullptr},
        {u"TaskDialogMessage", 1, tkNone, &ShowMessageProc, u"AMessage:String"},
    };
    for (const TFormMethodRow &row : kRows) {
        const QString name = RowText(row.Name);
        if (formClass->MethodByName(name))
            continue; // the form's own method stays
        formClass->DefineMethod(name, row.ArgCount, row.Result, nullptr, Handler(row.Handler), false, row.ArgCount,
                                row.Hints ? RowText(row.Hints) : QString());
    }
}

void TVdScriptRegistry::ShowFormProc(void *, TdiVirtualMachine *machine)
{
    if (!machine)
        return;
    if (auto *form = dynamic_cast<TCommonCustomForm *>(machine->CurrentObject()))
        form->Show();
}

void TVdScriptRegistry::ShowModalFormProc(void *, TdiVirtualMachine *machine)
{
    if (!machine)
        return;
    int result = 0;
    if (auto *form = dynamic_cast<TCommonCustomForm *>(machine->CurrentObject()))
        result = form->ShowModal();
    machine->ReturnOutputArg(Variant(result));
}
