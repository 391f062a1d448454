#pragma once
// The sign-in view: e-mail and password, or Google or Apple. It validates, calls the account
// service and reports a successful sign-in through OnSignedIn (a typed event the shell checks
// against the session store); failures go to the shell's banner through OnStatus.
//
// A successful sign-in is remembered on this computer unless the member unticks "Beni hatırla"
// (ticked from the start): the session store writes its file only when it is on, and every
// failure or cancel turns it off.

#include "uAppUi.h"

// A sign-in (or registration) succeeded for the e-mail given (Sender is the view).
VD_EVENT_TYPE(TAppAccountEvent, TObject *, const QString &);
Q_DECLARE_METATYPE(TAppAccountEvent)

class TLoginView : public TAppView {
    Q_OBJECT

public:
    explicit TLoginView(TComponent *AOwner = nullptr);

    static float CardHeight() { return 784; }

    void ResetState();
    void SignIn(const QString &AEmail, const QString &APassword);
    void NavigateEditFocus(bool AReverse);
    void SetBusy(bool ABusy);
    void TogglePassword(TObject *Sender);
    void LoginClick(TObject *Sender);
    void GoogleClick(TObject *Sender);
    void AppleClick(TObject *Sender);
    void RememberClick(TObject *Sender);
    void EditKeyDown(TObject *Sender, Word &Key, QChar &KeyChar, TShiftState Shift);

    bool RememberOn() const { return FRememberOn; }
    void SetRememberOn(bool AOn);

    TNotifyEvent OnRegister, OnRecover, OnTerms, OnPrivacy;
    TAppAccountEvent OnSignedIn;

    // For the shell and tests.
    TEdit *EmailEdit() const { return FEmailEdit; }
    TEdit *PasswordEdit() const { return FPasswordEdit; }
    TRectangle *EmailBox() const { return FEmailBox; }
    TRectangle *PasswordBox() const { return FPasswordBox; }
    TRectangle *LoginButton() const { return FLoginButton; }
    TRectangle *GoogleButton() const { return FGoogleButton; }
    TRectangle *AppleButton() const { return FAppleButton; }
    TRectangle *RememberBox() const { return FRememberBox; }
    TPath *EyeIcon() const { return FEyeIcon; }
    TRectangle *EyeHitArea() const { return FEyeHitArea; }

private:
    void FireRegister(TObject *) { OnRegister(this); }
    void FireRecover(TObject *) { OnRecover(this); }
    void FireTerms(TObject *) { OnTerms(this); }
    void FirePrivacy(TObject *) { OnPrivacy(this); }
    void SignedIn(const QString &AEmail);
    void Failed(const QString &AMessage);
    void StartSocial(bool AApple);

    TRectangle *FEmailBox = nullptr;
    TRectangle *FPasswordBox = nullptr;
    TRectangle *FLoginButton = nullptr;
    TRectangle *FGoogleButton = nullptr;
    TRectangle *FAppleButton = nullptr;
    TRectangle *FRememberBox = nullptr;
    TPath *FRememberIcon = nullptr;
    bool FRememberOn = true;
    TEdit *FEmailEdit = nullptr;
    TEdit *FPasswordEdit = nullptr;
    TPath *FEyeIcon = nullptr;
    TRectangle *FEyeHitArea = nullptr;
};

// Makes a label clickable (hand pointer, hit test on).
void MakeLink(TLabel *ALabel, TNotifyEvent AOnClick);
// A clickable label.
TLabel *CreateLink(TComponent *AOwner, TFmxObject *AParent, const QString &AText, const TRectF &ABounds,
                   TAlphaColor AColor, bool ABold, TTextAlign AAlign, float ASize, TNotifyEvent AOnClick);
// The title (0, 0, 304, 32) and the wrapping subtitle (from 34 to ASubtitleBottom) of a view.
void AddViewTitle(TComponent *AOwner, TFmxObject *AParent, const QString &ATitle, const QString &ASubtitle,
                  float ASubtitleBottom);
// A check box of the kit drawn on or off.
void DrawCheck(TRectangle *ABox, TPath *AIcon, bool AOn);
// Adds the eye button of a masked field: a hit area in the field box at (260, 2), 44 x 44.
TRectangle *AddEyeButton(TComponent *AOwner, TRectangle *ABox, const TRectF &AIconBounds, float AStroke,
                         TNotifyEvent AOnClick, TPath *&AIcon);
// Flips the masking of an edit and shows the matching eye.
void FlipMasking(TEdit *AEdit, TPath *AIcon);
