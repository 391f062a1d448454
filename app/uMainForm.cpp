/*
 * Runs the main window from creation to close. A version check comes first and leads either to the
 * update gate or to StartSession, which shows the signed-in shell for a stored session and the
 * login otherwise. Replies arrive later through callbacks that hold a QPointer to the form, and
 * those tied to a member also compare FMemberSession, which changes at sign-in and at the start of
 * a logout. Logout and window close both wait for a running project through the runner's
 * OnAfterClose before they finish.
 */
#include "uMainForm.h"

#include "FMX.Platform.Device.h"
#include "System.SysUtils.h"
#include "Vd.ApiClient.h"
#include "Vd.AppSession.h"
#include "Vd.CrashReporter.h"
#include "Vd.NotificationService.h"
#include "Vd.ProjectRunner.h"
#include "uAppDialogs.h"
#include "uAppIcons.h"
#include "uAppUi.h"
#include "uAuthService.h"
#include "uGlobalExceptionHandler.h"
#include "uMemberService.h"
#include "uPushNotificationManager.h"
#include "uUpdateService.h"

#include <QCoreApplication>
#include <QPointer>

namespace {

constexpr TAlphaColor kFormFill{0xFFF4F7FB};
constexpr TAlphaColor kInfoFill{0xFFEFF6FF};
constexpr TAlphaColor kInfoOutline{0xFFCFE0FF};

const QString kRecheckText = QStringLiteral("Tekrar Kontrol Et");
const QString kCheckingText = QStringLiteral("Kontrol ediliyor...");
const QString kSessionExpired = QStringLiteral("Oturum süresi doldu, tekrar giriş yap.");
const QString kDeleteQuestion =
    QStringLiteral("Hesabınız, profil bilgileriniz ve erişimleriniz kalıcı olarak silinecek. Bu işlem geri "
                   "alınamaz. Devam edilsin mi?");

// Takes a position and a size where TRectF takes edges: At(118, 0, 104, 104) is the rectangle from
// 118, 0 to 222, 104.
TRectF At(float x, float y, float w, float h)
{
    return TRectF(x, y, x + w, y + h);
}

TRectangle *Plain(TComponent *owner, TFmxObject *parent, const TRectF &bounds, float radius, TAlphaColor fill,
                  bool hitTest)
{
    auto *shape = new TRectangle(owner);
    shape->SetParent(parent);
    shape->SetBounds(bounds.Left, bounds.Top, bounds.Width(), bounds.Height());
    shape->SetXRadius(radius);
    shape->SetYRadius(radius);
    shape->Fill()->SetColor(fill);
    shape->Stroke()->SetKind(TBrushKind::None);
    shape->SetHitTest(hitTest);
    return shape;
}

} // namespace

const QString TFrmMain::PublicSiteUrl = QStringLiteral("https://vandrel.app");

TFrmMain::TFrmMain(TComponent *AOwner) : TForm(AOwner), FClock([] { return QDateTime::currentDateTime(); })
{
    SetMainForm(this);
    FormCreate(this);
}

TFrmMain::~TFrmMain()
{
    FormDestroy(this);
}

// ---------------------------------------------------------------------------------------------
// Creation and destruction

void TFrmMain::FormCreate(TObject *)
{
    SetCaption(QStringLiteral("Vandrel"));
    SetClientSize(390, 900);
    Fill()->SetKind(TBrushKind::Solid);
    Fill()->SetColor(kFormFill);

    const QPointer<TFrmMain> self(this);
    // This hook, like the API one below, is held outside the form, so it goes through self and not
    // through a bare this.
    TAppSession::SetOnSessionExpired([self] {
        if (self)
            self->HandleSessionExpired();
    });
    TApiClient::SetOnApiActivity([self](bool started) {
        if (self)
            self->HandleApiActivity(started);
    });
    DeviceTokenGetter = &PushDeviceToken;

    // Asked for before the screens are built, so its round trip overlaps their building; the
    // answer comes through the event queue, so it is handled only once the form is complete.
    RequestVersionCheck(true);

    SetOnCloseQuery(TCloseQueryEvent::Bind<&TFrmMain::FormCloseQuery>(this));
    SetOnVirtualKeyboardShown(TVirtualKeyboardEvent::Bind<&TFrmMain::HandleKeyboardShown>(this));
    SetOnVirtualKeyboardHidden(TVirtualKeyboardEvent::Bind<&TFrmMain::HandleKeyboardHidden>(this));
    SetOnSafeAreaChanged(TSafeAreaChangedEvent::Bind<&TFrmMain::HandleSafeAreaChanged>(this));

    // Both keyboard timers act once per start, since their ticks switch them off. The 180 ms give
    // the focus time to move from one edit to another: HandleFocusChanged stops this timer when
    // the next control is an edit, and the keyboard stays up.
    FKeyboardHideTimer = new TTimer(this);
    FKeyboardHideTimer->SetEnabled(false);
    FKeyboardHideTimer->SetInterval(180);
    FKeyboardHideTimer->SetOnTimer(TNotifyEvent::Bind<&TFrmMain::KeyboardHideTimerTick>(this));
    // Ends the transient state 60 ms after an edit has taken the focus.
    FKeyboardFocusTimer = new TTimer(this);
    FKeyboardFocusTimer->SetEnabled(false);
    FKeyboardFocusTimer->SetInterval(60);
    FKeyboardFocusTimer->SetOnTimer(TNotifyEvent::Bind<&TFrmMain::KeyboardFocusTimerTick>(this));

    SetOnResize(TNotifyEvent::Bind<&TFrmMain::FormResize>(this));

    FAuth = new TAuthShell(this);
    FAuth->HideCanvas();
    FAuth->OnSignedIn = TAuthSignedInEvent::Bind<&TFrmMain::HandleSignedIn>(this);
    FAuth->BindContentBounds(TOnCalcContentBoundsEvent::Bind<&TFrmMain::HandleContentBounds>(this));
    FAuth->ApplySafeArea(FSafeAreaInsets);

    // Created before the project session, which is given the overlays to work with.
    FOverlays = new TShellOverlays(this);
    FOverlays->SetOnVisibilityChanged(TNotifyEvent::Bind<&TFrmMain::UpdateSearchEditReach>(this));

    FSession = new TProjectSession(this, FOverlays);
    FSession->OnOpeningChanged = TNotifyEvent::Bind<&TFrmMain::HandleOpeningChanged>(this);
    FSession->OnStatus = TAppStatusEvent::Bind<&TFrmMain::ShowShellStatus>(this);
    FSession->OnRefreshProjects = TNotifyEvent::Bind<&TFrmMain::RefreshProjects>(this);
    // A script that keeps the program from answering for a few seconds: the member may stop it.
    ProjectRunner().OnUnresponsive = [](const QString &AProjectName) {
        return TAppDialogs::Get().AskStopScript(UnresponsiveScriptText(AProjectName));
    };
    // Takes the stop question down when the runner reports the wait over, so that it is not left
    // waiting for an answer.
    ProjectRunner().OnUnresponsiveEnd = [] { TAppDialogs::Get().EndStopQuestion(); };

    FJoin = new TJoinProjectDialog(this);
    FJoin->OnVisibilityChanged = TNotifyEvent::Bind<&TFrmMain::UpdateSearchEditReach>(this);
    FJoin->OnPrepareClose = TNotifyEvent::Bind<&TFrmMain::HandleJoinPrepareClose>(this);
    FJoin->OnJoined = TJoinJoinedEvent::Bind<&TFrmMain::HandleJoined>(this);
    FLeave = new TLeaveProjectDialog(this);
    FLeave->OnVisibilityChanged = TNotifyEvent::Bind<&TFrmMain::UpdateSearchEditReach>(this);
    FLeave->OnLeft = TLeaveLeftEvent::Bind<&TFrmMain::HandleLeft>(this);
    FActivation = new TActivationCodeDialog(this);
    FActivation->OnVisibilityChanged = TNotifyEvent::Bind<&TFrmMain::UpdateSearchEditReach>(this);

    BuildAppShell();
    RegisterAppEventHandler();
    // Bound last, when the screens these handlers work on exist. The window's own activation and
    // the application events lead to the same two handlers, so losing the focus to another window
    // counts as going to the background.
    SetOnActivate(TNotifyEvent::Bind<&TFrmMain::HandleBecameActive>(this));
    SetOnDeactivate(TNotifyEvent::Bind<&TFrmMain::HandleEnteredBackground>(this));

    // Until the version check answers only the fill shows: both shells are hidden.
}

// Cuts the ties from objects that outlive the form before its parts go. The timers are stopped and
// the hooks cleared first, so nothing calls into a half-destroyed form while the project closes
// below.
void TFrmMain::FormDestroy(TObject *)
{
    if (FAppEventSubscription) {
        UnsubscribeApplicationEvents(FAppEventSubscription);
        FAppEventSubscription = 0;
    }
    if (FAuth)
        FAuth->StopStatusTimer();
    if (FAppStatusTimer)
        FAppStatusTimer->SetEnabled(false);
    TApiClient::SetOnApiActivity(nullptr);
    DeviceTokenGetter = nullptr;
    ProjectRunner().OnUnresponsive = nullptr;
    ProjectRunner().OnUnresponsiveEnd = nullptr;
    if (ProjectRunner().IsRunning()) {
        // Cleared before the close: a handler left from a logout or a close query would otherwise
        // run during destruction.
        ProjectRunner().OnAfterClose = nullptr;
        ProjectRunner().CloseProject();
    }
    // Another form may have registered itself since; its registration is left alone.
    if (MainForm() == this)
        SetMainForm(nullptr);
}

// Decides whether the window may close now. With no project and no busy script it may. Otherwise
// the project is told to close, and the window either goes at once, if that was enough, or stays
// until OnAfterClose closes it again.
void TFrmMain::FormCloseQuery(TObject *, bool &CanClose)
{
    TApiClient::SetOnApiActivity(nullptr);
    CanClose = true;
    TProjectRunner &runner = ProjectRunner();
    if (!runner.IsRunning() && !runner.IsScriptBusy())
        return;
    // A busy script (its main block too, before the project counts as running) is stopped,
    // whatever it waits on (a message, a modal form, a request); the window must not go away
    // under a running machine, so it waits for the close and closes itself again then, which
    // ends the program.
    const QPointer<TFrmMain> self(this);
    // Handlers set for an ordinary project close are dropped, leaving OnAfterClose to act on this
    // one.
    runner.OnClosed = nullptr;
    runner.OnClosing = nullptr;
    runner.OnAfterClose = [self] {
        // The flag is set at the end of the query. If the project closes within the first
        // CloseProject call below, the flag is still unset and no second Close is queued, because
        // the query itself then lets the window go.
        if (!self || !self->FCloseWaitsForProject)
            return;
        // Queued, so the runner has returned from its own close before the window starts to go.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [self] { if (self) GuardedCall([&] { self->Close(); }); },
            Qt::QueuedConnection);
    };
    runner.CloseProject();
    // Lets work queued by the close run before the runner's state is read; a project that ends
    // here needs no second round.
    QCoreApplication::processEvents();
    // A script still busy gives true here and false for CanClose, so the window stays. With
    // nothing left running the values are the other way round and the window closes now.
    FCloseWaitsForProject = runner.IsRunning() || runner.IsScriptBusy();
    CanClose = !FCloseWaitsForProject;
}

QString TFrmMain::UnresponsiveScriptText(const QString &AProjectName)
{
    return QStringLiteral("\u201C%1\u201D yanıt vermiyor: script birkaç saniyedir çalışıyor ve program "
                          "tıklamalara yanıt veremiyor.\n\nDurdurursanız proje kapanır; beklerseniz script "
                          "çalışmaya devam eder.")
        .arg(AProjectName);
}

void TFrmMain::FormResize(TObject *)
{
    // The resize event is bound just before the signed-out shell is created, so it may find none.
    if (FAuth)
        FAuth->Layout();
}

void TFrmMain::ShowRuntimeError(const QString &AFriendlyMessage, const QString &ATechnicalDetail,
                                const QString &APosition)
{
    FOverlays->ShowRuntimeError(AFriendlyMessage, ATechnicalDetail, APosition);
}

// ---------------------------------------------------------------------------------------------
// The version gate

void TFrmMain::RequestVersionCheck(bool AStartSession)
{
    // A request during a running check is dropped, not queued. The check under way keeps its own
    // AStartSession, so a window activated during start-up still gets its session. While the gate
    // is up, its own recheck label does the asking.
    if (FVersionCheckRunning || UpdateGateVisible())
        return;
    FVersionCheckRunning = true;
    const QPointer<TFrmMain> self(this);
    TUpdateService::CheckForUpdate([self, AStartSession](const TUpdateInfo &info) {
        if (!self)
            return;
        self->FVersionCheckRunning = false;
        // A required update leaves the session unstarted; RecheckUpdateClick starts it once the
        // gate may go.
        if (info.UpdateRequired)
            self->ShowUpdateGate(info.Title, info.Message, info.StoreUrl);
        else if (AStartSession)
            self->StartSession();
    });
}

// Covers the whole window, whichever shell is showing. The gate is built on first need and reused
// after that, so the texts are set on each call and a notice left from an earlier failed store
// click is hidden.
void TFrmMain::ShowUpdateGate(const QString &ATitle, const QString &AMessage, const QString &AStoreUrl)
{
    if (!FUpdateGate)
        BuildUpdateGate();
    FUpdateStoreUrl = Trim(AStoreUrl);
    // The address comes from the reply, and nothing but https is opened from it: an empty one, or
    // one with another scheme, is replaced by the public site. Upper case passes, and surrounding
    // blanks are already trimmed.
    if (!FUpdateStoreUrl.startsWith(QStringLiteral("https://"), Qt::CaseInsensitive))
        FUpdateStoreUrl = PublicSiteUrl;
    FUpdateTitle->SetText(ATitle);
    FUpdateDetail->SetText(AMessage);
    FUpdateNotice->SetVisible(false);
    FUpdateGate->SetVisible(true);
    FUpdateGate->BringToFront();
}

void TFrmMain::BuildUpdateGate()
{
    FUpdateGate = new TLayout(this);
    FUpdateGate->SetParent(this);
    FUpdateGate->SetAlign(TAlignLayout::Client);
    // The layout and its background both take hits, and the background holds the wheel, so no
    // click or scroll reaches the shell beneath.
    FUpdateGate->SetHitTest(true);
    FUpdateGate->SetVisible(false);

    auto *background = new TRectangle(this);
    background->SetParent(FUpdateGate);
    background->SetAlign(TAlignLayout::Contents);
    background->Fill()->SetColor(kFormFill);
    background->Stroke()->SetKind(TBrushKind::None);
    background->SetHitTest(true);
    HoldWheel(background);

    auto *content = new TLayout(this);
    content->SetParent(FUpdateGate);
    content->SetAlign(TAlignLayout::Center);
    // The positions below are relative to this centred block of 340 by 530. The last row, the
    // notice, ends at 488 + 40 = 528 and must stay within it.
    content->SetBounds(0, 0, 340, 530);
    content->SetHitTest(true);

    // Centred in the block, (340 - 104) / 2 = 118, with a radius of half its side, which makes the
    // square a circle. The logo inside leaves 8 on the left and right and 30 above and below.
    TRectangle *disc = Plain(this, content, At(118, 0, 104, 104), 52, ShellColors::White, false);
    disc->SetClipChildren(true);
    CreateLogoImage(this, disc, At(8, 30, 88, 44))->SetHitTest(false);
    // The badge spans 200 to 228 across and so sticks out past the disc's right edge at 222. It
    // belongs to the content and not to the disc, which would clip it.
    TRectangle *badge = Plain(this, content, At(200, 78, 28, 28), 14, ShellColors::Accent, false);
    CreateIcon(this, badge, TAppIcon::aiRefresh, At(6, 6, 16, 16), ShellColors::White, 1.6f);

    FUpdateTitle = CreateLabel(this, content, QString(), At(0, 124, 340, 64), ShellColors::Ink, true,
                               TTextAlign::Center, 22);
    FUpdateTitle->TextSettings()->SetWordWrap(true);
    FUpdateDetail = CreateLabel(this, content, QString(), At(8, 196, 324, 56), ShellColors::Muted, false,
                                TTextAlign::Center, 15);
    FUpdateDetail->TextSettings()->SetWordWrap(true);

    TRectangle *info = Plain(this, content, At(0, 268, 340, 96), 16, kInfoFill, false);
    info->Stroke()->SetKind(TBrushKind::Solid);
    info->Stroke()->SetColor(kInfoOutline);
    info->Stroke()->SetThickness(1);
    CreateIcon(this, info, TAppIcon::aiSparkle, At(16, 36, 22, 22), ShellColors::Accent, 1.6f);
    TLabel *infoText = CreateLabel(
        this, info, QStringLiteral("En iyi deneyim ve yeni özellikler için uygulamayı en son sürüme güncelleyin."),
        At(50, 14, 274, 68), ShellColors::Ink, false, TTextAlign::Leading, 13.5f);
    infoText->TextSettings()->SetWordWrap(true);

    TRectangle *store = CreatePrimaryButton(this, content, QStringLiteral("Güncelle"), At(0, 384, 340, 54),
                                            TNotifyEvent::Bind<&TFrmMain::StoreButtonClick>(this));
    // Half the button's height of 54, which gives it round ends.
    store->SetXRadius(27);
    store->SetYRadius(27);

    FUpdateRecheck = CreateLabel(this, content, kRecheckText, At(0, 452, 340, 32), ShellColors::Muted, false,
                                 TTextAlign::Center, 14);
    // Lets the label take the click bound below.
    FUpdateRecheck->SetHitTest(true);
    FUpdateRecheck->SetCursor(crHandPoint);
    FUpdateRecheck->SetOnClick(TNotifyEvent::Bind<&TFrmMain::RecheckUpdateClick>(this));

    FUpdateNotice = CreateLabel(this, content, PageNotOpenedMessage(), At(0, 488, 340, 40), ShellColors::Error, true,
                                TTextAlign::Center, 13);
    FUpdateNotice->TextSettings()->SetWordWrap(true);
    // The text is fixed; StoreButtonClick just shows or hides it.
    FUpdateNotice->SetVisible(false);
}

void TFrmMain::StoreButtonClick(TObject *)
{
    // Without a browser to open the store in, the member hears so, as from the apps banner.
    FUpdateNotice->SetVisible(!TUpdateService::OpenStoreUrl(FUpdateStoreUrl));
}

// Asks on its own and not through RequestVersionCheck, which returns at once while the gate is
// visible. It shares the running flag, so a second tap during a check does nothing.
void TFrmMain::RecheckUpdateClick(TObject *)
{
    if (FVersionCheckRunning)
        return;
    FVersionCheckRunning = true;
    FUpdateRecheck->SetText(kCheckingText);
    const QPointer<TFrmMain> self(this);
    TUpdateService::CheckForUpdate([self](const TUpdateInfo &info) {
        if (!self)
            return;
        self->FVersionCheckRunning = false;
        // Put back before the answer is looked at, so the label is ready again if the gate stays.
        self->FUpdateRecheck->SetText(kRecheckText);
        if (info.UpdateRequired) {
            self->ShowUpdateGate(info.Title, info.Message, info.StoreUrl);
            return;
        }
        self->FUpdateGate->SetVisible(false);
        // A gate that came up over a running shell is simply taken away. One that stopped the
        // start-up check still owes the member a session.
        if (!self->FSessionStarted)
            self->StartSession();
    });
}

void TFrmMain::RegisterAppEventHandler()
{
    const QPointer<TFrmMain> self(this);
    // The number returned is what FormDestroy uses to unsubscribe; 0 stands for no subscription
    // there.
    FAppEventSubscription = SubscribeApplicationEvents([self](TApplicationEvent event) {
        if (self)
            self->HandleAppEvent(int(event));
    });
}

bool TFrmMain::HandleAppEvent(int AEvent)
{
    switch (TApplicationEvent(AEvent)) {
    case TApplicationEvent::BecameActive:
        HandleBecameActive(this);
        break;
    case TApplicationEvent::EnteredBackground:
        HandleEnteredBackground(this);
        break;
    default:
        break;
    }
    // The result is false whatever the event was, handled here or not.
    return false;
}

void TFrmMain::HandleEnteredBackground(TObject *)
{
    FSawBackground = true;
    // Stamped anew at each deactivation, so the time away is measured from the latest one.
    FEnteredBackgroundAt = FClock();
}

void TFrmMain::HandleBecameActive(TObject *)
{
    // The running project's forms stay above the shell: activating the dimmed window (a click
    // on it) brings them back on top, after the activation under way is done. Not while the
    // stop question is up: it stays above them all, and its own hold brings it forward.
    if (FOverlays && FOverlays->IsProjectRunning()) {
        QPointer<TFrmMain> self(this);
        QMetaObject::invokeMethod(
            qApp,
            [self] {
                // Tested when the queued call runs and not when it is posted: by then the project
                // may have ended or the window may have lost the activation again.
                if (self && self->FOverlays && self->GetActive() && !ProjectRunner().IsAskingUnresponsive())
                    GuardedCall([&] { self->FOverlays->BringProjectForward(self); });
            },
            Qt::QueuedConnection);
    }
    if (!FSawBackground || UpdateGateVisible())
        return;
    // Too short an absence asks for nothing. FSawBackground stays set, but the next deactivation
    // writes a new time, so two absences of half RecheckAfterMs each do not add up to a check.
    if (FEnteredBackgroundAt.msecsTo(FClock()) < RecheckAfterMs)
        return;
    FSawBackground = false;
    // A required update found now covers the running shell; the session is not started again.
    RequestVersionCheck(false);
}

// ---------------------------------------------------------------------------------------------
// The session

void TFrmMain::StartSession()
{
    if (FSessionStarted)
        return;
    FSessionStarted = true;
    if (TAppSession::LoadSession()) {
        FUserEmail = TAppSession::Email();
        ShowAppShell(nullptr);
        const QPointer<TFrmMain> self(this);
        TAuthService::EnsureAppUser(
            [self] {
                if (self)
                    self->HandleSignedIn(TAppSession::Email());
            },
            [self](const QString &message) {
                if (!self)
                    return;
                // The failing service has already cleared the session.
                if (self->FAppRoot)
                    self->FAppRoot->SetVisible(false);
                self->FAuth->ShowCanvas();
                self->FAuth->ShowLogin(nullptr);
                // A blank message leaves the login without a banner.
                if (!Trim(message).isEmpty())
                    self->FAuth->ShowStatus(nullptr, message, true);
            });
    } else {
        FAuth->ShowCanvas();
        FAuth->ShowLogin(nullptr);
    }
    // Crash records left waiting are sent here whether or not anyone is signed in.
    TCrashReporter::FlushPending();
    FAuth->Layout();
}

// The signed-out shell is given the text in either case, the signed-in banner just while its root
// is visible. FinishLogout relies on this: it hides the root first, and its message then appears
// on the login alone.
void TFrmMain::ShowShellStatus(TObject *Sender, const QString &AText, bool AIsError)
{
    FAuth->ShowStatus(Sender, AText, AIsError);
    if (FAppRoot->GetVisible())
        ShowSignedInStatus(AText, AIsError);
}

// ---------------------------------------------------------------------------------------------
// Busy indicator

void TFrmMain::HandleApiActivity(bool AStarted)
{
    if (AStarted)
        ++FServiceRequestCount;
    else if (FServiceRequestCount > 0)
        --FServiceRequestCount;
    if (FServiceRequestCount == 0) {
        // The last request to end also ends the quiet asked for by QuietRequest, so later requests
        // may show the overlay again.
        FServiceLoadingSuppressed = false;
        FOverlays->HideServiceLoading();
        return;
    }
    // Looked at when a request ends as well as when one starts. If two requests ran behind a
    // dialog that has since closed, the first to end brings up the overlay for the second.
    const bool hidden = !FAppRoot || !FAppRoot->GetVisible() || FServiceLoadingSuppressed ||
                        FOverlays->IsProjectRunning() || FOverlays->IsProjectLoading() || AnyDialogOpen();
    if (!hidden && !FOverlays->IsServiceLoading())
        FOverlays->ShowServiceLoading();
}

bool TFrmMain::AnyDialogOpen() const
{
    return FJoin->IsOpen() || FLeave->IsOpen() || FActivation->IsOpen();
}

// ---------------------------------------------------------------------------------------------
// Logout and account deletion

void TFrmMain::HandleSessionExpired()
{
    BeginLogout(kSessionExpired, true, true);
}

// Starts a logout; FinishLogout completes it, at once or after the running project has closed.
// AHasStatus says whether the call brings a message for the login.
void TFrmMain::BeginLogout(const QString &AStatusText, bool AIsError, bool AHasStatus)
{
    // Stored before the test for a logout under way. If the member logs out and the session
    // expires while the project is still closing, the second call adds its reason and then
    // returns. A call without a message leaves a stored one alone.
    if (AHasStatus) {
        FLogoutStatusText = AStatusText;
        FLogoutStatusIsError = AIsError;
        FLogoutHasStatus = true;
    }
    if (FLogoutStarted)
        return;
    FLogoutStarted = true;
    // From here on no reply belongs to the member leaving (a refused list's own text would
    // otherwise stand in for the reason of the logout).
    ++FMemberSession;
    FOverlays->HideProjectRunning();
    FOverlays->HideProjectLoading();
    TProjectRunner &runner = ProjectRunner();
    if (runner.IsRunning()) {
        const QPointer<TFrmMain> self(this);
        // The project's usual close handlers are taken off, and OnAfterClose carries the logout
        // on.
        runner.OnClosed = nullptr;
        runner.OnClosing = nullptr;
        runner.OnAfterClose = [self] {
            if (self)
                self->FinishLogout();
        };
        runner.CloseProject();
    } else {
        FinishLogout();
    }
}

void TFrmMain::FinishLogout()
{
    // One completion for each BeginLogout; a further call finds the flag down and does nothing.
    if (!FLogoutStarted)
        return;
    FLogoutStarted = false;
    // The message is copied and its fields are cleared before anything else runs, so a later
    // logout starts without it while this one can still show it at the end.
    const bool hasStatus = FLogoutHasStatus;
    const QString statusText = FLogoutStatusText;
    const bool statusIsError = FLogoutStatusIsError;
    FLogoutHasStatus = false;
    FLogoutStatusText.clear();
    FLogoutStatusIsError = false;
    // The device token is withdrawn while the session is still in place; ClearSession comes after
    // it.
    TNotificationService::UnregisterDeviceToken(PushDeviceToken(), nullptr, nullptr);
    TAppSession::ClearSession();
    // Nothing of this member stays for the next: every dialog and card goes, the list and the
    // profile are emptied (their replies were dropped from the start of the logout).
    FUserEmail.clear();
    // An open question about deleting the account is answered No here, so nothing is deleted.
    TAppDialogs::Get().DismissQuestions();
    FJoin->Dismiss();
    FLeave->Dismiss();
    FActivation->Close(this);
    FOverlays->CloseProjectError(this);
    FApps->Forget();
    FProfile->SetEmail(QString());
    FSession->Reset();
    // Endings of requests still out find 0 here and are ignored by HandleApiActivity.
    FServiceRequestCount = 0;
    FServiceLoadingSuppressed = false;
    FOverlays->HideServiceLoading();
    FOverlays->HideProjectLoading();
    FOverlays->HideProjectRunning();
    // Hidden before the status is shown, so the message goes to the login and not to the signed-in
    // banner.
    FAppRoot->SetVisible(false);
    FAppStatus->SetVisible(false);
    FAuth->ShowCanvas();
    FAuth->ShowLogin(nullptr);
    if (hasStatus)
        ShowShellStatus(this, statusText, statusIsError);
}

void TFrmMain::DeleteAccount(TObject *)
{
    const QPointer<TFrmMain> self(this);
    const quint64 session = FMemberSession;
    // Asked again at each step, after the answer and after the reply, because the member may have
    // changed while either was awaited. A new session number makes it false, and the step is
    // dropped.
    const auto current = [self, session] { return self && self->FMemberSession == session; };
    TAppDialogs::Get().AskWarningYesNo(kDeleteQuestion, [current, self](bool yes) {
        if (!yes || !current())
            return;
        TMemberService::DeleteAccount(
            [current, self](const QString &message) {
                if (current())
                    self->BeginLogout(message, false, true);
            },
            [current, self](const QString &message) {
                if (current())
                    self->ShowShellStatus(self, message, true);
            });
    });
}

// ---------------------------------------------------------------------------------------------
// Safe area and keys

void TFrmMain::HandleSafeAreaChanged(TObject *, const TRectF &AInsets)
{
    // Differences up to 0.0001 count as equal: 24 and 24.00005 do, 24 and 24.01 do not.
    const auto same = [](float a, float b) { return std::abs(a - b) <= 1e-4f; };
    // Nothing is laid out again for unchanged insets, unless the bar still has a bottom inset,
    // which is set to 0 below.
    if (same(AInsets.Left, FSafeAreaInsets.Left) && same(AInsets.Top, FSafeAreaInsets.Top) &&
        same(AInsets.Right, FSafeAreaInsets.Right) && same(AInsets.Bottom, FSafeAreaInsets.Bottom) &&
        FNav->GetBottomInset() == 0)
        return;
    FSafeAreaInsets = AInsets;
    // The bottom stays 0, so the signed-in root reaches the window's lower edge. The signed-out
    // shell gets all four insets.
    FAppRoot->Margins()->SetBounds(FSafeAreaInsets.Left, FSafeAreaInsets.Top, FSafeAreaInsets.Right, 0);
    FNav->SetBottomInset(0);
    FAuth->ApplySafeArea(FSafeAreaInsets);
}

bool TFrmMain::OverlayCoversShell() const
{
    // The error card covers the shell while the form is its parent; a card that exists elsewhere
    // does not count.
    const TLayout *card = FOverlays->ProjectErrorCard();
    return FOverlays->IsProjectLoading() || FOverlays->IsServiceLoading() || FOverlays->IsProjectRunning() ||
           (card && card->Parent() == this);
}

// Offers a key to the layers from the top down, and the first that takes it ends the search.
// Setting Key to 0 and KeyChar to null marks it as used up. What nobody takes goes to the base
// form.
void TFrmMain::KeyDown(Word &Key, QChar &KeyChar, TShiftState Shift)
{
    if (UpdateGateVisible()) {
        Key = 0;
        KeyChar = QChar();
        return;
    }
    // Tab may arrive as a key code or as character 9. If the signed-out shell does not take it, it
    // goes on to the checks below.
    if (Key == vkTab || KeyChar == QChar(9)) {
        if (FAuth->HandleTab(Shift.Contains(TShiftStateItem::ssShift))) {
            Key = 0;
            KeyChar = QChar();
            return;
        }
    }
    // Must come before the test for a covering overlay: a running project counts as one, and
    // Escape would be swallowed there without bringing the project's forms forward.
    if (Key == vkEscape && FOverlays->IsProjectRunning()) {
        FOverlays->BringProjectForward(this);
        Key = 0;
        KeyChar = QChar();
        return;
    }
    if (OverlayCoversShell()) {
        // Like the clicks and the wheel, no key reaches the view beneath (no typing into its
        // search box, no Tab into its cards).
        Key = 0;
        KeyChar = QChar();
        return;
    }
    if (Key == vkHardwareBack) {
        // The first to accept stops the chain, so one press acts on a single layer: the leave
        // dialog, then the activation dialog, then the signed-out shell.
        if (FLeave->TryHardwareBack() || FActivation->TryHardwareBack() || FAuth->HandleHardwareBack()) {
            Key = 0;
            KeyChar = QChar();
            return;
        }
    }
    TForm::KeyDown(Key, KeyChar, Shift);
}
