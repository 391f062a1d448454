#pragma once
// An ordered list that owns its items and finds them by name.
//
// Items live in their own heap blocks, so an item never moves while the list grows: the
// compiler and bound instructions keep plain pointers to classes, methods and properties while
// a compile registers further classes on demand. The name index is kept up to date on append,
// rename and the removal of the last item, and rebuilt lazily after any other removal.
//
// T must offer `const QString &Name() const` and derive from TdiListItem, where the list keeps
// each item's position so that asking for it costs nothing.

#include "diNameIndex.h"

#include <System.SysUtils.h>

#include <algorithm>
#include <memory>
#include <vector>

// The position an owned list keeps in each of its items.
class TdiListItem {
private:
    template <typename T>
    friend class TdiOwnedList;
    template <typename T, typename Owner>
    friend class TdiMemberList;
    int m_listPosition = -1;
};

template <typename T>
class TdiOwnedList {
public:
    int Count() const { return int(m_items.size()); }

    // Raises EListError for a position outside the list.
    T *Items(int index) const
    {
        CheckListIndex(index, Count());
        return m_items[std::size_t(index)].get();
    }
    T *At(int index) const { return m_items[std::size_t(index)].get(); } // unchecked

    T *Append(std::unique_ptr<T> item)
    {
        T *raw = item.get();
        static_cast<TdiListItem *>(raw)->m_listPosition = Count();
        m_items.push_back(std::move(item));
        if (!m_dirty)
            m_index.Add(raw->Name(), Count() - 1);
        return raw;
    }

    // Frees the item; nothing happens when it is not in the list.
    void Remove(const T *item)
    {
        int pos = PositionOf(item);
        if (pos < 0)
            return;
        std::unique_ptr<T> doomed = std::move(m_items[std::size_t(pos)]);
        m_items.erase(m_items.begin() + pos);
        // The last item leaving moves no position: the index only forgets it. Lists are mostly
        // emptied from the end, and a rebuild for each removal would make that quadratic.
        if (pos == Count() && !m_dirty)
            m_index.Remove(doomed->Name(), pos);
        else
            m_dirty = true;
        for (int i = pos; i < Count(); ++i)
            static_cast<TdiListItem *>(m_items[std::size_t(i)].get())->m_listPosition = i;
        doomed.reset();
    }

    void Clear()
    {
        // Free from the last to the first, the reverse of creation.
        while (!m_items.empty()) {
            std::unique_ptr<T> doomed = std::move(m_items.back());
            m_items.pop_back();
            doomed.reset();
        }
        m_index.Clear();
        m_dirty = false;
    }

    int PositionOf(const T *item) const
    {
        if (!item)
            return -1;
        const int pos = static_cast<const TdiListItem *>(item)->m_listPosition;
        return pos >= 0 && pos < Count() && m_items[std::size_t(pos)].get() == item ? pos : -1;
    }

    // An item's name changed from oldName: the index follows at once. An item not (yet) in the
    // list is not indexed: Append takes the name it has then.
    void Renamed(const T *item, const QString &oldName)
    {
        if (m_dirty)
            return;
        const int pos = PositionOf(item);
        if (pos >= 0)
            m_index.Rename(oldName, item->Name(), pos);
    }
    // Names changed or items were removed: the index is rebuilt on the next lookup.
    void NameChanged() { m_dirty = true; }

    int FirstIndexOf(QStringView name) const { return Index().First(name); }
    int LastIndexOf(QStringView name) const { return Index().Last(name); }
    // Positions with that name, ascending; nullptr when none.
    const TdiPositions *PositionsOf(QStringView name) const { return Index().Find(name); }

    // The position of an item named name, trying index first and then outward from it: index - 1
    // and index + 1, index - 2 and index + 2, ...; when both of one step match, the higher
    // position wins. -1 when no item has that name. This is how code compiled against another
    // registry finds its classes and members again when positions moved.
    int FindNear(int index, QStringView name) const
    {
        const int count = Count();
        auto matches = [&](int i) { return i >= 0 && i < count && SameName(m_items[std::size_t(i)]->Name(), name); };
        if (matches(index))
            return index;
        const auto *positions = PositionsOf(name);
        if (!positions)
            return -1;
        // The nearest of the items of that name, without walking the distance: a stored image
        // may name any position at all.
        int best = -1;
        long long bestDistance = 0;
        for (const int at : *positions) {
            const long long distance = at > index ? (long long)at - index : (long long)index - at;
            if (best < 0 || distance < bestDistance || (distance == bestDistance && at > best)) {
                best = at;
                bestDistance = distance;
            }
        }
        return best;
    }

    // The newest item of that name that also satisfies pred; nullptr when none.
    template <typename Pred>
    T *LastWhere(QStringView name, Pred &&pred) const
    {
        if (const TdiPositions *positions = PositionsOf(name)) {
            for (const int *it = positions->end(); it != positions->begin();) {
                --it;
                if (pred(*m_items[std::size_t(*it)]))
                    return m_items[std::size_t(*it)].get();
            }
        }
        return nullptr;
    }

    auto begin() const { return m_items.begin(); }
    auto end() const { return m_items.end(); }

private:
    const TdiNameIndex &Index() const
    {
        if (m_dirty) {
            m_index.Clear();
            for (std::size_t i = 0; i < m_items.size(); ++i)
                m_index.Add(m_items[i]->Name(), int(i));
            m_dirty = false;
        }
        return m_index;
    }

    std::vector<std::unique_ptr<T>> m_items;
    mutable TdiNameIndex m_index;
    mutable bool m_dirty = false;
};
