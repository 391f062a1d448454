// Routines of integers: the tier that runs a routine computing with integer values alone.
//
// Recursive and counting routines over integers (fib, gcd, a sum of digits) spend nearly all
// their time on calls and on variants that are never anything but Integer or Int64. Binding
// finds such routines: their code holds only pushes and stores of their own parameters and
// locals, integer constants, the arithmetic operators, comparisons that a conditional jump
// takes, jumps, calls of such routines with the call's output pushed, and the Ret at their end;
// and every jump lands where the stack holds as many values as on the way through. The tier runs
// them on slots of a number and its kind, with frames of three fields, and lays out the slots as
// the value stack would, so that it refuses to go where the stack would overflow.
//
// A value of another kind (a text, a float, an object's variant) may come in as an argument: the
// tier carries it without looking at it (kCarried) from parameter to local to the argument of the
// next call, as recursive routines pass down what they only hand on ("Walk(n - 1, s)"). Nothing in
// the tier reads it: an operator, a comparison or a result that meets it ends the tier's run, and
// the call runs the ordinary way, so its value never needs to be held.
//
// The routine has no effect but its result, so whatever the tier cannot finish exactly as the
// instructions would (a local read before it was set, an overflow of 64 bits, a division by 0
// or -1, the stack's or the nesting's end, a routine taken apart since) leaves nothing behind:
// the call runs again the ordinary way, which gives the value, the error or the overflow there.
// Results and kinds are those of the operators' integer paths (diIntegerArithmetic.h).

#include "diVirtualMachine.h"
#include "diIntegerArithmetic.h"

#include <algorithm>
#include <iterator>
#include <vector>

namespace {

// A number has bit 0 (both32: (a & b) == kKind32); a carried value has none of the numbers' bits.
constexpr std::uint32_t kNoValue = 0, kKind64 = 1, kKind32 = 3, kCarried = 4;

// What a routine may hold, how deep its own values go and how long it may be.
constexpr int kMaxLocals = 64;
constexpr int kMaxDepth = 64;
constexpr int kMaxLength = 4096;

bool IsConditionalJump(const TSimplifiedCode *code)
{
    return code && (code->OpCode == inJumpIfFalse || code->OpCode == inJumpIfTrue);
}

bool IsRoutineCall(const TSimplifiedCode *code)
{
    const TSimplifiedCode *target = code->OpCode == inCall ? code->Target() : nullptr;
    return target && code->vInteger != kForeignCallTarget && target->OpCode == inPrepare;
}

// Whether code is one of the instructions the tier runs (kIntegerTierInstructions) with the
// operands it takes (their places are checked later).
bool IsIntegerInstruction(const TSimplifiedCode *code)
{
    if (!kIntegerTierInstructions[code->OpCode])
        return false;
    switch (code->OpCode) {
    case inPushInteger: case inStoreVarInteger:
        return code->vByte == 0;
    case inCall:
        return IsRoutineCall(code);
    default:
        return true;
    }
}

// One routine binding looks at: its Prepare, what it found, and the routines it calls.
struct TCandidate {
    TSimplifiedCode *prepare = nullptr;
    int arguments = 0; // the parameters its code reads or writes (the calls must pass as many)
    std::vector<const TSimplifiedCode *> calls;
    std::vector<int> depths; // values above the locals before each instruction (-1 none, -2 taken)
    const TSimplifiedCode *ret = nullptr;
    int routine = -1; // its place in the bound code's routines
};

// Whether the routine at candidate.prepare holds only what the tier runs; fills in the rest of
// candidate.
bool Examine(TCandidate &candidate)
{
    std::vector<int> &depths = candidate.depths;
    const TSimplifiedCode *prepare = candidate.prepare;
    const int locals = prepare->vInteger;
    if (locals < 0 || locals > kMaxLocals)
        return false;
    // The routine ends at its first Ret and holds only what the tier runs (most routines fail
    // this early, at their first host call or text).
    const int first = prepare->Dummy;
    const TSimplifiedCode *ret = prepare->Next;
    for (; ret && ret->OpCode != inRet; ret = ret->Next) {
        if (!IsIntegerInstruction(ret) || ret->Dummy - first > kMaxLength)
            return false;
    }
    if (!ret)
        return false;
    const int length = ret->Dummy - first + 1;
    depths.assign(std::size_t(length), -1);
    auto inside = [&](const TSimplifiedCode *target) {
        return target && target->Dummy > first && target->Dummy < first + length;
    };
    // Notes how many values stand at a jump's target (from the jump at from); false when two
    // ways disagree, or when the jump goes back to code that no way reached on the way through.
    auto reach = [&](const TSimplifiedCode *from, const TSimplifiedCode *target, int depth) {
        int &known = depths[std::size_t(target->Dummy - first)];
        if (known >= 0)
            return known == depth;
        if (target->Dummy <= from->Dummy)
            return false;
        known = depth;
        return true;
    };
    int lowest = 0; // the lowest local named (parameters are below 0)
    auto local = [&](int k) {
        if (k >= locals || k < -255)
            return false;
        lowest = std::min(lowest, k);
        return true;
    };
    int depth = 0; // values above the locals; -1 where no way leads on (after a jump)
    const TSimplifiedCode *previous = prepare;
    for (const TSimplifiedCode *code = prepare->Next;; previous = code, code = code->Next) {
        int &known = depths[std::size_t(code->Dummy - first)];
        if (depth < 0)
            depth = known; // reached by a jump only, or never (-1)
        else if (known >= 0 && known != depth)
            return false;
        else
            known = depth;
        if (depth < 0) { // code no way reaches: nothing to run
            if (code == ret)
                break;
            continue;
        }
        const TSimplifiedCode *next = code->Next;
        switch (code->OpCode) {
        case inPushVar:
            if (!local(code->vInteger))
                return false;
            ++depth;
            break;
        case inPushInteger:
            if (code->vByte != 0)
                return false;
            ++depth;
            break;
        case inStoreVar:
            if (!local(code->vInteger) || depth < 1)
                return false;
            --depth;
            break;
        case inStoreVarInteger:
            if (!local(code->vInteger) || code->vByte != 0)
                return false;
            break;
        case inCopyVar:
            if (!local(code->vInteger) || !local(code->vInteger2))
                return false;
            break;
        case inJump:
            if (!inside(code->Target()) || !reach(code, code->Target(), depth))
                return false;
            depth = -1;
            break;
        case inCall:
            // The output pushed after it, or dropped when nothing pushes it.
            if (!IsRoutineCall(code) || code->vByte > depth)
                return false;
            candidate.calls.push_back(code);
            depth -= code->vByte;
            break;
        case inPushOutput:
            // Only right after the call whose output it is (no jump may reach it: see below).
            if (code->vInteger != 0 || previous->OpCode != inCall)
                return false;
            ++depth;
            break;
        case inRet:
            if (depth < 1)
                return false;
            depth = -1;
            break;
        default:
            if (IsArithmeticOperator(code->OpCode)) {
                if (depth < 2)
                    return false;
                --depth;
                break;
            }
            // A comparison is taken by the conditional jump after it, which nothing else reaches.
            if (!IsComparisonOperator(code->OpCode) || depth < 2 || !IsConditionalJump(next) ||
                !inside(next->Target()) || depths[std::size_t(next->Dummy - first)] >= 0)
                return false;
            depth -= 2;
            if (!reach(next, next->Target(), depth))
                return false;
            code = next;
            depths[std::size_t(code->Dummy - first)] = -2; // taken with the comparison
            break;
        }
        if (depth > kMaxDepth)
            return false;
        if (code == ret)
            break;
    }
    // No jump goes into the middle of a comparison and its jump, or of a call and its PushOutput
    // (a jump that came first was refused above).
    for (const TSimplifiedCode *code = prepare->Next; code != ret; code = code->Next)
        if ((code->OpCode == inJump || IsConditionalJump(code)) && code->Target() &&
            (IsConditionalJump(code->Target()) || code->Target()->OpCode == inPushOutput))
            return false;
    candidate.arguments = -lowest;
    candidate.ret = ret;
    return true;
}


// The tier's code: steps on registers, the routine's frame as the value stack would hold it
// (its parameters below local 0, its locals, then one register for each value the stack code
// pushes, by its depth). Operand b and c name registers, or c is the constant k.
enum TIntegerOpCode : std::uint8_t {
    stMove,     // a = b
    stConstant, // a = k
    stJump,     // on to t
    stCall,     // routine t with its frame at a (its arguments below a); its result into c
    stRet,      // the routine's result is a
    stArith,    // a = b op c
    stArithK,   // a = b op k
    stTest,     // on to t when (b op c) == a
    stTestK,    // on to t when (b op k) == a
    // The steps above again for one operator each (made from them when the routine is done),
    // so that running them neither looks the operator up nor asks which way to jump: + - * of
    // two registers and of a register and a constant, and the six comparisons, which jump when
    // they hold (a jump when one fails takes the opposite comparison).
    stAdd, stSub, stMul,
    stAddK, stSubK, stMulK,
    stEqual, stNotEqual, stLess, stGreater, stLessEqual, stGreaterEqual,
    stEqualK, stNotEqualK, stLessK, stGreaterK, stLessEqualK, stGreaterEqualK,
    stCodeCount,
};

constexpr TInstruction kStepComparisons[] = {inOperEqual, inOperNE, inOperLess, inOperGreater, inOperLE, inOperGE};

} // namespace

struct TdiIntegerStep {
    std::uint8_t code; // TIntegerOpCode
    TInstruction op;
    std::int16_t a, b, c;
    std::int32_t t;
    std::int64_t k;
};

namespace {

constexpr int kNoResult = INT16_MIN;

struct TIntegerRoutine {
    int first;      // its first step
    int locals;     // the slots its Prepare makes
    int room;       // its frame's slots from local 0 on
};

// The code of a list's integer routines, shared by the machines that run the list.
struct TIntegerCode {
    std::vector<TdiIntegerStep> ops;
    std::vector<TIntegerRoutine> routines;
};

using TOp = TdiIntegerStep;

// Translates candidate's routine (bound: its calls name bound routines) into code.
void Translate(const TCandidate &candidate, TIntegerCode &code)
{
    const TSimplifiedCode *prepare = candidate.prepare;
    const int first = prepare->Dummy;
    const int length = candidate.ret->Dummy - first + 1;
    const int locals = prepare->vInteger;
    // Where each instruction's steps begin, and the instructions a jump reaches (which begin a
    // step of their own).
    std::vector<int> stepAt(std::size_t(length), -1);
    std::vector<bool> reached(std::size_t(length), false);
    for (const TSimplifiedCode *c = prepare->Next; c != candidate.ret; c = c->Next) {
        const TSimplifiedCode *target = c->OpCode == inJump || IsConditionalJump(c) ? c->Target() : nullptr;
        if (target && target->Dummy > first && target->Dummy < first + length) // a jump no way reaches may go anywhere
            reached[std::size_t(target->Dummy - first)] = true;
    }
    auto joins = [&](const TSimplifiedCode *c) { return reached[std::size_t(c->Dummy - first)]; };
    auto isOperand = [](const TSimplifiedCode *c) { return c->OpCode == inPushVar || c->OpCode == inPushInteger; };
    std::vector<std::pair<std::size_t, const TSimplifiedCode *>> jumps; // steps whose t is an instruction
    const std::size_t start = code.ops.size();
    int room = locals;
    for (const TSimplifiedCode *c = prepare->Next;; c = c->Next) {
        const int depth = candidate.depths[std::size_t(c->Dummy - first)];
        if (depth < 0) { // never reached, or a conditional jump its comparison took
            if (c == candidate.ret)
                break;
            continue;
        }
        stepAt[std::size_t(c->Dummy - first)] = int(code.ops.size());
        room = std::max(room, locals + depth + 1);
        const std::int16_t top = std::int16_t(locals + depth); // the register a push fills
        TOp step{};
        const TSimplifiedCode *last = c; // the last instruction the step takes
        const TSimplifiedCode *next = c->Next;
        switch (c->OpCode) {
        case inPushVar:
        case inPushInteger:
            if (c->OpCode == inPushVar && next->OpCode == inRet && !joins(next)) {
                step = {stRet, inRet, std::int16_t(c->vInteger), 0, 0, 0, 0};
                last = next;
                break;
            }
            if (c->OpCode == inPushVar && isOperand(next) && !joins(next) && !joins(next->Next) &&
                (IsArithmeticOperator(next->Next->OpCode) || IsComparisonOperator(next->Next->OpCode))) {
                const TSimplifiedCode *op = next->Next;
                const bool constant = next->OpCode == inPushInteger;
                step.op = op->OpCode;
                step.b = std::int16_t(c->vInteger);
                if (constant)
                    step.k = next->valueInt64;
                else
                    step.c = std::int16_t(next->vInteger);
                if (IsComparisonOperator(op->OpCode)) {
                    step.code = constant ? stTestK : stTest;
                    step.a = op->Next->OpCode == inJumpIfTrue;
                    jumps.emplace_back(code.ops.size(), op->Next->Target());
                    last = op->Next;
                } else {
                    step.code = constant ? stArithK : stArith;
                    step.a = top;
                    last = op;
                    if (op->Next->OpCode == inStoreVar && !joins(op->Next)) {
                        step.a = std::int16_t(op->Next->vInteger);
                        last = op->Next;
                    }
                }
                break;
            }
            if (c->OpCode == inPushVar)
                step = {stMove, inPushVar, top, std::int16_t(c->vInteger), 0, 0, 0};
            else
                step = {stConstant, inPushInteger, top, 0, 0, 0, c->valueInt64};
            break;
        case inStoreVar:
            step = {stMove, inStoreVar, std::int16_t(c->vInteger), std::int16_t(top - 1), 0, 0, 0};
            break;
        case inStoreVarInteger:
            step = {stConstant, inStoreVarInteger, std::int16_t(c->vInteger), 0, 0, 0, c->valueInt64};
            break;
        case inCopyVar:
            step = {stMove, inCopyVar, std::int16_t(c->vInteger2), std::int16_t(c->vInteger), 0, 0, 0};
            break;
        case inJump:
            step = {stJump, inJump, 0, 0, 0, 0, 0};
            jumps.emplace_back(code.ops.size(), c->Target());
            break;
        case inCall: {
            const int argCount = c->vByte;
            step = {stCall, inCall, top, 0, std::int16_t(kNoResult), 0, 0};
            step.t = reinterpret_cast<const TCandidate *>(c->Target()->vPointer)->routine;
            if (next->OpCode == inPushOutput) {
                step.c = std::int16_t(top - argCount);
                last = next;
            }
            break;
        }
        case inRet:
            step = {stRet, inRet, std::int16_t(top - 1), 0, 0, 0, 0};
            break;
        default:
            if (IsComparisonOperator(c->OpCode)) {
                step = {stTest, c->OpCode, std::int16_t(next->OpCode == inJumpIfTrue), std::int16_t(top - 2),
                        std::int16_t(top - 1), 0, 0};
                jumps.emplace_back(code.ops.size(), next->Target());
                last = next;
                break;
            }
            // Arithmetic on the two values on top; a store right after it takes the result.
            step = {stArith, c->OpCode, std::int16_t(top - 2), std::int16_t(top - 2), std::int16_t(top - 1), 0, 0};
            if (next->OpCode == inStoreVar && !joins(next)) {
                step.a = std::int16_t(next->vInteger);
                last = next;
            }
            break;
        }
        code.ops.push_back(step);
        if (last == candidate.ret)
            break;
        c = last;
    }
    for (const auto &[step, target] : jumps)
        code.ops[step].t = stepAt[std::size_t(target->Dummy - first)];
    // A jump to a return returns.
    for (std::size_t i = start; i < code.ops.size(); ++i)
        if (code.ops[i].code == stJump && code.ops[std::size_t(code.ops[i].t)].code == stRet)
            code.ops[i] = code.ops[std::size_t(code.ops[i].t)];
    // One operator's own step where there is one.
    for (std::size_t i = start; i < code.ops.size(); ++i) {
        TdiIntegerStep &step = code.ops[i];
        if (step.code == stTest || step.code == stTestK) {
            if (!step.a)
                step.op = OppositeComparison(step.op), step.a = 1;
            int place = 0;
            while (kStepComparisons[place] != step.op)
                ++place;
            step.code = std::uint8_t((step.code == stTest ? stEqual : stEqualK) + place);
        } else if ((step.code == stArith || step.code == stArithK) &&
                   (step.op == inOperAdd || step.op == inOperSub || step.op == inOperMul)) {
            const int place = step.op == inOperAdd ? 0 : step.op == inOperSub ? 1 : 2;
            step.code = std::uint8_t((step.code == stArith ? stAdd : stAddK) + place);
        }
    }
    code.routines[std::size_t(candidate.routine)] = {int(start), locals, room};
}

} // namespace

void TdiVirtualMachine::BindIntegerRoutines(const std::vector<TSimplifiedCode *> &routines,
                                            const std::vector<TSimplifiedCode *> &calls)
{
    std::shared_ptr<void> &bound = FScript->BoundCode();
    bound.reset();
    // The routines that calls name (their Prepares take vPointer 1 for the moment: binding left
    // it 0) and whose code binding found to hold only what the tier runs.
    for (TSimplifiedCode *call : calls)
        if (IsRoutineCall(call))
            call->Target()->vPointer = 1;
    std::vector<TCandidate> candidates;
    for (TSimplifiedCode *prepare : routines)
        if (prepare->vPointer == 1) {
            candidates.emplace_back();
            candidates.back().prepare = prepare;
            prepare->Fused = kIntegerRoutineGroup;
        }
    for (TSimplifiedCode *call : calls)
        if (IsRoutineCall(call))
            call->Target()->vPointer = 0;
    if (candidates.empty())
        return;
    for (TCandidate &candidate : candidates)
        if (!Examine(candidate))
            candidate.prepare->Fused = 0;
    // A Prepare names its candidate while binding runs (a Prepare's target is not used).
    for (TCandidate &candidate : candidates)
        candidate.prepare->vPointer = std::int64_t(reinterpret_cast<std::intptr_t>(&candidate));
    auto argumentsOf = [](const TSimplifiedCode *prepare) {
        return reinterpret_cast<const TCandidate *>(prepare->vPointer)->arguments;
    };
    // A routine stays only while every routine it calls stays, called with the arguments it uses.
    for (bool changed = true; changed;) {
        changed = false;
        for (TCandidate &candidate : candidates) {
            if (candidate.prepare->Fused != kIntegerRoutineGroup)
                continue;
            for (const TSimplifiedCode *call : candidate.calls)
                if (call->Target()->Fused != kIntegerRoutineGroup || call->vByte < argumentsOf(call->Target())) {
                    candidate.prepare->Fused = 0;
                    changed = true;
                    break;
                }
        }
    }
    const bool any = std::any_of(candidates.begin(), candidates.end(), [](const TCandidate &candidate) {
        return candidate.prepare->Fused == kIntegerRoutineGroup;
    });
    if (!any) {
        for (TCandidate &candidate : candidates)
            candidate.prepare->vPointer = 0;
        return;
    }
    auto code = std::make_shared<TIntegerCode>();
    for (TCandidate &candidate : candidates)
        if (candidate.prepare->Fused == kIntegerRoutineGroup)
            candidate.routine = int(code->routines.size()), code->routines.push_back({});
    for (const TCandidate &candidate : candidates)
        if (candidate.routine >= 0)
            Translate(candidate, *code);
    for (TSimplifiedCode *call : calls)
        if (IsRoutineCall(call) && call->Target()->Fused == kIntegerRoutineGroup &&
            call->vByte >= argumentsOf(call->Target()))
            call->Fused = kIntegerCallGroup;
    // From here on a Prepare of an integer routine names its routine.
    for (TCandidate &candidate : candidates)
        candidate.prepare->vPointer =
            candidate.routine >= 0
                ? std::int64_t(reinterpret_cast<std::intptr_t>(&code->routines[std::size_t(candidate.routine)]))
                : 0;
    bound = std::move(code);
}

TdiVirtualMachine::TIntegerRun TdiVirtualMachine::RunIntegerRoutine(const TSimplifiedCode *call, int top,
                                                                    std::int64_t &value, bool &is32)
{
    const int argCount = call->vByte;
    const int levels = kMaxNesting - 1 - Level(); // the frames the nesting leaves
    const auto *code = static_cast<const TIntegerCode *>(FScript->BoundCode().get());
    const auto *routine = reinterpret_cast<const TIntegerRoutine *>(call->Target()->vPointer);
    if (!code || !routine || argCount > top || levels < 1 || top + routine->room > kStackSize)
        return TIntegerRun::Declined;
    if (!FIntegerSlots) {
        FIntegerSlots.reset(new TIntegerSlot[kStackSize]);
        FIntegerFrames.reset(new TIntegerFrame[kMaxNesting]);
    }
    TIntegerSlot *const cells = FIntegerSlots.get();
    TIntegerSlot *const end = cells + kStackSize;
    TIntegerFrame *const frames = FIntegerFrames.get();
    for (int i = top - argCount; i < top; ++i) {
        const Variant &arg = FProcStack[i].Deref();
        const TVarType t = arg.VType();
        if (t == varInteger || t == varInt64) [[likely]]
            cells[i] = {arg.RawInt64(), t == varInteger ? kKind32 : kKind64};
        else
            cells[i] = {0, kCarried};
    }
    const TdiIntegerStep *const ops = code->ops.data();
    const TIntegerRoutine *const routines = code->routines.data();
    int level = 0;
    TIntegerSlot *r = cells + top; // local 0 of the running routine
    const TdiIntegerStep *pc;
    std::int64_t x;
    bool x32;
    TIntegerSlot result;
    // A step that cannot go on with the kinds it met: a carried value is this call's argument
    // (the call no longer tries the tier), anything else the routine's (it leaves the tier).
    auto stop = [](std::uint32_t kinds) {
        return kinds & kCarried ? TIntegerRun::Unsuited : TIntegerRun::Failed;
    };

    static const void *const kSteps[] = {
        &&move, &&constant, &&jump, &&call, &&ret, &&arith, &&arith_k, &&test, &&test_k,
        &&add, &&sub, &&mul, &&add_k, &&sub_k, &&mul_k,
        &&equal, &&not_equal, &&less, &&greater, &&less_equal, &&greater_equal,
        &&equal_k, &&not_equal_k, &&less_k, &&greater_k, &&less_equal_k, &&greater_equal_k,
    };
    static_assert(std::size(kSteps) == stCodeCount);
#define VD_STEP() goto *kSteps[pc->code]
    // A jump back and a call count down for the run watch. The tier cannot let other scripts
    // run in the middle of its routine: when the watch would ask the member, the call declines
    // and runs the ordinary way from the start (the routine has no effect but its result), with
    // the count ended, so that the ordinary way asks at its first call or jump back.
#define VD_WATCH()                                                                                      \
    do {                                                                                                \
        if (--FWatchCountdown < 0) [[unlikely]] {                                                       \
            FWatchCountdown = TdiRunWatch::kStride;                                                     \
            if (TdiRunWatch::ExpiredQuietly()) {                                                        \
                FWatchCountdown = 0;                                                                    \
                return TIntegerRun::Declined;                                                           \
            }                                                                                           \
        }                                                                                               \
    } while (0)
#define VD_GO_TO(to)                                                                                    \
    do {                                                                                                \
        const TdiIntegerStep *const destination = (to);                                                 \
        if (destination <= pc)                                                                          \
            VD_WATCH();                                                                                 \
        pc = destination;                                                                               \
        VD_STEP();                                                                                      \
    } while (0)
enter:
    for (int i = 0; i < routine->locals; ++i)
        r[i].kind = kNoValue;
    pc = ops + routine->first;
    VD_STEP();

move: {
    const TIntegerSlot v = r[pc->b];
    if (v.kind == kNoValue) [[unlikely]]
        return TIntegerRun::Failed;
    r[pc->a] = v;
    ++pc;
    VD_STEP();
}
constant:
    r[pc->a] = {pc->k, kKind64};
    ++pc;
    VD_STEP();
arith: {
    const TIntegerSlot b = r[pc->b], c = r[pc->c];
    if (!(b.kind & c.kind & kKind64) ||
        !IntegerArithmetic(pc->op, b.value, c.value, (b.kind & c.kind) == kKind32, x, x32)) [[unlikely]]
        return stop(b.kind | c.kind);
    r[pc->a] = {x, x32 ? kKind32 : kKind64};
    ++pc;
    VD_STEP();
}
arith_k: {
    const TIntegerSlot b = r[pc->b];
    if (!(b.kind & kKind64) || !IntegerArithmetic(pc->op, b.value, pc->k, false, x, x32)) [[unlikely]]
        return stop(b.kind);
    r[pc->a] = {x, x32 ? kKind32 : kKind64};
    ++pc;
    VD_STEP();
}
jump:
    VD_GO_TO(ops + pc->t);
test: {
    const TIntegerSlot b = r[pc->b], c = r[pc->c];
    if (!(b.kind & c.kind & kKind64)) [[unlikely]]
        return stop(b.kind | c.kind);
    VD_GO_TO(IntegerComparison(pc->op, b.value, c.value) == bool(pc->a) ? ops + pc->t : pc + 1);
}
test_k: {
    const TIntegerSlot b = r[pc->b];
    if (!(b.kind & kKind64)) [[unlikely]]
        return stop(b.kind);
    VD_GO_TO(IntegerComparison(pc->op, b.value, pc->k) == bool(pc->a) ? ops + pc->t : pc + 1);
}
    // + - * of two registers: an Integer stays one where both are and the result fits.
#define VD_ARITH(label, builtin)                                                                        \
    label: {                                                                                            \
        const TIntegerSlot b = r[pc->b], c = r[pc->c];                                                  \
        if (!(b.kind & c.kind & kKind64) || builtin(b.value, c.value, &x)) [[unlikely]]                 \
            return stop(b.kind | c.kind);                                                               \
        r[pc->a] = {x, (b.kind & c.kind) == kKind32 && x == std::int32_t(x) ? kKind32 : kKind64};       \
        ++pc;                                                                                           \
        VD_STEP();                                                                                      \
    }
    VD_ARITH(add, __builtin_add_overflow)
    VD_ARITH(sub, __builtin_sub_overflow)
    VD_ARITH(mul, __builtin_mul_overflow)
#undef VD_ARITH
    // With a constant (an Int64), the result is an Int64.
#define VD_ARITH_K(label, builtin)                                                                      \
    label: {                                                                                            \
        const TIntegerSlot b = r[pc->b];                                                                \
        if (!(b.kind & kKind64) || builtin(b.value, pc->k, &x)) [[unlikely]]                            \
            return stop(b.kind);                                                                        \
        r[pc->a] = {x, kKind64};                                                                        \
        ++pc;                                                                                           \
        VD_STEP();                                                                                      \
    }
    VD_ARITH_K(add_k, __builtin_add_overflow)
    VD_ARITH_K(sub_k, __builtin_sub_overflow)
    VD_ARITH_K(mul_k, __builtin_mul_overflow)
#undef VD_ARITH_K
#define VD_TEST(label, labelK, cmp)                                                                     \
    label: {                                                                                            \
        const TIntegerSlot b = r[pc->b], c = r[pc->c];                                                  \
        if (!(b.kind & c.kind & kKind64)) [[unlikely]]                                                  \
            return stop(b.kind | c.kind);                                                               \
        VD_GO_TO(b.value cmp c.value ? ops + pc->t : pc + 1);                                           \
    }                                                                                                   \
    labelK: {                                                                                           \
        const TIntegerSlot b = r[pc->b];                                                                \
        if (!(b.kind & kKind64)) [[unlikely]]                                                           \
            return stop(b.kind);                                                                        \
        VD_GO_TO(b.value cmp pc->k ? ops + pc->t : pc + 1);                                             \
    }
    VD_TEST(equal, equal_k, ==)
    VD_TEST(not_equal, not_equal_k, !=)
    VD_TEST(less, less_k, <)
    VD_TEST(greater, greater_k, >)
    VD_TEST(less_equal, less_equal_k, <=)
    VD_TEST(greater_equal, greater_equal_k, >=)
#undef VD_TEST
call: {
    VD_WATCH();
    routine = routines + pc->t;
    TIntegerSlot *const base = r + pc->a;
    if (++level >= levels || base + routine->room > end) [[unlikely]]
        return TIntegerRun::Failed; // the nesting's or the stack's end: the ordinary call raises there
    frames[level] = {pc + 1, r, pc->c};
    r = base;
    goto enter;
}
ret:
    result = r[pc->a];
    if (!(result.kind & kKind64)) [[unlikely]]
        return stop(result.kind);
    if (level == 0) {
        value = result.value;
        is32 = result.kind == kKind32;
        return TIntegerRun::Ran;
    }
    {
        const TIntegerFrame &caller = frames[level--];
        r = caller.base;
        pc = caller.next;
        if (caller.result != kNoResult)
            r[caller.result] = result;
    }
    VD_STEP();
#undef VD_GO_TO
#undef VD_WATCH
#undef VD_STEP
}
