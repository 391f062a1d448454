#include "System.Object.h"
#include "System.ObjectOwnership.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <thread>
#include <unordered_set>
#include <vector>

namespace {

// A set of object addresses kept in one array: linear probing, removal by shifting the entries
// after the hole back, so adding or removing an object allocates nothing and touches a cache
// line or two (a form of tens of thousands of controls comes and goes in linear time).
class TAddressSet {
public:
    bool Contains(const void *p) const
    {
        if (m_count == 0)
            return false;
        for (std::size_t i = Home(p);; i = (i + 1) & m_mask) {
            if (m_slots[i] == p)
                return true;
            if (!m_slots[i])
                return false;
        }
    }
    void Insert(const void *p)
    {
        if ((m_count + 1) * 2 > m_slots.size())
            Grow(); // at most half full
        for (std::size_t i = Home(p);; i = (i + 1) & m_mask) {
            if (m_slots[i] == p)
                return;
            if (!m_slots[i]) {
                m_slots[i] = p;
                ++m_count;
                return;
            }
        }
    }
    void Erase(const void *p)
    {
        if (m_count == 0)
            return;
        std::size_t hole = Home(p);
        for (;; hole = (hole + 1) & m_mask) {
            if (!m_slots[hole])
                return;
            if (m_slots[hole] == p)
                break;
        }
        // Each following entry of the run moves into the hole unless its home lies in the
        // stretch after the hole up to where it stands.
        for (std::size_t j = (hole + 1) & m_mask; m_slots[j]; j = (j + 1) & m_mask) {
            const std::size_t home = Home(m_slots[j]);
            const bool stays = hole <= j ? (hole < home && home <= j) : (hole < home || home <= j);
            if (stays)
                continue;
            m_slots[hole] = m_slots[j];
            hole = j;
        }
        m_slots[hole] = nullptr;
        --m_count;
    }
    std::size_t Size() const { return m_count; }

private:
    std::size_t Home(const void *p) const
    {
        std::uint64_t x = std::uint64_t(reinterpret_cast<std::uintptr_t>(p));
        x ^= x >> 33;
        x *= 0xff51afd7ed558ccdULL;
        x ^= x >> 33;
        return std::size_t(x) & m_mask;
    }
    void Grow()
    {
        std::vector<const void *> old = std::move(m_slots);
        m_slots.assign(old.empty() ? 4096 : old.size() * 2, nullptr);
        m_mask = m_slots.size() - 1;
        m_count = 0;
        for (const void *p : old)
            if (p)
                Insert(p);
    }

    std::vector<const void *> m_slots;
    std::size_t m_mask = 0;
    std::size_t m_count = 0;
};

// Objects may be made on worker threads (network replies), so the table is locked.
struct LiveTable {
    std::mutex lock;
    TAddressSet objects;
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
TObject *TLiveObjects::FindInTable(const TObject *object)
{
    LiveTable &t = table();
    std::uint64_t epoch;
    bool found;
    {
        std::lock_guard<std::mutex> guard(t.lock);
        epoch = s_removalEpoch.load(std::memory_order_relaxed);
        found = t.objects.Contains(object);
    }
    if (!found)
        return nullptr;
    RecentHit *set = s_recent[RecentSet(object)];
    if (set[0].object != object)
        set[1] = set[0]; // the older hit stays, in the second place
    set[0] = {object, epoch};
    return const_cast<TObject *>(object);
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
    if (!object)
        return;
    object->m_destroying = true;
    object->BeforeDestruction();
    delete object;
}

void TLiveObjects::Add(const TObject *object)
{
    LiveTable &t = table();
    std::lock_guard<std::mutex> guard(t.lock);
    t.objects.Insert(object);
}

void TLiveObjects::Remove(const TObject *object)
{
    LiveTable &t = table();
    IScriptObjectAccount *account = nullptr;
    {
        std::lock_guard<std::mutex> guard(t.lock);
        s_removalEpoch.fetch_add(1, std::memory_order_release);
        t.objects.Erase(object);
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
    if (object && t.objects.Contains(object))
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
        if (!object || !t.objects.Contains(object))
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
