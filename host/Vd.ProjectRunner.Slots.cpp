// The runner's sixteen service operations in the slots of the bridge and the system globals.

#include "Vd.ProjectRunner.h"

#if __has_include("Vd.SystemGlobals.h")
#include "Vd.SystemGlobals.h"
#define VD_HAS_GLOBALS_SLOTS 1
#endif

namespace {

#ifdef VD_HAS_GLOBALS_SLOTS
TVdCloudQueryResult ToCloudResult(const TVdServiceResult &r)
{
    return {r.Success, r.Json, r.ErrorMessage, r.ResultGuid};
}
#endif

} // namespace

void TProjectRunner::InstallOperations()
{
    TVandrelRttiBridge::FetchProjectParamHook = [this](const QString &module, const QString &param) {
        return HandleFetchProjectParam(module, param);
    };
#ifdef VD_HAS_GLOBALS_SLOTS
    TVdSystemGlobals::CloudQueryHandler = [this](int dataSource, const QString &filterGuid, const QString &filter) {
        return ToCloudResult(HandleCloudQuery(dataSource, filterGuid, filter));
    };
    TVdSystemGlobals::CloudPostHandler = [this](int dataSource, const QString &json) {
        return ToCloudResult(HandleCloudPost(dataSource, json));
    };
    TVdSystemGlobals::CloudSqlHandler = [this](const QString &sql) { return ToCloudResult(HandleCloudSqlSelect(sql)); };
    TVdSystemGlobals::ProjectUserDataHandler = [this](const QString &dataId) {
        return ToCloudResult(HandleProjectUserData(dataId));
    };
    TVdSystemGlobals::NotificationsHandler = [this](const QString &filterGuid, const QString &filter) {
        return ToCloudResult(HandleGetNotifications(filterGuid, filter));
    };
    TVdSystemGlobals::OpenFormHandler = [this](TOpenFormParams *params) { return HandleOpenForm(params); };
    TVdSystemGlobals::SaveProjectHandler = [this](const QString &fileName) { HandleSaveProject(fileName); };
    TVdSystemGlobals::ReloadFormDataHandler = [this] { HandleReloadFormData(); };
#endif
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
#ifdef VD_HAS_GLOBALS_SLOTS
    TVdSystemGlobals::SendMailHandler = [this](const QString &subject, const QString &body, const QString &recipients) {
        return HandleSendMailNoReplay(subject, body, recipients);
    };
#endif
    TVandrelRttiBridge::LastNotificationErrorHook = [this] { return HandleLastNotificationError(); };
    TVandrelRttiBridge::ScriptFormClosedHook = [this] { HandleScriptFormClosed(); };
}

// All sixteen go: a closed project's operations must not answer for it any more.
void TProjectRunner::RemoveAllOperations()
{
    TVandrelRttiBridge::FetchProjectParamHook = nullptr;
#ifdef VD_HAS_GLOBALS_SLOTS
    TVdSystemGlobals::ClearServiceHandlers();
#endif
    TVandrelRttiBridge::ConsoleRevealHook = nullptr;
    TVandrelRttiBridge::ScriptFormShownHook = nullptr;
    TVandrelRttiBridge::SendNotificationHook = nullptr;
    TVandrelRttiBridge::SendNotifyAllUsersHook = nullptr;
    TVandrelRttiBridge::LastNotificationErrorHook = nullptr;
    TVandrelRttiBridge::ScriptFormClosedHook = nullptr;
}
