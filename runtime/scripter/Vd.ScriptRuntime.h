#pragma once
// The interfaces through which the project host drives the script engine and its debugger.

#include <QString>

#include <functional>
#include <vector>

// One line of the run log.
using TVdRuntimeLogEvent = std::function<void(const QString &message)>;

class IVdScriptRuntime {
public:
    virtual ~IVdScriptRuntime() = default;

    // Registers the script API and installs the runtime's hooks.
    virtual void Prepare() = 0;
    // Adds or replaces one unit; design is its form text (empty for a unit without a form).
    virtual void AddUnit(const QString &unitName, const QString &sourceCode, const QString &designResource) = 0;
    // Compiles form and class units, then "Main"; raises once, listing every unit that failed.
    virtual void Compile() = 0;
    // Runs a unit's main block, compiling it first when needed.
    virtual void RunUnit(const QString &unitName) = 0;
    // Runs one routine, "Unit.Routine"; never raises.
    virtual void RunProc(const QString &procPath) = 0;
    // Clears the hooks, halts the engine and clears the scripter.
    virtual void Stop() = 0;
    virtual bool IsRunning() const = 0;
    virtual void SetLogHandler(TVdRuntimeLogEvent handler) = 0;
    virtual void ExportApiJSON(const QString &fileName) = 0;
};

struct TVdBreakpoint {
    QString UnitName;
    int Line = 0; // 1-based
};

struct TVdDebugFrame {
    QString UnitName;
    int Line = 0;
    QString Routine;
};

struct TVdWatchValue {
    QString Expression;
    QString Value;
    QString Error;
};

struct TVdDebugState {
    bool Paused = false;
    bool Running = false;
    QString UnitName;
    int Line = 0;
    QString ExceptionText;
    std::vector<TVdDebugFrame> Stack;
    std::vector<TVdWatchValue> Watches;
};

using TVdDebugPausedEvent = std::function<void(const TVdDebugState &state)>;

class IVdScriptDebugger {
public:
    virtual ~IVdScriptDebugger() = default;

    virtual void SetDebugEnabled(bool enabled) = 0;
    virtual void SetBreakpoints(const std::vector<TVdBreakpoint> &items) = 0;
    virtual void SetWatchExpressions(const std::vector<QString> &exprs) = 0;
    virtual void EvaluateWatch(const QString &expression, QString &value, QString &error) = 0;
    virtual void DebugContinue() = 0;
    virtual void DebugStepInto() = 0;
    virtual void DebugStepOver() = 0;
    virtual void DebugPause() = 0;
    virtual TVdDebugState GetDebugState() = 0;
    virtual void SetOnDebugPaused(TVdDebugPausedEvent handler) = 0;
};
