#pragma once
// Confirms a new account's e-mail with the five-character code the platform mailed, with a
// 60-second countdown before another code may be asked for.

#include "uRecoverView.h"

class TVerificationView : public TAppView {
    Q_OBJECT

public:
    explicit TVerificationView(TComponent *AOwner = nullptr);

    void ResetState();
    void SetEmail(const QString &AValue);
    void FocusCode();
    void VerifyClick(TObject *Sender);
    void ResendClick(TObject *Sender);
    void BackClick(TObject *Sender);
    void CountdownTick(TObject *Sender);

    TNotifyEvent OnVerified, OnBack;

    // For tests.
    int SecondsLeft() const { return FSecondsLeft; }
    TTimer *Timer() const { return FTimer; }
    TLabel *ResendLabel() const { return FResendLabel; }
    TLabel *EmailLabel() const { return FEmailLabel; }
    TVerificationCodeRow *CodeRow() const { return FCodeRow; }

private:
    void DrawResend();

    TVerificationCodeRow *FCodeRow = nullptr;
    TLabel *FEmailLabel = nullptr;
    TLabel *FResendLabel = nullptr;
    TTimer *FTimer = nullptr;
    int FSecondsLeft = 60;
    bool FResending = false;
    bool FVerifying = false;
};
