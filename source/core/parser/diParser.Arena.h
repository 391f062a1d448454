#pragma once
// The memory of one parser's tree.
//
// A check of a large unit makes hundreds of thousands of nodes, and the tree is dropped as a
// whole once the code is made. Nodes (and the child lists that outgrow a node) are bumped out
// of bulk chunks, and dropping the tree hands the chunks back in one go: no node is visited,
// and the next check, in this parser or another, bumps through the same warm memory.

#include <cstddef>
#include <vector>

class TNodeArena {
public:
    TNodeArena() = default;
    ~TNodeArena() { Release(); }
    TNodeArena(const TNodeArena &) = delete;
    TNodeArena &operator=(const TNodeArena &) = delete;

    // bytes of storage aligned for any record; valid until Release.
    void *Take(std::size_t bytes)
    {
        bytes = (bytes + kAlign - 1) & ~(kAlign - 1);
        if (std::size_t(m_end - m_next) < bytes)
            return TakeSlow(bytes);
        void *block = m_next;
        m_next += bytes;
        return block;
    }
    // Ends everything taken from the arena: its chunks go back to the shared pool.
    void Release();

private:
    static constexpr std::size_t kAlign = alignof(std::max_align_t);
    void *TakeSlow(std::size_t bytes);

    std::vector<void *> m_chunks;
    std::vector<void *> m_large; // blocks too large for a chunk
    std::byte *m_next = nullptr;
    std::byte *m_end = nullptr;
};
