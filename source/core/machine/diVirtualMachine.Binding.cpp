// Binding: every instruction gets its handler, every jump its target instruction, every class
// reference its registry class and every member call its handler, once per compile or load.

#include "diVirtualMachine.h"

#include "diBulkMemory.h"
#include "diIntegerArithmetic.h"

#include <array>
#include <atomic>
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
    FScript->SetAddressesSolved(true);
    FFastSolving = true;
}
