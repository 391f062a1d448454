// The bulk memory pool: chunks are whole, distinct and reusable across the switch from the first
// ordinary pages to huge-page blocks. The arena that bumps records out of them: records stay
// whole across its switch from its first heap block to chunks and to blocks of their own.

#include "diBulkArena.h"
#include "diBulkMemory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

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
