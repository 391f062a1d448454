#pragma once
// Blocks for the small records a compile makes by the thousand and keeps (the symbol table's
// variables and routines), carved from chunks of the bulk memory (the first few from the heap)
// and kept for reuse.
//
// A record class routes its operator new and delete here. Each thread keeps its own list of
// free blocks, so taking and giving need no lock; a block given on another thread than the one
// that took it simply joins that thread's list. Chunks are never given back: a thread that
// compiled once will compile again. When a thread ends, its free blocks and the untouched rest
// of its chunk go to a list shared by the process, which the next thread that runs short takes
// over; blocks given or taken while a thread ends go through that list too. The heap runs are
// listed there as well, so that nothing the blocks hold is ever lost.

#include "diBulkMemory.h"

#include <cstddef>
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
            return TakeFrom(shared.blocks);
        }
        if (!s.blocks.free && s.blocks.next == s.blocks.end)
            AdoptShared(s.blocks);
        return TakeFrom(s.blocks);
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

private:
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

    static void *TakeFrom(Blocks &s)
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
                s.end = s.next + dibulk::kChunkSize / kBlockSize * kBlockSize;
            }
        }
        void *block = s.next;
        s.next += kBlockSize;
        return block;
    }

    static void KeepHeapRun(void *run)
    {
        Shared &shared = TheShared();
        std::lock_guard guard(shared.lock);
        shared.heapRuns.push_back(run);
    }
};
