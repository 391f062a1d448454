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
#include <unordered_map>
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
    using is_transparent = void;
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

struct TdiFoldedNameEqual {
    using is_transparent = void;
    bool operator()(QStringView a, QStringView b) const noexcept { return SameName(a, b); }
};

// Folded name -> positions (ascending) in one ordered list.
class TdiNameIndex {
public:
    void Clear() { m_map.clear(); }

    // Positions must be added in ascending order (append order of the list).
    void Add(const QString &name, int position) { m_map[name].push_back(position); }

    // Moves one position from the old name to the new one (a rename).
    void Rename(const QString &oldName, const QString &newName, int position)
    {
        auto it = m_map.find(QStringView(oldName));
        if (it != m_map.end()) {
            auto &positions = it->second;
            positions.erase(std::remove(positions.begin(), positions.end(), position), positions.end());
            if (positions.empty())
                m_map.erase(it);
        }
        auto &target = m_map[newName];
        target.insert(std::lower_bound(target.begin(), target.end(), position), position);
    }

    // The positions holding that name, ascending; nullptr when none.
    const std::vector<int> *Find(QStringView name) const
    {
        auto it = m_map.find(name);
        return it == m_map.end() ? nullptr : &it->second;
    }

    int First(QStringView name) const
    {
        const std::vector<int> *p = Find(name);
        return p ? p->front() : -1;
    }

    int Last(QStringView name) const
    {
        const std::vector<int> *p = Find(name);
        return p ? p->back() : -1;
    }

private:
    std::unordered_map<QString, std::vector<int>, TdiFoldedNameHash, TdiFoldedNameEqual> m_map;
};
