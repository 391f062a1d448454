#include "uProjectSession.h"

#include "FMX.DialogService.h"

#include "System.JSON.h"
#include "System.SysUtils.h"
#include "Vd.AppSession.h"
#include "Vd.ProjectRunner.h"
#include "Vd.ProjectScriptService.h"
#include "uAuthService.h"
#include "uShellOverlays.h"

#include <QCoreApplication>

namespace {

// The project user of a "USERGUID" reply: a non-empty array whose first element is an object
// with the user's GUID in "RESULT_DATA" and the member profile in "Member_Profile".
struct TProjectUser {
    QString Guid;
    int Profile = 0;
};

TProjectUser ReadProjectUser(const QString &json)
{
    TProjectUser user;
    const std::unique_ptr<TJSONValue> value = TJSONValue::ParseJSONValue(json);
    const TJSONArray *rows = value ? value->AsArray() : nullptr;
    const TJSONObject *first = rows && rows->Count() > 0 ? rows->Items(0)->AsObject() : nullptr;
    if (!first)
        return user;
    user.Guid = Trim(first->GetString(QStringLiteral("RESULT_DATA")));
    const TJSONValue *profile = first->GetValue(QStringLiteral("Member_Profile"));
    user.Profile = profile && profile->IsNumber() ? profile->AsInt(0) : 0;
    return user;
}

} // namespace

QString TProjectSession::NoProjectUserMessage()
{
    return QStringLiteral("Bu projeye erişiminiz bulunamadı. Proje üyeliğiniz değişmiş olabilir.");
}

QString TProjectSession::ClosedMessage()
{
    return QStringLiteral("Projeden çıkıldı.");
}

QString TProjectSession::MissingGuidsCopyText()
{
    return QStringLiteral("FirmGuid/ProjectGuid boş");
}

TProjectSession::TProjectSession(TForm *AHost, TShellOverlays *AOverlays)
    : TComponent(AHost), FOverlays(AOverlays), FHost(AHost)
{
}

TProjectSession::~TProjectSession() = default; // the runner's callbacks hold weak references

void TProjectSession::SetOpening(bool AValue)
{
    FOpening = AValue;
    OnOpeningChanged(this);
}

// --- The handshake ----------------------------------------------------------------------------

void TProjectSession::BeginHandshake()
{
    FHandshakeDone = false;
}

void TProjectSession::CompleteHandshake()
{
    FHandshakeDone = true;
    TryResumePendingOpen();
}

void TProjectSession::Reset()
{
    ++FGeneration;
    FHasPendingOpen = false;
    FHandshakeDone = false;
    FAwaitingClose = false;
    SetOpening(false);
    // The console outlives a sign-out, but the next member never sees it nor its lines.
    HideDevConsole();
    FListRefreshedForOpen = false;
}

// --- Opening --------------------------------------------------------------------------------

void TProjectSession::Open(const TAppEntry &AEntry)
{
    if (FOpening)
        return; // a second tap while an open is in progress
    const TAppEntry entry = AEntry;
    SetOpening(true);

    if (ProjectRunner().IsRunning()) {
        // The newest tap is the one to open once the running project has closed.
        FPendingOpenEntry = entry;
        FHasPendingOpen = true;
        if (!CloseRunningProject()) {
            SetOpening(false);
            return; // the close was deferred: the open resumes when it finishes
        }
        if (!FHasPendingOpen)
            return; // the finished close resumed it already, or a logout took it
        FHasPendingOpen = false;
    }

    if (Trim(entry.FirmGuid).isEmpty() || Trim(entry.ProjectGuid).isEmpty()) {
        FailOpen(entry.Title, TProjectScriptService::AccessDeniedMessage(), MissingGuidsCopyText());
        return;
    }
    FOverlays->ShowProjectLoading(entry.Title);
    const QPointer<TProjectSession> self(this);
    const quint64 generation = FGeneration;
    QCoreApplication::processEvents(); // lets the overlay paint before the request starts
    if (!self || !IsCurrent(generation) || !FOpening)
        return; // a logout came during the pump
    if (FHandshakeDone) {
        FetchProjectUserAndStart(entry, true);
    } else {
        // The overlay stays up and the open starts when the handshake completes.
        FPendingOpenEntry = entry;
        FHasPendingOpen = true;
    }
}

void TProjectSession::TryResumePendingOpen()
{
    if (!FHasPendingOpen)
        return;
    if (ProjectRunner().IsRunning()) {
        // The runner refuses an open while the old project is still closing.
        if (!CloseRunningProject() || !FHasPendingOpen)
            return;
    }
    FHasPendingOpen = false;
    const TAppEntry entry = FPendingOpenEntry;
    SetOpening(true);
    FetchProjectUserAndStart(entry, true);
}

void TProjectSession::FetchProjectUserAndStart(const TAppEntry &AEntry, bool AAllowRetry)
{
    const QPointer<TProjectSession> self(this);
    const quint64 generation = FGeneration;
    TProjectScriptService::FetchProjectUserData(
        AEntry.FirmGuid, AEntry.ProjectGuid, QStringLiteral("USERGUID"),
        [self, generation, AEntry](const QString &json) {
            if (self && self->IsCurrent(generation))
                self->UserDataArrived(AEntry, json);
        },
        [self, generation, AEntry, AAllowRetry](const QString &message) {
            if (self && self->IsCurrent(generation))
                self->UserDataFailed(AEntry, message, AAllowRetry);
        });
}

void TProjectSession::UserDataArrived(const TAppEntry &AEntry, const QString &AJson)
{
    const TProjectUser user = ReadProjectUser(AJson);
    if (user.Guid.isEmpty()) {
        FailOpen(AEntry.Title, NoProjectUserMessage(), AJson);
        return;
    }
    StartProject(AEntry, user.Profile, user.Guid);
}

void TProjectSession::UserDataFailed(const TAppEntry &AEntry, const QString &AMessage, bool AAllowRetry)
{
    if (AAllowRetry && TProjectScriptService::IsIdentityError(AMessage)) {
        // The member's identity may only need a fresh session: check it once and retry once.
        const QPointer<TProjectSession> self(this);
        const quint64 generation = FGeneration;
        TAuthService::CheckSession(
            [self, generation, AEntry](const QString &) {
                if (self && self->IsCurrent(generation))
                    self->FetchProjectUserAndStart(AEntry, false);
            },
            [self, generation, AEntry](const QString &) {
                if (!self || !self->IsCurrent(generation))
                    return;
                if (TAppSession::HasToken())
                    self->FetchProjectUserAndStart(AEntry, false);
                else
                    self->SessionGoneDuringRetry();
            });
        return;
    }
    QString detail = Trim(AMessage);
    if (detail.isEmpty() || detail.startsWith(QLatin1Char('{')))
        detail = TProjectScriptService::AccessDeniedMessage();
    QString copyText = TProjectScriptService::LastUserDataErrorRaw();
    if (Trim(copyText).isEmpty())
        copyText = AMessage;
    FailOpen(AEntry.Title, detail, copyText);
}

void TProjectSession::SessionGoneDuringRetry()
{
    // The session expired: the logout that follows says so; no error card here.
    SetOpening(false);
    FHasPendingOpen = false;
    FOverlays->HideProjectLoading();
}

void TProjectSession::StartProject(const TAppEntry &AEntry, int AMemberProfile, const QString &AProjectUserGuid)
{
    QString projectUser = Trim(AProjectUserGuid);
    if (projectUser.isEmpty())
        projectUser = TAppSession::ProjectUserGuid();
    TAppSession::SetProjectUser(projectUser, TAppSession::DisplayName());
    // A console kept from an earlier project starts empty and shows when this one asks for it.
    HideDevConsole();
    // This open makes the project the member's most recent one: the list is fetched again once
    // for it (when it opens, or when it ends or fails first).
    FListRefreshedForOpen = false;

    const QPointer<TProjectSession> self(this);
    TProjectRunner &runner = ProjectRunner();
    runner.OnClosing = [self] {
        if (self)
            self->FOverlays->HideProjectRunning();
    };
    runner.OnClosed = [self] {
        if (self)
            self->HandleProjectClosed();
    };
    const QString title = AEntry.Title;
    // After a logout the project may still report (its close can be deferred): none of it
    // reaches the next member's screen.
    const quint64 generation = FGeneration;
    // A message the script shows while it starts (before any form), or a main block that runs
    // long enough to be asked about, means it runs: the spinner gives way to the running
    // overlay, so nothing animates under the message or the stop question.
    const auto runs = [self, generation] {
        if (self && self->IsCurrent(generation) && self->FOverlays->IsProjectLoading()) {
            self->FOverlays->HideProjectLoading();
            self->FOverlays->ShowProjectRunning();
        }
    };
    TDialogService::BeforeShow = [runs](const QString &) { runs(); };
    runner.OnLongRun = runs;
    runner.OpenProject(
        AEntry.FirmGuid, AEntry.ProjectGuid, title, AMemberProfile,
        [self, generation](const QString &text) {
            if (self && self->IsCurrent(generation) && self->FDevConsole)
                self->FDevConsole->AddLine(text); // lines before the console exists are dropped
        },
        [self, generation] {
            if (!self || !self->IsCurrent(generation))
                return;
            self->SetOpening(false);
            self->FOverlays->HideProjectLoading();
            self->FOverlays->ShowProjectRunning();
            // Opening the project made it the member's most recent one.
            self->RefreshListForOpen();
        },
        [self, generation, title](const QString &message) {
            if (!self || !self->IsCurrent(generation))
                return;
            self->SetOpening(false);
            self->FOverlays->HideProjectLoading();
            self->FOverlays->HideProjectRunning();
            const TProjectRunner &runner = ProjectRunner();
            if (runner.LastFailureWhileRunning()) {
                self->FOverlays->ShowProjectRunError(title, runner.RunErrorDetail(), message);
                // It ran, so it is the member's most recent project now: the recent list shows
                // it without ↻, as for a project that ran without failing.
                self->RefreshListForOpen();
            } else
                self->FOverlays->ShowProjectError(title, message, QString(), true);
        },
        [self, generation] {
            if (self && self->IsCurrent(generation))
                self->ShowDevConsole();
        });
}

void TProjectSession::FailOpen(const QString &AProjectName, const QString &AMessage, const QString &ACopyText)
{
    SetOpening(false);
    FHasPendingOpen = false;
    FOverlays->HideProjectLoading();
    FOverlays->ShowProjectError(AProjectName, AMessage, ACopyText, false);
    OnRefreshProjects(this);
}

void TProjectSession::RefreshListForOpen()
{
    if (FListRefreshedForOpen)
        return;
    FListRefreshedForOpen = true;
    OnRefreshProjects(this);
}

// --- Closing --------------------------------------------------------------------------------

void TProjectSession::HandleProjectClosed()
{
    SetOpening(false);
    FOverlays->HideProjectRunning();
    FOverlays->HideProjectLoading();
    FOverlays->HideServiceLoading();
    FreeDevConsole();
    OnStatus(this, ClosedMessage(), false);
    RefreshListForOpen(); // a project that showed no form was opened all the same
    TryResumePendingOpen();
}

bool TProjectSession::CloseRunningProject()
{
    TProjectRunner &runner = ProjectRunner();
    runner.CloseProject();
    if (!runner.IsRunning()) {
        ForgetClosedProject();
        return true;
    }
    WaitForDeferredClose();
    return false;
}

void TProjectSession::WaitForDeferredClose()
{
    if (FAwaitingClose)
        return;
    FAwaitingClose = true;
    // Whoever waited for this close before us (a logout) is answered first, so a logout wins
    // over the pending open.
    TProjectRunner &runner = ProjectRunner();
    TProjectRunnerNotify earlier = std::move(runner.OnAfterClose);
    const QPointer<TProjectSession> self(this);
    runner.OnAfterClose = [self, earlier] {
        if (earlier)
            earlier();
        if (self)
            self->DeferredCloseDone();
    };
}

void TProjectSession::DeferredCloseDone()
{
    FAwaitingClose = false;
    ForgetClosedProject();
    TryResumePendingOpen();
}

void TProjectSession::ForgetClosedProject()
{
    FOverlays->HideProjectRunning();
    FreeDevConsole();
}

// --- The console ----------------------------------------------------------------------------

TDevConsolePanel *TProjectSession::ShowDevConsole()
{
    if (!FDevConsole) {
        FDevConsole = new TDevConsolePanel(FHost);
        FDevConsole->SetParent(FHost);
    }
    FDevConsole->SetVisible(true);
    FDevConsole->BringToFront();
    return FDevConsole;
}

void TProjectSession::HideDevConsole()
{
    if (!FDevConsole)
        return;
    FDevConsole->ClearLines();
    FDevConsole->SetExpanded(false);
    FDevConsole->SetVisible(false);
}

void TProjectSession::FreeDevConsole()
{
    delete FDevConsole.data();
    FDevConsole = nullptr;
}
