#pragma once
// Records of one kind that a compile makes one at a time, never moves (others point at them)
// and frees all at once: instructions, labels. They live in chunks of the bulk memory, so a
// large unit costs a handful of chunks instead of a heap block per record, and a record is
// found by its number in constant time.

#include "diBulkMemory.h"

#include <algorithm>
#include <cstddef>
#include <new>
#include <vector>

template <typename T>
class TdiRecordPool {
public:
    static_assert(alignof(T) <= alignof(std::max_align_t));
    static constexpr std::size_t kPerChunk = dibulk::kChunkSize / sizeof(T);
    // The first records come from a short run on the general heap: a small unit's handful of
    // records then lies on pages the process has in use anyway, instead of on the first page
    // of a fresh chunk (each such page is a page fault of its own). Later records fill chunks.
    static constexpr std::size_t kFirstRun = kPerChunk / 16 > 0 ? kPerChunk / 16 : 1;

    TdiRecordPool() = default;
    ~TdiRecordPool() { Clear(); }
    TdiRecordPool(const TdiRecordPool &) = delete;
    TdiRecordPool &operator=(const TdiRecordPool &) = delete;

    // A new value-initialised record (zero-filled where T has no constructor of its own).
    T *Add()
    {
        if (m_used == m_room)
            NewChunk();
        ++m_count;
        return new (m_chunks.back() + m_used++) T();
    }

    std::size_t Count() const { return m_count; }
    T &operator[](std::size_t index) const
    {
        if (index < kFirstRun)
            return m_chunks[0][index];
        index -= kFirstRun;
        return m_chunks[1 + index / kPerChunk][index % kPerChunk];
    }

    // Destroys every record and gives the memory back.
    void Clear()
    {
        for (std::size_t c = 0; c < m_chunks.size(); ++c) {
            const std::size_t made = c + 1 == m_chunks.size() ? m_used : c == 0 ? kFirstRun : kPerChunk;
            for (std::size_t i = 0; i < made; ++i)
                m_chunks[c][i].~T();
            if (c == 0)
                ::operator delete(m_chunks[c], std::align_val_t{kRunAlign});
            else
                dibulk::GiveChunk(m_chunks[c]);
        }
        m_chunks.clear();
        m_used = 0;
        m_room = 0;
        m_count = 0;
    }

private:
    // Records start on a cache line, as they do in a chunk.
    static constexpr std::size_t kRunAlign = 64;

    // A pool past this many chunks is a large unit's: its chunks are taken in bulk.
    static constexpr std::size_t kBulkChunks = 16;

    void NewChunk()
    {
        // Room first, so that a chunk taken is never lost; grown by doubling.
        if (m_chunks.size() == m_chunks.capacity())
            m_chunks.reserve(std::max<std::size_t>(8, 2 * m_chunks.capacity()));
        if (m_chunks.empty()) {
            m_chunks.push_back(static_cast<T *>(::operator new(kFirstRun * sizeof(T), std::align_val_t{kRunAlign})));
            m_room = kFirstRun;
        } else {
            m_chunks.push_back(static_cast<T *>(dibulk::TakeChunk(m_chunks.size() >= kBulkChunks)));
            m_room = kPerChunk;
        }
        m_used = 0;
    }

    std::vector<T *> m_chunks; // the first run, then chunks
    std::size_t m_used = 0;    // records made in the last one
    std::size_t m_room = 0;    // records the last one holds
    std::size_t m_count = 0;
};
