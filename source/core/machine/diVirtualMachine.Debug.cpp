// The debugging side of the machine: the pause, the step after each instruction, the stepping
// operations, breakpoint toggles and running debug code on a paused frame.
//
// While no debugging is active the execution loop pays one test of FStepFlags after each
// handler; the flags are set only here, by a breakpoint's handler or by the host's exec hook,
// and while any is set every loop runs one instruction at a time through DebugStep.

#include "diVirtualMachine.h"

#include "diErrors.h"

#include <climits>

void IdiScriptHost::SetScripterRunning(TdiVirtualMachine &machine, bool running)
{
    machine.SetRunning(running);
}

void IdiScriptHost::InProcessExecute(TdiVirtualMachine &, const QString &)
{
    RaiseInternalError(QStringLiteral("Script is not running for debug"));
}

void TdiVirtualMachine::SetPaused(bool value)
{
    if (FPaused == value)
        return;
    FPaused = value;
    FScript->SetScripterPaused(*this, value);
    if (OnPauseChanged)
        OnPauseChanged(this);
}

// After an instruction, in every loop while a step flag is set.
void TdiVirtualMachine::DebugStep()
{
    DebugPausePoint();
    if (FCallExecHookEvent && OnExecHook)
        OnExecHook(this);
}

bool TdiVirtualMachine::LeavesActiveRange(const TSimplifiedCode *next) const
{
    if (!next)
        return true;
    // A part of an outer level does not concern a routine called from it.
    const TActiveRange *active = FActiveRange;
    if (!active || active->level != Level())
        return false;
    const TRunRange &range = *active->range;
    return next == range.stop || next == range.stop2 || next->Dummy < range.low || next->Dummy >= range.high;
}

// Every pause waits before the instruction that really runs next. Where the loop is about to
// leave a try statement's part (a jump out of it, the end of the routine, the part's own end),
// the next instruction is not that one: the finally part, or the part around, runs first. So
// nothing is decided there; the step and the pause carry over to the next point, the first
// instruction of the finally part or the one after the try statement.
void TdiVirtualMachine::DebugPausePoint()
{
    if ((!FPaused && !FAutoPause) || LeavesActiveRange(FNextInstruction))
        return;
    if (FAutoPause) {
        const int level = Level();
        switch (FPendingStep) {
        case psLine:
            if (DebugExecutionLine() != FAutoPauseCurLine && FMaxPauseStackLevel >= level) {
                FAutoPause = false;
                SetPaused(true);
            }
            break;
        case psTraceInto:
            // The machine was never said to be unpaused: it goes on being paused.
            FAutoPause = false;
            FPaused = true;
            break;
        case psStepOver:
            if (level < FMaxPauseStackLevel || (level == FMaxPauseStackLevel && RangeDepth() <= FMaxPauseRangeDepth)) {
                FAutoPause = false;
                SetPaused(true);
            }
            break;
        }
    }
    if (FPaused)
        PausedHook();
}

int TdiVirtualMachine::DebugExecutionLine() const
{
    return FNextInstruction ? int(std::uint32_t(FNextInstruction->vDebugInfo) & 0xFFFFF) : -1;
}

// --- Stepping ------------------------------------------------------------------------------------
//
// A step never runs an instruction itself: it says where the next pause is and lets the loop
// that waits in PausedHook go on. Only the loops run code, with their checks of where a try
// statement's part ends and of the inline calls' frames, so a stepped run does exactly what a
// plain one does.

void TdiVirtualMachine::StartStep(TPendingStep kind, int maxLevel)
{
    FAutoPause = true;
    FPendingStep = kind;
    FAutoPauseCurLine = DebugExecutionLine();
    FMaxPauseStackLevel = maxLevel;
    FMaxPauseRangeDepth = RangeDepth();
}

void TdiVirtualMachine::DebugTraceInto()
{
    if (FPaused) {
        if (!FNextInstruction) {
            SetPaused(false);
        } else {
            // The next instruction runs, still paused as far as anybody is told: a script call
            // it makes pauses after the called routine's first instruction.
            StartStep(psTraceInto, INT_MAX);
            FPaused = false;
        }
    }
    CallSingleDebugHook();
}

void TdiVirtualMachine::DebugStepOver()
{
    if (FPaused) {
        SetPaused(false);
        // Not paused: a script call, or a try statement, runs to its end unless a breakpoint
        // stops it; then the machine pauses again.
        if (FNextInstruction)
            StartStep(psStepOver, Level());
    }
    CallSingleDebugHook();
}

void TdiVirtualMachine::StartLineStep(int maxLevel)
{
    if (FPaused) {
        StartStep(psLine, maxLevel);
        FPaused = false; // the step ends the pause without telling anybody: it pauses again soon
    }
    CallSingleDebugHook();
}

void TdiVirtualMachine::DebugTraceIntoLine()
{
    StartLineStep(INT_MAX);
}

void TdiVirtualMachine::DebugStepOverLine()
{
    StartLineStep(Level());
}

void TdiVirtualMachine::DebugRunUntilReturn()
{
    StartLineStep(Level() - 1);
}

void TdiVirtualMachine::DebugRunToPoint(pSimplifiedCode instruction)
{
    FBreakPoints->InsertTempBreak(instruction);
    SetPaused(false);
    FScript->SetScripterRunning(*this, true);
    CallSingleDebugHook();
}

void TdiVirtualMachine::DebugRunToLine(int line)
{
    FScript->AddRunToLineBreak(line);
    SetPaused(false);
    FScript->SetScripterRunning(*this, true);
    CallSingleDebugHook();
}

// --- Breakpoint toggles --------------------------------------------------------------------------

bool TdiVirtualMachine::DebugToggleBreakPoint(pSimplifiedCode instruction)
{
    if (!instruction)
        return false;
    if (FBreakPoints->RemoveBreakPoint(instruction))
        return true;
    FBreakPoints->InsertNormalBreak(instruction);
    return false;
}

pSimplifiedCode TdiVirtualMachine::DebugToggleBreakLine(int line)
{
    const pSimplifiedCode instruction = InstructionByLine(line);
    if (instruction)
        DebugToggleBreakPoint(instruction);
    return instruction;
}

// --- Debug code ----------------------------------------------------------------------------------

void TdiVirtualMachine::InProcessExecute(const QString &scriptText)
{
    if (!FRunning)
        RaiseInternalError(QStringLiteral("Script is not running for debug"));
    FScript->InProcessExecute(*this, scriptText);
}

void TdiVirtualMachine::ExecuteDebugCode(pSimplifiedCode first, int reserved, int globalLow, int globalHigh,
                                         const std::function<void()> &inPlace)
{
    EnsureStack();
    // Everything the debug code may move: registers, the result slot, the globals it owns.
    struct TSaved {
        bool paused, callExecHook, autoPause;
        pSimplifiedCode current, next, prepare, stop;
        int stackTop, stackBase, inputBase, outputBase, inputOffset, outputOffset;
        int argBase, indexBase, outputArgIndex, debugLevel, tempTop, inTryExcept, indexBase2;
        TObject *object;
        std::int64_t klass;
        TPendingStep pendingStep;
        int pauseLine, maxPauseLevel, maxPauseRangeDepth;
    };
    const TSaved saved{FPaused, FCallExecHookEvent, FAutoPause, FCurrentInstruction, FNextInstruction,
                       PrepareInstruction(), FStopInstruction, FStackTop, FStackBase, FInputBase, FOutputBase,
                       FInputOffset, FOutputOffset, FCurrentInputArgBase, FCurrentArrayIndexBase,
                       FCurrentOutputArgIndex, Level(), FTempStackTop, FInTryExcept, FIndexBase,
                       FCurrentObject, FCurrentClass, FPendingStep, FAutoPauseCurLine, FMaxPauseStackLevel,
                       FMaxPauseRangeDepth};
    const bool outputInStack = unsigned(FOutputBase) < unsigned(kStackSize);
    const Variant result = outputInStack ? Slot(FOutputBase) : Variant();
    globalLow = std::max(globalLow, 0);
    globalHigh = std::min(globalHigh, kStackSize);
    if (globalHigh > FStackLimit)
        UseSlotsBelow(globalHigh);
    std::vector<Variant> globals;
    for (int i = globalLow; i < globalHigh; ++i)
        globals.push_back(FProcStack[i]);

    auto restore = [&] {
        FPaused = saved.paused;
        FCallExecHookEvent = saved.callExecHook;
        FAutoPause = saved.autoPause;
        FPendingStep = saved.pendingStep;
        FAutoPauseCurLine = saved.pauseLine;
        FMaxPauseStackLevel = saved.maxPauseLevel;
        FMaxPauseRangeDepth = saved.maxPauseRangeDepth;
        FCurrentInstruction = saved.current;
        FNextInstruction = saved.next;
        FStopInstruction = saved.stop;
        FStackTop = saved.stackTop;
        FStackBase = saved.stackBase;
        FInputBase = saved.inputBase;
        FOutputBase = saved.outputBase;
        FInputOffset = saved.inputOffset;
        FOutputOffset = saved.outputOffset;
        FCurrentInputArgBase = saved.argBase;
        FCurrentArrayIndexBase = saved.indexBase;
        FCurrentOutputArgIndex = saved.outputArgIndex;
        SetLevel(saved.debugLevel);
        if (FInlineFrames)
            SetPrepare(saved.prepare);
        FTempStackTop = saved.tempTop;
        FInTryExcept = saved.inTryExcept;
        FIndexBase = saved.indexBase2;
        FCurrentObject = saved.object;
        FCurrentClass = saved.klass;
        if (outputInStack)
            FProcStack[saved.outputBase] = result;
        for (int i = globalLow; i < globalHigh; ++i)
            FProcStack[i] = std::move(globals[std::size_t(i - globalLow)]);
    };

    // The code may change any variable of the paused frame, even one whose text the frame has
    // lent to a call (varLentText): every lent text on the stack becomes a copy of its own first.
    for (int i = 0; i < FStackTop && i < FStackLimit; ++i)
        if (FProcStack[i].IsLentText())
            FProcStack[i] = Variant(FProcStack[i].Deref());

    try {
        FCurrentInstruction = first;
        FPaused = false;
        FAutoPause = false; // a pending line step must not pause inside a watch
        while (FCurrentInstruction) {
            FNextInstruction = FCurrentInstruction->Next;
            FCurrentInstruction->Compute(this);
            FCurrentInstruction = FNextInstruction;
        }
        FStackTop -= reserved;
        if (inPlace)
            inPlace();
    } catch (...) {
        restore();
        throw;
    }
    restore();
}
