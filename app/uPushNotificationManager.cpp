#include "uPushNotificationManager.h"

#include <memory>

namespace {
// Never made on this platform; freed with the process when a platform makes one.
std::unique_ptr<TPushNotificationManager> g_manager;
} // namespace

TPushNotificationManager *TPushNotificationManager::Instance()
{
    return g_manager.get();
}

void RegisterPushNotifications() {}

QString PushDeviceToken()
{
    const TPushNotificationManager *manager = TPushNotificationManager::Instance();
    return manager ? manager->DeviceToken() : QString();
}
