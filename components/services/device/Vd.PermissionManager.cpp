// The permission manager, the desktop back end and the delivery of answers.

#include "Vd.PermissionDesktop.h"
#include "Vd.PermissionManager.h"

#include "FMX.Types.h"

#include <QCoreApplication>
#include <QThread>

void VdDeliverPermissionResult(TVdPermissionResultProc onResult, TVdPermissionStatus status)
{
    if (!onResult)
        return;
    // With no application object there is no main thread to queue to, so the answer is given on
    // the calling thread.
    QCoreApplication *app = QCoreApplication::instance();
    if (!app || QThread::currentThread() == app->thread()) {
        GuardedCall([&] { onResult(status); });
        return;
    }
    // The callback moves into the queued call because this function returns before it runs. It
    // waits for the main thread's event loop, and is dropped if app is destroyed first.
    QMetaObject::invokeMethod(
        app, [onResult = std::move(onResult), status] { GuardedCall([&] { onResult(status); }); },
        Qt::QueuedConnection);
}

TVdPermissionStatus TVdPlatformPermissions::GetStatus(TVdPermissionKind)
{
    return TVdPermissionStatus::Granted;
}

void TVdPlatformPermissions::Request(TVdPermissionKind, const TVdPermissionResultProc &onResult)
{
    // On the main thread onResult runs before Request returns, so a caller must set up whatever
    // its callback uses beforehand.
    VdDeliverPermissionResult(onResult, TVdPermissionStatus::Granted);
}

TVdPermissionStatus TVdPermissionManager::GetStatus(TVdPermissionKind kind)
{
    return TVdPlatformPermissions::GetStatus(kind);
}

void TVdPermissionManager::Request(TVdPermissionKind kind, const TVdPermissionResultProc &onResult)
{
    TVdPlatformPermissions::Request(kind, onResult);
}

void TVdPermissionManager::OpenAppSettings()
{
    TVdPlatformPermissions::OpenAppSettings();
}
