#include "System.Object.h"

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
    t.objects.erase(object);
}

bool TLiveObjects::Contains(const TObject *object)
{
    LiveTable &t = table();
    std::lock_guard<std::mutex> guard(t.lock);
    return t.objects.count(object) != 0;
}

TObject *TLiveObjects::Find(std::int64_t handle)
{
    if (handle == 0)
        return nullptr;
    const auto *p = reinterpret_cast<const TObject *>(std::intptr_t(handle));
    return Contains(p) ? const_cast<TObject *>(p) : nullptr;
}

std::size_t TLiveObjects::Count()
{
    LiveTable &t = table();
    std::lock_guard<std::mutex> guard(t.lock);
    return t.objects.size();
}
