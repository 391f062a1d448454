#pragma once
// TVdProjectSession: one run of one project over one script runtime.
//
// It owns the runtime reference, guards against a second run starting while one is in progress
// (the run guard, the only state also touched from other threads), keeps track of every object
// the running script creates so that nothing outlives the project, forwards every log line to
// one handler, and runs the automatic walkthrough that opens and closes a list of units one
// after the other (the screen and stress tests scripts ask for).
//
// Object ownership: a component belongs to its owner. An object that is no component and that a
// factory of the library announced belongs to the script form whose code created it (the form
// whose machine runs at that moment) and is freed when that form closes; created by code of no
// tracked form, it belongs to the session. What a script constructs itself (TStringList.Create,
// TLabel.Create(nil)) is told to the session by the live-object table and belongs to the session,
// whichever form's code made it. When the session stops it stops every timer it can reach, closes
// the forms (while the runtime still holds the script's state), stops the runtime, and frees
// what it still holds that no tracked owner frees and nothing holds.

#include "System.Object.h"
#include "System.ObjectOwnership.h"
#include "System.SysUtils.h"
#include "Vd.ScriptRuntime.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <atomic>
#include <cstdint>
#include <memory>

class QTimer;
class TCommonCustomForm;

enum class TVdProjectSessionState { psCreated, psStarting, psRunning, psStopping, psStopped };

class TVdProjectSession : private IScriptObjectAccount {
public:
    // A null runtime raises EArgumentNilException "ARuntime".
    TVdProjectSession(const QString &firmGuid, const QString &projectGuid, const QString &projectName,
                      std::shared_ptr<IVdScriptRuntime> runtime);
    virtual ~TVdProjectSession();
    TVdProjectSession(const TVdProjectSession &) = delete;
    TVdProjectSession &operator=(const TVdProjectSession &) = delete;

    // Installs the object hooks, prepares the engine; psCreated → psRunning.
    void Start();
    // Stops the walkthrough, empties the hooks, stops the timers, closes the open forms (while
    // the runtime still holds the script's state), stops the runtime and releases every tracked
    // object; always ends in psStopped.
    void Stop();

    // These require psRunning ("Project session is not running").
    void LoadUnit(const QString &unitName, const QString &sourceCode, const QString &designResource);
    void Compile();
    // Through the run guard: while a run is in progress the call logs the skip and returns.
    void RunUnit(const QString &unitName);
    void RunProc(const QString &procPath);

    void SetLogHandler(TVdRuntimeLogEvent handler) { FOnLog = std::move(handler); }
    void LogMessage(const QString &message) const;

    // The run guard: 1 while a run started by this session is in progress.
    bool TryEnterRun();
    void LeaveRun();
    // The guard is held or the virtual machine executes (a main block in a modal form, an
    // event handler).
    bool IsBusy() const;

    // Object tracking (the bridge's hooks land here). Announcing an object again changes
    // nothing but, for an object that is no component, the form it belongs to.
    void RegisterObject(TObject *object);
    // A script form closes: forget it and the components it owns, free its non-components.
    void UnregisterObjectTree(TObject *object);
    // The object is being destroyed elsewhere: forget it without freeing it.
    void ForgetObject(TObject *object);
    int ObjectCount() const { return int(FRegisteredObjects.size()); }
    bool IsTracked(const TObject *object) const { return FRegisteredObjects.contains(const_cast<TObject *>(object)); }

    // The walkthrough: opens each unit, waits stepDelayMs, closes the form it opened, waits
    // again, for repeatCount laps (below 1: one lap). More than 5 laps runs quiet.
    void RunAutoWalkthrough(const QStringList &unitNames, int stepDelayMs, int repeatCount);
    // The names separated by "," (trimmed, blanks dropped; no quoting).
    void RunAutoWalkthroughCsv(const QString &unitNamesCsv, int stepDelayMs, int repeatCount);
    void StopAutoWalkthrough();
    bool WalkthroughRunning() const { return FAutoTimer != nullptr; }

    std::int64_t SessionId() const { return FSessionId; }
    QString FirmGUID() const { return FFirmGUID; }
    QString ProjectGUID() const { return FProjectGUID; }
    QString ProjectName() const { return FProjectName; }
    TVdProjectSessionState State() const { return FState; }
    QString LastRunUnitName() const { return FLastRunUnitName; }
    IVdScriptRuntime *Runtime() const { return FRuntime.get(); }

private:
    void RequireRunning() const;
    void InstallHooks();
    static void ClearHooks();
    // Closes every open tracked form, each once, running its handlers (the runtime still
    // stands); a form whose handlers refuse is released without them.
    void CloseForms();
    // Every form still standing runs its OnDestroy now, while the runtime does (once: its free
    // later runs nothing more).
    void NotifyFormsDestroying();
    // On screen and not on its way out: a form closed during the run (hidden, or freed on
    // close) is not open, nor is one never shown.
    bool IsOpen(TCommonCustomForm *form) const;
    static void ReleaseForm(TCommonCustomForm *form);
    void ReleaseAllObjects();
    // Still tracked and still the object that was tracked: whatever goes on the way (freed by its
    // owner, its parent or a container) is forgotten through the destruction hooks, so an
    // address a new object took over is never mistaken for it.
    bool Standing(TObject *object) const;
    // Keeps every timer the session can reach from firing: tracked ones and those tracked
    // components own or hold as children.
    void StopTimers();
    void Track(TObject *object);
    void ScriptObjectGiven(TObject *object) override;
    void ScriptObjectGone(const TObject *object) override;
    // Forgets an object by its address alone (it may be destroyed already).
    void ForgetAddress(const TObject *object);
    // The tracked script form whose code is executing now (the innermost one), or nullptr.
    TCommonCustomForm *FormOfRunningCode() const;
    QList<TObject *> TrackedInOrder() const;
    QList<TCommonCustomForm *> TrackedForms() const;
    void OpeningStep();
    void ClosingStep();
    void FinishWalkthrough();
    void NextStep(void (TVdProjectSession::*step)());
    template <class Run>
    void Guarded(Run run);
    void DropAutoTimer();

    std::int64_t FSessionId = 0;
    QString FFirmGUID;
    QString FProjectGUID;
    QString FProjectName;
    std::shared_ptr<IVdScriptRuntime> FRuntime;
    TVdRuntimeLogEvent FOnLog;
    TVdProjectSessionState FState = TVdProjectSessionState::psCreated;
    // Tracked objects with the order they were announced in.
    QHash<TObject *, quint64> FRegisteredObjects;
    quint64 FNextSeq = 0;
    QList<TCommonCustomForm *> FTrackedForms; // the tracked forms, in the order announced
    // Non-components and the form they belong to.
    QHash<TObject *, TCommonCustomForm *> FNonComponentOwners;
    TCommonCustomForm *FCurrentBuildForm = nullptr; // the form announced last; not owned
    std::atomic<std::int32_t> FBusy{0};

    std::unique_ptr<QTimer> FAutoTimer;
    QStringList FAutoUnits;
    int FAutoIndex = -1;
    int FAutoStepDelayMs = 0;
    std::unique_ptr<QList<TObject *>> FAutoBaselineForms;
    int FAutoBaseUnitCount = 0;
    int FAutoRepeatCount = 0;
    bool FAutoQuiet = false;
    double FAutoMemBefore = 0;
    double FAutoHeapBefore = 0;
    int FAutoObjBefore = 0;
    QString FLastRunUnitName;
};
