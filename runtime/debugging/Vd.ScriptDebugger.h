#pragma once
// TVdScriptDebugger: the runtime's debugger over the engine's own debugging support.
//
// The runtime facade owns one and forwards IVdScriptDebugger to it. It switches the engine's
// debug hooks on and off, places source-line breakpoints (moved to the nearest line with code,
// at most 20 lines away), evaluates watch expressions in the paused routine, steps, pauses and
// continues, builds a snapshot of the paused state and tells the front end once per pause.
//
// Two nested event loops run on the main thread, inside the script's call stack: the pause
// (the engine calls the debug hook until the machine may go on) and the exception hold (a
// script error while debugging keeps the run on the error until a close request, Stop or
// switching debugging off ends it). Both handle one event per turn, waiting at most 0.1 s, so
// forms keep painting and nothing spins.
//
// Line offsets: the runtime may put lines in front of a unit's text (a form unit's directive).
// The offset of each unit is kept here and applied alike to requested breakpoint lines, the
// paused line and the line of a recorded error, so the front end only ever sees its own lines.

#include "Vd.ScriptRuntime.h"

#include <QHash>
#include <QString>

#include <functional>
#include <vector>

class TVdScripter;
class TdiCustomScripter;
class TdiDirova;
class TdiVirtualMachine;
class Variant;

class TVdScriptDebugger {
public:
    using TLogEvent = std::function<void(const QString &line)>;

    // scripter outlives the debugger; log receives the debugger's run-log lines (localized).
    TVdScriptDebugger(TVdScripter *scripter, TLogEvent log);
    ~TVdScriptDebugger();
    TVdScriptDebugger(const TVdScriptDebugger &) = delete;
    TVdScriptDebugger &operator=(const TVdScriptDebugger &) = delete;

    // --- What IVdScriptDebugger forwards -------------------------------------------------------
    void SetDebugEnabled(bool enabled);
    bool DebugEnabled() const { return FDebugEnabled; }
    void SetBreakpoints(const std::vector<TVdBreakpoint> &items);
    void SetWatchExpressions(const std::vector<QString> &exprs) { FWatchExprs = exprs; }
    void EvaluateWatch(const QString &expression, QString &value, QString &error);
    void DebugContinue();
    void DebugStepInto();
    void DebugStepOver();
    void DebugPause();
    TVdDebugState GetDebugState();
    void SetOnDebugPaused(TVdDebugPausedEvent handler) { FOnDebugPaused = std::move(handler); }

    // --- What the runtime calls ----------------------------------------------------------------
    // Addresses resolved and source positions expanded in every unit, so breakpoints can be
    // placed and a pause can name its line at once. Failures cost only the debugger its lines.
    void PrepareDebugInfo();
    // The engine stopped on a breakpoint.
    void BreakpointStopped();

    // A run raised while debugging is on: records the error, tells the front end and holds the
    // run on it until released. Returns when the hold ends.
    void HandleScriptException(const QString &message);
    // Ends the hold (Stop, a close request); the recorded error stays readable until cleared.
    void ReleaseHold();
    bool Holding() const { return FExceptionPaused; }
    // Forgets the recorded error (a new run starts).
    void ClearRecordedError();
    // Ends the exception hold of every debugger: a close request must not wait behind a script
    // error the user is looking at.
    static void ReleaseAllHolds();

    // --- Texts ---------------------------------------------------------------------------------
    // One line: trimmed, cut at the engine's stack dump, line breaks and double blanks folded.
    static QString CompactErrorText(const QString &text);
    // A watch result as the front end shows it: "(empty)", 'text', (TClass) or the plain text.
    static QString FormatWatchValue(const Variant &value);
    // The unit and line a run-time error text names ("File library X:", "Source position: r,c").
    static QString ErrorUnitOf(const QString &message);
    static int ErrorLineOf(const QString &message);

private:
    void InstallPauseHandlers();
    // A line step (into or over called routines); while an error holds the run, only the
    // state is told again.
    void Step(void (TdiCustomScripter::*lineStep)());
    void DebugHook();
    void PauseChanged(TdiVirtualMachine *changed);
    void NotifyPaused(bool log);
    void EvaluateExpression(const QString &expression, QString &value, QString &error);
    // The line with code nearest to line (1-based, engine lines) within 20; 0 when none.
    static int ExecutableLineNear(TdiVirtualMachine *machine, int line);
    bool ScripterPaused() const;
    void SetScripterPaused(bool paused);
    void Log(const QString &line) const;

    TVdScripter *FScripter;
    TLogEvent FLog;
    bool FDebugEnabled = false;
    TVdDebugPausedEvent FOnDebugPaused;
    std::vector<QString> FWatchExprs;
    bool FNotifyingPause = false;
    bool FPauseLatched = false;
    bool FExceptionPaused = false;
    QString FExceptionText;
    QString FExceptionUnit;
    int FExceptionLine = 0;
};

// Handles posted events and at most one round of the event loop, waiting up to 0.1 s for one.
// False when there is no application or it is closing down.
bool VdPumpEventsOnce();
