// Binding: every instruction gets its handler, every jump its target instruction, every class
// reference its registry class and every member call its handler, once per compile or load.

#include "diVirtualMachine.h"

#include "diBulkMemory.h"
#include "diIntegerArithmetic.h"

#include <array>
#include <atomic>
#include <unordered_map>
#include <vector>

namespace {

// The instructions by list position. A large unit has tens of thousands: the table lives in
// chunks of the bulk memory, which a compile has just given back, instead of a fresh heap
// block whose every page would fault in a new process. The first few hundred, all a short unit
// has, stay in the table itself (on the stack), so that binding one takes no chunk at all.
class TInstructionTable {
public:
    ~TInstructionTable()
    {
        for (pSimplifiedCode *chunk : m_chunks)
            dibulk::GiveChunk(chunk);
    }
    void Add(pSimplifiedCode code)
    {
        if (m_count < kFirst) {
            m_first[m_count++] = code;
            return;
        }
        const std::size_t i = m_count - kFirst;
        if (i % kPerChunk == 0) {
            m_chunks.reserve(m_chunks.size() + 1);
            m_chunks.push_back(static_cast<pSimplifiedCode *>(dibulk::TakeChunk()));
        }
        m_chunks.back()[i % kPerChunk] = code;
        ++m_count;
    }
    int Count() const { return int(m_count); }
    pSimplifiedCode operator[](std::size_t i) const
    {
        if (i < kFirst)
            return m_first[i];
        i -= kFirst;
        return m_chunks[i / kPerChunk][i % kPerChunk];
    }

private:
    static constexpr std::size_t kFirst = 256;
    static constexpr std::size_t kPerChunk = dibulk::kChunkSize / sizeof(pSimplifiedCode);
    std::array<pSimplifiedCode, kFirst> m_first;
    std::vector<pSimplifiedCode *> m_chunks;
    std::size_t m_count = 0;
};

// The handler that answers a held host object, and where its value lies (SetHeldObjectHandler).
std::atomic<TGenericProcCode> g_heldObjectGetter{nullptr};
std::atomic<TdiVirtualMachine::THeldObjectOf> g_heldObjectOf{nullptr};

// What a member call bound to handler keeps in vPointer2: the address of the value holding its
// object, marked by the low bit, when the handler answers a held host object; else 0 (a handler
// may keep its own note there, unmarked).
std::int64_t HeldObjectNote(const TGenericProc &handler)
{
    const TGenericProcCode getter = g_heldObjectGetter.load(std::memory_order_relaxed);
    if (!getter || handler.Code != getter || !handler.Data)
        return 0;
    const Variant *value = g_heldObjectOf.load(std::memory_order_relaxed)(handler.Data);
    return value ? std::int64_t(reinterpret_cast<std::intptr_t>(value)) | 1 : 0;
}

// --- Lent arguments ------------------------------------------------------------------------------
//
// A call copies each argument into its slot: a text's reference is taken there and given back
// when the slot is next written, two atomic operations a call. Where the argument is a parameter
// or local of the caller and the routine never changes that parameter, the call lends the text
// instead (varLentText: a reference to the caller's slot, which owns the text). That is sound
// when nothing changes the owning slot while the routine runs:
// - the owner is a slot of a routine's frame (code from the first entry on; the global
//   initialisation's code addresses the globals themselves), and its own routine is suspended
//   in the call;
// - the routine never writes the parameter, takes no reference to any of its parameters and
//   writes through none (so that a reference to the same slot passed beside the lent text
//   cannot change it), which LentParameters reads from the routine's code;
// - the lent value reaches the call on a straight path, as an argument (LentArgumentOf);
// - the debugger's in-place code makes every lent text a copy of its own before it runs
//   (TdiVirtualMachine::ExecuteDebugCode).
// A lent text read by the routine is read through the reference; a copy of it (a store, an
// argument of a host routine, a result) is an ordinary counted copy, and a lent text passed on
// lends the owner's slot again. Lent texts never leave the machine's stack, hence its thread.

// The parameters (bit k: the one at frame offset -1 - k, the last 32) that the routine entered
// at prepare never writes; 0 when it takes or writes through a reference to any parameter.
// Follows the routine's paths from its entry (its code need not lie in one piece).
// seen holds, for each list position, the walk (walk) that last reached it.
std::uint32_t LentParameters(const TSimplifiedCode *prepare, std::vector<const TSimplifiedCode *> &work,
                             std::vector<std::uint32_t> &seen, std::uint32_t walk)
{
    std::uint32_t readOnly = ~0u;
    const auto written = [&](std::int32_t slot) {
        if (slot < 0 && slot >= -32)
            readOnly &= ~(1u << unsigned(-1 - slot));
    };
    work.clear();
    work.push_back(prepare->Next);
    while (!work.empty()) {
        const TSimplifiedCode *code = work.back();
        work.pop_back();
        for (; code; code = code->Next) {
            const std::size_t at = std::size_t(code->Dummy);
            if (at >= seen.size() || seen[at] == walk)
                break;
            seen[at] = walk;
            bool goesOn = true;
            switch (code->OpCode) {
            case inPrepare: // no routine runs into another
            case inRet: case inAbort: case inExecFun:
                goesOn = false;
                break;
            case inStoreVar: case inStoreIdxVar: case inStoreVarInteger: case inStoreVarDouble:
            case inStoreVarString: case inStoreVarConst: case inStoreInput:
                written(code->vInteger);
                break;
            case inCopyVar:
                written(code->vInteger2);
                break;
            case inPushVarByRef: case inWithObject:
                if (code->vInteger < 0)
                    readOnly = 0;
                break;
            case inStoreVarRef: case inStoreIdxVarRef: case inStoreVarRefInteger: case inStoreVarRefDouble:
            case inStoreVarRefString: case inStoreVarRefConst: case inCopyVarRef:
            case inBreakPoint: // the instruction it stands for is not known here
                readOnly = 0;
                break;
            case inJump:
                work.push_back(code->Target());
                goesOn = false;
                break;
            case inJumpIfFalse: case inJumpIfTrue: case inTestIfFalse: case inTestIfTrue: case inVarTest:
            case inVarTestInteger: case inVarTestDouble: case inVarTestString: case inVarTestVar:
                work.push_back(code->Target());
                break;
            case inTryFinally: case inTryExcept:
                work.push_back(code->Target());
                work.push_back(code->Target2());
                break;
            default:
                break;
            }
            if (!readOnly) {
                work.clear();
                break;
            }
            if (!goesOn)
                break;
        }
    }
    return readOnly;
}

// The call whose argument the push of a variable (push) is, with the argument's frame offset in
// the routine (-1 for the last), when control goes from the push to the call on a straight path
// of instructions whose effect on the stack is known; nullptr otherwise.
const TSimplifiedCode *LentArgumentOf(const TSimplifiedCode *push, int &offset)
{
    constexpr int kLookahead = 32;
    int above = 1; // the values from the pushed one up to the top
    const TSimplifiedCode *code = push->Next;
    for (int step = 0; code && step < kLookahead; ++step, code = code->Next) {
        int takes = 0, gives = 0;
        switch (code->OpCode) {
        case inPushInteger: case inPushDouble: case inPushString: case inPushConst: case inPushOutput:
        case inPushVar: case inPushGlobalVar:
            gives = 1;
            break;
        case inPushIdxVar: case inPushGlobalIdxVar:
            takes = code->vByte;
            gives = 1;
            break;
        case inOperNE: case inOperGE: case inOperLE: case inOperEqual: case inOperGreater: case inOperLess:
        case inOperAdd: case inOperConcat: case inOperSub: case inOperOr: case inOperXor: case inOperMul:
        case inOperSlash: case inOperDiv: case inOperMod: case inOperAnd: case inOperShl: case inOperShr:
        case inOperExp:
            takes = 2;
            gives = 1;
            break;
        case inOperNeg: case inOperNot:
            takes = 1;
            gives = 1;
            break;
        case inCall:
            // A call that the value is no argument of may change the caller's variables through
            // a reference it was given: the value would not be the one pushed.
            if (code->vByte < above)
                return nullptr;
            offset = -above;
            return code;
        default:
            return nullptr; // jumps, stores, host calls and the rest
        }
        if (takes >= above)
            return nullptr; // something else takes the value
        above += gives - takes;
    }
    return nullptr;
}

// Marks the pushes of arguments that their calls may lend (fgLentArgument), among the
// instructions of table from the first routine entry on that no other group has taken.
template <class TTable>
void LentArguments(const TTable &table, int count)
{
    std::unordered_map<const TSimplifiedCode *, std::uint32_t> routines;
    std::vector<const TSimplifiedCode *> work;
    std::vector<std::uint32_t> seen(std::size_t(count), 0);
    int i = 0;
    while (i < count && table[std::size_t(i)]->OpCode != inPrepare)
        ++i;
    for (; i < count; ++i) {
        TSimplifiedCode *push = table[std::size_t(i)];
        if (push->OpCode != inPushVar || push->Fused != 0)
            continue;
        int offset = 0;
        const TSimplifiedCode *call = LentArgumentOf(push, offset);
        const TSimplifiedCode *routine = call ? call->Target() : nullptr;
        if (!routine || call->vInteger == kForeignCallTarget || routine->OpCode != inPrepare || offset < -32)
            continue;
        auto found = routines.find(routine);
        if (found == routines.end())
            found = routines.emplace(routine, LentParameters(routine, work, seen, std::uint32_t(routines.size() + 1))).first;
        if (found->second & (1u << unsigned(-1 - offset)))
            push->Fused = TdiVirtualMachine::kLentArgumentGroup;
    }
}

} // namespace

void TdiVirtualMachine::SetHeldObjectHandler(TGenericProcCode getter, THeldObjectOf valueOf)
{
    g_heldObjectOf.store(valueOf, std::memory_order_relaxed);
    g_heldObjectGetter.store(getter, std::memory_order_relaxed);
}

void TdiVirtualMachine::SolveAbsoluteAddressing()
{
    if (FScript->AddressesSolved())
        return;
    if (!FScript->IsCompiled())
        FScript->Compile();
    if (FScript->CodeInImage()) {
        // No records yet: they are bound as they are made.
        FScript->SetAddressesSolved(true);
        return;
    }

    TInstructionTable table;
    for (pSimplifiedCode code = FScript->FirstInstruction(); code; code = code->Next)
        table.Add(code);
    const int count = table.Count();
    // A position that is not smaller than the instruction count binds to nil.
    auto at = [&](int position) { return position >= 0 && position < count ? table[std::size_t(position)] : nullptr; };

    IdiClassResolver *classes = FScript->Classes();
    // For the integer tier (BindIntegerRoutines): the routines whose code holds only what it
    // runs, so far, and the calls.
    std::vector<TSimplifiedCode *> integerRoutines, calls;
    bool screening = false; // the last routine in integerRoutines is being walked
    for (int i = 0; i < count; ++i) {
        TSimplifiedCode *code = table[std::size_t(i)];
        if (code->OpCode >= kInstructionCount)
            RaiseInternalError(QStringLiteral("Invalid instruction code %1").arg(int(code->OpCode)));
        code->Dummy = i; // the list position: the try instructions tell their parts by it
        code->Compute = FComputeProcs[code->OpCode];
        if (!kIntegerTierInstructions[code->OpCode] && screening) {
            if (code->OpCode != inRet)
                integerRoutines.pop_back();
            screening = false;
        }
        // A debug script calls routines of the script it runs in: the compiler put the entry
        // there already and marked the call with position -1.
        if (code->OpCode == inCall && code->vInteger == kForeignCallTarget)
            continue;
        code->vPointer = 0;
        switch (code->OpCode) {
        case inPrepare:
            integerRoutines.push_back(code);
            screening = true;
            break;
        case inJump: case inJumpIfFalse: case inJumpIfTrue: case inTestIfFalse: case inTestIfTrue:
        case inVarTest: case inVarTestInteger: case inVarTestDouble: case inVarTestString: case inVarTestVar:
        case inCall:
            code->SetTarget(at(code->vInteger));
            if (code->OpCode == inCall)
                calls.push_back(code);
            break;
        case inTryFinally: case inTryExcept:
            code->SetTarget(at(code->vInteger));
            code->SetTarget2(at(code->vInteger2));
            break;
        case inPushClass: case inCastClass:
            if (code->vInteger != -1 && classes)
                classes->BindMember(*this, *code);
            break;
        case inCallProc: case inCallClassProc:
            // The handler's code half shares its storage with fields these instructions do not
            // use; clearing it leaves "no handler" unless the registry binds one.
            code->vSave1 = 0;
            code->vPointer2 = 0;
            if (classes)
                classes->BindMember(*this, *code);
            if (code->OpCode == inCallProc)
                code->vPointer2 = HeldObjectNote(code->vProc);
            break;
        default:
            break;
        }
        if (code->OpCode == inStoreVarString || code->OpCode == inStoreVarRefString || code->OpCode == inVarTestString)
            code->vString2 = code->vString.left(code->vInteger3);
    }
    for (int i = 0; i < count; ++i)
        BindFusedGroup(table[std::size_t(i)]);
    BindIntegerRoutines(integerRoutines, calls);
    if (!calls.empty()) {
        LentArguments(table, count);
        BindLentCalls(FScript->FirstInstruction());
    }
    FScript->SetAddressesSolved(true);
    FFastSolving = true;
}
