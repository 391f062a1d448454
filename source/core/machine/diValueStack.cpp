// The machine's value stack memory.
//
// The stack has room for kStackSize slots (about 96 KB), yet most runs use a few hundred. Its
// memory is mapped fresh, so each page costs the process a page fault only when a run first
// writes to it, and the clearing at the start and end of a run reaches only the pages that were
// written: the kernel says which are resident. The pages are locked as they arrive, so that a
// written page is never swapped out and taken for an unwritten one. Where the lock is refused
// (a low memory-lock limit) or the platform cannot tell, every slot is cleared as before.

#include "diVirtualMachine.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <type_traits>

#ifdef __linux__
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace {

// A slot of zero bytes is an Empty value that owns nothing: fresh zero pages hold valid values.
static_assert(varEmpty == 0, "a zero-filled slot must read as Empty");
static_assert(std::is_standard_layout_v<Variant>, "the slots' bytes are their value");

constexpr std::size_t kStackBytes = sizeof(Variant) * std::size_t(TdiVirtualMachine::kStackSize);

#ifdef __linux__
std::size_t PageSize()
{
    static const std::size_t size = std::size_t(sysconf(_SC_PAGESIZE));
    return size;
}

std::size_t MappedBytes()
{
    const std::size_t page = PageSize();
    return (kStackBytes + page - 1) / page * page;
}
#endif

} // namespace

void TdiVirtualMachine::MakeStack()
{
#ifdef __linux__
    void *mapping = mmap(nullptr, MappedBytes(), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapping != MAP_FAILED) {
        FStackStorage.memory = static_cast<Variant *>(mapping);
        FStackStorage.mapped = true;
        FStackStorage.pagesKnown = mlock2(mapping, MappedBytes(), MLOCK_ONFAULT) == 0;
        FProcStack = FStackStorage.memory;
        return;
    }
#endif
    void *zeroed = std::calloc(kStackSize, sizeof(Variant));
    if (!zeroed)
        throw std::bad_alloc();
    FStackStorage.memory = static_cast<Variant *>(zeroed);
    FProcStack = FStackStorage.memory;
}

// One past the last slot that may have been written, at or above first: the end of the last
// resident page, or the whole stack when that cannot be known.
int TdiVirtualMachine::TValueStackStorage::TouchedEnd(int first) const
{
#ifdef __linux__
    if (pagesKnown) {
        const std::size_t page = PageSize();
        const std::size_t pages = MappedBytes() / page;
        unsigned char resident[256];
        if (pages <= sizeof(resident) && mincore(memory, MappedBytes(), resident) == 0) {
            std::size_t last = pages;
            while (last > 0 && !(resident[last - 1] & 1))
                --last;
            // A slot that begins on the last resident page counts, also if it ends on the next.
            const std::size_t endSlot = (last * page + sizeof(Variant) - 1) / sizeof(Variant);
            return std::max(first, int(std::min<std::size_t>(endSlot, kStackSize)));
        }
    }
#endif
    (void)first;
    return kStackSize;
}

// The slots hold only Null or Empty values by now (the machine clears them before it goes), so
// the memory is given back without running their destructors.
TdiVirtualMachine::TValueStackStorage::~TValueStackStorage()
{
    if (!memory)
        return;
#ifdef __linux__
    if (mapped) {
        munmap(memory, MappedBytes());
        return;
    }
#endif
    std::free(memory);
}
