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

// A block mapped on its own (aligned to its size), which can go back to the system whole.
struct Block {
    std::byte *start;
    bool huge; // still advised for huge pages
};

struct Pool {
    std::mutex lock;
    // Taken from the back; free[0 .. given) were given back to the system and are not backed.
    std::vector<void *> free;
    std::size_t given = 0;
    std::vector<Block> blocks; // the mapped blocks, by address
    std::byte *smallRun = nullptr;
    std::size_t smallTaken = 0; // chunks handed out of smallRun
    bool large = false;         // a large text was announced: no more small chunks
    std::vector<void (*)()> holders;
};

Pool &ThePool()
{
    static Pool *pool = new Pool; // never destroyed: records may be freed during exit
    return *pool;
}

std::byte *BlockStartOf(const void *chunk)
{
    return reinterpret_cast<std::byte *>(reinterpret_cast<std::uintptr_t>(chunk) & ~std::uintptr_t(kBlockSize - 1));
}

// The mapped block that holds chunk, if any (a chunk of the small run or of a heap block lies in
// none).
Block *MappedBlockOf(Pool &pool, const void *chunk)
{
    std::byte *start = BlockStartOf(chunk);
    auto at = std::lower_bound(pool.blocks.begin(), pool.blocks.end(), start,
                               [](const Block &b, const std::byte *s) { return b.start < s; });
    return at != pool.blocks.end() && at->start == start ? &*at : nullptr;
}

// A new block of kChunksPerBlock chunks. Called under the pool's lock.
std::byte *NewBlock(Pool &pool)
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
        auto *block = reinterpret_cast<std::byte *>(aligned);
        madvise(block, kBlockSize, MADV_HUGEPAGE); // advice only
        const auto at = std::lower_bound(pool.blocks.begin(), pool.blocks.end(), block,
                                         [](const Block &b, const std::byte *s) { return b.start < s; });
        pool.blocks.insert(at, Block{block, true});
        return block;
    }
#else
    (void)pool;
#endif
    return FromHeap(kBlockSize);
}

} // namespace

void *TakeChunk(bool bulk)
{
    Pool &pool = ThePool();
    std::lock_guard guard(pool.lock);
    if (pool.free.empty() && !pool.large && pool.smallTaken < kSmallChunks) {
        if (!pool.smallRun)
            pool.smallRun = NewSmallRun();
        return pool.smallRun + kChunkSize * pool.smallTaken++;
    }
    // free[0 .. given) are not backed: a bulk taker maps a new block rather than have them backed
    // again a page at a time.
    if (pool.free.empty() || (bulk && pool.free.size() <= pool.given)) {
        std::byte *block = NewBlock(pool);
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
    // Blocks whose every chunk is free and not kept go back whole.
    std::vector<std::byte *> loose(end);
    for (std::size_t i = 0; i < end; ++i)
        loose[i] = static_cast<std::byte *>(pool.free[i]);
    std::sort(loose.begin(), loose.end());
    std::vector<std::byte *> unmapped;
    for (std::size_t i = 0; i < loose.size();) {
        std::byte *start = BlockStartOf(loose[i]);
        std::size_t j = i + 1;
        while (j < loose.size() && BlockStartOf(loose[j]) == start)
            ++j;
        if (j - i == kChunksPerBlock && MappedBlockOf(pool, start))
            unmapped.push_back(start);
        i = j;
    }
    for (std::byte *start : unmapped) {
        munmap(start, kBlockSize);
        pool.blocks.erase(pool.blocks.begin() + (MappedBlockOf(pool, start) - pool.blocks.data()));
    }
    const auto gone = [&](const void *chunk) {
        return !unmapped.empty() && std::binary_search(unmapped.begin(), unmapped.end(), BlockStartOf(chunk));
    };
    // The rest in the same order: those given before, those given now, those kept.
    std::vector<void *> free;
    free.reserve(pool.free.size());
    for (std::size_t i = 0; i < pool.given; ++i)
        if (!gone(pool.free[i]))
            free.push_back(pool.free[i]);
    const std::size_t fresh = free.size();
    for (std::size_t i = pool.given; i < end; ++i)
        if (!gone(pool.free[i]))
            free.push_back(pool.free[i]);
    const std::size_t given = free.size();

    // Where a block keeps chunks in use, its free ones go by themselves; the block is no longer
    // advised for huge pages first, or the kernel would back them again to make one.
    std::vector<std::byte *> chunks(given - fresh);
    for (std::size_t i = fresh; i < given; ++i)
        chunks[i - fresh] = static_cast<std::byte *>(free[i]);
    std::sort(chunks.begin(), chunks.end());
    for (std::byte *chunk : chunks)
        if (Block *block = MappedBlockOf(pool, chunk); block && block->huge) {
            madvise(block->start, kBlockSize, MADV_NOHUGEPAGE); // advice: failure keeps the advice
            block->huge = false;
        }
    // Neighbouring chunks (a block is handed out in order) go back in one call.
    for (std::size_t i = 0; i < chunks.size();) {
        std::size_t j = i + 1;
        while (j < chunks.size() && chunks[j] == chunks[j - 1] + kChunkSize)
            ++j;
        madvise(chunks[i], (j - i) * kChunkSize, MADV_DONTNEED); // advice: failure keeps the pages
        i = j;
    }
    free.insert(free.end(), pool.free.begin() + std::ptrdiff_t(end), pool.free.end());
    pool.free = std::move(free);
    pool.given = given;
#else
    pool.given = end;
#endif
}

void AddHolder(void (*giveBackFree)())
{
    Pool &pool = ThePool();
    std::lock_guard guard(pool.lock);
    pool.holders.push_back(giveBackFree);
}

void ReleaseIdle()
{
    std::vector<void (*)()> holders;
    {
        Pool &pool = ThePool();
        std::lock_guard guard(pool.lock);
        holders = pool.holders;
    }
    for (void (*giveBackFree)() : holders)
        giveBackFree();
    TrimFree(0);
}

} // namespace dibulk
