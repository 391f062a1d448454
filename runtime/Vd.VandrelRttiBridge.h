#pragma once
// TVandrelRttiBridge: the seam between script-visible components and the rest of the system.
//
// Native procedures read their object and text arguments through it and name new components
// with it; they reach the project session, the runtime and the project runner only through its
// hook slots, each filled by the part that owns the service and read by the parts that need it.
// A caller always tests a slot before calling it: an empty slot is never an error at the call
// site. Everything here runs on the main thread; no lock guards the slots.

#include "System.Classes.h"

#include <QString>

#include <cstdint>
#include <functional>

class TdiCustomScripter;
class TdiVirtualMachine;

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

private:
    static inline TVdFreeNotifier *FFreeNotifier = nullptr;
};
