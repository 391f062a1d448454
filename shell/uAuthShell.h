#pragma once
// Everything the member sees before signing in: a branded header, a card with the sign-in and
// registration tabs holding one of the signed-out views, a full-window web page view, and a
// transient status banner. It lays itself out for a narrow (phone-like) or a wide (desktop)
// window, moves between the views, and turns a sign-in the session store confirms into the one
// event the main form cares about: OnSignedIn.

#include "FMX.Forms.h"
#include "uLoginView.h"
#include "uRecoverView.h"
#include "uRegisterView.h"
#include "uTermsView.h"
#include "uVerificationView.h"
#include "uWebLinkView.h"

#include <array>

VD_EVENT_TYPE(TAuthSignedInEvent, const QString &);
Q_DECLARE_METATYPE(TAuthSignedInEvent)

class TAuthShell : public TComponent {
    Q_OBJECT

public:
    // The pages the legal links open.
    static const QString TermsUrl;
    static const QString PrivacyUrl;

    explicit TAuthShell(TForm *AHost);

    void Layout();
    void ApplySafeArea(const TRectF &AInsets);
    void ShowLogin(TObject *Sender);
    void ShowStatus(TObject *Sender, const QString &AText, bool AIsError);
    // Shows the signed-out canvas with its view at the top (after a sign-out, say).
    void ShowCanvas();
    void HideCanvas() { FCanvas->SetVisible(false); }
    void FocusRoot() { FCanvas->SetFocus(); }
    void StopStatusTimer() { FStatusHideTimer->SetEnabled(false); }
    void BindContentBounds(TOnCalcContentBoundsEvent AHandler) { FHostScroll->SetOnCalcContentBounds(AHandler); }
    bool HandleTab(bool AShift);
    bool HandleHardwareBack();

    TAuthSignedInEvent OnSignedIn;

    // For the main form's checks and tests.
    TLayout *Canvas() const { return FCanvas; }
    TRectangle *Card() const { return FCard; }
    TRectangle *Status() const { return FStatus; }
    QString StatusText() const;
    bool StatusIsError() const { return FStatusError; }
    TTimer *StatusHideTimer() const { return FStatusHideTimer; }
    TControl *CurrentView() const { return FCurrentView; }
    bool DesktopMode() const { return FDesktopMode; }
    TLayout *Tabs() const { return FTabs; }
    TVertScrollBox *HostScroll() const { return FHostScroll; }
    TLoginView *Login() const { return FLogin; }
    TRegisterView *Register() const { return FRegister; }
    TRecoverView *Recover() const { return FRecover; }
    TVerificationView *Verification() const { return FVerification; }
    TTermsView *Terms() const { return FTerms; }
    TWebLinkView *WebLink() const { return FWebLink; }
    TLabel *LoginTab() const { return FLoginTab; }
    TLabel *RegisterTab() const { return FRegisterTab; }
    TLabel *HeroTitle() const { return FAuthHeroTitle; }
    const std::array<TRectangle *, 4> &Decorations() const { return FDecorations; }
    QString PendingLoginEmail() const { return FPendingLoginEmail; }
    bool HasPendingPassword() const { return !FPendingLoginPassword.isEmpty(); }

private:
    void BuildUi();
    void BuildBrand();
    void BuildCard();
    void SwitchTo(TControl *AView);
    void ResizeHost();
    // Where the current view wants the banner, and where it goes: inside the visible card.
    void PlaceDecorations(float ADown);
    float NominalStatusTop() const;
    float StatusTop() const;
    void ShowRegister(TObject *Sender);
    void ShowRecover(TObject *Sender);
    void OpenTerms(TObject *Sender);
    void OpenPrivacy(TObject *Sender);
    void OpenMarketing(TObject *Sender);
    void OpenWebPage(TObject *Sender, const QString &ATitle, const QString &AUrl);
    void HandleStatus(TObject *Sender, const QString &AText, bool AIsError);
    void LoginSignedIn(TObject *Sender, const QString &AEmail);
    void Registered(TObject *Sender, const QString &AEmail);
    void CompleteVerification(TObject *Sender);
    void StatusTimer(TObject *Sender);
    void HideStatus();
    void RestartStatusTimer();
    void SetCardHeight(float AHeight);
    void ClearPending();
    template <typename T>
    T *NewView();

    TForm *FHost;
    TLayout *FCanvas = nullptr;
    TRectangle *FDesktopShell = nullptr;
    TLayout *FBrand = nullptr;
    TLayout *FDesktopDetails = nullptr;
    TRectangle *FHeaderBand = nullptr;
    TRectangle *FAuthLogoBadge = nullptr;
    TImage *FAuthLogoImage = nullptr;
    TLabel *FAuthHeroTitle = nullptr;
    TRectangle *FAuthTrustBadge = nullptr;
    // The accent bar under the headline and the three small shapes beside it.
    std::array<TRectangle *, 4> FDecorations{};
    TRectangle *FCard = nullptr;
    TRectangle *FStatus = nullptr;
    TLabel *FStatusLabel = nullptr;
    bool FStatusError = false;
    TShadowEffect *FCardShadow = nullptr;
    TRectangle *FTabIndicator = nullptr;
    TLayout *FTabs = nullptr;
    TLabel *FLoginTab = nullptr;
    TLabel *FRegisterTab = nullptr;
    TVertScrollBox *FHostScroll = nullptr;
    TLayout *FHostContent = nullptr;
    TLoginView *FLogin = nullptr;
    TRegisterView *FRegister = nullptr;
    TRecoverView *FRecover = nullptr;
    TVerificationView *FVerification = nullptr;
    TTermsView *FTerms = nullptr;
    TWebLinkView *FWebLink = nullptr;
    TControl *FCurrentView = nullptr;
    TControl *FHostView = nullptr; // the view in the host scroll box (under the web page too)
    bool FDesktopMode = false;
    float FCardHeight = 620;
    float FBannerTop = 566;
    float FDesktopOffsetY = 0;
    TRectF FInsets;
    QString FPendingLoginEmail;
    QString FPendingLoginPassword;
    TTimer *FStatusHideTimer = nullptr;
    int FStatusPhase = 0;
};
