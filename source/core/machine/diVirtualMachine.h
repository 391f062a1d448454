#pragma once
// TdiVirtualMachine: the interpreter of one compiled script unit.
//
// Running means following the instruction list; each instruction means what its bound handler
// (Compute) does, and the execution loop does the common case of the frequent ones itself
// (diVirtualMachine.Loop.cpp). Script calls run as nested host-level loops on one shared value
// stack, and a native handler may call back into script while its call is in progress. The
// machine records
// the last exception, turns failures into the engine's runtime-error text and implements the try
// statements and halting.
//
// Limits: the value stack holds kStackSize slots, the side stack kTempStackSize, and at most
// kMaxNesting execution loops may be active, at most kMaxRunNesting runs of any machines may be
// nested on one thread, and a run or call needs some native stack left. Going beyond any of
// them raises "Stack overflow" as an ordinary runtime error; the machine stays usable.

#include "diBreakPoints.h"
#include "diCode.h"
#include "diConvert.h"
#include "diConvertStrict.h"
#include "diErrors.h"
#include "diMachineHost.h"
#include "diRunWatch.h"
#include "diVariant.h"

#include <QString>
#include <climits>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class TObject;
struct TVarRec;
struct TdiIntegerStep; // a step of an integer routine (diVirtualMachine.IntegerRoutines.cpp)
struct TdiHostPropertyHandlers; // the published properties' handlers (diHostProperty.h)

VD_DECLARE_EXCEPTION(EdiStackOverflow, Exception)

// Something a higher layer keeps per machine and the machine owns (the debugger's watches).
class TdiMachineAttachment {
public:
    virtual ~TdiMachineAttachment() = default;
};

// The index value of the direct indexed paths (see TdiVirtualMachine::ReadIndexedDirect) as a
// 32-bit integer: an Integer, or an Int64 that fits, read through one level of reference.
inline bool DirectIndexValue(const Variant &slot, std::int32_t &index)
{
    const Variant &v = slot.Deref();
    const std::int64_t raw = v.RawInt64();
    if (v.VType() == varInteger) [[likely]] {
        index = std::int32_t(raw);
        return true;
    }
    if (v.VType() != varInt64 || raw != std::int32_t(raw))
        return false;
    index = std::int32_t(raw);
    return true;
}

class TdiVirtualMachine {
public:
    static constexpr int kStackSize = 3000;
    static constexpr int kTempStackSize = 50;
    static constexpr int kMaxNesting = 3000;
    // Runs (of any machine) in progress at once on one thread.
    static constexpr int kMaxRunNesting = 200;

    using TNotifyEvent = std::function<void(TdiVirtualMachine *)>;

    explicit TdiVirtualMachine(IdiScriptHost *script);
    virtual ~TdiVirtualMachine();
    TdiVirtualMachine(const TdiVirtualMachine &) = delete;
    TdiVirtualMachine &operator=(const TdiVirtualMachine &) = delete;

    // --- Running -------------------------------------------------------------------------------
    Variant Execute();
    Variant Execute(const Variant &input);
    Variant ExecuteSubroutine(const QString &label);
    // Input: Null passes nothing, an array passes its elements, anything else passes itself.
    Variant ExecuteSubroutine(const QString &label, const Variant &input);
    // Open-array form: a vtVariant element whose routine parameter is a var parameter receives
    // what the routine assigned to it.
    Variant ExecuteSubroutine(const QString &label, const std::vector<TVarRec> &input);
    // Passes a reference to args[i] for every var parameter of the routine, else a copy.
    Variant ExecuteSubroutineByName(const QString &label, std::vector<Variant> &args);
    pSimplifiedCode EntryPoint(const QString &label);
    void InitializeGlobals(bool callBeforeExecute = false);
    void Clear();
    void Halt();
    [[noreturn]] void RuntimeError(const QString &msg);
    // ".\r\nSource position: line,col" of the current instruction.
    QString SourcePositionSuffix() const;
    virtual void SolveAbsoluteAddressing();

    pSimplifiedCode InstructionByLine(int row) const;

    // --- Debugging (diVirtualMachine.Debug.cpp) ------------------------------------------------
    // The packed line of the next instruction; -1 when there is none.
    int DebugExecutionLine() const;
    // The five steps act only while paused (from inside PausedHook); each of the seven ends by
    // calling the scripter's single-debug hook.
    void DebugTraceInto();
    void DebugStepOver();
    void DebugTraceIntoLine();
    void DebugStepOverLine();
    void DebugRunUntilReturn();
    void DebugRunToPoint(pSimplifiedCode instruction);
    void DebugRunToLine(int line);
    // True when a breakpoint was removed, false when one was added (or the instruction is nil).
    bool DebugToggleBreakPoint(pSimplifiedCode instruction);
    // Toggles at the line's first instruction and answers it (nil: the line has no code).
    pSimplifiedCode DebugToggleBreakLine(int line);
    // Runs a statement text inside the running routine; "Script is not running for debug" when
    // nothing runs.
    void InProcessExecute(const QString &scriptText);
    // Runs debug code (a watch or statement script bound to this machine) on the paused frame:
    // reserved slots the code's entry allocates beyond the frame, the global slots low .. high - 1
    // it may write, and inPlace, called after the run while its values are still on the stack.
    // Every register, the result slot and those global slots are put back afterwards, also when
    // the code raises.
    void ExecuteDebugCode(pSimplifiedCode first, int reserved, int globalLow, int globalHigh,
                          const std::function<void()> &inPlace);
    bool CallDebugHook() { return FScript->DoDebugHook(); }
    void CallSingleDebugHook() { FScript->DoSingleDebugHook(); }
    TdiDirovaBreakPoints &BreakPoints() { return *FBreakPoints; }
    // The watch collection a higher layer keeps for this machine (created there on demand).
    TdiMachineAttachment *DebugWatches() const { return FDebugWatches.get(); }
    void SetDebugWatches(std::unique_ptr<TdiMachineAttachment> watches) { FDebugWatches = std::move(watches); }
    // The handler this machine binds to instructions with that code.
    TGenericProc ComputeProc(TInstruction op) const { return FComputeProcs[op]; }
    // The group binding gives the Prepare of a routine that the integer tier runs, and the calls
    // of it that go there (see RunIntegerRoutine); and the push of an argument that a call lends
    // to its routine (see varLentText), and the same right before the call, or the last but one
    // (they go on to the call at once; the Two groups where the routine's Prepare fills two slots).
    static const std::uint8_t kIntegerRoutineGroup, kIntegerCallGroup, kLentArgumentGroup, kLentCallGroup,
        kLentPairCallGroup, kLentCallTwoGroup, kLentPairCallTwoGroup;
    // Instruction patching: clear the run-in-one-step groups that include member before it is
    // patched, and bind them again after it is restored.
    static void UnfuseGroupsWith(pSimplifiedCode first, const TSimplifiedCode *member);
    static void BindGroupsWith(pSimplifiedCode first, const TSimplifiedCode *member);
    // Gives the lent arguments' pushes right before their call (or the last two) the groups that
    // go on to the call at once (after binding, and again after a patch is restored).
    static void BindLentCalls(pSimplifiedCode first);

    // A member handler whose answer is a host object held in a value its data names (an object
    // the host added by name). valueOf answers where that value lies; it lives as long as the
    // handler's data. Binding notes the value in each member call bound to the handler, and the
    // execution loop reads the object from there, with the handler's own checks, instead of
    // calling it (a call's object read followed by its PushOutput).
    using THeldObjectOf = const Variant *(*)(void *data);
    static void SetHeldObjectHandler(TGenericProcCode getter, THeldObjectOf valueOf);
    // The handlers of published properties, whose member calls keep notes the execution loop
    // reads (diHostProperty.h): a read or write of such a property of an object added by name
    // then runs in the loop where the note says the handler would only read or write it.
    static void SetHostPropertyHandlers(const TdiHostPropertyHandlers &handlers);

    // --- Hooks of the user-interface side ------------------------------------------------------
    virtual void ShowMessageHook(const QString &msg) = 0;
    virtual bool InputQueryHook(const QString &caption, const QString &prompt, QString &value) = 0;
    virtual bool QueryHook() = 0;
    // A yes/no question to the user: True for yes. Hosts ask it before running one of two
    // routines on the user's choice.
    virtual bool ConfirmHook(const QString &question) = 0;
    virtual void PausedHook() = 0;
    virtual void DoRunningChanged();

    // --- State ---------------------------------------------------------------------------------
    IdiScriptHost *Script() const { return FScript; }
    const QString &LastExceptionMessage() const { return FLastExceptionMessage; }
    int LastExceptionLine() const { return FLastExceptionLine; }
    int LastExceptionCol() const { return FLastExceptionCol; }
    int LastExceptionHelpContext() const { return FLastExceptionHelpContext; }
    const QString &LastExceptionClassName() const { return FLastExceptionClassName; }
    bool Halted() const { return FHalted; }
    bool Running() const { return FRunning; }
    void SetRunning(bool value);
    bool Paused() const { return FPaused; }
    void SetPaused(bool value);
    bool CallExecHookEvent() const { return FCallExecHookEvent; }
    void SetCallExecHookEvent(bool value) { FCallExecHookEvent = value; }
    pSimplifiedCode CurrentInstruction() const { return FCurrentInstruction; }
    // The Prepare of the running routine: kept in the record below the level (see FLevelRecord),
    // nil before the machine first runs.
    pSimplifiedCode PrepareInstruction() const
    {
        return FInlineFrames ? reinterpret_cast<const TInlineFrame *>(FLevelRecord)[-1].prepare : nullptr;
    }
    pSimplifiedCode NextInstruction() const { return FNextInstruction; }
    void SetNextInstruction(pSimplifiedCode code) { FNextInstruction = code; }
    bool Initialized() const { return FInitialized; }
    int DebugStackLevel() const { return Level(); }
    int StackTop() const { return FStackTop; }
    int StackBase() const { return FStackBase; }
    int OutputBase() const { return FOutputBase; }
    int InputArgBase() const { return FCurrentInputArgBase; } // slot of argument 0 of the running call
    int MaxPauseStackLevel() const { return FMaxPauseStackLevel; }
    bool AutoPause() const { return FAutoPause; }
    pSimplifiedCode StopInstruction() const { return FStopInstruction; }
    // Slot i of the value stack (absolute); for tests, the debugger and the host's view of a
    // unit's variables. Reading a machine that has no stack yet gives an empty value; the
    // writable slot makes the stack.
    const Variant &StackSlot(int index) const;
    Variant &StackSlot(int index);
    // How many slots from the bottom runs have taken into use: what clearing visits and what the
    // stack costs in memory (the rest is untouched zero pages).
    int StackSlotsInUse() const { return FStackLimit; }

    TNotifyEvent OnExecHook;
    TNotifyEvent OnPauseChanged;
    TNotifyEvent OnRunningChanged;

    // --- Native-call interface -----------------------------------------------------------------
    int InputArgCount() const;
    Variant GetInputArg(int index) const;
    // The argument where it lies (a reference followed), nil when the call supplied none.
    const Variant *InputArgRef(int index) const { return SuppliedInputArg(index); }
    Variant GetInputArgAsVariant(int index) const { return GetInputArg(index); }
    QString GetInputArgAsString(int index) const;
    std::int32_t GetInputArgAsInteger(int index) const;
    std::int64_t GetInputArgAsInt64(int index) const;
    std::uint64_t GetInputArgAsUInt64(int index) const;
    bool GetInputArgAsBoolean(int index) const;
    double GetInputArgAsFloat(int index) const;
    char16_t GetInputArgAsChar(int index) const;
    char16_t GetInputArgAsWideChar(int index) const;
    TObject *GetInputArgAsObject(int index) const;
    // The readers of host members' number arguments: the host boundary's one conversion
    // (diConvertStrict.h), a text only when it is a number as a whole, a value only within the
    // type's range; what they refuse raises naming the running member ("Width: 'wide' is not a
    // number"). The engine's own routines read with the lenient family above.
    std::int32_t GetInputArgAsHostInteger(int index) const;
    std::int64_t GetInputArgAsHostOrdinal(int index, const TdiHostRange &range) const;
    double GetInputArgAsHostFloat(int index) const;
    // The running member as a refusal of argument index names it: the property, the method, or
    // the method and the argument's position when it takes several.
    QString InputArgMemberName(int index) const;
    Variant GetArrayIndex(int dim) const;
    std::int32_t GetArrayIndexAsInteger(int dim) const;
    QString GetArrayIndexAsString(int dim) const;
    void SetInputArg(int index, const Variant &value);
    void SetInputArgIfByRef(int index, const Variant &value);
    void ReturnOutputArg(const Variant &value);
    void ReturnOutputArgAsVariant(const Variant &value) { ReturnOutputArg(value); }
    // The same for an integer, without making a value to copy from.
    void ReturnOutputInt64(std::int64_t value);
    TObject *CurrentObject() const { return FCurrentObject; }
    void SetCurrentObject(TObject *object) { FCurrentObject = object; }
    // True when the running instance call was made on nil (an empty value or the number 0), as
    // opposed to a number that names no live object; false for bound instances and class calls.
    bool CurrentObjectIsNil() const;
    std::int64_t CurrentClass() const { return FCurrentClass; } // registry class reference, 0 none
    QString CurrentPropertyName() const;
    // A name set for the access in progress (indexed default properties) stands before the
    // instruction's own.
    bool HasTempPropertyName() const { return !FTempCurrentPropertyName.isEmpty(); }
    QString CurrentMethodName() const;

    // --- Indexed access (also used by the debugger's watches) -----------------------------------
    // count: the number of index values (-1: the running instruction's).
    Variant ReadIndexedValue(const Variant &value, int firstIndex, int count = -1);
    // taken: how many index values the property used.
    bool ReadDefaultProperty(const Variant &value, int firstIndex, Variant &result, int &taken, int count = -1);
    void WriteIndexedValue(Variant &target, int firstIndex, const Variant &value, int count = -1);
    // A member call given more index values than its member takes (o.List[i] where List is no
    // indexed property): the index values from firstIndex on index the value the member gave,
    // as they index a variable's value (arrays, text, an object's default property).
    Variant ReadMemberIndexes(const Variant &value, int firstIndex);
    void WriteMemberIndexes(Variant &target, int firstIndex, const Variant &value);

protected:
    // The 83 instruction handlers, in TInstruction order (diVirtualMachine.Instructions.cpp).
    void DoPrepare(); void DoPushInteger(); void DoPushDouble(); void DoPushString(); void DoPushConst();
    void DoPushOutput(); void DoPushClass(); void DoDuplicate(); void DoDuplicate2(); void DoDrop(); void DoSwap2();
    void DoOperNE(); void DoOperGE(); void DoOperLE(); void DoOperEqual(); void DoOperGreater(); void DoOperLess();
    void DoOperAdd(); void DoOperConcat(); void DoOperSub(); void DoOperOr(); void DoOperXor(); void DoOperMul();
    void DoOperSlash(); void DoOperDiv(); void DoOperMod(); void DoOperAnd(); void DoOperShl(); void DoOperShr();
    void DoOperExp(); void DoOperIs(); void DoOperNeg(); void DoOperNot();
    void DoJumpIfFalse(); void DoJumpIfTrue(); void DoJump();
    void DoStoreVar(); void DoStoreVarRef(); void DoStoreIdxVar(); void DoStoreIdxVarRef();
    void DoStoreVarInteger(); void DoStoreVarRefInteger(); void DoStoreVarDouble(); void DoStoreVarRefDouble();
    void DoStoreVarString(); void DoStoreVarRefString(); void DoStoreVarConst(); void DoStoreVarRefConst();
    void DoCopyVar(); void DoCopyVarRef(); void DoStoreInput(); void DoPushVar(); void DoPushIdxVar(); void DoPushVarByRef();
    void DoVarTest(); void DoVarTestInteger(); void DoVarTestDouble(); void DoVarTestString(); void DoVarTestVar();
    void DoStoreGlobalVar(); void DoStoreGlobalIdxVar(); void DoPushGlobalVar(); void DoPushGlobalIdxVar();
    void DoPushGlobalVarByRef(); void DoCall(); void DoRet(); void DoExecFun(); void DoCallProc();
    void DoTryFinally(); void DoTryExcept(); void DoCallClassProc(); void DoBreakPoint(); void DoAbort();
    void DoArrayOf(); void DoCastClass(); void DoWithObject(); void DoGlobalPrepare(); void DoTestIfFalse();
    void DoTestIfTrue(); void DoSaveStackValue(); void DoLoadStackValue(); void DoInitArray(); void DoCopyGlobalVar();

    // The execution loop: runs from CurrentInstruction with argCount arguments on the stack and
    // answers the number of slots the routine left above its frame base.
    int InternalExecute(int argCount);
    void FillComputeProcs();
    void FormatRuntimeError(const Exception &e);
    QString StackContentText() const;
    void CheckNotHalting() const;
    void RecordException(const Exception &e);

    IdiScriptHost *FScript;
    TObject *FCurrentObject = nullptr;
    std::int64_t FCurrentClass = 0;
    // The value stack, kStackSize slots. It is made when the machine first needs it (a run, the
    // globals' set-up, a writable slot), so that a unit that is compiled and never run costs no
    // stack (about 96 KB); nil until then. Made once and never moved: references into it stay
    // valid. Only the slots below FStackLimit are in use (see diValueStack.cpp): every write
    // goes below it, and a check that finds an index at or above it (the same check that refuses
    // an index beyond the stack) takes more slots into use first.
    Variant *FProcStack = nullptr;
    int FStackLimit = 0;
    int FStackTop = 0;
    int FStackBase = 0;
    int FInputBase = 0;
    int FOutputBase = 0;
    int FInputOffset = 0;
    int FOutputOffset = 0;
    int FCurrentInputArgBase = 0;
    int FCurrentArrayIndexBase = 0;
    int FCurrentOutputArgIndex = 0;
    pSimplifiedCode FNextInstruction = nullptr;
    pSimplifiedCode FCurrentInstruction = nullptr;
    QString FLastExceptionMessage;
    int FLastExceptionLine = 0;
    int FLastExceptionCol = 0;
    int FLastExceptionHelpContext = 0;
    QString FLastExceptionClassName;
    bool FHalted = false;
    bool FRunning = false;
    // Backward jumps and calls left before the run watch looks at the clock (diRunWatch.h).
    int FWatchCountdown = TdiRunWatch::kStride;
    // The flags that make every step stop for the debugger, in one word so that the execution
    // loop tests them with one load.
    union {
        struct {
            bool FPaused;
            bool FCallExecHookEvent;
            bool FAutoPause;
        };
        std::uint32_t FStepFlags = 0;
    };
    TGenericProc FComputeProcs[kInstructionCount];
    pSimplifiedCode FMainBegin = nullptr;
    int FInitialStackTop = 0;
    pSimplifiedCode FStopInstruction = nullptr;
    bool FInitialized = false;
    int FInTryExcept = 0;
    bool FFastSolving = true;
    int FAutoPauseCurLine = 0;
    Variant FTempStack[kTempStackSize];
    int FTempStackTop = 0;
    // The nesting level, kept as the place of its record in FInlineFrames (the one the next inline
    // call fills), so that the execution loop's pointer to that record is the level itself: the
    // loop's calls and returns move it and nothing else. Until the table is made, the records
    // are counted from 0.
    std::uintptr_t FLevelRecord = 0;
    int Level() const { return int((FLevelRecord - FramesBase()) / sizeof(TInlineFrame)); }
    void SetLevel(int level) { FLevelRecord = FramesBase() + std::uintptr_t(unsigned(level)) * sizeof(TInlineFrame); }
    int FMaxPauseStackLevel = 0;
    // What the pending step (FAutoPause) waits for: another line (the line steps), or the next
    // instruction to run at a nesting level of at most FMaxPauseStackLevel and, at that level,
    // inside at most FMaxPauseRangeDepth parts of try statements (trace into, step over).
    enum TPendingStep : std::uint8_t { psLine, psTraceInto, psStepOver };
    TPendingStep FPendingStep = psLine;
    int FMaxPauseRangeDepth = INT_MAX;
    QString FTempCurrentPropertyName;
    std::unique_ptr<TdiDirovaBreakPoints> FBreakPoints;
    std::unique_ptr<TdiMachineAttachment> FDebugWatches;

private:
    friend class TdiTryRunner;

    // The slot a native call's result goes into, checked against the stack's bounds.
    Variant &ResultSlot();

    // The stack's memory is taken from the system as zero pages, which cost the process nothing
    // until a slot on them is first written; slots are taken into use a few pages' worth at a
    // time, as runs reach them, and clearing and teardown go only as far as FStackLimit, so that
    // a short run costs only the pages it used.
    struct TStackMemory {
        Variant *memory = nullptr;
        int used = 0; // slots ever taken into use: what a spare's next owner must find cleared
        TStackMemory() = default;
        TStackMemory(const TStackMemory &) = delete;
        TStackMemory &operator=(const TStackMemory &) = delete;
        ~TStackMemory();
    };
    TStackMemory FStackMemory;
    // The lowest slot a clearing has reached since the stack was made: a slot at or above it
    // that is taken into use starts as Null (what the clearing would have left there), one below
    // it as Empty (what a new stack holds).
    int FNullFrom = kStackSize;
    void EnsureStack()
    {
        if (!FProcStack) [[unlikely]]
            MakeStack();
    }
    void MakeStack();
    // Ends the slots' lifetimes (the machine's teardown, after Clear).
    void DestroyStack();
    // Takes the slots below end (at most kStackSize) into use.
    void UseSlotsBelow(int end);
    // Slot index for writing, taken into use if it was not; indices outside the stack raise.
    [[gnu::noinline]] Variant &SlotBeyondLimit(int index);

    // Stack access with the bounds checked: compiled code may come from a stored image.
    Variant &Slot(int index)
    {
        if (unsigned(index) >= unsigned(FStackLimit)) [[unlikely]]
            return SlotBeyondLimit(index);
        return FProcStack[index];
    }
    Variant &Local(int k) { return Slot(FStackBase + k); }
    Variant &Global(int k) { return Slot(k); }
    Variant &Top(int depth = 1)
    {
        if (FStackTop < depth) [[unlikely]]
            StackUnderflow();
        return FProcStack[FStackTop - depth];
    }
    void Push(const Variant &value)
    {
        if (FStackTop >= FStackLimit) [[unlikely]]
            SlotBeyondLimit(FStackTop);
        FProcStack[FStackTop++] = value;
    }
    void Push(Variant &&value)
    {
        if (FStackTop >= FStackLimit) [[unlikely]]
            SlotBeyondLimit(FStackTop);
        FProcStack[FStackTop++] = std::move(value);
    }
    // The slot a push fills, for writing a number into it in place.
    Variant &PushSlot()
    {
        if (FStackTop >= FStackLimit) [[unlikely]]
            SlotBeyondLimit(FStackTop);
        return FProcStack[FStackTop++];
    }
    void Drop(int count)
    {
        if (count < 0 || FStackTop < count) [[unlikely]]
            StackUnderflow();
        FStackTop -= count;
    }
    [[noreturn]] static void StackOverflow();
    // Raises "Stack overflow" when the native stack is nearly used up.
    static void CheckNativeStack();
    [[noreturn]] void StackUnderflow() const;
    [[noreturn]] void BadSlot(int index) const;

    // One step of every loop after an instruction ran: line stepping, pausing, the exec hook.
    void AfterStep()
    {
        if (FStepFlags != 0) [[unlikely]]
            DebugStep();
    }
    void DebugStep();
    // The pause part of DebugStep: a pending step that ends before FNextInstruction, and the
    // pause. Neither happens where that instruction is not what runs next (there is none, or it
    // lies outside the try statement's part being run). RunRange asks it alone before a part's
    // first instruction too.
    void DebugPausePoint();
    // The watch's count ran out at FCurrentInstruction with FStackTop the stack's top: the
    // watch runs as a native call would (a run of this machine meanwhile starts above the top).
    [[gnu::noinline, gnu::cold]] void WatchExpired();
    // After a native call, when the watch wants attention: raises EdiScriptStopped when
    // stopping; when the watch asks for a check (the call, or the calls before it, held the
    // loop for a while), the count ends, so that the next backward jump or call reads the clock.
    [[gnu::noinline, gnu::cold]] void AttendWatch();
    // The count of a backward jump or a call in the handlers' loops.
    void WatchTick()
    {
        if (--FWatchCountdown < 0) [[unlikely]]
            WatchExpired();
    }
    // Starts a line step that may pause at loop nesting maxLevel or less.
    void StartLineStep(int maxLevel);
    void StartStep(TPendingStep kind, int maxLevel);
    struct TSavedFrame {
        int stackBase, inputBase, outputBase, inputOffset, outputOffset;
        int argBase, indexBase, outputArgIndex, top;
        pSimplifiedCode next;
    };
    // Puts back the part of a call's frame state that every call changes (TSavedFrame or
    // TInlineFrame below).
    template <typename TFrame>
    void LeaveCallFrame(const TFrame &frame)
    {
        if (!FHalted)
            FNextInstruction = frame.next;
        FLevelRecord -= sizeof(TInlineFrame); // (and the caller's Prepare with the level)
        if constexpr (requires { frame.top; })
            FStackTop = frame.top;
        else
            FStackTop = FStackBase; // an inline call's frame began at its caller's stack top
        FStackBase = frame.stackBase;
        FInputBase = frame.inputBase;
        FOutputBase = frame.outputBase;
        FInputOffset = frame.inputOffset;
    }
    // Puts back the frame state a call saved and answers the number of slots the routine left
    // above its frame base.
    int LeaveFrame(const TSavedFrame &saved)
    {
        const int left = FStackTop - saved.top;
        LeaveCallFrame(saved);
        FOutputOffset = saved.outputOffset;
        FCurrentInputArgBase = saved.argBase;
        FCurrentArrayIndexBase = saved.indexBase;
        FCurrentOutputArgIndex = saved.outputArgIndex;
        return left;
    }
    // A call of a script routine that the execution loop made without a loop of its own: the
    // part of the frame InternalExecute would have kept on the native stack that such a call
    // changes, by nesting level (left with LeaveCallFrame). The native-call registers (the
    // argument, index and output-argument bases) are not kept: every native call sets them
    // before its handler reads them, and a handler that runs script in between goes through
    // InternalExecute or Run, which keep them for it. No call changes FOutputOffset. The stack top
    // after the return is the callee's input base (only a call and its return change that); the
    // caller's stack top with the arguments, what an exception's way out leaves, is the callee's
    // stack base (which only a call and its return change either).
    // prepare is the Prepare of the level above the record (the callee's, once it ran), for every
    // level, also one that InternalExecute raised: PrepareInstruction() reads it.
    struct TInlineFrame {
        int stackBase, inputBase, outputBase, inputOffset;
        pSimplifiedCode prepare, next;
    };
    // The records by level (InlineFrames()[level]), kMaxNesting of them, after one more that an
    // execution loop borrows as the end of its own calls (the record below its first level, which
    // it gives back on every way out); made at a machine's first run, they never move, so that
    // the loop keeps pointers into them across handlers that run script.
    std::unique_ptr<TInlineFrame[]> FInlineFrames;
    TInlineFrame *InlineFrames() const { return FInlineFrames.get() + 1; }
    void SetPrepare(pSimplifiedCode prepare)
    {
        if (!FInlineFrames)
            MakeInlineFrames();
        reinterpret_cast<TInlineFrame *>(FLevelRecord)[-1].prepare = prepare;
    }
    std::uintptr_t FramesBase() const { return FInlineFrames ? reinterpret_cast<std::uintptr_t>(InlineFrames()) : 0; }
    void MakeInlineFrames();
    [[noreturn]] void UnwindInlineFrames(int entryLevel);
    // Where a ranged run stops: at stop or stop2, or outside the list positions low .. high - 1.
    struct TRunRange {
        pSimplifiedCode stop = nullptr, stop2 = nullptr;
        int low = 0, high = 0;
    };
    template <bool Ranged> bool RunFast(pSimplifiedCode start, const TRunRange &range);
    // The try statement's part a ranged run goes through (RunRange), innermost first: the
    // debugger pauses only before an instruction the run will really take.
    struct TActiveRange {
        const TRunRange *range;
        const TActiveRange *outer;
        int level; // the nesting level the part runs at
        int depth; // parts running, at every level, this one included
    };
    const TActiveRange *FActiveRange = nullptr;
    int RangeDepth() const { return FActiveRange ? FActiveRange->depth : 0; }
    bool LeavesActiveRange(const TSimplifiedCode *next) const;

    // --- Routines of integers (diVirtualMachine.IntegerRoutines.cpp) ----------------------------
    // A routine whose code computes with integer values alone (its parameters, its locals, integer
    // constants, arithmetic, comparisons that jump, calls of such routines) runs in a tier of its
    // own: values without their variant, frames without the machine's registers. Binding marks
    // such routines (kIntegerRoutineGroup on their Prepare) and the calls of them
    // (kIntegerCallGroup), after the other groups.
    // routines: the Prepares whose code holds only instructions the tier runs; calls: every call.
    void BindIntegerRoutines(const std::vector<TSimplifiedCode *> &routines, const std::vector<TSimplifiedCode *> &calls);
    // Ran: the routine called by call (its arguments below slot top) answered value; Declined:
    // the nesting or the stack has no room for it now; Unsuited: an argument that is no integer
    // was computed with (or returned); Failed: the routine met what the tier does not do. All but
    // Ran change nothing.
    enum class TIntegerRun { Ran, Declined, Unsuited, Failed };
    TIntegerRun RunIntegerRoutine(const TSimplifiedCode *call, int top, std::int64_t &value, bool &is32);
    // A value of the tier: a number and its kind (none yet, Int64, Integer, or an argument of
    // another kind carried on unread).
    struct TIntegerSlot {
        std::int64_t value;
        std::uint32_t kind;
    };
    struct TIntegerFrame {
        const TdiIntegerStep *next; // the caller's next step
        TIntegerSlot *base;     // the caller's local 0
        int result;             // where the caller takes the result (kNoResult: nowhere)
    };
    // Made at the tier's first run: slots by slot number as on the value stack, frames by level.
    std::unique_ptr<TIntegerSlot[]> FIntegerSlots;
    std::unique_ptr<TIntegerFrame[]> FIntegerFrames;
    // The group of instructions beginning at code that the loop runs in one step (a
    // TFusedGroup value, 0 for none); binding keeps it in the instruction's Fused.
    static std::uint8_t FusedGroupAt(const TSimplifiedCode *code);
    static std::uint8_t LentCallGroup(const TSimplifiedCode *code);
    // Sets code's Fused and whatever else the loop keeps for its group.
    static void BindFusedGroup(TSimplifiedCode *code);
    void RunLoop();
    void RunRange(pSimplifiedCode stop, pSimplifiedCode stop2, int low, int high);
    void RunTry(bool except);
    Variant Run(const QString &label, Variant *args, int count, bool byName);
    int GlobalSlotCount() const;
    void ClearStackAbove(int first);

    // Shared shapes of the handlers.
    void ReserveSlots(int count);
    void PushIndexed(const Variant &slot);
    void StoreIndexed(Variant &slot);
    void BinaryOp(Variant (*op)(const Variant &, const Variant &));
    template <int Op> void IntegerOp();
    template <bool (*Accept)(TVariantRelationship)> void Compare();
    Variant *InPlaceConcatTarget();
    void AppendInPlace(QString tail);
    void StoreConstant(bool throughRef, const Variant &value);
    void JumpIf(bool expected, bool pop);
    void CaseTest(const Variant &variable, const Variant &constant);
    void CallNative(bool classCall);
    std::int64_t ResolveClass(const char *missingFormat);
    const Variant &IndexValue(int d) const; // index value d (1-based) of the running indexed access
    int IndexCount() const { return FCurrentInstruction ? FCurrentInstruction->vByte : 0; }
    int FIndexBase = 0; // stack index of index value 1 of the running indexed access

    // Native calls: the argument readers read the argument's slot in place, and the hot ones
    // and ReturnOutputArg are inline (below the class) so that a handler copies no variant.
    static int SuppliedArgCount(const TSimplifiedCode *code);
    const Variant *SuppliedInputArg(int index) const; // nullptr: the call supplied no such argument
    TObject *ObjectOfSlot(const Variant &slot) const;
    void CallNativeGeneral(bool classCall);

    // --- Direct indexed access ----------------------------------------------------------------
    // The common case of the indexed instructions, one index (vByte 1) into a one-dimensional
    // array or into text, without the general path's bookkeeping. Each answers false, having
    // changed nothing, when its case does not apply: the instruction then runs its general path
    // (PushIndexed, StoreIndexed), which also raises the errors. variable is the instruction's
    // variable slot as it is; index is the slot of the index value.
    // Read: the element (or the character) replaces the index value in its slot.
    static bool ReadIndexedDirect(const Variant &variable, Variant &index)
    {
        std::int32_t i;
        if (!DirectIndexValue(index, i))
            return false;
        const Variant &container = variable.Deref().Deref();
        if (container.Array1DRead(i, index)) [[likely]]
            return true;
        return container.IsText() && ReadTextDirect(container, i, index);
    }
    // Write: value (the slot below the index, read through its reference) goes into the element.
    static bool WriteIndexedDirect(Variant &variable, const Variant &index, const Variant &value)
    {
        std::int32_t i;
        if (!DirectIndexValue(index, i))
            return false;
        Variant &container = variable.Deref().Deref();
        const Variant &v = value.Deref();
        if (container.IsArray()) [[likely]] {
            if (!v.IsPlain())
                return WriteOwningDirect(container, i, v);
            return container.Array1DWritePlain(i, v);
        }
        return WriteTextDirect(container, i, v);
    }
    static bool ReadTextDirect(const Variant &text, std::int32_t index, Variant &result);
    static bool WriteTextDirect(Variant &text, std::int32_t index, const Variant &value);
    static bool WriteOwningDirect(Variant &array, std::int32_t index, const Variant &value);
    // The indexed instructions: the direct path, else PushIndexed or StoreIndexed.
    void PushIndexedOrDirect(const Variant &slot);
    void StoreIndexedOrDirect(Variant &slot);
};

// --- Native-call fast paths ------------------------------------------------------------------------

// The arguments a call really supplied: the property-write form counts 255 but passes one
// value, and a default-property setter reached through an indexed store gets the value alone.
// After a handler ran script the calling instruction is no longer known: no limit then.
inline int TdiVirtualMachine::SuppliedArgCount(const TSimplifiedCode *code)
{
    if (!code)
        return 255;
    if (code->OpCode != inCallProc && code->OpCode != inCallClassProc)
        return 1;
    return code->vByte == 255 ? 1 : code->vByte;
}

// Beyond the supplied arguments a reader gets an empty value, never a slot left from before.
inline const Variant *TdiVirtualMachine::SuppliedInputArg(int index) const
{
    if (index < 0 || index >= SuppliedArgCount(FCurrentInstruction))
        return nullptr;
    const int slot = FCurrentInputArgBase + index;
    if (unsigned(slot) >= unsigned(kStackSize)) [[unlikely]]
        StackUnderflow();
    return &FProcStack[slot].Deref();
}

inline std::int64_t TdiVirtualMachine::GetInputArgAsInt64(int index) const
{
    const Variant *arg = SuppliedInputArg(index);
    if (!arg)
        return VariantToInt64Rounded(Variant());
    if (arg->VType() == varInt64 || arg->VType() == varInteger) [[likely]]
        return arg->RawInt64();
    return VariantToInt64Rounded(*arg);
}

inline std::int32_t TdiVirtualMachine::GetInputArgAsInteger(int index) const
{
    const Variant *arg = SuppliedInputArg(index);
    if (!arg)
        return VariantToInteger(Variant());
    if (arg->VType() == varInteger) [[likely]]
        return std::int32_t(arg->RawInt64());
    return VariantToInteger(*arg);
}

inline std::int32_t TdiVirtualMachine::GetInputArgAsHostInteger(int index) const
{
    const Variant *arg = SuppliedInputArg(index);
    if (arg && arg->VType() == varInteger) [[likely]]
        return std::int32_t(arg->RawInt64());
    return std::int32_t(GetInputArgAsHostOrdinal(index, kHostInteger));
}

inline Variant &TdiVirtualMachine::ResultSlot()
{
    if (unsigned(FOutputBase) >= unsigned(FStackLimit)) [[unlikely]] {
        if (unsigned(FOutputBase) >= unsigned(kStackSize))
            StackOverflow();
        SlotBeyondLimit(FOutputBase);
    }
    return FProcStack[FOutputBase];
}

inline void TdiVirtualMachine::ReturnOutputArg(const Variant &value)
{
    ResultSlot() = value;
}

inline void TdiVirtualMachine::ReturnOutputInt64(std::int64_t value)
{
    ResultSlot().SetInt64(value);
}

// The machine without a user interface: messages are dropped, queries and questions answer
// False (no), and a pause is served by the scripter's debug hooks.
class TBaseScripterMachine : public TdiVirtualMachine {
public:
    using TdiVirtualMachine::TdiVirtualMachine;
    void ShowMessageHook(const QString &msg) override;
    bool InputQueryHook(const QString &caption, const QString &prompt, QString &value) override;
    bool QueryHook() override;
    bool ConfirmHook(const QString &question) override; // nobody to ask: no
    void PausedHook() override;
};
