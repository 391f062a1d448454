// Bump allocation out of bulk chunks.

#include "diBulkArena.h"

#include "diBulkMemory.h"

#include <cstdlib>

namespace {

// A block larger than this is taken from the heap: a chunk would waste too much of itself.
constexpr std::size_t kLargeBlock = dibulk::kChunkSize / 4;
constexpr std::size_t kAlign = alignof(std::max_align_t);

} // namespace

void *TBulkArena::AllocateSlow(std::size_t size)
{
    if (size > kLargeBlock) {
        m_large.reserve(m_large.size() + 1);
        void *block = std::aligned_alloc(kAlign, (size + kAlign - 1) & ~(kAlign - 1));
        if (!block)
            throw std::bad_alloc();
        m_large.push_back(block);
        return block;
    }
    m_chunks.reserve(m_chunks.size() + 1);
    auto *chunk = static_cast<std::byte *>(dibulk::TakeChunk());
    m_chunks.push_back(chunk);
    m_next = chunk + size; // a chunk is aligned for any record
    m_end = chunk + dibulk::kChunkSize;
    return chunk;
}

void TBulkArena::Release()
{
    dibulk::GiveChunks(m_chunks.data(), m_chunks.size());
    m_chunks.clear();
    for (void *block : m_large)
        std::free(block);
    m_large.clear();
    m_next = m_end = nullptr;
}
