#pragma once
// TObject: the base of every host object that scripts can hold, and the live-object table.
//
// Scripts carry host objects as 64-bit integers: the object's handle, made from its serial, never
// from its address. Every TObject enters the process-wide live-object table when it is made and
// leaves it when it dies, so turning an integer back into an object goes through the table: a
// stale or forged number gives nullptr, never a wild pointer, and never a later object that the
// allocator put at the freed one's address. Callers then check the type with dynamic_cast.
// Serials are handed out in order, so a script could count its way to any of them: a handle
// names an object only once the object was handed out as a handle (Handle()), which is how a
// script is given every object it may reach; the host's own objects that no script was given
// (its application, the engine's parts, the parser's lists) are no number's.

#include <QString>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <type_traits>

// A handle is kObjectHandleMark | serial. Serials count from 1 and stay below the mark, so every
// handle lies in [2^48, 2^49): above any user-space address (a raw pointer's number never names
// an object) and below 2^53 (a handle goes through a double unchanged).
inline constexpr std::int64_t kObjectHandleMark = std::int64_t(1) << 48;
inline constexpr std::int64_t kObjectHandleSerialMask = kObjectHandleMark - 1;

class TObject {
public:
    TObject();
    virtual ~TObject();

    TObject(const TObject &) = delete;
    TObject &operator=(const TObject &) = delete;

    // The class's own name as scripts and error texts show it.
    virtual QString ClassName() const { return QStringLiteral("TObject"); }

    // Frees the object: marks it destroying, gives it a chance to tell others, then deletes it.
    // Free on nullptr does nothing.
    static void Free(TObject *object);

    // Set before the destructors run (by Free) or by the first destructor that runs.
    bool IsDestroying() const { return m_destroying; }

    // Runs when a free of the object is decided but has to wait for the event the object raises
    // (System.EventRaising.h): the object is still whole and leaves the script's sight right after.
    virtual void BeforeDeferredFree() {}

    // The integer form scripts carry: nonzero, and this object's alone for the whole run (a
    // later object at the same address has another). TLiveObjects::Find turns it back, from the
    // first time it was asked for on: taking the handle hands the object out (to a script).
    std::int64_t Handle() const
    {
        if (!m_handedOut.load(std::memory_order_relaxed)) [[unlikely]]
            m_handedOut.store(true, std::memory_order_relaxed);
        return kObjectHandleMark | std::int64_t(m_serial & kObjectHandleSerialMask);
    }
    // Whether the handle was ever taken (only such objects are found by their handle).
    bool IsHandedOut() const { return m_handedOut.load(std::memory_order_relaxed); }

    // Tells this object from any other made in this process, also from a later object at its
    // address: a holder that keeps an address keeps the serial beside it (TObjectRef).
    std::uint64_t Serial() const { return m_serial; }

protected:
    // Runs first when Free is called, while the whole object still stands.
    virtual void BeforeDestruction() {}
    void MarkDestroying() { m_destroying = true; }

private:
    std::uint64_t m_serial;
    bool m_destroying = false;
    mutable std::atomic<bool> m_handedOut{false};
};

// Process-wide table of live TObjects.
class TLiveObjects {
public:
    static void Add(const TObject *object);
    static void Remove(const TObject *object);
    // Whether the object at this address lives; says nothing of which object made there it is
    // (IsSame does).
    static bool Contains(const TObject *object);
    // The object a handle names while it lives; nullptr for 0, a stale handle (its object freed,
    // whatever lives at its address now), the handle of an object never handed out (a number a
    // script made up) and a number that is no handle.
    static TObject *Find(std::int64_t handle)
    {
        TObject *object;
        if (FindRemembered(handle, object)) [[likely]]
            return object;
        return FindInTable(handle);
    }
    static std::size_t Count();
    // True while the object made with serial lives (not a later object at its address).
    // The host's check, for any object (handed out or not).
    static bool IsSame(const TObject *object, std::uint64_t serial)
    {
        if (!object)
            return false;
        TObject *found;
        if (FindRemembered(kObjectHandleMark | std::int64_t(serial & kObjectHandleSerialMask), found) && found == object)
            return true;
        return LivesWithSerial(object, serial);
    }
    // Marks a live object as held by the process (a global, a utility object, a member of
    // one): it is never the script's to free, whatever way the script reached it. The mark
    // leaves with the object.
    static void Hold(const TObject *object);
    static bool IsHeld(const TObject *object);
    // The remembered-hit check alone, for paths that must not call out: true with the object
    // when the handle is 0 (nil) or names a remembered live object; false when only the table
    // can tell.
    static bool FindRemembered(std::int64_t handle, TObject *&object)
    {
        if (handle == 0) {
            object = nullptr;
            return true;
        }
        const RecentHit *set = s_recent[RecentSet(handle)];
        const std::uint64_t epoch = s_removalEpoch.load(std::memory_order_acquire);
        if (set[0].handle == handle && set[0].epoch == epoch) [[likely]] {
            object = set[0].object;
            return true;
        }
        if (set[1].handle == handle && set[1].epoch == epoch) {
            object = set[1].object;
            return true;
        }
        return false;
    }

private:
    // Scripts resolve the same few handles over and over (a property read and write in a loop),
    // so each thread remembers its last hits. A remembered hit is good only while no object has
    // left the table since it was checked: every removal bumps the epoch, under the lock and
    // before the object is gone, so any removal that happened before a lookup (on this thread or
    // one that synchronised with it) makes the lookup miss and go back to the table. The check
    // is inline: a native call looks up its object every time.
    // The hits are kept in small sets of two, the set picked by a hash of the whole handle: two
    // objects used in turn stay remembered whatever their handles.
    struct RecentHit {
        std::int64_t handle;
        TObject *object;
        std::uint64_t epoch;
    };
    static constexpr unsigned kRecentSetBits = 3;
    static constexpr std::size_t kRecentSets = std::size_t(1) << kRecentSetBits;
    static constexpr std::size_t kRecentWays = 2; // the newer hit first
    static std::size_t RecentSet(std::int64_t handle)
    {
        return std::size_t((std::uint64_t(handle) * 0x9e3779b97f4a7c15ULL) >> (64 - kRecentSetBits));
    }
    static TObject *FindInTable(std::int64_t handle);
    static bool LivesWithSerial(const TObject *object, std::uint64_t serial);

    static std::atomic<std::uint64_t> s_removalEpoch;
    // Zeroed: epoch 0 never matches. The libraries are built position-independent but linked
    // into the program, so the table sits in the initial thread-local block: reaching it is a
    // load, not the call the general model costs.
    [[gnu::tls_model("initial-exec")]] static thread_local constinit RecentHit s_recent[kRecentSets][kRecentWays];
};

// Makes an object its maker keeps for itself and holds (TLiveObjects::Hold): a script may use
// it, never free it.
template <typename T, typename... Args>
std::unique_ptr<T> MakeHeld(Args &&...args)
{
    auto object = std::make_unique<T>(std::forward<Args>(args)...);
    TLiveObjects::Hold(object.get());
    return object;
}

// The same for a sub-object its maker frees itself (a control's font, fill or margins, reached
// by scripts through properties).
template <typename T, typename... Args>
T *NewHeld(Args &&...args)
{
    static_assert(std::is_base_of_v<TObject, T>);
    T *object = new T(std::forward<Args>(args)...);
    TLiveObjects::Hold(object);
    return object;
}

// A reference to an object its holder does not own: it reads nullptr once that object is gone,
// and never answers with a later object made at the same address.
template <typename T>
class TObjectRef {
public:
    TObjectRef() = default;
    TObjectRef(T *object) { *this = object; }
    TObjectRef &operator=(T *object)
    {
        m_object = object;
        m_base = object; // converted while the object stands
        m_serial = object ? m_base->Serial() : 0;
        return *this;
    }
    T *Get() const { return m_object && TLiveObjects::IsSame(m_base, m_serial) ? m_object : nullptr; }

private:
    T *m_object = nullptr;
    const TObject *m_base = nullptr;
    std::uint64_t m_serial = 0;
};

template <typename T>
T *ObjectFromHandle(std::int64_t handle)
{
    return dynamic_cast<T *>(TLiveObjects::Find(handle));
}
