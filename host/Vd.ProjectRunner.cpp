#include "Vd.ProjectRunner.h"

#include "FMX.DialogService.h"
#include "FMX.Forms.h"

#include "System.Net.HttpClient.h"
#include "System.SysUtils.h"
#include "Vd.ApiClient.h"
#include "Vd.AppSession.h"
#include "Vd.AssetManager.h"
#include "Vd.CloudDataService.h"
#include "Vd.EngineScriptRuntime.h"
#include "Vd.NotificationService.h"
#include "Vd.ScriptDebugger.h"
#include "Vd.ServiceWait.h"
#include "Vd.SessionManager.h"
#include "Vd.UiLan.h"
#include "diRunWatch.h"

#include <QCoreApplication>
#include <QObject>
#include <QScopedValueRollback>
#include <QTimer>

#include <limits>
#include <optional>

namespace {

QString Localized(const char *bilingual)
{
    return Localize(QString::fromUtf8(bilingual));
}

const char *const kCancelledText = "The request was abandoned because the project is closing."
                                   "|Proje kapandığı için istek yarıda bırakıldı.";

// Runs step on a later turn of the main thread's event loop, unless context has gone.
void Queue(QObject *context, std::function<void()> step)
{
    QMetaObject::invokeMethod(context, std::move(step), Qt::QueuedConnection);
}

// Hands the heap's free memory back to the system: a closed project's units, compiled code and
// objects leave many freed blocks (hundreds of megabytes after a large unit) that the allocator
// would otherwise keep for the rest of the sitting.
void GiveMemoryBack()
{
    TVdEngineScriptRuntime::GiveMemoryBack();
}

// The text of whatever an open raised.
QString FailureText(const std::exception &e)
{
    if (const auto *ours = dynamic_cast<const Exception *>(&e))
        return ours->Message;
    return QString::fromLocal8Bit(e.what());
}

} // namespace

struct TProjectRunner::TDataCall {
    TVdCloudQueryResult Result;
    QString EmptyErrorText;
    std::shared_ptr<TVdServiceWait> Wait = TVdServiceWait::Create();

    void Succeed(const QString &json, const QString &resultGuid = {})
    {
        Result.Success = true;
        Result.Json = json;
        Result.ErrorMessage.clear();
        Result.ResultGuid = resultGuid;
        Wait->Finish();
    }
    void Fail(const QString &message)
    {
        Result.Success = false;
        Result.ErrorMessage = Trim(message).isEmpty() ? EmptyErrorText : message;
        Wait->Finish();
    }
};

TProjectRunner::TProjectRunner()
    : FSource(ProductionSource()), FHostFactory(&TProjectRunner::ProductionHost), FQueue(std::make_unique<QObject>())
{
}

TProjectRunner::~TProjectRunner()
{
    Shutdown();
}

void TProjectRunner::Shutdown()
{
    OnAfterClose = nullptr;
    if (FManager && !FManager->IsBusy())
        CloseNow();
    else
        RemoveAllOperations();
    UnwatchScripts(); // the watch's prompt calls this runner
    FHeartbeat.reset();
    FManager.reset();
}

void TProjectRunner::SetProjectSource(std::unique_ptr<IVdProjectSource> source)
{
    FSource = std::move(source);
}

void TProjectRunner::SetHostFactory(std::function<std::unique_ptr<IVdProjectHost>()> factory)
{
    FHostFactory = std::move(factory);
}

// --- Opening and closing -------------------------------------------------------------------

void TProjectRunner::OpenProject(const QString &firmGuid, const QString &projectGuid, const QString &projectName,
                                 int memberProfile, TProjectRunnerLog onLog, TProjectRunnerNotify onOpened,
                                 TProjectRunnerError onError, TProjectRunnerNotify onConsoleReveal)
{
    if (FRunning) {
        if (!FCloseRetryScheduled && onError)
            onError(Localized("A project is already open. Close it first.|Zaten açık bir proje var. Önce onu kapatın."));
        return;
    }
    FLastFailureWhileRunning = false;
    FRunErrorDetail.clear();
    const quint64 generation = ++FGeneration; // an open still building becomes stale
    FCurrentFirmGuid = firmGuid;
    FCurrentProjectGuid = projectGuid;
    FCurrentProjectName = projectName;
    TVdAssetManager::ClearPictureUrlCache();
    FOnLog = std::move(onLog);
    FOnOpened = std::move(onOpened);
    FOpenNotified = false;
    FOnConsoleReveal = std::move(onConsoleReveal);
    InstallOperations();
    WatchScripts();

    if (!FSource) {
        if (onError)
            onError(Localized("The project service is not available.|Proje servisi kullanılamıyor."));
        return;
    }
    FSource->BuildProject(
        firmGuid, projectGuid, projectName,
        [this, generation, memberProfile, onError](const TVdProject &project) {
            if (generation == FGeneration)
                BuildSucceeded(project, memberProfile, onError);
        },
        [this, generation, onError](const QString &message) {
            if (generation == FGeneration && onError)
                onError(message);
        });
}

void TProjectRunner::BuildSucceeded(const TVdProject &project, int memberProfile, const TProjectRunnerError &onError)
{
    if (!FManager && FHostFactory)
        FManager = FHostFactory();
    if (!FManager) {
        AbandonOpen();
        if (onError)
            onError(Localized("The script host is not available.|Script çalıştırıcısı kullanılamıyor."));
        return;
    }
    try {
        FManager->OpenProject(
            project, [this](const QString &text) { HandleRuntimeLog(text); }, TAppSession::ProjectUserGuid(),
            TAppSession::DisplayName(), memberProfile);
    } catch (const EdiScriptStopped &) {
        // The main block was stopped (the member, a close): no failure; the project closes and
        // has ended, as a main block that shows no form ends.
        AbandonOpen();
        FStopRequested = true;
        CloseNow();
        return;
    } catch (const std::exception &e) {
        // The session manager has already dropped the failed session (and its forms): nothing
        // of this open may stay reachable from scripts or components.
        AbandonOpen();
        if (FStopRequested) { // the member stopped it: what the stop left behind is no failure
            CloseNow();
            return;
        }
        const auto *run = dynamic_cast<const EProjectRunError *>(&e);
        FLastFailureWhileRunning = run != nullptr;
        FRunErrorDetail = run ? run->Detail : QString();
        if (onError)
            onError(FailureText(e));
        return;
    }
    FRunning = true;
    if (FManager->HasOpenScriptForm()) {
        HandleScriptFormShown();
        return;
    }
    TProjectRunnerNotify closed = std::move(OnClosed);
    OnClosed = nullptr;
    CloseProject();
    if (closed)
        closed();
}

bool TProjectRunner::IsScriptBusy() const
{
    return FManager && FManager->IsBusy();
}

void TProjectRunner::CloseProject()
{
    if (FManager && FManager->IsBusy()) {
        // The project ends while its script runs: the script stops where it is, so that it
        // neither goes on with what it was doing (a message after the one closed, an error
        // about the request abandoned) nor holds the close back.
        TdiRunWatch::Stop();
        // A script blocked on the platform, or held by the debugger on a script error, would
        // hold the close back: end its wait now.
        TVdServiceWait::CancelAll();
        TApiClient::CancelMutedRequests();
        TVdScriptDebugger::ReleaseAllHolds();
        // A script waiting on its message box or modal form would hold the close (and the
        // program's window) until the member answers it: they end now.
        TDialogService::CloseMessageBoxes();
        TCommonCustomForm::AbandonModalLoops();
        // The stop question too: the close is the answer (the program's window closed while
        // it was up ends the program as any close does).
        if (FAskingUnresponsive && OnUnresponsiveEnd)
            OnUnresponsiveEnd();
        ScheduleCloseRetry();
        return;
    }
    CloseNow();
}

void TProjectRunner::StopProject()
{
    if (!FRunning && !IsScriptBusy())
        return;
    FStopRequested = true;
    Log(Localized("[Session] The script was stopped.|[Oturum] Script durduruldu."));
    CloseProject();
}

void TProjectRunner::WatchScripts()
{
    // A script's own synchronous requests (a REST client's Execute, the HTTP component, the
    // SOAP, chat and gateway clients) wait as the platform operations do: the event loop turns
    // (the window repaints, the member can close), and a close gives the wait up at once and
    // stops the transfer.
    THTTPClient::SetMainThreadWait([](std::function<void()> &finished) {
        const std::shared_ptr<TVdServiceWait> wait = TVdServiceWait::Create();
        finished = [weak = std::weak_ptr<TVdServiceWait>(wait)] {
            if (const auto alive = weak.lock())
                alive->Finish();
        };
        // The transfer is bounded by its own time-outs; only a close gives the wait up early.
        return wait->Run(std::numeric_limits<int>::max()) == TVdServiceWait::TOutcome::Finished;
    });
    TdiRunWatch::SetPrompt(
        [this] {
            if (OnLongRun)
                OnLongRun();
            if (!OnUnresponsive)
                return TdiRunWatch::TAnswer::Wait;
            bool stop = false;
            {
                const QScopedValueRollback<bool> asking(FAskingUnresponsive, true);
                stop = OnUnresponsive(FCurrentProjectName);
            }
            // A close that came meanwhile has stopped the script already: the answer is moot.
            if (!stop || TdiRunWatch::Stopping())
                return TdiRunWatch::TAnswer::Wait;
            StopProject();
            return TdiRunWatch::TAnswer::Stop;
        },
        UnresponsiveMs);
    // The watch learns that the event loop turns from a timer only a turning loop fires.
    if (!FHeartbeat) {
        FHeartbeat = std::make_unique<QTimer>();
        FHeartbeat->setInterval(std::max(10, std::min(250, UnresponsiveMs / 4)));
        QObject::connect(FHeartbeat.get(), &QTimer::timeout, [] { TdiRunWatch::NoteLoopTurn(); });
    }
    FHeartbeat->start();
}

void TProjectRunner::UnwatchScripts()
{
    THTTPClient::SetMainThreadWait(nullptr);
    if (FHeartbeat)
        FHeartbeat->stop();
    TdiRunWatch::SetPrompt(nullptr);
}

void TProjectRunner::ScheduleCloseRetry()
{
    if (FCloseRetryScheduled)
        return;
    FCloseRetryScheduled = true;
    // A retry belongs to its close: once the project has closed otherwise (its stopped main block
    // closes it) or another project opened, it would close the wrong one.
    const quint64 generation = FGeneration;
    QTimer::singleShot(CloseRetryMs, FQueue.get(), [this, generation] {
        if (generation != FGeneration)
            return;
        FCloseRetryScheduled = false;
        CloseProject();
    });
}

void TProjectRunner::CloseNow()
{
    ++FGeneration; // a build still pending will not open the project
    FCloseRetryScheduled = false;
    FRunning = false;
    TProjectRunnerNotify stopped;
    if (std::exchange(FStopRequested, false)) {
        stopped = std::move(OnClosed);
        OnClosed = nullptr;
    }
    TdiRunWatch::EndStop(); // the script has unwound: the forms' close handlers may run
    if (FManager) {
        const QScopedValueRollback<bool> closing(FClosingSession, true);
        FManager->CloseSession();
    }
    UnwatchScripts();
    // Requests the project left on the wire (a handler's that nobody waits for any more) end
    // now and give their clients back: the next project and the list are served at once.
    TApiClient::CancelMutedRequests();
    FOnLog = nullptr;
    FOnOpened = nullptr;
    FOpenNotified = false;
    FOnConsoleReveal = nullptr;
    RemoveAllOperations();
    ScheduleMemoryRelease();
    TProjectRunnerNotify afterClose = std::move(OnAfterClose);
    OnAfterClose = nullptr;
    if (afterClose)
        afterClose();
    if (stopped)
        stopped();
}

void TProjectRunner::ScheduleMemoryRelease()
{
    // Once the closed project's forms and objects are gone (they go on later turns of the
    // event loop); not when another project has opened meanwhile.
    const quint64 generation = FGeneration;
    QTimer::singleShot(MemoryReleaseDelayMs, FQueue.get(), [this, generation] {
        if (generation == FGeneration && !FRunning)
            GiveMemoryBack();
    });
}

void TProjectRunner::AbandonOpen()
{
    ++FGeneration;
    FCloseRetryScheduled = false; // a retry of this open's close is stale now
    FRunning = false; // a form shown before the failure set it
    FOpenNotified = false;
    FOnLog = nullptr;
    FOnOpened = nullptr;
    FOnConsoleReveal = nullptr;
    RemoveAllOperations();
    UnwatchScripts();
    TdiRunWatch::EndStop(); // the failed session's scripts have unwound
    ScheduleMemoryRelease(); // a failed compile leaves its memory behind too
}

void TProjectRunner::HandleScriptFormShown()
{
    if (FOpenNotified)
        return;
    FOpenNotified = true;
    FRunning = true;
    if (FOnOpened)
        FOnOpened();
}

void TProjectRunner::HandleScriptFormClosed()
{
    if (FClosingSession)
        return; // the close under way already ends the project; no second close, no callbacks
    if (OnClosing)
        OnClosing();
    const quint64 generation = FGeneration;
    Queue(FQueue.get(), [this, generation] {
        if (generation != FGeneration)
            return; // the project closed (or another opened) meanwhile
        TProjectRunnerNotify closed = std::move(OnClosed);
        OnClosed = nullptr;
        CloseProject();
        if (closed)
            closed();
    });
}

void TProjectRunner::HandleApplicationTerminate()
{
    if (!FRunning && !FManager)
        return;
    Log(Localized("[Session] The project ended itself (Application.Terminate).|"
                  "[Oturum] Proje kendini sonlandırdı (Application.Terminate)."));
    HandleScriptFormClosed();
}

// --- Logging ---------------------------------------------------------------------------------

void TProjectRunner::HandleRuntimeLog(const QString &text) const
{
    Log(text);
}

void TProjectRunner::Log(const QString &text) const
{
    if (FOnLog)
        FOnLog(text);
}

void TProjectRunner::HandleConsoleReveal()
{
    if (FOnConsoleReveal)
        FOnConsoleReveal();
}

// --- Data operations -------------------------------------------------------------------------

TVdCloudQueryResult TProjectRunner::RunDataOperation(const QString &defaultJson, const char *timeoutText,
                                                  const char *emptyErrorText, int waitMs, const TDataStart &start)
{
    auto call = std::make_shared<TDataCall>();
    call->Result.Json = defaultJson;
    call->Result.ErrorMessage = Localized(timeoutText);
    call->EmptyErrorText = Localized(emptyErrorText);
    {
        const TApiActivityMute mute; // the script waits for it, not the shell
        start(call); // a synchronous failure (unusable save data) goes to the calling script
    }
    if (call->Wait->Run(waitMs) == TVdServiceWait::TOutcome::Cancelled)
        call->Result.ErrorMessage = Localized(kCancelledText);
    return call->Result;
}

TVdCloudQueryResult TProjectRunner::HandleCloudQuery(int dataSource, const QString &filterGuid, const QString &filterText)
{
    const QString firm = FCurrentFirmGuid, project = FCurrentProjectGuid;
    return RunDataOperation(
        QStringLiteral("[]"), "Cloud query timed out.|Cloud sorgusu zaman aşımına uğradı.",
        "Cloud query service returned an empty error.|Cloud sorgu servisi boş hata mesajı döndürdü.",
        WaitTimes.LongDataMs, [&](const std::shared_ptr<TDataCall> &call) {
            TCloudDataService::FetchList(
                dataSource, firm, project, filterGuid, filterText,
                [call](const QString &json) { call->Succeed(json); },
                [call](const QString &message) { call->Fail(message); });
        });
}

TVdCloudQueryResult TProjectRunner::HandleCloudPost(int dataSource, const QString &json)
{
    const QString firm = FCurrentFirmGuid, project = FCurrentProjectGuid;
    return RunDataOperation(
        QString(), "Cloud save timed out.|Cloud kayıt işlemi zaman aşımına uğradı.",
        "Cloud save service returned an empty error.|Cloud kayıt servisi boş hata mesajı döndürdü.",
        WaitTimes.LongDataMs, [&](const std::shared_ptr<TDataCall> &call) {
            TCloudDataService::SaveData(
                dataSource, firm, project, json,
                [call](const QString &message, const QString &resultGuid) { call->Succeed(message, resultGuid); },
                [call](const QString &message) { call->Fail(message); });
        });
}

TVdCloudQueryResult TProjectRunner::HandleCloudSqlSelect(const QString &sql)
{
    const QString firm = FCurrentFirmGuid, project = FCurrentProjectGuid;
    return RunDataOperation(
        QStringLiteral("[]"), "SQL query timed out.|SQL sorgusu zaman aşımına uğradı.",
        "SQL query service returned an empty error.|SQL sorgu servisi boş hata mesajı döndürdü.",
        WaitTimes.LongDataMs, [&](const std::shared_ptr<TDataCall> &call) {
            TCloudDataService::ExecuteQuery(
                firm, project, sql, [call](const QString &json) { call->Succeed(json); },
                [call](const QString &message) { call->Fail(message); });
        });
}

TVdCloudQueryResult TProjectRunner::HandleProjectUserData(const QString &dataId)
{
    QString id = Trim(dataId);
    if (id.isEmpty())
        id = TAppSession::ProjectUserGuid();
    const QString firm = FCurrentFirmGuid, project = FCurrentProjectGuid;
    return RunDataOperation(
        QStringLiteral("[]"), "Project user data timed out.|Proje kullanıcı bilgisi zaman aşımına uğradı.",
        "Project user service returned an empty error.|Proje kullanıcı servisi boş hata mesajı döndürdü.",
        WaitTimes.LongDataMs, [&](const std::shared_ptr<TDataCall> &call) {
            if (!FSource) {
                call->Fail(QString());
                return;
            }
            FSource->FetchProjectUserData(
                firm, project, id, [call](const QString &json) { call->Succeed(json); },
                [call](const QString &message) { call->Fail(message); });
        });
}

TVdCloudQueryResult TProjectRunner::HandleGetNotifications(const QString &filterGuid, const QString &filterText)
{
    return RunDataOperation(
        QStringLiteral("[]"), "Notifications timed out.|Bildirimler alınırken zaman aşımına uğradı.",
        "Notification service returned an empty error.|Bildirim servisi boş hata mesajı döndürdü.",
        WaitTimes.ShortDataMs, [&](const std::shared_ptr<TDataCall> &call) {
            TNotificationService::GetNotifications(
                filterGuid, filterText, [call](const QString &json) { call->Succeed(json); },
                [call](const QString &message) { call->Fail(message); });
        });
}

TVdRemoteParamResult TProjectRunner::HandleFetchProjectParam(const QString &moduleName, const QString &paramName)
{
    struct TParamCall {
        TVdRemoteParamResult Result;
        std::shared_ptr<TVdServiceWait> Wait = TVdServiceWait::Create();
    };
    auto call = std::make_shared<TParamCall>();
    // Until an answer says otherwise the lookup failed: no answer is not "not found".
    call->Result.ErrorMessage =
        Localized("The project parameter request timed out.|Proje parametresi isteği zaman aşımına uğradı.");
    if (!FSource) {
        call->Result.ErrorMessage = Localized("The project service is not available.|Proje servisi kullanılamıyor.");
        return call->Result;
    }
    std::optional<TApiActivityMute> mute(std::in_place); // the script waits for it, not the shell
    FSource->FetchParam(
        FCurrentFirmGuid, FCurrentProjectGuid, moduleName, paramName,
        [call](const TVdRemoteParamResult &found) {
            call->Result = found;
            call->Result.ErrorMessage.clear();
            call->Wait->Finish();
        },
        [call](const QString &message) {
            call->Result.ErrorMessage =
                Trim(message).isEmpty()
                    ? Localized("The project parameter request failed.|Proje parametresi isteği başarısız oldu.")
                    : message;
            call->Wait->Finish();
        });
    mute.reset();
    if (call->Wait->Run(WaitTimes.ShortDataMs) == TVdServiceWait::TOutcome::Cancelled)
        call->Result.ErrorMessage = Localized(kCancelledText);
    return call->Result;
}

// --- Send operations -------------------------------------------------------------------------

bool TProjectRunner::RunSendOperation(const QString &errorPrefix, const QString &timeoutPrefix, const TSendStart &start)
{
    struct TSendState {
        bool Result = false;
        std::shared_ptr<TVdServiceWait> Wait = TVdServiceWait::Create();
    };
    auto state = std::make_shared<TSendState>();
    FLastNotificationError.clear();
    // A late answer still logs and records its error, as the user expects from the console.
    std::optional<TApiActivityMute> mute(std::in_place); // the script waits for it, not the shell
    start(
        [this, state](const QString &successLine) {
            state->Result = true;
            Log(successLine);
            state->Wait->Finish();
        },
        [this, state, errorPrefix](const QString &message) {
            FLastNotificationError = message;
            HandleConsoleReveal();
            Log(errorPrefix + message);
            state->Wait->Finish();
        });
    mute.reset();
    const TVdServiceWait::TOutcome outcome = state->Wait->Run(WaitTimes.SendMs);
    if (outcome != TVdServiceWait::TOutcome::Finished) {
        FLastNotificationError =
            outcome == TVdServiceWait::TOutcome::Cancelled
                ? Localized(kCancelledText)
                : Localized("Request timed out (20s); no response from the server."
                            "|İstek zaman aşımına uğradı (20sn) - sunucudan yanıt alınamadı.");
        HandleConsoleReveal();
        Log(timeoutPrefix + FLastNotificationError);
    }
    return state->Result;
}

bool TProjectRunner::HandleSendNotification(const QString &title, const QString &body, const QString &userGuid)
{
    const QString prefix = Localized("[Notify] Error: |[Bildirim] Hata: ");
    return RunSendOperation(prefix, Localized("[Notify] |[Bildirim] "), [&](auto onSuccess, auto onError) {
        const QString line = Localized("[Notify] Sent: |[Bildirim] Gönderildi: ") + userGuid;
        TNotificationService::SendToUser(
            userGuid, title, body, [onSuccess, line] { onSuccess(line); }, onError);
    });
}

bool TProjectRunner::HandleSendNotifyAllUsers(const QString &title, const QString &body,
                                              const QString &excludedUserGuids)
{
    const QString prefix = Localized("[Notify] Error: |[Bildirim] Hata: ");
    return RunSendOperation(prefix, Localized("[Notify] |[Bildirim] "), [&](auto onSuccess, auto onError) {
        const QString line = Localized("[Notify] Sent to everyone (except: |[Bildirim] Herkese gönderildi (hariç: ") +
                             excludedUserGuids + QStringLiteral(")");
        TNotificationService::SendToAllWithoutUsers(
            excludedUserGuids, title, body, [onSuccess, line] { onSuccess(line); }, onError);
    });
}

bool TProjectRunner::HandleSendMailNoReplay(const QString &subject, const QString &body, const QString &recipients)
{
    const QString prefix = QStringLiteral("[Mail] ");
    const QString firm = FCurrentFirmGuid, project = FCurrentProjectGuid;
    return RunSendOperation(prefix, prefix, [&](auto onSuccess, auto onError) {
        TCloudDataService::SendNoReplay(
            firm, project, recipients, subject, body,
            [onSuccess, prefix](const QString &message) { onSuccess(prefix + message); }, onError);
    });
}

// --- Operations of the session manager ------------------------------------------------------

int TProjectRunner::HandleOpenForm(int formTemplate, const QString &customFormName)
{
    return FManager ? FManager->OpenLegacyForm(formTemplate, customFormName) : 0;
}

int TProjectRunner::HandleOpenForm(TOpenFormParams *params)
{
    int formTemplate = 0;
    QString customFormName;
    if (!FManager || !params || !OpenFormParamsReader || !OpenFormParamsReader(params, formTemplate, customFormName))
        return 0;
    return FManager->OpenLegacyForm(formTemplate, customFormName);
}

void TProjectRunner::HandleSaveProject(const QString &fileName)
{
    if (FManager)
        FManager->SaveProjectAs(fileName);
}

void TProjectRunner::HandleReloadFormData()
{
    if (FManager)
        FManager->ReloadFormData();
}

TProjectRunner &ProjectRunner()
{
    static TProjectRunner runner;
    // The script session holds forms and engine objects: it must go while the application
    // object still exists, not among the static destructors after it.
    static const bool shutdownRegistered = [] {
        if (QCoreApplication::instance())
            qAddPostRoutine([] { ProjectRunner().Shutdown(); });
        return true;
    }();
    Q_UNUSED(shutdownRegistered);
    return runner;
}
