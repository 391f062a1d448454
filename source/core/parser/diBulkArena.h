#pragma once
// Bump memory for records that end together: a parser's tree, or the short-lived records of
// one compile (labels, their pending references and names, lookup tables).
//
// A check or compile of a large unit makes such records by the hundred thousand. One heap block
// each would cost an allocation apiece and, in a fresh process, a page fault for every few
// dozen. They are bumped out of chunks of the bulk memory instead, and Release hands the chunks
// back in one go without visiting a record: the next user, in this thread or another, bumps
// through the same warm memory.

#include <cstddef>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

class TBulkArena {
public:
    TBulkArena() = default;
    ~TBulkArena() { Release(); }
    TBulkArena(const TBulkArena &) = delete;
    TBulkArena &operator=(const TBulkArena &) = delete;

    // Uninitialised storage that lives until Release. align must be a power of two no greater
    // than that of std::max_align_t.
    void *Allocate(std::size_t size, std::size_t align = alignof(std::max_align_t))
    {
        const std::size_t pad = (align - reinterpret_cast<std::size_t>(m_next)) & (align - 1);
        if (pad + size <= std::size_t(m_end - m_next)) {
            void *p = m_next + pad;
            m_next += pad + size;
            return p;
        }
        return AllocateSlow(size);
    }

    // A record that needs no destructor: the arena never runs one.
    template <typename T, typename... Args>
    T *Make(Args &&...args)
    {
        static_assert(std::is_trivially_destructible_v<T>);
        return new (Allocate(sizeof(T), alignof(T))) T{std::forward<Args>(args)...};
    }

    template <typename T>
    T *MakeArray(std::size_t count)
    {
        static_assert(std::is_trivially_destructible_v<T> && std::is_trivially_default_constructible_v<T>);
        return static_cast<T *>(Allocate(sizeof(T) * count, alignof(T)));
    }

    // Ends everything allocated since the last Release: the chunks go back to the shared pool.
    void Release();

private:
    void *AllocateSlow(std::size_t size);
    void *HeapBlock(std::size_t size);

    std::vector<void *> m_chunks; // from the bulk pool
    std::vector<void *> m_large;  // blocks too large for a chunk, and the first block, from the heap
    bool m_first = false;         // the first block was taken since the last Release
    std::byte *m_next = nullptr;
    std::byte *m_end = nullptr;
};
