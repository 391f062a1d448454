#pragma once
// Memory for the short-lived records of one compile (labels, their pending references and
// names, lookup tables): bumped out of chunks of the bulk memory and freed all at once when
// the compile is done.
//
// A compile of a large unit makes such records by the ten thousand. One heap block each would
// cost an allocation apiece and, in a fresh process, a page fault for every few dozen; chunks
// come back from the shared pool already touched once a unit has been compiled.

#include <cstddef>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

class TdiCompileArena {
public:
    TdiCompileArena() = default;
    ~TdiCompileArena() { Release(); }
    TdiCompileArena(const TdiCompileArena &) = delete;
    TdiCompileArena &operator=(const TdiCompileArena &) = delete;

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

    // Frees everything made since the last Release.
    void Release();

private:
    void *AllocateSlow(std::size_t size);

    std::vector<void *> m_chunks; // from the bulk pool
    std::vector<void *> m_large;  // requests larger than a chunk's share, from the heap
    std::byte *m_next = nullptr;
    std::byte *m_end = nullptr;
};
