#pragma once
// Blocks for the small records a compile makes by the thousand and keeps (the symbol table's
// variables and routines), carved from chunks of the bulk memory (the first few from the heap)
// and kept for reuse.
//
// A record class routes its operator new and delete here. Each thread keeps its own list of
// free blocks, so taking and giving need no lock; a block given on another thread than the one
// that took it simply joins that thread's list. Chunks stay while records come and go (a thread
// that compiled once will compile again); when the bulk memory is asked to release what is idle
// (dibulk::ReleaseIdle, once a project has closed), the chunks whose every block is free go
// back to it. When a thread ends, its free blocks and the untouched rest of its chunk go to a
// list shared by the process, which the next thread that runs short takes over; blocks given or
// taken while a thread ends go through that list too. The heap runs are listed there as well,
// so that nothing the blocks hold is ever lost.

#include "diBulkMemory.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <new>
#include <vector>

template <std::size_t Size, std::size_t Align>
class TdiRecordBlocks {
public:
    static_assert(Align <= alignof(std::max_align_t));
    static constexpr std::size_t kBlockSize = (Size < sizeof(void *) ? sizeof(void *) : Size + Align - 1) / Align * Align;

    static void *Take()
    {
        State &s = ThreadState();
        if (s.ended) {
            Shared &shared = TheShared();
            std::lock_guard guard(shared.lock);
            return TakeFrom(shared.blocks, true);
        }
        if (!s.blocks.free && s.blocks.next == s.blocks.end)
            AdoptShared(s.blocks);
        return TakeFrom(s.blocks, false);
    }

    static void Give(void *block)
    {
        if (!block)
            return;
        State &s = ThreadState();
        if (s.ended) {
            Shared &shared = TheShared();
            std::lock_guard guard(shared.lock);
            Push(shared.blocks, block);
            return;
        }
        Push(s.blocks, block);
    }

    // Hands the chunks whose every block lies free (in the calling thread's list, or in the list
    // ended threads left) back to the bulk memory. A block free in another running thread's list
    // keeps its chunk.
    static void GiveBackFree()
    {
        State &s = ThreadState();
        Shared &shared = TheShared();
        std::lock_guard guard(shared.lock);
        std::vector<std::byte *> &chunks = shared.chunks;
        if (chunks.empty())
            return;
        std::sort(chunks.begin(), chunks.end());
        constexpr std::size_t kNone = ~std::size_t(0);
        const auto chunkOf = [&chunks](const void *block) {
            const auto *b = static_cast<const std::byte *>(block);
            auto at = std::upper_bound(chunks.begin(), chunks.end(), b);
            if (at == chunks.begin() || b >= *(at - 1) + dibulk::kChunkSize)
                return kNone;
            return std::size_t(at - 1 - chunks.begin());
        };
        Blocks *lists[2] = {&shared.blocks, s.ended ? nullptr : &s.blocks};
        std::vector<std::uint32_t> freeBlocks(chunks.size(), 0);
        for (Blocks *list : lists) {
            if (!list)
                continue;
            for (void *block = list->free; block; block = *static_cast<void **>(block))
                if (const std::size_t c = chunkOf(block); c != kNone)
                    ++freeBlocks[c];
            if (list->next != list->end)
                if (const std::size_t c = chunkOf(list->next); c != kNone)
                    freeBlocks[c] += std::uint32_t(std::size_t(list->end - list->next) / kBlockSize);
        }
        const auto whole = [&](std::size_t c) { return c != kNone && freeBlocks[c] == kBlocksPerChunk; };
        if (std::none_of(freeBlocks.begin(), freeBlocks.end(), [](std::uint32_t n) { return n == kBlocksPerChunk; }))
            return;
        for (Blocks *list : lists) {
            if (!list)
                continue;
            // The list again in its order, without the blocks of the chunks that go.
            void *kept = nullptr;
            void **tail = &kept;
            for (void *block = list->free; block;) {
                void *next = *static_cast<void **>(block);
                if (!whole(chunkOf(block))) {
                    *tail = block;
                    tail = static_cast<void **>(block);
                }
                block = next;
            }
            *tail = nullptr;
            list->free = kept;
            if (list->next != list->end && whole(chunkOf(list->next))) {
                list->next = nullptr;
                list->end = nullptr;
            }
        }
        std::vector<void *> gone;
        std::size_t stay = 0;
        for (std::size_t c = 0; c < chunks.size(); ++c) {
            if (freeBlocks[c] == kBlocksPerChunk)
                gone.push_back(chunks[c]);
            else
                chunks[stay++] = chunks[c];
        }
        chunks.resize(stay);
        dibulk::GiveChunks(gone.data(), gone.size());
    }

private:
    static constexpr std::size_t kBlocksPerChunk = dibulk::kChunkSize / kBlockSize;
    // The first run: one block, or as many as fit in 4 KB.
    static constexpr std::size_t kFirstRun = kBlockSize >= 4096 ? kBlockSize : 4096 / kBlockSize * kBlockSize;

    struct Blocks {
        void *free = nullptr;      // freed blocks, linked through their first word
        std::byte *next = nullptr; // the untouched rest of the current chunk
        std::byte *end = nullptr;
        bool started = false;      // the first run was taken
    };
    struct State {
        Blocks blocks;
        bool ended = false; // the thread is ending: its blocks went to the shared list
    };
    // Hands a thread's blocks to the shared list when the thread ends.
    struct Handoff {
        State *state;
        ~Handoff()
        {
            Shared &shared = TheShared();
            std::lock_guard guard(shared.lock);
            Blocks &own = state->blocks;
            for (; own.next != own.end; own.next += kBlockSize)
                Push(shared.blocks, own.next);
            while (own.free) {
                void *block = own.free;
                own.free = *static_cast<void **>(block);
                Push(shared.blocks, block);
            }
            state->ended = true;
        }
    };
    struct Shared {
        std::mutex lock;
        Blocks blocks{nullptr, nullptr, nullptr, true}; // takes chunks only, never a heap run
        std::vector<void *> heapRuns; // every first run taken from the heap, kept for good
        std::vector<std::byte *> chunks; // every chunk taken from the bulk memory and not given back
        bool holding = false;            // GiveBackFree is known to the bulk memory
    };

    static Shared &TheShared()
    {
        static Shared *shared = new Shared; // never destroyed: records may be freed during exit
        return *shared;
    }

    static State &ThreadState()
    {
        static thread_local State state;
        static thread_local Handoff handoff{&state};
        (void)handoff;
        return state;
    }

    static void Push(Blocks &blocks, void *block)
    {
        *static_cast<void **>(block) = blocks.free;
        blocks.free = block;
    }

    // Takes over the free blocks that ended threads left, if any.
    static void AdoptShared(Blocks &own)
    {
        Shared &shared = TheShared();
        std::lock_guard guard(shared.lock);
        own.free = shared.blocks.free;
        shared.blocks.free = nullptr;
    }

    // sharedLocked: the caller holds the shared list's lock.
    static void *TakeFrom(Blocks &s, bool sharedLocked)
    {
        if (s.free) {
            void *block = s.free;
            s.free = *static_cast<void **>(block);
            return block;
        }
        if (s.next == s.end) {
            if (!s.started) {
                // A thread's first blocks come from a short run on the general heap, so that a
                // small unit's records lie on pages in use anyway rather than on a fresh chunk's
                // first page. Like the chunks, the run is kept for later compiles.
                s.started = true;
                s.next = static_cast<std::byte *>(::operator new(kFirstRun, std::align_val_t{64}));
                s.end = s.next + kFirstRun;
                KeepHeapRun(s.next);
            } else {
                s.next = static_cast<std::byte *>(dibulk::TakeChunk());
                s.end = s.next + kBlocksPerChunk * kBlockSize;
                if (sharedLocked) {
                    KeepChunk(s.next);
                } else {
                    std::lock_guard guard(TheShared().lock);
                    KeepChunk(s.next);
                }
            }
        }
        void *block = s.next;
        s.next += kBlockSize;
        return block;
    }

    // Under the shared list's lock.
    static void KeepChunk(std::byte *chunk)
    {
        Shared &shared = TheShared();
        shared.chunks.push_back(chunk);
        if (!shared.holding) {
            shared.holding = true;
            dibulk::AddHolder(&GiveBackFree);
        }
    }

    static void KeepHeapRun(void *run)
    {
        Shared &shared = TheShared();
        std::lock_guard guard(shared.lock);
        shared.heapRuns.push_back(run);
    }
};
