// The bulk memory pool: chunks are whole, distinct and reusable across the switch from the first
// ordinary pages to huge-page blocks, and memory given back is neither resident nor left advised
// for huge pages. The arena that bumps records out of them: records stay whole across its switch
// from its first heap block to chunks and to blocks of their own. The record blocks kept for
// reuse give their wholly free chunks back when the idle memory is released.

#include "ProcessMemory.h"
#include "diBulkArena.h"
#include "diBulkMemory.h"
#include "diRecordBlocks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include <sys/mman.h>
#include <unistd.h>

namespace {

// Fills each chunk with its own byte, then checks every chunk still holds only that byte: an
// overlap or a short chunk shows as a foreign byte.
void FillAndCheck(const std::vector<void *> &chunks)
{
    for (std::size_t i = 0; i < chunks.size(); ++i)
        std::memset(chunks[i], int(i % 251) + 1, dibulk::kChunkSize);
    for (std::size_t i = 0; i < chunks.size(); ++i) {
        const auto *bytes = static_cast<const unsigned char *>(chunks[i]);
        const unsigned char want = static_cast<unsigned char>(i % 251 + 1);
        ASSERT_EQ(bytes[0], want) << "chunk " << i;
        ASSERT_EQ(bytes[dibulk::kChunkSize / 2], want) << "chunk " << i;
        ASSERT_EQ(bytes[dibulk::kChunkSize - 1], want) << "chunk " << i;
    }
    std::vector<std::uintptr_t> starts;
    for (void *c : chunks)
        starts.push_back(reinterpret_cast<std::uintptr_t>(c));
    std::sort(starts.begin(), starts.end());
    for (std::size_t i = 1; i < starts.size(); ++i)
        ASSERT_GE(starts[i] - starts[i - 1], dibulk::kChunkSize);
    for (std::uintptr_t s : starts)
        ASSERT_EQ(s % alignof(std::max_align_t), 0u);
}

TEST(BulkMemory, ChunksStayWholeAndDistinctPastTheFirstPagesAndAfterReuse)
{
    // More than the ordinary-page run and more than one huge-page block's worth.
    std::vector<void *> chunks;
    for (int i = 0; i < 48; ++i)
        chunks.push_back(dibulk::TakeChunk());
    FillAndCheck(chunks);

    // Half go back, one by one and in a batch; taken again they are whole and distinct from
    // the ones still held.
    dibulk::GiveChunk(chunks.back());
    chunks.pop_back();
    dibulk::GiveChunks(chunks.data() + 24, chunks.size() - 24);
    chunks.resize(24);
    dibulk::ExpectLargeWork();
    for (int i = 0; i < 40; ++i)
        chunks.push_back(dibulk::TakeChunk());
    FillAndCheck(chunks);
    dibulk::GiveChunks(chunks.data(), chunks.size());
}

// Chunks whose memory went back to the system stay in the pool and serve again, whole and
// distinct from the ones still held; trimming twice, or with nothing to give, changes nothing.
TEST(BulkMemory, TrimmedChunksServeAgain)
{
    std::vector<void *> held;
    for (int i = 0; i < 8; ++i)
        held.push_back(dibulk::TakeChunk());
    std::vector<void *> freed;
    for (int i = 0; i < 80; ++i)
        freed.push_back(dibulk::TakeChunk());
    FillAndCheck(freed);
    dibulk::GiveChunks(freed.data(), freed.size());
    dibulk::TrimFree(4 * dibulk::kChunkSize); // all but the four taken last go back
    dibulk::TrimFree(4 * dibulk::kChunkSize);
    dibulk::TrimFree(std::size_t(1) << 40);
    std::vector<void *> again = held;
    for (int i = 0; i < 80; ++i)
        again.push_back(dibulk::TakeChunk());
    FillAndCheck(again);
    dibulk::TrimFree(0); // every free chunk: the ones taken below come back as they were
    dibulk::GiveChunks(again.data() + 8, again.size() - 8);
    again.resize(8);
    for (int i = 0; i < 40; ++i)
        again.push_back(dibulk::TakeChunk());
    FillAndCheck(again);
    dibulk::GiveChunks(again.data(), again.size());
}

// Whether the page that holds address is backed (false too where nothing is mapped there).
bool Resident(const void *address)
{
    const auto page = std::uintptr_t(sysconf(_SC_PAGESIZE));
    unsigned char backed = 0;
    void *start = reinterpret_cast<void *>(reinterpret_cast<std::uintptr_t>(address) & ~(page - 1));
    return mincore(start, page, &backed) == 0 && (backed & 1);
}

// Chunks given back go back to the system, and no block keeps the huge-page advice over memory
// it released: a block whose chunks all went is unmapped, one that keeps a chunk in use is no
// longer advised. Taken again, the chunks serve whole.
TEST(BulkMemory, ReleasedChunksAreNeitherResidentNorAdvisedForHugePages)
{
    dibulk::ExpectLargeWork();
    std::vector<void *> chunks;
    for (int i = 0; i < 100; ++i) // three blocks' worth and more
        chunks.push_back(dibulk::TakeChunk());
    FillAndCheck(chunks);
    // One chunk in the middle stays in use: its block keeps the others' memory mapped.
    void *held = chunks[50];
    chunks.erase(chunks.begin() + 50);
    dibulk::GiveChunks(chunks.data(), chunks.size());
    dibulk::TrimFree(0);
    int resident = 0;
    for (void *chunk : chunks) {
        resident += Resident(chunk);
        EXPECT_EQ(HugeAdvisedKb(chunk, dibulk::kChunkSize), 0) << chunk;
    }
    EXPECT_EQ(resident, 0);
    EXPECT_EQ(HugeAdvisedKb(held, dibulk::kChunkSize), 0);
    EXPECT_TRUE(Resident(held));
    EXPECT_EQ(static_cast<unsigned char *>(held)[dibulk::kChunkSize - 1], 51); // FillAndCheck's byte

    chunks.clear();
    chunks.push_back(held);
    for (int i = 0; i < 100; ++i)
        chunks.push_back(dibulk::TakeChunk());
    FillAndCheck(chunks);
    dibulk::GiveChunks(chunks.data(), chunks.size());
    dibulk::TrimFree(0);
}

// A bulk taker (a large unit's records, chunk after chunk) is never handed a chunk whose memory
// went back to the system, which the kernel would back again a small page at a time: it gets the
// chunks of a new block, and leaves the chunks given back to other takers.
TEST(BulkMemory, BulkTakersGetNoChunkGivenBackToTheSystem)
{
    dibulk::ExpectLargeWork();
    std::vector<void *> given;
    for (int i = 0; i < 40; ++i)
        given.push_back(dibulk::TakeChunk());
    // One stays in use, so that its block stays mapped with the others' memory given back.
    void *held = given[20];
    given.erase(given.begin() + 20);
    dibulk::GiveChunks(given.data(), given.size());
    dibulk::TrimFree(0);
    // The chunks of the held one's block stay mapped, given back; a block whose chunks all went
    // was unmapped, and a new block may take its place.
    const auto blockOf = [](const void *chunk) { return reinterpret_cast<std::uintptr_t>(chunk) >> 21; };
    given.erase(std::remove_if(given.begin(), given.end(), [&](void *c) { return blockOf(c) != blockOf(held); }),
                given.end());
    ASSERT_FALSE(given.empty());
    std::sort(given.begin(), given.end());

    void *plain = dibulk::TakeChunk();
    std::vector<void *> bulk;
    for (int i = 0; i < 40; ++i)
        bulk.push_back(dibulk::TakeChunk(true));
    for (void *chunk : bulk)
        EXPECT_FALSE(std::binary_search(given.begin(), given.end(), chunk)) << chunk;
    bulk.push_back(plain);
    bulk.push_back(held);
    FillAndCheck(bulk);
    dibulk::GiveChunks(bulk.data(), bulk.size());
    dibulk::TrimFree(0);
}

// A block size no record class uses, so that these blocks are the test's own.
using TIdleBlocks = TdiRecordBlocks<1000, 8>;

// Record blocks freed for reuse keep their chunks until the idle memory is released; then every
// chunk whose blocks are all free goes back and is no longer resident, while a chunk with a block
// in use stays whole. The blocks taken again are whole and distinct.
TEST(RecordBlocks, ReleasingIdleMemoryGivesBackTheChunksWhoseBlocksAreAllFree)
{
    std::vector<unsigned char *> blocks;
    for (int i = 0; i < 700; ++i) { // about eleven chunks
        blocks.push_back(static_cast<unsigned char *>(TIdleBlocks::Take()));
        std::memset(blocks.back(), i % 251 + 1, 1000);
    }
    unsigned char *held = blocks[350];
    for (unsigned char *block : blocks)
        if (block != held)
            TIdleBlocks::Give(block);
    dibulk::ReleaseIdle();
    int resident = 0;
    for (unsigned char *block : blocks)
        resident += block != held && Resident(block) && Resident(block + 999);
    // The first blocks come from the heap and stay; the held block's chunk stays: at most two
    // runs of such blocks are still backed.
    EXPECT_LE(resident, 2 * int(dibulk::kChunkSize / 1000));
    EXPECT_EQ(held[0], 350 % 251 + 1);
    EXPECT_EQ(held[999], 350 % 251 + 1);

    std::vector<void *> again;
    for (int i = 0; i < 700; ++i)
        again.push_back(TIdleBlocks::Take());
    std::sort(again.begin(), again.end());
    EXPECT_EQ(std::adjacent_find(again.begin(), again.end()), again.end());
    EXPECT_FALSE(std::binary_search(again.begin(), again.end(), static_cast<void *>(held)));
    for (void *block : again) {
        std::memset(block, 7, 1000);
        TIdleBlocks::Give(block);
    }
    TIdleBlocks::Give(held);
    dibulk::ReleaseIdle();
}

// Records of many sizes and alignments, filled with their own byte: an overlap at any switch
// (the first block to a chunk, a chunk to the next, a record too large for a chunk) shows as a
// foreign byte. The same again after Release, which hands everything back for reuse.
TEST(BulkArena, RecordsStayWholeAcrossItsBlocksAndAfterRelease)
{
    TBulkArena arena;
    for (int round = 0; round < 2; ++round) {
        struct Record {
            unsigned char *at;
            std::size_t size;
            unsigned char fill;
        };
        std::vector<Record> records;
        const std::size_t sizes[] = {24, 120, 8, 4096, 3000, 40, dibulk::kChunkSize / 2, 1, 16};
        const std::size_t aligns[] = {8, 16, 1, 4, 16, 8, 16, 1, 2};
        for (int i = 0; i < 900; ++i) {
            const std::size_t size = sizes[i % std::size(sizes)];
            const std::size_t align = aligns[i % std::size(aligns)];
            auto *at = static_cast<unsigned char *>(arena.Allocate(size, align));
            ASSERT_EQ(reinterpret_cast<std::uintptr_t>(at) % align, 0u) << i;
            const auto fill = static_cast<unsigned char>(i % 251 + 1);
            std::memset(at, fill, size);
            records.push_back({at, size, fill});
        }
        for (std::size_t i = 0; i < records.size(); ++i) {
            const Record &r = records[i];
            ASSERT_EQ(r.at[0], r.fill) << i;
            ASSERT_EQ(r.at[r.size - 1], r.fill) << i;
            ASSERT_EQ(r.at[r.size / 2], r.fill) << i;
        }
        arena.Release();
    }
}

} // namespace
