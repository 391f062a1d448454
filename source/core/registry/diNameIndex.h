#pragma once
// Name lookups of the class registry and the symbol tables.
//
// Script names compare ignoring the case of the letters a to z only; every other character
// compares by code. The compiler looks names up all the time, so each ordered list keeps a
// hash index beside it: folded name -> positions in the list, ascending. The hash and the
// comparison fold on the fly, so a lookup allocates nothing.

#include <QString>
#include <QStringView>

#include <algorithm>
#include <cstddef>
#include <vector>

inline char16_t FoldNameChar(char16_t c) noexcept
{
    return (c >= u'A' && c <= u'Z') ? char16_t(c + (u'a' - u'A')) : c;
}

// True when the two names are equal ignoring ASCII case (the same rule as SameText).
inline bool SameName(QStringView a, QStringView b) noexcept
{
    if (a.size() != b.size())
        return false;
    const QChar *pa = a.data();
    const QChar *pb = b.data();
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (FoldNameChar(pa[i].unicode()) != FoldNameChar(pb[i].unicode()))
            return false;
    }
    return true;
}

struct TdiFoldedNameHash {
    std::size_t operator()(QStringView s) const noexcept
    {
        // FNV-1a over the folded UTF-16 units.
        std::size_t h = 1469598103934665603ull;
        const QChar *p = s.data();
        for (qsizetype i = 0; i < s.size(); ++i) {
            h ^= FoldNameChar(p[i].unicode());
            h *= 1099511628211ull;
        }
        return h;
    }
};

// Folded name -> positions (ascending) in one ordered list. Open addressing with the full hash
// kept in each slot, so a probe compares names only when the hashes agree.
class TdiNameIndex {
public:
    void Clear()
    {
        m_slots.clear();
        m_entries.clear();
    }

    // Positions must be added in ascending order (append order of the list).
    void Add(const QString &name, int position) { PositionsFor(name).push_back(position); }

    // Moves one position from the old name to the new one (a rename).
    void Rename(const QString &oldName, const QString &newName, int position)
    {
        if (std::vector<int> *old = FindMutable(oldName))
            old->erase(std::remove(old->begin(), old->end(), position), old->end());
        std::vector<int> &target = PositionsFor(newName);
        target.insert(std::lower_bound(target.begin(), target.end(), position), position);
    }

    // The positions holding that name, ascending; nullptr when none.
    const std::vector<int> *Find(QStringView name) const { return const_cast<TdiNameIndex *>(this)->FindMutable(name); }

    int First(QStringView name) const
    {
        const std::vector<int> *p = Find(name);
        return p && !p->empty() ? p->front() : -1;
    }

    int Last(QStringView name) const
    {
        const std::vector<int> *p = Find(name);
        return p && !p->empty() ? p->back() : -1;
    }

private:
    struct Slot {
        std::size_t hash = 0;
        int entry = -1; // -1: empty
    };
    struct Entry {
        QString name;
        std::vector<int> positions;
    };

    // Null also for a name whose positions were all renamed away.
    std::vector<int> *FindMutable(QStringView name)
    {
        std::vector<int> *positions = FindEntry(name);
        return positions && !positions->empty() ? positions : nullptr;
    }

    std::vector<int> &PositionsFor(const QString &name)
    {
        if (std::vector<int> *found = FindEntry(name))
            return *found;
        if ((m_entries.size() + 1) * 2 > m_slots.size())
            Grow();
        m_entries.push_back(Entry{name, {}});
        Place(TdiFoldedNameHash()(name), int(m_entries.size() - 1));
        return m_entries.back().positions;
    }

    // The entry of that name, also when its positions became empty.
    std::vector<int> *FindEntry(QStringView name)
    {
        if (m_slots.empty())
            return nullptr;
        const std::size_t h = TdiFoldedNameHash()(name);
        const std::size_t mask = m_slots.size() - 1;
        for (std::size_t i = h & mask;; i = (i + 1) & mask) {
            const Slot &slot = m_slots[i];
            if (slot.entry < 0)
                return nullptr;
            if (slot.hash == h && SameName(m_entries[std::size_t(slot.entry)].name, name))
                return &m_entries[std::size_t(slot.entry)].positions;
        }
    }

    void Place(std::size_t h, int entry)
    {
        const std::size_t mask = m_slots.size() - 1;
        std::size_t i = h & mask;
        while (m_slots[i].entry >= 0)
            i = (i + 1) & mask;
        m_slots[i] = Slot{h, entry};
    }

    void Grow()
    {
        std::vector<Slot> old = std::move(m_slots);
        m_slots.assign(old.empty() ? 16 : old.size() * 2, Slot{});
        for (const Slot &s : old) {
            if (s.entry >= 0)
                Place(s.hash, s.entry);
        }
    }

    std::vector<Slot> m_slots; // size 0 or a power of two, at most half full
    std::vector<Entry> m_entries;
};
