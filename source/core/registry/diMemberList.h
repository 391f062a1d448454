#pragma once
// The member list of one registry class: its methods or its properties.
//
// A class holds its ancestor's members at the front of its own list, as copies made when the
// ancestor was linked. A runtime registers hundreds of classes that each inherit hundreds of
// members and asks for few of them, so the copies are made late: until a class is asked for an
// inherited member (by position, by name or by walking the list), its slot borrows the member
// it came from. Asked for, the slot gets the copy that linking would have made, and from then on
// it is the class's own. What a caller sees is the same as with copies made at once.
//
// A borrowed member must not change or go away while it is borrowed: before a member is
// redefined or renamed, HandDown gives every list that borrows it its copy first; before members
// are removed or cleared, every list that inherits from this one takes all its copies.
//
// Owner supplies NewItem() (an empty member of this list), MemberNameChanged(name) and
// AllMemberNamesChanged() (told after the members of a name, or all of them, changed), and T
// supplies Assign (the copy), Name() and LibContext() / SetLibContext() (the copy is stamped
// with the list's).

#include "diMemberIndex.h"
#include "diOwnedList.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

// Goes up whenever a member list of any registry changes (a member added, removed or renamed, or
// about to be redefined), so that caches of member lookups know when to forget their answers.
inline std::atomic<std::uint64_t> g_diMemberGeneration{0};
inline std::uint64_t MemberGeneration() { return g_diMemberGeneration.load(std::memory_order_relaxed); }
inline void MembersChanged() { g_diMemberGeneration.fetch_add(1, std::memory_order_relaxed); }

template <typename T, typename Owner>
class TdiMemberList {
public:
    // Which of the ancestor's members a descendant inherits.
    using InheritsFn = bool (*)(const T &);

    explicit TdiMemberList(Owner *owner) : m_owner(owner) {}
    ~TdiMemberList()
    {
        Clear();
        Unlink();
    }
    TdiMemberList(const TdiMemberList &) = delete;
    TdiMemberList &operator=(const TdiMemberList &) = delete;

    int Count() const { return int(m_slots.size()); }

    T *Items(int index) const
    {
        CheckListIndex(index, Count());
        return At(index);
    }
    // Unchecked; an inherited member becomes the class's own copy here.
    T *At(int index) const
    {
        const std::uintptr_t slot = m_slots[std::size_t(index)];
        return IsBorrowed(slot) ? Materialize(index) : reinterpret_cast<T *>(slot);
    }

    T *Append(std::unique_ptr<T> item)
    {
        MembersChanged();
        T *raw = item.release();
        static_cast<TdiListItem *>(raw)->m_listPosition = Count();
        m_slots.push_back(reinterpret_cast<std::uintptr_t>(raw));
        if (!m_dirty)
            m_index.Add(raw->Name(), Count() - 1);
        if (!raw->Name().isEmpty())
            m_owner->MemberNameChanged(raw->Name());
        return raw;
    }

    // Frees the item; nothing happens when it is not in the list.
    void Remove(const T *item)
    {
        MembersChanged();
        const int pos = PositionOf(item);
        if (pos < 0)
            return;
        // Positions move: nothing may borrow from this list or be borrowed by it any more.
        DetachHeirs();
        TakeAllCopies();
        m_slots.erase(m_slots.begin() + pos);
        // The last member leaving moves no position: the index only forgets it.
        if (pos == Count() && !m_dirty)
            m_index.Remove(item->Name(), pos);
        else
            m_dirty = true;
        for (int i = pos; i < Count(); ++i)
            Position(reinterpret_cast<T *>(m_slots[std::size_t(i)])) = i;
        m_owner->MemberNameChanged(item->Name());
        delete item;
    }

    // Frees those of items that are in the list, in one pass: removed one by one, each would move
    // the positions of every member after it, which made a unit of many routines slow to close.
    void RemoveEach(std::span<T *const> items)
    {
        MembersChanged();
        std::vector<bool> gone(m_slots.size());
        std::vector<T *> doomed;
        int lowest = Count();
        for (T *item : items) {
            const int pos = PositionOf(item);
            if (pos < 0 || gone[std::size_t(pos)])
                continue;
            gone[std::size_t(pos)] = true;
            doomed.push_back(item);
            lowest = std::min(lowest, pos);
        }
        if (doomed.empty())
            return;
        if (doomed.size() == 1) {
            Remove(doomed.front());
            return;
        }
        DetachHeirs();
        TakeAllCopies();
        const int count = Count();
        // Members leaving from the end move no position: the index only forgets them.
        const bool tail = !m_dirty && int(doomed.size()) == count - lowest;
        int kept = lowest;
        for (int i = lowest; i < count; ++i) {
            const std::uintptr_t slot = m_slots[std::size_t(i)];
            if (gone[std::size_t(i)]) {
                if (tail)
                    m_index.Remove(Peek(i)->Name(), i);
                continue;
            }
            m_slots[std::size_t(kept)] = slot;
            if (slot)
                Position(reinterpret_cast<T *>(slot)) = kept;
            ++kept;
        }
        m_slots.resize(std::size_t(kept));
        if (!tail)
            m_dirty = true;
        // Told once: a name per member would be remembered by the registry for good.
        m_owner->AllMemberNamesChanged();
        for (auto it = doomed.rbegin(); it != doomed.rend(); ++it)
            delete *it;
    }

    void Clear()
    {
        MembersChanged();
        DetachHeirs();
        Unlink();
        // Free from the last to the first, the reverse of creation.
        while (!m_slots.empty()) {
            const std::uintptr_t slot = m_slots.back();
            m_slots.pop_back();
            if (!IsBorrowed(slot))
                delete reinterpret_cast<T *>(slot);
        }
        m_borrowed = 0;
        m_inherited = 0;
        m_index.Clear();
        m_dirty = false;
        m_owner->AllMemberNamesChanged();
    }

    // Forgets inheritance in both directions without copying anything: for a registry that is
    // about to free all its classes at once.
    void AbandonInheritance()
    {
        for (TdiMemberList *heir : m_heirs)
            heir->m_base = nullptr;
        m_heirs.clear();
        Unlink();
        for (std::uintptr_t &slot : m_slots) {
            if (IsBorrowed(slot))
                slot = 0;
        }
    }

    int PositionOf(const T *item) const
    {
        if (!item)
            return -1;
        const int pos = static_cast<const TdiListItem *>(item)->m_listPosition;
        return pos >= 0 && pos < Count() && m_slots[std::size_t(pos)] == reinterpret_cast<std::uintptr_t>(item) ? pos
                                                                                                                  : -1;
    }

    // An item's name changed from oldName: the index follows at once. Items not (yet) in the
    // list are not indexed.
    void Renamed(const T *item, const QString &oldName)
    {
        MembersChanged();
        const int pos = PositionOf(item);
        if (pos < 0)
            return;
        m_owner->MemberNameChanged(oldName);
        m_owner->MemberNameChanged(item->Name());
        if (!m_dirty)
            m_index.Rename(oldName, item->Name(), pos);
    }

    // The item is about to change: lists that still borrow it take their copy of it now.
    void HandDown(const T *item)
    {
        MembersChanged();
        const int pos = PositionOf(item);
        if (pos < 0)
            return;
        m_owner->MemberNameChanged(item->Name());
        if (!m_heirs.empty())
            HandDownAt(reinterpret_cast<std::uintptr_t>(item), pos);
    }

    // Takes the members of base (those inherits accepts) as the front of this empty list,
    // borrowed until asked for; copies get libContext. False, and nothing done, when the list
    // is not empty.
    bool InheritFrom(TdiMemberList &base, InheritsFn inherits, const QString &libContext)
    {
        if (!m_slots.empty() || m_base || &base == this)
            return false;
        MembersChanged();
        std::vector<int> positions;
        positions.reserve(base.m_slots.size());
        for (int k = 0; k < base.Count(); ++k) {
            if (inherits(*base.Peek(k))) {
                positions.push_back(k);
                m_owner->MemberNameChanged(base.Peek(k)->Name());
            }
        }
        if (positions.empty())
            return true;
        // Room for as many members of its own as the base defined itself: a descendant tends to
        // add about what its ancestor added, and the doubling of a list that starts out full of
        // inherited slots would leave most of the second half unused.
        m_inherited = int(positions.size());
        m_slots.reserve(positions.size() + std::size_t(std::max(0, base.Count() - base.m_inherited)));
        for (const int k : positions)
            m_slots.push_back(reinterpret_cast<std::uintptr_t>(base.Peek(k)) | 1u);
        if (positions.back() != int(positions.size()) - 1)
            m_basePositions = std::move(positions); // else every position maps to itself
        m_base = &base;
        m_baseLimit = base.Count();
        m_inherits = inherits;
        m_borrowed = Count();
        m_libContext = libContext;
        base.m_heirs.push_back(this);
        return true;
    }

    int LastIndexOf(QStringView name) const
    {
        return LastPosition(name, TdiMemberIndex::Hash(name), Count(), TPred{});
    }

    // The newest item of that name that also satisfies pred; nullptr when none.
    template <typename Pred>
    T *LastWhere(QStringView name, const Pred &pred) const
    {
        const TPred p{[](const void *ctx, const T &item) { return (*static_cast<const Pred *>(ctx))(item); }, &pred};
        const int pos = LastPosition(name, TdiMemberIndex::Hash(name), Count(), p);
        return pos < 0 ? nullptr : At(pos);
    }

    // The position of an item named name, trying index first and then outward from it: index - 1
    // and index + 1, index - 2 and index + 2, ...; when both of one step match, the higher
    // position wins. -1 when no item has that name. This is how code compiled against another
    // registry finds its classes and members again when positions moved.
    int FindNear(int index, QStringView name) const
    {
        const int count = Count();
        auto matches = [&](long long i) { return i >= 0 && i < count && SameName(Peek(int(i))->Name(), name); };
        if (matches(index))
            return index;
        if (LastIndexOf(name) < 0)
            return -1;
        // A stored image may name any position at all: the steps at which both candidates lie
        // outside the list match nothing, so the walk starts where the nearer end is reached.
        long long first = 1;
        if (index >= count)
            first = (long long)index - count + 1;
        else if (index < 0)
            first = -(long long)index;
        for (long long d = std::max(first, 1LL);; ++d) {
            const long long lo = index - d, hi = index + d;
            if (lo < 0 && hi >= count)
                return -1;
            if (matches(hi))
                return int(hi);
            if (matches(lo))
                return int(lo);
        }
    }

    // The members this list owns already (no copy is made): for sweeps that only need those.
    template <typename Fn>
    void ForEachOwned(Fn &&fn) const
    {
        for (std::uintptr_t slot : m_slots) {
            if (slot && !IsBorrowed(slot))
                fn(reinterpret_cast<T *>(slot));
        }
    }

    // Walking the list makes every inherited member the class's own.
    class Iterator {
    public:
        Iterator(const TdiMemberList *list, int index) : m_list(list), m_index(index) {}
        T *operator*() const { return m_list->At(m_index); }
        Iterator &operator++()
        {
            ++m_index;
            return *this;
        }
        bool operator!=(const Iterator &other) const { return m_index != other.m_index; }

    private:
        const TdiMemberList *m_list;
        int m_index;
    };
    Iterator begin() const { return Iterator(this, 0); }
    Iterator end() const { return Iterator(this, Count()); }

private:
    static bool IsBorrowed(std::uintptr_t slot) { return (slot & 1u) != 0; }
    static int &Position(T *item) { return static_cast<TdiListItem *>(item)->m_listPosition; }

    // The member in a slot, borrowed or own, without making a copy.
    const T *Peek(int index) const
    {
        return reinterpret_cast<const T *>(m_slots[std::size_t(index)] & ~std::uintptr_t(1));
    }

    const TdiMemberIndex &Index() const
    {
        if (m_dirty) {
            m_index.Clear();
            for (int i = 0; i < Count(); ++i) {
                if (!IsBorrowed(m_slots[std::size_t(i)]))
                    m_index.Add(Peek(i)->Name(), i);
            }
            m_dirty = false;
        }
        return m_index;
    }

    // This list's position of the base's position, -1 when that member was not inherited.
    int FromBase(int basePosition) const
    {
        if (basePosition >= m_baseLimit)
            return -1;
        if (m_basePositions.empty())
            return basePosition < Count() ? basePosition : -1;
        auto it = std::lower_bound(m_basePositions.begin(), m_basePositions.end(), basePosition);
        return it != m_basePositions.end() && *it == basePosition ? int(it - m_basePositions.begin()) : -1;
    }

    // A condition on items, passed down the chain of ancestors without templates.
    struct TPred {
        bool (*Fn)(const void *ctx, const T &item) = nullptr; // none: every item
        const void *Ctx = nullptr;
        bool operator()(const T &item) const { return !Fn || Fn(Ctx, item); }
    };

    // The newest position below limit holding an item of that name that satisfies pred.
    int LastPosition(QStringView name, std::size_t hash, int limit, const TPred &pred) const
    {
        int best = -1;
        if (!name.isEmpty()) {
            best = Index().Last(
                name, hash, limit, [this](int at) -> const QString & { return Peek(at)->Name(); },
                [this, &pred](int at) { return pred(*Peek(at)); });
        } else {
            // Unnamed members are not indexed (see diMemberIndex.h).
            for (int i = std::min(limit, Count()) - 1; i >= 0 && best < 0; --i) {
                const std::uintptr_t slot = m_slots[std::size_t(i)];
                if (slot && !IsBorrowed(slot) && Peek(i)->Name().isEmpty() && pred(*Peek(i)))
                    best = i;
            }
        }
        if (!m_base || m_borrowed == 0)
            return best;
        // Inherited members still borrowed are found through the list they came from.
        struct Inherited {
            InheritsFn Inherits;
            const TPred *Outer;
        } inherited{m_inherits, &pred};
        const TPred basePred{[](const void *ctx, const T &item) {
                                 const auto *in = static_cast<const Inherited *>(ctx);
                                 return in->Inherits(item) && (*in->Outer)(item);
                             },
                             &inherited};
        int baseLimit = m_baseLimit;
        while (baseLimit > 0) {
            const int bp = m_base->LastPosition(name, hash, baseLimit, basePred);
            if (bp < 0)
                break;
            const int mine = FromBase(bp);
            if (mine >= 0 && mine <= best)
                break;
            if (mine >= 0 && mine < limit && IsBorrowed(m_slots[std::size_t(mine)]))
                return mine;
            baseLimit = bp; // that copy is our own now and was looked at above
        }
        return best;
    }

    T *Materialize(int index) const
    {
        const T *origin = Peek(index);
        std::unique_ptr<T> copy = m_owner->NewItem();
        copy->Assign(*origin);
        if (copy->LibContext().isEmpty())
            copy->SetLibContext(m_libContext);
        T *raw = copy.release();
        Position(raw) = index;
        m_slots[std::size_t(index)] = reinterpret_cast<std::uintptr_t>(raw);
        if (!m_dirty)
            m_index.Add(raw->Name(), index);
        if (--m_borrowed == 0)
            const_cast<TdiMemberList *>(this)->Unlink();
        return raw;
    }

    // Every list that borrows the item (directly or through lists in between) takes its copy.
    void HandDownAt(std::uintptr_t item, int position)
    {
        const std::vector<TdiMemberList *> heirs = m_heirs;
        for (TdiMemberList *heir : heirs) {
            const int mine = heir->FromBase(position);
            if (mine < 0)
                continue;
            if (heir->m_slots[std::size_t(mine)] == (item | 1u))
                heir->Materialize(mine);
            heir->HandDownAt(item, mine);
        }
    }

    void TakeAllCopies()
    {
        for (int i = 0; i < Count() && m_borrowed > 0; ++i) {
            if (IsBorrowed(m_slots[std::size_t(i)]))
                Materialize(i);
        }
    }

    // Lists inheriting from this one (and from those) take all their copies and let go.
    void DetachHeirs()
    {
        while (!m_heirs.empty()) {
            TdiMemberList *heir = m_heirs.back();
            heir->DetachHeirs();
            heir->TakeAllCopies();
            heir->Unlink();
        }
    }

    // Stops borrowing from the base (nothing is borrowed any more, or it is all dropped).
    void Unlink()
    {
        if (m_base)
            std::erase(m_base->m_heirs, this);
        m_base = nullptr;
        m_basePositions.clear();
        m_basePositions.shrink_to_fit();
    }

    Owner *m_owner;
    mutable std::vector<std::uintptr_t> m_slots; // T* owned, or T* | 1 borrowed from an ancestor
    mutable TdiMemberIndex m_index;               // the names of the owned slots
    mutable bool m_dirty = false;

    // Inheritance: slot i < m_baseLimit-derived front borrowed from m_base's position
    // m_basePositions[i] (i itself when empty).
    TdiMemberList *m_base = nullptr;
    int m_baseLimit = 0;
    mutable int m_borrowed = 0;
    int m_inherited = 0; // how many slots the list started with from its base
    std::vector<int> m_basePositions;
    InheritsFn m_inherits = nullptr;
    QString m_libContext;
    std::vector<TdiMemberList *> m_heirs; // lists that borrow from this one
};
