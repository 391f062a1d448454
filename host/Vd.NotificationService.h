#pragma once
// TNotificationService: the client of the platform's push-notification service, and the device
// key file "vandrel.device" that gives this installation its stable identifier.
//
// Every request is asynchronous through TApiClient; one of the two callbacks runs later on the
// main thread (either may be empty). The firm and project of a project-scoped request are the
// project runner's open project at the moment of the call; the ones appended to a failure text
// are those at the moment the reply is handled. The failure texts are the platform's Turkish.

#include <QString>
#include <functional>

using TNotificationSuccess = std::function<void()>;
using TNotificationError = std::function<void(const QString &message)>;
using TNotificationJsonSuccess = std::function<void(const QString &json)>;

// The device's push token ("" when there is none).
using TVdDeviceTokenFunc = QString (*)();
// Set by the shell's main form while it lives; read only by the script notification object.
extern TVdDeviceTokenFunc DeviceTokenGetter;

// The path of the device key file (in the user's Documents folder).
QString DeviceKeyFilePath();
// The installation's identifier ("{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}"), read from the device
// key file on every call; made and written on the first call. A file that cannot be written
// still gives an identifier for this call (and the next call tries again).
QString GetDeviceId();

class TNotificationService {
public:
    TNotificationService() = delete;

    // An empty token does nothing (no callback runs).
    static void RegisterDeviceToken(const QString &deviceToken, TNotificationSuccess onSuccess,
                                    TNotificationError onError);
    static void UnregisterDeviceToken(const QString &deviceToken, TNotificationSuccess onSuccess,
                                      TNotificationError onError);
    static void GetNotifications(const QString &filterGuid, const QString &filter, TNotificationJsonSuccess onSuccess,
                                 TNotificationError onError);
    static void SendToUser(const QString &toUserGuid, const QString &title, const QString &body,
                           TNotificationSuccess onSuccess, TNotificationError onError);
    static void SendToProject(const QString &title, const QString &body, TNotificationSuccess onSuccess,
                              TNotificationError onError);
    static void SendToProjectExcept(const QString &excludedUserGuids, const QString &title, const QString &body,
                                    TNotificationSuccess onSuccess, TNotificationError onError);
    // To the project except those users; to the whole project when the list is blank.
    static void SendToAllWithoutUsers(const QString &withoutUsers, const QString &title, const QString &body,
                                      TNotificationSuccess onSuccess, TNotificationError onError);
};
