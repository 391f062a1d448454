/*
 * Builds the registration form, validates it and sends it to TAuthService. CreateClick is the
 * single way in, from the button or from Return in the last field, and the button's enabled state
 * doubles as the lock against a second request. Check stops at the first failed rule, marks its
 * box and passes the text to ShowError. The error line then runs on one timer with two phases,
 * standing and fading, and HideError puts label, timer and phase back to rest. The consents live
 * in three flags that RefreshChecks draws.
 */
#include "uRegisterView.h"

#include "FMX.Ani.h"
#include "System.SysUtils.h"
#include "uAppIcons.h"
#include "uAppValidation.h"
#include "uAuthService.h"

#include <QPointer>

namespace {

// The consent panel's normal outline, restored whenever its error mark is taken away.
constexpr TAlphaColor kPanelOutline{0xFFCFE0FF};
constexpr int kErrorShowMs = 4000;
// Slightly longer than the fade itself: the animation takes 0.2 s, or 200 ms, so the label is
// hidden about 20 ms after it has ended.
constexpr int kErrorFadeMs = 220;

} // namespace

// Walks a copy of the child list, so an animation that leaves the list when stopped does not upset
// the loop. The property stays at the value it had reached, so callers set the value they want
// afterwards.
void StopPropertyAnimations(TControl *AControl, const QString &AProperty)
{
    for (TFmxObject *child : std::vector<TFmxObject *>(AControl->ChildList()))
        if (auto *animation = dynamic_cast<TFloatAnimation *>(child))
            if (animation->GetRunning() && SameText(animation->GetPropertyName(), AProperty))
                animation->StopAtCurrent();
}

TRegisterView::TRegisterView(TComponent *AOwner) : TAppView(AOwner)
{
    SetHeight(678);
    AddViewTitle(this, this, QStringLiteral("Hesap oluştur"),
                 QStringLiteral("Birkaç adımda Vandrel çalışma alanına katıl."), 62);

    const TKeyEvent keys = TKeyEvent::Bind<&TRegisterView::EditKeyDown>(this);
    // Each row refers to the member pointers themselves, so the loop below fills the view's own
    // fields. The tops are 58 apart and a field is 48 high, which leaves gaps of 10.
    struct Field {
        TEdit *&edit;
        TRectangle *&box;
        const char16_t *prompt;
        float top;
        bool masked;
        TReturnKeyType returnKey;
    } fields[] = {
        {FNameEdit, FNameBox, u"Ad soyad", 74, false, TReturnKeyType::Next},
        {FEmailEdit, FEmailBox, u"E-posta adresi", 132, false, TReturnKeyType::Next},
        {FPasswordEdit, FPasswordBox, u"Şifre", 190, true, TReturnKeyType::Next},
        {FConfirmEdit, FConfirmBox, u"Şifre tekrar", 248, true, TReturnKeyType::Next},
        {FRefCodeEdit, FRefCodeBox, u"Davet kodu (opsiyonel)", 306, false, TReturnKeyType::Done},
    };
    for (Field &f : fields) {
        f.edit = CreateInputField(this, this, QString::fromUtf16(f.prompt), TRectF(0, f.top, 304, f.top + 48), f.box,
                                  f.masked);
        SetEditKeys(f.edit, TVirtualKeyboardType::Default, f.returnKey, false);
        f.edit->SetOnKeyDown(keys);
        // Room for the eye button at the right end.
        if (f.masked)
            f.edit->Margins()->SetRight(42);
    }
    const TNotifyEvent toggle = TNotifyEvent::Bind<&TRegisterView::TogglePassword>(this);
    FPasswordHitArea = AddEyeButton(this, FPasswordBox, TRectF(13, 13, 31, 31), 1.5f, toggle, FPasswordIcon);
    FConfirmHitArea = AddEyeButton(this, FConfirmBox, TRectF(13, 13, 31, 31), 1.5f, toggle, FConfirmIcon);

    FTermsPanel = new TRectangle(this);
    FTermsPanel->SetParent(this);
    FTermsPanel->SetBounds(0, 370, 304, 118);
    SetBoxLook(FTermsPanel, TAlphaColor(0xFFEFF6FF), kPanelOutline, 1);
    FTermsPanel->SetXRadius(12);
    FTermsPanel->SetYRadius(12);
    const TNotifyEvent check = TNotifyEvent::Bind<&TRegisterView::ToggleCheck>(this);
    // As with the fields, box and icon refer to members that the loop fills.
    struct Consent {
        TRectangle *&box;
        TPath *&icon;
        float top;
        const char16_t *text;
        TAlphaColor color;
        TNotifyEvent onClick;
    } consents[] = {
        {FTermsBox, FTermsIcon, 14, u"Kullanım Koşulları'nı kabul ediyorum", ShellColors::Accent,
         TNotifyEvent::Bind<&TRegisterView::FireTerms>(this)},
        {FPrivacyBox, FPrivacyIcon, 46, u"Gizlilik Politikası'nı kabul ediyorum", ShellColors::Accent,
         TNotifyEvent::Bind<&TRegisterView::FirePrivacy>(this)},
        {FMarketingBox, FMarketingIcon, 78, u"Ürün haberleri almak istiyorum (opsiyonel)", ShellColors::Muted,
         TNotifyEvent::Bind<&TRegisterView::FireMarketing>(this)},
    };
    for (Consent &c : consents) {
        // Box and text share a centre line: for top 14 the box spans 14 to 32 and the text 10 to
        // 36, both centred on 23.
        c.box = CreateCheckBox(this, FTermsPanel, TRectF(12, c.top, 30, c.top + 18), c.icon);
        c.box->SetOnClick(check);
        // Clicking the text opens the document; only the box toggles the consent.
        CreateLink(this, FTermsPanel, QString::fromUtf16(c.text), TRectF(38, c.top - 4, 292, c.top + 22), c.color,
                   false, TTextAlign::Leading, 11, c.onClick);
    }

    FErrorLabel = CreateLabel(this, this, QString(), TRectF(4, 492, 300, 530), ShellColors::Error, true,
                              TTextAlign::Center, 11.5f);
    FErrorLabel->TextSettings()->SetWordWrap(true);
    FErrorLabel->SetVisible(false);
    FCreateButton = CreatePrimaryButton(this, this, QStringLiteral("Hesap Oluştur"), TRectF(0, 538, 304, 592),
                                        TNotifyEvent::Bind<&TRegisterView::CreateClick>(this));
    CreateLink(this, this, QStringLiteral("Zaten hesabın var mı? Giriş yap"), TRectF(0, 606, 304, 634),
               ShellColors::Accent, true, TTextAlign::Center, 12, TNotifyEvent::Bind<&TRegisterView::FireLogin>(this));

    FErrorHideTimer = new TTimer(this);
    // Stays off until ShowError starts it; an idle form has no tick pending.
    FErrorHideTimer->SetEnabled(false);
    FErrorHideTimer->SetInterval(kErrorShowMs);
    FErrorHideTimer->SetOnTimer(TNotifyEvent::Bind<&TRegisterView::ErrorTimer>(this));
}

// Returns the form to its empty state, including masking, consents, marks, error line and button.
void TRegisterView::ResetState()
{
    for (TEdit *edit : {FNameEdit, FEmailEdit, FPasswordEdit, FConfirmEdit, FRefCodeEdit})
        edit->SetText(QString());
    FPasswordEdit->SetPassword(true);
    FConfirmEdit->SetPassword(true);
    SetIconPath(FPasswordIcon, TAppIcon::aiEye);
    SetIconPath(FConfirmIcon, TAppIcon::aiEye);
    FTermsOn = FPrivacyOn = FMarketingOn = false;
    RefreshChecks();
    for (TRectangle *box : {FNameBox, FEmailBox, FPasswordBox, FConfirmBox, FRefCodeBox})
        SetCellError(box, false);
    // Needed besides RefreshChecks, which restores the outline only when both required consents
    // are on, and here they have just been switched off.
    FTermsPanel->Stroke()->SetColor(kPanelOutline);
    HideError();
    SetBusy(false);
}

// Moves through the five fields as a ring. Forward from the last gives (4 + 1) % 5 = 0; backward
// adds 4 instead of subtracting 1, so the first gives (0 + 4) % 5 = 4 and the index never turns
// negative. With no field focused it enters at the first, or at the last in reverse.
void TRegisterView::NavigateEditFocus(bool AReverse)
{
    const std::array<TEdit *, 5> order = {FNameEdit, FEmailEdit, FPasswordEdit, FConfirmEdit, FRefCodeEdit};
    int current = -1;
    for (int i = 0; i < 5; ++i)
        if (order[i]->IsFocused())
            current = i;
    if (current < 0)
        order[AReverse ? 4 : 0]->SetFocus();
    else
        order[(current + (AReverse ? 4 : 1)) % 5]->SetFocus();
}

void TRegisterView::SetBusy(bool ABusy)
{
    SetButtonBusy(FCreateButton, ABusy);
}

void TRegisterView::ToggleCheck(TObject *Sender)
{
    if (Sender == FTermsBox)
        FTermsOn = !FTermsOn;
    else if (Sender == FPrivacyBox)
        FPrivacyOn = !FPrivacyOn;
    else if (Sender == FMarketingBox)
        FMarketingOn = !FMarketingOn;
    RefreshChecks();
}

// Draws the three flags and takes the red outline off once both required consents are given. It
// never sets the outline red; that is left to Check. The marketing consent has no influence on it.
void TRegisterView::RefreshChecks()
{
    DrawCheck(FTermsBox, FTermsIcon, FTermsOn);
    DrawCheck(FPrivacyBox, FPrivacyIcon, FPrivacyOn);
    DrawCheck(FMarketingBox, FMarketingIcon, FMarketingOn);
    if (FTermsOn && FPrivacyOn)
        FTermsPanel->Stroke()->SetColor(kPanelOutline);
}

void TRegisterView::TogglePassword(TObject *Sender)
{
    if (Sender == FPasswordHitArea || Sender == FPasswordIcon)
        FlipMasking(FPasswordEdit, FPasswordIcon);
    else
        FlipMasking(FConfirmEdit, FConfirmIcon);
}

void TRegisterView::EditKeyDown(TObject *Sender, Word &Key, QChar &KeyChar, TShiftState)
{
    // Return may be reported as a key code or as a character, so either one is enough.
    if (Key != 13 && KeyChar != QChar(13))
        return;
    const std::array<TEdit *, 5> order = {FNameEdit, FEmailEdit, FPasswordEdit, FConfirmEdit, FRefCodeEdit};
    for (int i = 0; i < 5; ++i) {
        if (Sender != order[i])
            continue;
        // Clearing both marks the key as handled, so it is not processed further.
        Key = 0;
        KeyChar = QChar(0);
        if (i < 4)
            order[i + 1]->SetFocus();
        else
            CreateClick(this);
        return;
    }
}

void TRegisterView::ShowError(const QString &AText)
{
    // Takes the focus away from the field being edited. Callers that mark a box must do so after
    // this call.
    if (IRoot *root = Root())
        if (TControl *focused = root->GetFocused())
            focused->ResetFocus();
    // A message may replace one that is standing or already fading, so the timer starts over in
    // phase 0 with the full display time.
    FErrorHideTimer->SetEnabled(false);
    FErrorPhase = 0;
    FErrorHideTimer->SetInterval(kErrorShowMs);
    // Before the opacity is set: a fade still running would pull the new message back towards 0.
    StopPropertyAnimations(FErrorLabel, QStringLiteral("Opacity"));
    FErrorLabel->SetText(AText);
    FErrorLabel->SetOpacity(1);
    FErrorLabel->SetVisible(true);
    FErrorHideTimer->SetEnabled(true);
}

// Also the second phase's last step. Opacity goes back to 1 although the label is hidden, so
// nothing of the fade is left over.
void TRegisterView::HideError()
{
    FErrorHideTimer->SetEnabled(false);
    FErrorPhase = 0;
    FErrorHideTimer->SetInterval(kErrorShowMs);
    StopPropertyAnimations(FErrorLabel, QStringLiteral("Opacity"));
    FErrorLabel->SetText(QString());
    FErrorLabel->SetOpacity(1);
    FErrorLabel->SetVisible(false);
}

// Phase 0 ends the standing time and starts the fade, phase 1 hides the label. A message shown at
// 0 ms starts fading at 4000 ms and is gone at about 4220 ms.
void TRegisterView::ErrorTimer(TObject *)
{
    if (FErrorPhase == 0) {
        FErrorHideTimer->SetEnabled(false);
        FErrorPhase = 1;
        FErrorHideTimer->SetInterval(kErrorFadeMs);
        TAnimator::AnimateFloat(FErrorLabel, QStringLiteral("Opacity"), 0, 0.2f, TAnimationType::Out,
                                TInterpolationType::Cubic);
        FErrorHideTimer->SetEnabled(true);
    } else {
        HideError();
    }
}

// Returns AOk unchanged and acts only on a failure. It releases the button, since CreateClick has
// made it busy before checking.
bool TRegisterView::Check(bool AOk, TRectangle *AMark, const QString &AMessage)
{
    if (AOk)
        return true;
    SetBusy(false);
    ShowError(AMessage); // first: it takes the focus away, which redraws the box left
    // The panel is not an input box, so its outline is coloured directly.
    if (AMark == FTermsPanel)
        FTermsPanel->Stroke()->SetColor(ShellColors::Error);
    else
        SetCellError(AMark, true);
    return false;
}

void TRegisterView::CreateClick(TObject *)
{
    if (!FCreateButton->GetEnabled())
        return; // a request runs: a second click or Return does nothing
    SetBusy(true);
    // The invite code is optional and has no check, so its box is not in this list.
    for (TRectangle *box : {FNameBox, FEmailBox, FPasswordBox, FConfirmBox})
        SetCellError(box, false);
    FTermsPanel->Stroke()->SetColor(kPanelOutline);
    HideError();

    // Trimmed before it is measured: a single letter between spaces counts as 1 and fails the
    // minimum of 2.
    const QString name = Trim(FNameEdit->GetText());
    const QString password = FPasswordEdit->GetText();
    // The && chain stops at the first failure, so one message and one mark appear at a time, in
    // the order of the form. Both consents mark the same panel; only the text tells them apart.
    const bool passed =
        Check(name.size() >= 2, FNameBox, QStringLiteral("Ad soyad en az 2 karakter olmalı.")) &&
        Check(IsValidEmail(FEmailEdit->GetText()), FEmailBox, QStringLiteral("Geçerli bir e-posta adresi girin.")) &&
        Check(IsValidPassword(password), FPasswordBox,
              QStringLiteral("Şifre en az 6 karakter, bir harf ve bir sayı içermeli.")) &&
        Check(FConfirmEdit->GetText() == password, FConfirmBox, QStringLiteral("Şifreler eşleşmiyor.")) &&
        Check(FTermsOn, FTermsPanel, QStringLiteral("Kullanım Koşulları'nı kabul edin.")) &&
        Check(FPrivacyOn, FTermsPanel, QStringLiteral("Gizlilik Politikası'nı kabul edin."));
    if (!passed)
        return;

    // The callback keeps this copy, so OnRegistered names the address that was sent even if the
    // field has changed since.
    const QString email = Trim(FEmailEdit->GetText());
    SetBusy(true);
    // Becomes null when the view is destroyed, so a late answer is dropped.
    const QPointer<TRegisterView> self(this);
    TAuthService::Register(
        name, email, password,
        [self, email](const QString &) {
            if (!self)
                return;
            // The button is released before the event, so the handler finds the form idle.
            self->SetBusy(false);
            self->OnRegistered(self.data(), email);
        },
        [self](const QString &message) {
            if (!self)
                return;
            self->SetBusy(false);
            self->ShowError(message);
        },
        Trim(FRefCodeEdit->GetText()));
}
