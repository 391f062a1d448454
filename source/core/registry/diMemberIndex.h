#pragma once
// The name index of one member list: which positions of the list hold a member of a name.
//
// A registry holds tens of thousands of members, each indexed once, so the index keeps no names
// of its own: a slot holds the low half of the name's hash and one position, and the name is
// read from the member at that position when the hashes agree. A name held at several positions
// takes several slots. Each position is indexed at most once, so a position is enough to find
// its slot again (for a rename).
//
// Empty names are not indexed: every member starts out unnamed and is named just after it is
// added, and a hundred positions piled on one name would make each add walk past all of them.
// The list finds its unnamed members by a scan instead.

#include "diNameIndex.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class TdiMemberIndex {
public:
    static std::size_t Hash(QStringView name) { return TdiNameIndex::Hash(name); }

    void Clear()
    {
        m_slots.clear();
        m_slots.shrink_to_fit();
        m_used = 0;
    }

    void Add(QStringView name, int position)
    {
        if (!name.isEmpty())
            Insert(std::uint32_t(Hash(name)), position);
    }

    // The position now holds a member named newName instead of oldName.
    void Rename(QStringView oldName, QStringView newName, int position)
    {
        if (!oldName.isEmpty())
            Erase(std::uint32_t(Hash(oldName)), position);
        Add(newName, position);
    }

    // The position no longer holds a member named name (it left the list).
    void Remove(QStringView name, int position)
    {
        if (!name.isEmpty())
            Erase(std::uint32_t(Hash(name)), position);
    }

    // The highest position below limit whose member (read through nameAt) is named name and
    // satisfies pred; -1 when none. name must not be empty.
    template <typename NameAt, typename Pred>
    int Last(QStringView name, std::size_t hash, int limit, const NameAt &nameAt, const Pred &pred) const
    {
        if (m_slots.empty())
            return -1;
        const std::uint32_t h = std::uint32_t(hash);
        const std::size_t mask = m_slots.size() - 1;
        int best = -1;
        for (std::size_t i = h & mask;; i = (i + 1) & mask) {
            const Slot &slot = m_slots[i];
            if (slot.position == kEmpty)
                return best;
            if (slot.hash == h && slot.position > best && slot.position < limit &&
                SameName(nameAt(slot.position), name) && pred(slot.position))
                best = slot.position;
        }
    }

private:
    static constexpr int kEmpty = -1;
    static constexpr int kErased = -2; // keeps probe chains through it unbroken

    struct Slot {
        std::uint32_t hash = 0;
        int position = kEmpty;
    };

    void Insert(std::uint32_t h, int position)
    {
        if ((m_used + 1) * 2 > m_slots.size())
            Rehash();
        Place(h, position);
        ++m_used;
    }

    void Erase(std::uint32_t h, int position)
    {
        if (m_slots.empty())
            return;
        const std::size_t mask = m_slots.size() - 1;
        for (std::size_t i = h & mask;; i = (i + 1) & mask) {
            Slot &slot = m_slots[i];
            if (slot.position == kEmpty)
                return;
            if (slot.position == position) {
                slot.position = kErased; // still counted in m_used until the next rehash
                return;
            }
        }
    }

    void Place(std::uint32_t h, int position)
    {
        const std::size_t mask = m_slots.size() - 1;
        std::size_t i = h & mask;
        while (m_slots[i].position != kEmpty)
            i = (i + 1) & mask;
        m_slots[i] = Slot{h, position};
    }

    // Drops erased slots, and doubles the table when the live ones fill half of it.
    void Rehash()
    {
        std::vector<Slot> old = std::move(m_slots);
        std::size_t live = 0;
        for (const Slot &s : old)
            live += s.position >= 0;
        std::size_t size = 8;
        while ((live + 1) * 2 > size)
            size *= 2;
        m_slots.assign(size, Slot{});
        for (const Slot &s : old) {
            if (s.position >= 0)
                Place(s.hash, s.position);
        }
        m_used = live;
    }

    std::vector<Slot> m_slots; // size 0 or a power of two; live and erased slots at most half
    std::size_t m_used = 0;    // live and erased slots
};
