#pragma once
// The permission vocabulary of the device services, and the delivery of a permission answer to
// the main thread.

#include <functional>

enum class TVdPermissionKind { Location, Camera, Microphone, Photos, PhotosAddOnly, Notifications, Contacts };

enum class TVdPermissionStatus { Unknown, Granted, Limited, Denied, PermanentlyDenied, Restricted };

// Receives the answer to a permission request, on the main thread.
using TVdPermissionResultProc = std::function<void(TVdPermissionStatus)>;

struct TVdPermissionStatusHelper {
    // A status lets the caller use the service when it is Granted or Limited.
    static bool CanUse(TVdPermissionStatus status)
    {
        return status == TVdPermissionStatus::Granted || status == TVdPermissionStatus::Limited;
    }
};

// Hands status to onResult on the main thread: at once when the caller is the main thread,
// else queued to it. An empty onResult makes this do nothing.
void VdDeliverPermissionResult(TVdPermissionResultProc onResult, TVdPermissionStatus status);
