#pragma once
// The desktop's permission back end: a desktop asks no one, so every kind is granted.

#include "Vd.PermissionTypes.h"

class TVdPlatformPermissions {
public:
    TVdPlatformPermissions() = delete;
    static TVdPermissionStatus GetStatus(TVdPermissionKind kind);
    // Delivers Granted through VdDeliverPermissionResult.
    static void Request(TVdPermissionKind kind, const TVdPermissionResultProc &onResult);
    // Nothing to open on a desktop.
    static void OpenAppSettings() {}
};
