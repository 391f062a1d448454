// TFrmMain: the signed-in shell (apps list, profile, bottom bar) and what the dialogs report.

#include "uMainForm.h"

#include "Vd.AppSession.h"
#include "Vd.CrashReporter.h"
#include "Vd.ProjectService.h"
#include "uAppUi.h"
#include "uMemberService.h"
#include "uPushNotificationManager.h"

void TFrmMain::BuildAppShell()
{
    FAppRoot = new TLayout(this);
    FAppRoot->SetParent(this);
    FAppRoot->SetAlign(TAlignLayout::Client);
    FAppRoot->Margins()->SetBounds(FSafeAreaInsets.Left, FSafeAreaInsets.Top, FSafeAreaInsets.Right, 0);
    FAppRoot->SetVisible(false);
}

void TFrmMain::HandleSignedIn(const QString &AEmail)
{
    FUserEmail = AEmail;
    RegisterPushNotifications();
    TCrashReporter::FlushPending();
    const QPointer<TFrmMain> self(this);
    TMemberService::GetProfile(
        [self](const TMemberProfile &profile) {
            if (!self || !TAppSession::HasToken())
                return;
            TAppSession::SetProjectUser(profile.MemberProjectGuid, profile.DisplayName);
        },
        [self](const QString &) {});
    RefreshProjects(this);
    ShowAppShell(nullptr);
}

void TFrmMain::ShowAppShell(TObject *)
{
    FAuth->HideCanvas();
    FAppRoot->SetVisible(true);
}

void TFrmMain::RefreshProjects(TObject *)
{
    // The list may show the busy overlay while it loads.
    FServiceLoadingSuppressed = false;
    const QPointer<TFrmMain> self(this);
    TProjectService::GetMemberProjects(
        [self](const QList<TMemberProject> &) {
            if (!self)
                return;
            self->FServiceLoadingSuppressed = true;
            self->FOverlays->HideServiceLoading();
        },
        [self](const QString &message) {
            if (!self)
                return;
            self->FServiceLoadingSuppressed = true;
            self->FOverlays->HideServiceLoading();
            self->ShowShellStatus(self, message, true);
        });
}

void TFrmMain::UpdateSearchEditVisibility(TObject *)
{
}

void TFrmMain::HandleJoined(TObject *, const QString &AMessage)
{
    RefreshProjects(this);
    ShowShellStatus(this, AMessage, false);
}

void TFrmMain::HandleLeft(TObject *, const QString &AMessage)
{
    RefreshProjects(this);
    ShowShellStatus(this, AMessage, false);
}
