// Instruction records in chunks of the compiler's bulk memory.

#include "diCodePool.h"

// Grows and empties the store of instruction records chunk by chunk.
static_assert(alignof(TSimplifiedCode) <= alignof(std::max_align_t));

void TdiCodePool::NewChunk()
{
    // Reserving first keeps push_back from throwing and losing the chunk just taken.
    m_chunks.reserve(m_chunks.size() + 1);
    m_chunks.push_back(static_cast<TSimplifiedCode *>(dibulk::TakeChunk()));
    m_used = 0;
}

void TdiCodePool::Clear()
{
    for (std::size_t c = 0; c < m_chunks.size(); ++c) {
        // Only the last chunk may be partly filled.
        const std::size_t made = c + 1 == m_chunks.size() ? m_used : kPerChunk;
        for (std::size_t i = 0; i < made; ++i)
            m_chunks[c][i].~TSimplifiedCode();
        dibulk::GiveChunk(m_chunks[c]);
    }
    m_chunks.clear();
    m_used = 0;
}
