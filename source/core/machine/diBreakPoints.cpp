// Instruction breakpoints: patching an instruction into a break and back.

#include "diBreakPoints.h"

#include "diVirtualMachine.h"

#include <algorithm>

namespace {

// Patches single instructions into breaks in place and puts them back, leaving the rest of the
// list linked as it was. Insert saves the instruction in a private copy and makes that copy the
// break's successor. Several breakpoints on one instruction form a chain, each copy holding the
// break patched in before it, and PatchHolder walks that chain from newest to oldest. The
// collection owns the breakpoints; copies from those deleted while the machine runs are kept until
// Add finds it stopped or Clear runs.
int LineOf(const TSimplifiedCode *code)
{
    return int(std::uint32_t(code->vDebugInfo) & 0xFFFFF);
}

// The record that holds breakPoint's patch: the instruction itself, or, when later breakpoints
// patched it again, the saved copy of the one just above it. nil when the chain is broken.
pSimplifiedCode PatchHolder(pSimplifiedCode instruction, const TdiDirovaBreakPoint *breakPoint)
{
    // With A inserted first and B second, the instruction names B and B's copy names A. A search
    // for A therefore stops at B's copy, and restoring A rewrites that copy while B's break stays
    // in place.
    pSimplifiedCode holder = instruction;
    while (holder && holder->OpCode == inBreakPoint) {
        const auto *owner = reinterpret_cast<const TdiDirovaBreakPoint *>(holder->vPointer);
        if (owner == breakPoint)
            return holder;
        holder = owner ? const_cast<pSimplifiedCode>(&owner->OriginalInst()) : nullptr;
    }
    return nullptr;
}

} // namespace

// --- TdiDirovaBreakPoint -------------------------------------------------------------------------

TdiDirovaBreakPoint::TdiDirovaBreakPoint(TdiDirovaBreakPoints *collection)
    : FCollection(collection), FOriginalInst(std::make_unique<TSimplifiedCode>())
{
}

TdiDirovaBreakPoint::~TdiDirovaBreakPoint()
{
    // Must come first: it copies from FOriginalInst, which is handed over below.
    Restore();
    if (FNotifyBreak)
        FNotifyBreak->BreakPointDestroyed(this);
    if (FCollection)
        FCollection->Retire(std::move(FOriginalInst));
}

TdiVirtualMachine *TdiDirovaBreakPoint::Machine() const
{
    return FCollection ? FCollection->Machine() : nullptr;
}

void TdiDirovaBreakPoint::Insert(pSimplifiedCode instruction)
{
    // There is room for one copy only, so an earlier patch goes back before the copy is
    // overwritten.
    if (FBreakInst)
        Restore();
    if (!instruction)
        return;
    TdiVirtualMachine *machine = Machine();
    const pSimplifiedCode first = machine ? machine->Script()->FirstInstruction() : nullptr;
    // Groups that run the instruction as part of another one's step would skip the break.
    TdiVirtualMachine::UnfuseGroupsWith(first, instruction);
    FBreakInst = instruction;
    *FOriginalInst = *instruction;
    FOriginalInst->Fused = 0; // the copy runs on its own after the break
    instruction->OpCode = inBreakPoint;
    if (machine)
        instruction->Compute = machine->ComputeProc(inBreakPoint);
    instruction->vPointer = std::int64_t(reinterpret_cast<std::intptr_t>(this));
    instruction->vProc = MakeProc<&TdiDirovaBreakPoint::BreakNotify>(this);
    instruction->Next = FOriginalInst.get();
    instruction->Fused = 0;
}

void TdiDirovaBreakPoint::Restore()
{
    if (!FBreakInst)
        return;
    // Cleared up front so that a second call, such as the destructor's after TempBreakNotify, does
    // nothing.
    const pSimplifiedCode instruction = std::exchange(FBreakInst, nullptr);
    const pSimplifiedCode holder = PatchHolder(instruction, this);
    if (!holder)
        return; // somebody else rewrote the instruction; nothing of ours is left in it
    // The holder's own list position is kept, since binding may have written a new one after the
    // copy was taken.
    const std::int32_t position = holder->Dummy;
    *holder = *FOriginalInst;
    holder->Dummy = position;
    holder->Fused = 0;
    TdiVirtualMachine *machine = Machine();
    // If the machine was about to run the copy, it is sent to the restored record instead, because
    // the copy may soon be freed.
    if (machine && machine->NextInstruction() == FOriginalInst.get())
        machine->SetNextInstruction(holder);
    // When the holder was a newer breakpoint's copy, the instruction is still a break and must
    // stay out of any group.
    if (machine && holder == instruction)
        TdiVirtualMachine::BindGroupsWith(machine->Script()->FirstInstruction(), instruction);
}

void TdiDirovaBreakPoint::SetNotification(TGenericProc proc)
{
    // The handler changes only while this breakpoint's patch is the one in the instruction itself;
    // when not inserted, or covered by a newer breakpoint, the call has no effect.
    if (FBreakInst && FBreakInst->OpCode == inBreakPoint &&
        FBreakInst->vPointer == std::int64_t(reinterpret_cast<std::intptr_t>(this)))
        FBreakInst->vProc = proc;
}

void TdiDirovaBreakPoint::BreakNotify(TdiVirtualMachine *machine)
{
    ++FPassCount;
    machine->SetPaused(true);
    machine->Script()->DoBreakpointStop();
}

void TdiDirovaBreakPoint::TempBreakNotify(TdiVirtualMachine *machine)
{
    machine->SetPaused(true);
    Restore();
    machine->SetNextInstruction(machine->CurrentInstruction());
    // Has to be the last step: it destroys this object, so no member may be touched afterwards.
    if (FCollection)
        FCollection->Delete(this);
}

// --- TdiDirovaBreakPoints ------------------------------------------------------------------------

TdiDirovaBreakPoints::~TdiDirovaBreakPoints()
{
    Clear();
}

TdiDirovaBreakPoint *TdiDirovaBreakPoints::Add()
{
    if (!FMachine || !FMachine->Running())
        FRetired.clear(); // nothing runs: no copy can be in use
    FItems.push_back(std::make_unique<TdiDirovaBreakPoint>(this));
    return FItems.back().get();
}

bool TdiDirovaBreakPoints::Delete(TdiDirovaBreakPoint *breakPoint)
{
    auto it = std::find_if(FItems.begin(), FItems.end(), [breakPoint](const auto &p) { return p.get() == breakPoint; });
    if (it == FItems.end())
        return false;
    // Taken out of the list before it is destroyed, so an owner notified by the destructor no
    // longer finds it there.
    std::unique_ptr<TdiDirovaBreakPoint> owned = std::move(*it);
    FItems.erase(it);
    owned.reset();
    return true;
}

void TdiDirovaBreakPoints::Clear()
{
    // Newest first, so that a chain of breakpoints on one instruction unwinds in order.
    while (!FItems.empty()) {
        std::unique_ptr<TdiDirovaBreakPoint> last = std::move(FItems.back());
        FItems.pop_back();
        last.reset();
    }
    // Comes after the loop because the destructors there may retire further copies.
    FRetired.clear();
}

void TdiDirovaBreakPoints::Retire(std::unique_ptr<TSimplifiedCode> copy)
{
    if (copy && FMachine && FMachine->Running())
        FRetired.push_back(std::move(copy));
}

pSimplifiedCode TdiDirovaBreakPoints::BreakTarget(pSimplifiedCode instruction)
{
    if (!instruction || instruction->OpCode != inPrepare)
        return instruction;
    const pSimplifiedCode next = instruction->Next;
    return next && LineOf(next) == LineOf(instruction) ? next : nullptr;
}

TdiDirovaBreakPoint *TdiDirovaBreakPoints::InsertNormalBreak(pSimplifiedCode instruction)
{
    instruction = BreakTarget(instruction);
    if (!instruction)
        return nullptr;
    TdiDirovaBreakPoint *breakPoint = Add();
    breakPoint->Insert(instruction);
    return breakPoint;
}

TdiDirovaBreakPoint *TdiDirovaBreakPoints::InsertTempBreak(pSimplifiedCode instruction)
{
    TdiDirovaBreakPoint *breakPoint = InsertNormalBreak(instruction);
    // Only after the insertion, which sets BreakNotify as the handler.
    if (breakPoint)
        breakPoint->SetNotification(MakeProc<&TdiDirovaBreakPoint::TempBreakNotify>(breakPoint));
    return breakPoint;
}

bool TdiDirovaBreakPoints::RemoveBreakPoint(pSimplifiedCode instruction)
{
    instruction = BreakTarget(instruction);
    if (!instruction || instruction->OpCode != inBreakPoint)
        return false;
    // On a chain this is the newest breakpoint, so each call peels off one and the older ones
    // stay.
    TdiDirovaBreakPoint *breakPoint = BreakPointOf(instruction);
    return breakPoint && Delete(breakPoint);
}

TdiDirovaBreakPoint *TdiDirovaBreakPoints::BreakPointByLine(int line) const
{
    for (const auto &item : FItems) {
        if (item->FBreakInst && LineOf(item->FOriginalInst.get()) == line)
            return item.get();
    }
    return nullptr;
}

TdiDirovaBreakPoint *TdiDirovaBreakPoints::BreakPointOf(const TSimplifiedCode *instruction) const
{
    if (!instruction || instruction->OpCode != inBreakPoint)
        return nullptr;
    // Used only as an address to compare with our own items, so a break placed by another
    // collection gives nil.
    const auto *claimed = reinterpret_cast<const TdiDirovaBreakPoint *>(instruction->vPointer);
    for (const auto &item : FItems) {
        if (item.get() == claimed)
            return item.get();
    }
    return nullptr;
}
