// The record blocks of a thread that ends are not lost: its free blocks and the untouched rest
// of its run go to the process's shared list, and the next thread that runs short takes them.
// Blocks freed after their thread ended (a compiled unit kept by the project and dropped later on
// another thread) are reused the same way.

#include "diRecordBlocks.h"

#include <gtest/gtest.h>

#include <set>
#include <thread>
#include <vector>

namespace {

// A block size no record class uses, so that these blocks are the test's own.
using TBlocks = TdiRecordBlocks<200, 8>;

std::vector<void *> TakeMany(int count)
{
    std::vector<void *> blocks;
    for (int i = 0; i < count; ++i)
        blocks.push_back(TBlocks::Take());
    return blocks;
}

TEST(RecordBlocks, AnEndedThreadsBlocksGoToTheNextThread)
{
    std::set<void *> first;
    std::thread([&] {
        const std::vector<void *> blocks = TakeMany(50);
        first.insert(blocks.begin(), blocks.end());
        for (void *block : blocks)
            TBlocks::Give(block);
    }).join();
    ASSERT_EQ(first.size(), 50u);

    std::vector<void *> second;
    std::thread([&] { second = TakeMany(50); }).join();
    int reused = 0;
    for (void *block : second)
        reused += first.count(block) ? 1 : 0;
    EXPECT_EQ(reused, 50) << "the second thread made new blocks while the first one's lay unused";

    // Given back on a thread that ends at once: the blocks are there for the next one again.
    std::thread([&] {
        for (void *block : second)
            TBlocks::Give(block);
    }).join();
    std::vector<void *> third;
    std::thread([&] { third = TakeMany(50); }).join();
    for (void *block : third)
        EXPECT_TRUE(first.count(block)) << block;
    for (void *block : third)
        TBlocks::Give(block);
}

TEST(RecordBlocks, BlocksStayDistinctAcrossThreads)
{
    // Threads taking and giving at once never hand one block out twice.
    std::vector<std::vector<void *>> taken(4);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            for (int round = 0; round < 20; ++round) {
                std::vector<void *> blocks = TakeMany(30);
                for (void *block : blocks)
                    *static_cast<int *>(block) = t;
                for (void *block : blocks)
                    EXPECT_EQ(*static_cast<int *>(block), t);
                for (void *block : blocks)
                    TBlocks::Give(block);
            }
            taken[t] = TakeMany(30);
        });
    }
    for (std::thread &thread : threads)
        thread.join();
    std::set<void *> all;
    for (const auto &blocks : taken)
        all.insert(blocks.begin(), blocks.end());
    EXPECT_EQ(all.size(), 120u);
    for (const auto &blocks : taken)
        for (void *block : blocks)
            TBlocks::Give(block);
}

} // namespace
