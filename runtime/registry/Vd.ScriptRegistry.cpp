#include "Vd.ScriptRegistry.h"

#include "Vd.DesignerCatalog.h"
#include "Vd.LegacyCompatibility.h"
#include "Vd.LegacyCore.h"
#include "Vd.LegacyGlobalFunctions.h"
#include "Vd.LegacyValue.h"
#include "Vd.ScriptRegistry.Classes.h"
#include "Vd.SystemGlobals.h"
#include "ap_Math.h"
#include "Vd.VandrelRttiBridge.Events.h"
#include "Vd.VandrelRttiBridge.h"

#include "FMX.Forms.h"
#include "FMX.Graphics.h"
#include "FMX.Memo.h"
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
    TVdScriptClassRegistry::DefineHandedOutParts(*scripter);
}

void TVdScriptRegistry::InitializeProcess()
{
    RegisterStreamingClasses(nullptr);
}

TVdScriptFamilies &TVdScriptRegistry::Families()
{
    // The runtime's own part of two families, for programs and tests that run scripts without
    // the component libraries: the infrastructure slot defines the value box and the system
    // slot the small core classes (and their global objects). VdInstallComponentFamilies puts
    // the whole families in their place, which call these in turn.
    static TVdScriptFamilies families = [] {
        TVdScriptFamilies f;
        f.LegacyInfrastructure = &TvdValue::RegisterScriptClass;
        f.LegacySystem = &TVdLegacyCore::RegisterScriptClasses;
        return f;
    }();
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
    // Every event type of the libraries is an event before the first class is defined.
    RegisterScriptEventTypes();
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

bool TVdScriptRegistry::RegisterFmxBaseClasses(TdiCustomScripter *scripter)
{
    TVdScriptClassRegistry::RegisterFmxBaseClasses(*scripter);
    return true;
}

bool TVdScriptRegistry::RegisterLegacyGlobalFunctions(TdiCustomScripter *scripter)
{
    TVdLegacyGlobalFunctions::RegisterTo(scripter);
    return true;
}

bool TVdScriptRegistry::RegisterLegacyCompatibility(TdiCustomScripter *scripter)
{
    TVdLegacyCompatibility::RegisterTo(scripter);
    return true;
}

bool TVdScriptRegistry::RegisterRttiHelpers(TdiCustomScripter *scripter)
{
    // The maths library as a default library (its routines and constants need no uses
    // clause), then the late-bound routines.
    scripter->AddLibrary(LibraryClassOf<TdiMathLibrary>(), true);
    TVandrelRttiBridge::DefineRttiRoutines(*scripter);

    // Records (and the path shape) as script classes named after their types.
    for (const QMetaType type : {QMetaType::fromType<TGestureEventInfo>(), QMetaType::fromType<TRectF>(),
                                 QMetaType::fromType<TPointF>(), QMetaType::fromType<TPoint3D>(),
                                 QMetaType::fromType<TValue>(), QMetaType::fromType<TCaretPosition>()})
        scripter->DefineRecordByRTTI(type);
    // The path shape is a class in this framework: it is defined by its run-time type
    // information like the classes below, which gives scripts the same members.
    scripter->DefineClassByRTTI(&TPath::staticMetaObject, QStringLiteral("TPath"), kDefaultVisibilityFilter, false,
                                roNone);
    scripter->DefineRecordByRTTI(QMetaType::fromType<TShiftState>());

    for (const QMetaObject *meta : {&TBounds::staticMetaObject, &TGradient::staticMetaObject, &TBrush::staticMetaObject})
        scripter->DefineClassByRTTI(meta, QString::fromLatin1(meta->className()), kDefaultVisibilityFilter, false,
                                    roNone);

    if (TdiClass *font = scripter->DefineClass(&TFont::staticMetaObject, QStringLiteral("TFont")))
        font->DefineProp(QStringLiteral("Style"), tkVariant, Handler(&TVandrelRttiBridge::FontStyleGetProc),
                         Handler(&TVandrelRttiBridge::FontStyleSetProc));
    return true;
}

bool TVdScriptRegistry::RegisterComponentClasses(TdiCustomScripter *scripter)
{
    TVdScriptClassRegistry::RegisterComponentClasses(*scripter);
    return true;
}

bool TVdScriptRegistry::RegisterRuntimeGlobals(TdiCustomScripter *scripter)
{
    TVandrelRttiBridge::DefineRuntimeGlobals(*scripter);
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
        {u"TaskDialogMessage", 1, tkNone, &TVandrelRttiBridge::ShowMessageProc, u"AMessage:String"},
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
