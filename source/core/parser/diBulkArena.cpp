// Bump allocation out of bulk chunks.

#include "diBulkArena.h"

#include "diBulkMemory.h"

#include <cstdlib>

namespace {

// A block larger than this is taken from the heap: a chunk would waste too much of itself.
constexpr std::size_t kLargeBlock = dibulk::kChunkSize / 4;
constexpr std::size_t kAlign = alignof(std::max_align_t);
// An arena's first records come from a block of the heap this large: a short script's records
// then share pages the process has touched already instead of taking the first page of a chunk
// each (a fresh page costs a fault). Larger work goes on to chunks.
constexpr std::size_t kFirstBlock = 4096;

} // namespace

void *TBulkArena::HeapBlock(std::size_t size)
{
    m_large.reserve(m_large.size() + 1);
    void *block = std::aligned_alloc(kAlign, (size + kAlign - 1) & ~(kAlign - 1));
    if (!block)
        throw std::bad_alloc();
    m_large.push_back(block);
    return block;
}

void *TBulkArena::AllocateSlow(std::size_t size)
{
    if (size > kLargeBlock)
        return HeapBlock(size);
    if (m_chunks.empty() && !m_first && size <= kFirstBlock) {
        auto *block = static_cast<std::byte *>(HeapBlock(kFirstBlock));
        m_first = true;
        m_next = block + size; // aligned for any record
        m_end = block + kFirstBlock;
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
    m_first = false;
    m_next = m_end = nullptr;
}
