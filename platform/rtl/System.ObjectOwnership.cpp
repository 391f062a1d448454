/*
 * Decides whether a script may free an object by weighing the live-object table, the script's
 * mark, the registered keepers and the object's owner or parent. The keeper list is shared by all
 * threads under one mutex. That mutex stays held while the keepers are asked, so a Keeps
 * implementation must not call back into the functions here.
 */
#include "System.ObjectOwnership.h"

#include "System.Classes.h"

#include <algorithm>
#include <mutex>
#include <vector>

namespace {

struct Keepers {
    std::mutex lock;
    std::vector<IObjectKeeper *> list; // one per scripter: a handful
};

Keepers &keepers()
{
    static Keepers *k = new Keepers; // never destroyed: objects may be freed during static teardown
    return *k;
}

bool Kept(const TObject *object, bool madeForScript)
{
    Keepers &k = keepers();
    std::lock_guard<std::mutex> guard(k.lock);
    return std::any_of(k.list.begin(), k.list.end(),
                       [&](IObjectKeeper *keeper) { return keeper->Keeps(object, madeForScript); });
}

} // namespace

void AddObjectKeeper(IObjectKeeper *keeper)
{
    Keepers &k = keepers();
    std::lock_guard<std::mutex> guard(k.lock);
    if (keeper && std::find(k.list.begin(), k.list.end(), keeper) == k.list.end())
        k.list.push_back(keeper);
}

void RemoveObjectKeeper(IObjectKeeper *keeper)
{
    Keepers &k = keepers();
    std::lock_guard<std::mutex> guard(k.lock);
    // Kept holds the same lock, so once this returns no Keeps call made through the list is still
    // running on keeper.
    k.list.erase(std::remove(k.list.begin(), k.list.end(), keeper), k.list.end());
}

bool ScriptMayFree(const TObject *object)
{
    // Table membership is tested before IsDestroying, since that member call needs an object that
    // still exists.
    if (!object || !TLiveObjects::Contains(object) || object->IsDestroying() || TLiveObjects::IsHeld(object))
        return false;
    const bool madeForScript = IsScriptsObject(object);
    if (Kept(object, madeForScript))
        return false;
    if (madeForScript)
        return true; // its owner or parent lets go of it
    if (auto *component = dynamic_cast<const TComponent *>(object); component && component->Owner())
        return false;
    if (auto *q = dynamic_cast<const QObject *>(object); q && q->parent())
        return false;
    return true;
}
