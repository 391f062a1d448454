#pragma once
// TVdPermissionManager: the one place through which components ask for a permission. It
// answers from the platform's back end (on this desktop: TVdPlatformPermissions, which grants
// everything).

#include "Vd.PermissionTypes.h"

class TVdPermissionManager {
public:
    TVdPermissionManager() = delete;

    static TVdPermissionStatus GetStatus(TVdPermissionKind kind);
    static bool IsGranted(TVdPermissionKind kind) { return TVdPermissionStatusHelper::CanUse(GetStatus(kind)); }
    // The answer reaches onResult on the main thread; an empty onResult is never called.
    static void Request(TVdPermissionKind kind, const TVdPermissionResultProc &onResult);
    static void RequestLocation(const TVdPermissionResultProc &onResult) { Request(TVdPermissionKind::Location, onResult); }
    static void RequestCamera(const TVdPermissionResultProc &onResult) { Request(TVdPermissionKind::Camera, onResult); }
    static void RequestMicrophone(const TVdPermissionResultProc &onResult)
    {
        Request(TVdPermissionKind::Microphone, onResult);
    }
    static void RequestPhotos(const TVdPermissionResultProc &onResult) { Request(TVdPermissionKind::Photos, onResult); }
    static void RequestNotifications(const TVdPermissionResultProc &onResult)
    {
        Request(TVdPermissionKind::Notifications, onResult);
    }
    static void RequestContacts(const TVdPermissionResultProc &onResult) { Request(TVdPermissionKind::Contacts, onResult); }
    static void OpenAppSettings();
};
