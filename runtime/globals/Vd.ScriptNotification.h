#pragma once
// TVdScriptNotification: the script object "Notification", through which a script reads this
// device's push identity and registers the device's push token with the platform.
//
// The device facts live with the host (the push token while the shell lives, the device key
// file, the platform's notification service), above this layer: the host fills the three
// hooks when its notification unit starts. An empty hook reads as "nothing there".

#include "System.Classes.h"

class TdiCustomScripter;

class TVdScriptNotification : public TPersistent {
    Q_OBJECT

public:
    Q_INVOKABLE TVdScriptNotification() = default;

    // {"fcmToken": token, "deviceId": id, "platform": "windows"} as compact ASCII JSON.
    Q_INVOKABLE QString GetDeviceInfo() const;
    // Sends the current token to the platform; an empty token sends nothing. The outcome is
    // not reported.
    Q_INVOKABLE void RegisterToken() const;

    // Filled by the host. Plain function pointers: set during static start-up, never torn down.
    static inline QString (*DeviceTokenHook)() = nullptr;
    static inline QString (*DeviceIdHook)() = nullptr;
    static inline void (*RegisterTokenHook)(const QString &token) = nullptr;

    // Defines the class with its two script methods and hands the process's instance to the
    // system globals, which add it as "Notification".
    static void RegisterTo(TdiCustomScripter *scripter);
};
