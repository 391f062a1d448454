#pragma once
// The debugger: source-line breaks and watches, on top of the machine's instruction
// breakpoints (diBreakPoints.h) and pausing (diVirtualMachine.Debug.cpp).
//
// A source-line break belongs to a script unit and places one instruction breakpoint on the
// first instruction of its line in that unit and in every unit derived from it (the run scripts
// of forms and script-based objects); it is placed again whenever the code changes.
//
// A watch compiles a small debug script, the dialect's watch template around its expression,
// against the routine the paused machine is running: the script's main block becomes that
// routine, so the expression sees its locals and parameters, and runs on the paused frame with
// every register saved around it (CompileDebugScript, ExecuteDebugScript). In-process statements
// (InProcessExecute, the script routine Interpret) use the same two steps on their own text.

#include "diBreakPoints.h"
#include "diVariant.h"
#include "diVirtualMachine.h"

#include <QString>

#include <memory>
#include <vector>

class TdiCustomScripter;
class TdiDebugWatch;
class TdiDirova;
class TdiDirovaBreaks;
class TdiDirovaerWatch;

// The variable the watch template assigns the expression to.
inline constexpr char16_t kWatchVariableName[] = u"_TatDebugWatch_expression_";

// --- Source-line breaks ----------------------------------------------------------------------------

class TdiDirovaBreak : public IdiBreakPointOwner {
public:
    explicit TdiDirovaBreak(TdiDirovaBreaks *collection);
    // Frees its breakpoints.
    ~TdiDirovaBreak() override;

    TdiDirova *Script() const;
    int Line() const { return FLine; }
    // Places the break on the new line (nothing when it is the current one).
    void SetLine(int line);
    bool AutoDestroy() const { return FAutoDestroy; }
    void SetAutoDestroy(bool value) { FAutoDestroy = value; }
    const std::vector<TdiDirovaBreakPoint *> &BreakList() const { return FBreakList; }

    // Places the breakpoints again: in the script, then in each script derived from it.
    void UpdateBreakPoints();
    void ClearBreakPoints();
    void PlaceInScript(TdiDirova *script);
    // A run-to-line break's hit: pauses the scripter, then frees the breakpoints and the break.
    void AutoDestroyNotify(TdiVirtualMachine *machine);

    void BreakPointDestroyed(TdiDirovaBreakPoint *breakPoint) override;

private:
    TdiDirovaBreaks *FCollection;
    int FLine = -1;
    std::vector<TdiDirovaBreakPoint *> FBreakList; // not owned: the machines' collections own them
    bool FAutoDestroy = false;
};

class TdiDirovaBreaks {
public:
    explicit TdiDirovaBreaks(TdiDirova *script) : FScript(script) {}
    ~TdiDirovaBreaks();
    TdiDirovaBreaks(const TdiDirovaBreaks &) = delete;
    TdiDirovaBreaks &operator=(const TdiDirovaBreaks &) = delete;

    TdiDirova *Script() const { return FScript; }
    int Count() const { return int(FItems.size()); }
    TdiDirovaBreak *Items(int index) const { return FItems.at(std::size_t(index)).get(); }
    TdiDirovaBreak *Add();
    void Delete(TdiDirovaBreak *lineBreak);
    TdiDirovaBreak *FindByLine(int line) const;
    // Frees the line's break, or adds one on the line.
    void ToggleBreak(int line);
    // Every break placed again, in collection order.
    void UpdateAll();

private:
    TdiDirova *FScript;
    std::vector<std::unique_ptr<TdiDirovaBreak>> FItems;
};

// --- Watches -----------------------------------------------------------------------------------------

enum TWatchStatus : std::uint8_t {
    wsNotEvaluated,
    wsEvaluated,
    wsCompileError,
    wsRuntimeError,
    wsProcessNotAvailable,
};

// What the two watch flavours share: the expression and its debug script.
class TdiWatchScript {
public:
    explicit TdiWatchScript(TdiCustomScripter *scripter);
    virtual ~TdiWatchScript();
    TdiWatchScript(const TdiWatchScript &) = delete;
    TdiWatchScript &operator=(const TdiWatchScript &) = delete;

    const QString &Expression() const { return FExpression; }
    // nil once the script has been freed elsewhere.
    TdiDirova *DebugScript() const { return FDebugScript; }
    TWatchStatus WatchStatus() const { return FWatchStatus; }
    const Variant &LastResult() const { return FLastResult; }
    bool Enabled() const { return FEnabled; }
    void SetEnabled(bool value) { FEnabled = value; }

protected:
    void SetScriptSource();
    void ClearScript();

    QString FExpression;
    TdiDirova *FDebugScript = nullptr;
    TdiCustomScripter *FScripter;
    Variant FLastResult = Variant::Null();
    TWatchStatus FWatchStatus = wsNotEvaluated;
    bool FEnabled = true;

    friend void ExecuteDebugScript(TdiVirtualMachine &, TdiDirova &, TdiDirovaerWatch *, TdiDebugWatch *);
};

// A watch of the scripter: evaluated in the machine of the scripter's current script.
class TdiDirovaerWatch : public TdiWatchScript {
public:
    explicit TdiDirovaerWatch(TdiCustomScripter *scripter) : TdiWatchScript(scripter) {}
    void SetExpression(const QString &expression);
    void Reset();
    void Evaluate();
    // Never raises: the outcome is the status.
    void EvaluateInMachine(TdiVirtualMachine *machine);
};

class TdiDirovaerWatches {
public:
    explicit TdiDirovaerWatches(TdiCustomScripter *scripter) : FScripter(scripter) {}
    int Count() const { return int(FItems.size()); }
    TdiDirovaerWatch *Items(int index) const { return FItems.at(std::size_t(index)).get(); }
    TdiDirovaerWatch *Add();
    void Delete(TdiDirovaerWatch *watch);
    void EvaluateAll();

private:
    TdiCustomScripter *FScripter;
    std::vector<std::unique_ptr<TdiDirovaerWatch>> FItems;
};

class TdiDebugWatches;

// A watch of one machine.
class TdiDebugWatch : public TdiWatchScript {
public:
    explicit TdiDebugWatch(TdiDebugWatches *collection);
    TdiVirtualMachine *Machine() const;
    void SetExpression(const QString &expression);
    void Reset();
    void CompileAndEvaluate();
    void Evaluate();
    void FullEvaluate();
    bool ResultChanged() const { return FResultChanged; }
    bool AlwaysCompile() const { return FAlwaysCompile; }
    void SetAlwaysCompile(bool value) { FAlwaysCompile = value; }
    void SetLastResult(const Variant &value);

private:
    TdiDebugWatches *FCollection;
    bool FAlwaysCompile = true;
    bool FResultChanged = false;
};

class TdiDebugWatches : public TdiMachineAttachment {
public:
    explicit TdiDebugWatches(TdiVirtualMachine *machine) : FMachine(machine) {}
    TdiVirtualMachine *Machine() const { return FMachine; }
    int Count() const { return int(FItems.size()); }
    TdiDebugWatch *Items(int index) const { return FItems.at(std::size_t(index)).get(); }
    TdiDebugWatch *Add();
    void Delete(TdiDebugWatch *watch);
    void Reset();
    void Evaluate(TdiDebugWatch *watch);
    void CompileAndEvaluate(TdiDebugWatch *watch);
    void EvaluateAll();
    void CompileAndEvaluateAll();

private:
    TdiVirtualMachine *FMachine;
    std::vector<std::unique_ptr<TdiDebugWatch>> FItems;
};

// The machine's watch collection, made on first use.
TdiDebugWatches &DebugWatchesOf(TdiVirtualMachine &machine);

// --- Debug scripts -----------------------------------------------------------------------------------

// Compiles debugScript against the routine machine is running: its main block becomes that
// routine, the values the routine has on the stack above its locals keep their slots, and the
// code is bound to machine. Silent abort when no routine runs.
void CompileDebugScript(TdiVirtualMachine &machine, TdiDirova &debugScript);
// Runs a compiled debug script on machine's paused frame and puts every register back; with a
// watch, its result and status are set from the watch variable.
void ExecuteDebugScript(TdiVirtualMachine &machine, TdiDirova &debugScript, TdiDirovaerWatch *scripterWatch,
                        TdiDebugWatch *debugWatch);
// A temporary debug script of text, compiled and run in machine, then freed.
void RunInProcess(TdiVirtualMachine &machine, TdiDirova &runningScript, const QString &text);
