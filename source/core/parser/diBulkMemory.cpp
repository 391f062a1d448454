// The chunk pool behind the compiler's bulk records.

#include "diBulkMemory.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <new>
#include <vector>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace dibulk {
namespace {

// One block holds this many chunks; its size is that of a huge page on x86-64 and arm64.
constexpr std::size_t kBlockSize = 2 * 1024 * 1024;
constexpr std::size_t kChunksPerBlock = kBlockSize / kChunkSize;
static_assert(kBlockSize % kChunkSize == 0);
// The first chunks of a process come from a run of ordinary pages: a huge page is backed whole on
// its first touch, and a short script's compile and run use a few pages of a handful of chunks.
// Once these are out, or a large text is announced, chunks come from huge-page blocks.
constexpr std::size_t kSmallChunks = 8;

// Where the system gives no mappings: the general heap.
std::byte *FromHeap(std::size_t bytes)
{
    void *memory = std::aligned_alloc(alignof(std::max_align_t), bytes);
    if (!memory)
        throw std::bad_alloc();
    return static_cast<std::byte *>(memory);
}

std::byte *NewBlock()
{
#if defined(__linux__)
    // Map twice the size and keep the aligned middle: only an aligned block can be one page.
    void *mapped = mmap(nullptr, 2 * kBlockSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped != MAP_FAILED) {
        const auto start = reinterpret_cast<std::uintptr_t>(mapped);
        const std::uintptr_t aligned = (start + kBlockSize - 1) & ~std::uintptr_t(kBlockSize - 1);
        if (aligned > start)
            munmap(mapped, aligned - start);
        const std::uintptr_t end = start + 2 * kBlockSize;
        if (end > aligned + kBlockSize)
            munmap(reinterpret_cast<void *>(aligned + kBlockSize), end - aligned - kBlockSize);
        madvise(reinterpret_cast<void *>(aligned), kBlockSize, MADV_HUGEPAGE); // advice only
        return reinterpret_cast<std::byte *>(aligned);
    }
#endif
    return FromHeap(kBlockSize);
}

// The run of kSmallChunks chunks in ordinary pages; only the pages written to are backed.
std::byte *NewSmallRun()
{
    constexpr std::size_t bytes = kSmallChunks * kChunkSize;
#if defined(__linux__)
    void *mapped = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped != MAP_FAILED)
        return static_cast<std::byte *>(mapped);
#endif
    return FromHeap(bytes);
}

struct Pool {
    std::mutex lock;
    // Taken from the back; free[0 .. given) were given back to the system and are not backed.
    std::vector<void *> free;
    std::size_t given = 0;
    std::byte *smallRun = nullptr;
    std::size_t smallTaken = 0; // chunks handed out of smallRun
    bool large = false;         // a large text was announced: no more small chunks
};

Pool &ThePool()
{
    static Pool *pool = new Pool; // never destroyed: records may be freed during exit
    return *pool;
}

} // namespace

void *TakeChunk()
{
    Pool &pool = ThePool();
    std::lock_guard guard(pool.lock);
    if (pool.free.empty() && !pool.large && pool.smallTaken < kSmallChunks) {
        if (!pool.smallRun)
            pool.smallRun = NewSmallRun();
        return pool.smallRun + kChunkSize * pool.smallTaken++;
    }
    if (pool.free.empty()) {
        std::byte *block = NewBlock();
        pool.free.reserve(pool.free.size() + kChunksPerBlock);
        // Handed out from the start of the block, so a small compile touches only its head.
        for (std::size_t i = kChunksPerBlock; i-- > 0;)
            pool.free.push_back(block + i * kChunkSize);
    }
    void *chunk = pool.free.back();
    pool.free.pop_back();
    pool.given = std::min(pool.given, pool.free.size());
    return chunk;
}

void ExpectLargeWork()
{
    Pool &pool = ThePool();
    std::lock_guard guard(pool.lock);
    pool.large = true;
}

void GiveChunk(void *chunk)
{
    if (!chunk)
        return;
    Pool &pool = ThePool();
    std::lock_guard guard(pool.lock);
    pool.free.push_back(chunk);
}

void GiveChunks(void *const *chunks, std::size_t count)
{
    if (count == 0)
        return;
    Pool &pool = ThePool();
    std::lock_guard guard(pool.lock);
    // The first chunk ends on top: the next tree takes them in the order this one did.
    for (std::size_t i = count; i-- > 0;)
        pool.free.push_back(chunks[i]);
}

void TrimFree(std::size_t keep)
{
    Pool &pool = ThePool();
    std::lock_guard guard(pool.lock);
    const std::size_t keepChunks = keep / kChunkSize;
    if (pool.free.size() <= keepChunks + pool.given)
        return;
    const std::size_t end = pool.free.size() - keepChunks;
#if defined(__linux__)
    // Neighbouring chunks (a block is handed out in order) go back in one call.
    std::vector<std::byte *> chunks(end - pool.given);
    for (std::size_t i = pool.given; i < end; ++i)
        chunks[i - pool.given] = static_cast<std::byte *>(pool.free[i]);
    std::sort(chunks.begin(), chunks.end());
    for (std::size_t i = 0; i < chunks.size();) {
        std::size_t j = i + 1;
        while (j < chunks.size() && chunks[j] == chunks[j - 1] + kChunkSize)
            ++j;
        madvise(chunks[i], (j - i) * kChunkSize, MADV_DONTNEED); // advice: failure keeps the pages
        i = j;
    }
#endif
    pool.given = end;
}

} // namespace dibulk
