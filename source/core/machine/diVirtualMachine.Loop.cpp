// The execution loops.
//
// Every instruction means what its handler does (diVirtualMachine.Instructions.cpp). Running the
// handler through the instruction's bound Compute costs an indirect call and a round trip of the
// stack top and the instruction pointer through memory, several times the work of a push or an
// integer add. So the loop keeps those two in registers and does the common case of the frequent
// instructions itself: pushes and stores of plain values, integer arithmetic and comparisons,
// Boolean jumps, frame set-up. Whenever the common case does not apply (another kind of value, an
// index out of range, an error to raise) it hands the instruction to its handler with the
// machine's state written back, so the handler sees exactly what it would have seen, and every
// message, position and side effect stays the handler's.
//
// Inline work never runs script, a host call or a debugger hook, so the step flags can only
// change inside a handler: the loop tests them after each handler and leaves to the stepping loop,
// which runs one instruction at a time with the debugger's step after each.

#include "diVirtualMachine.h"
#include "diHostProperty.h"
#include "diIntegerArithmetic.h"
#include "diVirtualMachine.NativeCall.h"

#include "diConvert.h"

#include <array>
#include <atomic>
#include <bit>
#include <climits>
#include <cstddef>
#include <cstring>
#include <iterator>
#include <utility>

namespace {

inline bool IntegerOperand(const Variant &a, std::int64_t &x, bool &is32)
{
    const TVarType t = a.VType();
    if (t != varInteger && t != varInt64)
        return false;
    x = a.RawInt64();
    is32 = t == varInteger;
    return true;
}

// IntegerOperand of the value slot holds, read through one level of reference. The kind is
// tested first: an Integer or Int64 is no reference, so the common case makes one test less.
// An Int64 (what constants and most arithmetic give) is asked for first, by itself: left to
// itself, GCC orders the two tests differently from one version of the loop to the next.
[[gnu::always_inline]] inline bool IntegerOperandOf(const Variant &slot, std::int64_t &x, bool &is32)
{
    TVarType t = slot.VType();
    if (t == varInt64) [[likely]] {
        x = slot.RawInt64();
        is32 = false;
        return true;
    }
    const Variant *value = &slot;
    if (t != varInteger && t != varInt64) [[unlikely]] {
        if (!slot.IsByRef())
            return false;
        value = slot.RefTarget();
        t = value->VType();
        if (t != varInteger && t != varInt64)
            return false;
    }
    x = value->RawInt64();
    is32 = t == varInteger;
    return true;
}

// The kinds that own something (the OLE string, the other texts, an array) each have one of these
// bits: a kind with none of them owns nothing. (So may others: a lent text, a Boolean.)
constexpr unsigned kMayOwnBits = varOleStr | varString | varArray;
static_assert((varUString & kMayOwnBits) != 0);

// Whether value surely owns nothing: a kind without kMayOwnBits (a number, Null, a reference)
// or a lent text, the kinds the slots above the stack's top most often keep from the calls
// before. One bits test takes the numbers, and the lent text costs one comparison more, near
// by (IsPlain's kind tests put it out of line, two taken jumps away). False for the rarer
// kinds that own nothing too (a Boolean).
[[gnu::always_inline]] inline bool OwnsNothingQuick(const Variant &value)
{
    const TVarType t = value.VType();
    return (t & kMayOwnBits) == 0 || t == varLentText;
}

// A lent argument's push where it takes the quick way (see lent_argument): a lent text or a
// value of a kind that owns nothing and is no reference (a number, Null) into a slot whose
// value owns nothing either, by its bits; the same bits test as OwnsNothingQuick's, with the
// reference bit, keeps both kinds on the straight path. Answers false, with nothing written,
// for anything else (a Boolean among them: it reads as itself but has a bit of kMayOwnBits).
[[gnu::always_inline]] inline bool LendQuick(Variant &slot, const Variant &source)
{
    const TVarType t = source.VType();
    if (((t & (kMayOwnBits | varByRef)) != 0 && t != varLentText) || !OwnsNothingQuick(slot))
        return false;
    slot.SetPlainCopy(source);
    return true;
}

// Both operands Integer or Int64; both32 tells whether both are Integer.
inline bool IntegerOperands(const Variant &a, const Variant &b, std::int64_t &x, std::int64_t &y, bool &both32)
{
    const TVarType ta = a.VType(), tb = b.VType();
    if ((ta != varInteger && ta != varInt64) || (tb != varInteger && tb != varInt64))
        return false;
    x = a.RawInt64();
    y = b.RawInt64();
    both32 = ta == varInteger && tb == varInteger;
    return true;
}

// The groups of instructions the loop runs in one step when binding found them.
//
// An operand below is a push of a variable or of an integer constant. The groups from
// fgReturn on check for themselves everything that the entry of their first instruction would
// (slot, room), so the loop goes to them before that; they read their operands in place and
// write nothing until they know the group's result, so anything unusual (another kind of value,
// an overflow, a division by zero) runs the first instruction on its own as if never grouped.
enum TFusedGroup : std::uint8_t {
    fgNone,
    // A push of a variable, an integer constant or a call's output that a binary operator follows:
    // the loop tries to hand the value to the operator directly (and checks again that it may).
    fgOperand,
    // Two operands and the binary operator after them, where another operator takes the result
    // ("a + b * c"): the operator takes both values directly and its result goes on to the next.
    fgPair,
    // "Push v; Ret": a function's end hands its result over and returns in one step.
    fgReturn,
    // "s = s + t" (or "s & t"): "Push s; PushString|Push t; OperAdd|OperConcat; Store s".
    fgAppend,
    // The step of a counting loop, as the dialects lay it out: "PushInteger step; Push v;
    // OperAdd; Jump T" and at T "Store v; Push v; Push stop; OperLE|OperGE; JumpIfFalse end".
    fgForStep,
    // "w = v op (a op b)": "Push v; Push a; Push b; <operator>; <operator>; Store w" with
    // arithmetic operators (no comparison); w is written, the stack untouched.
    fgChainStore,
    // "if (a < b)": two operands, a comparison and a conditional jump, without the Boolean.
    fgPairJump,
    // "w = a op b": two operands, an arithmetic operator and a store.
    fgPairStore,
    // "a op b" whose result goes on the stack (an argument, an operand of something else).
    fgPairPush,
    // The base of the fgOutputStoreOperators copies below (never bound itself).
    fgOutputStore,
    // Copies of the groups above made for one operator each, so that the operator is neither
    // looked up nor switched on: fgChainStore with both operators among kArithmeticOperators
    // (fgChainOperators + 5 * inner + outer, by their places in that list), fgPairJump by
    // comparison (kComparisons), fgPairStore and fgPairPush by operator.
    fgChainOperators,
    fgPairJumpOperators = fgChainOperators + 25,
    fgPairStoreOperators = fgPairJumpOperators + 6,
    fgPairPushOperators = fgPairStoreOperators + 5,
    // fgForStep by the comparison, where the stop is a variable (as the dialects lay it out):
    // upwards, downwards.
    fgForStepCopies = fgPairPushOperators + 5,
    // The operator copies again where the operand the operator takes second is an integer
    // constant ("n - 1", "i mod 7", "if (n < 2)"): the constant is read without a test of the
    // push, and a divisor known to be neither 0 nor -1 is not tested on each pass. Same order.
    fgChainConstOperators = fgForStepCopies + 2,
    fgPairJumpConstOperators = fgChainConstOperators + 25,
    fgPairStoreConstOperators = fgPairJumpConstOperators + 6,
    fgPairPushConstOperators = fgPairStoreConstOperators + 5,
    // The copies for a constant second operand of fgChainStore and fgPairStore again where the
    // store writes the variable the group reads first ("s = s + i mod 7", "i = i + 1"): that
    // variable's slot is found once, and holds a number (or a reference) when the group writes
    // it, so nothing is let go of first.
    fgChainSelfConstOperators = fgPairPushConstOperators + 5,
    fgPairStoreSelfConstOperators = fgChainSelfConstOperators + 25,
    // "w = x op F(...)": "PushOutput k; <operator>; Store w" with the operator's left operand on
    // the stack (often a call's result before it), one copy for each of kArithmeticOperators.
    fgOutputStoreOperators = fgPairStoreSelfConstOperators + 5,
    // The same again where the routine returns the stored variable, one of its own, at once
    // ("Result = F(..) + F(..)" as its last statement, the store followed by an fgReturn "Push w;
    // Ret"): the result of an inline call comes back through the store and the return in one
    // step. The group takes in the push and the Ret, so that a breakpoint on either unbinds it.
    // Same order.
    fgOutputStoreReturnOperators = fgOutputStoreOperators + 5,
    // "a[k] = v": a push of v and a push of k that an indexed store of one index follows.
    fgIndexStore = fgOutputStoreReturnOperators + 5,
    // A counting loop whose body is one "w = w op (a op K)" (an fgChainSelfConstOperators group
    // with a variable stop): the group at the body's first instruction runs the body and the
    // step pass after pass without leaving (see RunCountedChain).
    fgCountedChain,
    // "w = w op a[k]": "Push w; Push k; PushIdxVar a (one index); <operator>; Store w" with an
    // arithmetic operator, the element an Integer or Int64 (the base of the copies below, never
    // bound itself), and its copies for each of kArithmeticOperators.
    fgIndexOperandStore,
    fgIndexOperandStoreOperators,
    // "if (v op K cmp L)": "Push v; PushInteger K; <operator>; PushInteger L; <comparison>;
    // JumpIfFalse|JumpIfTrue" with an arithmetic operator that takes K as it is (see
    // IsConstantOperandFor): the test of a value worked out from a variable ("i mod 3 == 0")
    // jumps without the pushes, the operator's result or the Boolean. The base of the copies
    // below (never bound itself), and its copies for each of kArithmeticOperators and
    // kComparisons (fgOperationJumpOperators + 6 * operator + comparison), which jump when their
    // comparison is false: a jump when true takes the copy of the opposite comparison.
    fgOperationJump = fgIndexOperandStoreOperators + 5,
    fgOperationJumpOperators,
    // "w = v op (a op b) op c": "Push v; Push a; Push b; <operator>; <operator>; Push c;
    // <operator>; Store w" with operands and arithmetic operators as fgChainStore has them
    // ("s = s + i * 2 - 1"): the three operators' result goes straight into w.
    fgChainTail = fgOperationJumpOperators + 30,
    // A call of a script routine in this list (or another's): the way on from a group reaches
    // the call's own entry at once. The call's targets stay its own.
    fgCall,
    // The same where the routine begins with the Prepare of its Result alone (and goes on after
    // it) in the same list: the call runs the Prepare itself. A breakpoint on the Prepare
    // unbinds it (the group takes the Prepare in).
    fgCallPrepared,
    // A routine's output pushed where no operator takes it directly (an argument, an operand
    // further on): a way on reaches the push's own path at once, and the integer result of an
    // inline return goes into the caller's slot without the output slot in between.
    fgOutputPush,
    // "Result = v; exit": "CopyVar v w; Jump T" where T is "Push w; Ret" (fgReturn): an integer
    // goes into w and the routine returns it at once.
    fgCopyReturn,
    // A routine that computes with integers alone (on its Prepare), and a call of one: the call
    // runs the routine in the integer tier (diVirtualMachine.IntegerRoutines.cpp) and takes the
    // ordinary way when the tier declines it. Any patch in the list takes both apart.
    fgIntegerRoutine,
    fgIntegerCall,
    // A call whose routine begins with a Prepare of its Result and its locals together (2 up to
    // kCallPreparedSlots slots, and goes on after it) in the same list: the call runs that
    // Prepare itself, as fgCallPrepared does the Prepare of one.
    fgCallPreparedLocals,
    // A push of a parameter or local that is an argument of a script call whose routine never
    // changes that parameter (LentArguments, diVirtualMachine.Binding.cpp): a text is lent
    // (varLentText), neither copied nor counted; any other value is pushed as usual.
    fgLentArgument,
    // A counting loop whose body is one "a[k] = v" (fgIndexStore), or one "w = w op a[k]" (an
    // fgIndexOperandStoreOperators group), with a variable stop: the group at the body's first
    // instruction runs the body and the step pass after pass without leaving, as fgCountedChain
    // does (see RunCountedIndexStore, RunCountedIndexOperand).
    fgCountedIndexStore,
    fgCountedIndexOperandStore,
    // "Obj.P" and "Obj.P := v": a member call that reads a host object added by name (see
    // held_object), its PushOutput and a call of a published property of that object (its
    // handler one that keeps notes: SetHostPropertyHandlers) without index values, followed for
    // a read by the PushOutput of the property's value (a write's value lies below the object).
    // Where the property's note lets the loop reach it (an integer: TdiHostPropertyNote), the
    // group reads or writes it without the handler; anything else takes held_object's way. The
    // first call's targets stay its own.
    fgHeldPropertyRead,
    fgHeldPropertyWrite,
    // The read again where "+ K" or "- K" with an integer constant follows, whose result no store
    // and no operator takes ("Obj.P := Obj.P + 1"): the group works out the result itself, as
    // the constant's push and the operator would. One copy for each of the two operators.
    fgHeldPropertyReadAdd,
    fgHeldPropertyReadSub,
    // The fgPairJumpConstOperators copies again where the variable is a local (or a parameter)
    // and the jump goes forward ("if (n < 2)" in a routine): the slot is found without asking
    // which frame it lies in, and the jump neither counts for the run watch nor tests its target,
    // which binding found. Same order.
    fgPairJumpLocalForwardOperators,
    // The fgPairStoreConstOperators and fgPairPushConstOperators copies again where the variable
    // (and the store's) is a local or a parameter ("k = n - 1", "Walk(k - 1)" in a routine): the
    // slots are found without asking which frame they lie in. Same order.
    fgPairStoreLocalConstOperators = fgPairJumpLocalForwardOperators + 6,
    fgPairPushLocalConstOperators = fgPairStoreLocalConstOperators + 5,
    // fgLentArgument again where the push is the call's last argument (fgLentCall) or the last
    // but one, whose last is lent too (fgLentPairCall), and the call is an fgCall,
    // fgCallPrepared or fgCallPreparedLocals: the pushes take their room at once, and control
    // goes on to the call's entry without the dispatch. The group takes the call in (and the
    // second push), so a breakpoint on either leaves the pushes lent one by one (LentCallGroup).
    fgLentCall = fgPairPushLocalConstOperators + 5,
    fgLentPairCall,
    // fgCallPreparedLocals where the Prepare fills two slots (the Result and one local, the most
    // common): the call has an entry of its own that asks no more which Prepare it runs. The
    // fgLentCall groups again before such a call, which go on to that entry.
    fgCallPreparedTwo,
    fgLentCallTwo,
    fgLentPairCallTwo,
    fgGroupsEnd,
};
constexpr std::uint8_t kFirstCheckingGroup = fgReturn;
// The most slots a Prepare that a call runs itself (fgCallPreparedLocals) fills.
constexpr int kCallPreparedSlots = 16;

// The published properties' handlers (SetHostPropertyHandlers): none until the RTTI definitions
// set them, and then always the same.
std::atomic<TGenericProcCode> g_propertyGetter{nullptr};
std::atomic<TGenericProcCode> g_propertySetter{nullptr};
std::atomic<void (*)(TdiVirtualMachine *)> g_propertyWriteRefused{nullptr};

} // namespace

void TdiVirtualMachine::SetHostPropertyHandlers(const TdiHostPropertyHandlers &handlers)
{
    g_propertyWriteRefused.store(handlers.WriteRefused, std::memory_order_relaxed);
    g_propertySetter.store(handlers.Setter, std::memory_order_relaxed);
    g_propertyGetter.store(handlers.Getter, std::memory_order_relaxed);
}

const std::uint8_t TdiVirtualMachine::kIntegerRoutineGroup = fgIntegerRoutine;
const std::uint8_t TdiVirtualMachine::kIntegerCallGroup = fgIntegerCall;
const std::uint8_t TdiVirtualMachine::kLentArgumentGroup = fgLentArgument;
const std::uint8_t TdiVirtualMachine::kLentCallGroup = fgLentCall;
const std::uint8_t TdiVirtualMachine::kLentPairCallGroup = fgLentPairCall;
const std::uint8_t TdiVirtualMachine::kLentCallTwoGroup = fgLentCallTwo;
const std::uint8_t TdiVirtualMachine::kLentPairCallTwoGroup = fgLentPairCallTwo;

namespace {

// The operators that the groups have copies for.
constexpr TInstruction kArithmeticOperators[] = {inOperAdd, inOperSub, inOperMul, inOperDiv, inOperMod};
constexpr TInstruction kComparisons[] = {inOperEqual, inOperNE, inOperLess, inOperGreater, inOperLE, inOperGE};

// Two 32-bit fields that lie side by side, as one 64-bit word (the first in its low half).
inline std::uint64_t FieldPair(int low, int high)
{
    static_assert(std::endian::native == std::endian::little, "the first field is the word's low half");
    return std::uint64_t(std::uint32_t(low)) | std::uint64_t(std::uint32_t(high)) << 32;
}

// op's place in list, -1 when it is not there.
template <std::size_t N>
int PlaceIn(const TInstruction (&list)[N], TInstruction op)
{
    for (std::size_t i = 0; i < N; ++i)
        if (list[i] == op)
            return int(i);
    return -1;
}

// The group a copy was made of (the group itself for the others).
std::uint8_t BaseGroup(std::uint8_t group)
{
    if (group < fgChainOperators)
        return group;
    if (group < fgPairJumpOperators)
        return fgChainStore;
    if (group < fgPairStoreOperators)
        return fgPairJump;
    if (group < fgPairPushOperators)
        return fgPairStore;
    if (group < fgForStepCopies)
        return fgPairPush;
    if (group < fgChainConstOperators)
        return fgForStep;
    if (group < fgPairJumpConstOperators)
        return fgChainStore;
    if (group < fgPairStoreConstOperators)
        return fgPairJump;
    if (group < fgPairPushConstOperators)
        return fgPairStore;
    if (group < fgChainSelfConstOperators)
        return fgPairPush;
    if (group < fgPairStoreSelfConstOperators)
        return fgChainStore;
    if (group < fgOutputStoreOperators)
        return fgPairStore;
    if (group < fgIndexStore)
        return fgOutputStore;
    if (group == fgCountedChain)
        return fgChainStore;
    if (group >= fgIndexOperandStoreOperators && group < fgOperationJump)
        return fgIndexOperandStore;
    if (group >= fgOperationJumpOperators && group < fgChainTail)
        return fgOperationJump;
    if (group >= fgPairJumpLocalForwardOperators && group < fgPairStoreLocalConstOperators)
        return fgPairJump;
    if (group >= fgPairStoreLocalConstOperators && group < fgPairPushLocalConstOperators)
        return fgPairStore;
    if (group >= fgPairPushLocalConstOperators && group < fgLentCall)
        return fgPairPush;
    if (group == fgCallPreparedTwo)
        return fgCallPreparedLocals;
    if (group == fgLentCallTwo || group == fgLentPairCallTwo)
        return group == fgLentCallTwo ? fgLentCall : fgLentPairCall;
    if (group == fgCountedIndexStore)
        return fgIndexStore;
    if (group == fgCountedIndexOperandStore)
        return fgIndexOperandStore;
    return group < fgGroupsEnd ? group : std::uint8_t(fgNone);
}

// The operators that have an integer tail in the loop.
bool IsBinaryOperator(TInstruction op)
{
    return IsArithmeticOperator(op) || IsComparisonOperator(op);
}

bool IsPushOfVariable(const TSimplifiedCode *code)
{
    return code && (code->OpCode == inPushVar || code->OpCode == inPushGlobalVar);
}

// An indexed store of a variable with one index value.
bool IsIndexStoreOfOne(const TSimplifiedCode *code)
{
    return code && code->vByte == 1 &&
           (code->OpCode == inStoreIdxVar || code->OpCode == inStoreIdxVarRef || code->OpCode == inStoreGlobalIdxVar);
}

// An indexed push of a variable with one index value.
bool IsIndexPushOfOne(const TSimplifiedCode *code)
{
    return code && code->vByte == 1 && (code->OpCode == inPushIdxVar || code->OpCode == inPushGlobalIdxVar);
}

bool IsPushOfInteger(const TSimplifiedCode *code)
{
    return code && code->OpCode == inPushInteger && code->vByte == 0;
}

bool IsOperand(const TSimplifiedCode *code)
{
    return IsPushOfVariable(code) || IsPushOfInteger(code);
}

// The group of a member call (code) that reads a host object added by name: fgHeldPropertyRead
// or fgHeldPropertyWrite where the calls are laid out as those groups take them, else none. A
// name the access takes from elsewhere (vSmallInt 1) is no property's own: such a call runs.
std::uint8_t HeldPropertyGroup(const TSimplifiedCode *code)
{
    const TSimplifiedCode *push = code->Next;
    const TSimplifiedCode *member = push ? push->Next : nullptr;
    if (!(code->vPointer2 & 1) || code->vInteger1 != 0 || code->vByte != 0 || !code->vPointer || !push ||
        push->OpCode != inPushOutput || push->vInteger != 0 || !member || member->OpCode != inCallProc ||
        (member->vPointer2 & 1) || member->vPointer || member->vInteger1 != 0 || member->vSmallInt == 1 || !member->Next)
        return fgNone;
    // Only the handlers that keep notes (the loop checks again).
    const TGenericProcCode getter = g_propertyGetter.load(std::memory_order_relaxed);
    const TGenericProcCode setter = g_propertySetter.load(std::memory_order_relaxed);
    if (member->vByte == 255)
        return setter && member->vProc.Code == setter ? std::uint8_t(fgHeldPropertyWrite) : std::uint8_t(fgNone);
    const TSimplifiedCode *output = member->Next;
    if (member->vByte != 0 || !getter || member->vProc.Code != getter || output->OpCode != inPushOutput ||
        output->vInteger != 0 || !output->Next)
        return fgNone;
    const TSimplifiedCode *constant = output->Next, *op = constant->Next;
    if (IsPushOfInteger(constant) && op && (op->OpCode == inOperAdd || op->OpCode == inOperSub) && op->Next &&
        !IsBinaryOperator(op->Next->OpCode) && op->Next->OpCode != inStoreVar && op->Next->OpCode != inStoreGlobalVar)
        return op->OpCode == inOperAdd ? fgHeldPropertyReadAdd : fgHeldPropertyReadSub;
    return fgHeldPropertyRead;
}

// Whether operand (the operand that operator op takes second) is an integer constant that the
// copies for a constant operand can take: any constant but a divisor of 0 or -1, which the
// handlers deal with.
bool IsConstantOperandFor(const TSimplifiedCode *operand, TInstruction op)
{
    if (!IsPushOfInteger(operand))
        return false;
    return (op != inOperDiv && op != inOperMod) || (operand->valueInt64 != 0 && operand->valueInt64 != -1);
}

// Whether store (a store of a variable) writes the variable that push reads.
bool StoresInto(const TSimplifiedCode *push, const TSimplifiedCode *store)
{
    return IsPushOfVariable(push) && store->OpCode == (push->OpCode == inPushVar ? inStoreVar : inStoreGlobalVar) &&
           store->vInteger == push->vInteger;
}

// The copy of group made for the operator op, or group when it has none; constFirst is the
// first of the copies for a constant second operand, used where second is one.
std::uint8_t GroupCopy(std::uint8_t group, std::uint8_t first, std::uint8_t constFirst, TInstruction op,
                       const TSimplifiedCode *firstOperand, const TSimplifiedCode *second, bool comparison)
{
    const int place = comparison ? PlaceIn(kComparisons, op) : PlaceIn(kArithmeticOperators, op);
    if (place < 0)
        return group;
    const bool constant = IsPushOfVariable(firstOperand) && IsConstantOperandFor(second, op);
    return std::uint8_t((constant ? constFirst : first) + place);
}

// The instructions of a counting loop's step, from the PushInteger of the step on.
struct TForStep {
    TSimplifiedCode *push, *add, *jump, *store, *reload, *stop, *compare, *test;

    explicit TForStep(const TSimplifiedCode *step)
    {
        push = step->Next;
        add = push ? push->Next : nullptr;
        jump = add ? add->Next : nullptr;
        store = jump && jump->OpCode == inJump ? jump->Target() : nullptr; // vPointer is a target only there
        reload = store ? store->Next : nullptr;
        stop = reload ? reload->Next : nullptr;
        compare = stop ? stop->Next : nullptr;
        test = compare ? compare->Next : nullptr;
    }

    bool Matches(const TSimplifiedCode *step) const
    {
        if (!IsPushOfInteger(step) || !IsPushOfVariable(push) || !add || add->OpCode != inOperAdd || !jump ||
            jump->OpCode != inJump || !store || !reload || !compare || !test)
            return false;
        const bool local = push->OpCode == inPushVar;
        return store->OpCode == (local ? inStoreVar : inStoreGlobalVar) && store->vInteger == push->vInteger &&
               reload->OpCode == push->OpCode && reload->vInteger == push->vInteger &&
               (IsPushOfVariable(stop) || IsPushOfInteger(stop)) &&
               (compare->OpCode == inOperLE || compare->OpCode == inOperGE) && test->OpCode == inJumpIfFalse;
    }
};

// The step of the counting loop whose body is the one statement from first to store (as
// FusedGroupAt's fgCountedChain wants it: the step right after the store, a variable stop, the
// body beginning at first), or nil.
const TSimplifiedCode *CountedLoopStep(const TSimplifiedCode *first, const TSimplifiedCode *store)
{
    const TSimplifiedCode *step = store->Next;
    if (!IsPushOfInteger(step))
        return nullptr;
    const TForStep group(step);
    return group.Matches(step) && IsPushOfVariable(group.stop) && group.test->Next == first ? step : nullptr;
}

// The conditional jump of "if (v op K cmp L)" whose first instruction is push (as fgOperationJump
// wants it), or nil.
const TSimplifiedCode *OperationJump(const TSimplifiedCode *push)
{
    const TSimplifiedCode *constant = push->Next;
    const TSimplifiedCode *op = constant ? constant->Next : nullptr;
    const TSimplifiedCode *bound = op ? op->Next : nullptr;
    const TSimplifiedCode *compare = bound ? bound->Next : nullptr;
    const TSimplifiedCode *jump = compare ? compare->Next : nullptr;
    if (!IsPushOfVariable(push) || !op || PlaceIn(kArithmeticOperators, op->OpCode) < 0 ||
        !IsConstantOperandFor(constant, op->OpCode) || !IsPushOfInteger(bound) || !compare ||
        PlaceIn(kComparisons, compare->OpCode) < 0 || !jump ||
        (jump->OpCode != inJumpIfFalse && jump->OpCode != inJumpIfTrue))
        return nullptr;
    return jump;
}

// The store of "w = v op (a op b) op c" whose first instruction is push, or nil.
const TSimplifiedCode *ChainTailStore(const TSimplifiedCode *push)
{
    const TSimplifiedCode *a = push->Next;
    const TSimplifiedCode *b = a ? a->Next : nullptr;
    const TSimplifiedCode *inner = b ? b->Next : nullptr;
    const TSimplifiedCode *outer = inner ? inner->Next : nullptr;
    const TSimplifiedCode *c = outer ? outer->Next : nullptr;
    const TSimplifiedCode *last = c ? c->Next : nullptr;
    const TSimplifiedCode *store = last ? last->Next : nullptr;
    if (!IsOperand(push) || !IsOperand(a) || !IsOperand(b) || !inner ||
        PlaceIn(kArithmeticOperators, inner->OpCode) < 0 || !outer || PlaceIn(kArithmeticOperators, outer->OpCode) < 0 ||
        !IsOperand(c) || !last || PlaceIn(kArithmeticOperators, last->OpCode) < 0 || !store ||
        (store->OpCode != inStoreVar && store->OpCode != inStoreGlobalVar))
        return nullptr;
    return store;
}

// The copy of fgOperationJump for the "if (v op K cmp L)" that begins at push, or fgNone. Out of
// line: binding asks it only after a pair whose result a constant follows, and the question
// would otherwise weigh on every instruction binding looks at.
[[gnu::noinline]] std::uint8_t OperationJumpGroup(const TSimplifiedCode *push)
{
    const TSimplifiedCode *jump = OperationJump(push);
    if (!jump)
        return fgNone;
    const TSimplifiedCode *op = push->Next->Next, *compare = op->Next->Next;
    const TInstruction comparison =
        jump->OpCode == inJumpIfFalse ? compare->OpCode : OppositeComparison(compare->OpCode);
    return std::uint8_t(fgOperationJumpOperators + 6 * PlaceIn(kArithmeticOperators, op->OpCode) +
                        PlaceIn(kComparisons, comparison));
}

// The store of "s = s + t" whose first instruction is push, or nil.
const TSimplifiedCode *AppendStore(const TSimplifiedCode *push)
{
    const TSimplifiedCode *right = push->Next;
    const TSimplifiedCode *add = right ? right->Next : nullptr;
    const TSimplifiedCode *store = add ? add->Next : nullptr;
    if (!IsPushOfVariable(push) || !right || (right->OpCode != inPushString && !IsPushOfVariable(right)) || !add ||
        (add->OpCode != inOperAdd && add->OpCode != inOperConcat) || !store)
        return nullptr;
    const bool local = push->OpCode == inPushVar;
    if (store->OpCode != (local ? inStoreVar : inStoreGlobalVar) || store->vInteger != push->vInteger)
        return nullptr;
    return store;
}

// The store of "w = v op (a op b)" whose first instruction is push, or nil.
const TSimplifiedCode *ChainStore(const TSimplifiedCode *push)
{
    const TSimplifiedCode *a = push->Next;
    const TSimplifiedCode *b = a ? a->Next : nullptr;
    const TSimplifiedCode *inner = b ? b->Next : nullptr;
    const TSimplifiedCode *outer = inner ? inner->Next : nullptr;
    const TSimplifiedCode *store = outer ? outer->Next : nullptr;
    if (!IsOperand(push) || !IsOperand(a) || !IsOperand(b) || !inner || !IsArithmeticOperator(inner->OpCode) ||
        !outer || !IsArithmeticOperator(outer->OpCode) || !store ||
        (store->OpCode != inStoreVar && store->OpCode != inStoreGlobalVar))
        return nullptr;
    return store;
}

// The value of operand push (a push of a variable or an integer constant) as an integer, for a
// frame at base; false when it is no Integer or Int64 (or the slot lies outside the stack).
[[gnu::always_inline]] inline bool ReadOperand(const TSimplifiedCode *push, const Variant *stack, unsigned inUse,
                                               int base, std::int64_t &value, bool &is32)
{
    if (push->OpCode == inPushInteger) {
        value = push->valueInt64; // an Int64 constant
        is32 = false;
        return true;
    }
    const unsigned index = unsigned(push->vInteger + (push->OpCode == inPushVar ? base : 0));
    if (index >= inUse) [[unlikely]]
        return false;
    return IntegerOperandOf(stack[index], value, is32);
}

// Writes an integer result into slot, as an Integer where it stays one.
[[gnu::always_inline]] inline void SetIntegerResult(Variant &slot, std::int64_t value, bool is32)
{
    if (is32)
        slot.SetInteger(std::int32_t(value));
    else
        slot.SetInt64(value);
}

// SetIntegerResult where the slot most often holds a number or the lent text that a call's
// argument left there (the slots above the stack's top, a routine's locals): both are
// overwritten in place on the straight path. (Not in SetIntegerResult itself: in every group
// that writes a result it moves the loop's register allocation, for the worse.)
[[gnu::always_inline]] inline void SetIntegerResultOverLent(Variant &slot, std::int64_t value, bool is32)
{
    if (OwnsNothingQuick(slot)) [[likely]] {
        if (is32)
            slot.SetPlainInteger(std::int32_t(value));
        else
            slot.SetPlainInt64(value);
    } else {
        SetIntegerResult(slot, value, is32);
    }
}

// ReadOperand of an operand that binding found to be a push of a variable where Variable is set
// (the copies for a constant second operand have variables before it).
template <bool Variable>
[[gnu::always_inline]] inline bool ReadFirstOperand(const TSimplifiedCode *push, const Variant *stack, unsigned inUse,
                                                    int base, std::int64_t &value, bool &is32)
{
    if constexpr (Variable) {
        const unsigned index = unsigned(push->vInteger + (push->OpCode == inPushVar ? base : 0));
        return index < inUse && IntegerOperandOf(stack[index], value, is32);
    } else {
        return ReadOperand(push, stack, inUse, base, value, is32);
    }
}

// ReadOperand of the operand that operator op takes second; Constant: binding found it to be an
// integer constant that the operator takes as it is (see IsConstantOperandFor).
template <bool Constant>
[[gnu::always_inline]] inline bool ReadSecondOperand(TInstruction op, const TSimplifiedCode *push,
                                                     const Variant *stack, unsigned inUse, int base,
                                                     std::int64_t &value, bool &is32)
{
    if constexpr (Constant) {
        value = push->valueInt64;
        is32 = false;
        if ((op == inOperDiv || op == inOperMod) && (value == 0 || value == -1))
            __builtin_unreachable();
        return true;
    } else {
        return ReadOperand(push, stack, inUse, base, value, is32);
    }
}

// SetIntegerResult on a slot that owns nothing (a number or a reference that was just read).
[[gnu::always_inline]] inline void SetPlainIntegerResult(Variant &slot, std::int64_t value, bool is32)
{
    if (is32)
        slot.SetPlainInteger(std::int32_t(value));
    else
        slot.SetPlainInt64(value);
}

// ReadOperand of the two pushes of a pair.
template <bool ConstantSecond>
[[gnu::always_inline]] inline bool ReadOperands(TInstruction op, const TSimplifiedCode *first,
                                                const TSimplifiedCode *second, const Variant *stack, unsigned inUse,
                                                int base, std::int64_t &a, bool &a32, std::int64_t &b, bool &b32)
{
    return ReadFirstOperand<ConstantSecond>(first, stack, inUse, base, a, a32) &&
           ReadSecondOperand<ConstantSecond>(op, second, stack, inUse, base, b, b32);
}

// Where RunCountedChain left its loop: the step found the variable past the stop (Passed); or
// the pass could not go on inline, at the body before it wrote anything (Body), at the step
// before it wrote the variable (Step), or at the stop after it (Stop).
enum class TCountedEnd { Passed, Body, Step, Stop };

// The step of a counting loop's pass in a counted runner, as the step's group (fgForStepCopies)
// runs it: false with end set where the loop leaves the runner, true where the next pass follows.
template <bool Upwards>
[[gnu::always_inline]] inline bool CountedStep(Variant &variable, std::int64_t step, const Variant &stop, int &countdown,
                                               TCountedEnd &end)
{
    std::int64_t value, sum, stopValue;
    bool is32;
    if (!IntegerOperandOf(variable, value, is32) || __builtin_add_overflow(value, step, &sum)) [[unlikely]] {
        end = TCountedEnd::Step;
        return false;
    }
    variable.SetPlainInt64(sum);
    // The run watch's count ends a pass as a stop of no number would: the step's way then
    // counts it (see VD_WATCH_BACK).
    if (--countdown < 0 || !IntegerOperandOf(stop, stopValue, is32)) [[unlikely]] {
        end = TCountedEnd::Stop;
        return false;
    }
    if (Upwards ? sum > stopValue : sum < stopValue) {
        end = TCountedEnd::Passed;
        return false;
    }
    return true;
}

// A counting loop whose body is "w = w op (a op K)" (fgCountedChain), pass after pass, as the
// body's group (fgChainSelfConstOperators) and the step's (fgForStepCopies) would run them one
// after the other: same reads, same results, same writes, and the same points where one of them
// hands over to the instructions. Binding saw to it that K takes the operator as it is; the
// caller checked every slot against the stack and the room for the groups' pushes.
template <TInstruction InnerOp, TInstruction OuterOp, bool Upwards>
TCountedEnd RunCountedChain(Variant &target, const Variant &a, std::int64_t constant, Variant &variable,
                            std::int64_t step, const Variant &stop, int &countdown)
{
    if ((InnerOp == inOperDiv || InnerOp == inOperMod) && (constant == 0 || constant == -1))
        __builtin_unreachable();
    TCountedEnd end;
    do {
        std::int64_t v, av, innerResult, result;
        bool v32, a32, inner32, result32;
        if (!IntegerOperandOf(target, v, v32) || !IntegerOperandOf(a, av, a32) ||
            !IntegerArithmetic(InnerOp, av, constant, false, innerResult, inner32) ||
            !IntegerArithmetic(OuterOp, v, innerResult, v32 && inner32, result, result32)) [[unlikely]]
            return TCountedEnd::Body;
        SetPlainIntegerResult(target, result, result32);
    } while (CountedStep<Upwards>(variable, step, stop, countdown, end));
    return end;
}

// A counting loop whose body is "a[k] = v" (fgCountedIndexStore), pass after pass, as the
// body's group (fgIndexStore) and the step's would run them: the same checks in the same order
// and the same write. Where the body's group would take another way (a value that owns
// something, a text, an index out of bounds) the runner answers Body having written nothing in
// that pass, and the body's group runs that pass. The caller checked every slot against the
// stack and the room for the groups' pushes.
template <bool Upwards>
TCountedEnd RunCountedIndexStore(Variant &array, const Variant &key, const Variant &value, Variant &variable,
                                 std::int64_t step, const Variant &stop, int &countdown)
{
    TCountedEnd end;
    do {
        const Variant &v = value.Deref();
        std::int32_t i;
        if (!v.IsPlain() || !DirectIndexValue(key, i) || !array.Deref().Deref().Array1DWritePlain(i, v)) [[unlikely]]
            return TCountedEnd::Body;
    } while (CountedStep<Upwards>(variable, step, stop, countdown, end));
    return end;
}

// A counting loop whose body is "w = w op a[k]" (fgCountedIndexOperandStore), pass after pass, as
// the body's group (fgIndexOperandStoreOperators) and the step's would run them. The caller
// checked every slot against the stack and the room for the groups' pushes.
template <TInstruction Op, bool Upwards>
TCountedEnd RunCountedIndexOperand(Variant &target, const Variant &key, const Variant &array, Variant &variable,
                                   std::int64_t step, const Variant &stop, int &countdown)
{
    TCountedEnd end;
    do {
        std::int64_t v, e, result;
        bool v32, result32;
        std::int32_t i;
        TVarType kind;
        if (!IntegerOperandOf(target, v, v32) || !DirectIndexValue(key, i) ||
            !array.Deref().Deref().Array1DPeek(i, kind, e) || (kind != varInteger && kind != varInt64) ||
            !IntegerArithmetic(Op, v, e, v32 && kind == varInteger, result, result32)) [[unlikely]]
            return TCountedEnd::Body;
        SetPlainIntegerResult(target, result, result32);
    } while (CountedStep<Upwards>(variable, step, stop, countdown, end));
    return end;
}

using TCountedChainRunner = TCountedEnd (*)(Variant &, const Variant &, std::int64_t, Variant &, std::int64_t,
                                            const Variant &, int &);
using TCountedIndexRunner = TCountedEnd (*)(Variant &, const Variant &, const Variant &, Variant &, std::int64_t,
                                            const Variant &, int &);

// RunCountedChain for every pair of kArithmeticOperators (5 * inner + outer), upwards and downwards.
template <bool Upwards, std::size_t... I>
constexpr std::array<TCountedChainRunner, sizeof...(I)> CountedChainRunners(std::index_sequence<I...>)
{
    return {&RunCountedChain<kArithmeticOperators[I / 5], kArithmeticOperators[I % 5], Upwards>...};
}
constexpr auto kCountedChainUp = CountedChainRunners<true>(std::make_index_sequence<25>());
constexpr auto kCountedChainDown = CountedChainRunners<false>(std::make_index_sequence<25>());
// RunCountedIndexOperand for each of kArithmeticOperators, upwards and downwards.
template <bool Upwards, std::size_t... I>
constexpr std::array<TCountedIndexRunner, sizeof...(I)> CountedIndexOperandRunners(std::index_sequence<I...>)
{
    return {&RunCountedIndexOperand<kArithmeticOperators[I], Upwards>...};
}
constexpr auto kCountedIndexOperandUp = CountedIndexOperandRunners<true>(std::make_index_sequence<5>());
constexpr auto kCountedIndexOperandDown = CountedIndexOperandRunners<false>(std::make_index_sequence<5>());

// The slot of the variable a push or a store of a variable at code names, in a frame at base.
inline unsigned SlotOf(const TSimplifiedCode *code, int base)
{
    const bool local = code->OpCode == inPushVar || code->OpCode == inPushIdxVar || code->OpCode == inStoreIdxVar ||
                       code->OpCode == inStoreIdxVarRef;
    return unsigned(code->vInteger + (local ? base : 0));
}

// The group of the body "w = w op (a op K)" of the counting loop that begins at code (an
// fgCountedChain), for its two operators.
std::uint8_t CountedChainBodyGroup(const TSimplifiedCode *code)
{
    const TSimplifiedCode *const inner = code->Next->Next->Next, *const outer = inner->Next;
    return std::uint8_t(fgChainSelfConstOperators + 5 * PlaceIn(kArithmeticOperators, inner->OpCode) +
                        PlaceIn(kArithmeticOperators, outer->OpCode));
}

// The counted runners are called through the three functions below, which take six arguments
// at most and are never cloned with their arguments split up (noipa): a call from the machine's
// loop that passes an argument on the stack moves the stack pointer around it, and the loop then
// keeps a frame pointer, whose register its stack top needs on every push and pop.
//
// The counting loop whose body "w = w op (a op K)" (fgCountedChain) begins at code, run by
// RunCountedChain in a frame at base with room slots free above the stack's top; Body where a
// pass is the body's group's (no room, a slot outside the slots in use, or a value the runner
// does not take). Every slot is checked once: no handler runs meanwhile, so the stack and its
// slots in use stay as they are. Out of the machine's loop, as CountedIndexStoreAt.
[[gnu::noipa]] TCountedEnd CountedChainAt(const TSimplifiedCode *code, Variant *stack, int base, unsigned inUse,
                                          std::ptrdiff_t room, int &countdown)
{
    const TSimplifiedCode *const a = code->Next, *const constant = a->Next, *const inner = constant->Next;
    const TSimplifiedCode *const outer = inner->Next, *const step = code->Target();
    const TForStep loop(step);
    const unsigned target = SlotOf(code, base), from = SlotOf(a, base);
    const unsigned variable = SlotOf(loop.push, base), stop = SlotOf(loop.stop, base);
    if (room < 3 || target >= inUse || from >= inUse || variable >= inUse || stop >= inUse) [[unlikely]]
        return TCountedEnd::Body;
    const auto &runners = loop.compare->OpCode == inOperLE ? kCountedChainUp : kCountedChainDown;
    const int place = 5 * PlaceIn(kArithmeticOperators, inner->OpCode) + PlaceIn(kArithmeticOperators, outer->OpCode);
    return runners[std::size_t(place)](stack[target], stack[from], constant->valueInt64, stack[variable],
                                       step->valueInt64, stack[stop], countdown);
}

// The group of the "w = w op a[k]" that begins at code, for its operator.
std::uint8_t IndexOperandGroup(const TSimplifiedCode *code)
{
    return std::uint8_t(fgIndexOperandStoreOperators + PlaceIn(kArithmeticOperators, code->Next->Next->Next->OpCode));
}

// The counting loop whose body "a[k] = v" (fgCountedIndexStore) begins at code, run by
// RunCountedIndexStore in a frame at base with room slots free above the stack's top; Body
// where its first pass is the body's group's (no room, or a slot outside the slots in use).
// Every slot is checked once: no handler runs meanwhile, so the stack and its slots in use stay
// as they are. Out of the machine's loop, which it would only make longer.
[[gnu::noipa]] TCountedEnd CountedIndexStoreAt(const TSimplifiedCode *code, Variant *stack, int base, unsigned inUse,
                                               std::ptrdiff_t room, int &countdown)
{
    const TSimplifiedCode *const key = code->Next, *const store = key->Next, *const step = store->Next;
    const TForStep loop(step);
    const unsigned from = SlotOf(code, base), at = SlotOf(key, base), target = SlotOf(store, base);
    const unsigned variable = SlotOf(loop.push, base), stop = SlotOf(loop.stop, base);
    if (room < 2 || from >= inUse || at >= inUse || target >= inUse || variable >= inUse || stop >= inUse) [[unlikely]]
        return TCountedEnd::Body;
    const auto runner = loop.compare->OpCode == inOperLE ? &RunCountedIndexStore<true> : &RunCountedIndexStore<false>;
    return runner(stack[target], stack[at], stack[from], stack[variable], step->valueInt64, stack[stop], countdown);
}

// The same for the body "w = w op a[k]" (fgCountedIndexOperandStore), run by
// RunCountedIndexOperand.
[[gnu::noipa]] TCountedEnd CountedIndexOperandAt(const TSimplifiedCode *code, Variant *stack, int base,
                                                 unsigned inUse, std::ptrdiff_t room, int &countdown)
{
    const TSimplifiedCode *const key = code->Next, *const indexed = key->Next, *const op = indexed->Next;
    const TSimplifiedCode *const step = op->Next->Next;
    const TForStep loop(step);
    const unsigned target = SlotOf(code, base), at = SlotOf(key, base), array = SlotOf(indexed, base);
    const unsigned variable = SlotOf(loop.push, base), stop = SlotOf(loop.stop, base);
    if (room < 2 || target >= inUse || at >= inUse || array >= inUse || variable >= inUse || stop >= inUse) [[unlikely]]
        return TCountedEnd::Body;
    const auto &runners = loop.compare->OpCode == inOperLE ? kCountedIndexOperandUp : kCountedIndexOperandDown;
    return runners[std::size_t(PlaceIn(kArithmeticOperators, op->OpCode))](
        stack[target], stack[at], stack[array], stack[variable], step->valueInt64, stack[stop], countdown);
}

} // namespace

void TdiVirtualMachine::BindFusedGroup(TSimplifiedCode *code)
{
    // A group that checks for itself keeps the instruction after it (where control goes on) and its last part (or, for a loop's step, the
    // stop) in the first instruction's targets, which pushes do not use otherwise. Control then
    // reaches the next group through one pointer instead of a walk along the list: in a loop the
    // walk is a chain of dependent loads that the processor cannot overlap from one pass to the
    // next.
    code->Fused = FusedGroupAt(code);
    const TSimplifiedCode *last = nullptr;
    switch (BaseGroup(code->Fused)) {
    case fgForStep: {
        const TForStep group(code);
        if (!group.test->Next) { // the loop's body: a step at the very end runs unfused
            code->Fused = fgNone;
            return;
        }
        code->SetTarget(group.test->Next);
        code->SetTarget2(group.stop);
        return;
    }
    case fgAppend: last = AppendStore(code); break;
    case fgPairJump: case fgPairStore: last = code->Next->Next->Next; break;
    case fgPairPush: case fgOutputStore: case fgIndexStore: last = code->Next->Next; break;
    case fgChainStore: last = ChainStore(code); break;
    case fgIndexOperandStore: last = code->Next->Next->Next->Next; break;
    case fgOperationJump: last = OperationJump(code); break;
    case fgChainTail: last = ChainTailStore(code); break;
    default: return; // the fgHeldProperty groups among them: no targets
    }
    // The loop goes on after a group without testing for the end of the list: a group that ends
    // the list runs unfused (code always ends with Ret, so this is for hand-made lists).
    if (!last->Next) {
        code->Fused = fgNone;
        return;
    }
    code->SetTarget(last->Next);
    code->SetTarget2(const_cast<pSimplifiedCode>(last));
    // The forward test of a routine's own variable keeps where its jump goes instead: the loop
    // then reaches it with one load (a ranged run, which needs the jump itself, finds it after
    // the comparison).
    if (code->Fused >= fgPairJumpLocalForwardOperators && code->Fused < fgPairStoreLocalConstOperators)
        code->SetTarget2(last->Target());
}

std::uint8_t TdiVirtualMachine::FusedGroupAt(const TSimplifiedCode *code)
{
    if (IsPushOfInteger(code)) {
        const TForStep step(code);
        if (step.Matches(code))
            return step.stop->OpCode == inPushInteger
                       ? std::uint8_t(fgForStep)
                       : std::uint8_t(fgForStepCopies + (step.compare->OpCode == inOperLE ? 0 : 1));
    }
    if (AppendStore(code))
        return fgAppend;
    if (ChainStore(code)) {
        const TSimplifiedCode *inner = code->Next->Next->Next, *outer = inner->Next;
        const int i = PlaceIn(kArithmeticOperators, inner->OpCode), o = PlaceIn(kArithmeticOperators, outer->OpCode);
        if (i < 0 || o < 0)
            return fgChainStore;
        const bool constant = IsPushOfVariable(code) && IsPushOfVariable(code->Next) &&
                              IsConstantOperandFor(code->Next->Next, inner->OpCode);
        const std::uint8_t first = !constant                        ? fgChainOperators
                                   : StoresInto(code, outer->Next) ? fgChainSelfConstOperators
                                                                    : fgChainConstOperators;
        if (first == fgChainSelfConstOperators && CountedLoopStep(code, outer->Next))
            return fgCountedChain;
        return std::uint8_t(first + 5 * i + o);
    }
    if (code->OpCode == inPushOutput && code->Next && IsBinaryOperator(code->Next->OpCode)) {
        const TSimplifiedCode *store = code->Next->Next;
        const int place = PlaceIn(kArithmeticOperators, code->Next->OpCode);
        if (place >= 0 && store && (store->OpCode == inStoreVar || store->OpCode == inStoreGlobalVar)) {
            // the store into a variable of the routine followed by "Push w; Ret" of it (an fgReturn)
            const TSimplifiedCode *const push = store->Next;
            const bool returns = push && push->vInteger == store->vInteger && store->OpCode == inStoreVar &&
                                 push->OpCode == inPushVar && FusedGroupAt(push) == fgReturn;
            return std::uint8_t((returns ? fgOutputStoreReturnOperators : fgOutputStoreOperators) + place);
        }
        return fgOperand;
    }
    if (code->OpCode == inCall) {
        const TSimplifiedCode *target = code->Target();
        if (!target)
            return fgNone;
        if (code->vInteger == kForeignCallTarget || target->OpCode != inPrepare || !target->Next)
            return fgCall;
        if (target->vInteger == 1)
            return fgCallPrepared;
        if (target->vInteger == 2)
            return fgCallPreparedTwo;
        return target->vInteger > 1 && target->vInteger <= kCallPreparedSlots ? std::uint8_t(fgCallPreparedLocals)
                                                                               : std::uint8_t(fgCall);
    }
    if (code->OpCode == inPushOutput)
        return code->Next ? std::uint8_t(fgOutputPush) : std::uint8_t(fgNone);
    if (code->OpCode == inCallProc)
        return HeldPropertyGroup(code);
    if (code->OpCode == inCopyVar) {
        const TSimplifiedCode *jump = code->Next;
        const TSimplifiedCode *ret = jump && jump->OpCode == inJump ? jump->Target() : nullptr;
        return ret && ret->OpCode == inPushVar && ret->vInteger == code->vInteger2 && FusedGroupAt(ret) == fgReturn
                   ? std::uint8_t(fgCopyReturn)
                   : std::uint8_t(fgNone);
    }
    if (!IsOperand(code) || !code->Next)
        return fgNone;
    if (IsPushOfVariable(code) && code->Next->OpCode == inRet)
        return fgReturn;
    if (IsPushOfVariable(code) && IsPushOfVariable(code->Next) && IsIndexStoreOfOne(code->Next->Next))
        return CountedLoopStep(code, code->Next->Next) ? fgCountedIndexStore : fgIndexStore;
    if (IsPushOfVariable(code) && IsPushOfVariable(code->Next) && IsIndexPushOfOne(code->Next->Next)) {
        const TSimplifiedCode *op = code->Next->Next->Next;
        const int place = op ? PlaceIn(kArithmeticOperators, op->OpCode) : -1;
        if (place >= 0 && op->Next && StoresInto(code, op->Next))
            return CountedLoopStep(code, op->Next) ? std::uint8_t(fgCountedIndexOperandStore)
                                                   : std::uint8_t(fgIndexOperandStoreOperators + place);
    }
    if (IsOperand(code->Next) && code->Next->Next && IsBinaryOperator(code->Next->Next->OpCode)) {
        const TSimplifiedCode *op = code->Next->Next, *after = op->Next;
        if (!IsArithmeticOperator(op->OpCode)) {
            if (after && (after->OpCode == inJumpIfFalse || after->OpCode == inJumpIfTrue)) {
                // The copies for a constant operand jump when their comparison is false: a jump
                // when true takes the copy of the opposite comparison.
                const TInstruction compare = after->OpCode == inJumpIfFalse || !IsPushOfVariable(code) ||
                                                     !IsConstantOperandFor(code->Next, op->OpCode)
                                                 ? op->OpCode
                                                 : OppositeComparison(op->OpCode);
                const std::uint8_t group = GroupCopy(fgPairJump, fgPairJumpOperators, fgPairJumpConstOperators,
                                                     compare, code, code->Next, true);
                const TSimplifiedCode *to = after->Target();
                if (group >= fgPairJumpConstOperators && group < fgPairStoreConstOperators &&
                    code->OpCode == inPushVar && to && to->Dummy > after->Dummy)
                    return std::uint8_t(fgPairJumpLocalForwardOperators + (group - fgPairJumpConstOperators));
                return group;
            }
            return fgPair;
        }
        if (after && (after->OpCode == inStoreVar || after->OpCode == inStoreGlobalVar)) {
            const std::uint8_t group =
                GroupCopy(fgPairStore, fgPairStoreOperators,
                          StoresInto(code, after) ? fgPairStoreSelfConstOperators : fgPairStoreConstOperators,
                          op->OpCode, code, code->Next, false);
            if (group >= fgPairStoreConstOperators && group < fgPairPushConstOperators &&
                code->OpCode == inPushVar && after->OpCode == inStoreVar)
                return std::uint8_t(fgPairStoreLocalConstOperators + (group - fgPairStoreConstOperators));
            return group;
        }
        if (IsPushOfInteger(after)) {
            if (const std::uint8_t group = OperationJumpGroup(code))
                return group;
        }
        if (after && IsBinaryOperator(after->OpCode))
            return fgPair;
        const std::uint8_t group =
            GroupCopy(fgPairPush, fgPairPushOperators, fgPairPushConstOperators, op->OpCode, code, code->Next, false);
        if (group >= fgPairPushConstOperators && group < fgChainSelfConstOperators && code->OpCode == inPushVar)
            return std::uint8_t(fgPairPushLocalConstOperators + (group - fgPairPushConstOperators));
        return group;
    }
    if (IsBinaryOperator(code->Next->OpCode))
        return fgOperand;
    if (IsOperand(code->Next) && IsOperand(code->Next->Next) && ChainTailStore(code))
        return fgChainTail;
    return fgNone;
}

namespace {

// Whether the group (a TFusedGroup) that begins at code takes in member.
bool GroupIncludes(const TSimplifiedCode *code, std::uint8_t group, const TSimplifiedCode *member)
{
    if (group == fgCountedChain || group == fgCountedIndexStore || group == fgCountedIndexOperandStore) {
        // the body's statement and the loop's step
        int length = group == fgCountedChain ? 6 : group == fgCountedIndexStore ? 3 : 5;
        const TSimplifiedCode *step = code;
        for (; step && length > 0; --length)
            step = step->Next;
        return GroupIncludes(code, BaseGroup(group), member) ||
               (IsPushOfInteger(step) && GroupIncludes(step, fgForStep, member));
    }
    if (group >= fgOutputStoreReturnOperators && group < fgIndexStore) {
        const TSimplifiedCode *const push = code->Next->Next->Next; // "Push w; Ret" after the store
        return member == push || member == push->Next || GroupIncludes(code, fgOutputStore, member);
    }
    if (BaseGroup(group) == fgForStep) {
        const TForStep step(code);
        const TSimplifiedCode *const parts[] = {code, step.push, step.add, step.jump, step.store,
                                                step.reload, step.stop, step.compare, step.test};
        for (const TSimplifiedCode *part : parts)
            if (part == member)
                return true;
        return false;
    }
    int length = 0;
    switch (BaseGroup(group)) {
    case fgAppend: length = 4; break;
    case fgPairJump: case fgPairStore: length = 4; break;
    case fgPairPush: case fgOutputStore: case fgIndexStore: length = 3; break;
    case fgPair: length = 3; break;
    case fgOperand: case fgReturn: length = 2; break;
    case fgCopyReturn: {
        const TSimplifiedCode *ret = code->Next->Target();
        return member == code || member == code->Next || member == ret || member == ret->Next;
    }
    case fgCallPrepared: case fgCallPreparedLocals:
        if (member == code->Target())
            return true;
        [[fallthrough]];
    case fgCall: case fgOutputPush: case fgLentArgument: length = 1; break;
    case fgLentCall: length = 2; break;
    case fgLentPairCall: length = 3; break;
    case fgIntegerRoutine: case fgIntegerCall: return true;
    case fgHeldPropertyWrite: length = 3; break;
    case fgHeldPropertyRead: length = 4; break;
    case fgHeldPropertyReadAdd: case fgHeldPropertyReadSub: length = 6; break;
    case fgChainStore: length = 6; break;
    case fgIndexOperandStore: length = 5; break;
    case fgOperationJump: length = 6; break;
    case fgChainTail: length = 8; break;
    default: return false;
    }
    for (; code && length > 0; code = code->Next, --length)
        if (code == member)
            return true;
    return false;
}

} // namespace

std::uint8_t TdiVirtualMachine::LentCallGroup(const TSimplifiedCode *code)
{
    const auto isLent = [](const TSimplifiedCode *push) {
        return push && (push->Fused == fgLentArgument || BaseGroup(push->Fused) == fgLentCall ||
                        BaseGroup(push->Fused) == fgLentPairCall);
    };
    const auto isCall = [](const TSimplifiedCode *call) {
        return call && call->OpCode == inCall && call->Target() &&
               (call->Fused == fgCall || call->Fused == fgCallPrepared || call->Fused == fgCallPreparedLocals ||
                call->Fused == fgCallPreparedTwo);
    };
    if (!isLent(code))
        return code->Fused;
    const TSimplifiedCode *const call = isCall(code->Next) ? code->Next
                                        : isLent(code->Next) && isCall(code->Next->Next) ? code->Next->Next
                                                                                          : nullptr;
    if (!call)
        return fgLentArgument;
    const bool two = call->Fused == fgCallPreparedTwo;
    if (call == code->Next)
        return two ? fgLentCallTwo : fgLentCall;
    return two ? fgLentPairCallTwo : fgLentPairCall;
}

void TdiVirtualMachine::BindLentCalls(pSimplifiedCode first)
{
    for (pSimplifiedCode code = first; code; code = code->Next)
        code->Fused = LentCallGroup(code);
}

void TdiVirtualMachine::UnfuseGroupsWith(pSimplifiedCode first, const TSimplifiedCode *member)
{
    for (pSimplifiedCode code = first; code; code = code->Next)
        if (code->Fused != fgNone && GroupIncludes(code, code->Fused, member))
            // A push whose call (or whose next push) is patched stays lent on its own.
            code->Fused = (BaseGroup(code->Fused) == fgLentCall || BaseGroup(code->Fused) == fgLentPairCall) && code != member
                              ? std::uint8_t(fgLentArgument)
                              : std::uint8_t(fgNone);
}

void TdiVirtualMachine::BindGroupsWith(pSimplifiedCode first, const TSimplifiedCode *member)
{
    for (pSimplifiedCode code = first; code; code = code->Next) {
        const std::uint8_t group = FusedGroupAt(code);
        if (group != fgNone && GroupIncludes(code, group, member))
            BindFusedGroup(code);
    }
    BindLentCalls(first);
}

// Runs from start until the routine ends (or, for a range, until control reaches a stop or
// leaves the range) and answers false; answers true when the step flags were set by a handler:
// that instruction has then had its step, and the caller goes on one step at a time from
// FCurrentInstruction (FNextInstruction for a range).
//
// GCC's straight-line vectorizer packs the inline call's frame record through vector registers,
// which takes more instructions than the plain stores on the call's path: it is off here.
template <bool Ranged>
__attribute__((optimize("no-tree-slp-vectorize"))) bool TdiVirtualMachine::RunFast(pSimplifiedCode start, const TRunRange &range)
{
    Variant *const stack = FProcStack;
    // The slots in use (see diValueStack.cpp): every index and push stays below them, and one
    // that does not goes to the handler, which takes more into use. A handler may have done so:
    // the two are read again after each.
    unsigned inUse = unsigned(FStackLimit);
    Variant *stackEnd = stack + inUse;
    // A stack top below which two pushes surely fit (at most stackEnd less one): the hottest
    // groups that stand for two pushes compare with it alone, and only where it is reached
    // compare with stackEnd and move it up to there (VD_NO_ROOM_FOR_TWO). The slots in use only
    // grow, so a mark left behind by a handler that took more into use is never too high.
    Variant *pairEnd = stack;
    Variant *sp = stack + FStackTop;
    int base = FStackBase; // the frame base, as a slot number
    pSimplifiedCode code = start;
    pSimplifiedCode next;

    static const void *const kLabels[] = {
#define VD_LABEL(name) &&op_##name,
        VD_LABEL(Prepare) VD_LABEL(PushInteger) VD_LABEL(PushDouble) VD_LABEL(PushString) VD_LABEL(PushConst)
        VD_LABEL(PushOutput) VD_LABEL(Other) VD_LABEL(Other) VD_LABEL(Other) VD_LABEL(Drop) VD_LABEL(Other)
        VD_LABEL(OperNE) VD_LABEL(OperGE) VD_LABEL(OperLE) VD_LABEL(OperEqual) VD_LABEL(OperGreater) VD_LABEL(OperLess)
        VD_LABEL(OperAdd) VD_LABEL(Other) VD_LABEL(OperSub) VD_LABEL(OperOr) VD_LABEL(OperXor) VD_LABEL(OperMul)
        VD_LABEL(Other) VD_LABEL(OperDiv) VD_LABEL(OperMod) VD_LABEL(OperAnd) VD_LABEL(Other) VD_LABEL(Other)
        VD_LABEL(Other) VD_LABEL(Other) VD_LABEL(Other) VD_LABEL(Other)
        VD_LABEL(JumpIfFalse) VD_LABEL(JumpIfTrue) VD_LABEL(Jump)
        VD_LABEL(StoreVar) VD_LABEL(Other) VD_LABEL(StoreIdxVar) VD_LABEL(StoreIdxVar)
        VD_LABEL(StoreVarInteger) VD_LABEL(Other) VD_LABEL(StoreVarDouble) VD_LABEL(Other)
        VD_LABEL(Other) VD_LABEL(Other) VD_LABEL(Other) VD_LABEL(Other)
        VD_LABEL(CopyVar) VD_LABEL(Other) VD_LABEL(Other) VD_LABEL(PushVar) VD_LABEL(PushIdxVar) VD_LABEL(Other)
        VD_LABEL(Other) VD_LABEL(Other) VD_LABEL(Other) VD_LABEL(Other) VD_LABEL(Other)
        VD_LABEL(StoreGlobalVar) VD_LABEL(StoreGlobalIdxVar) VD_LABEL(PushGlobalVar) VD_LABEL(PushGlobalIdxVar) VD_LABEL(Other)
        VD_LABEL(Call) VD_LABEL(Ret) VD_LABEL(Other) VD_LABEL(CallProc)
        VD_LABEL(Other) VD_LABEL(Other) VD_LABEL(Other) VD_LABEL(Other)
        VD_LABEL(Other) VD_LABEL(Other) VD_LABEL(Other) VD_LABEL(Other) VD_LABEL(GlobalPrepare) VD_LABEL(TestIfFalse)
        VD_LABEL(TestIfTrue) VD_LABEL(Other) VD_LABEL(Other) VD_LABEL(Other) VD_LABEL(Other)
#undef VD_LABEL
    };
    static_assert(std::size(kLabels) == kInstructionCount);
    // The integer tail of each binary operator, by code; nil for the other instructions.
    static const void *const kTails[] = {
        nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
        &&tail_NE, &&tail_GE, &&tail_LE, &&tail_Equal, &&tail_Greater, &&tail_Less,
        &&tail_Add, nullptr, &&tail_Sub, &&tail_Or, &&tail_Xor, &&tail_Mul, nullptr, &&tail_Div, &&tail_Mod, &&tail_And,
        nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
    };
    static_assert(std::size(kTails) == kInstructionCount);
    // Every group by its number: the groups that check for themselves (from kFirstCheckingGroup
    // on), and below them by_opcode, the entry of the instruction itself. A way on that is often
    // a group (VD_NEXT_TO_GROUP) goes through this table without testing the number first.
    static const void *const kGroups[] = {
        &&by_opcode, &&by_opcode, &&by_opcode, &&return_group, &&append, &&for_step, &&chain_store, &&pair_jump, &&pair_store, &&pair_push,
        &&by_opcode, // fgOutputStore
        &&chain_0_0, &&chain_0_1, &&chain_0_2, &&chain_0_3, &&chain_0_4,
        &&chain_1_0, &&chain_1_1, &&chain_1_2, &&chain_1_3, &&chain_1_4,
        &&chain_2_0, &&chain_2_1, &&chain_2_2, &&chain_2_3, &&chain_2_4,
        &&chain_3_0, &&chain_3_1, &&chain_3_2, &&chain_3_3, &&chain_3_4,
        &&chain_4_0, &&chain_4_1, &&chain_4_2, &&chain_4_3, &&chain_4_4,
        &&pair_jump_0, &&pair_jump_1, &&pair_jump_2, &&pair_jump_3, &&pair_jump_4, &&pair_jump_5,
        &&pair_store_0, &&pair_store_1, &&pair_store_2, &&pair_store_3, &&pair_store_4,
        &&pair_push_0, &&pair_push_1, &&pair_push_2, &&pair_push_3, &&pair_push_4,
        &&for_step_up, &&for_step_down,
        &&chain_const_0_0, &&chain_const_0_1, &&chain_const_0_2, &&chain_const_0_3, &&chain_const_0_4,
        &&chain_const_1_0, &&chain_const_1_1, &&chain_const_1_2, &&chain_const_1_3, &&chain_const_1_4,
        &&chain_const_2_0, &&chain_const_2_1, &&chain_const_2_2, &&chain_const_2_3, &&chain_const_2_4,
        &&chain_const_3_0, &&chain_const_3_1, &&chain_const_3_2, &&chain_const_3_3, &&chain_const_3_4,
        &&chain_const_4_0, &&chain_const_4_1, &&chain_const_4_2, &&chain_const_4_3, &&chain_const_4_4,
        &&pair_jump_const_0, &&pair_jump_const_1, &&pair_jump_const_2, &&pair_jump_const_3, &&pair_jump_const_4,
        &&pair_jump_const_5,
        &&pair_store_const_0, &&pair_store_const_1, &&pair_store_const_2, &&pair_store_const_3, &&pair_store_const_4,
        &&pair_push_const_0, &&pair_push_const_1, &&pair_push_const_2, &&pair_push_const_3, &&pair_push_const_4,
        &&chain_self_const_0_0, &&chain_self_const_0_1, &&chain_self_const_0_2, &&chain_self_const_0_3,
        &&chain_self_const_0_4, &&chain_self_const_1_0, &&chain_self_const_1_1, &&chain_self_const_1_2,
        &&chain_self_const_1_3, &&chain_self_const_1_4, &&chain_self_const_2_0, &&chain_self_const_2_1,
        &&chain_self_const_2_2, &&chain_self_const_2_3, &&chain_self_const_2_4, &&chain_self_const_3_0,
        &&chain_self_const_3_1, &&chain_self_const_3_2, &&chain_self_const_3_3, &&chain_self_const_3_4,
        &&chain_self_const_4_0, &&chain_self_const_4_1, &&chain_self_const_4_2, &&chain_self_const_4_3,
        &&chain_self_const_4_4,
        &&pair_store_self_const_0, &&pair_store_self_const_1, &&pair_store_self_const_2, &&pair_store_self_const_3,
        &&pair_store_self_const_4,
        &&output_store_0, &&output_store_1, &&output_store_2, &&output_store_3, &&output_store_4,
        &&output_store_0, &&output_store_1, &&output_store_2, &&output_store_3, &&output_store_4, // the returns
        &&index_store,
        &&counted_chain,
        &&by_opcode, // fgIndexOperandStore
        &&index_operand_store_0, &&index_operand_store_1, &&index_operand_store_2, &&index_operand_store_3,
        &&index_operand_store_4,
        &&by_opcode, // fgOperationJump
        &&operation_jump_0_0, &&operation_jump_0_1, &&operation_jump_0_2, &&operation_jump_0_3, &&operation_jump_0_4,
        &&operation_jump_0_5, &&operation_jump_1_0, &&operation_jump_1_1, &&operation_jump_1_2, &&operation_jump_1_3,
        &&operation_jump_1_4, &&operation_jump_1_5, &&operation_jump_2_0, &&operation_jump_2_1, &&operation_jump_2_2,
        &&operation_jump_2_3, &&operation_jump_2_4, &&operation_jump_2_5, &&operation_jump_3_0, &&operation_jump_3_1,
        &&operation_jump_3_2, &&operation_jump_3_3, &&operation_jump_3_4, &&operation_jump_3_5, &&operation_jump_4_0,
        &&operation_jump_4_1, &&operation_jump_4_2, &&operation_jump_4_3, &&operation_jump_4_4, &&operation_jump_4_5,
        &&chain_tail,
        &&plain_call, // fgCall
        &&plain_call, // fgCallPrepared
        &&unfused_PushOutput, // fgOutputPush
        &&copy_return,
        &&by_opcode, // fgIntegerRoutine
        &&integer_call,
        &&plain_call, // fgCallPreparedLocals
        &&lent_argument,
        &&counted_index_store,
        &&counted_index_operand_store,
        &&held_property_read,
        &&held_property_write,
        &&held_property_read_add,
        &&held_property_read_sub,
        &&pair_jump_local_forward_0, &&pair_jump_local_forward_1, &&pair_jump_local_forward_2,
        &&pair_jump_local_forward_3, &&pair_jump_local_forward_4, &&pair_jump_local_forward_5,
        &&pair_store_local_const_0, &&pair_store_local_const_1, &&pair_store_local_const_2,
        &&pair_store_local_const_3, &&pair_store_local_const_4,
        &&pair_push_local_const_0, &&pair_push_local_const_1, &&pair_push_local_const_2,
        &&pair_push_local_const_3, &&pair_push_local_const_4,
        &&lent_call,
        &&lent_pair_call,
        &&call_two,
        &&lent_call_two,
        &&lent_pair_call_two,
    };
    static_assert(kFirstCheckingGroup == 3 && std::size(kGroups) == fgGroupsEnd && fgGroupsEnd <= 256);
    // Where an inline call's integer result goes in the caller (see return_group), by the group
    // of the instruction after the call, in kGroups' order: 125 before the output stores, the 10 output stores (the
    // plain copies, then those that return), 42 up to fgOutputPush, it, and 32 after it.
#define VD_SLOT1 &&return_into_slot
#define VD_SLOT5 VD_SLOT1, VD_SLOT1, VD_SLOT1, VD_SLOT1, VD_SLOT1
#define VD_SLOT25 VD_SLOT5, VD_SLOT5, VD_SLOT5, VD_SLOT5, VD_SLOT5
    static const void *const kReturnInto[] = {
        VD_SLOT25, VD_SLOT25, VD_SLOT25, VD_SLOT25, VD_SLOT25,
        &&return_into_store_0, &&return_into_store_1, &&return_into_store_2, &&return_into_store_3,
        &&return_into_store_4, &&return_into_store_return_0, &&return_into_store_return_1,
        &&return_into_store_return_2, &&return_into_store_return_3, &&return_into_store_return_4,
        VD_SLOT25, VD_SLOT5, VD_SLOT5, VD_SLOT5, VD_SLOT1, VD_SLOT1,
        &&return_into_push,
        VD_SLOT25, VD_SLOT5, VD_SLOT1, VD_SLOT1,
    };
#undef VD_SLOT25
#undef VD_SLOT5
#undef VD_SLOT1
    static_assert(fgOutputStoreOperators == 125 && fgIndexStore == 135 && fgOutputPush == 177 &&
                  std::size(kReturnInto) == fgGroupsEnd);
#define VD_RETURN_INTO() goto *kReturnInto[code->Fused]

    // The running frame's four bases (FStackBase, FInputBase, FOutputBase, FInputOffset) lie side
    // by side, as the first four fields of an inline frame's record do, in two pairs: a call and
    // a return move each pair in one 8-byte load or store, and read each pair as it was written
    // (a load that spans two stores still on their way to memory waits for both to land, which
    // the calls of a recursion would run into at every level).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
    static_assert(offsetof(TdiVirtualMachine, FInputBase) == offsetof(TdiVirtualMachine, FStackBase) + sizeof(int) &&
                  offsetof(TdiVirtualMachine, FOutputBase) == offsetof(TdiVirtualMachine, FStackBase) + 2 * sizeof(int) &&
                  offsetof(TdiVirtualMachine, FInputOffset) == offsetof(TdiVirtualMachine, FStackBase) + 3 * sizeof(int));
    static_assert(offsetof(TInlineFrame, inputBase) == offsetof(TInlineFrame, stackBase) + sizeof(int) &&
                  offsetof(TInlineFrame, outputBase) == offsetof(TInlineFrame, stackBase) + 2 * sizeof(int) &&
                  offsetof(TInlineFrame, inputOffset) == offsetof(TInlineFrame, stackBase) + 3 * sizeof(int));
    char *const frameBases = reinterpret_cast<char *>(this) + offsetof(TdiVirtualMachine, FStackBase);
#pragma GCC diagnostic pop

    // The registers of the integer operators (see the arithmetic below).
    std::int64_t x = 0, y = 0, r = 0;
    bool both32 = false, resultIsInteger = false, truth = false, pendingIsInteger = false;
    pSimplifiedCode op = nullptr;
    Variant *lhs = nullptr, *newTop = nullptr;
    const void *failLabel = nullptr, *tail = nullptr;
    TCountedEnd countedEnd = TCountedEnd::Passed; // how a counting loop run in one piece ended

    // Whether control may not go on to n: the routine (or the range) is over.
    auto stops = [&range](pSimplifiedCode n) {
        if (!n)
            return true;
        if constexpr (Ranged)
            return n == range.stop || n == range.stop2 || n->Dummy < range.low || n->Dummy >= range.high;
        return false;
    };

    // Whether the operator after push takes push's value directly; tail is then its tail.
    auto OperandFusion = [&](pSimplifiedCode push, const Variant *top, const Variant *bottom, const void *&to) {
        const pSimplifiedCode following = push->Next;
        if (!following || top == bottom || !(to = kTails[following->OpCode]))
            return false;
        return !stops(following);
    };

    // Goes on to instruction n after an inline instruction.
#define VD_NEXT(n)                                                                                      \
    do {                                                                                                \
        next = (n);                                                                                     \
        if (stops(next)) [[unlikely]]                                                                   \
            goto finished;                                                                              \
        code = next;                                                                                    \
        goto *kLabels[code->OpCode];                                                                    \
    } while (0)
#define VD_GO_ON() VD_NEXT(code->Next)
    // The same where the next instruction is often the start of a counting loop's step or of a
    // stored operator chain (a loop's body and its step): those groups check for themselves
    // what the instruction's own entry would, so control goes straight to them.
#define VD_NEXT_TO_GROUP(n)                                                                             \
    do {                                                                                                \
        next = (n);                                                                                     \
        if (stops(next)) [[unlikely]]                                                                   \
            goto finished;                                                                              \
        code = next;                                                                                    \
        goto *kGroups[code->Fused];                                                                     \
    } while (0)
#define VD_GO_ON_TO_GROUP() VD_NEXT_TO_GROUP(code->Next)
    // A jump from code back to "to" (a loop's next pass) counts down for the run watch; at the
    // end of the count the watch runs with the machine's state as under a native call.
#define VD_WATCH_BACK(to)                                                                               \
    do {                                                                                                \
        const pSimplifiedCode back = (to);                                                              \
        if (back && back->Dummy <= code->Dummy && --FWatchCountdown < 0) [[unlikely]] {                \
            FStackTop = int(sp - stack);                                                                \
            FCurrentInstruction = code;                                                                 \
            FNextInstruction = back;                                                                    \
            WatchExpired();                                                                             \
            if (!Ranged && FHalted) /* stopped from the watch's question */                             \
                goto halted;                                                                            \
            inUse = unsigned(FStackLimit);                                                              \
            stackEnd = stack + inUse;                                                                   \
        }                                                                                               \
    } while (0)
    // The same where control certainly goes back (a counting loop's step on to its body).
#define VD_WATCH_COUNT()                                                                                \
    do {                                                                                                \
        if (--FWatchCountdown < 0) [[unlikely]] {                                                       \
            FStackTop = int(sp - stack);                                                                \
            FCurrentInstruction = FNextInstruction = code;                                              \
            WatchExpired();                                                                             \
            if (!Ranged && FHalted) /* stopped from the watch's question */                             \
                goto halted;                                                                            \
            inUse = unsigned(FStackLimit);                                                              \
            stackEnd = stack + inUse;                                                                   \
        }                                                                                               \
    } while (0)
    // After a group that checks for itself (code) ran: on to the instruction after it, which
    // binding always leaves. A ranged run takes the way along the list, which it checks against
    // its range.
#define VD_LEAVE_GROUP(last)                                                                            \
    do {                                                                                                \
        if constexpr (Ranged) {                                                                         \
            code = (last);                                                                              \
            VD_GO_ON_TO_GROUP();                                                                        \
        } else {                                                                                        \
            code = code->Target();                                                                      \
            goto *kGroups[code->Fused];                                                                 \
        }                                                                                               \
    } while (0)

    // Whether two pushes would not fit at sp (the room a group that stands for them needs).
#define VD_NO_ROOM_FOR_TWO() (__builtin_expect(sp >= pairEnd, 0) && (stackEnd - sp < 2 || (pairEnd = stackEnd - 1, false)))

    // The Ret of an inline call (code): when the routine was called by this loop, the caller's
    // frame comes back (the arguments dropped) and onReturn runs with code at the instruction
    // after the call; otherwise nothing changes. At the run's first level the record below it
    // has no next (see borrowed). A halted run stays in the routine, as it would in a loop of
    // its own: the halt comes from a handler, which comes back with no next instruction and
    // leaves the loop, or from the watch's question, which leaves it at once (halted); a loop
    // that starts halted (a routine that a finally part calls) makes no inline calls.
    // The Prepare of the running routine, kept in the record below its level (see
    // PrepareInstruction()), and its caller's: an inline call sets the first, its return only
    // moves the level.
#define VD_RUNNING_PREPARE (reinterpret_cast<TInlineFrame *>(callFrame)[-1].prepare)
#define VD_CALLERS_PREPARE (reinterpret_cast<TInlineFrame *>(callFrame)[-2].prepare)
#define VD_RETURN_TO_CALLER(onReturn)                                                                   \
    do {                                                                                                \
        const TInlineFrame &frame = reinterpret_cast<const TInlineFrame *>(callFrame)[-1];              \
        next = frame.next;                                                                              \
        if (next) [[likely]] {                                                                          \
            callFrame -= sizeof(TInlineFrame);                                                          \
            /* the arguments go: the stack ends where they began (the call checked that) */            \
            sp = stack + FInputBase;                                                                    \
            std::uint64_t bases; /* the stack base in its low half (little-endian) */                   \
            std::memcpy(&bases, &frame.stackBase, 8);                                                   \
            std::memcpy(frameBases, &bases, 8);                                                         \
            std::memcpy(frameBases + 8, &frame.outputBase, 8);                                          \
            base = int(std::uint32_t(bases));                                                           \
            code = next;                                                                                \
            onReturn;                                                                                   \
        }                                                                                               \
    } while (0)

    if constexpr (Ranged) {
        if (stops(code)) {
            FNextInstruction = code;
            return false;
        }
    } else if (!code) {
        return false;
    }
    // The calls this loop makes itself (see op_Call) are the levels above entryLevel. callFrame is
    // the record the next of them fills, which is how the machine keeps the level, framesEnd the
    // table's end (a level beyond it is the handler's, which refuses it; a run that starts halted
    // leaves every call to the handler). The record below
    // entryLevel is borrowed as the end of this loop's own calls: its next is nil while the loop
    // runs, so that a return at the run's first level finds no caller without a test of its own.
    // It is given back on every way out (what an outer loop or a frame below keeps there is read
    // only after that), and a loop run under a handler of this one borrows its own in turn.
    struct TBorrowedRecord {
        TInlineFrame *record = nullptr;
        pSimplifiedCode next = nullptr;
        ~TBorrowedRecord()
        {
            if (record)
                record->next = next;
        }
    } borrowed;
    const int entryLevel = Level();
    std::uintptr_t &callFrame = FLevelRecord;
    std::uintptr_t framesEnd = 0;
    try {
    if constexpr (!Ranged) {
        if (!FInlineFrames) [[unlikely]] {
            FStackTop = int(sp - stack); // so that running out of memory names this instruction
            FCurrentInstruction = code;
            MakeInlineFrames();
        }
        TInlineFrame *const table = InlineFrames();
        framesEnd = FHalted ? callFrame : reinterpret_cast<std::uintptr_t>(table + kMaxNesting);
        borrowed.record = table + (entryLevel - 1);
        borrowed.next = borrowed.record->next;
        borrowed.record->next = nullptr;
    }
    goto *kLabels[code->OpCode];

by_opcode:
    // An instruction that begins no group that checks for itself, reached through kGroups.
    goto *kLabels[code->OpCode];

op_CallProc:
    if (code->vPointer2 & 1) {
        if (code->Fused != fgNone)
            goto *kGroups[code->Fused];
        goto held_object;
    }
call_proc:
    // A member call of a host object: what its handler does (CallNative), without the way
    // through the instruction's bound handler.
    FStackTop = int(sp - stack);
    FCurrentInstruction = code;
    FNextInstruction = code->Next;
    CallNative(false);
    goto after_handler;

held_object: {
    // A host object added by name (binding noted the value its getter reads), whose PushOutput
    // follows: the object goes onto the stack as the call and the PushOutput would put it there,
    // after the same checks (the object a remembered live object, so a freed one takes the
    // call's own way and reads as nil). Anything else runs the call.
    const pSimplifiedCode push = code->Next;
    const Variant &held = *reinterpret_cast<const Variant *>(code->vPointer2 & ~std::int64_t(1));
    TObject *instance, *object;
    if (!push || push->OpCode != inPushOutput || push->vInteger != 0 || stops(push) || sp == stackEnd ||
        code->vInteger1 != 0 || code->vByte != 0 || !code->vPointer || !sp->IsPlain() || held.VType() != varInt64 ||
        !TLiveObjects::FindRemembered(held.RawInt64(), object)) [[unlikely]]
        goto call_proc;
    const int top = int(sp - stack);
    // Most often a member of that object is called next (a property read, or a write of the
    // value below it): its call then starts here, as CallNative would start it with the object
    // just pushed, without taking the object from the stack and checking it again. The getter's
    // own call would only have set the current object to its instance (or nil, had that gone),
    // which the member's call sets anew: the instance needs no check on this way.
    const pSimplifiedCode member = push->Next;
    const int result = top + 1;
    if (member && member->OpCode == inCallProc && !(member->vPointer2 & 1) && !member->vPointer &&
        member->vInteger1 == 0 && (member->vByte == 0 || (member->vByte == 255 && top >= 1)) && member->vProc.Code &&
        member->vProc.Data && unsigned(result) < inUse && stack[result].IsPlain() && !stops(member)) {
        sp->SetPlainInt64(object ? object->Handle() : 0);
        ::new (&stack[result]) Variant(Variant::Null()); // it owns nothing: nothing to release
        FCurrentInstruction = member;
        FNextInstruction = member->Next;
        FCurrentOutputArgIndex = FOutputBase = FCurrentArrayIndexBase = result;
        FCurrentObject = object;
        FCurrentClass = 0;
        FCurrentInputArgBase = FStackTop = member->vByte == 255 ? top - 1 : result;
        if (member->vByte == 0)
            FStackTop = top;
        member->vProc.Code(member->vProc.Data, this);
        goto after_handler;
    }
    // The object alone onto the stack: the current object is the call's instance, as the
    // getter's call leaves it.
    if (!TLiveObjects::FindRemembered(code->vPointer, instance)) [[unlikely]]
        goto call_proc;
    sp->SetPlainInt64(object ? object->Handle() : 0);
    FCurrentInstruction = code;
    FNextInstruction = push;
    FCurrentOutputArgIndex = FOutputBase = FCurrentArrayIndexBase = top;
    FCurrentObject = instance;
    FCurrentClass = 0;
    FCurrentInputArgBase = top;
    ++sp;
    code = push;
    VD_GO_ON_TO_GROUP();
}

op_Other:
    // The handler runs with the machine's state as the stepping loop keeps it.
    FStackTop = int(sp - stack);
    FCurrentInstruction = code;
    FNextInstruction = code->Next;
    code->Compute.Code(code->Compute.Data, this);
after_handler:
    // The handler may have taken more slots into use.
    inUse = unsigned(FStackLimit);
    stackEnd = stack + inUse;
    if (TdiRunWatch::Attention()) [[unlikely]] // stopped while the handler ran, or the watch's check
        AttendWatch();
after_inline_call: // an inline call's routine has ended: only handlers take slots into use
    if (FStepFlags != 0) [[unlikely]] {
        DebugStep();
        if constexpr (Ranged) {
            return true;
        } else {
            FCurrentInstruction = FNextInstruction;
            if (Level() == entryLevel)
                return true;
            // The rest of the called routine runs one step at a time, as its own loop would.
            RunLoop();
            inUse = unsigned(FStackLimit);
            stackEnd = stack + inUse;
            goto call_return;
        }
    }
    sp = stack + FStackTop;
    base = FStackBase;
    next = FNextInstruction;
    if (stops(next)) [[unlikely]] {
        // FCurrentInstruction stays as the handler left it: nil after a halt.
        if constexpr (!Ranged) {
            FCurrentInstruction = nullptr;
            if (Level() > entryLevel)
                goto call_return;
        }
        return false;
    }
    code = next;
    goto *kLabels[code->OpCode];

fuse:
    // A push (code) whose value y the operator after it takes directly; x is the top slot.
    op = code->Next;
    lhs = sp - 1;
    newTop = sp;
    goto *tail;

fuse_pair: {
    // The first push of a pair (code) gave x; the second gives y, and the operator after it
    // takes both. failLabel runs the first push on its own.
    const pSimplifiedCode second = code->Next;
    op = second->Next;
    if (stackEnd - sp < 2) // the two pushes would need two slots: the handler raises
        goto *failLabel;
    if constexpr (Ranged) {
        if (stops(second) || stops(op))
            goto *failLabel;
    }
    bool second32 = false;
    if (second->OpCode == inPushInteger) {
        y = second->valueInt64; // an Int64 constant
    } else {
        const unsigned index = unsigned(second->vInteger + (second->OpCode == inPushVar ? base : 0));
        if (index >= inUse || !IntegerOperandOf(stack[index], y, second32))
            goto *failLabel;
    }
    both32 = both32 && second32;
    tail = kTails[op->OpCode];
    lhs = sp;
    newTop = sp + 1;
    goto *tail;
}

    // A counting loop's step: v = v + step, then on to the body while v has not passed stop.
    // The group leaves the stack as it found it. Until the variable is written, anything
    // unusual runs the step's first instruction on its own; after that, the rest of the group.
    // Binding keeps the loop's head (the store) and its stop in the step's targets, and picks a
    // copy made for the comparison (upwards or downwards) where the stop is a variable, so that
    // neither is looked up on each pass. The values live in locals of this
    // block: the loop's shared registers would be written back to memory for nothing.
#define VD_FOR_STEP(label, upwards, constantStop)                                                      \
    label: {                                                                                            \
        if constexpr (Ranged) {                                                                         \
            const TForStep group(code);                                                                 \
            for (const TSimplifiedCode *part : {group.push, group.add, group.jump, group.store,         \
                                                group.reload, group.stop, group.compare, group.test})   \
                if (stops(const_cast<pSimplifiedCode>(part)))                                           \
                    goto unfused_PushInteger;                                                           \
        }                                                                                               \
        const TSimplifiedCode *const push = code->Next;                                                 \
        const unsigned index = unsigned(push->vInteger + (push->OpCode == inPushVar ? base : 0));       \
        std::int64_t value, sum, stopValue;                                                             \
        bool is32;                                                                                      \
        if (stackEnd - sp < 2 || index >= inUse || !IntegerOperandOf(stack[index], value, is32) ||     \
            __builtin_add_overflow(value, code->valueInt64, &sum)) [[unlikely]]                         \
            goto unfused_PushInteger;                                                                   \
        /* The step constant is an Int64: so is the sum. The variable holds a number or a reference \
           (its value was just read as one): nothing to let go of before it is overwritten. */      \
        stack[index].SetPlainInt64(sum);                                                                \
        const TSimplifiedCode *const stop = code->Target2();                                            \
        if (constantStop) {                                                                             \
            stopValue = stop->valueInt64;                                                               \
        } else {                                                                                        \
            const unsigned stopIndex = unsigned(stop->vInteger + (stop->OpCode == inPushVar ? base : 0)); \
            if (stopIndex >= inUse || !IntegerOperandOf(stack[stopIndex], stopValue, is32)) [[unlikely]] { \
                code = TForStep(code).store; /* the loop's head has run: the variable holds the sum */ \
                VD_GO_ON();                                                                             \
            }                                                                                           \
        }                                                                                               \
        if ((upwards) ? sum <= stopValue : sum >= stopValue) [[likely]] {                               \
            VD_WATCH_COUNT(); /* on to the body, above the step: the loop's next pass */               \
            VD_LEAVE_GROUP(stop->Next->Next);                                                           \
        }                                                                                               \
        code = stop->Next->Next;                                                                        \
        VD_NEXT(code->Target());                                                                        \
    }
    VD_FOR_STEP(for_step, stop->Next->OpCode == inOperLE, stop->OpCode == inPushInteger)
    VD_FOR_STEP(for_step_up, true, false)
    VD_FOR_STEP(for_step_down, false, false)
#undef VD_FOR_STEP

    // "w = v op (a op b)" on Integer and Int64 values: the two operators' result goes straight
    // into w. Nothing is written before both operators have given their result, so anything
    // unusual (another kind of value, an overflow, a division by zero, too little room for the
    // three pushes) runs the first push on its own, and the rest as if never grouped. The values
    // live in locals of this block: the loop's shared registers would be written back to memory.
    // Binding picks a copy of the block made for the two operators where it has one (the five
    // arithmetic operators of everyday code), so that neither is looked up and switched on.
#define VD_CHAIN_STORE(label, innerOp, outerOp, constB, self)                                           \
    label: {                                                                                            \
        const pSimplifiedCode a = code->Next, b = a->Next, store = code->Target2();                      \
        const pSimplifiedCode inner = b->Next, outer = inner->Next;                                      \
        if constexpr (Ranged) {                                                                         \
            if (stops(a) || stops(b) || stops(inner) || stops(outer) || stops(store))                   \
                goto group_fail;                                                                        \
        }                                                                                               \
        std::int64_t v, av, bv, innerResult, result;                                                    \
        bool v32, a32, b32, inner32, result32;                                                          \
        const unsigned target = (self) ? unsigned(code->vInteger + (code->OpCode == inPushVar ? base : 0)) \
                                       : unsigned(store->vInteger + (store->OpCode == inStoreVar ? base : 0)); \
        if (stackEnd - sp < 3 || target >= inUse ||                                                     \
            !((self) ? IntegerOperandOf(stack[target], v, v32)                                          \
                     : ReadFirstOperand<constB>(code, stack, inUse, base, v, v32)) ||                   \
            !ReadFirstOperand<constB>(a, stack, inUse, base, av, a32) ||                                \
            !ReadSecondOperand<constB>(innerOp, b, stack, inUse, base, bv, b32) ||                      \
            !IntegerArithmetic(innerOp, av, bv, a32 && b32, innerResult, inner32) ||                    \
            !IntegerArithmetic(outerOp, v, innerResult, v32 && inner32, result, result32)) [[unlikely]] \
            goto group_fail;                                                                            \
        if (self)                                                                                       \
            SetPlainIntegerResult(stack[target], result, result32);                                     \
        else                                                                                            \
            SetIntegerResult(stack[target], result, result32);                                          \
        VD_LEAVE_GROUP(store);                                                                          \
    }
    VD_CHAIN_STORE(chain_store, inner->OpCode, outer->OpCode, false, false)
#define VD_CHAIN_STORE_OUTER(prefix, i, innerOp, constB, self)                                          \
    VD_CHAIN_STORE(prefix##i##_0, innerOp, inOperAdd, constB, self)                                     \
    VD_CHAIN_STORE(prefix##i##_1, innerOp, inOperSub, constB, self)                                     \
    VD_CHAIN_STORE(prefix##i##_2, innerOp, inOperMul, constB, self)                                     \
    VD_CHAIN_STORE(prefix##i##_3, innerOp, inOperDiv, constB, self)                                     \
    VD_CHAIN_STORE(prefix##i##_4, innerOp, inOperMod, constB, self)
#define VD_CHAIN_STORE_ALL(prefix, constB, self)                                                        \
    VD_CHAIN_STORE_OUTER(prefix, 0, inOperAdd, constB, self)                                            \
    VD_CHAIN_STORE_OUTER(prefix, 1, inOperSub, constB, self)                                            \
    VD_CHAIN_STORE_OUTER(prefix, 2, inOperMul, constB, self)                                            \
    VD_CHAIN_STORE_OUTER(prefix, 3, inOperDiv, constB, self)                                            \
    VD_CHAIN_STORE_OUTER(prefix, 4, inOperMod, constB, self)
    VD_CHAIN_STORE_ALL(chain_, false, false)
    VD_CHAIN_STORE_ALL(chain_const_, true, false)
    VD_CHAIN_STORE_ALL(chain_self_const_, true, true)
#undef VD_CHAIN_STORE_ALL
#undef VD_CHAIN_STORE_OUTER
#undef VD_CHAIN_STORE

    // "if (a < b)": the comparison of two Integer or Int64 values jumps without the Boolean.
#define VD_PAIR_JUMP(label, compareOp, constB)                                                          \
    label: {                                                                                            \
        /* (a ranged run of a forward test of a local comes here too: see BindFusedGroup) */          \
        const pSimplifiedCode second = code->Next, compare = second->Next,                              \
                              jump = Ranged ? compare->Next : code->Target2();                           \
        if constexpr (Ranged) {                                                                         \
            if (stops(second) || stops(compare) || stops(jump))                                         \
                goto group_fail;                                                                        \
        }                                                                                               \
        std::int64_t av, bv;                                                                            \
        bool a32, b32;                                                                                  \
        if (stackEnd - sp < 2 ||                                                                        \
            !ReadOperands<constB>(compareOp, code, second, stack, inUse, base, av, a32, bv, b32)) [[unlikely]] \
            goto group_fail;                                                                            \
        /* the copies for a constant jump when their comparison is false (see FusedGroupAt) */     \
        if ((constB) ? !IntegerComparison(compareOp, av, bv)                                            \
                     : IntegerComparison(compareOp, av, bv) == (jump->OpCode == inJumpIfTrue)) {        \
            code = jump;                                                                                \
            VD_WATCH_BACK(jump->Target());                                                              \
            VD_NEXT_TO_GROUP(jump->Target());                                                           \
        }                                                                                               \
        VD_LEAVE_GROUP(jump);                                                                           \
    }
    VD_PAIR_JUMP(pair_jump, compare->OpCode, false)
#define VD_PAIR_JUMP_ALL(prefix, constB)                                                                \
    VD_PAIR_JUMP(prefix##0, inOperEqual, constB)                                                        \
    VD_PAIR_JUMP(prefix##1, inOperNE, constB)                                                           \
    VD_PAIR_JUMP(prefix##2, inOperLess, constB)                                                         \
    VD_PAIR_JUMP(prefix##3, inOperGreater, constB)                                                      \
    VD_PAIR_JUMP(prefix##4, inOperLE, constB)                                                           \
    VD_PAIR_JUMP(prefix##5, inOperGE, constB)
    VD_PAIR_JUMP_ALL(pair_jump_, false)
    VD_PAIR_JUMP_ALL(pair_jump_const_, true)
#undef VD_PAIR_JUMP_ALL
#undef VD_PAIR_JUMP

    // The same with a constant where the variable is a local and the jump goes forward (see
    // fgPairJumpLocalForwardOperators); a ranged run takes the general way, which checks its range.
#define VD_PAIR_JUMP_LOCAL_FORWARD(i, compareOp)                                                         \
    pair_jump_local_forward_##i: {                                                                      \
        if constexpr (Ranged) {                                                                         \
            goto *kGroups[fgPairJumpConstOperators + (i)];                                              \
        } else {                                                                                        \
            const unsigned index = unsigned(code->vInteger + base);                                     \
            std::int64_t av;                                                                            \
            bool a32;                                                                                   \
            if (VD_NO_ROOM_FOR_TWO() || index >= inUse || !IntegerOperandOf(stack[index], av, a32)) [[unlikely]] \
                goto group_fail;                                                                        \
            if (!IntegerComparison(compareOp, av, code->Next->valueInt64)) {                            \
                code = code->Target2(); /* the jump's target (see BindFusedGroup) */                    \
                goto *kGroups[code->Fused];                                                             \
            }                                                                                           \
            code = code->Target();                                                                      \
            goto *kGroups[code->Fused];                                                                 \
        }                                                                                               \
    }
    VD_PAIR_JUMP_LOCAL_FORWARD(0, inOperEqual)
    VD_PAIR_JUMP_LOCAL_FORWARD(1, inOperNE)
    VD_PAIR_JUMP_LOCAL_FORWARD(2, inOperLess)
    VD_PAIR_JUMP_LOCAL_FORWARD(3, inOperGreater)
    VD_PAIR_JUMP_LOCAL_FORWARD(4, inOperLE)
    VD_PAIR_JUMP_LOCAL_FORWARD(5, inOperGE)
#undef VD_PAIR_JUMP_LOCAL_FORWARD

    // "w = a op b" on Integer and Int64 values: the result goes straight into w.
#define VD_PAIR_STORE(label, arithmeticOp, constB, self)                                                \
    label: {                                                                                            \
        const pSimplifiedCode second = code->Next, op = second->Next, store = code->Target2();           \
        if constexpr (Ranged) {                                                                         \
            if (stops(second) || stops(op) || stops(store))                                             \
                goto group_fail;                                                                        \
        }                                                                                               \
        std::int64_t av, bv, result;                                                                    \
        bool a32, b32, result32;                                                                        \
        const unsigned target = (self) ? unsigned(code->vInteger + (code->OpCode == inPushVar ? base : 0)) \
                                       : unsigned(store->vInteger + (store->OpCode == inStoreVar ? base : 0)); \
        if (stackEnd - sp < 2 || target >= inUse ||                                                     \
            !((self) ? IntegerOperandOf(stack[target], av, a32) &&                                      \
                           ReadSecondOperand<constB>(arithmeticOp, second, stack, inUse, base, bv, b32) \
                     : ReadOperands<constB>(arithmeticOp, code, second, stack, inUse, base, av, a32, bv, b32)) || \
            !IntegerArithmetic(arithmeticOp, av, bv, a32 && b32, result, result32)) [[unlikely]]        \
            goto group_fail;                                                                            \
        if (self)                                                                                       \
            SetPlainIntegerResult(stack[target], result, result32);                                     \
        else                                                                                            \
            SetIntegerResult(stack[target], result, result32);                                          \
        VD_LEAVE_GROUP(store);                                                                          \
    }
    VD_PAIR_STORE(pair_store, op->OpCode, false, false)
#define VD_PAIR_ARITHMETIC_ALL(macro, prefix, ...)                                                      \
    macro(prefix##0, inOperAdd, __VA_ARGS__)                                                            \
    macro(prefix##1, inOperSub, __VA_ARGS__)                                                            \
    macro(prefix##2, inOperMul, __VA_ARGS__)                                                            \
    macro(prefix##3, inOperDiv, __VA_ARGS__)                                                            \
    macro(prefix##4, inOperMod, __VA_ARGS__)
    VD_PAIR_ARITHMETIC_ALL(VD_PAIR_STORE, pair_store_, false, false)
    VD_PAIR_ARITHMETIC_ALL(VD_PAIR_STORE, pair_store_const_, true, false)
    VD_PAIR_ARITHMETIC_ALL(VD_PAIR_STORE, pair_store_self_const_, true, true)
#undef VD_PAIR_STORE

    // "a op b" on Integer and Int64 values: the result goes where the first push would put its
    // value.
#define VD_PAIR_PUSH(label, arithmeticOp, constB)                                                       \
    label: {                                                                                            \
        const pSimplifiedCode second = code->Next, op = code->Target2();                                \
        if constexpr (Ranged) {                                                                         \
            if (stops(second) || stops(op))                                                             \
                goto group_fail;                                                                        \
        }                                                                                               \
        std::int64_t av, bv, result;                                                                    \
        bool a32, b32, result32;                                                                        \
        if (stackEnd - sp < 2 ||                                                                        \
            !ReadOperands<constB>(arithmeticOp, code, second, stack, inUse, base, av, a32, bv, b32) ||  \
            !IntegerArithmetic(arithmeticOp, av, bv, a32 && b32, result, result32)) [[unlikely]]        \
            goto group_fail;                                                                            \
        SetIntegerResult(*sp, result, result32);                                                        \
        ++sp;                                                                                           \
        VD_LEAVE_GROUP(op);                                                                             \
    }
    VD_PAIR_PUSH(pair_push, op->OpCode, false)
    VD_PAIR_ARITHMETIC_ALL(VD_PAIR_PUSH, pair_push_, false)
    VD_PAIR_ARITHMETIC_ALL(VD_PAIR_PUSH, pair_push_const_, true)
#undef VD_PAIR_ARITHMETIC_ALL
#undef VD_PAIR_PUSH

    // The copies for a constant again where the variables are a routine's own (see
    // fgPairStoreLocalConstOperators); a ranged run takes the general way, which checks its range.
#define VD_PAIR_LOCAL_CONST(label, arithmeticOp, i, store)                                             \
    label: {                                                                                            \
        if constexpr (Ranged) {                                                                         \
            goto *kGroups[((store) ? fgPairStoreConstOperators : fgPairPushConstOperators) + (i)];      \
        } else {                                                                                        \
            const unsigned index = unsigned(base + code->vInteger);                                     \
            std::int64_t av, bv, result;                                                                \
            bool a32, b32, result32;                                                                    \
            const unsigned to = (store) ? unsigned(base + code->Target2()->vInteger) : 0;               \
            if (VD_NO_ROOM_FOR_TWO() || index >= inUse || ((store) && to >= inUse) ||                   \
                !IntegerOperandOf(stack[index], av, a32) ||                                             \
                !ReadSecondOperand<true>(arithmeticOp, code->Next, stack, inUse, base, bv, b32) ||      \
                !IntegerArithmetic(arithmeticOp, av, bv, a32 && b32, result, result32)) [[unlikely]]    \
                goto group_fail;                                                                        \
            SetIntegerResultOverLent((store) ? stack[to] : *sp, result, result32);                      \
            if (!(store))                                                                               \
                ++sp;                                                                                   \
            code = code->Target();                                                                      \
            goto *kGroups[code->Fused];                                                                 \
        }                                                                                               \
    }
#define VD_PAIR_STORE_LOCAL_CONST(label, arithmeticOp, i) VD_PAIR_LOCAL_CONST(label, arithmeticOp, i, true)
#define VD_PAIR_PUSH_LOCAL_CONST(label, arithmeticOp, i) VD_PAIR_LOCAL_CONST(label, arithmeticOp, i, false)
    VD_PAIR_STORE_LOCAL_CONST(pair_store_local_const_0, inOperAdd, 0)
    VD_PAIR_STORE_LOCAL_CONST(pair_store_local_const_1, inOperSub, 1)
    VD_PAIR_STORE_LOCAL_CONST(pair_store_local_const_2, inOperMul, 2)
    VD_PAIR_STORE_LOCAL_CONST(pair_store_local_const_3, inOperDiv, 3)
    VD_PAIR_STORE_LOCAL_CONST(pair_store_local_const_4, inOperMod, 4)
    VD_PAIR_PUSH_LOCAL_CONST(pair_push_local_const_0, inOperAdd, 0)
    VD_PAIR_PUSH_LOCAL_CONST(pair_push_local_const_1, inOperSub, 1)
    VD_PAIR_PUSH_LOCAL_CONST(pair_push_local_const_2, inOperMul, 2)
    VD_PAIR_PUSH_LOCAL_CONST(pair_push_local_const_3, inOperDiv, 3)
    VD_PAIR_PUSH_LOCAL_CONST(pair_push_local_const_4, inOperMod, 4)
#undef VD_PAIR_PUSH_LOCAL_CONST
#undef VD_PAIR_STORE_LOCAL_CONST
#undef VD_PAIR_LOCAL_CONST

    // "w = x op F(...)" on Integer and Int64 values: the operator takes the routine's result
    // where it lies, as the fused PushOutput below does, and the result goes straight into w.
#define VD_OUTPUT_STORE(label, arithmeticOp)                                                            \
    label: {                                                                                            \
        const pSimplifiedCode store = code->Target2();                                                  \
        if constexpr (Ranged) {                                                                         \
            if (stops(code->Next) || stops(store))                                                      \
                goto unfused_PushOutput;                                                                \
        }                                                                                               \
        std::int64_t av, bv, result;                                                                    \
        bool a32, b32, result32;                                                                        \
        const unsigned index = unsigned(FOutputBase + code->vInteger);                                  \
        const unsigned target = unsigned(store->vInteger + (store->OpCode == inStoreVar ? base : 0));   \
        if (index >= inUse || target >= inUse || sp == stackEnd || sp == stack ||                       \
            !IntegerOperandOf(sp[-1], av, a32) || !IntegerOperandOf(stack[index], bv, b32) ||            \
            !IntegerArithmetic(arithmeticOp, av, bv, a32 && b32, result, result32)) [[unlikely]]        \
            goto unfused_PushOutput;                                                                    \
        --sp;                                                                                           \
        SetIntegerResult(stack[target], result, result32);                                              \
        VD_LEAVE_GROUP(store);                                                                          \
    }
    VD_OUTPUT_STORE(output_store_0, inOperAdd)
    VD_OUTPUT_STORE(output_store_1, inOperSub)
    VD_OUTPUT_STORE(output_store_2, inOperMul)
    VD_OUTPUT_STORE(output_store_3, inOperDiv)
    VD_OUTPUT_STORE(output_store_4, inOperMod)
#undef VD_OUTPUT_STORE

    // "a[k] = v" where v owns nothing and k is an Integer (or an Int64 that fits): v goes into
    // the element (or the character of a text) straight from its variable, as the indexed store
    // would take it from the two pushes; anything else runs the first push on its own.
index_store: {
    const pSimplifiedCode key = code->Next, store = code->Target2();
    if constexpr (Ranged) {
        if (stops(key) || stops(store))
            goto group_fail;
    }
    const unsigned from = unsigned(code->vInteger + (code->OpCode == inPushVar ? base : 0));
    const unsigned at = unsigned(key->vInteger + (key->OpCode == inPushVar ? base : 0));
    const unsigned target = unsigned(store->vInteger + (store->OpCode != inStoreGlobalIdxVar ? base : 0));
    if (stackEnd - sp < 2 || from >= inUse || at >= inUse || target >= inUse || !stack[from].Deref().IsPlain() ||
        !WriteIndexedDirect(stack[target], stack[at], stack[from]))
        goto group_fail;
    VD_LEAVE_GROUP(store);
}

counted_chain:
    // A counting loop whose body is "w = w op (a op K)": body and step run pass after pass out of
    // line (see CountedChainAt). A pass it leaves to the body's group runs through that group,
    // which takes every way it would.
    if constexpr (!Ranged) {
        countedEnd = CountedChainAt(code, stack, base, inUse, stackEnd - sp, FWatchCountdown);
        if (countedEnd != TCountedEnd::Body)
            goto counted_end;
    }
    goto *kGroups[CountedChainBodyGroup(code)]; // a range runs the body alone: it checks every part

    // "w = w op a[k]" where w and the element are Integer or Int64 values and k an Integer (or an
    // Int64 that fits) inside a one-dimensional array: the result goes straight into w, as the
    // five instructions would leave it; anything else runs the first push on its own.
#define VD_INDEX_OPERAND_STORE(label, arithmeticOp)                                                     \
    label: {                                                                                            \
        const pSimplifiedCode key = code->Next, indexed = key->Next, store = code->Target2();           \
        if constexpr (Ranged) {                                                                         \
            if (stops(key) || stops(indexed) || stops(indexed->Next) || stops(store))                   \
                goto group_fail;                                                                        \
        }                                                                                               \
        const unsigned target = unsigned(code->vInteger + (code->OpCode == inPushVar ? base : 0));      \
        const unsigned at = unsigned(key->vInteger + (key->OpCode == inPushVar ? base : 0));            \
        const unsigned array = unsigned(indexed->vInteger + (indexed->OpCode == inPushIdxVar ? base : 0)); \
        std::int64_t v, e, result;                                                                      \
        bool v32, e32, result32;                                                                        \
        std::int32_t i;                                                                                 \
        if (stackEnd - sp < 2 || target >= inUse || at >= inUse || array >= inUse ||                    \
            !IntegerOperandOf(stack[target], v, v32) || !DirectIndexValue(stack[at], i)) [[unlikely]]   \
            goto group_fail;                                                                            \
        TVarType kind;                                                                                  \
        if (!stack[array].Deref().Deref().Array1DPeek(i, kind, e) ||                                    \
            (kind != varInteger && kind != varInt64)) [[unlikely]]                                      \
            goto group_fail;                                                                            \
        e32 = kind == varInteger;                                                                       \
        if (!IntegerArithmetic(arithmeticOp, v, e, v32 && e32, result, result32)) [[unlikely]]          \
            goto group_fail;                                                                            \
        SetPlainIntegerResult(stack[target], result, result32);                                         \
        VD_LEAVE_GROUP(store);                                                                          \
    }
    VD_INDEX_OPERAND_STORE(index_operand_store_0, inOperAdd)
    VD_INDEX_OPERAND_STORE(index_operand_store_1, inOperSub)
    VD_INDEX_OPERAND_STORE(index_operand_store_2, inOperMul)
    VD_INDEX_OPERAND_STORE(index_operand_store_3, inOperDiv)
    VD_INDEX_OPERAND_STORE(index_operand_store_4, inOperMod)
#undef VD_INDEX_OPERAND_STORE

    // "if (v op K cmp L)" where v is an Integer or Int64: the operator's result is compared with
    // L as the comparison would take it from the stack, and the jump goes as it would (the
    // copies jump when their comparison is false, see FusedGroupAt); anything else (another
    // kind, an overflow) runs the first push on its own.
#define VD_OPERATION_JUMP(label, arithmeticOp, compareOp)                                               \
    label: {                                                                                            \
        const pSimplifiedCode constant = code->Next, op = constant->Next, bound = op->Next;             \
        const pSimplifiedCode jump = code->Target2();                                                   \
        if constexpr (Ranged) {                                                                         \
            if (stops(constant) || stops(op) || stops(bound) || stops(bound->Next) || stops(jump))      \
                goto group_fail;                                                                        \
        }                                                                                               \
        const unsigned index = unsigned(code->vInteger + (code->OpCode == inPushVar ? base : 0));       \
        std::int64_t v, k, result;                                                                      \
        bool v32, k32, result32;                                                                        \
        if (stackEnd - sp < 2 || index >= inUse || !IntegerOperandOf(stack[index], v, v32) ||          \
            !ReadSecondOperand<true>(arithmeticOp, constant, stack, inUse, base, k, k32) ||             \
            !IntegerArithmetic(arithmeticOp, v, k, false, result, result32)) [[unlikely]]               \
            goto group_fail;                                                                            \
        if (!IntegerComparison(compareOp, result, bound->valueInt64)) {                                 \
            code = jump;                                                                                \
            VD_WATCH_BACK(jump->Target());                                                              \
            VD_NEXT_TO_GROUP(jump->Target());                                                           \
        }                                                                                               \
        VD_LEAVE_GROUP(jump);                                                                           \
    }
#define VD_OPERATION_JUMP_ALL(i, arithmeticOp)                                                          \
    VD_OPERATION_JUMP(operation_jump_##i##_0, arithmeticOp, inOperEqual)                                \
    VD_OPERATION_JUMP(operation_jump_##i##_1, arithmeticOp, inOperNE)                                   \
    VD_OPERATION_JUMP(operation_jump_##i##_2, arithmeticOp, inOperLess)                                 \
    VD_OPERATION_JUMP(operation_jump_##i##_3, arithmeticOp, inOperGreater)                              \
    VD_OPERATION_JUMP(operation_jump_##i##_4, arithmeticOp, inOperLE)                                   \
    VD_OPERATION_JUMP(operation_jump_##i##_5, arithmeticOp, inOperGE)
    VD_OPERATION_JUMP_ALL(0, inOperAdd)
    VD_OPERATION_JUMP_ALL(1, inOperSub)
    VD_OPERATION_JUMP_ALL(2, inOperMul)
    VD_OPERATION_JUMP_ALL(3, inOperDiv)
    VD_OPERATION_JUMP_ALL(4, inOperMod)
#undef VD_OPERATION_JUMP_ALL
#undef VD_OPERATION_JUMP

chain_tail: {
    // "w = v op (a op b) op c" on Integer and Int64 values: as the chain above, with a third
    // operator after the two; nothing is written before the three have given their result.
    const pSimplifiedCode a = code->Next, b = a->Next, inner = b->Next, outer = inner->Next;
    const pSimplifiedCode c = outer->Next, last = c->Next, store = code->Target2();
    if constexpr (Ranged) {
        if (stops(a) || stops(b) || stops(inner) || stops(outer) || stops(c) || stops(last) || stops(store))
            goto group_fail;
    }
    std::int64_t v, av, bv, cv, innerResult, outerResult, result;
    bool v32, a32, b32, c32, inner32, outer32, result32;
    const unsigned target = unsigned(store->vInteger + (store->OpCode == inStoreVar ? base : 0));
    if (stackEnd - sp < 3 || target >= inUse || !ReadOperand(code, stack, inUse, base, v, v32) ||
        !ReadOperand(a, stack, inUse, base, av, a32) || !ReadOperand(b, stack, inUse, base, bv, b32) ||
        !IntegerArithmetic(inner->OpCode, av, bv, a32 && b32, innerResult, inner32) ||
        !IntegerArithmetic(outer->OpCode, v, innerResult, v32 && inner32, outerResult, outer32) ||
        !ReadOperand(c, stack, inUse, base, cv, c32) ||
        !IntegerArithmetic(last->OpCode, outerResult, cv, outer32 && c32, result, result32)) [[unlikely]]
        goto group_fail;
    SetIntegerResult(stack[target], result, result32);
    VD_LEAVE_GROUP(store);
}

group_fail:
    // The push that begins the group runs on its own.
    if (code->OpCode == inPushInteger)
        goto unfused_PushInteger;
    if (unsigned(code->vInteger + (code->OpCode == inPushVar ? base : 0)) >= inUse || sp == stackEnd)
        goto op_Other;
    if (code->OpCode == inPushVar)
        goto plain_PushVar;
    goto plain_PushGlobalVar;

append: {
    // "s = s + t" on Unicode text s and text t: t goes onto the end of s in place. s's text is
    // copied only if somebody else holds it too; the result is what the four instructions make.
    const pSimplifiedCode right = code->Next, add = right->Next, store = code->Target2();
    if constexpr (Ranged) {
        if (stops(right) || stops(add) || stops(store))
            goto group_fail;
    }
    {
        const bool local = code->OpCode == inPushVar;
        const unsigned index = unsigned(code->vInteger + (local ? base : 0));
        if (index >= inUse || stackEnd - sp < 2)
            goto group_fail;
        if (stack[index].VType() != varUString) {
            // Numbers add as "w = a + b" does; by reference, or other kinds: the handlers decide.
            if (right->OpCode != inPushString && add->OpCode == inOperAdd)
                goto pair_store;
            goto group_fail;
        }
        Variant &target = stack[index];
        if (right->OpCode == inPushString) {
            const QString &tail = right->vString;
            if (target.RawText().size() + tail.size() > MaxTextLength()) [[unlikely]]
                goto group_fail; // the handlers refuse it with the machine's state in place
            if (!target.AppendTextInPlace(tail)) [[unlikely]]
                target.AppendText(tail);
        } else {
            const unsigned from = unsigned(right->vInteger + (right->OpCode == inPushVar ? base : 0));
            if (from >= inUse || !stack[from].Deref().IsText())
                goto group_fail;
            const Variant &tail = stack[from].Deref();
            if (target.RawText().size() + tail.RawText().size() > MaxTextLength())
                goto group_fail;
            if (&tail == &target)
                target.AppendText(QString(tail.RawText())); // s + s: a copy of what is appended
            else if (add->OpCode == inOperConcat)
                target.AppendText(VariantToText(tail));
            else if (!target.AppendTextInPlace(tail.RawText()))
                target.AppendText(tail.RawText());
        }
        VD_LEAVE_GROUP(store);
    }
}

#define VD_PREPARE(name, local)                                                                          \
    op_##name: {                                                                                        \
        const int count = code->vInteger;                                                               \
        if (count == 1 && sp != stackEnd) { /* a function's Result alone, the most common */           \
            sp->SetNull();                                                                              \
            ++sp;                                                                                       \
        } else {                                                                                        \
            if (std::size_t(unsigned(count)) > std::size_t(stackEnd - sp)) /* a negative count too */   \
                goto op_Other;                                                                          \
            for (Variant *slot = sp, *end = sp + count; slot != end; ++slot)                            \
                slot->SetNull();                                                                        \
            sp += count;                                                                                \
        }                                                                                               \
        if (local) {                                                                                    \
            if constexpr (Ranged)                                                                       \
                SetPrepare(code);                                                                       \
            else                                                                                        \
                VD_RUNNING_PREPARE = code;                                                              \
        }                                                                                               \
        VD_GO_ON_TO_GROUP(); /* a routine's first statement */                                          \
    }
    VD_PREPARE(Prepare, true)
    VD_PREPARE(GlobalPrepare, false)
#undef VD_PREPARE

op_PushInteger:
    if (code->Fused >= kFirstCheckingGroup)
        goto *kGroups[code->Fused];
    if (code->Fused != fgNone) // binding groups only pushes of plain constants (vByte 0)
        goto fused_PushInteger;
unfused_PushInteger:
    if (code->vByte || sp == stackEnd)
        goto op_Other;
plain_PushInteger:
    sp->SetInt64(code->valueInt64);
    ++sp;
    VD_GO_ON();

fused_PushInteger:
    if (sp == stackEnd)
        goto op_Other;
    failLabel = &&plain_PushInteger;
    if (code->Fused == fgPair) {
        x = code->valueInt64; // the constant is an Int64
        both32 = false;
        goto fuse_pair;
    } else if (code->Fused == fgOperand && OperandFusion(code, sp, stack, tail) &&
               IntegerOperand(sp[-1].Deref(), x, both32)) {
        y = code->valueInt64;
        both32 = false;
        goto fuse;
    }
    goto plain_PushInteger;

op_PushDouble:
    if (sp == stackEnd)
        goto op_Other;
    sp->SetDouble(code->vDouble);
    ++sp;
    VD_GO_ON();

op_PushString:
    if (sp == stackEnd)
        goto op_Other;
    *sp = Variant(code->vString);
    ++sp;
    VD_GO_ON();

op_PushConst:
    if (code->vByte >= kCoreConstCount || sp == stackEnd)
        goto op_Other;
    *sp = CoreConst(code->vByte);
    ++sp;
    VD_GO_ON();

op_PushOutput: {
    const unsigned index = unsigned(FOutputBase + code->vInteger);
    if (index >= inUse || sp == stackEnd)
        goto op_Other;
    if (code->Fused != fgNone && code->Fused != fgOutputPush) {
        if (code->Fused != fgOperand)
            goto *kGroups[code->Fused]; // a group that checks for itself
        // An operator after it takes a routine's integer result where it lies (above the stack
        // top, where nothing reads it again) instead of having it moved onto the stack.
        if (OperandFusion(code, sp, stack, tail) && IntegerOperands(sp[-1].Deref(), stack[index], x, y, both32)) {
            failLabel = &&plain_PushOutput;
            goto fuse;
        }
    }
    goto plain_PushOutput;
}
unfused_PushOutput:
    // A group that begins with the PushOutput (code) could not run: the PushOutput runs alone.
    if (unsigned(FOutputBase + code->vInteger) >= inUse || sp == stackEnd)
        goto op_Other;
plain_PushOutput:
    *sp = std::move(stack[unsigned(FOutputBase + code->vInteger)]); // see DoPushOutput
    ++sp;
    VD_GO_ON_TO_GROUP(); // often the operands of another argument or operator


op_PushVar:
    if (code->Fused >= kFirstCheckingGroup)
        goto *kGroups[code->Fused];
    if (unsigned(base + code->vInteger) >= inUse || sp == stackEnd)
        goto op_Other;
    if (code->Fused != fgNone)
        goto fused_push;
plain_PushVar:
    *sp = stack[unsigned(base + code->vInteger)].Deref();
    ++sp;
    VD_GO_ON();

lent_argument: {
    // The argument's routine only reads it, and the slot that owns the text stays as it is until
    // the call returns (binding made sure of both): the callee reads the caller's text through
    // the reference. A lent text is lent on from where it lies.
    const unsigned index = unsigned(base + code->vInteger);
    if (index >= inUse || sp == stackEnd)
        goto op_Other;
    Variant &source = stack[index];
    // A lent text or a number (the common arguments, LendQuick's) over a slot that owns nothing
    // (a number, or the lent text this push left there on the call before) is copied by its
    // bits, without the general copy's tests of both kinds and of a reference.
    if (!LendQuick(*sp, source)) [[unlikely]] {
        const TVarType t = source.VType();
        if (t == varLentText)
            sp->LendText(source.RefTarget());
        else if (t == varUString)
            sp->LendText(&source);
        else
            *sp = source.Deref();
    }
    ++sp;
    if constexpr (Ranged)
        VD_GO_ON();
    code = code->Next; // binding found the call after the push: the list goes on
    goto *kGroups[code->Fused]; // often another lent argument, or the call
}

    // The call's last argument, lent (a lent text or a number over a slot that owns nothing), and
    // on to the call's entry (see fgLentCall); anything else is lent_argument's.
#define VD_LENT_CALL(entry)                                                                             \
    do {                                                                                                \
        if constexpr (Ranged)                                                                           \
            goto lent_argument;                                                                         \
        const unsigned index = unsigned(base + code->vInteger);                                         \
        if (index >= inUse || sp == stackEnd || !LendQuick(*sp, stack[index])) [[unlikely]]             \
            goto lent_argument;                                                                         \
        ++sp;                                                                                           \
        code = code->Next;                                                                              \
        goto entry;                                                                                     \
    } while (0)
    // The call's last two arguments the same way, with one test of the room for both.
#define VD_LENT_PAIR_CALL(entry)                                                                        \
    do {                                                                                                \
        if constexpr (Ranged)                                                                           \
            goto lent_argument;                                                                         \
        const pSimplifiedCode second = code->Next;                                                      \
        const unsigned index = unsigned(base + code->vInteger), index2 = unsigned(base + second->vInteger); \
        if (index >= inUse || index2 >= inUse || VD_NO_ROOM_FOR_TWO() || !LendQuick(sp[0], stack[index])) \
            [[unlikely]]                                                                                \
            goto lent_argument; /* the first push one by one, on to the second's group */               \
        if (!LendQuick(sp[1], stack[index2])) [[unlikely]] {                                            \
            ++sp;                                                                                       \
            code = second;                                                                              \
            goto lent_argument;                                                                         \
        }                                                                                               \
        sp += 2;                                                                                        \
        code = second->Next;                                                                            \
        goto entry;                                                                                     \
    } while (0)
lent_call:
    VD_LENT_CALL(plain_call);
lent_pair_call:
    VD_LENT_PAIR_CALL(plain_call);
lent_call_two:
    VD_LENT_CALL(call_two);
lent_pair_call_two:
    VD_LENT_PAIR_CALL(call_two);
#undef VD_LENT_CALL
#undef VD_LENT_PAIR_CALL

op_PushGlobalVar:
    if (code->Fused >= kFirstCheckingGroup)
        goto *kGroups[code->Fused];
    if (unsigned(code->vInteger) >= inUse || sp == stackEnd)
        goto op_Other;
    if (code->Fused != fgNone)
        goto fused_push;
plain_PushGlobalVar:
    *sp = stack[unsigned(code->vInteger)].Deref();
    ++sp;
    VD_GO_ON();

return_group: {
    // "Push v; Ret": the function's result goes on the stack, and the Ret after it runs at once.
    const unsigned index = unsigned(code->vInteger + (code->OpCode == inPushVar ? base : 0));
    if (index >= inUse || sp == stackEnd)
        goto op_Other;
    if constexpr (!Ranged) {
        // An integer result of an inline call goes where the caller takes it: into the caller's
        // slot when the output is pushed, into the variable of "w = x op F(...)", else into the
        // slot the push would fill (return_into_slot). Binding marks both (fgOutputPush and the
        // fgOutputStoreOperators copies); the value is what the push and the output's read
        // would have handed on, and nothing reads the output slot after its push.
        const Variant &value = stack[index];
        const TVarType t = value.VType();
        if (t == varInt64 || t == varInteger) [[likely]] {
            lhs = &stack[index]; // the result
            newTop = sp;         // the slot the push fills
            VD_RETURN_TO_CALLER(VD_RETURN_INTO());
        }
    }
    *sp = stack[index].Deref();
    ++sp;
    if constexpr (Ranged)
        VD_GO_ON();
    code = code->Next;
    goto op_Ret;
}

    // Where an inline call returned the Integer or Int64 in *lhs (a variable of the routine,
    // above the caller's stack top now, as is newTop, the slot the result was to be pushed into);
    // code is the instruction after the call. Each return finds its way here with a jump of
    // its own through kReturnInto (VD_RETURN_INTO), not through a shared one.
return_into_push: __attribute__((unused));
    {
        if (newTop != stack + unsigned(FOutputBase + code->vInteger)) [[unlikely]]
            goto return_into_slot;
        if (sp->IsPlain()) [[likely]] { // *sp = *lhs, which owns nothing: its bits, whichever kind
            sp->SetPlainCopy(*lhs);
        } else {
            *sp = *lhs;
        }
        ++sp;
        code = code->Next; // binding bound the push for one that has an instruction after it
        goto *kGroups[code->Fused];
    }
return_into_slot: __attribute__((unused));
    *newTop = *lhs;
    goto *kGroups[code->Fused];

    // "w = x op F(...)" (code the PushOutput) on the integer an inline call returned: as the
    // group's own copy below does with the value read from the output slot.
#define VD_RETURN_INTO_STORE(label, arithmeticOp, returns)                                             \
    label: __attribute__((unused)); {                                                                   \
        const pSimplifiedCode store = code->Target2();                                                  \
        std::int64_t av, result;                                                                        \
        bool a32, result32;                                                                             \
        /* (the returns copies store into a variable of the routine's own: see FusedGroupAt) */     \
        const unsigned target =                                                                         \
            unsigned(store->vInteger + ((returns) || store->OpCode == inStoreVar ? base : 0));          \
        if (newTop != stack + unsigned(FOutputBase + code->vInteger) || target >= inUse || sp == stack || \
            !IntegerOperandOf(sp[-1], av, a32) ||                                                       \
            !IntegerArithmetic(arithmeticOp, av, lhs->RawInt64(), a32 && lhs->VType() == varInteger, result, \
                               result32)) [[unlikely]]                                                  \
            goto return_into_slot;                                                                      \
        --sp;                                                                                           \
        const pSimplifiedCode after = code->Target();                                                   \
        if constexpr (returns) {                                                                        \
            /* w is the routine's own (binding binds these copies only then): an inline return */       \
            /* hands the caller the sum in the slot of x, which held a number, and leaves w as */       \
            /* copy_return leaves it */                                                                 \
            const TVarType t = sp->VType();                                                             \
            if (t == varInt64 || t == varInteger) [[likely]] {                                          \
                if (result32)                                                                           \
                    sp->SetPlainInteger(std::int32_t(result));                                          \
                else                                                                                    \
                    sp->SetPlainInt64(result);                                                          \
                lhs = sp;                                                                               \
                newTop = sp;                                                                            \
                code = after;                                                                           \
                VD_RETURN_TO_CALLER(VD_RETURN_INTO());                                                  \
                SetIntegerResult(stack[target], result, result32);                                      \
                goto return_group;                                                                      \
            }                                                                                           \
        }                                                                                               \
        SetIntegerResult(stack[target], result, result32);                                              \
        /* "Result = F(...) + F(...)" as the routine's last statement: it returns the sum at once */ \
        /* (binding found it for the returns copies; the others ask) */                                 \
        if ((returns) || (after->Fused == fgReturn && after->vInteger == store->vInteger &&             \
                          (after->OpCode == inPushVar) == (store->OpCode == inStoreVar))) {             \
            lhs = &stack[target];                                                                       \
            newTop = sp;                                                                                \
            code = after;                                                                               \
            VD_RETURN_TO_CALLER(VD_RETURN_INTO());                                                      \
            goto return_group;                                                                          \
        }                                                                                               \
        VD_LEAVE_GROUP(store);                                                                          \
    }
#define VD_RETURN_INTO_STORE_ALL(prefix, returns)                                                       \
    VD_RETURN_INTO_STORE(prefix##0, inOperAdd, returns)                                                 \
    VD_RETURN_INTO_STORE(prefix##1, inOperSub, returns)                                                 \
    VD_RETURN_INTO_STORE(prefix##2, inOperMul, returns)                                                 \
    VD_RETURN_INTO_STORE(prefix##3, inOperDiv, returns)                                                 \
    VD_RETURN_INTO_STORE(prefix##4, inOperMod, returns)
    VD_RETURN_INTO_STORE_ALL(return_into_store_, false)
    VD_RETURN_INTO_STORE_ALL(return_into_store_return_, true)
#undef VD_RETURN_INTO_STORE_ALL
#undef VD_RETURN_INTO_STORE

copy_return: {
    // "Result = v; exit" (see fgCopyReturn): an integer v goes into the variable, and an inline
    // call's routine returns it as return_group would; anything else runs the copy on its own.
    if constexpr (Ranged)
        goto op_CopyVar;
    const unsigned from = unsigned(base + code->vInteger);
    if (from >= inUse || sp == stackEnd) [[unlikely]]
        goto op_CopyVar;
    const Variant *value = &stack[from];
    const TVarType t = value->VType();
    if (t == varInt64 || t == varInteger) [[likely]] {
        // An inline return hands the caller v's own slot: once the routine has returned, w
        // lies above the caller's stack top (as v does) and nothing reads it, so the value is
        // written only where the caller takes it, and w's slot is not even looked at. A run
        // that stays in the routine (halted, or at the run's first level) stores it in w.
        lhs = &stack[from]; // the result
        newTop = sp;        // the slot the return group's push fills
        VD_RETURN_TO_CALLER(VD_RETURN_INTO());
    }
    const unsigned to = unsigned(base + code->vInteger2);
    if (to >= inUse) [[unlikely]]
        goto op_CopyVar;
    if (t == varInt64 || t == varInteger) {
        stack[to] = *value;
    } else {
        value = &value->Deref();
        const TVarType r = value->VType();
        if (r != varInt64 && r != varInteger) [[unlikely]]
            goto op_CopyVar;
        stack[to] = *value;
        lhs = &stack[to];
        newTop = sp;
        VD_RETURN_TO_CALLER(VD_RETURN_INTO());
    }
    code = code->Next; // the jump
    VD_NEXT_TO_GROUP(code->Target());
}

fused_push: {
    // A push of a variable (in range, with room for it) that begins a group.
    const bool local = code->OpCode == inPushVar;
    const Variant &value = stack[unsigned(code->vInteger + (local ? base : 0))];
    failLabel = local ? &&plain_PushVar : &&plain_PushGlobalVar;
    if (code->Fused == fgPair) {
        if (IntegerOperand(value.Deref(), x, both32))
            goto fuse_pair;
    } else if (code->Fused == fgOperand && OperandFusion(code, sp, stack, tail) &&
               IntegerOperands(sp[-1].Deref(), value.Deref(), x, y, both32)) {
        goto fuse;
    }
    goto *failLabel;
}

    // One index into a one-dimensional array or a text (the direct paths of the indexed
    // instructions); everything else, errors included, is the handlers'.
op_PushIdxVar:
op_PushGlobalIdxVar: {
    const unsigned index = unsigned(code->vInteger + (code->OpCode == inPushIdxVar ? base : 0));
    if (index >= inUse || code->vByte != 1 || sp == stack || !ReadIndexedDirect(stack[index], sp[-1]))
        goto op_Other;
    VD_GO_ON();
}

op_StoreIdxVar:
op_StoreGlobalIdxVar: {
    const unsigned index = unsigned(code->vInteger + (code->OpCode != inStoreGlobalIdxVar ? base : 0));
    if (index >= inUse || code->vByte != 1 || sp - stack < 2 ||
        !WriteIndexedDirect(stack[index], sp[-1], sp[-2]))
        goto op_Other;
    sp -= 2;
    VD_GO_ON();
}

op_Drop: {
    const int count = code->vInteger;
    if (count < 0 || count > sp - stack)
        goto op_Other;
    sp -= count;
    VD_GO_ON();
}

op_StoreVar:
op_StoreGlobalVar: {
    const unsigned index = unsigned(code->vInteger + (code->OpCode == inStoreVar ? base : 0));
    if (index >= inUse || sp == stack)
        goto op_Other;
    --sp;
    stack[index] = std::move(*sp);
    VD_GO_ON();
}

op_StoreVarInteger: {
    const unsigned index = unsigned(base + code->vInteger);
    if (code->vByte || index >= inUse)
        goto op_Other;
    stack[index].SetInt64(code->valueInt64);
    VD_GO_ON();
}

op_StoreVarDouble: {
    const unsigned index = unsigned(base + code->vInteger);
    if (index >= inUse)
        goto op_Other;
    stack[index].SetDouble(code->vDouble);
    VD_GO_ON();
}

op_CopyVar: {
    const unsigned from = unsigned(base + code->vInteger);
    const unsigned to = unsigned(base + code->vInteger2);
    if (from >= inUse || to >= inUse)
        goto op_Other;
    const Variant &value = stack[from].Deref();
    if (!value.IsPlain())
        goto op_Other; // text or an array: the handler copies it before the target lets go
    stack[to] = value;
    VD_GO_ON();
}

    // --- Arithmetic and comparisons: two Integer or Int64 operands ------------------------------
    //
    // A binary operator takes its operands from the two top slots; a push of a variable or an
    // integer constant that an operator follows gives the operator its value directly, without
    // the slot. Either way the operator's tail below computes the result from x and y; when the
    // next instruction stores it into a variable (or, for a comparison, jumps on it) the tail does
    // that too. A tail that cannot give the result (overflow, division by zero) goes to
    // failLabel: the first instruction of the group then runs on its own, as if never fused.

#define VD_BINARY_ENTRY(name, tail)                                                                     \
    op_##name:                                                                                          \
    if (sp - stack < 2 || !IntegerOperands(sp[-2].Deref(), sp[-1].Deref(), x, y, both32))              \
        goto op_Other;                                                                                  \
    op = code;                                                                                          \
    lhs = sp - 2;                                                                                       \
    newTop = sp - 1;                                                                                    \
    failLabel = &&op_Other;                                                                             \
    goto tail;

    VD_BINARY_ENTRY(OperAdd, tail_Add)
    VD_BINARY_ENTRY(OperSub, tail_Sub)
    VD_BINARY_ENTRY(OperMul, tail_Mul)
    VD_BINARY_ENTRY(OperDiv, tail_Div)
    VD_BINARY_ENTRY(OperMod, tail_Mod)
    VD_BINARY_ENTRY(OperAnd, tail_And)
    VD_BINARY_ENTRY(OperOr, tail_Or)
    VD_BINARY_ENTRY(OperXor, tail_Xor)
    VD_BINARY_ENTRY(OperEqual, tail_Equal)
    VD_BINARY_ENTRY(OperNE, tail_NE)
    VD_BINARY_ENTRY(OperLess, tail_Less)
    VD_BINARY_ENTRY(OperGreater, tail_Greater)
    VD_BINARY_ENTRY(OperLE, tail_LE)
    VD_BINARY_ENTRY(OperGE, tail_GE)
#undef VD_BINARY_ENTRY

    // Addition, subtraction and multiplication stay Integer while both operands are and the
    // result fits, else Int64; overflow of 64 bits is the handler's (it goes to double).
#define VD_OVERFLOW_TAIL(name, builtin)                                                                 \
    tail_##name:                                                                                        \
    if (builtin(x, y, &r))                                                                              \
        goto *failLabel;                                                                                \
    resultIsInteger = both32 && r >= INT32_MIN && r <= INT32_MAX;                                       \
    goto store_number;

    VD_OVERFLOW_TAIL(Add, __builtin_add_overflow)
    VD_OVERFLOW_TAIL(Sub, __builtin_sub_overflow)
    VD_OVERFLOW_TAIL(Mul, __builtin_mul_overflow)
#undef VD_OVERFLOW_TAIL

    // The integer operators keep the low 32 bits of the 64-bit result, as their handler does;
    // division by zero raises and -1 wraps: both are the handler's.
tail_Div:
    if (y == 0 || y == -1)
        goto *failLabel;
    r = IntegerQuotient(x, y);
    resultIsInteger = true;
    goto store_number;
tail_Mod:
    if (y == 0 || y == -1)
        goto *failLabel;
    r = IntegerRemainder(x, y);
    resultIsInteger = true;
    goto store_number;
tail_And:
    r = std::int32_t(std::uint32_t(std::uint64_t(x) & std::uint64_t(y)));
    resultIsInteger = true;
    goto store_number;
tail_Or:
    r = std::int32_t(std::uint32_t(std::uint64_t(x) | std::uint64_t(y)));
    resultIsInteger = true;
    goto store_number;
tail_Xor:
    r = std::int32_t(std::uint32_t(std::uint64_t(x) ^ std::uint64_t(y)));
    resultIsInteger = true;
    goto store_number;

#define VD_COMPARE_TAIL(name, relation)                                                                 \
    tail_##name:                                                                                        \
    truth = x relation y;                                                                               \
    goto store_truth;

    VD_COMPARE_TAIL(Equal, ==)
    VD_COMPARE_TAIL(NE, !=)
    VD_COMPARE_TAIL(Less, <)
    VD_COMPARE_TAIL(Greater, >)
    VD_COMPARE_TAIL(LE, <=)
    VD_COMPARE_TAIL(GE, >=)
#undef VD_COMPARE_TAIL

store_number: {
    // "v = <operation>": the result goes straight into the variable.
    const pSimplifiedCode store = op->Next;
    if (store && (store->OpCode == inStoreGlobalVar || store->OpCode == inStoreVar) && !stops(store)) {
        const unsigned index = unsigned(store->vInteger + (store->OpCode == inStoreVar ? base : 0));
        if (index < inUse) {
            if (resultIsInteger)
                stack[index].SetInteger(std::int32_t(r));
            else
                stack[index].SetInt64(r);
            sp = newTop - 1;
            code = store;
            VD_GO_ON_TO_GROUP(); // often the next statement's group
        }
    }
    // "a + <operation>": the operator after this one takes the result directly, with the slot
    // below the result as its left operand; chain_fail puts the result in its slot if it cannot.
    if (store && lhs != stack && (tail = kTails[store->OpCode]) && !stops(store)) {
        bool left32;
        if (IntegerOperand(lhs[-1].Deref(), x, left32)) {
            y = r;
            pendingIsInteger = resultIsInteger;
            both32 = left32 && resultIsInteger;
            code = op;
            op = store;
            newTop = lhs;
            --lhs;
            failLabel = &&chain_fail;
            goto *tail;
        }
    }
    if (resultIsInteger)
        lhs->SetInteger(std::int32_t(r));
    else
        lhs->SetInt64(r);
    sp = newTop;
    code = op;
    VD_GO_ON();
}

chain_fail:
    // The operator (op) after code could not take code's result (y): it goes to its slot above
    // the left operand, and op runs on its own.
    if (pendingIsInteger)
        lhs[1].SetInteger(std::int32_t(y));
    else
        lhs[1].SetInt64(y);
    sp = lhs + 2;
    VD_GO_ON();

store_truth: {
    // A comparison that a conditional jump follows jumps without making the Boolean.
    const pSimplifiedCode jump = op->Next;
    if (jump && (jump->OpCode == inJumpIfFalse || jump->OpCode == inJumpIfTrue) && !stops(jump)) {
        sp = newTop - 1;
        code = jump;
        if (truth == (jump->OpCode == inJumpIfTrue)) {
            VD_WATCH_BACK(jump->Target());
            VD_NEXT(jump->Target());
        }
        VD_GO_ON();
    }
    lhs->SetBoolean(truth);
    sp = newTop;
    code = op;
    VD_GO_ON();
}

    // --- Jumps ------------------------------------------------------------------------------

op_Jump:
    VD_WATCH_BACK(code->Target());
    VD_NEXT_TO_GROUP(code->Target()); // a loop's head, a function's end

op_JumpIfFalse:
op_JumpIfTrue: {
    if (sp == stack)
        goto op_Other;
    const Variant &top = sp[-1].Deref();
    if (top.VType() != varBoolean)
        goto op_Other;
    const bool value = top.RawBool();
    --sp;
    if (value == (code->OpCode == inJumpIfTrue)) {
        VD_WATCH_BACK(code->Target());
        VD_NEXT(code->Target());
    }
    VD_GO_ON();
}

op_TestIfFalse:
op_TestIfTrue: {
    if (sp == stack)
        goto op_Other;
    const Variant &top = sp[-1].Deref();
    if (top.VType() != varBoolean)
        goto op_Other; // the handler converts other kinds and keeps integers bitwise
    if (top.RawBool() == (code->OpCode == inTestIfTrue))
        VD_NEXT(code->Target());
    VD_GO_ON();
}

    // --- Calls of script routines ---------------------------------------------------------------
    //
    // A call does what DoCall and InternalExecute do, without a native call and a loop of its
    // own: the caller's frame state goes to FInlineFrames at the new nesting level, and the
    // callee runs in this loop. Its end (Ret, the end of its code, a halt) comes back to
    // call_return, which leaves the frame as InternalExecute does and drops the arguments as
    // DoCall does; an exception leaves every such frame on its way out (UnwindInlineFrames).
    // A ranged run keeps to its range: its calls go to the handler. The machine's stack top and
    // current instruction are not written on the way in or back: nothing reads them before
    // control leaves the loop's own code, and every way out (a handler, finished) writes both.
#define VD_ENTER_CALL()                                                                                 \
    do {                                                                                                \
        VD_WATCH_COUNT(); /* a call counts for the run watch as a jump back does */                     \
        /* a level beyond the table (the handler refuses it), or any call of a halted run */           \
        if (callFrame >= framesEnd) [[unlikely]]                                                        \
            goto op_Other;                                                                              \
        TInlineFrame *const frame = reinterpret_cast<TInlineFrame *>(callFrame);                        \
        const int top = int(sp - stack);                                                                \
        /* The callee's input base: where its arguments begin, and where the stack ends after the */    \
        /* return. A call that would take more than the stack holds is the handler's, which refuses it */ \
        /* after the routine ran, as DoCall does. */                                                    \
        const int input = top - code->vByte;                                                            \
        if (input < 0) [[unlikely]]                                                                     \
            goto op_Other;                                                                              \
        /* The record keeps the caller's stack and input bases as they lie in the machine, and the */   \
        /* callee's output base beside the caller's input offset: the caller's push of the output */    \
        /* reads it after the return. Each pair is one 8-byte store (see frameBases). */                \
        const int output = top + target->vInteger;                                                      \
        std::uint64_t callerBases;                                                                      \
        std::memcpy(&callerBases, frameBases, 8);                                                       \
        std::memcpy(&frame->stackBase, &callerBases, 8);                                                \
        const std::uint64_t outputPair = FieldPair(output, FInputOffset);                               \
        std::memcpy(&frame->outputBase, &outputPair, 8);                                                \
        const std::uint64_t calleeBases = FieldPair(top, input), calleeOutput = FieldPair(output, 0);   \
        std::memcpy(frameBases, &calleeBases, 8);                                                       \
        std::memcpy(frameBases + 8, &calleeOutput, 8);                                                  \
        frame->prepare = target; /* the callee's, once its Prepare ran: the ways that run it */        \
        frame->next = code->Next; /* later set it to the caller's until then */                       \
        callFrame = reinterpret_cast<std::uintptr_t>(frame + 1);                                        \
        base = top;                                                                                     \
    } while (0)
op_Call:
    // (fgIntegerCall, fgCallPreparedLocals and fgCallPreparedTwo: the call groups that want more
    // than plain_call's first way)
    if (code->Fused >= fgIntegerCall)
        goto *kGroups[code->Fused];
plain_call: {
    const pSimplifiedCode target = code->Target();
    if (Ranged || !target)
        goto op_Other;
    VD_ENTER_CALL();
    // The routine's Prepare of its Result alone (the most common) runs here, as op_Prepare runs
    // it, and control goes straight to the routine's first statement.
    if (code->Fused == fgCallPrepared && sp != stackEnd) [[likely]] {
        sp->SetNull();
        ++sp;
        code = target->Next;
        goto *kGroups[code->Fused];
    }
    if (code->Fused == fgCallPreparedLocals || code->Fused == fgCallPreparedTwo) {
        // The Prepare of the Result and the locals (binding checked its count). (A pointer of its
        // own: the stack top is set once, whether or not the loop keeps it in a register.)
        const int count = target->vInteger;
        const std::uintptr_t room = reinterpret_cast<std::uintptr_t>(stackEnd) - reinterpret_cast<std::uintptr_t>(sp);
        if (room >= std::size_t(count) * sizeof(Variant)) [[likely]] {
            Variant *slot = sp;
            sp += count;
            do
                slot->SetNull();
            while (++slot != sp);
            code = target->Next;
            goto *kGroups[code->Fused];
        }
    }
    VD_RUNNING_PREPARE = VD_CALLERS_PREPARE; // until the routine's Prepare runs
    code = target;
    goto *kLabels[code->OpCode];
}

call_two: {
    // fgCallPreparedTwo: the call, and the Prepare of the Result and one local (binding found
    // the target and the count).
    if constexpr (Ranged)
        goto op_Other;
    const pSimplifiedCode target = code->Target();
    VD_ENTER_CALL();
    const std::uintptr_t room = reinterpret_cast<std::uintptr_t>(stackEnd) - reinterpret_cast<std::uintptr_t>(sp);
    if (room >= 2 * sizeof(Variant)) [[likely]] {
        // The Result and one local, the most common: one test of both old occupants' kinds
        // most often finds that neither owns anything (they are what the calls before left).
        if (((sp[0].VType() | sp[1].VType()) & kMayOwnBits) == 0 ||
            (OwnsNothingQuick(sp[0]) && OwnsNothingQuick(sp[1]))) [[likely]] {
            ::new (sp) Variant(Variant::Null());
            ::new (sp + 1) Variant(Variant::Null());
        } else {
            sp[0].SetNull();
            sp[1].SetNull();
        }
        sp += 2;
        code = target->Next;
        goto *kGroups[code->Fused];
    }
    VD_RUNNING_PREPARE = VD_CALLERS_PREPARE; // until the Prepare runs
    code = target; // no room: the Prepare itself raises the overflow
    goto *kLabels[code->OpCode];
}
#undef VD_ENTER_CALL

integer_call:
    // A routine of integers alone: the integer tier runs it, and the call leaves the stack and
    // the output as the ordinary call and return would (its PushOutput takes the result from the
    // output slot). The tier declines arguments that are no integers; a routine it cannot finish
    // (a value it does not hold, an overflow, a division by 0, the stack's end) is no longer
    // given to it, and the call runs the ordinary way, from the start: the routine has no effect
    // but its result.
    if constexpr (!Ranged) {
        const pSimplifiedCode target = code->Target();
        const int top = int(sp - stack);
        const unsigned output = unsigned(top + target->vInteger);
        if (target->Fused != fgIntegerRoutine) { // taken apart, or given up
            code->Fused = FusedGroupAt(code);
            goto plain_call;
        }
        if (output < inUse) [[likely]] {
            std::int64_t value;
            bool is32;
            switch (RunIntegerRoutine(code, top, value, is32)) {
            case TIntegerRun::Ran:
                sp -= code->vByte;
                FStackTop = int(sp - stack);
                FOutputBase = int(output);
                if (is32)
                    stack[output].SetInteger(std::int32_t(value));
                else
                    stack[output].SetInt64(value);
                VD_GO_ON_TO_GROUP();
            case TIntegerRun::Declined:
                goto plain_call;
            case TIntegerRun::Unsuited:
                // A call that passes a value of another kind (a text, say) most often passes
                // one every time: the call no longer tries the tier first.
                code->Fused = FusedGroupAt(code);
                goto plain_call;
            case TIntegerRun::Failed:
                target->Fused = fgNone;
                code->Fused = FusedGroupAt(code);
                break;
            }
        }
    }
    goto plain_call;

counted_index_store:
    // A counting loop whose body is "a[k] = v": body and step run pass after pass out of line (see
    // CountedIndexStoreAt). A pass it leaves to the body's group runs through index_store, which
    // takes every way the group would.
    if constexpr (Ranged)
        goto index_store; // the body alone: a range checks every part
    countedEnd = CountedIndexStoreAt(code, stack, base, inUse, stackEnd - sp, FWatchCountdown);
    if (countedEnd == TCountedEnd::Body)
        goto index_store;
    goto counted_end;

counted_index_operand_store:
    // A counting loop whose body is "w = w op a[k]", the same way (see CountedIndexOperandAt).
    if constexpr (Ranged)
        goto *kGroups[IndexOperandGroup(code)]; // the body alone: a range checks every part
    countedEnd = CountedIndexOperandAt(code, stack, base, inUse, stackEnd - sp, FWatchCountdown);
    if (countedEnd == TCountedEnd::Body)
        goto *kGroups[IndexOperandGroup(code)];
    goto counted_end;

counted_end: __attribute__((unused)); // a ranged run runs no counting loop in one piece
    {
        // A counting loop run in one piece from its body's first instruction (code) ended as
        // countedEnd tells, beyond its body.
        const pSimplifiedCode step = code->Target();
        switch (countedEnd) {
        case TCountedEnd::Passed:
            code = TForStep(step).test;
            VD_NEXT(code->Target());
        case TCountedEnd::Step:
            code = step;
            goto unfused_PushInteger;
        default:
            code = TForStep(step).store; // the loop's head has run: the variable holds the sum
            if (FWatchCountdown < 0) // the pass ended for the run watch: the next one counts it
                VD_WATCH_COUNT();
            VD_GO_ON();
        }
    }

call_return: __attribute__((unused)); // a ranged run makes no inline calls
    {
        // The routine of the innermost inline call has ended; FStackTop is where it left the stack.
        // The arguments go as DoCall drops them: the stack ends where they began.
        const int input = FInputBase;
        LeaveCallFrame(InlineFrames()[Level() - 1]);
        FStackTop = input;
        goto after_inline_call; // the call instruction has run
    }

op_Ret:
    if constexpr (!Ranged) {
        // The end of an inline call's routine: the caller's frame comes back and control goes
        // on after the call, as call_return and after_inline_call do, without the round trip of
        // the registers through the machine. Step flags change only inside a handler, which
        // tests them at once, so none are set here. The next handler sets FNextInstruction
        // itself, and so does the way out of the loop.
        VD_RETURN_TO_CALLER(goto *kGroups[code->Fused]); // often "w = x op F(...)"
    }
    next = nullptr;
    goto finished;

    // A property of the object read or written as held_object and the property's handler would
    // (GenericPropertyGetProc, GenericPropertySetProc: the member call's note says what they
    // do), without calling the handler. The state the two calls leave is set before the
    // property's meta-call, which may raise or run anything; the slots above the stack top are
    // left as the two calls leave them too. After the meta-call the loop goes on as after any
    // handler, and for a read runs the PushOutput that follows. Anything else takes
    // held_object's way, which checks everything again; so does a range, which checks every
    // part on that way. operation: the operator of "+ K" or "- K" after a read for the copies that
    // work it out (fgHeldPropertyReadAdd, fgHeldPropertyReadSub), else inPrepare.
#define VD_HELD_PROPERTY(label, write, operation)                                                       \
    label: {                                                                                            \
        if constexpr (Ranged)                                                                           \
            goto held_object;                                                                           \
        const pSimplifiedCode member = code->Next->Next, after = member->Next;                          \
        /* first the note: a property the handler does more for goes its way at once */              \
        const std::int64_t noted = std::atomic_ref<std::int64_t>(member->vPointer2).load(std::memory_order_acquire); \
        const auto *note = reinterpret_cast<const TdiHostPropertyNote *>(noted);                        \
        if (!noted || (noted & 1) ||                                                                    \
            !(note->Direct & ((write) ? TdiHostPropertyNote::kDirectWrite : TdiHostPropertyNote::kDirectRead))) [[unlikely]] \
            goto held_object;                                                                           \
        const Variant &held = *reinterpret_cast<const Variant *>(code->vPointer2 & ~std::int64_t(1));    \
        const int top = int(sp - stack), result = top + 1;                                              \
        TObject *object;                                                                                \
        if (unsigned(result) >= inUse || !sp->IsPlain() || !stack[result].IsPlain() || ((write) && top < 1) || \
            held.VType() != varInt64 || !TLiveObjects::FindRemembered(held.RawInt64(), object) || !object || \
            note->Type != &typeid(*object) ||                                                           \
            member->vProc.Code != ((write) ? g_propertySetter : g_propertyGetter).load(std::memory_order_relaxed) || \
            !member->vProc.Data || !FRunning || !FTempCurrentPropertyName.isEmpty()) [[unlikely]]        \
            goto held_object;                                                                           \
        const bool wide = note->Direct & TdiHostPropertyNote::kDirect64;                                \
        std::int64_t value64 = 0;                                                                       \
        int value32 = 0;                                                                                \
        if (write) {                                                                                    \
            /* an integer the property takes as it is (the setter converts anything else) */           \
            const Variant &arg = stack[top - 1].Deref();                                                \
            if (arg.VType() != varInt64 && arg.VType() != varInteger) [[unlikely]]                      \
                goto held_object;                                                                       \
            value64 = arg.RawInt64();                                                                   \
            if (!wide && (value64 < INT_MIN || value64 > INT_MAX)) [[unlikely]]                         \
                goto held_object;                                                                       \
            value32 = int(value64);                                                                     \
        }                                                                                               \
        sp->SetPlainInt64(held.RawInt64());                                                             \
        ::new (&stack[result]) Variant(Variant::Null()); /* it owns nothing: nothing to release */      \
        FCurrentInstruction = member;                                                                   \
        FNextInstruction = after;                                                                       \
        FCurrentOutputArgIndex = FOutputBase = FCurrentArrayIndexBase = result;                         \
        FCurrentObject = object;                                                                        \
        FCurrentClass = 0;                                                                              \
        FCurrentInputArgBase = (write) ? top - 1 : result;                                              \
        const int rest = (write) ? top - 1 : top;                                                       \
        FStackTop = rest;                                                                               \
        int status = -1;                                                                                \
        int flags = 0;                                                                                  \
        void *argv[] = {wide ? static_cast<void *>(&value64) : static_cast<void *>(&value32), nullptr, &status, &flags}; \
        note->Static(reinterpret_cast<QObject *>(reinterpret_cast<char *>(object) + note->Delta),      \
                     (write) ? QMetaObject::WriteProperty : QMetaObject::ReadProperty, note->Relative, argv); \
        if (write) {                                                                                    \
            if (status == 0) [[unlikely]]                                                               \
                g_propertyWriteRefused.load(std::memory_order_relaxed)(this);                           \
        } else {                                                                                        \
            /* the value into the result slot, as the handler's ReturnOutput puts it there */          \
            if (FOutputBase != result || unsigned(result) >= unsigned(FStackLimit) ||                   \
                !stack[result].IsPlain()) [[unlikely]] {                                                \
                if (wide)                                                                               \
                    ReturnOutputInt64(value64);                                                         \
                else                                                                                    \
                    ReturnOutputArg(Variant(value32));                                                  \
                goto after_handler;                                                                     \
            }                                                                                           \
            if (wide)                                                                                   \
                stack[result].SetPlainInt64(value64);                                                   \
            else                                                                                        \
                stack[result].SetPlainInteger(value32);                                                 \
        }                                                                                               \
        /* after_handler's way where nothing the meta-call did asks for more (a grown stack, a     \
           step, a state that moved; for a read, a group that takes the value where it lies) */     \
        if (unsigned(FStackLimit) != inUse || FStepFlags != 0 || FStackTop != rest || FStackBase != base || \
            FNextInstruction != after || (!(write) && after->Fused != fgOutputPush)) [[unlikely]]       \
            goto after_handler;                                                                         \
        if (TdiRunWatch::Attention()) [[unlikely]] /* a stop while the meta-call ran, or a check */     \
            AttendWatch();                                                                              \
        sp = stack + rest;                                                                              \
        if (!(write)) {                                                                                 \
            /* the PushOutput, as plain_PushOutput runs it */                                          \
            *sp = std::move(stack[result]);                                                             \
            ++sp;                                                                                       \
            code = after;                                                                               \
            if ((operation) != inPrepare) {                                                             \
                /* "+ K", "- K": the constant's push hands K to the operator (fused_PushInteger), \
                   whose result replaces the value (store_number): no store and no operator takes  \
                   it (binding saw to that). An overflow, or a push bound otherwise, runs them. */ \
                const pSimplifiedCode constant = after->Next;                                           \
                std::int64_t sum;                                                                       \
                if (constant->Fused == fgOperand && sp != stackEnd &&                                   \
                    !((operation) == inOperAdd ? __builtin_add_overflow(wide ? value64 : value32, constant->valueInt64, &sum) \
                                               : __builtin_sub_overflow(wide ? value64 : value32, constant->valueInt64, &sum))) { \
                    sp[-1].SetInt64(sum);                                                               \
                    code = constant->Next;                                                              \
                    VD_GO_ON();                                                                         \
                }                                                                                       \
            }                                                                                           \
            VD_GO_ON_TO_GROUP();                                                                        \
        }                                                                                               \
        VD_NEXT_TO_GROUP(after);                                                                        \
    }
    VD_HELD_PROPERTY(held_property_read, false, inPrepare)
    VD_HELD_PROPERTY(held_property_read_add, false, inOperAdd)
    VD_HELD_PROPERTY(held_property_read_sub, false, inOperSub)
    VD_HELD_PROPERTY(held_property_write, true, inPrepare)
#undef VD_HELD_PROPERTY

halted: __attribute__((unused)); // only a run without a range makes inline calls
    next = nullptr;
finished:
    // An inline instruction (code) ran and control cannot go on to next.
    FStackTop = int(sp - stack);
    if constexpr (Ranged) {
        FCurrentInstruction = code;
        FNextInstruction = next;
    } else {
        FCurrentInstruction = FNextInstruction = nullptr;
        if (Level() > entryLevel)
            goto call_return;
    }
    return false;
    } catch (...) {
        if constexpr (!Ranged)
            UnwindInlineFrames(entryLevel);
        throw;
    }

#undef VD_RETURN_TO_CALLER
#undef VD_RETURN_INTO
#undef VD_RUNNING_PREPARE
#undef VD_CALLERS_PREPARE
#undef VD_WATCH_BACK
#undef VD_WATCH_COUNT
#undef VD_LEAVE_GROUP
#undef VD_GO_ON_TO_GROUP
#undef VD_NEXT_TO_GROUP
#undef VD_GO_ON
#undef VD_NEXT
}

// Runs from FCurrentInstruction until the routine ends.
void TdiVirtualMachine::RunLoop()
{
    static const TRunRange kWhole{};
    while (FCurrentInstruction) {
        if (FStepFlags == 0) [[likely]] {
            if (!RunFast<false>(FCurrentInstruction, kWhole))
                return;
            continue;
        }
        const pSimplifiedCode code = FCurrentInstruction;
        FNextInstruction = code->Next;
        code->Compute.Code(code->Compute.Data, this);
        AfterStep();
        FCurrentInstruction = FNextInstruction;
    }
}

// Runs from FNextInstruction until it reaches stop or stop2, becomes nil, or leaves the
// positions low .. high - 1 (the part being run).
void TdiVirtualMachine::RunRange(pSimplifiedCode stop, pSimplifiedCode stop2, int low, int high)
{
    const TRunRange range{stop, stop2, low, high};
    const TActiveRange active{&range, FActiveRange, Level(), RangeDepth() + 1};
    struct TScope {
        TdiVirtualMachine &machine;
        const TActiveRange *outer;
        ~TScope() { machine.FActiveRange = outer; }
    } scope{*this, FActiveRange};
    FActiveRange = &active;
    if (FStepFlags != 0) [[unlikely]]
        DebugPausePoint(); // a step may end before the part's first instruction
    for (;;) {
        if (FStepFlags == 0) [[likely]] {
            if (!RunFast<true>(FNextInstruction, range))
                return;
            continue;
        }
        const pSimplifiedCode code = FNextInstruction;
        if (!code || code == stop || code == stop2 || code->Dummy < low || code->Dummy >= high)
            return;
        FCurrentInstruction = code;
        FNextInstruction = code->Next;
        code->Compute.Code(code->Compute.Data, this);
        AfterStep();
    }
}
