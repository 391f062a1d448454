// The runner's sixteen service operations in the slots of the bridge and the system globals.

#include "Vd.ProjectRunner.h"

void TProjectRunner::InstallOperations()
{
    TVandrelRttiBridge::FetchProjectParamHook = [this](const QString &module, const QString &param) {
        return HandleFetchProjectParam(module, param);
    };
    TVandrelRttiBridge::ConsoleRevealHook = [this] { HandleConsoleReveal(); };
    TVandrelRttiBridge::ScriptFormShownHook = [this] { HandleScriptFormShown(); };
    TVandrelRttiBridge::SendNotificationHook = [this](const QString &title, const QString &body,
                                                      const QString &userGuid) {
        return HandleSendNotification(title, body, userGuid);
    };
    TVandrelRttiBridge::SendNotifyAllUsersHook = [this](const QString &title, const QString &body,
                                                        const QString &excluded) {
        return HandleSendNotifyAllUsers(title, body, excluded);
    };
    TVandrelRttiBridge::LastNotificationErrorHook = [this] { return HandleLastNotificationError(); };
    TVandrelRttiBridge::ScriptFormClosedHook = [this] { HandleScriptFormClosed(); };
}

// All sixteen go: a closed project's operations must not answer for it any more.
void TProjectRunner::RemoveAllOperations()
{
    TVandrelRttiBridge::FetchProjectParamHook = nullptr;
    TVandrelRttiBridge::ConsoleRevealHook = nullptr;
    TVandrelRttiBridge::ScriptFormShownHook = nullptr;
    TVandrelRttiBridge::SendNotificationHook = nullptr;
    TVandrelRttiBridge::SendNotifyAllUsersHook = nullptr;
    TVandrelRttiBridge::LastNotificationErrorHook = nullptr;
    TVandrelRttiBridge::ScriptFormClosedHook = nullptr;
}
