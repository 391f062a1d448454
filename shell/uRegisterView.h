#pragma once
// The registration view: name, e-mail, password and its confirmation, an optional invite code
// and three consents. It validates in a fixed order, shows failures in its own error line and
// reports a created account through OnRegistered (a typed event; the shell then asks for the
// e-mail's activation code).

#include "uLoginView.h"

class TRegisterView : public TAppView {
    Q_OBJECT

public:
    explicit TRegisterView(TComponent *AOwner = nullptr);

    void ResetState();
    QString EnteredPassword() const { return FPasswordEdit->GetText(); }
    void NavigateEditFocus(bool AReverse);
    void SetBusy(bool ABusy);
    void ToggleCheck(TObject *Sender);
    void RefreshChecks();
    void TogglePassword(TObject *Sender);
    void EditKeyDown(TObject *Sender, Word &Key, QChar &KeyChar, TShiftState Shift);
    void ShowError(const QString &AText);
    void HideError();
    void ErrorTimer(TObject *Sender);
    void CreateClick(TObject *Sender);

    TNotifyEvent OnLogin, OnTerms, OnPrivacy, OnMarketing;
    TAppAccountEvent OnRegistered;

    // For the shell and tests.
    TEdit *NameEdit() const { return FNameEdit; }
    TEdit *EmailEdit() const { return FEmailEdit; }
    TEdit *PasswordEdit() const { return FPasswordEdit; }
    TEdit *ConfirmEdit() const { return FConfirmEdit; }
    TEdit *RefCodeEdit() const { return FRefCodeEdit; }
    TRectangle *NameBox() const { return FNameBox; }
    TRectangle *EmailBox() const { return FEmailBox; }
    TRectangle *PasswordBox() const { return FPasswordBox; }
    TRectangle *ConfirmBox() const { return FConfirmBox; }
    TRectangle *TermsPanel() const { return FTermsPanel; }
    TRectangle *TermsBox() const { return FTermsBox; }
    TRectangle *PrivacyBox() const { return FPrivacyBox; }
    TRectangle *MarketingBox() const { return FMarketingBox; }
    TRectangle *CreateButton() const { return FCreateButton; }
    TLabel *ErrorLabel() const { return FErrorLabel; }
    TTimer *ErrorHideTimer() const { return FErrorHideTimer; }
    TRectangle *PasswordHitArea() const { return FPasswordHitArea; }
    TRectangle *ConfirmHitArea() const { return FConfirmHitArea; }
    TPath *PasswordIcon() const { return FPasswordIcon; }

private:
    void FireLogin(TObject *) { OnLogin(this); }
    void FireTerms(TObject *) { OnTerms(this); }
    void FirePrivacy(TObject *) { OnPrivacy(this); }
    void FireMarketing(TObject *) { OnMarketing(this); }
    bool Check(bool AOk, TRectangle *AMark, const QString &AMessage);

    TRectangle *FNameBox = nullptr, *FEmailBox = nullptr, *FPasswordBox = nullptr, *FConfirmBox = nullptr,
               *FRefCodeBox = nullptr;
    TRectangle *FTermsPanel = nullptr;
    TRectangle *FTermsBox = nullptr, *FPrivacyBox = nullptr, *FMarketingBox = nullptr;
    TRectangle *FCreateButton = nullptr;
    TEdit *FNameEdit = nullptr, *FEmailEdit = nullptr, *FPasswordEdit = nullptr, *FConfirmEdit = nullptr,
          *FRefCodeEdit = nullptr;
    TLabel *FErrorLabel = nullptr;
    TTimer *FErrorHideTimer = nullptr;
    int FErrorPhase = 0;
    bool FTermsOn = false, FPrivacyOn = false, FMarketingOn = false;
    TPath *FTermsIcon = nullptr, *FPrivacyIcon = nullptr, *FMarketingIcon = nullptr;
    TPath *FPasswordIcon = nullptr, *FConfirmIcon = nullptr;
    TRectangle *FPasswordHitArea = nullptr, *FConfirmHitArea = nullptr;
};

// Stops the running fade animations of a control on a property ("Opacity", "Position.Y").
void StopPropertyAnimations(TControl *AControl, const QString &AProperty);
