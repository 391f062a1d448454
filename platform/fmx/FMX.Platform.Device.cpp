/*
 * Holds the list of application event handlers and the installed safe-area service, both shared by
 * the whole process. Subscribing appends a handler under a new id, and sending an event calls the
 * handlers in list order.
 */
#include "FMX.Platform.Device.h"

#include <vector>

namespace {

struct TSubscription {
    int Id;
    TApplicationEventHandler Handler;
};

std::vector<TSubscription> &Subscriptions()
{
    // Made on first use, so a subscription during static initialisation already finds the list.
    static std::vector<TSubscription> subscriptions;
    return subscriptions;
}

int g_lastId = 0;
IFMXWindowSafeAreaService *g_safeArea = nullptr;

} // namespace

int SubscribeApplicationEvents(TApplicationEventHandler handler)
{
    Subscriptions().push_back({++g_lastId, std::move(handler)});
    return g_lastId;
}

void UnsubscribeApplicationEvents(int id)
{
    auto &subs = Subscriptions();
    for (auto it = subs.begin(); it != subs.end(); ++it)
        if (it->Id == id) {
            subs.erase(it);
            return;
        }
}

void SendApplicationEvent(TApplicationEvent event)
{
    // A handler may change the list: walk the ids as they were and skip those that left.
    std::vector<int> ids;
    for (const TSubscription &s : Subscriptions())
        ids.push_back(s.Id);
    for (int id : ids)
        for (const TSubscription &s : Subscriptions())
            if (s.Id == id) {
                const TApplicationEventHandler handler = s.Handler; // it may unsubscribe itself
                handler(event);
                // Leaving the inner loop here is essential: the handler may have added or erased
                // entries, which makes the loop's iterators invalid.
                break;
            }
}

IFMXWindowSafeAreaService *WindowSafeAreaService()
{
    return g_safeArea;
}

void SetWindowSafeAreaService(IFMXWindowSafeAreaService *service)
{
    g_safeArea = service;
}
