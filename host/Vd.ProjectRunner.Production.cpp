// What the runner uses outside tests: the project script service builds the project and answers
// the parameter and user-data lookups; the session manager compiles and runs it.

#include "Vd.ProjectRunner.h"

#include "Vd.ProjectScriptService.h"
#include "Vd.SessionManager.h"

#include "Vd.VandrelRttiBridge.Forms.h"

namespace {

// Adapts the runner's source interface to the static calls of TProjectScriptService. It keeps no
// state: the firm and project come with each call.
class TScriptServiceSource : public IVdProjectSource {
public:
    void BuildProject(const QString &firmGuid, const QString &projectGuid, const QString &projectName,
                      std::function<void(const TVdProject &)> onBuilt, TFailed onError) override
    {
        TProjectScriptService::BuildProject(firmGuid, projectGuid, projectName, std::move(onBuilt), std::move(onError));
    }
    void FetchParam(const QString &firmGuid, const QString &projectGuid, const QString &moduleName,
                    const QString &paramName, std::function<void(const TVdRemoteParamResult &)> onFound,
                    TFailed onError) override
    {
        // The service answers with its own TVdProjectParam while the runner expects a
        // TVdRemoteParamResult, so the success callback is wrapped and the error callback passes
        // through unchanged.
        TProjectScriptService::FetchParam(
            firmGuid, projectGuid, moduleName, paramName,
            [onFound](const TVdProjectParam &p) {
                // The fields are filled by position, so this order must follow the declaration of
                // TVdRemoteParamResult; the last one is left empty.
                if (onFound)
                    onFound({p.Found, p.ValueStr, p.ValueText, p.ValueInteger, p.ValueDate, {}});
            },
            std::move(onError));
    }
    void FetchProjectUserData(const QString &firmGuid, const QString &projectGuid, const QString &dataId,
                              std::function<void(const QString &)> onData, TFailed onError) override
    {
        TProjectScriptService::FetchProjectUserData(firmGuid, projectGuid, dataId, std::move(onData), std::move(onError));
    }
};

// Forwards the runner's calls to a session manager of its own. Only the question about open script
// forms goes elsewhere, to a static call of the form bridge, so its answer is not tied to this
// host's session.
class TSessionManagerHost : public IVdProjectHost {
public:
    void OpenProject(const TVdProject &project, TVdRuntimeLogEvent logHandler, const QString &userGuid,
                     const QString &userDisplayName, int userProfile) override
    {
        FManager.OpenProject(project, std::move(logHandler), userGuid, userDisplayName, userProfile);
    }
    void CloseSession() override { FManager.CloseSession(); }
    bool IsBusy() const override { return FManager.IsBusy(); }
    int OpenLegacyForm(int formTemplate, const QString &customFormName) override
    {
        return FManager.OpenLegacyForm(formTemplate, customFormName);
    }
    void SaveProjectAs(const QString &fileName) override { FManager.SaveProjectAs(fileName); }
    void ReloadFormData() override { FManager.ReloadFormData(); }
    // The script forms' navigation stack holds every script form on screen.
    bool HasOpenScriptForm() const override { return TVdFormBridge::HasOpenScriptForm(); }

private:
    // Held by value, so the manager is created and destroyed together with the host.
    TVdSessionManager FManager;
};

} // namespace

// Each call makes a new source, which the caller owns.
std::unique_ptr<IVdProjectSource> TProjectRunner::ProductionSource()
{
    return std::make_unique<TScriptServiceSource>();
}

// Each call makes a new host with a separate session manager, so a session opened through one host
// is not reachable through another's FManager.
std::unique_ptr<IVdProjectHost> TProjectRunner::ProductionHost()
{
    return std::make_unique<TSessionManagerHost>();
}
