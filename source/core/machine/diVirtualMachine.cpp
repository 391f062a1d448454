// The virtual machine: state, runs, the execution loop, runtime errors and halting.

#include "diVirtualMachine.h"

#include "diConvert.h"
#include "diNativeStack.h"

#include <QStringList>
#include <algorithm>
#include <cstdint>
#include <exception>
#include <new>

namespace {

// The lowest native stack address a run or a call may start at on this thread. Runs nest on the
// native stack where the machine's own limits do not see them: a script class whose main block
// creates an object of its own class starts a run of a new unit for each object, and native
// routines call back into script. What lies below the mark is kept for the work one level does.
std::uintptr_t NativeStackMark()
{
    thread_local const std::uintptr_t mark = [] {
        const TNativeStackBounds stack = CurrentThreadStackBounds();
        if (!stack.Known())
            return std::uintptr_t(0);
        const std::size_t size = stack.High - stack.Low;
        const std::size_t reserve = std::max<std::size_t>(size / 8, 256 * 1024);
        return size > reserve ? stack.Low + reserve : std::uintptr_t(0);
    }();
    return mark;
}

} // namespace

namespace {

// Runs in progress on this thread, over all machines: a run that starts a run (a script class
// creating its own class, a native routine calling back into script) nests on the native stack.
thread_local int t_runDepth = 0;

struct TRunDepth {
    TRunDepth()
    {
        if (t_runDepth >= TdiVirtualMachine::kMaxRunNesting)
            throw EdiStackOverflow(QStringLiteral("Stack overflow"));
        ++t_runDepth;
    }
    ~TRunDepth() { --t_runDepth; }
    TRunDepth(const TRunDepth &) = delete;
    TRunDepth &operator=(const TRunDepth &) = delete;
};

} // namespace

void TdiVirtualMachine::CheckNativeStack()
{
    char probe = 0;
    if (reinterpret_cast<std::uintptr_t>(&probe) < NativeStackMark()) [[unlikely]]
        StackOverflow();
}

void IdiScriptHost::RuntimeError(TdiVirtualMachine &, const QString &msg, int row, int col)
{
    throw EdiDirovaerRuntime(nullptr, row, col, msg);
}

TdiVirtualMachine::TdiVirtualMachine(IdiScriptHost *script)
    : FScript(script), FBreakPoints(std::make_unique<TdiDirovaBreakPoints>(this))
{
    FillComputeProcs();
    FFastSolving = true;
    FStopInstruction = nullptr;
    for (const TGenericProc &proc : FComputeProcs)
        Q_ASSERT(proc.Code);
}

TdiVirtualMachine::~TdiVirtualMachine()
{
    Clear();
    DestroyStack();
    FDebugWatches.reset();
    FBreakPoints.reset();
}

void TdiVirtualMachine::Clear()
{
    FBreakPoints->Clear();
    SetLevel(0);
    FRunning = false;
    // Every instruction pointer goes: the unit frees or replaces its code after clearing its
    // machine, and a failed run leaves them on the instruction that failed.
    FCurrentInstruction = FNextInstruction = FStopInstruction = nullptr;
    if (FInlineFrames)
        SetPrepare(nullptr);
    FMainBegin = nullptr;
    FInitialized = false;
    FInTryExcept = 0;
    FInitialStackTop = 0;
    FStackTop = 0;
    FTempStackTop = 0;
    ClearStackAbove(0);
    for (Variant &slot : FTempStack)
        slot.Clear();
}

void TdiVirtualMachine::StackOverflow()
{
    throw EdiStackOverflow(QStringLiteral("Stack overflow"));
}

void TdiVirtualMachine::StackUnderflow() const
{
    RaiseInternalError(QStringLiteral("Stack underflow"));
}

void TdiVirtualMachine::BadSlot(int index) const
{
    if (index >= kStackSize)
        StackOverflow();
    RaiseInternalError(QStringLiteral("Invalid stack slot %1").arg(index));
}

// --- Running -------------------------------------------------------------------------------------

Variant TdiVirtualMachine::Execute()
{
    return Run(QString(), nullptr, 0, false);
}

Variant TdiVirtualMachine::Execute(const Variant &input)
{
    return ExecuteSubroutine(QString(), input);
}

Variant TdiVirtualMachine::ExecuteSubroutine(const QString &label)
{
    return Run(label, nullptr, 0, false);
}

Variant TdiVirtualMachine::ExecuteSubroutine(const QString &label, const Variant &input)
{
    const Variant &value = input.Deref();
    if (value.IsNull())
        return Run(label, nullptr, 0, false);
    if (value.IsArray()) {
        std::vector<Variant> args;
        const std::int32_t low = value.ArrayLowBound(1), high = value.ArrayHighBound(1);
        for (std::int32_t i = low; i <= high; ++i)
            args.push_back(value.ArrayElement(&i));
        return Run(label, args.data(), int(args.size()), false);
    }
    Variant single = value;
    return Run(label, &single, 1, false);
}

Variant TdiVirtualMachine::ExecuteSubroutine(const QString &label, const std::vector<TVarRec> &input)
{
    std::vector<Variant> args;
    args.reserve(input.size());
    for (const TVarRec &rec : input)
        args.push_back(VarRecToVariant(rec));
    Variant result = ExecuteSubroutineByName(label, args);
    for (std::size_t i = 0; i < input.size(); ++i) {
        if (input[i].VType == TVarRec::vtVariant && input[i].VVariant)
            *input[i].VVariant = args[i];
    }
    return result;
}

Variant TdiVirtualMachine::ExecuteSubroutineByName(const QString &label, std::vector<Variant> &args)
{
    return Run(label, args.data(), int(args.size()), true);
}

int TdiVirtualMachine::GlobalSlotCount() const
{
    return std::max(FScript->GlobalCount(), FInitialized ? FInitialStackTop : 0);
}

Variant TdiVirtualMachine::Run(const QString &label, Variant *args, int count, bool byName)
{
    CheckNativeStack();
    EnsureStack();
    const TRunDepth depth;
    FScript->DoBeforeExecute(*this, label);
    CheckNotHalting();
    TdiRunWatch::ThrowIfStopping();
    if (t_runDepth == 1)
        TdiRunWatch::NoteRunStart();
    if (!FScript->IsCompiled())
        FScript->Compile();
    FScript->MakeCode();
    if (!FScript->AddressesSolved())
        SolveAbsoluteAddressing();
    if (!FScript->DebugInfoExpanded())
        FScript->ExpandDebugInfo();
    if (!label.isEmpty() && !FScript->HasRoutine(label))
        RuntimeError(QStringLiteral("Subroutine '%1' does not exist in script").arg(label));

    FLastExceptionMessage.clear();
    FLastExceptionClassName.clear();
    FLastExceptionHelpContext = FLastExceptionLine = FLastExceptionCol = 0;

    const pSimplifiedCode savedNext = FNextInstruction;
    // A native handler that runs script on its own machine reads its arguments, its index
    // values and its instruction (argument count, member name) again afterwards.
    const pSimplifiedCode savedCurrent = FCurrentInstruction;
    const int savedInputArgBase = FCurrentInputArgBase;
    const int savedArrayIndexBase = FCurrentArrayIndexBase;
    const int savedOutputBase = FOutputBase;
    const int savedOutputArgIndex = FCurrentOutputArgIndex;
    const bool anyRunning = FRunning || FScript->IsAnyScriptRunning();
    const bool reentrant = PrepareInstruction() != nullptr;
    FRunning = true;
    void *previousScript = FScript->SwapCurrentScript(FScript->ScriptIdentity());
    int savedTop = FStackTop;
    const bool preventInit = FScript->PreventStackInitialization();

    auto finish = [&](bool normal) {
        if (reentrant) {
            FNextInstruction = savedNext;
            FStackTop = savedTop;
            if (!FHalted) // a halt keeps the instruction cleared, which ends the loops around
                FCurrentInstruction = savedCurrent;
            FCurrentInputArgBase = savedInputArgBase;
            FCurrentArrayIndexBase = savedArrayIndexBase;
            FOutputBase = savedOutputBase;
            FCurrentOutputArgIndex = savedOutputArgIndex;
        } else {
            FNextInstruction = nullptr;
            FStackTop = savedTop;
            if (!preventInit)
                ClearStackAbove(GlobalSlotCount());
            FRunning = false;
            DoRunningChanged();
        }
        if (!anyRunning) {
            FPaused = false;
            FAutoPause = false; // no step outlives the run it was taken in
        }
        FScript->SwapCurrentScript(previousScript);
        // A top-level run always ends the halt it may have started, also when the unwinding
        // failed: otherwise the machine would refuse every later run.
        if (normal || !reentrant)
            FHalted = false;
    };

    Variant result = Variant::Null();
    try {
        if (reentrant) {
            // Above the interrupted native call, so its arguments and locals stay intact.
            FStackTop = FOutputBase;
        } else {
            DoRunningChanged();
            if (!preventInit)
                ClearStackAbove(GlobalSlotCount());
            if (FInitialized) {
                FStackTop = savedTop = FInitialStackTop;
                FNextInstruction = FMainBegin;
            } else {
                FStackTop = savedTop = 0;
                InitializeGlobals();
                savedTop = FStackTop;
            }
        }

        const pSimplifiedCode entry = label.isEmpty() ? FMainBegin : EntryPoint(label);
        if (!FScript->FirstInstruction()) {
            result = Variant::Null();
        } else if (!entry) {
            result = Variant();
        } else {
            if (entry->OpCode != inPrepare)
                RuntimeError(QStringLiteral("Invalid subroutine call. Entry point should be a \"Prepare\" instruction"));
            // A routine takes the first inputs, as many as it declares (sender first): the frame
            // is the top of the stack, so inputs past its parameters are never pushed. Missing
            // inputs are Null rather than whatever lies below the frame.
            const int params = label.isEmpty() ? -1 : FScript->ParameterCount(label);
            const int given = params >= 0 ? std::min(count, params) : count;
            int pushed = 0;
            for (; pushed < given; ++pushed)
                Push(byName && FScript->IsVarParameter(label, pushed) ? VariantByRef(&args[pushed]) : args[pushed]);
            for (; pushed < params; ++pushed)
                Push(Variant::Null());
            const int frameBase = FStackTop;
            FCurrentInstruction = entry;
            const int left = InternalExecute(pushed);
            const int outputs = left - entry->vInteger;
            const int first = frameBase + entry->vInteger;
            if (outputs == 1) {
                result = Slot(first).Deref();
            } else if (outputs > 1) {
                result = Variant::Array(0, outputs - 1);
                for (int i = 0; i < outputs; ++i)
                    result.ArraySetItem(i, Slot(first + i).Deref());
            }
            Drop(pushed);
        }
    } catch (...) {
        finish(false);
        throw;
    }
    finish(true);
    return result;
}

pSimplifiedCode TdiVirtualMachine::EntryPoint(const QString &label)
{
    if (const pSimplifiedCode entry = FScript->RoutineEntry(label);
        entry && entry->OpCode == inPrepare && SameText(entry->vString, label))
        return entry;
    for (pSimplifiedCode code = FScript->FirstInstruction(); code; code = code->Next) {
        if (code->OpCode == inPrepare && SameText(code->vString, label))
            return code;
    }
    RuntimeError(QStringLiteral("Subroutine '%1' does not exist in script").arg(label));
}

void TdiVirtualMachine::InitializeGlobals(bool callBeforeExecute)
{
    EnsureStack();
    if (!FScript->IsCompiled() || PrepareInstruction())
        return;
    if (callBeforeExecute)
        FScript->DoBeforeExecute(*this, QString());
    CheckNotHalting();
    FScript->MakeCode();
    if (!FScript->AddressesSolved())
        SolveAbsoluteAddressing();
    if (!FScript->DebugInfoExpanded())
        FScript->ExpandDebugInfo();
    FStackTop = 0;
    pSimplifiedCode code = FScript->FirstInstruction();
    try {
        // No frame, no pause and no step: a breakpoint on an initialiser's line is passed by
        // (its instruction's Next is the original's copy) and waits for a later run of that
        // line's code, if any. The step budget, the exec hook and Halt reach the global
        // initialisation as any other code (a stored image may hold a loop there).
        while (code && code->OpCode != inPrepare) {
            if (code->OpCode == inBreakPoint) {
                code = code->Next;
                continue;
            }
            FCurrentInstruction = code;
            FNextInstruction = code->Next;
            code->Compute.Code(code->Compute.Data, this);
            if (FCallExecHookEvent && OnExecHook)
                OnExecHook(this);
            code = FNextInstruction;
        }
        if (FHalted) {
            FStackTop = 0;
            return; // halted: the next run initialises again
        }
    } catch (const Exception &e) {
        FormatRuntimeError(e);
        throw;
    } catch (const std::bad_alloc &) {
        const EOutOfMemory e(QStringLiteral("Out of memory"));
        FormatRuntimeError(e);
        throw e;
    }
    FMainBegin = code;
    FInitialStackTop = FStackTop;
    FInitialized = true;
}

void TdiVirtualMachine::WatchExpired()
{
    const int savedOutput = FOutputBase;
    FOutputBase = FStackTop;
    FWatchCountdown = TdiRunWatch::kStride; // also when the watch raises
    try {
        FWatchCountdown = TdiRunWatch::Expired();
    } catch (...) {
        FOutputBase = savedOutput;
        throw;
    }
    FOutputBase = savedOutput;
}

void TdiVirtualMachine::AttendWatch()
{
    TdiRunWatch::ThrowIfStopping();
    if (TdiRunWatch::TakeCheck())
        FWatchCountdown = 0;
}

void TdiVirtualMachine::CheckNotHalting() const
{
    if (FHalted)
        throw EdiDirovaerFatal(QStringLiteral(
            "Script execution is being halted. A new execution can only start after the current execution finishes."));
}

void TdiVirtualMachine::Halt()
{
    FCurrentInstruction = nullptr;
    FNextInstruction = nullptr;
    FHalted = FRunning;
    FPaused = false;
    FAutoPause = false; // the finally parts a halt still runs take no pending step
}

void TdiVirtualMachine::SetRunning(bool value)
{
    if (!value) {
        if (FRunning)
            Halt();
    } else if (!FRunning) {
        Execute();
    }
}

void TdiVirtualMachine::DoRunningChanged()
{
    if (OnRunningChanged)
        OnRunningChanged(this);
    if (!FScript->IsDebugScript())
        FScript->CheckRunningChanged();
}

// --- The execution loop --------------------------------------------------------------------------

int TdiVirtualMachine::InternalExecute(int argCount)
{
    if (Level() >= kMaxNesting)
        StackOverflow();
    CheckNativeStack();
    const TSavedFrame saved{FStackBase, FInputBase, FOutputBase, FInputOffset, FOutputOffset,
                            FCurrentInputArgBase, FCurrentArrayIndexBase, FCurrentOutputArgIndex,
                            FStackTop, FNextInstruction};
    if (!FInlineFrames)
        MakeInlineFrames();
    const pSimplifiedCode prepare = PrepareInstruction(); // the caller's until the routine's Prepare runs

    FInputBase = saved.top - argCount;
    FInputOffset = 0;
    FLevelRecord += sizeof(TInlineFrame);
    SetPrepare(prepare);
    FStackBase = saved.top;

    try {
        RunLoop();
    } catch (const Exception &e) {
        LeaveFrame(saved);
        // What failed while the script is being stopped failed because of the stop (a request
        // given up, a form abandoned): it ends the script as the stop does.
        TdiRunWatch::ThrowIfStopping();
        FormatRuntimeError(e); // may raise the runtime error in e's place
        throw;
    } catch (const std::bad_alloc &) {
        LeaveFrame(saved);
        const EOutOfMemory e(QStringLiteral("Out of memory"));
        FormatRuntimeError(e);
        throw e;
    } catch (...) {
        LeaveFrame(saved);
        throw;
    }
    return LeaveFrame(saved);
}

void TdiVirtualMachine::MakeInlineFrames()
{
    // (Left uninitialised: a record is written before it is read, and the pages of the levels
    // never reached cost nothing.)
    const int level = Level();
    FInlineFrames.reset(new TInlineFrame[kMaxNesting + 1]);
    SetLevel(level);
    for (int i = 0; i <= level && i <= kMaxNesting; ++i) // no level has run a Prepare yet
        FInlineFrames[std::size_t(i)].prepare = nullptr;
}

// An exception leaves the execution loop that made inline calls: each of their frames is left
// as InternalExecute leaves its own, innermost first, with the error text built at each level.
void TdiVirtualMachine::UnwindInlineFrames(int entryLevel)
{
    std::exception_ptr error = std::current_exception();
    try {
        throw;
    } catch (const std::bad_alloc &) {
        error = std::make_exception_ptr(EOutOfMemory(QStringLiteral("Out of memory")));
    } catch (...) {
    }
    while (Level() > entryLevel) {
        LeaveCallFrame(InlineFrames()[Level() - 1]);
        try {
            std::rethrow_exception(error);
        } catch (const Exception &e) {
            try {
                FormatRuntimeError(e); // may raise the runtime error in e's place
            } catch (...) {
                error = std::current_exception();
            }
        } catch (...) {
        }
    }
    std::rethrow_exception(error);
}

pSimplifiedCode TdiVirtualMachine::InstructionByLine(int row) const
{
    for (pSimplifiedCode code = FScript->FirstInstruction(); code; code = code->Next) {
        if (int(std::uint32_t(code->vDebugInfo) & 0xFFFFF) == row)
            return code;
    }
    return nullptr;
}

// --- Runtime errors ------------------------------------------------------------------------------

static void RowColOf(const IdiScriptHost *script, const TSimplifiedCode *code, int &row, int &col)
{
    row = col = 0;
    if (!code)
        return;
    if (script->DebugInfoExpanded()) {
        row = DebugInfoRow(code->vDebugInfo) + 1;
        col = DebugInfoCol(code->vDebugInfo) + 1;
    } else {
        script->PositionToRowCol(code->vDebugInfo, row, col);
    }
}

void TdiVirtualMachine::RuntimeError(const QString &msg)
{
    int row = 0, col = 0;
    RowColOf(FScript, FCurrentInstruction, row, col);
    try {
        FScript->RuntimeError(*this, msg, row, col);
    } catch (EdiDirovaerRuntime &error) {
        // A script that catches it sees the message as raised, without the position suffix
        // that the text for the host carries.
        if (error.ScriptMessage.isEmpty()) {
            const QString suffix = SourcePositionSuffix();
            error.ScriptMessage = msg.endsWith(suffix) ? msg.left(msg.size() - suffix.size()) : msg;
        }
        throw;
    }
    throw EdiDirovaerRuntime(nullptr, row, col, msg); // for a host that returned after all
}

QString TdiVirtualMachine::SourcePositionSuffix() const
{
    int row = 0, col = 0;
    RowColOf(FScript, FCurrentInstruction, row, col);
    return QStringLiteral(".\r\nSource position: %1,%2").arg(row).arg(col);
}

void TdiVirtualMachine::RecordException(const Exception &e)
{
    const QString *message = &e.Message;
    QString className = QString::fromLatin1(e.ClassName());
    if (const auto *runtime = dynamic_cast<const EdiDirovaerRuntime *>(&e)) {
        // The runtime error this machine made of a failure it recorded already passes the
        // enclosing loops: the failure's own record stays.
        if (runtime->RecordedBy == this)
            return;
        // One made by another unit's machine (a used unit, a script-based object) or raised
        // directly: the script sees the failure as it was raised, as within one unit.
        if (!runtime->ScriptMessage.isEmpty())
            message = &runtime->ScriptMessage;
        if (!runtime->ScriptClassName.isEmpty())
            className = runtime->ScriptClassName;
    }
    FLastExceptionMessage = *message;
    FLastExceptionHelpContext = 0;
    FLastExceptionClassName = className;
    if (FCurrentInstruction && FLastExceptionLine == 0 && FLastExceptionCol == 0)
        RowColOf(FScript, FCurrentInstruction, FLastExceptionLine, FLastExceptionCol);
}

// The failure as a script should see it: a runtime error that wrapped one carries it along.
static void ScriptFailureOf(const Exception &e, QString &message, QString &className)
{
    const auto *runtime = dynamic_cast<const EdiDirovaerRuntime *>(&e);
    message = runtime && !runtime->ScriptMessage.isEmpty() ? runtime->ScriptMessage : e.Message;
    className = runtime && !runtime->ScriptClassName.isEmpty() ? runtime->ScriptClassName
                                                               : QString::fromLatin1(e.ClassName());
}

void TdiVirtualMachine::FormatRuntimeError(const Exception &e)
{
    if (FInTryExcept > 0)
        return; // the script's own try-except gets the exception as it is
    RecordException(e);
    if (dynamic_cast<const EdiDirovaerRuntime *>(&e) || dynamic_cast<const EAbort *>(&e))
        return;
    try {
        const pSimplifiedCode code = FCurrentInstruction;
        if (!code)
            RuntimeError(QStringLiteral("Undefined instruction"));
        // A member call's storage holds its bound handler: its halves would show addresses.
        const bool holdsHandler = code->OpCode == inCallProc || code->OpCode == inCallClassProc;
        auto hex = [](std::int64_t v) { return QString::number(std::uint32_t(v), 16).toUpper(); };
        const QString text =
            QStringLiteral("%1 when evaluating instruction %2 ($%3,$%4,$%5,$%6,'%7').\r\nStack content is: [%8]")
                .arg(e.Message, InstructionName(code->OpCode), hex(code->vInteger), hex(code->vByte),
                     hex(holdsHandler ? 0 : code->vInteger2), hex(holdsHandler ? 0 : code->vInteger3), code->vString,
                     StackContentText());
        RuntimeError(text + SourcePositionSuffix());
    } catch (EdiDirovaerRuntime &error) {
        ScriptFailureOf(e, error.ScriptMessage, error.ScriptClassName);
        error.RecordedBy = this;
        throw;
    }
}

QString TdiVirtualMachine::StackContentText() const
{
    // Text values show only their kind and length: what a failing call was given may be a
    // password or a token, and this text ends up in logs and on error screens.
    QStringList items;
    const int shown = std::min(FStackTop, 4);
    for (int i = 1; i <= shown; ++i)
        items << VariantDebugText(FProcStack[FStackTop - i].Deref(), true);
    QString text = items.join(QLatin1Char(','));
    if (FStackTop > 4)
        text += QStringLiteral(",...");
    return text;
}

// --- Machine without a user interface ------------------------------------------------------------

void TBaseScripterMachine::ShowMessageHook(const QString &)
{
}

bool TBaseScripterMachine::InputQueryHook(const QString &, const QString &, QString &)
{
    return false;
}

bool TBaseScripterMachine::QueryHook()
{
    return false;
}

bool TBaseScripterMachine::ConfirmHook(const QString &)
{
    return false;
}

void TBaseScripterMachine::PausedHook()
{
    FScript->DoSingleDebugHook();
    while (FPaused && FNextInstruction && FNextInstruction != FStopInstruction) {
        // Without a debug hook nobody could ever resume: go on instead of waiting forever.
        if (!FScript->DoDebugHook()) {
            SetPaused(false);
            break;
        }
    }
}
