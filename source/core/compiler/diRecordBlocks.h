#pragma once
// Blocks for the small records a compile makes by the thousand and keeps (the symbol table's
// variables and routines), carved from chunks of the bulk memory (the first few from the heap)
// and kept for reuse.
//
// A record class routes its operator new and delete here. Each thread keeps its own list of
// free blocks, so taking and giving need no lock; a block given on another thread than the one
// that took it simply joins that thread's list. Chunks are never given back: a thread that
// compiled once will compile again.

#include "diBulkMemory.h"

#include <cstddef>
#include <new>

template <std::size_t Size, std::size_t Align>
class TdiRecordBlocks {
public:
    static_assert(Align <= alignof(std::max_align_t));
    static constexpr std::size_t kBlockSize = (Size < sizeof(void *) ? sizeof(void *) : Size + Align - 1) / Align * Align;

    static void *Take()
    {
        State &s = ThreadState();
        if (s.free) {
            void *block = s.free;
            s.free = *static_cast<void **>(block);
            return block;
        }
        if (s.next == s.end) {
            if (!s.started) {
                // A thread's first blocks come from a short run on the general heap, so that a
                // small unit's records lie on pages in use anyway rather than on a fresh chunk's
                // first page. Like the chunks, the run is kept for the thread's later compiles.
                s.started = true;
                s.next = static_cast<std::byte *>(::operator new(kFirstRun, std::align_val_t{64}));
                s.end = s.next + kFirstRun;
            } else {
                s.next = static_cast<std::byte *>(dibulk::TakeChunk());
                s.end = s.next + dibulk::kChunkSize / kBlockSize * kBlockSize;
            }
        }
        void *block = s.next;
        s.next += kBlockSize;
        return block;
    }

    static void Give(void *block)
    {
        if (!block)
            return;
        State &s = ThreadState();
        *static_cast<void **>(block) = s.free;
        s.free = block;
    }

private:
    // The first run: one block, or as many as fit in 4 KB.
    static constexpr std::size_t kFirstRun = kBlockSize >= 4096 ? kBlockSize : 4096 / kBlockSize * kBlockSize;

    struct State {
        void *free = nullptr;      // freed blocks, linked through their first word
        std::byte *next = nullptr; // the untouched rest of the current chunk
        std::byte *end = nullptr;
        bool started = false;      // the first run was taken
    };
    static State &ThreadState()
    {
        static thread_local State state;
        return state;
    }
};
