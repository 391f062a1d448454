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

// The positions one name holds in a list, ascending. Nearly every name is held once, so one
// position is kept inline and a heap block is made only for the second.
class TdiPositions {
public:
    bool empty() const { return m_many.empty() && m_one < 0; }
    std::size_t size() const { return m_many.empty() ? (m_one < 0 ? 0 : 1) : m_many.size(); }
    const int *begin() const { return m_many.empty() ? &m_one : m_many.data(); }
    const int *end() const { return begin() + size(); }
    int front() const { return *begin(); }
    int back() const { return *(end() - 1); }
    int operator[](std::size_t i) const { return begin()[i]; }

    // Keeps the positions ascending.
    void Insert(int position)
    {
        if (empty()) {
            m_one = position;
            return;
        }
        if (m_many.empty())
            m_many.push_back(m_one);
        m_many.insert(std::lower_bound(m_many.begin(), m_many.end(), position), position);
    }
    void Erase(int position)
    {
        if (m_many.empty()) {
            if (m_one == position)
                m_one = -1;
            return;
        }
        m_many.erase(std::remove(m_many.begin(), m_many.end(), position), m_many.end());
        if (m_many.size() == 1) {
            m_one = m_many.front();
            m_many.clear();
            m_many.shrink_to_fit();
        } else if (m_many.empty()) {
            m_one = -1;
        }
    }

private:
    int m_one = -1;
    std::vector<int> m_many; // empty while there is at most one position
};

// Folded name -> positions (ascending) in one ordered list. Open addressing with the full hash
// kept in each slot, so a probe compares names only when the hashes agree.
class TdiNameIndex {
public:
    static std::size_t Hash(QStringView name) { return TdiFoldedNameHash()(name); }

    void Clear()
    {
        m_slots.clear();
        m_entries.clear();
    }

    // Positions may come in any order; each name keeps its own ascending.
    void Add(const QString &name, int position) { PositionsFor(name).Insert(position); }

    // Moves one position from the old name to the new one (a rename).
    void Rename(const QString &oldName, const QString &newName, int position)
    {
        if (TdiPositions *old = FindEntry(oldName, Hash(oldName)))
            old->Erase(position);
        PositionsFor(newName).Insert(position);
    }

    // The positions holding that name, ascending; nullptr when none.
    const TdiPositions *Find(QStringView name) const { return Find(name, Hash(name)); }
    const TdiPositions *Find(QStringView name, std::size_t hash) const
    {
        const TdiPositions *p = const_cast<TdiNameIndex *>(this)->FindEntry(name, hash);
        return p && !p->empty() ? p : nullptr;
    }

    int First(QStringView name) const
    {
        const TdiPositions *p = Find(name);
        return p ? p->front() : -1;
    }

    int Last(QStringView name) const
    {
        const TdiPositions *p = Find(name);
        return p ? p->back() : -1;
    }

private:
    struct Slot {
        std::size_t hash = 0;
        int entry = -1; // -1: empty
    };
    struct Entry {
        QString name;
        TdiPositions positions;
    };

    TdiPositions &PositionsFor(const QString &name)
    {
        const std::size_t h = Hash(name);
        if (TdiPositions *found = FindEntry(name, h))
            return *found;
        if ((m_entries.size() + 1) * 2 > m_slots.size())
            Grow();
        m_entries.push_back(Entry{name, {}});
        Place(h, int(m_entries.size() - 1));
        return m_entries.back().positions;
    }

    // The entry of that name, also when its positions became empty.
    TdiPositions *FindEntry(QStringView name, std::size_t h)
    {
        if (m_slots.empty())
            return nullptr;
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
        m_slots.assign(old.empty() ? 8 : old.size() * 2, Slot{});
        for (const Slot &s : old) {
            if (s.entry >= 0)
                Place(s.hash, s.entry);
        }
    }

    std::vector<Slot> m_slots; // size 0 or a power of two, at most half full
    std::vector<Entry> m_entries;
};
