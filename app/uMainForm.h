#pragma once
// TFrmMain: the one main form of the program and the spine of the shell. It owns every screen
// (the signed-out shell, the signed-in shell, the dialogs, the overlays, the forced-update
// screen), decides the order of start-up (version check, then the session), shows the busy
// overlay while the platform is asked something, and runs logout and account deletion.
// Everything here runs on the main thread; the platform's callbacks are delivered there.

#include "FMX.Forms.h"
#include "FMX.Layouts.h"
#include "FMX.Objects.h"
#include "FMX.StdCtrls.h"
#include "uActivationCodeDialog.h"
#include "uAppsView.h"
#include "uAuthShell.h"
#include "uBottomNav.h"
#include "uJoinProjectDialog.h"
#include "uLeaveProjectDialog.h"
#include "uProfileView.h"
#include "uProjectSession.h"
#include "uShellOverlays.h"

#include <QDateTime>
#include <QPointer>
#include <functional>

struct TUpdateInfo;

class TFrmMain : public TForm {
    Q_OBJECT

public:
    // Builds the whole shell and asks for the version check (FormCreate).
    explicit TFrmMain(TComponent *AOwner = nullptr);
    ~TFrmMain() override;

    void ShowRuntimeError(const QString &AFriendlyMessage, const QString &ATechnicalDetail, const QString &APosition);

    void KeyDown(Word &Key, QChar &KeyChar, TShiftState Shift) override;
    void SetFocused(TControl *AControl) override;

    // The virtual key of a device's back button.
    static constexpr Word vkHardwareBack = 0x89;
    // How long the application must have been away before a return checks the version again.
    static constexpr qint64 RecheckAfterMs = 60LL * 60 * 1000;
    // The platform's public web site, opened when the store address is not an https one.
    static const QString PublicSiteUrl;
    // The question put to the member when a project's script keeps the program from answering.
    static QString UnresponsiveScriptText(const QString &AProjectName);

    // The clock of the return-from-background check (the system's by default).
    void SetClock(std::function<QDateTime()> AClock) { FClock = std::move(AClock); }

    // For tests and the start-up benchmark.
    TAuthShell *Auth() const { return FAuth; }
    TShellOverlays *Overlays() const { return FOverlays; }
    TLayout *AppRoot() const { return FAppRoot; }
    TAppsView *Apps() const { return FApps; }
    TProfileView *Profile() const { return FProfile; }
    TBottomNav *Nav() const { return FNav; }
    TProjectSession *Session() const { return FSession; }
    TRectangle *AppStatus() const { return FAppStatus; }
    TLabel *AppStatusLabel() const { return FAppStatusLabel; }
    TJoinProjectDialog *JoinDialog() const { return FJoin; }
    TLeaveProjectDialog *LeaveDialog() const { return FLeave; }
    TActivationCodeDialog *ActivationDialog() const { return FActivation; }
    TLayout *UpdateGate() const { return FUpdateGate; }
    TLabel *UpdateTitle() const { return FUpdateTitle; }
    TLabel *UpdateDetail() const { return FUpdateDetail; }
    TLabel *UpdateRecheck() const { return FUpdateRecheck; }
    TLabel *UpdateNotice() const { return FUpdateNotice; }
    QString UpdateStoreUrl() const { return FUpdateStoreUrl; }
    bool UpdateGateVisible() const { return FUpdateGate && FUpdateGate->GetVisible(); }
    // The error card over this window, or a busy or running overlay: the view beneath takes no input.
    bool OverlayCoversShell() const;
    bool VersionCheckRunning() const { return FVersionCheckRunning; }
    bool SessionStarted() const { return FSessionStarted; }
    int ServiceRequestCount() const { return FServiceRequestCount; }
    bool ServiceLoadingSuppressed() const { return FServiceLoadingSuppressed; }
    bool LogoutStarted() const { return FLogoutStarted; }
    quint64 MemberSession() const { return FMemberSession; }
    QString UserEmail() const { return FUserEmail; }
    bool KeyboardVisible() const { return FKeyboardVisible; }
    float KeyboardExtraContent() const { return FKeyboardExtraContent; }
    TCustomScrollBox *KeyboardScrollBox() const { return FKeyboardScrollBox; }
    TControl *KeyboardShiftControl() const { return FKeyboardShiftControl; }
    TTimer *KeyboardHideTimer() const { return FKeyboardHideTimer; }
    TTimer *KeyboardFocusTimer() const { return FKeyboardFocusTimer; }

    // The operations the shell's events reach (public for tests).
    void ShowUpdateGate(const QString &ATitle, const QString &AMessage, const QString &AStoreUrl);
    void RecheckUpdateClick(TObject *Sender);
    void StoreButtonClick(TObject *Sender);
    void HandleApiActivity(bool AStarted);
    void HandleSessionExpired();
    void BeginLogout(const QString &AStatusText, bool AIsError, bool AHasStatus);
    void DeleteAccount(TObject *Sender);
    void HandleBecameActive(TObject *Sender);
    void HandleEnteredBackground(TObject *Sender);
    void HandleSafeAreaChanged(TObject *Sender, const TRectF &AInsets);
    void HandleKeyboardShown(TObject *Sender, bool AKeyboardVisible, const TRectF &ABounds);
    void HandleKeyboardHidden(TObject *Sender, bool AKeyboardVisible, const TRectF &ABounds);
    void HandleJoinPrepareClose(TObject *Sender);
    void RefreshProjects(TObject *Sender);
    void ShowShellStatus(TObject *Sender, const QString &AText, bool AIsError);

private:
    void FormCreate(TObject *Sender);
    void FormDestroy(TObject *Sender);
    void FormCloseQuery(TObject *Sender, bool &CanClose);
    void FormResize(TObject *Sender);

    // Start-up and the version gate.
    void StartSession();
    void RequestVersionCheck(bool AStartSession);
    void BuildUpdateGate();
    void RegisterAppEventHandler();
    bool HandleAppEvent(int AEvent);

    // The signed-in shell.
    void HandleSignedIn(const QString &AEmail);
    void BuildAppShell();
    void ShowAppShell(TObject *ASource);
    void ShowProfile(TObject *Sender);
    void HandleNavigate(TObject *Sender, TNavItem AItem);
    void LogoutClick(TObject *Sender);
    void QuietRequest(TObject *Sender);
    void UpdateSearchEditReach(TObject *Sender);
    void HandleOpeningChanged(TObject *Sender);
    void HandleJoined(TObject *Sender, const QString &AMessage);
    void HandleLeft(TObject *Sender, const QString &AMessage);
    bool AnyDialogOpen() const;
    void ShowSignedInStatus(const QString &AText, bool AIsError);
    void SignedInStatusTimer(TObject *Sender);
    void PlaceSignedInStatus(TObject *Sender);

    // Logout.
    void FinishLogout();

    // The on-screen keyboard.
    void HandleFocusChanged();
    void KeyboardHideTimerTick(TObject *Sender);
    void KeyboardFocusTimerTick(TObject *Sender);
    void QueueAdjustForKeyboard();
    void AdjustForKeyboard();
    void RestoreKeyboardShift();
    void HandleContentBounds(TObject *Sender, TRectF &ContentBounds);

    TAuthShell *FAuth = nullptr;
    TLayout *FAppRoot = nullptr;
    TAppsView *FApps = nullptr;
    TProfileView *FProfile = nullptr;
    TBottomNav *FNav = nullptr;
    // The signed-in shell's own status banner: the signed-out shell's lives in its hidden card.
    TRectangle *FAppStatus = nullptr;
    TLabel *FAppStatusLabel = nullptr;
    TTimer *FAppStatusTimer = nullptr;
    QString FUserEmail;
    // Moves on with every sign-in and sign-out: a reply applies only to the member session it
    // was asked for.
    quint64 FMemberSession = 0;
    TRectF FSafeAreaInsets;
    bool FLogoutStarted = false;
    bool FLogoutHasStatus = false;
    bool FLogoutStatusIsError = false;
    QString FLogoutStatusText;
    int FServiceRequestCount = 0;
    bool FServiceLoadingSuppressed = false;
    TShellOverlays *FOverlays = nullptr;
    TProjectSession *FSession = nullptr;
    TJoinProjectDialog *FJoin = nullptr;
    TLeaveProjectDialog *FLeave = nullptr;
    TActivationCodeDialog *FActivation = nullptr;
    QPointer<TCustomScrollBox> FKeyboardScrollBox;
    float FKeyboardOriginalViewportY = 0;
    bool FKeyboardVisible = false;
    TRectF FKeyboardBounds;
    TTimer *FKeyboardHideTimer = nullptr;
    TTimer *FKeyboardFocusTimer = nullptr;
    float FKeyboardExtraContent = 0;
    QPointer<TControl> FKeyboardShiftControl;
    float FKeyboardOriginalY = 0;
    TLayout *FUpdateGate = nullptr;
    TLabel *FUpdateTitle = nullptr;
    TLabel *FUpdateDetail = nullptr;
    TLabel *FUpdateRecheck = nullptr;
    TLabel *FUpdateNotice = nullptr; // "Sayfa açılamadı…" when no browser opened the store
    QString FUpdateStoreUrl;
    bool FVersionCheckRunning = false;
    bool FSessionStarted = false;
    bool FSawBackground = false;
    QDateTime FEnteredBackgroundAt;

    std::function<QDateTime()> FClock;
    int FAppEventSubscription = 0;
    // The window waits for a deferred project close before it goes away.
    bool FCloseWaitsForProject = false;
};
