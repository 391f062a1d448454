// Compile records in chunks of the bulk memory.

#include "diCompileArena.h"

#include "diBulkMemory.h"

#include <cstdlib>

void *TdiCompileArena::AllocateSlow(std::size_t size)
{
    if (size > dibulk::kChunkSize) {
        m_large.reserve(m_large.size() + 1);
        void *block = std::malloc(size);
        if (!block)
            throw std::bad_alloc();
        m_large.push_back(block);
        return block;
    }
    m_chunks.reserve(m_chunks.size() + 1);
    auto *chunk = static_cast<std::byte *>(dibulk::TakeChunk());
    m_chunks.push_back(chunk);
    // A large request gets a chunk of its own; the current one keeps serving small ones.
    if (size > dibulk::kChunkSize / 4 && m_next)
        return chunk;
    m_next = chunk + size; // a chunk is aligned for any record
    m_end = chunk + dibulk::kChunkSize;
    return chunk;
}

void TdiCompileArena::Release()
{
    for (void *chunk : m_chunks)
        dibulk::GiveChunk(chunk);
    for (void *block : m_large)
        std::free(block);
    m_chunks.clear();
    m_large.clear();
    m_next = nullptr;
    m_end = nullptr;
}
