#pragma once
// TVdEngineScriptRuntime: the one object through which the project host drives the engine.
//
// It owns one scripter and around it: prepares it (the runtime's hooks into the bridge and a
// global object "Self"), adds project units with their texts prepared and their dialect chosen,
// compiles them in a fixed order and explains compile errors, runs a unit's main block or one
// routine, stops the engine, and writes every event of its own as a run-log line with engine
// stack dumps cut out.
//
// Ownership: make it with Create(). The last reference may go while a native call of its machine
// is still on the stack (a script that closes its own project); the runtime then halts the
// engine and is freed on a later turn of the event loop, once the machine has returned. The
// hooks hold it only weakly, and strongly for the length of one call.
//
// Files: Vd.EngineScriptRuntime.cpp (life cycle, units, compile and run, log),
// Vd.EngineScriptRuntime.Hooks.cpp (the bridge hooks, the script form and machine classes),
// Vd.EngineScriptRuntime.UnitText.cpp (unit text preparation).

#include "FMX.ScriptForm.h"
#include "FMX.ScripterMachine.h"
#include "Vd.ScriptDebugger.h"
#include "Vd.ScriptRuntime.h"
#include "Vd.Scripter.h"

#include <QHash>

#include <memory>

class TVdEngineScriptRuntime : public IVdScriptRuntime,
                               public IVdScriptDebugger,
                               public std::enable_shared_from_this<TVdEngineScriptRuntime> {
public:
    static std::shared_ptr<TVdEngineScriptRuntime> Create();
    ~TVdEngineScriptRuntime() override;

    // IVdScriptRuntime
    void Prepare() override;
    void AddUnit(const QString &unitName, const QString &sourceCode, const QString &designResource) override;
    void Compile() override;
    void RunUnit(const QString &unitName) override;
    void RunProc(const QString &procPath) override;
    void Stop() override;
    bool IsRunning() const override;
    void SetLogHandler(TVdRuntimeLogEvent handler) override { FOnLog = std::move(handler); }
    void ExportApiJSON(const QString &fileName) override;

    // IVdScriptDebugger: the runtime's debugger (Vd.ScriptDebugger) does the work.
    void SetDebugEnabled(bool enabled) override { FDebugger->SetDebugEnabled(enabled); }
    void SetBreakpoints(const std::vector<TVdBreakpoint> &items) override { FDebugger->SetBreakpoints(items); }
    void SetWatchExpressions(const std::vector<QString> &exprs) override { FDebugger->SetWatchExpressions(exprs); }
    void EvaluateWatch(const QString &expression, QString &value, QString &error) override
    {
        FDebugger->EvaluateWatch(expression, value, error);
    }
    void DebugContinue() override { FDebugger->DebugContinue(); }
    void DebugStepInto() override { FDebugger->DebugStepInto(); }
    void DebugStepOver() override { FDebugger->DebugStepOver(); }
    void DebugPause() override { FDebugger->DebugPause(); }
    TVdDebugState GetDebugState() override { return FDebugger->GetDebugState(); }
    void SetOnDebugPaused(TVdDebugPausedEvent handler) override { FDebugger->SetOnDebugPaused(std::move(handler)); }

    TVdScripter *Scripter() const { return FScripter.get(); }

    // Hands the memory a closed project left free back to the system: the engine's free
    // compile memory and the heap's free pages. A large unit's compile otherwise keeps its
    // hundreds of megabytes for the rest of the process. Main thread.
    static void GiveMemoryBack();

    // --- The runtime hooks (Vd.EngineScriptRuntime.Hooks.cpp) ---------------------------------
    // "[Script] " + text to the run log.
    void HandleScriptLog(const QString &text);
    void HandleRunUnit(const QString &unitName);
    // The form (when named), the form under name, and its named components become script objects.
    void HandleExposeForm(TComponent *form, const QString &name);
    // Blocks the calling thread; nothing is processed meanwhile.
    static void HandleSleep(int milliseconds);
    // Asks the question through the dialog service, then calls the yes or the no routine.
    void HandleVandrelAskAndCall(const QString &askStr, const QString &yesProc, const QString &noProc);
    // "Unit.Routine", or a routine of the first unit that declares it; runs it without arguments.
    void CallRoutineByName(const QString &path);

    // A reported position on a blank line moves to the line above when that one is not blank:
    // the engine places an error at the end of a statement on the next line.
    static QString AdjustErrorPosition(const QString &message, const QString &unitSource);
    // Everything from "Stack content is:" up to "Source position:" replaced by " [REDACTED].".
    static QString RedactStackDump(const QString &line);

protected:
    TVdEngineScriptRuntime();

private:
    void EmitLog(const QString &line) const;
    void InstallHooks();
    void ClearHooks();
    TdiDirova *FindUnit(const QString &unitName) const;
    // The unit a compile error's text names ("Unit X: ..."), else fallback.
    const TdiDirova *UnitNamedIn(const QString &message, const TdiDirova *fallback) const;
    // The unit's text as the project wrote it (line breaks unified), whose lines and columns the
    // unit's positions count: errors quote their line from it.
    QString WrittenTextOf(const TdiDirova *unit) const;

    std::unique_ptr<TVdScripter> FScripter;
    TVdRuntimeLogEvent FOnLog;
    std::unique_ptr<TVdScriptDebugger> FDebugger;
    // Set by Stop, cleared by Prepare: an answer or call that comes later does nothing.
    bool FStopped = false;
    TComponent *FSelf = nullptr; // the global object "Self"
    // By upper-cased unit name, for the units whose prepared text differs from the written one.
    QHash<QString, QString> FWrittenTexts;
};

// The form class of every script-defined form: controls created with the form as owner but no
// parent are shown on it when it shows.
class TVdLifecycleScriptForm : public TScriptForm {
    Q_OBJECT
public:
    using TScriptForm::TScriptForm;
    QString ClassName() const override { return QStringLiteral("TVdLifecycleScriptForm"); }

    // Owned controls without a parent get the form as parent and are made visible and opaque
    // and brought to the front. Controls that already have a parent are left as they are, so a
    // control the script hid stays hidden.
    void AdoptOwnedControls();

    // A form made with a script class's constructor is the project's, like one made through
    // the forms API: once its design is read it is announced to the object tracking, so the
    // project's close frees it whatever its owner.
    void LoadFromScript(TdiVirtualMachine *machine) override;

    static const TComponentClass &FormClass();

protected:
    void DoShow() override;
    void DoClose(TCloseAction &action) override;
};

// The machine class of every script: its text input goes through the dialog service.
class TVdScripterMachine : public TScripterMachine {
public:
    using TScripterMachine::TScripterMachine;
    bool InputQueryHook(const QString &caption, const QString &prompt, QString &value) override;
};
