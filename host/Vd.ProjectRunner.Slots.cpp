// The runner's service operations in the slots of the bridge and the system globals: the sixteen
// of the project and the two asset operations of its scripts.

#include "Vd.ProjectRunner.h"

#include "Vd.AssetManager.h"
#include "Vd.LegacyCompatibility.h"
#include "Vd.LegacyDataAccess.h"


// Points the static slots at this runner's handlers. There is one set of slots for the whole
// program, so a later install by another runner replaces these. The lambdas that call a Handle
// method hold a bare this, so RemoveAllOperations must run before the runner is destroyed;
// otherwise a script's call would reach a dead object.
void TProjectRunner::InstallOperations()
{
    TVandrelRttiBridge::FetchProjectParamHook = [this](const QString &module, const QString &param) {
        return HandleFetchProjectParam(module, param);
    };
    TVdSystemGlobals::CloudQueryHandler = [this](int dataSource, const QString &filterGuid, const QString &filter) {
        return HandleCloudQuery(dataSource, filterGuid, filter);
    };
    TVdSystemGlobals::CloudPostHandler = [this](int dataSource, const QString &json) {
        return HandleCloudPost(dataSource, json);
    };
    TVdSystemGlobals::CloudSqlHandler = [this](const QString &sql) { return HandleCloudSqlSelect(sql); };
    TVdSystemGlobals::ProjectUserDataHandler = [this](const QString &dataId) {
        return HandleProjectUserData(dataId);
    };
    TVdSystemGlobals::NotificationsHandler = [this](const QString &filterGuid, const QString &filter) {
        return HandleGetNotifications(filterGuid, filter);
    };
    TVdSystemGlobals::OpenFormHandler = [this](TOpenFormParams *params) { return HandleOpenForm(params); };
    // Filled only when empty, so a reader set earlier stays in use. The default captures nothing
    // and RemoveAllOperations leaves it in place, so it may outlive the runner.
    if (!OpenFormParamsReader)
        OpenFormParamsReader = [](TOpenFormParams *params, int &formTemplate, QString &customFormName) {
            // The two references carry the result and true says they were filled; params must
            // point to a live object.
            formTemplate = params->OpenFormTemplate();
            customFormName = params->CustomFormName;
            return true;
        };
    TVdSystemGlobals::SaveProjectHandler = [this](const QString &fileName) { HandleSaveProject(fileName); };
    TVdSystemGlobals::ReloadFormDataHandler = [this] { HandleReloadFormData(); };
    TVandrelRttiBridge::ConsoleRevealHook = [this] { HandleConsoleReveal(); };
    TVandrelRttiBridge::ScriptFormShownHook = [this] { HandleScriptFormShown(); };
    TVandrelRttiBridge::SendNotificationHook = [this](const QString &title, const QString &body,
                                                      const QString &userGuid) {
        return HandleSendNotification(title, body, userGuid);
    };
    // The third argument names who is left out, whereas in the hook above it names the recipient.
    // All are strings, so a mix-up would still compile.
    TVandrelRttiBridge::SendNotifyAllUsersHook = [this](const QString &title, const QString &body,
                                                        const QString &excluded) {
        return HandleSendNotifyAllUsers(title, body, excluded);
    };
    TVdSystemGlobals::SendMailHandler = [this](const QString &subject, const QString &body, const QString &recipients) {
        return HandleSendMailNoReplay(subject, body, recipients);
    };
    TVandrelRttiBridge::LastNotificationErrorHook = [this] { return HandleLastNotificationError(); };
    TVandrelRttiBridge::ScriptFormClosedHook = [this] { HandleScriptFormClosed(); };
    TVdLegacyCompatibility::TerminateHook = [this] { HandleApplicationTerminate(); };
    // A script's assets live in its project's files folder; a local source must already lie
    // there or in the temporary folder.
    TVdSystemGlobals::ListAssetsHandler = [](const QString &folder) {
        return TVdAssetManager::ListScriptAssets(folder);
    };
    // Like the listing above, this goes to a static method and captures no runner.
    TVdSystemGlobals::AddAssetHandler = [](const QString &folder, const QString &source, const QString &fileName) {
        return TVdAssetManager::AddScriptAsset(folder, source, fileName);
    };
}

// All sixteen go: a closed project's operations must not answer for it any more.
void TProjectRunner::RemoveAllOperations()
{
    // The bridge and legacy hooks are emptied one by one, so a hook added to InstallOperations
    // needs its own line here.
    TVandrelRttiBridge::FetchProjectParamHook = nullptr;
    // The cloud, user data, notification list, form, project and mail handlers have no line of
    // their own; their removal rests on this call.
    TVdSystemGlobals::ClearServiceHandlers();
    TVandrelRttiBridge::ConsoleRevealHook = nullptr;
    TVandrelRttiBridge::ScriptFormShownHook = nullptr;
    TVandrelRttiBridge::SendNotificationHook = nullptr;
    TVandrelRttiBridge::SendNotifyAllUsersHook = nullptr;
    TVandrelRttiBridge::LastNotificationErrorHook = nullptr;
    TVandrelRttiBridge::ScriptFormClosedHook = nullptr;
    TVdLegacyCompatibility::TerminateHook = nullptr;
    // The asset slots hold no runner, yet they are emptied too, so that scripts cannot list or add
    // assets through them once the project's operations are gone.
    TVdSystemGlobals::ListAssetsHandler = nullptr;
    TVdSystemGlobals::AddAssetHandler = nullptr;
}
