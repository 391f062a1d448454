#pragma once
// TVandrelRttiBridge: the seam between script-visible components and the rest of the system.
//
// Native procedures read their object and text arguments through it and name new components
// with it; they reach the project session, the runtime and the project runner only through its
// hook slots, each filled by the part that owns the service and read by the parts that need it.
// A caller always tests a slot before calling it: an empty slot is never an error at the call
// site. Everything here runs on the main thread; no lock guards the slots.

#include "System.Classes.h"

#include "diRegistryTable.h"
#include "diVariant.h"

#include <QMetaType>
#include <QString>
#include <QVariant>

#include <cstdint>
#include <functional>
#include <span>

class TdiCustomScripter;
class TdiVirtualMachine;
class QMetaProperty;

// The result of the project-parameter hook.
struct TVdRemoteParamResult {
    bool Found = false;
    QString ValueStr;
    QString ValueText;
    std::int32_t ValueInteger = 0;
    QString ValueDate;
    // Not empty when the lookup itself failed (no answer, no connection): unlike Found false,
    // which means the platform answered without the parameter.
    QString ErrorMessage;
};

// Tells the object-destroyed hook about every component it was subscribed to.
class TVdFreeNotifier : public TComponent {
    Q_OBJECT
public:
    using TComponent::TComponent;
    QString ClassName() const override { return QStringLiteral("TVdFreeNotifier"); }

protected:
    void Notification(TComponent *component, TOperation operation) override;
};

class TVandrelRttiBridge {
public:
    TVandrelRttiBridge() = delete;

    // --- Object tracking (the project session) ---------------------------------------------
    static inline std::function<void(TObject *)> ObjectCreatedHook;
    static inline std::function<void(TObject *)> ObjectTreeReleasedHook;
    static inline std::function<void(TObject *)> ObjectDestroyedHook;

    // --- The runtime ---------------------------------------------------------------------
    static inline std::function<void(const QString &)> ScriptLogHook;
    static inline std::function<void(const QString &)> RunUnitHook;
    static inline std::function<void(TComponent *, const QString &)> ExposeFormHook;
    static inline std::function<void(int)> SleepHook;
    static inline std::function<void(const QString &, const QString &, const QString &)> AskAndCallHook;
    static inline std::function<void(const QString &)> CallRoutineHook;

    // --- The project session's walkthroughs -------------------------------------------------
    static inline std::function<void(const QString &)> RunAutoTestHook;
    static inline std::function<void(const QString &, int)> RunStressTestHook;

    // --- The project runner ----------------------------------------------------------------
    static inline std::function<void()> ConsoleRevealHook;
    static inline std::function<bool(const QString &, const QString &, const QString &)> SendNotificationHook;
    static inline std::function<bool(const QString &, const QString &, const QString &)> SendNotifyAllUsersHook;
    static inline std::function<QString()> LastNotificationErrorHook;
    static inline std::function<void()> ScriptFormShownHook;
    static inline std::function<void()> ScriptFormClosedHook;
    static inline std::function<TVdRemoteParamResult(const QString &, const QString &)> FetchProjectParamHook;

    // --- The system globals ----------------------------------------------------------------
    static inline std::function<void(const QString &)> SetGlobalResultHook;
    static inline std::function<void(TComponent *)> ShowUserProfileHook;

    // Written only when a notification is asked for while no notification hook is installed.
    static inline QString LastNotificationError;

    // --- Argument readers --------------------------------------------------------------------
    // The object argument index (0-based) of the native call running on machine. Objects travel
    // as numbers: the number is looked up among the live objects, so a forged or stale number
    // (or Null) gives nullptr. No type check: the caller casts.
    static TObject *InputObject(TdiVirtualMachine *machine, int index);
    // The argument converted to text by the engine.
    static QString InputString(TdiVirtualMachine *machine, int index);
    // Names component; nothing for a nil component or an empty name. An invalid or duplicate
    // name raises the component error, which reaches the script as its run-time error.
    static void SetComponentName(TComponent *component, const QString &name);

    // Subscribes the shared notifier to component's destruction (made on first use).
    static void RegisterForFreeNotification(TComponent *component);

    // Empties every slot and LastNotificationError and frees the shared notifier: what the
    // process does at exit (it runs when the application object goes, once the notifier exists).
    static void ReleaseAll();

    // --- Global routines (Vd.VandrelRttiBridge.Globals.cpp) ---------------------------------
    // The runtime's eleven global routines as the central registration defines them
    // (scripter.DefineMethods(rows, nullptr)), every argument optional; and the three
    // late-bound routines.
    static std::span<const TdiMethodRow> RuntimeGlobalRows();
    static std::span<const TdiMethodRow> RttiRoutineRows();
    // Defines those rows on the scripter.
    static void DefineRuntimeGlobals(TdiCustomScripter &scripter);
    static void DefineRttiRoutines(TdiCustomScripter &scripter);
    // The data the bridge's procedures are bound with: they ignore it, but the engine counts a
    // handler as set only when both its code and its data are.
    static void *ProcData();

    // Native procedures: each takes the machine whose native call is running; data is unused.
    static void VandrelLogProc(void *data, TdiVirtualMachine *machine);
    static void VandrelRunUnitProc(void *data, TdiVirtualMachine *machine);
    static void VandrelSleepProc(void *data, TdiVirtualMachine *machine);
    static void VandrelRunAutoTestProc(void *data, TdiVirtualMachine *machine);
    static void VandrelRunStressTestProc(void *data, TdiVirtualMachine *machine);
    static void VandrelAskAndCallProc(void *data, TdiVirtualMachine *machine);
    static void VandrelPlatformIsMobileProc(void *data, TdiVirtualMachine *machine);
    static void VandrelDataSetFromJSONProc(void *data, TdiVirtualMachine *machine);
    static void VdHexToColorProc(void *data, TdiVirtualMachine *machine);
    static void ShowMessageProc(void *data, TdiVirtualMachine *machine);
    // Members of the global object that forward here.
    static void ConsoleTextProc(void *data, TdiVirtualMachine *machine);
    static void SendNotificationProc(void *data, TdiVirtualMachine *machine);
    static void SendNotifyAllUsersProc(void *data, TdiVirtualMachine *machine);
    static void GetLastNotificationErrorProc(void *data, TdiVirtualMachine *machine);

    // The colour of a "#RRGGBB" / "$RRGGBB" / "RRGGBB" text: opaque, with each missing or
    // unreadable pair read as 0; digits after the sixth (an alpha) are ignored.
    static std::int32_t HexToColor(const QString &text);
    // Makes the JSON data set "VandrelDataSetFromJSON" returns, from a JSON array of row
    // objects: a TVdJsonQuery unless a host installs its own maker (tests do).
    static inline std::function<TObject *(const QString &)> JsonDataSetMaker;
    static TObject *MakeJsonDataSet(const QString &json);

    // --- Members added to framework classes (Vd.VandrelRttiBridge.Members.cpp) -------------
    // String lists: every TStrings; Capacity and Sorted need a TStringList.
    static void StringsCountGetProc(void *data, TdiVirtualMachine *machine);
    static void StringListCapacityGetProc(void *data, TdiVirtualMachine *machine);
    static void StringListCapacitySetProc(void *data, TdiVirtualMachine *machine);
    static void StringListSortedGetProc(void *data, TdiVirtualMachine *machine);
    static void StringListSortedSetProc(void *data, TdiVirtualMachine *machine);
    static void StringsTextGetProc(void *data, TdiVirtualMachine *machine);
    static void StringsTextSetProc(void *data, TdiVirtualMachine *machine);
    static void StringsItemGetProc(void *data, TdiVirtualMachine *machine);
    static void StringsItemSetProc(void *data, TdiVirtualMachine *machine);
    static void StringsAddProc(void *data, TdiVirtualMachine *machine);
    static void StringListInsertProc(void *data, TdiVirtualMachine *machine);
    static void StringsDeleteProc(void *data, TdiVirtualMachine *machine);
    static void StringsClearProc(void *data, TdiVirtualMachine *machine);
    static void StringsIndexOfProc(void *data, TdiVirtualMachine *machine);
    static void StringsSaveToFileProc(void *data, TdiVirtualMachine *machine);
    static void StringsLoadFromFileProc(void *data, TdiVirtualMachine *machine);
    // Components: a control's visibility (True and no effect for others).
    static void ComponentVisibleGetProc(void *data, TdiVirtualMachine *machine);
    static void ComponentVisibleSetProc(void *data, TdiVirtualMachine *machine);
    // Assign(Source) of every persistent object: copies Source as the object's class knows how
    // (a bitmap, a font, margins); a source it does not know raises EConvertError.
    static void PersistentAssignProc(void *data, TdiVirtualMachine *machine);
    // Fonts: the style as a bit mask (bold 1, italic 2, underline 4, strike-out 8).
    static void FontStyleGetProc(void *data, TdiVirtualMachine *machine);
    static void FontStyleSetProc(void *data, TdiVirtualMachine *machine);
    // A script value as a font style mask: a number is the mask itself, an array holds style
    // ordinals (0 bold, 1 italic, 2 underline, 3 strike-out).
    static int FontStyleMaskOf(const Variant &value);

    // --- Late-bound calls (Vd.VandrelRttiBridge.LateBound.cpp) -------------------------------
    // "vdRTMethod", "vdRTGetProperty", "vdRTSetProperty": members of a live, script-visible
    // object by name through run-time type information. Only public methods marked for
    // scripts (invokables and public slots) and published properties of the object's own
    // classes are reached: never QObject's own members, never a member that frees the object,
    // never an object whose class says it is hidden from scripts (class info
    // "ScriptHidden" = "true", which the shell's classes carry).
    static void RTMethodProc(void *data, TdiVirtualMachine *machine);
    static void RTGetPropertyProc(void *data, TdiVirtualMachine *machine);
    static void RTSetPropertyProc(void *data, TdiVirtualMachine *machine);
    // The script value converted to the property's type (colours take "#RRGGBB" and
    // "#AARRGGBB" texts, enumerations their value names or ordinals).
    static QVariant VariantToPropertyValue(const Variant &value, QMetaType type);

private:
    static inline TVdFreeNotifier *FFreeNotifier = nullptr;
};
