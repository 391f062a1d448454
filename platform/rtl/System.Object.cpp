#include "System.Object.h"
#include "System.ObjectOwnership.h"
#include "System.EventRaising.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <thread>
#include <unordered_set>
#include <vector>

namespace {

// Live objects by a nonzero 64-bit key (an address, a serial), kept in one array: linear probing,
// removal by shifting the entries after the hole back, so adding or removing an object allocates
// nothing and touches a cache line or two (a form of tens of thousands of controls comes and goes
// in linear time).
class TObjectIndex {
public:
    const TObject *Get(std::uint64_t key) const
    {
        if (m_count == 0)
            return nullptr;
        for (std::size_t i = Home(key);; i = (i + 1) & m_mask) {
            if (m_slots[i].key == key)
                return m_slots[i].object;
            if (!m_slots[i].key)
                return nullptr;
        }
    }
    void Insert(std::uint64_t key, const TObject *object)
    {
        if ((m_count + 1) * 2 > m_slots.size())
            Grow(); // at most half full
        for (std::size_t i = Home(key);; i = (i + 1) & m_mask) {
            if (m_slots[i].key == key) {
                m_slots[i].object = object;
                return;
            }
            if (!m_slots[i].key) {
                m_slots[i] = {key, object};
                ++m_count;
                return;
            }
        }
    }
    void Erase(std::uint64_t key)
    {
        if (m_count == 0)
            return;
        std::size_t hole = Home(key);
        for (;; hole = (hole + 1) & m_mask) {
            if (!m_slots[hole].key)
                return;
            if (m_slots[hole].key == key)
                break;
        }
        // Each following entry of the run moves into the hole unless its home lies in the
        // stretch after the hole up to where it stands.
        for (std::size_t j = (hole + 1) & m_mask; m_slots[j].key; j = (j + 1) & m_mask) {
            const std::size_t home = Home(m_slots[j].key);
            const bool stays = hole <= j ? (hole < home && home <= j) : (hole < home || home <= j);
            if (stays)
                continue;
            m_slots[hole] = m_slots[j];
            hole = j;
        }
        m_slots[hole] = {};
        --m_count;
    }
    std::size_t Size() const { return m_count; }

private:
    struct Slot {
        std::uint64_t key = 0;
        const TObject *object = nullptr;
    };
    std::size_t Home(std::uint64_t x) const
    {
        x ^= x >> 33;
        x *= 0xff51afd7ed558ccdULL;
        x ^= x >> 33;
        return std::size_t(x) & m_mask;
    }
    void Grow()
    {
        std::vector<Slot> old = std::move(m_slots);
        m_slots.assign(old.empty() ? 4096 : old.size() * 2, Slot{});
        m_mask = m_slots.size() - 1;
        m_count = 0;
        for (const Slot &slot : old)
            if (slot.key)
                Insert(slot.key, slot.object);
    }

    std::vector<Slot> m_slots;
    std::size_t m_mask = 0;
    std::size_t m_count = 0;
};

std::uint64_t AddressKey(const TObject *object) { return std::uint64_t(reinterpret_cast<std::uintptr_t>(object)); }

// Objects may be made on worker threads (network replies), so the table is locked.
struct LiveTable {
    std::mutex lock;
    TObjectIndex objects;  // by address
    TObjectIndex handles;  // by serial: what a script's number names
    std::unordered_set<const TObject *> held; // a few dozen at most
    std::unordered_set<const TObject *> scripts; // made by factories for scripts
    IScriptObjectAccount *account = nullptr; // told of the scripts' objects made and gone
    std::thread::id accountThread;           // the only thread whose objects it is told of

    // The account, when the calling thread is its thread (called under the lock).
    IScriptObjectAccount *AccountHere() const
    {
        return account && accountThread == std::this_thread::get_id() ? account : nullptr;
    }
};

LiveTable &table()
{
    static LiveTable *t = new LiveTable; // never destroyed: objects may die during static teardown
    return *t;
}

} // namespace

std::atomic<std::uint64_t> TLiveObjects::s_removalEpoch{1};
[[gnu::tls_model("initial-exec")]] thread_local constinit TLiveObjects::RecentHit TLiveObjects::s_recent[kRecentSets][kRecentWays] = {};

// Out of line so the remembered-hit path stays a handful of instructions.
TObject *TLiveObjects::FindInTable(std::int64_t handle)
{
    if ((handle & ~kObjectHandleSerialMask) != kObjectHandleMark)
        return nullptr; // no handle: nil, a raw address, any other number
    LiveTable &t = table();
    std::uint64_t epoch;
    const TObject *object;
    {
        std::lock_guard<std::mutex> guard(t.lock);
        epoch = s_removalEpoch.load(std::memory_order_relaxed);
        object = t.handles.Get(std::uint64_t(handle & kObjectHandleSerialMask));
        // Read under the lock: the object cannot leave the table (its destructor waits for
        // the lock) while its mark is looked at.
        if (object && !object->IsHandedOut())
            object = nullptr; // a number made up: no object was handed out as it
    }
    if (!object)
        return nullptr;
    RecentHit *set = s_recent[RecentSet(handle)];
    if (set[0].handle != handle)
        set[1] = set[0]; // the older hit stays, in the second place
    set[0] = {handle, const_cast<TObject *>(object), epoch};
    return const_cast<TObject *>(object);
}

bool TLiveObjects::LivesWithSerial(const TObject *object, std::uint64_t serial)
{
    LiveTable &t = table();
    std::lock_guard<std::mutex> guard(t.lock);
    return t.handles.Get(serial & kObjectHandleSerialMask) == object;
}

bool TLiveObjects::Contains(const TObject *object)
{
    if (!object)
        return false;
    LiveTable &t = table();
    std::lock_guard<std::mutex> guard(t.lock);
    return t.objects.Get(AddressKey(object)) != nullptr;
}

namespace {
std::atomic<std::uint64_t> s_nextSerial{1};
}

TObject::TObject() : m_serial(s_nextSerial.fetch_add(1, std::memory_order_relaxed))
{
    TLiveObjects::Add(this);
}

TObject::~TObject()
{
    m_destroying = true;
    TLiveObjects::Remove(this);
}

void TObject::Free(TObject *object)
{
    // The objects whose Free runs on this thread, innermost last: a second Free of one of them
    // (a handler its going runs frees it, or its owner, again) does nothing.
    thread_local std::vector<const TObject *> freeing;
    if (!object || std::find(freeing.begin(), freeing.end(), object) != freeing.end())
        return;
    freeing.push_back(object);
    object->m_destroying = true;
    // What the object tells others as it goes may raise their events: a handler's error is
    // reported, and the free goes on (a half-freed object would be lost to everybody).
    ReportingHandlerErrors([object] { object->BeforeDestruction(); });
    delete object;
    std::erase(freeing, object); // compared only: no later object is at its address yet
}

void TLiveObjects::Add(const TObject *object)
{
    LiveTable &t = table();
    std::lock_guard<std::mutex> guard(t.lock);
    t.objects.Insert(AddressKey(object), object);
    t.handles.Insert(object->Serial() & kObjectHandleSerialMask, object);
}

void TLiveObjects::Remove(const TObject *object)
{
    LiveTable &t = table();
    IScriptObjectAccount *account = nullptr;
    {
        std::lock_guard<std::mutex> guard(t.lock);
        s_removalEpoch.fetch_add(1, std::memory_order_release);
        // Taken early (an object freed while it raises an event), the object stays at its
        // address until it is deleted: no later object can be in the table at that address yet.
        t.objects.Erase(AddressKey(object));
        t.handles.Erase(object->Serial() & kObjectHandleSerialMask);
        if (!t.held.empty()) [[unlikely]]
            t.held.erase(object);
        if (!t.scripts.empty()) [[unlikely]]
            if (t.scripts.erase(object) != 0)
                account = t.AccountHere();
    }
    // Told outside the lock: the account may look objects up.
    if (account)
        account->ScriptObjectGone(object);
}

void TLiveObjects::Hold(const TObject *object)
{
    LiveTable &t = table();
    std::lock_guard<std::mutex> guard(t.lock);
    if (object && t.objects.Get(AddressKey(object)))
        t.held.insert(object);
}

bool TLiveObjects::IsHeld(const TObject *object)
{
    LiveTable &t = table();
    std::lock_guard<std::mutex> guard(t.lock);
    return t.held.count(object) != 0;
}

std::size_t TLiveObjects::Count()
{
    LiveTable &t = table();
    std::lock_guard<std::mutex> guard(t.lock);
    return t.objects.Size();
}

void GiveObjectToScript(const TObject *object)
{
    LiveTable &t = table();
    IScriptObjectAccount *account = nullptr;
    {
        std::lock_guard<std::mutex> guard(t.lock);
        if (!object || !t.objects.Get(AddressKey(object)))
            return;
        t.scripts.insert(object);
        account = t.AccountHere();
    }
    if (account)
        account->ScriptObjectGiven(const_cast<TObject *>(object));
}

void SetScriptObjectAccount(IScriptObjectAccount *account)
{
    LiveTable &t = table();
    std::lock_guard<std::mutex> guard(t.lock);
    t.account = account;
    t.accountThread = std::this_thread::get_id();
}

IScriptObjectAccount *ScriptObjectAccount()
{
    LiveTable &t = table();
    std::lock_guard<std::mutex> guard(t.lock);
    return t.account;
}

bool IsScriptsObject(const TObject *object)
{
    LiveTable &t = table();
    std::lock_guard<std::mutex> guard(t.lock);
    return t.scripts.count(object) != 0;
}
