// The machine's value stack: its memory, the slots in use, clearing.
//
// The stack has room for kStackSize slots (about 96 KB), yet most runs use a few dozen. Its
// memory is a fresh mapping of zero pages (or the one a machine before left, cleared), each of which costs the process a page fault only
// when first written (the allocator's calloc would clear reused heap memory, writing every
// page), and the machine takes slots into use a chunk at a time
// as runs reach them: a slot is constructed when taken into use, and clearing at the start and
// end of a run, Clear and teardown visit only the slots in use. A short run (and a program that
// runs an empty unit) touches one or two pages of the stack instead of all of them.
//
// Every write to the stack goes below FStackLimit: the pushes and the slot accessors compare
// with it where they compared with kStackSize, and the execution loop keeps the limit with its
// stack pointer; whichever finds an index at or above the limit comes here first.

#include "diVirtualMachine.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <cstdlib>
#include <memory>
#include <new>
#include <type_traits>

#if defined(__unix__)
#include <sys/mman.h>
#endif

namespace {

// Slots are taken into use this many at a time (2 KB).
constexpr int kSlotChunk = 64;

// The memory beyond the slots in use is the allocator's zero fill, never written. A read that
// strays there (a bounds check against the whole stack rather than the slots in use) sees zero
// bytes, which are an Empty value that owns nothing.
static_assert(varEmpty == 0, "zero-filled stack memory must read as an Empty value");
static_assert(std::is_standard_layout_v<Variant>, "a slot's bytes are its value");

constexpr std::size_t kStackBytes = std::size_t(TdiVirtualMachine::kStackSize) * sizeof(Variant);

// One stack's memory kept for the next machine. A machine that goes leaves its memory here, the
// slots it used cleared back to zero bytes, rather than giving it back to the system: unmapping
// memory the process has written flushes the address translations of every processor that ran
// it, which costs a short run (and a virtual machine most) more than the whole stack's mapping.
// The next machine made takes it instead of mapping its own. One spare is enough for the common
// ways of the runtime: a unit made after another was freed, a runner's one scripter.
std::atomic<Variant *> g_spareStack{nullptr};

Variant *NewStackMemory()
{
#if defined(__unix__)
    void *memory = mmap(nullptr, kStackBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (memory == MAP_FAILED)
        throw std::bad_alloc();
#else
    void *memory = std::calloc(std::size_t(TdiVirtualMachine::kStackSize), sizeof(Variant));
    if (!memory)
        throw std::bad_alloc();
#endif
    return static_cast<Variant *>(memory);
}

void FreeStackMemory(Variant *memory)
{
#if defined(__unix__)
    munmap(memory, kStackBytes);
#else
    std::free(memory);
#endif
}

} // namespace

void TdiVirtualMachine::MakeStack()
{
    Variant *memory = g_spareStack.exchange(nullptr, std::memory_order_acquire);
    FStackMemory.memory = memory ? memory : NewStackMemory();
    FStackMemory.used = 0;
    FProcStack = FStackMemory.memory;
    FStackLimit = 0;
    FNullFrom = kStackSize;
}

// The machine clears every slot in use before it goes (Clear in its destructor), so they own
// nothing by now; their destructors have run (DestroyStack).
TdiVirtualMachine::TStackMemory::~TStackMemory()
{
    if (!memory)
        return;
    std::memset(static_cast<void *>(memory), 0, std::size_t(used) * sizeof(Variant));
    if (Variant *previous = g_spareStack.exchange(memory, std::memory_order_acq_rel))
        FreeStackMemory(previous);
}

void TdiVirtualMachine::UseSlotsBelow(int end)
{
    EnsureStack();
    end = std::min(kStackSize, (end + kSlotChunk - 1) / kSlotChunk * kSlotChunk);
    for (int i = FStackLimit; i < end; ++i) {
        if (i >= FNullFrom)
            ::new (&FProcStack[i]) Variant(Variant::Null());
        else
            ::new (&FProcStack[i]) Variant();
    }
    FStackLimit = std::max(FStackLimit, end);
}

Variant &TdiVirtualMachine::SlotBeyondLimit(int index)
{
    if (unsigned(index) >= unsigned(kStackSize))
        BadSlot(index);
    UseSlotsBelow(index + 1);
    return FProcStack[index];
}

void TdiVirtualMachine::ClearStackAbove(int first)
{
    if (!FProcStack)
        return;
    first = std::max(first, 0);
    FNullFrom = std::min(FNullFrom, first);
    for (int i = first; i < FStackLimit; ++i)
        FProcStack[i].SetNull();
}

void TdiVirtualMachine::DestroyStack()
{
    if (!FProcStack)
        return;
    std::destroy_n(FProcStack, FStackLimit);
    FStackMemory.used = std::max(FStackMemory.used, FStackLimit);
    FStackLimit = 0;
    FProcStack = nullptr;
}

const Variant &TdiVirtualMachine::StackSlot(int index) const
{
    static const Variant empty;
    static const Variant null = Variant::Null();
    if (FProcStack && index >= 0 && index < FStackLimit)
        return FProcStack[index];
    // A slot not in use holds what it would hold had it been: Null where a clearing reached.
    return FProcStack && index >= FNullFrom ? null : empty;
}

Variant &TdiVirtualMachine::StackSlot(int index)
{
    EnsureStack();
    if (index < 0 || index >= FStackLimit)
        return SlotBeyondLimit(index);
    return FProcStack[index];
}
