#pragma once
// The push-notification manager. This platform has no push service: the singleton is never
// made, registration does nothing and the device token is always empty.

#include <QString>

class TPushNotificationManager {
public:
    // The manager of the process, or nullptr when the platform has none (always, here).
    static TPushNotificationManager *Instance();

    QString DeviceToken() const { return FDeviceToken; }

private:
    QString FDeviceToken;
};

// Called after every sign-in; nothing to register on this platform.
void RegisterPushNotifications();
// The device token of the manager, or "" without one; installed as the notification service's
// device-token getter.
QString PushDeviceToken();
