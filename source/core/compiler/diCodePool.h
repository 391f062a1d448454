#pragma once
// The instruction records of one script unit: made one at a time while compiling, never moved
// (bound instructions point at each other) and freed all at once.

#include "diBulkMemory.h"
#include "diCode.h"

#include <cstddef>
#include <new>
#include <vector>

class TdiCodePool {
public:
    TdiCodePool() = default;
    ~TdiCodePool() { Clear(); }
    TdiCodePool(const TdiCodePool &) = delete;
    TdiCodePool &operator=(const TdiCodePool &) = delete;

    // A new zero-filled record.
    TSimplifiedCode *Add()
    {
        if (m_used == kPerChunk || m_chunks.empty())
            NewChunk();
        return new (m_chunks.back() + m_used++) TSimplifiedCode();
    }
    void Clear();

private:
    static constexpr std::size_t kPerChunk = dibulk::kChunkSize / sizeof(TSimplifiedCode);
    void NewChunk();

    std::vector<TSimplifiedCode *> m_chunks;
    std::size_t m_used = 0; // records made in the last chunk
};
