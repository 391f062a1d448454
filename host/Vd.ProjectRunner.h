#pragma once
// TProjectRunner: runs the one project that is open in the process.
//
// The shell asks it to open a project, to close it and whether one runs. Opening installs the
// runner's sixteen service operations into the bridge's hook slots and the system globals'
// handler slots, has the project built from the platform and hands it to the session manager,
// which compiles it and runs its entry unit. The project counts as opened once a script form
// is on screen; a project whose main block ends without a form is closed at once.
//
// While a project runs, its scripts reach the platform through the service operations. Each
// one that asks the platform blocks the calling script on the main thread, with the event loop
// running (TVdServiceWait), until the answer comes or a fixed time-out passes, and always
// returns a result.
//
// An open is one generation: a later open or a close makes the answers of an earlier build
// stale, and stale answers are dropped, so the user never sees two builds run or a project
// open after it was closed. Main thread only.

#include "Vd.ProjectCatalog.h"
#include "Vd.ScriptRuntime.h"
#include "Vd.SystemGlobals.h"
#include "Vd.VandrelRttiBridge.h"

#include <QString>
#include <functional>
#include <memory>

class QObject;
class QTimer;

using TProjectRunnerLog = std::function<void(const QString &text)>;
using TProjectRunnerNotify = std::function<void()>;
using TProjectRunnerError = std::function<void(const QString &text)>;


// What the runner needs of the project script service: the build and the two lookups a
// running script makes. Each call answers later, once, through one of its callbacks.
class IVdProjectSource {
public:
    using TFailed = std::function<void(const QString &message)>;
    virtual ~IVdProjectSource() = default;
    virtual void BuildProject(const QString &firmGuid, const QString &projectGuid, const QString &projectName,
                              std::function<void(const TVdProject &)> onBuilt, TFailed onError) = 0;
    // A parameter that is not there is a success with Found false.
    virtual void FetchParam(const QString &firmGuid, const QString &projectGuid, const QString &moduleName,
                            const QString &paramName, std::function<void(const TVdRemoteParamResult &)> onFound,
                            TFailed onError) = 0;
    // The reply's data as JSON text.
    virtual void FetchProjectUserData(const QString &firmGuid, const QString &projectGuid, const QString &dataId,
                                      std::function<void(const QString &json)> onData, TFailed onError) = 0;
};

// What the runner needs of the session manager and of the script forms on screen.
class IVdProjectHost {
public:
    virtual ~IVdProjectHost() = default;
    // Compiles the project and runs its entry unit before it returns; raises on failure.
    virtual void OpenProject(const TVdProject &project, TVdRuntimeLogEvent logHandler, const QString &userGuid,
                             const QString &userDisplayName, int userProfile) = 0;
    virtual void CloseSession() = 0;
    virtual bool IsBusy() const = 0;
    virtual int OpenLegacyForm(int formTemplate, const QString &customFormName) = 0;
    virtual void SaveProjectAs(const QString &fileName) = 0;
    virtual void ReloadFormData() = 0;
    virtual bool HasOpenScriptForm() const = 0;
};

class TProjectRunner {
public:
    TProjectRunner();
    ~TProjectRunner();
    TProjectRunner(const TProjectRunner &) = delete;
    TProjectRunner &operator=(const TProjectRunner &) = delete;

    // Starts an open and returns at once; the build is asynchronous.
    void OpenProject(const QString &firmGuid, const QString &projectGuid, const QString &projectName,
                     int memberProfile, TProjectRunnerLog onLog, TProjectRunnerNotify onOpened,
                     TProjectRunnerError onError, TProjectRunnerNotify onConsoleReveal);
    // Closes now, or, while the script is busy, stops the script (see StopProject) and retries
    // every 50 ms until it has unwound.
    void CloseProject();
    // The member stopped the project: its script stops where it is (no handler of the script
    // catches that, see TdiRunWatch), every wait, message and modal form it waits on ends, and
    // the project closes once the script has unwound; OnClosed then reports the close, as when
    // the project ends by itself.
    void StopProject();
    bool IsRunning() const { return FRunning; }
    // True while a script of the project runs (its main block too, before the project counts
    // as running).
    bool IsScriptBusy() const;
    // Set with each failure the open reports: true when the project compiled and then failed
    // while it ran (RunErrorDetail is then the engine's own text), false for a failure before.
    bool LastFailureWhileRunning() const { return FLastFailureWhileRunning; }
    const QString &RunErrorDetail() const { return FRunErrorDetail; }
    // Closes the project and frees the session manager: what the process does when it ends
    // (the accessor arranges it for the application object's destruction).
    void Shutdown();

    // One-shot: after a close that the script or an empty start caused.
    TProjectRunnerNotify OnClosed;
    // When the project's last script form has gone away; never cleared by the runner.
    TProjectRunnerNotify OnClosing;
    // One-shot continuation at the end of the next immediate close.
    TProjectRunnerNotify OnAfterClose;
    // Asks the member whether to stop a script that has kept the event loop for
    // UnresponsiveMs ("Durdur": true, "Bekle": false, asked again after another period).
    // Unset, scripts run as long as they like. Kept across opens.
    std::function<bool(const QString &projectName)> OnUnresponsive;
    // A close while that question is up answers it: the shell takes the question down (its
    // answer then counts for nothing; the close stops the script). Kept across opens.
    TProjectRunnerNotify OnUnresponsiveEnd;
    // Before that question: the script has kept the event loop for UnresponsiveMs, so the project
    // runs (its main block too, before any form), whether or not anyone asks. Kept across opens.
    TProjectRunnerNotify OnLongRun;
    // True while OnUnresponsive's question is up.
    bool IsAskingUnresponsive() const { return FAskingUnresponsive; }
    int UnresponsiveMs = 5000;

    // The open project of the process: kept after a close until the next open.
    const QString &CurrentFirmGuid() const { return FCurrentFirmGuid; }
    const QString &CurrentProjectGuid() const { return FCurrentProjectGuid; }
    const QString &CurrentProjectName() const { return FCurrentProjectName; }

    // --- Seams: production uses the project script service and the session manager ----------
    static std::unique_ptr<IVdProjectSource> ProductionSource();
    static std::unique_ptr<IVdProjectHost> ProductionHost();
    void SetProjectSource(std::unique_ptr<IVdProjectSource> source);
    void SetHostFactory(std::function<std::unique_ptr<IVdProjectHost>()> factory);
    IVdProjectHost *Host() const { return FManager.get(); }

    // How long the operations wait for the platform (ms). Tests shorten them.
    struct TWaitTimes {
        int SendMs = 20000;
        int ShortDataMs = 20000; // project parameter, notification list
        int LongDataMs = 30000;  // cloud query, save, SQL select, project user data
    };
    TWaitTimes WaitTimes;
    static constexpr int CloseRetryMs = 50;
    // How long after a close the freed memory is handed back to the system.
    static constexpr int MemoryReleaseDelayMs = 300;

    // --- The sixteen service operations (the slots call them; tests too) ------------------------
    TVdRemoteParamResult HandleFetchProjectParam(const QString &moduleName, const QString &paramName);
    TVdCloudQueryResult HandleCloudQuery(int dataSource, const QString &filterGuid, const QString &filterText);
    TVdCloudQueryResult HandleCloudPost(int dataSource, const QString &json);
    TVdCloudQueryResult HandleCloudSqlSelect(const QString &sql);
    TVdCloudQueryResult HandleProjectUserData(const QString &dataId);
    TVdCloudQueryResult HandleGetNotifications(const QString &filterGuid, const QString &filterText);
    int HandleOpenForm(int formTemplate, const QString &customFormName);
    // Reads a legacy form-opening parameter object (its class lives in the data-access library,
    // which fills this at start); false when the object is none.
    static inline std::function<bool(TOpenFormParams *params, int &formTemplate, QString &customFormName)>
        OpenFormParamsReader;
    int HandleOpenForm(TOpenFormParams *params);
    void HandleSaveProject(const QString &fileName);
    void HandleReloadFormData();
    void HandleConsoleReveal();
    void HandleScriptFormShown();
    bool HandleSendNotification(const QString &title, const QString &body, const QString &userGuid);
    bool HandleSendNotifyAllUsers(const QString &title, const QString &body, const QString &excludedUserGuids);
    bool HandleSendMailNoReplay(const QString &subject, const QString &body, const QString &recipients);
    QString HandleLastNotificationError() const { return FLastNotificationError; }
    void HandleScriptFormClosed();
    // Application.Terminate: the project ends as when its last form closes, once the script's
    // current call has returned. The member's session and the program go on.
    void HandleApplicationTerminate();

private:
    struct TDataCall;
    struct TSendCall;
    using TDataStart = std::function<void(const std::shared_ptr<TDataCall> &call)>;
    using TSendStart = std::function<void(std::function<void(const QString &)> onSuccess,
                                          std::function<void(const QString &)> onError)>;

    void BuildSucceeded(const TVdProject &project, int memberProfile, const TProjectRunnerError &onError);
    void CloseNow();
    void WatchScripts();
    void UnwatchScripts();
    void AbandonOpen();
    void ScheduleCloseRetry();
    void ScheduleMemoryRelease();
    void RemoveAllOperations();
    void InstallOperations();
    void HandleRuntimeLog(const QString &text) const;
    void Log(const QString &text) const;
    TVdCloudQueryResult RunDataOperation(const QString &defaultJson, const char *timeoutText, const char *emptyErrorText,
                                      int waitMs, const TDataStart &start);
    bool RunSendOperation(const QString &errorPrefix, const QString &timeoutPrefix, const TSendStart &start);

    std::unique_ptr<IVdProjectHost> FManager;
    bool FRunning = false;
    bool FLastFailureWhileRunning = false;
    QString FRunErrorDetail;
    TProjectRunnerLog FOnLog;
    TProjectRunnerNotify FOnOpened;
    bool FOpenNotified = false;
    TProjectRunnerNotify FOnConsoleReveal;
    QString FCurrentFirmGuid;
    QString FCurrentProjectGuid;
    QString FCurrentProjectName;
    QString FLastNotificationError;
    bool FCloseRetryScheduled = false;
    bool FAskingUnresponsive = false; // OnUnresponsive is up
    // The member asked for the close (StopProject): it is reported through OnClosed.
    bool FStopRequested = false;
    // True while the runner's own close frees the project's forms: their closing is not the
    // project ending by itself.
    bool FClosingSession = false;
    // Every open and every immediate close starts a new generation; answers of an older one
    // are stale.
    quint64 FGeneration = 0;

    std::unique_ptr<IVdProjectSource> FSource;
    std::function<std::unique_ptr<IVdProjectHost>()> FHostFactory;
    // Owns the queued steps and the retry timer: they die with the runner.
    std::unique_ptr<QObject> FQueue;
    // Tells the run watch that the event loop turns, while a project is open.
    std::unique_ptr<QTimer> FHeartbeat;
};

// The process's runner, made on first use.
TProjectRunner &ProjectRunner();
