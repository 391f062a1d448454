#include "System.Object.h"
#include "System.ObjectOwnership.h"

#include <atomic>
#include <mutex>
#include <unordered_set>

namespace {

// Objects may be made on worker threads (network replies), so the table is locked.
struct LiveTable {
    std::mutex lock;
    std::unordered_set<const TObject *> objects;
    std::unordered_set<const TObject *> held; // a few dozen at most
    std::unordered_set<const TObject *> scripts; // made by factories for scripts
};

LiveTable &table()
{
    static LiveTable *t = new LiveTable; // never destroyed: objects may die during static teardown
    return *t;
}

} // namespace

std::atomic<std::uint64_t> TLiveObjects::s_removalEpoch{1};
[[gnu::tls_model("initial-exec")]] thread_local constinit TLiveObjects::RecentHit TLiveObjects::s_recent[kRecentHits] = {};

// Out of line so the remembered-hit path stays a handful of instructions.
TObject *TLiveObjects::FindInTable(const TObject *object)
{
    LiveTable &t = table();
    std::uint64_t epoch;
    bool found;
    {
        std::lock_guard<std::mutex> guard(t.lock);
        epoch = s_removalEpoch.load(std::memory_order_relaxed);
        found = t.objects.count(object) != 0;
    }
    if (!found)
        return nullptr;
    s_recent[RecentSlot(object)] = {object, epoch};
    return const_cast<TObject *>(object);
}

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
    s_removalEpoch.fetch_add(1, std::memory_order_release);
    t.objects.erase(object);
    if (!t.held.empty()) [[unlikely]]
        t.held.erase(object);
    if (!t.scripts.empty()) [[unlikely]]
        t.scripts.erase(object);
}

void TLiveObjects::Hold(const TObject *object)
{
    LiveTable &t = table();
    std::lock_guard<std::mutex> guard(t.lock);
    if (object && t.objects.count(object))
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
    return t.objects.size();
}

void GiveObjectToScript(const TObject *object)
{
    LiveTable &t = table();
    std::lock_guard<std::mutex> guard(t.lock);
    if (object && t.objects.count(object))
        t.scripts.insert(object);
}

bool IsScriptsObject(const TObject *object)
{
    LiveTable &t = table();
    std::lock_guard<std::mutex> guard(t.lock);
    return t.scripts.count(object) != 0;
}
