#include "System.Object.h"

#include <atomic>
#include <mutex>
#include <unordered_set>

namespace {

// Objects may be made on worker threads (network replies), so the table is locked.
struct LiveTable {
    std::mutex lock;
    std::unordered_set<const TObject *> objects;
};

LiveTable &table()
{
    static LiveTable *t = new LiveTable; // never destroyed: objects may die during static teardown
    return *t;
}

// Scripts resolve the same few handles over and over (a property read and write in a loop), so
// each thread remembers its last hits. A remembered hit is good only while no object has left
// the table since it was checked: every removal bumps the epoch, under the lock and before the
// object is gone, so any removal that happened before a lookup (on this thread or one that
// synchronised with it) makes the lookup miss and go back to the table.
std::atomic<std::uint64_t> g_removalEpoch{1};

struct RecentHit {
    const TObject *object;
    std::uint64_t epoch;
};

constexpr std::size_t kRecentHits = 8; // a power of two
thread_local RecentHit t_recent[kRecentHits]; // zeroed: epoch 0 never matches

std::size_t recentSlot(const TObject *object)
{
    // Objects are at least 16-byte aligned: the low bits carry nothing.
    return (reinterpret_cast<std::uintptr_t>(object) >> 4) & (kRecentHits - 1);
}

// Out of line so the remembered-hit path stays a handful of instructions.
[[gnu::noinline]] TObject *findInTable(const TObject *object)
{
    LiveTable &t = table();
    std::uint64_t epoch;
    bool found;
    {
        std::lock_guard<std::mutex> guard(t.lock);
        epoch = g_removalEpoch.load(std::memory_order_relaxed);
        found = t.objects.count(object) != 0;
    }
    if (!found)
        return nullptr;
    t_recent[recentSlot(object)] = {object, epoch};
    return const_cast<TObject *>(object);
}

inline TObject *findObject(const TObject *object)
{
    if (!object)
        return nullptr;
    const RecentHit &hit = t_recent[recentSlot(object)];
    if (hit.object == object && hit.epoch == g_removalEpoch.load(std::memory_order_acquire))
        return const_cast<TObject *>(object);
    return findInTable(object);
}

} // namespace

TObject::TObject()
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
    t.objects.insert(object);
}

void TLiveObjects::Remove(const TObject *object)
{
    LiveTable &t = table();
    std::lock_guard<std::mutex> guard(t.lock);
    g_removalEpoch.fetch_add(1, std::memory_order_release);
    t.objects.erase(object);
}

bool TLiveObjects::Contains(const TObject *object)
{
    return findObject(object) != nullptr;
}

TObject *TLiveObjects::Find(std::int64_t handle)
{
    const auto *p = reinterpret_cast<const TObject *>(std::intptr_t(handle));
    return findObject(p);
}

std::size_t TLiveObjects::Count()
{
    LiveTable &t = table();
    std::lock_guard<std::mutex> guard(t.lock);
    return t.objects.size();
}
