// The compiler's record stores: records keep their place and their number across the short
// first run on the heap and the chunks after it, and the stores are reusable after Clear.

#include "diRecordBlocks.h"
#include "diRecordPool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <set>
#include <vector>

namespace {

// A record that counts its lives and carries its own number, at the size of an instruction.
struct TCounted {
    static inline int Alive = 0;
    std::int64_t Number = -1;
    char Payload[120] = {};
    TCounted() { ++Alive; }
    ~TCounted() { --Alive; }
};

TEST(RecordPool, RecordsKeepPlaceAndNumberAcrossTheFirstRunAndChunks)
{
    using Pool = TdiRecordPool<TCounted>;
    // Counts that end inside the first run, on its last record, on a chunk's edge and beyond.
    const std::size_t counts[] = {1, Pool::kFirstRun, Pool::kFirstRun + 1, Pool::kFirstRun + Pool::kPerChunk,
                                  Pool::kFirstRun + 2 * Pool::kPerChunk + 3};
    Pool pool;
    for (int round = 0; round < 2; ++round) { // the second round reuses the cleared pool
        for (std::size_t count : counts) {
            std::vector<TCounted *> made;
            for (std::size_t i = 0; i < count; ++i) {
                TCounted *record = pool.Add();
                ASSERT_EQ(record->Number, -1); // value-initialised
                ASSERT_EQ(reinterpret_cast<std::uintptr_t>(record) % 64, 0u) << i; // on a cache line
                record->Number = std::int64_t(i);
                std::fill(std::begin(record->Payload), std::end(record->Payload), char(i));
                made.push_back(record);
            }
            ASSERT_EQ(pool.Count(), count);
            ASSERT_EQ(TCounted::Alive, int(count));
            for (std::size_t i = 0; i < count; ++i) {
                ASSERT_EQ(&pool[i], made[i]) << "record " << i << " of " << count;
                ASSERT_EQ(made[i]->Number, std::int64_t(i));
                ASSERT_EQ(made[i]->Payload[119], char(i)); // no record overlaps the next
            }
            pool.Clear();
            ASSERT_EQ(pool.Count(), 0u);
            ASSERT_EQ(TCounted::Alive, 0);
        }
    }
}

TEST(RecordBlocks, BlocksAreDistinctAlignedAndReusedAcrossTheFirstRun)
{
    // A size of its own, so that this thread's store is fresh: the first blocks come from the
    // first run, then from chunks.
    using Blocks = TdiRecordBlocks<200, 8>;
    const std::size_t total = 4096 / Blocks::kBlockSize + dibulk::kChunkSize / Blocks::kBlockSize + 5;
    std::vector<void *> taken;
    std::set<std::uintptr_t> seen;
    for (std::size_t i = 0; i < total; ++i) {
        void *block = Blocks::Take();
        const auto at = reinterpret_cast<std::uintptr_t>(block);
        ASSERT_EQ(at % 8, 0u);
        ASSERT_TRUE(seen.insert(at).second) << "block " << i << " handed out twice";
        std::fill_n(static_cast<unsigned char *>(block), Blocks::kBlockSize, static_cast<unsigned char>(i));
        taken.push_back(block);
    }
    for (std::size_t i = 0; i < total; ++i) // no block overlaps another
        ASSERT_EQ(static_cast<unsigned char *>(taken[i])[Blocks::kBlockSize - 1], static_cast<unsigned char>(i));
    for (void *block : taken)
        Blocks::Give(block);
    // Given back, they come again before new memory is cut.
    for (std::size_t i = 0; i < total; ++i)
        ASSERT_EQ(seen.count(reinterpret_cast<std::uintptr_t>(Blocks::Take())), 1u);
}

} // namespace
