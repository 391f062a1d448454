// Bump allocation of a parser's tree out of bulk chunks.

#include "diParser.Arena.h"

#include "diBulkMemory.h"

#include <cstdlib>
#include <new>

namespace {

// A block larger than this is taken from the heap: a chunk would waste too much of itself.
constexpr std::size_t kLargeBlock = dibulk::kChunkSize / 4;

} // namespace

void *TNodeArena::TakeSlow(std::size_t bytes)
{
    if (bytes > kLargeBlock) {
        void *block = std::aligned_alloc(kAlign, bytes);
        if (!block)
            throw std::bad_alloc();
        m_large.push_back(block);
        return block;
    }
    m_chunks.reserve(m_chunks.size() + 1);
    auto *chunk = static_cast<std::byte *>(dibulk::TakeChunk());
    m_chunks.push_back(chunk);
    m_next = chunk + bytes;
    m_end = chunk + dibulk::kChunkSize;
    return chunk;
}

void TNodeArena::Release()
{
    dibulk::GiveChunks(m_chunks.data(), m_chunks.size());
    m_chunks.clear();
    for (void *block : m_large)
        std::free(block);
    m_large.clear();
    m_next = m_end = nullptr;
}
