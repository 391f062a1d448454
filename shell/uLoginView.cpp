/*
 * Builds the sign-in form and runs its three ways in: e-mail and password, Google, and Apple. The
 * buttons' enabled state serves as the busy flag: SetBusy switches all three together, and the
 * click handlers do nothing while their button is off. Each way passes the remember choice to the
 * session before it starts and ends in SignedIn, Failed or, for the social ones, a cancel. The
 * last two turn the choice off again. The free functions at the top build links, titles, check
 * marks and eye buttons, and keep no state of their own.
 */
#include "uLoginView.h"

#include "System.SysUtils.h"
#include "Vd.AppSession.h"
#include "uAppIcons.h"
#include "uAppValidation.h"
#include "uAuthService.h"
#include "uSocialAuth.h"

#include <QPointer>

namespace {

constexpr Word kReturn = 13;

// Either value is enough, as a key event may carry Return as a key code or as a character.
bool IsReturn(Word key, QChar keyChar)
{
    return key == kReturn || keyChar == QChar(13);
}

// Both are zeroed because IsReturn accepts either: one left set would still read as Return further
// on.
void Consume(Word &key, QChar &keyChar)
{
    key = 0;
    keyChar = QChar(0);
}

} // namespace

void MakeLink(TLabel *ALabel, TNotifyEvent AOnClick)
{
    // With the hit test off, clicks would pass through the label to what lies behind it.
    ALabel->SetHitTest(true);
    ALabel->SetCursor(crHandPoint);
    ALabel->SetOnClick(AOnClick);
}

TLabel *CreateLink(TComponent *AOwner, TFmxObject *AParent, const QString &AText, const TRectF &ABounds,
                   TAlphaColor AColor, bool ABold, TTextAlign AAlign, float ASize, TNotifyEvent AOnClick)
{
    TLabel *label = CreateLabel(AOwner, AParent, AText, ABounds, AColor, ABold, AAlign, ASize);
    MakeLink(label, AOnClick);
    return label;
}

void AddViewTitle(TComponent *AOwner, TFmxObject *AParent, const QString &ATitle, const QString &ASubtitle,
                  float ASubtitleBottom)
{
    CreateLabel(AOwner, AParent, ATitle, TRectF(0, 0, 304, 32), ShellColors::Ink, true, TTextAlign::Leading, 20);
    CreateLabel(AOwner, AParent, ASubtitle, TRectF(0, 34, 304, ASubtitleBottom), ShellColors::Muted, false,
                TTextAlign::Leading, 12)
        ->TextSettings()
        ->SetWordWrap(true);
}

// Only draws. The caller keeps the on or off state, as SetRememberOn does with FRememberOn.
void DrawCheck(TRectangle *ABox, TPath *AIcon, bool AOn)
{
    if (AOn)
        SetBoxLook(ABox, ShellColors::Accent, ShellColors::Accent, 1);
    else
        SetBoxLook(ABox, ShellColors::White, ShellColors::BoxOutline, 1);
    AIcon->SetVisible(AOn);
}

TRectangle *AddEyeButton(TComponent *AOwner, TRectangle *ABox, const TRectF &AIconBounds, float AStroke,
                         TNotifyEvent AOnClick, TPath *&AIcon)
{
    auto *hit = new TRectangle(AOwner);
    hit->SetParent(ABox);
    // Ends flush with the right edge of a 304 wide box (260 + 44) and leaves 2 above and below in
    // one 48 high.
    hit->SetBounds(260, 2, 44, 44);
    hit->Fill()->SetKind(TBrushKind::None);
    hit->Stroke()->SetKind(TBrushKind::None);
    hit->SetCursor(crHandPoint);
    hit->SetOnClick(AOnClick);
    AIcon = CreateIcon(AOwner, hit, TAppIcon::aiEye, AIconBounds, ShellColors::Accent, AStroke);
    // The eye is twice as wide as it is high: stretched into the square its pupil became a tall
    // oval (a "0"). Fitted, the eye and the crossed-out eye keep their own proportions.
    AIcon->SetWrapMode(TPathWrapMode::Fit);
    // The icon must not catch the click itself, since the handler sits on the hit area around it.
    AIcon->SetHitTest(false);
    return hit;
}

// The edit holds the state and the icon follows it: a plain eye while the text is masked, a
// crossed-out one while it is readable.
void FlipMasking(TEdit *AEdit, TPath *AIcon)
{
    AEdit->SetPassword(!AEdit->GetPassword());
    SetIconPath(AIcon, AEdit->GetPassword() ? TAppIcon::aiEye : TAppIcon::aiEyeOff);
}

TLoginView::TLoginView(TComponent *AOwner) : TAppView(AOwner)
{
    // The view is 80 lower than its card: 784 - 80 = 704.
    SetHeight(CardHeight() - 80);
    AddViewTitle(this, this, QStringLiteral("Tekrar hoş geldin"),
                 QStringLiteral("Hesabına giriş yaparak çalışma alanına devam et."), 68);

    // Both edits share one handler, so Return in either field submits the form.
    const TKeyEvent keys = TKeyEvent::Bind<&TLoginView::EditKeyDown>(this);
    FEmailEdit = CreateInputField(this, this, QStringLiteral("E-posta adresi"), TRectF(0, 84, 304, 132), FEmailBox, false);
    SetEditKeys(FEmailEdit, TVirtualKeyboardType::EmailAddress, TReturnKeyType::Done, false);
    FEmailEdit->SetOnKeyDown(keys);
    FPasswordEdit = CreateInputField(this, this, QStringLiteral("Şifre"), TRectF(0, 144, 304, 192), FPasswordBox, true);
    // Keeps the typed text from running under the eye button at the right end of the box.
    FPasswordEdit->Margins()->SetRight(42);
    SetEditKeys(FPasswordEdit, TVirtualKeyboardType::Default, TReturnKeyType::Done, false);
    FPasswordEdit->SetOnKeyDown(keys);
    FEyeHitArea = AddEyeButton(this, FPasswordBox, TRectF(13, 13, 31, 31), 1.5f,
                               TNotifyEvent::Bind<&TLoginView::TogglePassword>(this), FEyeIcon);

    // Whether to stay signed in on this computer, beside the recovery link: ticked at first.
    TPath *check = nullptr;
    FRememberBox = CreateCheckBox(this, this, TRectF(0, 210, 18, 228), check);
    FRememberIcon = check;
    FRememberBox->SetOnClick(TNotifyEvent::Bind<&TLoginView::RememberClick>(this));
    // Has to follow the two assignments above, because drawing the tick uses both the box and its
    // icon.
    SetRememberOn(true); // a sign-in is kept unless the member unticks the box
    // Shares the box's handler, so a click on the words toggles the tick as well.
    CreateLink(this, this, QStringLiteral("Beni hatırla"), TRectF(26, 206, 150, 232), ShellColors::Muted, false,
               TTextAlign::Leading, 12, TNotifyEvent::Bind<&TLoginView::RememberClick>(this));
    CreateLink(this, this, QStringLiteral("Şifremi unuttum"), TRectF(150, 206, 304, 232), ShellColors::Accent, true,
               TTextAlign::Trailing, 12, TNotifyEvent::Bind<&TLoginView::FireRecover>(this));

    FLoginButton = CreatePrimaryButton(this, this, QStringLiteral("Giriş Yap"), TRectF(0, 248, 304, 302),
                                       TNotifyEvent::Bind<&TLoginView::LoginClick>(this));
    CreateLabel(this, this, QStringLiteral("veya"), TRectF(0, 318, 304, 338), ShellColors::Muted, false,
                TTextAlign::Center, 12);
    FGoogleButton = CreateSecondaryButton(this, this, QStringLiteral("Google ile devam et"), TRectF(0, 346, 304, 400),
                                          TNotifyEvent::Bind<&TLoginView::GoogleClick>(this));
    FAppleButton = CreateSecondaryButton(this, this, QStringLiteral("Apple ile devam et"), TRectF(0, 412, 304, 466),
                                         TNotifyEvent::Bind<&TLoginView::AppleClick>(this));
    CreateLink(this, this, QStringLiteral("Hesabın yok mu? Kayıt ol"), TRectF(0, 482, 304, 510), ShellColors::Accent,
               true, TTextAlign::Center, 12, TNotifyEvent::Bind<&TLoginView::FireRegister>(this));
    CreateLink(this, this, QStringLiteral("Kullanım Koşulları"), TRectF(0, 518, 144, 540), ShellColors::Accent, false,
               TTextAlign::Trailing, 11, TNotifyEvent::Bind<&TLoginView::FireTerms>(this));
    CreateLabel(this, this, QStringLiteral("·"), TRectF(144, 518, 160, 540), ShellColors::Muted, false,
                TTextAlign::Center, 11);
    CreateLink(this, this, QStringLiteral("Gizlilik Politikası"), TRectF(160, 518, 304, 540), ShellColors::Accent,
               false, TTextAlign::Leading, 11, TNotifyEvent::Bind<&TLoginView::FirePrivacy>(this));
}

// Empties the form and masks the password again. The remember tick keeps its current state.
void TLoginView::ResetState()
{
    FEmailEdit->SetText(QString());
    FPasswordEdit->SetText(QString());
    FPasswordEdit->SetPassword(true);
    // Set along with the masking, since FlipMasking, which normally keeps the two in step, is not
    // used here.
    SetIconPath(FEyeIcon, TAppIcon::aiEye);
    SetCellError(FEmailBox, false);
    SetCellError(FPasswordBox, false);
    SetBusy(false);
}

// Fills the fields and takes the same path as a click, so the same checks apply. If a request is
// running, the fields change but nothing is sent.
void TLoginView::SignIn(const QString &AEmail, const QString &APassword)
{
    FEmailEdit->SetText(AEmail);
    FPasswordEdit->SetText(APassword);
    LoginClick(this);
}

// Goes round the two fields. With neither focused, forward starts at the e-mail and reverse at the
// password.
void TLoginView::NavigateEditFocus(bool AReverse)
{
    const bool onEmail = FEmailEdit->IsFocused(), onPassword = FPasswordEdit->IsFocused();
    if (!AReverse)
        (onEmail ? FPasswordEdit : FEmailEdit)->SetFocus();
    else
        (onPassword ? FEmailEdit : FPasswordEdit)->SetFocus();
}

void TLoginView::SetBusy(bool ABusy)
{
    for (TRectangle *button : {FLoginButton, FGoogleButton, FAppleButton})
        SetButtonBusy(button, ABusy);
}

void TLoginView::TogglePassword(TObject *)
{
    FlipMasking(FPasswordEdit, FEyeIcon);
}

// Keeps the flag and the drawing in step. The session hears of the choice only when a sign-in
// starts.
void TLoginView::SetRememberOn(bool AOn)
{
    FRememberOn = AOn;
    DrawCheck(FRememberBox, FRememberIcon, AOn);
}

void TLoginView::RememberClick(TObject *)
{
    SetRememberOn(!FRememberOn);
}

void TLoginView::EditKeyDown(TObject *Sender, Word &Key, QChar &KeyChar, TShiftState)
{
    // The key is consumed before the login starts, so the same Return does not act a second time
    // elsewhere.
    if ((Sender == FEmailEdit || Sender == FPasswordEdit) && IsReturn(Key, KeyChar)) {
        Consume(Key, KeyChar);
        LoginClick(this);
    }
}

void TLoginView::SignedIn(const QString &AEmail)
{
    SetBusy(false);
    // Comes last: nothing here touches the view after the handler has run.
    OnSignedIn(this, AEmail);
}

void TLoginView::Failed(const QString &AMessage)
{
    SetBusy(false);
    TAppSession::SetRemember(false); // only a successful sign-in may leave a stored session
    // A blank message ends the attempt without a banner.
    if (!Trim(AMessage).isEmpty())
        ReportStatus(AMessage, true);
}

void TLoginView::LoginClick(TObject *)
{
    if (!FLoginButton->GetEnabled())
        return; // a request runs: a second click or Return does nothing
    SetBusy(true);
    SetCellError(FEmailBox, false);
    SetCellError(FPasswordBox, false);
    // The checks run in order and stop at the first failure, so one field at a time is marked.
    // Each failing branch switches the buttons on again before it returns.
    if (!IsValidEmail(FEmailEdit->GetText())) {
        SetBusy(false);
        FEmailEdit->SetFocus(); // first: taking focus redraws the box, and the mark must stay
        SetCellError(FEmailBox, true);
        ReportStatus(QStringLiteral("Geçerli bir e-posta adresi girin."), true);
        return;
    }
    // Tested and sent untrimmed, because spaces may belong to a password; the e-mail is trimmed.
    if (FPasswordEdit->GetText().isEmpty()) {
        SetBusy(false);
        FPasswordEdit->SetFocus();
        SetCellError(FPasswordBox, true);
        ReportStatus(QStringLiteral("Lütfen şifrenizi girin."), true);
        return;
    }
    const QString email = Trim(FEmailEdit->GetText());
    // Set before the request, so the choice already stands when the answer arrives.
    TAppSession::SetRemember(FRememberOn);
    SetBusy(true);
    const QPointer<TLoginView> self(this); // the answer may come after the view is gone
    TAuthService::Login(
        email, FPasswordEdit->GetText(),
        [self, email](const QString &) {
            if (self)
                self->SignedIn(email);
        },
        [self](const QString &message) {
            if (self)
                self->Failed(message);
        },
        QStringLiteral("0"), QStringLiteral("0"));
}

void TLoginView::GoogleClick(TObject *)
{
    if (FGoogleButton->GetEnabled())
        StartSocial(false);
}

void TLoginView::AppleClick(TObject *)
{
    if (FAppleButton->GetEnabled())
        StartSocial(true);
}

void TLoginView::StartSocial(bool AApple)
{
    // The e-mail and password fields play no part here, so nothing is validated first.
    TAppSession::SetRemember(FRememberOn);
    SetBusy(true);
    const QPointer<TLoginView> self(this);
    // The three handlers hold the guarded pointer and are captured by value, since they run after
    // this method has returned.
    auto success = [self](const QString &) {
        if (!self)
            return;
        // The address is read from the session once the login has succeeded. If it is blank, the
        // word "social" stands in, so OnSignedIn never gets an empty string from here.
        const QString email = Trim(TAppSession::Email());
        self->SignedIn(email.isEmpty() ? QStringLiteral("social") : email);
    };
    auto failure = [self](const QString &message) {
        if (self)
            self->Failed(message);
    };
    // Ends like Failed but reports nothing, as the member chose to stop.
    auto cancel = [self] {
        if (!self)
            return;
        self->SetBusy(false);
        TAppSession::SetRemember(false);
    };
    if (AApple) {
        // Two steps: the provider gives a token, then the account service signs in with it. The
        // buttons stay busy through both, and a failure in either ends in the same handler.
        TSocialAuth::RequestApple(
            [success, failure](const QString &token, const QString &email, const QString &given, const QString &family) {
                // The outer Trim removes the joining space when a part is missing: "Deniz" with no
                // family name gives "Deniz", and two blanks give an empty string.
                const QString display = Trim(Trim(given) + QLatin1Char(' ') + Trim(family));
                TAuthService::AppleLogin(token, email, display, given, family, success, failure);
            },
            cancel, failure);
    } else {
        TSocialAuth::RequestGoogle(
            [success, failure](const QString &token, const QString &email) {
                TAuthService::GoogleLogin(token, email, success, failure);
            },
            cancel, failure);
    }
}
