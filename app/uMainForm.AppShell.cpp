// TFrmMain: the signed-in shell (apps list, profile, bottom bar) and what the dialogs report.

#include "uMainForm.h"

#include "Vd.AppSession.h"
#include "Vd.CrashReporter.h"
#include "Vd.ProjectService.h"
#include "uAppUi.h"
#include "uMemberService.h"
#include "uPushNotificationManager.h"

namespace {

constexpr float kFadeSeconds = 0.18f;
constexpr int kStatusShowMs = 4000;

} // namespace

// Builds the signed-in tree once, hidden; ShowAppShell reveals it later and logout hides it again
// without destroying it. The views know nothing of each other: each request they raise comes back
// to the form through the events bound here.
void TFrmMain::BuildAppShell()
{
    FAppRoot = new TLayout(this);
    FAppRoot->SetParent(this);
    FAppRoot->SetAlign(TAlignLayout::Client);
    FAppRoot->Margins()->SetBounds(FSafeAreaInsets.Left, FSafeAreaInsets.Top, FSafeAreaInsets.Right, 0);
    FAppRoot->SetVisible(false);

    // The lambdas test self when they are called, so an event that outlives the form does nothing.
    const QPointer<TFrmMain> self(this);
    FApps = new TAppsView(FAppRoot);
    FApps->SetParent(FAppRoot);
    FApps->OnProfile = TNotifyEvent::Bind<&TFrmMain::ShowProfile>(this);
    FApps->OnOpenProject = [self](const TAppEntry &AEntry) {
        if (self)
            self->FSession->Open(AEntry);
    };
    FApps->OnLeaveProject = [self](const TAppEntry &AEntry) {
        if (self)
            self->FLeave->Show({AEntry.Title, AEntry.FirmGuid, AEntry.ProjectGuid});
    };
    FApps->OnActivationCode = [self](const TAppEntry &AEntry) {
        if (self)
            self->FActivation->Show(AEntry.Title, AEntry.Badge, AEntry.ProjectActivationCode);
    };
    FApps->OnRefresh = TNotifyEvent::Bind<&TFrmMain::RefreshProjects>(this);
    FApps->OnQuietRequest = TNotifyEvent::Bind<&TFrmMain::QuietRequest>(this);
    FApps->OnStatus = TAppStatusEvent::Bind<&TFrmMain::ShowShellStatus>(this);

    FProfile = new TProfileView(FAppRoot);
    FProfile->SetParent(FAppRoot);
    FProfile->OnLogout = TNotifyEvent::Bind<&TFrmMain::LogoutClick>(this);
    FProfile->OnDeleteAccount = TNotifyEvent::Bind<&TFrmMain::DeleteAccount>(this);
    FProfile->OnStatus = TAppStatusEvent::Bind<&TFrmMain::ShowShellStatus>(this);
    FProfile->SetVisible(false);

    FNav = new TBottomNav(FAppRoot);
    FNav->SetParent(FAppRoot);
    FNav->OnNavigate = TNavEvent::Bind<&TFrmMain::HandleNavigate>(this);
    FNav->BringToFront();

    FAppStatus = new TRectangle(this);
    FAppStatus->SetParent(FAppRoot);
    FAppStatus->SetBounds(0, 0, 304, 42);
    FAppStatus->SetXRadius(11);
    FAppStatus->SetYRadius(11);
    FAppStatus->Stroke()->SetKind(TBrushKind::None);
    // Clicks go through the banner to whatever lies under it.
    FAppStatus->SetHitTest(false);
    FAppStatus->SetVisible(false);
    FAppStatusLabel = CreateLabel(this, FAppStatus, QString(), TRectF(0, 0, 304, 42), ShellColors::Ink, true,
                                  TTextAlign::Center, 11);
    FAppStatusLabel->SetAlign(TAlignLayout::Client);
    FAppStatusLabel->Margins()->SetLeft(12);
    FAppStatusLabel->Margins()->SetRight(12);
    FAppStatusLabel->TextSettings()->SetWordWrap(true);
    FAppRoot->SetOnResize(TNotifyEvent::Bind<&TFrmMain::PlaceSignedInStatus>(this));
    FAppStatusTimer = new TTimer(this);
    FAppStatusTimer->SetEnabled(false);
    FAppStatusTimer->SetInterval(kStatusShowMs);
    FAppStatusTimer->SetOnTimer(TNotifyEvent::Bind<&TFrmMain::SignedInStatusTimer>(this));
}

// Shows a message for kStatusShowMs. The banner is made visible before it is placed, because
// PlaceSignedInStatus returns at once for a hidden one. Turning the timer off and on restarts its
// interval, so a message arriving 3 seconds after another still gets its full 4 seconds.
void TFrmMain::ShowSignedInStatus(const QString &AText, bool AIsError)
{
    // The signed-out shell's banner sits in its card, hidden while signed in: the same look
    // here, above the bottom bar.
    FAppStatus->Fill()->SetColor(TAlphaColor(AIsError ? 0xFFFFECE9 : 0xFFE5F7EF));
    FAppStatusLabel->TextSettings()->SetFontColor(TAlphaColor(AIsError ? 0xFFDD5745 : 0xFF1FAA6D));
    FAppStatusLabel->SetText(AText);
    FAppStatus->SetVisible(true);
    PlaceSignedInStatus(this);
    FAppStatusTimer->SetEnabled(false);
    FAppStatusTimer->SetEnabled(true);
}

void TFrmMain::PlaceSignedInStatus(TObject *)
{
    // Placed again whenever the signed-in shell changes size and kept above the view brought
    // forward after it: a banner left where a bigger window had it covered the bar's tabs.
    if (!FAppStatus || !FAppStatus->GetVisible())
        return;
    // 12 above the bar's add button, which stands out above the bar. The bar sits at the root's
    // foot: its top comes from the root's height, since the root reports a new size before it
    // moves the bar there.
    const float barTop = FNav->GetVisible() ? FAppRoot->GetHeight() - FAppRoot->Padding()->GetBottom() -
                                                  FNav->Margins()->GetBottom() - FNav->GetHeight()
                                            : FAppRoot->GetHeight();
    // The button's Y is relative to the bar and negative when it stands out. With a root 900 high,
    // a bar of 64, no padding or margin and a button at -20, barTop is 836 and addTop 816, so the
    // banner's top is 816 - 12 - 42 = 762. In a root 390 wide its left edge is (390 - 304) / 2 =
    // 43. With the bar hidden both tops are 900 and the banner starts at 846.
    const float addTop = barTop + (FNav->GetVisible() ? FNav->AddButton()->Position()->GetY() : 0);
    FAppStatus->SetBounds((FAppRoot->GetWidth() - 304) / 2, std::min(barTop, addTop) - 12 - 42, 304, 42);
    FAppStatus->BringToFront();
}

void TFrmMain::SignedInStatusTimer(TObject *)
{
    FAppStatusTimer->SetEnabled(false);
    FAppStatus->SetVisible(false);
}

void TFrmMain::LogoutClick(TObject *)
{
    BeginLogout(QString(), false, false);
}

// Keeps the busy overlay away for the requests that follow. The flag lasts until HandleApiActivity
// counts no request left, or until RefreshProjects clears it for a list load.
void TFrmMain::QuietRequest(TObject *)
{
    FServiceLoadingSuppressed = true;
}

void TFrmMain::HandleSignedIn(const QString &AEmail)
{
    // A new number for each sign-in: replies asked for under an earlier number no longer match and
    // are dropped.
    ++FMemberSession;
    const quint64 session = FMemberSession;
    FUserEmail = AEmail;
    FProfile->SetEmail(AEmail);
    RegisterPushNotifications();
    TCrashReporter::FlushPending();
    // Begun before the profile is asked for, so that whichever reply comes finds a handshake to
    // complete.
    FSession->BeginHandshake();
    const QPointer<TFrmMain> self(this);
    // The handshake completes whether or not the profile loads; an open waits for it.
    TMemberService::GetProfile(
        [self, session](const TMemberProfile &p) {
            // The token is tested as well as the number, since the session may have been cleared
            // while the number still matches.
            if (!self || self->FMemberSession != session || !TAppSession::HasToken())
                return;
            self->FProfile->SetProfile(p.DisplayName, p.UserName, p.Name, p.Surname, p.MemberProjectGuid,
                                       p.MemberStatus, p.MemberPoint, p.MemberBiography, p.MemberWebsite);
            // Set before the handshake completes, so an open that was waiting for it finds the
            // project user in place.
            TAppSession::SetProjectUser(p.MemberProjectGuid, p.DisplayName);
            self->FSession->CompleteHandshake();
        },
        [self, session](const QString &) {
            if (self && self->FMemberSession == session && TAppSession::HasToken())
                self->FSession->CompleteHandshake();
        });
    RefreshProjects(this);
    ShowAppShell(nullptr);
}

// ASource tells whether the bar asked. For FNav, HandleNavigate has already chosen the list, and
// resetting it here would turn a tap on favourites back into the full list. Any other source,
// nullptr included, starts on the applications tab.
void TFrmMain::ShowAppShell(TObject *ASource)
{
    if (ASource != FNav) {
        FNav->SetActiveItem(TNavItem::niApps);
        FApps->ShowApplications();
    }
    FAuth->HideCanvas();
    FAppRoot->SetVisible(true);
    FProfile->SetVisible(false);
    FApps->SetUser(FUserEmail);
    FApps->SetVisible(true);
    FApps->BringToFront();
    // The order matters: the view comes forward first, then the bar over it, then the banner over
    // both, which PlaceSignedInStatus does if one is showing.
    FNav->BringToFront();
    PlaceSignedInStatus(this);
    FApps->RefreshLayout();
    FadeIn(FApps, kFadeSeconds);
}

void TFrmMain::ShowProfile(TObject *)
{
    // The apps view opens the profile too, not just the bar, so the active tab is set here.
    FNav->SetActiveItem(TNavItem::niProfile);
    FProfile->SetEmail(FUserEmail);
    FApps->SetVisible(false);
    FProfile->SetVisible(true);
    FProfile->BringToFront();
    FNav->BringToFront();
    PlaceSignedInStatus(this);
    FProfile->RefreshLayout();
    FadeIn(FProfile, kFadeSeconds);
}

void TFrmMain::HandleNavigate(TObject *Sender, TNavItem AItem)
{
    switch (AItem) {
    case TNavItem::niApps:
        FApps->ShowApplications();
        ShowAppShell(Sender);
        break;
    case TNavItem::niFavorites:
        FApps->ShowFavorites();
        ShowAppShell(Sender);
        break;
    case TNavItem::niRecent:
        FApps->ShowRecent();
        ShowAppShell(Sender);
        break;
    // Adding opens a dialog over the current view; the view beneath does not change.
    case TNavItem::niAdd:
        FJoin->Show();
        break;
    case TNavItem::niProfile:
        ShowProfile(Sender);
        break;
    }
}

// Loads the member's project list anew, after sign-in, on request and after joining or leaving a
// project. The reply is used if the session number is still the one taken here; otherwise it
// touches neither the list nor the overlay, which by then belong to someone else.
void TFrmMain::RefreshProjects(TObject *)
{
    // The list may show the busy overlay while it loads.
    FServiceLoadingSuppressed = false;
    const QPointer<TFrmMain> self(this);
    const quint64 session = FMemberSession;
    TProjectService::GetMemberProjects(
        [self, session](const QList<TMemberProject> &projects) {
            if (!self || self->FMemberSession != session)
                return;
            // Suppressed before the overlay is hidden: another request may still be running, and
            // the next activity report would otherwise bring the overlay back over a list that is
            // already there.
            self->FServiceLoadingSuppressed = true;
            self->FOverlays->HideServiceLoading();
            self->FApps->SetProjects(projects);
            self->FApps->SetRefreshEnabled(true);
        },
        [self, session](const QString &message) {
            if (!self || self->FMemberSession != session)
                return;
            self->FServiceLoadingSuppressed = true;
            self->FOverlays->HideServiceLoading();
            self->FApps->SetRefreshEnabled(true);
            // The failure is kept in the list as well as in the banner, which goes away after a
            // few seconds.
            self->FApps->SetListFailed(message);
            self->ShowShellStatus(self, message, true);
        });
}

void TFrmMain::UpdateSearchEditReach(TObject *)
{
    // The overlays and dialogs are given this handler before BuildAppShell creates the apps view,
    // so an early call may find none.
    if (!FApps)
        return;
    const bool covered = AnyDialogOpen() || FOverlays->IsServiceLoading() || FOverlays->IsProjectLoading() ||
                         FOverlays->IsProjectRunning();
    FApps->SetSearchEditReachable(!covered);
}

void TFrmMain::HandleOpeningChanged(TObject *)
{
    // No second project can be picked from the list while one is opening.
    FApps->SetListEnabled(!FSession->Opening());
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
