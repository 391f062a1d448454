#pragma once
// The shell's controller for opening one project. It takes the entry the member tapped, waits
// until the signed-in handshake is complete, asks the platform for the member's project user,
// hands the project to the process's project runner and drives the overlays through loading,
// running, error and close. It creates the developer console when the runner asks for it.
//
// A project still open when another is tapped is closed first. While its script is busy the
// close is deferred: the newest tap is kept as the pending open and starts once the close has
// finished (the runner's OnAfterClose) or the project reports itself closed, so a tap is never
// lost and the old project's running overlay and console never outlive it.

#include "FMX.Forms.h"
#include "uAppsView.h"
#include "uDevConsole.h"

#include <QPointer>

class TShellOverlays;

class TProjectSession : public TComponent {
    Q_OBJECT

public:
    TProjectSession(TForm *AHost, TShellOverlays *AOverlays);
    ~TProjectSession() override;

    void Open(const TAppEntry &AEntry);
    // Sign-in: an open waits until CompleteHandshake.
    void BeginHandshake();
    void CompleteHandshake();
    // Logout: no handshake, no pending open, not opening.
    void Reset();
    bool Opening() const { return FOpening; }

    // Fired whenever the opening flag is assigned (also when unchanged).
    TNotifyEvent OnOpeningChanged;
    TAppStatusEvent OnStatus;
    // Asks the shell to reload the project list (after a failed open).
    TNotifyEvent OnRefreshProjects;

    // For the shell's tests.
    bool HandshakeDone() const { return FHandshakeDone; }
    bool HasPendingOpen() const { return FHasPendingOpen; }
    const TAppEntry &PendingOpenEntry() const { return FPendingOpenEntry; }
    TDevConsolePanel *DevConsole() const { return FDevConsole; }

    // The texts of the failures that are this controller's own.
    static QString NoProjectUserMessage();
    static QString ClosedMessage();
    static QString MissingGuidsCopyText();

private:
    void SetOpening(bool AValue);
    void TryResumePendingOpen();
    void FetchProjectUserAndStart(const TAppEntry &AEntry, bool AAllowRetry);
    void UserDataArrived(const TAppEntry &AEntry, const QString &AJson);
    void UserDataFailed(const TAppEntry &AEntry, const QString &AMessage, bool AAllowRetry);
    void SessionGoneDuringRetry();
    void StartProject(const TAppEntry &AEntry, int AMemberProfile, const QString &AProjectUserGuid);
    void FailOpen(const QString &AProjectName, const QString &AMessage, const QString &ACopyText);
    void HandleProjectClosed();
    // The project list once per open: the project is the member's most recent one now.
    void RefreshListForOpen();
    TDevConsolePanel *ShowDevConsole();
    void FreeDevConsole();
    // Empties and hides the console without freeing it.
    void HideDevConsole();

    // Closing the open project before another opens. True when none is open afterwards;
    // false when the close was deferred (the pending open then resumes when it finishes).
    bool CloseRunningProject();
    void WaitForDeferredClose();
    void DeferredCloseDone();
    // What the closed project left on screen: its running overlay and its console.
    void ForgetClosedProject();
    // A logout (Reset) makes the answers of the requests started before it stale.
    bool IsCurrent(quint64 AGeneration) const { return AGeneration == FGeneration; }

    TShellOverlays *FOverlays;
    TForm *FHost;
    bool FOpening = false;
    bool FHandshakeDone = false;
    bool FListRefreshedForOpen = false;
    bool FHasPendingOpen = false;
    TAppEntry FPendingOpenEntry;
    QPointer<TDevConsolePanel> FDevConsole;
    bool FAwaitingClose = false;
    quint64 FGeneration = 0;
};
