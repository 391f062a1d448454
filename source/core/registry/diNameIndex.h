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
#include <cstdint>
#include <memory>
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

// Hash and equality of names as keys of standard containers; a QStringView finds a QString key.
struct TdiNameKeyHash {
    using is_transparent = void;
    std::size_t operator()(QStringView name) const noexcept { return TdiFoldedNameHash()(name); }
    std::size_t operator()(const QString &name) const noexcept { return TdiFoldedNameHash()(name); }
};
struct TdiSameNameKey {
    using is_transparent = void;
    bool operator()(QStringView a, QStringView b) const noexcept { return SameName(a, b); }
    bool operator()(const QString &a, QStringView b) const noexcept { return SameName(a, b); }
    bool operator()(QStringView a, const QString &b) const noexcept { return SameName(a, b); }
    bool operator()(const QString &a, const QString &b) const noexcept { return SameName(a, b); }
};

// The positions one name holds in a list, ascending. Nearly every name is held once, so one
// position is kept inline and a heap block is made only for the second; the entry stays small,
// as a registry holds tens of thousands of them.
class TdiPositions {
public:
    TdiPositions() = default;
    TdiPositions(TdiPositions &&) noexcept = default;
    TdiPositions &operator=(TdiPositions &&) noexcept = default;
    TdiPositions(const TdiPositions &other) : m_one(other.m_one)
    {
        if (other.m_more)
            m_more = std::make_unique<std::vector<int>>(*other.m_more);
    }
    TdiPositions &operator=(const TdiPositions &other)
    {
        if (this != &other)
            *this = TdiPositions(other);
        return *this;
    }

    bool empty() const { return Many().empty() && m_one < 0; }
    std::size_t size() const { return Many().empty() ? (m_one < 0 ? 0 : 1) : Many().size(); }
    const int *begin() const { return Many().empty() ? &m_one : Many().data(); }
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
        if (!m_more)
            m_more = std::make_unique<std::vector<int>>();
        std::vector<int> &many = *m_more;
        if (many.empty())
            many.push_back(m_one);
        many.insert(std::lower_bound(many.begin(), many.end(), position), position);
    }
    void Erase(int position)
    {
        if (Many().empty()) {
            if (m_one == position)
                m_one = -1;
            return;
        }
        std::vector<int> &many = *m_more;
        many.erase(std::remove(many.begin(), many.end(), position), many.end());
        if (many.size() == 1) {
            m_one = many.front();
            m_more.reset();
        } else if (many.empty()) {
            m_one = -1;
            m_more.reset();
        }
    }

private:
    const std::vector<int> &Many() const
    {
        static const std::vector<int> none;
        return m_more ? *m_more : none;
    }

    int m_one = -1;
    std::unique_ptr<std::vector<int>> m_more; // null while there is at most one position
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

    // The position no longer holds that name (its item left the list).
    void Remove(QStringView name, int position)
    {
        if (TdiPositions *positions = FindEntry(name, Hash(name)))
            positions->Erase(position);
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
    // The low half of the hash is kept, which is all a probe needs to skip most names.
    struct Slot {
        std::uint32_t hash = 0;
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
            if (slot.hash == std::uint32_t(h) && SameName(m_entries[std::size_t(slot.entry)].name, name))
                return &m_entries[std::size_t(slot.entry)].positions;
        }
    }

    void Place(std::size_t h, int entry)
    {
        const std::size_t mask = m_slots.size() - 1;
        std::size_t i = h & mask;
        while (m_slots[i].entry >= 0)
            i = (i + 1) & mask;
        m_slots[i] = Slot{std::uint32_t(h), entry};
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
