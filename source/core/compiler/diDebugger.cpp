// The debugger: source-line breaks, watches, debug scripts, and the script unit's side of them.

#include "diDebugger.h"

#include "diDirova.h"
#include "diErrors.h"
#include "diScripter.h"

#include "System.SysUtils.h"

#include <algorithm>

namespace {

// Puts breaks on source lines and evaluates script text inside a machine that is already running.
// A line break asks the machine of its unit, and those of the units derived from it, for
// breakpoints, and sets them anew when code becomes ready. Watches and in-process text share one
// path: CompileDebugScript compiles the text as if it stood in the paused routine, and
// ExecuteDebugScript then runs that code on the paused machine and reads the watch variable. The
// compile has to come before the first run.
int LineOf(const TSimplifiedCode *code)
{
    return int(std::uint32_t(code->vDebugInfo) & 0xFFFFF);
}

// Null when the machine's script is not a TdiDirova; callers have to test for it.
TdiDirova *ScriptOfMachine(const TdiVirtualMachine &machine)
{
    return dynamic_cast<TdiDirova *>(machine.Script());
}

[[noreturn]] void SilentAbort()
{
    throw EdiSilentAbort(QString());
}

// Moves the item out of the list before freeing it: freeing may reach back into the list.
template <typename T>
void EraseOwned(std::vector<std::unique_ptr<T>> &items, const T *item)
{
    auto it = std::find_if(items.begin(), items.end(), [item](const auto &p) { return p.get() == item; });
    if (it == items.end())
        return;
    std::unique_ptr<T> owned = std::move(*it);
    items.erase(it);
    owned.reset();
}

} // namespace

// --- TdiDirovaBreak -------------------------------------------------------------------------------

TdiDirovaBreak::TdiDirovaBreak(TdiDirovaBreaks *collection) : FCollection(collection) {}

TdiDirovaBreak::~TdiDirovaBreak()
{
    ClearBreakPoints();
}

TdiDirova *TdiDirovaBreak::Script() const
{
    return FCollection ? FCollection->Script() : nullptr;
}

void TdiDirovaBreak::SetLine(int line)
{
    if (line == FLine)
        return;
    FLine = line;
    UpdateBreakPoints();
}

void TdiDirovaBreak::UpdateBreakPoints()
{
    // Old breakpoints go first; otherwise a repeated call, such as PlaceBreaks makes, would add
    // further ones for the same line.
    ClearBreakPoints();
    TdiDirova *script = Script();
    if (!script)
        return;
    PlaceInScript(script);
    for (TdiDirova *derived : script->DerivedScripts())
        PlaceInScript(derived);
}

void TdiDirovaBreak::ClearBreakPoints()
{
    // The list shrinks on every turn, either through the callback or through pop_back, which is
    // what ends the loop.
    while (!FBreakList.empty()) {
        TdiDirovaBreakPoint *breakPoint = FBreakList.back();
        TdiVirtualMachine *machine = breakPoint->Machine();
        // Freeing it removes it from the list (BreakPointDestroyed).
        if (!machine || !machine->BreakPoints().Delete(breakPoint))
            FBreakList.pop_back();
    }
}

void TdiDirovaBreak::PlaceInScript(TdiDirova *script)
{
    // Code kept as its image gets its breaks when it is made and bound.
    if (!script->Compiled() || !script->AddressesSolved() || !script->ExpandedDebugInfo() || script->CodeInImage())
        return;
    TdiVirtualMachine *machine = script->VirtualMachine();
    if (!machine)
        return;
    // The first instruction in list order whose line equals FLine gets the breakpoint; the search
    // does not settle for a nearby line that has code.
    pSimplifiedCode instruction = script->FirstInstruction();
    while (instruction && LineOf(instruction) != FLine)
        instruction = instruction->Next;
    TdiDirovaBreakPoint *breakPoint = machine->BreakPoints().InsertNormalBreak(instruction);
    if (!breakPoint)
        return;
    // The back pointer lets BreakPointDestroyed drop the entry when the machine frees the
    // breakpoint by itself.
    breakPoint->SetNotifyBreak(this);
    FBreakList.push_back(breakPoint);
    if (FAutoDestroy)
        breakPoint->SetNotification(MakeProc<&TdiDirovaBreak::AutoDestroyNotify>(this));
}

// Runs when a run-to-line break is hit. Delete destroys this object, so it is the last statement
// and no member may be used after it.
void TdiDirovaBreak::AutoDestroyNotify(TdiVirtualMachine *machine)
{
    machine->SetPaused(true); // the scripter's pause: every machine follows
    // Frees the breakpoints (the original instruction runs next) and this break.
    FCollection->Delete(this);
}

void TdiDirovaBreak::BreakPointDestroyed(TdiDirovaBreakPoint *breakPoint)
{
    FBreakList.erase(std::remove(FBreakList.begin(), FBreakList.end(), breakPoint), FBreakList.end());
}

// --- TdiDirovaBreaks ------------------------------------------------------------------------------

TdiDirovaBreaks::~TdiDirovaBreaks()
{
    // Each break leaves the list before its destructor runs, so a call back into the list meets no
    // half-destroyed entry.
    while (!FItems.empty()) {
        std::unique_ptr<TdiDirovaBreak> last = std::move(FItems.back());
        FItems.pop_back();
    }
}

TdiDirovaBreak *TdiDirovaBreaks::Add()
{
    FItems.push_back(std::make_unique<TdiDirovaBreak>(this));
    return FItems.back().get();
}

void TdiDirovaBreaks::Delete(TdiDirovaBreak *lineBreak)
{
    EraseOwned(FItems, lineBreak);
}

TdiDirovaBreak *TdiDirovaBreaks::FindByLine(int line) const
{
    for (const auto &item : FItems) {
        if (item->Line() == line)
            return item.get();
    }
    return nullptr;
}

void TdiDirovaBreaks::ToggleBreak(int line)
{
    if (TdiDirovaBreak *found = FindByLine(line))
        Delete(found);
    else
        Add()->SetLine(line);
}

void TdiDirovaBreaks::UpdateAll()
{
    for (const auto &item : FItems)
        item->UpdateBreakPoints();
}

// --- The script unit's side ----------------------------------------------------------------------

QString TdiDirova::WatchScriptText(const QString &, const QString &) const
{
    return QString();
}

void TdiDirova::SetAddressesSolved(bool solved)
{
    FSolvedAddressing = solved;
    if (solved && FExpandedDebugInfo)
        PlaceBreaks(); // the code is ready: bound and with its lines
}

void TdiDirova::SetOriginalScript(TdiDirova *original)
{
    if (original == FOriginalScript)
        return;
    if (FOriginalScript) {
        auto &siblings = FOriginalScript->FDerivedScripts;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
    }
    // The link is changed on both sides before PlaceBreaks, which climbs FOriginalScript and
    // reaches this unit through the original's derived list.
    FOriginalScript = original;
    if (original) {
        original->FDerivedScripts.push_back(this);
        PlaceBreaks();
    }
}

void TdiDirova::PlaceBreaks()
{
    if (!FBreaks)
        return; // being destroyed
    std::vector<TdiDirova *> originals;
    // Climbs at most 64 originals, so a circle in the links cannot loop forever.
    for (TdiDirova *s = FOriginalScript; s && originals.size() < 64; s = s->FOriginalScript)
        originals.push_back(s);
    for (auto it = originals.rbegin(); it != originals.rend(); ++it) {
        if ((*it)->FBreaks)
            (*it)->FBreaks->UpdateAll();
    }
    FBreaks->UpdateAll();
}

std::unique_ptr<TdiObjects> TdiDirova::ExchangeDefInstances(std::unique_ptr<TdiObjects> instances)
{
    std::swap(FDefInstances, instances);
    return instances;
}

void TdiDirova::SetScripterPaused(TdiVirtualMachine &machine, bool paused)
{
    if (FScripter)
        FScripter->SetAllPaused(paused, &machine);
}

void TdiDirova::SetScripterRunning(TdiVirtualMachine &machine, bool running)
{
    if (FScripter && FScripter->CurrentScript() && FScripter->CurrentScript()->VirtualMachine())
        FScripter->SetRunning(running);
    else
        machine.SetRunning(running);
}

void TdiDirova::DoBreakpointStop()
{
    if (FScripter)
        FScripter->DoBreakpointStop();
}

void TdiDirova::AddRunToLineBreak(int line)
{
    TdiDirovaBreak *lineBreak = FBreaks->Add();
    // The flag has to be set before the line, because SetLine places the breakpoints and
    // PlaceInScript reads the flag at that moment.
    lineBreak->SetAutoDestroy(true);
    lineBreak->SetLine(line);
}

void TdiDirova::InProcessExecute(TdiVirtualMachine &machine, const QString &scriptText)
{
    RunInProcess(machine, *this, scriptText);
}

// --- Debug scripts -------------------------------------------------------------------------------

namespace {

const QString kDefInstancesMissing = QStringLiteral("CompileDebugScript error: FDefInstances.Count must be > 0");

std::unique_ptr<TdiObjects> CopyOfInstances(const TdiObjects &source)
{
    // New entries that point at the same instances, so the debug script gets a list of its own to
    // swap in. Entries without an instance are left out.
    auto copy = std::make_unique<TdiObjects>(source.Classes());
    for (int i = 0; i < source.Count(); ++i) {
        const TdiObject *item = source.Items(i);
        if (!item->Instance)
            continue;
        TdiObject *added = copy->Add(item->Instance, item->Name(), QString());
        added->SetClassDirect(item->diClass());
    }
    return copy;
}

// The debug script's own default instances come back however the compile ends.
struct TInstancesSwap {
    TdiDirova &script;
    std::unique_ptr<TdiObjects> kept;
    ~TInstancesSwap()
    {
        if (!kept)
            return;
        // The old list comes back first, since the internal instance has to point into it and not
        // into the copy, which is freed here.
        script.ExchangeDefInstances(std::move(kept));
        script.SetIntInstance(script.DefInstances().Count() > 0 ? script.DefInstances().Items(0) : nullptr);
    }
};

} // namespace

// Compiles the text as if it stood in the routine where the machine is paused, then re-aims the
// finished code at that machine. It fails by exception: a missing routine or main block throws the
// silent abort, an empty instance list an internal error.
void CompileDebugScript(TdiVirtualMachine &machine, TdiDirova &debugScript)
{
    const pSimplifiedCode entry = machine.PrepareInstruction();
    TdiDirova *watched = ScriptOfMachine(machine);
    if (!entry || !watched)
        SilentAbort();

    debugScript.ScriptInfo().SetRoutines(watched->ScriptInfo().Routines());
    debugScript.ScriptInfo().SetGlobals(watched->ScriptInfo().Globals());

    TInstancesSwap swap{debugScript, debugScript.ExchangeDefInstances(CopyOfInstances(watched->DefInstances()))};
    if (debugScript.DefInstances().Count() == 0)
        throw EdiInternalError(kDefInstancesMissing);
    debugScript.SetIntInstance(debugScript.DefInstances().Items(0));

    // The entry instruction carries the name of the paused routine. Making that routine the main
    // one puts its variables within reach of the text.
    TdiRoutineInfo *routine = debugScript.ScriptInfo().RoutineByName(entry->vString);
    if (!routine)
        SilentAbort();
    debugScript.SetDebugMainRoutine(routine);
    debugScript.SetCounterInit(100000);

    // The values the paused routine has above its locals keep their slots.
    const int pending = machine.StackTop() - (machine.StackBase() + entry->vInteger);
    // With base 20, 5 reserved slots and top 28 there are 3 values above the locals, so #stack1 to
    // #stack3 are declared before the text's own variables. Zero or less declares none.
    for (int i = 1; i <= pending; ++i)
        routine->DeclareVariable(QStringLiteral("#stack") + QString::number(i), -1, -1, moNone);

    debugScript.Compile();
    if (!routine->DeclarationInstruction)
        SilentAbort(); // the text had no main block
    // The debug code allocates only what lies beyond the paused frame.
    routine->DeclarationInstruction->vInteger -= entry->vInteger;

    TdiVirtualMachine *own = debugScript.VirtualMachine();
    if (own) {
        own->SolveAbsoluteAddressing();
        debugScript.ExpandDebugInfo(false);
    }
    for (pSimplifiedCode code = debugScript.FirstInstruction(); code; code = code->Next) {
        // Handlers come from the paused machine, so that the code works on its state and not on
        // that of the debug unit's machine.
        code->Compute = machine.ComputeProc(code->OpCode);
        // A call bound to the unit's own machine would run there, away from the paused frame;
        // calls bound to anything else stay as they are.
        if ((code->OpCode == inCallProc || code->OpCode == inCallClassProc) && own && code->vProc.Data == own)
            code->vProc.Data = &machine;
        if (code == debugScript.LastInstruction())
            break;
    }
}

void ExecuteDebugScript(TdiVirtualMachine &machine, TdiDirova &debugScript, TdiDirovaerWatch *scripterWatch,
                        TdiDebugWatch *debugWatch)
{
    if (!debugScript.FirstInstruction())
        RaiseInternalError(QStringLiteral("Debugger script not compiled"));
    TdiRoutineInfo *routine = debugScript.DebugMainRoutine();
    // What is left after CompileDebugScript took off the paused frame: if the compile counted 9
    // slots and the frame already has 5, 4 more are reserved.
    const int reserved = routine && routine->DeclarationInstruction ? routine->DeclarationInstruction->vInteger : 0;
    // The debug script's own globals lie in slots of the running frame: they are put back.
    const TdiDirova *watched = ScriptOfMachine(machine);
    const int globalLow = watched ? watched->GlobalCount() : 0;
    const int globalHigh = debugScript.GlobalCount();

    // Handed to the machine as a callback and not run after the call, because the watch variable
    // may lie in one of the global slots that get their old values back.
    auto readWatch = [&] {
        if (!scripterWatch && !debugWatch)
            return;
        int index = -1;
        // A global's index is used as the stack slot itself, a local's is added to the frame base:
        // with base 20 and index 3 the value is in slot 23. If neither is found, the index stays
        // -1 and the watch gets wsRuntimeError.
        if (const TdiVariableInfo *v = debugScript.ScriptInfo().Globals().FindByName(kWatchVariableName))
            index = v->VarIndex();
        else if (const TdiVariableInfo *local = routine ? routine->VariableByName(kWatchVariableName) : nullptr)
            index = machine.StackBase() + local->VarIndex();
        const bool found = index >= 0 && index < TdiVirtualMachine::kStackSize;
        const Variant value = found ? Variant(machine.StackSlot(index).Deref()) : Variant::Null();
        if (scripterWatch) {
            scripterWatch->FLastResult = value;
            scripterWatch->FWatchStatus = found ? wsEvaluated : wsRuntimeError;
        } else {
            // A debug watch keeps its former result when the variable is not found, while a
            // scripter watch gets Null.
            if (found)
                debugWatch->SetLastResult(value);
            debugWatch->FWatchStatus = found ? wsEvaluated : wsRuntimeError;
        }
    };
    machine.ExecuteDebugCode(debugScript.FirstInstruction(), reserved, globalLow, globalHigh, readWatch);
}

void RunInProcess(TdiVirtualMachine &machine, TdiDirova &runningScript, const QString &text)
{
    TdiCustomScripter *scripter = runningScript.Scripter();
    if (!scripter)
        RaiseInternalError(QStringLiteral("Script is not running for debug"));
    TdiDirova *script = scripter->Scripts().Add();
    // Frees the temporary unit also when compiling or running throws; its index is looked up only
    // then, as the list may have changed meanwhile.
    struct TFree {
        TdiCustomScripter *scripter;
        TdiDirova *script;
        ~TFree() { scripter->Scripts().Delete(scripter->Scripts().IndexOf(script)); }
    } freeScript{scripter, script};
    script->SetIsDebugScript(true);
    script->SetSourceText(text);
    CompileDebugScript(machine, *script);
    ExecuteDebugScript(machine, *script, nullptr, nullptr);
}

// --- Watches -------------------------------------------------------------------------------------

TdiWatchScript::TdiWatchScript(TdiCustomScripter *scripter) : FScripter(scripter)
{
    if (!scripter)
        return;
    FDebugScript = scripter->Scripts().Add();
    FDebugScript->SetIsDebugScript(true);
    // The scripter's list holds the unit and may free it before the watch goes; the callback
    // clears the pointer then.
    FDebugScript->OnDestroy = [this](TdiDirova *) { FDebugScript = nullptr; };
}

TdiWatchScript::~TdiWatchScript()
{
    if (!FDebugScript)
        return;
    // The callback holds a pointer to this watch, so it is cut off before the unit can outlive it.
    FDebugScript->OnDestroy = nullptr;
    // While the scripter goes, it frees its units itself.
    if (FScripter && !FScripter->Destroying())
        FScripter->Scripts().Delete(FScripter->Scripts().IndexOf(FDebugScript));
}

void TdiWatchScript::SetScriptSource()
{
    if (FDebugScript)
        FDebugScript->SetSourceText(FDebugScript->WatchScriptText(QString::fromUtf16(kWatchVariableName), FExpression));
}

void TdiWatchScript::ClearScript()
{
    if (FDebugScript)
        FDebugScript->Clear();
}

void TdiDirovaerWatch::SetExpression(const QString &expression)
{
    if (expression == FExpression)
        return;
    // Reset drops the code and result of the old expression; the source is set last, as it is
    // built from FExpression.
    Reset();
    FExpression = expression;
    SetScriptSource();
}

void TdiDirovaerWatch::Reset()
{
    ClearScript();
    FLastResult = Variant::Null();
    FWatchStatus = wsNotEvaluated;
}

void TdiDirovaerWatch::Evaluate()
{
    Reset();
    TdiDirova *current = FScripter ? FScripter->CurrentScript() : nullptr;
    if (current && current->VirtualMachine())
        EvaluateInMachine(current->VirtualMachine());
}

void TdiDirovaerWatch::EvaluateInMachine(TdiVirtualMachine *machine)
{
    // Reset clears the compiled code, so this kind of watch compiles anew on each evaluation; a
    // disabled one stops right after it.
    Reset();
    if (!FEnabled)
        return;
    if (!machine || !machine->Running()) {
        FWatchStatus = wsProcessNotAvailable;
        return;
    }
    try {
        if (!FDebugScript)
            SilentAbort(); // freed elsewhere: nothing to compile
        CompileDebugScript(*machine, *FDebugScript);
    } catch (...) {
        FWatchStatus = wsCompileError;
        return;
    }
    // A block of its own, so that a failing run is told apart from a failing compile. Success is
    // set by the callback in ExecuteDebugScript.
    try {
        ExecuteDebugScript(*machine, *FDebugScript, this, nullptr);
    } catch (...) {
        FWatchStatus = wsRuntimeError;
    }
}

TdiDirovaerWatch *TdiDirovaerWatches::Add()
{
    FItems.push_back(std::make_unique<TdiDirovaerWatch>(FScripter));
    return FItems.back().get();
}

void TdiDirovaerWatches::Delete(TdiDirovaerWatch *watch)
{
    EraseOwned(FItems, watch);
}

void TdiDirovaerWatches::EvaluateAll()
{
    for (const auto &item : FItems)
        item->Evaluate();
}

// The scripter is found through the machine's script, so a collection needs a machine; if that
// script is not a TdiDirova, the watch gets no debug unit.
TdiDebugWatch::TdiDebugWatch(TdiDebugWatches *collection)
    : TdiWatchScript(collection && ScriptOfMachine(*collection->Machine()) ? ScriptOfMachine(*collection->Machine())->Scripter()
                                                                           : nullptr),
      FCollection(collection)
{
}

TdiVirtualMachine *TdiDebugWatch::Machine() const
{
    return FCollection ? FCollection->Machine() : nullptr;
}

void TdiDebugWatch::SetExpression(const QString &expression)
{
    if (expression == FExpression)
        return;
    // The last result is kept here, unlike in TdiDirovaerWatch. The status makes
    // TdiDebugWatches::Evaluate compile the new text next time.
    FExpression = expression;
    SetScriptSource();
    FWatchStatus = wsNotEvaluated;
}

void TdiDebugWatch::Reset()
{
    ClearScript();
    SetLastResult(Variant::Null());
    FWatchStatus = wsNotEvaluated;
}

void TdiDebugWatch::CompileAndEvaluate()
{
    FWatchStatus = wsNotEvaluated;
    try {
        TdiVirtualMachine *machine = Machine();
        if (!machine || !machine->Running() || !FDebugScript)
            SilentAbort();
        CompileDebugScript(*machine, *FDebugScript);
    } catch (...) {
        FWatchStatus = wsCompileError;
        return;
    }
    Evaluate();
}

void TdiDebugWatch::Evaluate()
{
    FWatchStatus = wsNotEvaluated;
    try {
        TdiVirtualMachine *machine = Machine();
        if (!machine || !machine->Running() || !FDebugScript)
            SilentAbort();
        ExecuteDebugScript(*machine, *FDebugScript, nullptr, this);
    } catch (...) {
        FWatchStatus = wsRuntimeError;
    }
}

void TdiDebugWatch::FullEvaluate()
{
    if (FCollection)
        FCollection->Evaluate(this);
}

void TdiDebugWatch::SetLastResult(const Variant &value)
{
    // Types are compared first: the number 1 after the text "1" counts as a change even if the two
    // would compare equal.
    bool same = value.VType() == FLastResult.VType();
    if (same) {
        try {
            same = VarEquals(value, FLastResult);
        } catch (...) {
            same = false; // values that do not compare count as changed
        }
    }
    FResultChanged = !same;
    if (!same)
        FLastResult = value;
}

TdiDebugWatch *TdiDebugWatches::Add()
{
    FItems.push_back(std::make_unique<TdiDebugWatch>(this));
    return FItems.back().get();
}

void TdiDebugWatches::Delete(TdiDebugWatch *watch)
{
    EraseOwned(FItems, watch);
}

void TdiDebugWatches::Reset()
{
    for (const auto &item : FItems)
        item->Reset();
}

void TdiDebugWatches::Evaluate(TdiDebugWatch *watch)
{
    if (!watch->Enabled() || watch->Expression().isEmpty())
        return;
    // A watch that is not evaluated yet, or that asks for it, is compiled; otherwise the code at
    // hand is run again.
    if (watch->AlwaysCompile() || watch->WatchStatus() == wsNotEvaluated)
        watch->CompileAndEvaluate();
    else
        watch->Evaluate();
}

void TdiDebugWatches::CompileAndEvaluate(TdiDebugWatch *watch)
{
    if (watch->Enabled() && !watch->Expression().isEmpty())
        watch->CompileAndEvaluate();
}

void TdiDebugWatches::EvaluateAll()
{
    for (const auto &item : FItems)
        Evaluate(item.get());
}

void TdiDebugWatches::CompileAndEvaluateAll()
{
    for (const auto &item : FItems)
        CompileAndEvaluate(item.get());
}

TdiDebugWatches &DebugWatchesOf(TdiVirtualMachine &machine)
{
    // The collection is made on first use and then belongs to the machine. The cast holds only
    // while nothing but a TdiDebugWatches is put in that place.
    if (!machine.DebugWatches())
        machine.SetDebugWatches(std::make_unique<TdiDebugWatches>(&machine));
    return static_cast<TdiDebugWatches &>(*machine.DebugWatches());
}
