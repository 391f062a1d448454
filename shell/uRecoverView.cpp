/*
 * Runs password recovery on three layouts of equal size that lie over each other, with ShowStage
 * leaving one of them visible. The current stage is stored nowhere else: Stage() reads it back
 * from that visibility. The e-mail and the code stay in their inputs while the stages change, and
 * SaveClick reads both again to send them with the new password. FindClick and SaveClick each
 * start one request to TAuthService, locked by a flag and a busy button until the answer arrives.
 * Switching the stage clears the banner, so a message must be reported after the switch.
 */
#include "uRecoverView.h"

#include "System.SysUtils.h"
#include "uAppIcons.h"
#include "uAppValidation.h"
#include "uAuthService.h"

#include <QPointer>

// AOwner owns the tile and its icon, AParent decides where they appear. The numbers centre it on a
// stage 304 wide: (304 - 56) / 2 = 124, and the 24-wide icon starts at (56 - 24) / 2 = 16.
void AddIconTile(TComponent *AOwner, TFmxObject *AParent, int AIcon)
{
    auto *tile = new TRectangle(AOwner);
    tile->SetParent(AParent);
    tile->SetBounds(124, 0, 56, 56);
    SetBoxLook(tile, TAlphaColor(0xFFEFF6FF), ShellColors::White, 0);
    tile->SetXRadius(16);
    tile->SetYRadius(16);
    CreateIcon(AOwner, tile, TAppIcon(AIcon), TRectF(16, 16, 40, 40), ShellColors::Accent, 1.7f);
}

// Builds all three stages once; later steps only show, hide and refill them. Positions are
// relative to the stage, which is 304 wide.
TRecoverView::TRecoverView(TComponent *AOwner) : TAppView(AOwner)
{
    // E-mail stage.
    FEmailStage = NewStage();
    IconTile(FEmailStage);
    CreateLabel(this, FEmailStage, QStringLiteral("Şifreni yenile"), TRectF(0, 68, 304, 100), ShellColors::Ink, true,
                TTextAlign::Center, 21);
    CreateLabel(this, FEmailStage, QStringLiteral("Hesabına bağlı e-posta adresine doğrulama kodu göndereceğiz."),
                TRectF(0, 102, 304, 146), ShellColors::Muted, false, TTextAlign::Center, 12)
        ->TextSettings()
        ->SetWordWrap(true);
    FEmail = CreateInputField(this, FEmailStage, QStringLiteral("E-posta adresi"), TRectF(0, 166, 304, 214), FEmailBox,
                              false);
    SetEditKeys(FEmail, TVirtualKeyboardType::EmailAddress, TReturnKeyType::Go, true);
    FFindButton = CreatePrimaryButton(this, FEmailStage, QStringLiteral("Doğrulama Kodu Gönder"),
                                      TRectF(0, 234, 304, 288), TNotifyEvent::Bind<&TRecoverView::FindClick>(this));
    Link(FEmailStage, QStringLiteral("Giriş ekranına dön"), 306, TNotifyEvent::Bind<&TRecoverView::FireBack>(this));

    // Code stage.
    FCodeStage = NewStage();
    IconTile(FCodeStage);
    CreateLabel(this, FCodeStage, QStringLiteral("Kodu doğrula"), TRectF(0, 68, 304, 100), ShellColors::Ink, true,
                TTextAlign::Center, 21);
    FCodeSubtitle = CreateLabel(this, FCodeStage, QString(), TRectF(0, 102, 304, 146), ShellColors::Muted, false,
                                TTextAlign::Center, 12);
    FCodeSubtitle->TextSettings()->SetWordWrap(true);
    FCodeRow = new TVerificationCodeRow(this);
    FCodeRow->Build(this, FCodeStage, TRectF(0, 166, 304, 220));
    FContinueButton = CreatePrimaryButton(this, FCodeStage, QStringLiteral("Devam Et"), TRectF(0, 240, 304, 294),
                                          TNotifyEvent::Bind<&TRecoverView::ContinueClick>(this));
    Link(FCodeStage, QStringLiteral("E-posta adresini değiştir"), 312,
         TNotifyEvent::Bind<&TRecoverView::BackToEmail>(this));

    // Password stage.
    FPasswordStage = NewStage();
    CreateLabel(this, FPasswordStage, QStringLiteral("Yeni şifre oluştur"), TRectF(0, 0, 304, 32), ShellColors::Ink,
                true, TTextAlign::Leading, 21);
    CreateLabel(this, FPasswordStage, QStringLiteral("Güçlü bir şifre belirle."), TRectF(0, 34, 304, 54),
                ShellColors::Muted, false, TTextAlign::Leading, 12);
    FPassword = CreateInputField(this, FPasswordStage, QStringLiteral("Yeni şifre"), TRectF(0, 68, 304, 116),
                                 FPasswordBox, true);
    // Keeps the typed text clear of the eye button at the right end of the box.
    FPassword->Margins()->SetRight(42);
    SetEditKeys(FPassword, TVirtualKeyboardType::Default, TReturnKeyType::Next, false);
    FConfirmation = CreateInputField(this, FPasswordStage, QStringLiteral("Yeni şifre tekrar"), TRectF(0, 130, 304, 178),
                                     FConfirmationBox, true);
    FConfirmation->Margins()->SetRight(42);
    SetEditKeys(FConfirmation, TVirtualKeyboardType::Default, TReturnKeyType::Done, true);
    // Both eyes share one handler, which tells them apart by the sender.
    const TNotifyEvent toggle = TNotifyEvent::Bind<&TRecoverView::TogglePassword>(this);
    FPasswordHitArea = AddEyeButton(this, FPasswordBox, TRectF(12, 12, 32, 32), 1.6f, toggle, FPasswordIcon);
    FConfirmationHitArea = AddEyeButton(this, FConfirmationBox, TRectF(12, 12, 32, 32), 1.6f, toggle, FConfirmationIcon);
    FSaveButton = CreatePrimaryButton(this, FPasswordStage, QStringLiteral("Şifreyi Güncelle"), TRectF(0, 206, 304, 260),
                                      TNotifyEvent::Bind<&TRecoverView::SaveClick>(this));
    Link(FPasswordStage, QStringLiteral("Kodu tekrar gir"), 278, TNotifyEvent::Bind<&TRecoverView::BackToCode>(this));

    // NewStage does not hide its layout, so this call is what leaves only the e-mail stage on
    // view.
    ShowStage(FEmailStage);
}

TLayout *TRecoverView::NewStage()
{
    auto *stage = new TLayout(this);
    stage->SetParent(this);
    stage->SetBounds(0, 0, 304, 560);
    return stage;
}

void TRecoverView::IconTile(TLayout *AStage)
{
    AddIconTile(this, AStage, int(TAppIcon::aiLock));
}

// Adds a clickable text line across the full stage width, 30 high from ATop.
TLabel *TRecoverView::Link(TLayout *AStage, const QString &AText, float ATop, TNotifyEvent AOnClick)
{
    TLabel *label = CreateLabel(this, AStage, AText, TRectF(0, ATop, 304, ATop + 30), ShellColors::Accent, true,
                                TTextAlign::Center, 12);
    MakeLink(label, AOnClick);
    return label;
}

// Relies on ShowStage keeping exactly one stage visible. E-mail is the fallback when neither of
// the other two is.
TRecoverView::TStage TRecoverView::Stage() const
{
    if (FCodeStage->GetVisible())
        return TStage::Code;
    return FPasswordStage->GetVisible() ? TStage::Password : TStage::Email;
}

void TRecoverView::ShowStage(TLayout *AStage)
{
    // Must be read before the loop, which makes AStage visible in any case. Showing the stage that
    // is already open therefore leaves the banner alone.
    const bool moved = !AStage->GetVisible();
    for (TLayout *stage : {FEmailStage, FCodeStage, FPasswordStage})
        stage->SetVisible(stage == AStage);
    // What the banner said belonged to the stage before: it does not stay over this one.
    if (moved)
        ReportStatus(QString(), false);
}

// Also the way back from the password stage. The subtitle is rebuilt from the e-mail field on each
// entry, so it follows a changed address; the code row is not cleared here, so a typed code can be
// corrected.
void TRecoverView::OpenCodeStage()
{
    FCodeSubtitle->SetText(
        QStringLiteral("%1 adresine gönderdiğimiz 5 karakterli kodu gir.").arg(Trim(FEmail->GetText())));
    ShowStage(FCodeStage);
    FCodeRow->FocusInput();
}

void TRecoverView::OpenPasswordStage()
{
    ShowStage(FPasswordStage);
    FPassword->SetFocus();
}

// Returns the view to how it was built: empty inputs, masked passwords with the matching eye icon,
// no red boxes and no busy buttons. The banner is cleared only if a stage other than the e-mail
// stage was open, because ShowStage reports only on a change.
void TRecoverView::ResetState()
{
    for (TEdit *edit : {FEmail, FPassword, FConfirmation})
        edit->SetText(QString());
    FPassword->SetPassword(true);
    FConfirmation->SetPassword(true);
    SetIconPath(FPasswordIcon, TAppIcon::aiEye);
    SetIconPath(FConfirmationIcon, TAppIcon::aiEye);
    FCodeRow->Clear();
    for (TRectangle *box : {FEmailBox, FPasswordBox, FConfirmationBox})
        SetCellError(box, false);
    FRecovering = false;
    FSavingPassword = false;
    for (TRectangle *button : {FFindButton, FContinueButton, FSaveButton})
        SetButtonBusy(button, false);
    ShowStage(FEmailStage);
}

void TRecoverView::FindClick(TObject *)
{
    if (FRecovering)
        return;
    SetCellError(FEmailBox, false);
    if (!IsValidEmail(FEmail->GetText())) {
        FEmail->SetFocus(); // first: taking focus redraws the box, and the mark must stay
        SetCellError(FEmailBox, true);
        ReportStatus(QStringLiteral("Geçerli bir e-posta adresi girin."), true);
        return;
    }
    // Set before the request starts, so a second click returns at the top until an answer has
    // come.
    FRecovering = true;
    SetButtonBusy(FFindButton, true);
    // The answer can arrive after the view is gone. The QPointer is null by then, and the
    // callbacks return without touching the view.
    const QPointer<TRecoverView> self(this);
    // Uses self unchecked, so a callback must test self before calling it.
    auto done = [self] {
        self->FRecovering = false;
        SetButtonBusy(self->FFindButton, false);
    };
    TAuthService::RecoverPassword(
        Trim(FEmail->GetText()),
        [self, done](const QString &) {
            if (!self)
                return;
            done();
            // Before the message, since changing the stage empties the banner.
            self->OpenCodeStage();
            self->ReportStatus(QStringLiteral("Doğrulama kodu e-posta adresine gönderildi."), false);
        },
        [self, done](const QString &message) {
            if (!self)
                return;
            done();
            self->ReportStatus(message, true);
        });
}

// Checks only the length and sends nothing: four characters mark the row red, five open the
// password stage. The code stays in the row until SaveClick sends it.
void TRecoverView::ContinueClick(TObject *)
{
    FCodeRow->SetError(false);
    if (FCodeRow->EnteredCode().size() == 5) {
        OpenPasswordStage();
        return;
    }
    FCodeRow->SetError(true);
    ReportStatus(QStringLiteral("Lütfen 5 karakterli doğrulama kodunu girin."), true);
    FCodeRow->FocusInput();
}

void TRecoverView::SaveClick(TObject *)
{
    if (FSavingPassword)
        return;
    // Both marks go first, so that after a failed check only the box at fault is red.
    SetCellError(FPasswordBox, false);
    SetCellError(FConfirmationBox, false);
    // Taken as typed, without Trim, so spaces count in the rule, in the comparison and in what is
    // sent.
    const QString password = FPassword->GetText();
    if (!IsValidPassword(password)) {
        // Focus before the mark, for the same reason as in FindClick.
        FPassword->SetFocus();
        SetCellError(FPasswordBox, true);
        ReportStatus(QStringLiteral("Yeni şifre en az 6 karakter, bir harf ve bir sayı içermeli."), true);
        return;
    }
    if (FConfirmation->GetText() != password) {
        FConfirmation->SetFocus();
        SetCellError(FConfirmationBox, true);
        ReportStatus(QStringLiteral("Yeni şifreler eşleşmiyor."), true);
        return;
    }
    FSavingPassword = true;
    SetButtonBusy(FSaveButton, true);
    const QPointer<TRecoverView> self(this);
    auto done = [self] {
        self->FSavingPassword = false;
        SetButtonBusy(self->FSaveButton, false);
    };
    TAuthService::ChangePassword(
        Trim(FEmail->GetText()), FCodeRow->EnteredCode(), password, FConfirmation->GetText(),
        [self, done](const QString &) {
            if (!self)
                return;
            done();
            // Back to the first stage before leaving, so the view does not reopen on the password
            // stage.
            self->ShowStage(self->FEmailStage);
            self->OnBack(self.data());
            // After the shell has switched to the login view, so the text stands over it.
            self->ReportStatus(QStringLiteral("Şifren başarıyla yenilendi."), false);
        },
        [self, done](const QString &message) {
            if (!self)
                return;
            done();
            // The stage change comes first, as it would wipe the message reported below.
            self->OpenCodeStage();
            self->FCodeRow->SetError(true);
            self->ReportStatus(message, true);
        });
}

// The click can come from the hit area or from the icon on it. Any sender that is not the first
// field's counts as the confirmation's.
void TRecoverView::TogglePassword(TObject *Sender)
{
    if (Sender == FPasswordHitArea || Sender == FPasswordIcon)
        FlipMasking(FPassword, FPasswordIcon);
    else
        FlipMasking(FConfirmation, FConfirmationIcon);
}
