#pragma once
// Records of one kind that a compile makes one at a time, never moves (others point at them)
// and frees all at once: instructions, labels. They live in chunks of the bulk memory, so a
// large unit costs a handful of chunks instead of a heap block per record, and a record is
// found by its number in constant time.

#include "diBulkMemory.h"

#include <cstddef>
#include <new>
#include <vector>

template <typename T>
class TdiRecordPool {
public:
    static_assert(alignof(T) <= alignof(std::max_align_t));
    static constexpr std::size_t kPerChunk = dibulk::kChunkSize / sizeof(T);

    TdiRecordPool() = default;
    ~TdiRecordPool() { Clear(); }
    TdiRecordPool(const TdiRecordPool &) = delete;
    TdiRecordPool &operator=(const TdiRecordPool &) = delete;

    // A new value-initialised record (zero-filled where T has no constructor of its own).
    T *Add()
    {
        if (m_used == kPerChunk || m_chunks.empty())
            NewChunk();
        ++m_count;
        return new (m_chunks.back() + m_used++) T();
    }

    std::size_t Count() const { return m_count; }
    T &operator[](std::size_t index) const { return m_chunks[index / kPerChunk][index % kPerChunk]; }

    // Destroys every record and gives the chunks back.
    void Clear()
    {
        for (std::size_t c = 0; c < m_chunks.size(); ++c) {
            const std::size_t made = c + 1 == m_chunks.size() ? m_used : kPerChunk;
            for (std::size_t i = 0; i < made; ++i)
                m_chunks[c][i].~T();
            dibulk::GiveChunk(m_chunks[c]);
        }
        m_chunks.clear();
        m_used = 0;
        m_count = 0;
    }

private:
    void NewChunk()
    {
        m_chunks.reserve(m_chunks.size() + 1);
        m_chunks.push_back(static_cast<T *>(dibulk::TakeChunk()));
        m_used = 0;
    }

    std::vector<T *> m_chunks;
    std::size_t m_used = 0; // records made in the last chunk
    std::size_t m_count = 0;
};
