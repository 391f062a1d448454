/*
 * Builds the signed-out screens on the host form and moves the member between login, registration,
 * recovery, verification, terms and web pages. A Show or Open method typically sets the nominal
 * card height, runs Layout for the window's mode and scale, and then calls SwitchTo, which makes
 * one view current and fits the scrolling area to it. Views report back through events: texts go
 * to a timed status banner, while sign-in and registration arrive separately. Registration leaves
 * an email and password pending, which a completed verification takes for an automatic sign-in.
 * FCurrentView records what is in front, and FHostView the last view placed in the card, so a web
 * page can close over it undisturbed.
 */
#include "uAuthShell.h"

#include "FMX.Ani.h"
#include "Vd.AppSession.h"
#include "uAppIcons.h"

#include <QCoreApplication>
#include <QPointer>

const QString TAuthShell::TermsUrl = QStringLiteral("https://www.vandrel.app/kullanim-kosullari");
const QString TAuthShell::PrivacyUrl = QStringLiteral("https://www.vandrel.app/gizlilik-politikasi");

namespace {

// Width of the compact canvas in its own units. Compact mode scales these units to the window's
// width, so positions inside the canvas can stay fixed numbers.
constexpr float kCompactWidth = 390;
// Both the canvas width in desktop mode and the window width from which that mode is considered.
// The brand panel and the card share it exactly: 12 + 350 + 12 + 374 + 12 = 760.
constexpr float kDesktopWidth = 760;
// A minimum for the canvas, not for the window: a window 650 high still gets the desktop layout,
// scaled down until these 820 units fit.
constexpr float kDesktopMinHeight = 820;
constexpr float kModeShift = 220;
constexpr int kStatusShowMs = 4000;
constexpr int kStatusFadeMs = 220;

// The parent decides where the box is drawn and in whose coordinates its bounds are read; the
// owner decides its lifetime, so callers need not delete the result.
TRectangle *Box(TComponent *owner, TFmxObject *parent, float x, float y, float w, float h, TAlphaColor fill,
                float radius)
{
    auto *box = new TRectangle(owner);
    box->SetParent(parent);
    box->SetBounds(x, y, w, h);
    SetBoxLook(box, fill, fill, 0);
    box->SetXRadius(radius);
    box->SetYRadius(radius);
    return box;
}

void SetRadius(TRectangle *box, float radius)
{
    box->SetXRadius(radius);
    box->SetYRadius(radius);
}

// The property may be a dotted path such as "Position.X", and the duration is in seconds. The call
// returns while the animation is still running, so code that sets the same property directly must
// stop the animation first, as ShowStatus does.
void Animate(TControl *control, const char *property, float to, float duration)
{
    TAnimator::AnimateFloat(control, QString::fromLatin1(property), to, duration, TAnimationType::Out,
                            TInterpolationType::Cubic);
}

} // namespace

// The host form owns the shell. Construction leaves the views hidden and does no layout for the
// real window size; the first Show method does both.
TAuthShell::TAuthShell(TForm *AHost) : TComponent(AHost), FHost(AHost)
{
    // Created before the interface because showing and hiding the banner both use it. It stays
    // disabled until ShowStatus starts it.
    FStatusHideTimer = new TTimer(this);
    FStatusHideTimer->SetEnabled(false);
    FStatusHideTimer->SetInterval(kStatusShowMs);
    FStatusHideTimer->SetOnTimer(TNotifyEvent::Bind<&TAuthShell::StatusTimer>(this));
    BuildUi();
}

// T needs a constructor taking an owner and a SetOnStatus method. FHostContent must already exist,
// so BuildCard has to run first. As a child of FHostContent, the view is covered by SwitchTo's
// hiding loop and by ResizeHost's measuring loop.
template <typename T>
T *TAuthShell::NewView()
{
    auto *view = new T(this);
    view->SetParent(FHostContent);
    view->SetVisible(false);
    view->SetOnStatus(TAppStatusEvent::Bind<&TAuthShell::HandleStatus>(this));
    return view;
}

void TAuthShell::BuildUi()
{
    FCanvas = new TLayout(this);
    FCanvas->SetParent(FHost);
    FCanvas->SetBounds(0, 0, kCompactWidth, 900);
    FCanvas->SetClipChildren(false);
    FCanvas->SetCanFocus(true);

    FDesktopShell = Box(this, FCanvas, 0, 0, kDesktopWidth, kDesktopMinHeight, ShellColors::White, 28);
    SetBoxLook(FDesktopShell, ShellColors::White, TAlphaColor(0xFFE0E7EF), 1);
    FDesktopShell->SetVisible(false);
    AddShadow(FDesktopShell, TAlphaColor(0xFF102A56), 0.16f, 4, 90, 0.28f);

    BuildBrand();
    BuildCard();

    FLogin = NewView<TLoginView>();
    FRegister = NewView<TRegisterView>();
    FRecover = NewView<TRecoverView>();
    FVerification = NewView<TVerificationView>();
    FTerms = NewView<TTermsView>();

    // Parented to the form rather than to the canvas, so a web page fills the window and is not
    // shrunk or enlarged by the canvas scale. For the same reason it takes the safe-area insets as
    // margins of its own.
    FWebLink = new TWebLinkView(this);
    FWebLink->SetParent(FHost);
    FWebLink->SetAlign(TAlignLayout::Client);
    FWebLink->SetVisible(false);
    FWebLink->SetOnStatus(TAppStatusEvent::Bind<&TAuthShell::HandleStatus>(this));

    // Added to the card after the scroll box, so it is drawn above the views when the two overlap.
    FStatus = new TRectangle(this);
    FStatus->SetParent(FCard);
    FStatus->SetBounds(27, 566, 304, 42);
    FStatus->SetXRadius(11);
    FStatus->SetYRadius(11);
    FStatus->Stroke()->SetKind(TBrushKind::None);
    FStatus->SetVisible(false);

    FLogin->OnRegister = TNotifyEvent::Bind<&TAuthShell::ShowRegister>(this);
    FLogin->OnRecover = TNotifyEvent::Bind<&TAuthShell::ShowRecover>(this);
    FLogin->OnTerms = TNotifyEvent::Bind<&TAuthShell::OpenTerms>(this);
    FLogin->OnPrivacy = TNotifyEvent::Bind<&TAuthShell::OpenPrivacy>(this);
    FLogin->OnSignedIn = TAppAccountEvent::Bind<&TAuthShell::LoginSignedIn>(this);
    FRegister->OnTerms = TNotifyEvent::Bind<&TAuthShell::OpenTerms>(this);
    FRegister->OnPrivacy = TNotifyEvent::Bind<&TAuthShell::OpenPrivacy>(this);
    FRegister->OnLogin = TNotifyEvent::Bind<&TAuthShell::ShowLogin>(this);
    FRegister->OnMarketing = TNotifyEvent::Bind<&TAuthShell::OpenMarketing>(this);
    FRegister->OnRegistered = TAppAccountEvent::Bind<&TAuthShell::Registered>(this);
    FRecover->OnBack = TNotifyEvent::Bind<&TAuthShell::ShowLogin>(this);
    FVerification->OnVerified = TNotifyEvent::Bind<&TAuthShell::CompleteVerification>(this);
    FVerification->OnBack = TNotifyEvent::Bind<&TAuthShell::ShowRegister>(this);
    FTerms->OnBack = TNotifyEvent::Bind<&TAuthShell::ShowRegister>(this);
    // A starting value: OpenWebPage replaces this handler before it opens a page, so that back
    // leads to the view that asked for it.
    FWebLink->OnBack = TNotifyEvent::Bind<&TAuthShell::ShowRegister>(this);
    FLoginTab->SetOnClick(TNotifyEvent::Bind<&TAuthShell::ShowLogin>(this));
    FRegisterTab->SetOnClick(TNotifyEvent::Bind<&TAuthShell::ShowRegister>(this));
}

void TAuthShell::BuildBrand()
{
    FBrand = new TLayout(this);
    FBrand->SetParent(FCanvas);
    FBrand->SetBounds(0, 0, kCompactWidth, 226);
    // Fills the brand panel whatever size Layout gives it. Its origin therefore matches the
    // panel's, and the accent bar parented to it can share one set of coordinates with the other
    // shapes, which are parented to the panel itself.
    FHeaderBand = Box(this, FBrand, 0, 0, kCompactWidth, 226, TAlphaColor(0xFF102A56), 0);
    FHeaderBand->SetAlign(TAlignLayout::Contents);
    FDecorations[0] = Box(this, FHeaderBand, 24, 4, 54, 3, TAlphaColor(0xFFEF7E64), 2); // the accent bar

    FAuthLogoBadge = Box(this, FBrand, 20, 16, 108, 54, TAlphaColor(0), 14);
    FAuthLogoBadge->Fill()->SetKind(TBrushKind::None);
    FAuthLogoBadge->SetClipChildren(true);
    FAuthLogoImage = CreateLogoImage(this, FAuthLogoBadge, TRectF(0, 0, 108, 54));
    FAuthLogoImage->SetAlign(TAlignLayout::Client);

    FAuthHeroTitle = CreateLabel(this, FBrand, QStringLiteral("İşlerin, tek akışta."), TRectF(24, 82, 324, 114),
                                 ShellColors::White, true, TTextAlign::Leading, 24);
    FAuthTrustBadge = Box(this, FBrand, 24, 121, 188, 26, TAlphaColor(0xFF173A70), 8);
    SetBoxLook(FAuthTrustBadge, TAlphaColor(0xFF173A70), TAlphaColor(0xFF315C9A), 1);
    CreateLabel(this, FAuthTrustBadge, QStringLiteral("●  Güvenli hesap erişimi"), TRectF(0, 0, 188, 26),
                TAlphaColor(0xFFD7E7FF), true, TTextAlign::Center, 10)
        ->SetAlign(TAlignLayout::Client);

    FDecorations[1] = Box(this, FBrand, 328, 22, 32, 32, TAlphaColor(0xFF1B447D), 8);
    FDecorations[1]->SetRotationAngle(8);
    FDecorations[2] = Box(this, FBrand, 341, 62, 18, 18, TAlphaColor(0xFFEF7E64), 5);
    FDecorations[2]->SetRotationAngle(-8);
    FDecorations[3] = Box(this, FBrand, 312, 91, 43, 8, TAlphaColor(0xFF2D5C99), 4);

    FDesktopDetails = new TLayout(this);
    FDesktopDetails->SetParent(FBrand);
    FDesktopDetails->SetBounds(38, 334, 274, 230);
    FDesktopDetails->SetVisible(false);
    static const char16_t *const titles[] = {u"Tek merkezden yönetim", u"Güvenli hesap erişimi",
                                             u"Her cihazda kesintisiz"};
    static const char16_t *const lines[] = {u"Çalışma alanın ve ekibin tek yerde.", u"Modern doğrulama adımlarıyla koruma.",
                                            u"Masaüstü, tablet ve telefonda aynı deneyim."};
    for (int i = 0; i < 3; ++i) {
        const float y = 76.0f * float(i);
        CreateLabel(this, FDesktopDetails, QString::fromUtf16(titles[i]), TRectF(0, y, 274, y + 24), ShellColors::White,
                    true, TTextAlign::Leading, 14);
        CreateLabel(this, FDesktopDetails, QString::fromUtf16(lines[i]), TRectF(0, y + 25, 274, y + 59),
                    TAlphaColor(0xFFAFCBFA), false, TTextAlign::Leading, 11)
            ->TextSettings()
            ->SetWordWrap(true);
    }
}

void TAuthShell::BuildCard()
{
    FCard = new TRectangle(this);
    FCard->SetParent(FCanvas);
    FCard->SetBounds(16, 162, 358, 620);
    SetBoxLook(FCard, ShellColors::White, TAlphaColor(0xFFE5EBEC), 1);
    SetRadius(FCard, 18);
    FCardShadow = AddShadow(FCard, TAlphaColor(0xFF143336), 0.14f, 3, 90, 0.26f);

    FTabs = new TLayout(this);
    FTabs->SetParent(FCard);
    FTabs->SetBounds(27, 20, 304, 44);
    TRectangle *track = Box(this, FTabs, 0, 0, 304, 44, ShellColors::FieldFill, 12);
    track->SetAlign(TAlignLayout::Contents);
    // The 149-wide indicator rests at 3 or at 152 in the 304-wide track: 3 + 149 ends where the
    // second tab starts, and 152 + 149 = 301 leaves the same gap of 3 on the right. ShowLogin and
    // ShowRegister animate to these two positions.
    FTabIndicator = Box(this, FTabs, 3, 3, 149, 36, ShellColors::White, 10);
    SetBoxLook(FTabIndicator, ShellColors::White, ShellColors::Line, 1);
    FLoginTab = CreateLabel(this, FTabs, QStringLiteral("Giriş Yap"), TRectF(0, 0, 152, 42), ShellColors::Accent, true,
                            TTextAlign::Center, 13);
    FRegisterTab = CreateLabel(this, FTabs, QStringLiteral("Kayıt Ol"), TRectF(152, 0, 304, 42), ShellColors::Muted,
                               true, TTextAlign::Center, 13);
    for (TLabel *tab : {FLoginTab, FRegisterTab}) {
        // A label ignores the mouse by default; without hit testing the click handlers set in
        // BuildUi would not fire.
        tab->SetHitTest(true);
        tab->SetCursor(crHandPoint);
    }

    FHostScroll = new TVertScrollBox(this);
    FHostScroll->SetParent(FCard);
    // The height here is provisional, as ResizeHost derives it from the card. The width of 304 is
    // kept in both modes.
    FHostScroll->SetBounds(27, 84, 304, 560);
    FHostScroll->SetShowScrollBars(false);
    FHostContent = new TLayout(this);
    FHostContent->SetParent(FHostScroll);
    FHostContent->SetBounds(0, 0, 304, 560);
}

// ---------------------------------------------------------------------------------------------
// Layout

void TAuthShell::Layout()
{
    if (!FCanvas || !FHost)
        return;
    // Window sizes are in form units, while the bounds set below are in canvas units, which the
    // scale set at the end converts.
    const float W = float(FHost->GetClientWidth()), H = float(FHost->GetClientHeight());
    const float L = FInsets.Left, T = FInsets.Top, R = FInsets.Right, B = FInsets.Bottom;
    // Room left inside the insets with a margin of 12 on both sides. The floor of 1 keeps the
    // desktop scale above zero in a tiny window.
    const float AW = std::max(1.0f, W - L - R - 24), AH = std::max(1.0f, H - T - B - 24);
    const bool desktop = W >= kDesktopWidth && H > 649;

    FDesktopMode = desktop;
    // Reflects the view shown so far, since a Show method calls Layout before SwitchTo. SwitchTo
    // then corrects the scroll box's top for the new view.
    const bool tabs = FTabs->GetVisible();
    float scale = 1, canvasHeight = 0;
    if (desktop) {
        // A window taller than the minimum gets a taller canvas, and half the surplus pushes the
        // contents down to centre them. At 1280 x 900 without insets AH is 876, so the canvas is
        // 876 high and O is 28; at 760 x 650 it stays 820 and O is 0.
        canvasHeight = std::max(kDesktopMinHeight, AH);
        const float O = (canvasHeight - kDesktopMinHeight) / 2;
        FDesktopOffsetY = O;
        // The old position is kept for now, because centring depends on the scale, which is worked
        // out last.
        FCanvas->SetBounds(FCanvas->Position()->GetX(), FCanvas->Position()->GetY(), kDesktopWidth, canvasHeight);
        FDesktopShell->SetVisible(true);
        FDesktopShell->SetBounds(0, 0, kDesktopWidth, canvasHeight);
        FBrand->SetBounds(12, 12, 350, canvasHeight - 24);
        FAuthLogoBadge->SetBounds(38, O + 52, 210, 104);
        FAuthHeroTitle->SetBounds(38, O + 184, 274, 38);
        FAuthTrustBadge->SetBounds(38, O + 236, 188, 28);
        FDesktopDetails->SetVisible(true);
        FDesktopDetails->SetBounds(38, O + 334, 274, 230);
        PlaceDecorations(kModeShift + O);
        SetRadius(FHeaderBand, 24);
        FCard->SetBounds(374, 12, 374, canvasHeight - 24);
        SetRadius(FCard, 20);
        FCardShadow->SetEnabled(false);
        // A 304-wide column in the 374-wide card leaves 35 on both sides. Compact mode has a
        // 390-wide card and so uses 43.
        FTabs->Position()->SetPoint(QPointF(35, O + 70));
        FHostScroll->Position()->SetPoint(QPointF(35, O + (tabs ? 134 : 74)));
        // StatusTop reads the mode, the centring offset and the card's height, so it must come
        // after these have been set for this pass.
        FStatus->Position()->SetPoint(QPointF(35, StatusTop()));
        // The canvas shrinks to fit but is not enlarged beyond 1. At 760 x 650 the ratios are 736
        // / 760 = 0.97 and 626 / 820 = 0.76, so 0.76 wins and the whole canvas stays in the
        // window.
        scale = std::min({AW / kDesktopWidth, AH / canvasHeight, 1.0f});
        FCanvas->Position()->SetPoint(
            QPointF((W - kDesktopWidth * scale) / 2, (H - canvasHeight * scale) / 2));
    } else {
        FDesktopOffsetY = 0;
        scale = W / kCompactWidth;
        // The usable height converted to canvas units, so the scaled canvas fills it. At 360 x 640
        // the scale is 0.923 and the canvas is about 693 high. The lower bound on the divisor
        // avoids dividing by zero while the window has no width.
        canvasHeight = (H - T - B) / std::max(scale, 0.01f);
        FDesktopShell->SetVisible(false);
        // Short canvases move the card up by 32 to give the view more room. The brand panel ends
        // 64 below the card's top, so its colour continues behind the card's rounded corners.
        const float cardTop = canvasHeight < 840 ? 130 : 162;
        FCanvas->SetBounds(FCanvas->Position()->GetX(), FCanvas->Position()->GetY(), kCompactWidth, canvasHeight);
        FBrand->SetBounds(0, 0, kCompactWidth, cardTop + 64);
        FAuthLogoBadge->SetBounds(20, 16, 108, 54);
        FAuthHeroTitle->SetBounds(24, 82, 300, 32);
        FAuthTrustBadge->SetBounds(24, 121, 188, 26);
        FDesktopDetails->SetVisible(false);
        PlaceDecorations(0);
        SetRadius(FHeaderBand, 0);
        // At 390 x 900 this gives 900 - 162 - 12 = 726. The minimum of 360 keeps a usable card in
        // a very low window, even if it then extends past the canvas.
        FCard->SetBounds(0, cardTop, kCompactWidth, std::max(360.0f, canvasHeight - cardTop - 12));
        SetRadius(FCard, 18);
        FCardShadow->SetEnabled(true);
        FTabs->Position()->SetPoint(QPointF(43, 20));
        // The view's top follows the tabs here too, so a window that left desktop mode keeps it.
        FHostScroll->Position()->SetPoint(QPointF(43, tabs ? 84 : 24));
        FStatus->Position()->SetPoint(QPointF(43, StatusTop()));
        FCanvas->Position()->SetPoint(QPointF((W - kCompactWidth * scale) / 2, T));
    }
    FCanvas->Scale()->SetPoint(QPointF(scale, scale));
    // Must follow the branches above, since it reads the card's height and the scroll box's top
    // they have set.
    ResizeHost();
}

// The accent bar and the three small shapes keep their places relative to the headline: in
// desktop mode they move down with it, by the mode's shift and the centring offset both, so
// the bar stays under the headline and never runs through it on a tall window.
void TAuthShell::PlaceDecorations(float ADown)
{
    // These repeat the tops given in BuildBrand, in the same order, and must change together with
    // them. In desktop mode the bar lands at 4 + 220 + O = 224 + O, just under the headline, which
    // ends at 184 + 38 + O = 222 + O.
    static constexpr float kTops[] = {4, 22, 62, 91};
    for (size_t i = 0; i < FDecorations.size(); ++i)
        FDecorations[i]->Position()->SetY(kTops[i] + ADown);
}

// The place the current view would like for the banner, before StatusTop limits it to the card.
// For a nominal height of 620 it is 566 in compact mode and 616 plus the centring offset in
// desktop mode.
float TAuthShell::NominalStatusTop() const
{
    return FDesktopMode ? FCardHeight - 4 + FDesktopOffsetY : FBannerTop;
}

float TAuthShell::StatusTop() const
{
    // The view's nominal place lies below the card whenever the window is shorter than the
    // view wants (the login's 730 in a 726-high card at 390 x 900): the banner then sits at the
    // card's foot, over the view, never outside what is seen.
    const float lowest = FCard->GetHeight() - FStatus->GetHeight() - 12;
    // Registration asks for 718 at 390 x 900, but the card is 726 high, so the limit is 726 - 42 -
    // 12 = 672 and the banner goes there.
    return std::max(0.0f, std::min(NominalStatusTop(), lowest));
}

// Run again whenever the card, the scroll box's top or the visible view changes; otherwise the end
// of a long view could not be scrolled to.
void TAuthShell::ResizeHost()
{
    const float scrollTop = FHostScroll->Position()->GetY();
    // Down to 4 above the card's foot (not 20): at 390 x 900 the registration view's last link
    // is then seen whole, not cut through its middle until scrolled.
    const float scrollHeight = std::max(100.0f, FCard->GetHeight() - scrollTop - 4);
    FHostScroll->SetHeight(scrollHeight);
    // The content holds the whole view (its last link included) and the room the banner has
    // under it at its nominal place.
    float contentHeight = std::max(scrollHeight, NominalStatusTop() - scrollTop - 10);
    // Hidden views are skipped, so a tall one does not leave empty scrolling space under a short
    // one. SwitchTo must therefore make the new view visible before calling this.
    for (TFmxObject *child : FHostContent->ChildList())
        if (auto *view = dynamic_cast<TControl *>(child); view && view->GetVisible())
            contentHeight = std::max(contentHeight, view->Position()->GetY() + view->GetHeight());
    FHostContent->SetHeight(contentHeight);
}

void TAuthShell::ApplySafeArea(const TRectF &AInsets)
{
    FInsets = AInsets;
    FWebLink->Margins()->SetBounds(AInsets.Left, AInsets.Top, AInsets.Right, AInsets.Bottom);
    Layout();
}

// Records sizes without moving anything, so a call to Layout has to follow. The 54 is the banner's
// height of 42 plus a gap of 12 beneath it.
void TAuthShell::SetCardHeight(float AHeight)
{
    FCardHeight = AHeight;
    FBannerTop = AHeight - 54;
}

// ---------------------------------------------------------------------------------------------
// Views

void TAuthShell::ClearPending()
{
    FPendingLoginEmail.clear();
    FPendingLoginPassword.clear();
}

void TAuthShell::SwitchTo(TControl *AView)
{
    // Comes before the early return, so the browser is stopped and hidden even when the requested
    // view is already current.
    if (FWebLink && AView != FWebLink) {
        FWebLink->DeactivateBrowser();
        FWebLink->SetVisible(false);
    }
    if (AView == FCurrentView)
        return;
    // The card's view stays visible underneath, and FHostView, the tabs and the scroll position
    // are left alone. Returning from the page relies on this.
    if (AView == FWebLink) {
        FWebLink->BringToFront();
        FadeIn(FWebLink, 0.18f);
        FCurrentView = AView;
        return;
    }
    const bool tabs = AView == FLogin || AView == FRegister;
    FTabs->SetVisible(tabs);
    // The same tops as in Layout, repeated because the tabs may just have appeared or gone: a view
    // without tabs starts 60 higher.
    const float top = FDesktopMode ? FDesktopOffsetY + (tabs ? 134 : 74) : (tabs ? 84 : 24);
    FHostScroll->Position()->SetY(top);
    HideStatus();
    if (FCurrentView)
        FCurrentView->SetVisible(false);
    for (TFmxObject *child : FHostContent->ChildList())
        if (auto *control = dynamic_cast<TControl *>(child))
            control->SetVisible(false);
    SlideIn(AView, 8);
    FCurrentView = AView;
    ResizeHost(); // the content now holds the new view whole
    // Each view opens at its top; back from a web page its view stays where it was.
    if (AView != FHostView)
        FHostScroll->ScrollToTop();
    FHostView = AView;
}

void TAuthShell::ShowCanvas()
{
    FCanvas->SetVisible(true);
    FHostScroll->ScrollToTop();
}

// The pending credentials are dropped first, while FCurrentView still names the verification view.
// Coming back from a web page does not reset the login view, so what was typed survives a look at
// the terms.
void TAuthShell::ShowLogin(TObject *)
{
    if (FCurrentView == FVerification)
        ClearPending();
    if (FCurrentView != FLogin && FCurrentView != FWebLink)
        FLogin->ResetState();
    SetCardHeight(TLoginView::CardHeight());
    Layout();
    SwitchTo(FLogin);
    Animate(FTabIndicator, "Position.X", 3, 0.16f);
    FLoginTab->TextSettings()->SetFontColor(ShellColors::Accent);
    FRegisterTab->TextSettings()->SetFontColor(ShellColors::Muted);
}

void TAuthShell::ShowRegister(TObject *)
{
    if (FCurrentView == FVerification)
        ClearPending();
    // Returning from a web page or the marketing text keeps the half-filled form. Coming from
    // login or verification starts it afresh.
    if (FCurrentView != FRegister && FCurrentView != FWebLink && FCurrentView != FTerms)
        FRegister->ResetState();
    SetCardHeight(772);
    Layout();
    SwitchTo(FRegister);
    Animate(FTabIndicator, "Position.X", 152, 0.16f);
    FLoginTab->TextSettings()->SetFontColor(ShellColors::Muted);
    FRegisterTab->TextSettings()->SetFontColor(ShellColors::Accent);
}

void TAuthShell::ShowRecover(TObject *)
{
    if (FCurrentView != FRecover)
        FRecover->ResetState();
    SetCardHeight(620);
    Layout();
    SwitchTo(FRecover);
}

void TAuthShell::OpenMarketing(TObject *)
{
    // The document is chosen before the view appears. FRegister is not reset here, and
    // ShowRegister does not reset it on the way back either.
    FTerms->SetDocument(TTermsDocument::tdMarketing);
    SetCardHeight(662);
    Layout();
    SwitchTo(FTerms);
}

void TAuthShell::OpenTerms(TObject *Sender)
{
    OpenWebPage(Sender, QStringLiteral("Kullanım Koşulları"), TermsUrl);
}

void TAuthShell::OpenPrivacy(TObject *Sender)
{
    OpenWebPage(Sender, QStringLiteral("Gizlilik Politikası & KVKK"), PrivacyUrl);
}

void TAuthShell::OpenWebPage(TObject *Sender, const QString &ATitle, const QString &AUrl)
{
    // The sender must be the view itself: FLogin leads back to login, and other senders lead back
    // to registration. It is set before Open, so the handler is ready once the page shows.
    FWebLink->OnBack = Sender == FLogin ? TNotifyEvent::Bind<&TAuthShell::ShowLogin>(this)
                                        : TNotifyEvent::Bind<&TAuthShell::ShowRegister>(this);
    // A page that cannot be opened leaves the member where they were, with the reason in the
    // banner (the page view would cover it).
    if (FWebLink->Open(ATitle, AUrl))
        SwitchTo(FWebLink);
}

void TAuthShell::HandleStatus(TObject *Sender, const QString &AText, bool AIsError)
{
    // Views only ever show texts here: signing in and registering arrive as typed events, so
    // no text from the platform can pass for one. An empty text takes the banner down.
    if (AText.isEmpty()) {
        HideStatus();
        return;
    }
    ShowStatus(Sender, AText, AIsError);
}

void TAuthShell::LoginSignedIn(TObject *, const QString &AEmail)
{
    // The login view is reset whether or not a token is found, so a failed sign-in starts over
    // with just the banner to explain it.
    FLogin->ResetState();
    // The view's word alone is not enough: the session store must hold the token it got.
    if (!TAppSession::HasToken()) {
        ShowStatus(this, QStringLiteral("Giriş başarısız."), true);
        return;
    }
    OnSignedIn(AEmail);
}

void TAuthShell::Registered(TObject *, const QString &AEmail)
{
    FPendingLoginEmail = AEmail;
    // The password has to be read before the next line resets the view it comes from.
    FPendingLoginPassword = FRegister->EnteredPassword();
    FRegister->ResetState();
    FVerification->ResetState();
    FVerification->SetEmail(AEmail);
    SetCardHeight(620);
    Layout();
    SwitchTo(FVerification);
    const QPointer<TAuthShell> self(this);
    // Focus is set from the event queue, after the current event has finished. By then the shell
    // may be gone or another view may be in front, so the lambda checks both.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [self] {
            if (self && self->FCurrentView == self->FVerification)
                self->FVerification->FocusCode();
        },
        Qt::QueuedConnection);
}

void TAuthShell::CompleteVerification(TObject *)
{
    // Copies are needed because ShowLogin clears the pending fields when it leaves the
    // verification view. With no email pending, the member simply lands on the login view.
    const QString email = FPendingLoginEmail, password = FPendingLoginPassword;
    ShowLogin(this);
    if (!email.isEmpty())
        FLogin->SignIn(email, password);
}

// True means the key was used here. Views other than login and registration return false and leave
// Tab to the caller.
bool TAuthShell::HandleTab(bool AShift)
{
    // Signed in, the canvas is hidden: its views no longer own the Tab key.
    if (!FCanvas->GetVisible())
        return false;
    if (FCurrentView == FLogin) {
        FLogin->NavigateEditFocus(AShift);
        return true;
    }
    if (FCurrentView == FRegister) {
        FRegister->NavigateEditFocus(AShift);
        return true;
    }
    return false;
}

// Handles back just for an open web page, through the same OnBack handler as the page's own back
// event. In other views it returns false, so the caller decides what back does.
bool TAuthShell::HandleHardwareBack()
{
    if (FCurrentView != FWebLink)
        return false;
    FWebLink->DeactivateBrowser();
    FWebLink->OnBack(FWebLink);
    return true;
}

// ---------------------------------------------------------------------------------------------
// Status banner: shown for 4 s, then a 220 ms fade, then hidden.

QString TAuthShell::StatusText() const
{
    return FStatusLabel && FStatus->GetVisible() ? FStatusLabel->GetText() : QString();
}

void TAuthShell::ShowStatus(TObject *, const QString &AText, bool AIsError)
{
    // An animation still running from an earlier banner would overwrite the opacity and position
    // set below.
    StopPropertyAnimations(FStatus, QStringLiteral("Opacity"));
    StopPropertyAnimations(FStatus, QStringLiteral("Position.Y"));
    if (FStatusLabel) {
        delete FStatusLabel;
        FStatusLabel = nullptr;
    }
    // The banner's resting place comes from the layout, not from where a running slide left it.
    const float top = StatusTop();
    FStatus->SetOpacity(0);
    // Starts 6 lower and transparent, then slides up to its place while fading in.
    FStatus->Position()->SetY(top + 6);
    FStatus->SetVisible(true);
    FStatusError = AIsError;
    FStatus->Fill()->SetColor(AIsError ? TAlphaColor(0xFFFFECE9) : TAlphaColor(0xFFE5F7EF));
    FStatusLabel = CreateLabel(this, FStatus, AText, TRectF(0, 0, 304, 42),
                               AIsError ? ShellColors::Error : TAlphaColor(0xFF1FAA6D), true, TTextAlign::Center, 11);
    FStatusLabel->SetAlign(TAlignLayout::Client);
    FStatusLabel->Margins()->SetLeft(12);
    FStatusLabel->Margins()->SetRight(12);
    FStatusLabel->TextSettings()->SetWordWrap(true);
    Animate(FStatus, "Position.Y", top, 0.16f);
    Animate(FStatus, "Opacity", 1, 0.14f);
    RestartStatusTimer();
}

// Disabling and enabling the timer starts the count again, so a message that arrives 3 s after
// another still gets its full 4 s. Resetting the phase matters when the earlier banner was already
// fading.
void TAuthShell::RestartStatusTimer()
{
    FStatusHideTimer->SetEnabled(false);
    FStatusPhase = 0;
    FStatusHideTimer->SetInterval(kStatusShowMs);
    FStatusHideTimer->SetEnabled(true);
}

void TAuthShell::StatusTimer(TObject *)
{
    if (!FStatus) {
        FStatusHideTimer->SetEnabled(false);
        return;
    }
    // The first tick starts the fade and reuses the timer for the second one. The fade lasts 200
    // ms and the second tick comes after 220 ms, so the banner is hidden once it has become
    // transparent.
    if (FStatusPhase == 0) {
        FStatusHideTimer->SetEnabled(false);
        FStatusPhase = 1;
        FStatusHideTimer->SetInterval(kStatusFadeMs);
        Animate(FStatus, "Opacity", 0, 0.2f);
        FStatusHideTimer->SetEnabled(true);
    } else {
        HideStatus();
    }
}

// Usable at any moment, including in the middle of a slide or fade. The label is kept, which is
// why StatusText also checks that the banner is visible; the next ShowStatus replaces it and
// restores the opacity.
void TAuthShell::HideStatus()
{
    FStatusHideTimer->SetEnabled(false);
    FStatusPhase = 0;
    FStatusHideTimer->SetInterval(kStatusShowMs);
    StopPropertyAnimations(FStatus, QStringLiteral("Opacity"));
    StopPropertyAnimations(FStatus, QStringLiteral("Position.Y"));
    FStatus->SetVisible(false);
}
