/*
 * Builds the e-mail confirmation page and runs its two requests, one checking the typed code and
 * one asking for a new one. A one-second timer counts FSecondsLeft down, and resending is refused
 * until it reaches zero. Both requests take the address from the e-mail label, so SetEmail has to
 * come before them. Their replies arrive in callbacks that clear the pending flag first and then
 * report the result.
 */
#include "uVerificationView.h"

#include "System.SysUtils.h"
#include "uAppIcons.h"
#include "uAuthService.h"

#include <QPointer>

namespace {
// Used by ResetState and after a successful resend. The first countdown starts from the initial
// value of FSecondsLeft in the header, so the two have to be changed together.
constexpr int kResendWaitSeconds = 60;
}

TVerificationView::TVerificationView(TComponent *AOwner) : TAppView(AOwner)
{
    AddIconTile(this, this, int(TAppIcon::aiMail));
    CreateLabel(this, this, QStringLiteral("E-postanı doğrula"), TRectF(0, 68, 304, 100), ShellColors::Ink, true,
                TTextAlign::Center, 21);
    CreateLabel(this, this, QStringLiteral("Hesabını etkinleştirmek için gönderdiğimiz 5 karakterli kodu gir."),
                TRectF(0, 102, 304, 144), ShellColors::Muted, false, TTextAlign::Center, 12)
        ->TextSettings()
        ->SetWordWrap(true);
    FEmailLabel = CreateLabel(this, this, QString(), TRectF(0, 148, 304, 176), ShellColors::Accent, true,
                              TTextAlign::Center, 12);
    FCodeRow = new TVerificationCodeRow(this);
    FCodeRow->Build(this, this, TRectF(0, 190, 304, 244));
    CreatePrimaryButton(this, this, QStringLiteral("Kodu Doğrula"), TRectF(0, 266, 304, 318),
                        TNotifyEvent::Bind<&TVerificationView::VerifyClick>(this));
    FResendLabel = CreateLabel(this, this, QString(), TRectF(0, 330, 304, 360), ShellColors::Muted, true,
                               TTextAlign::Center, 12);
    MakeLink(FResendLabel, TNotifyEvent::Bind<&TVerificationView::ResendClick>(this));
    TLabel *back = CreateLabel(this, this, QStringLiteral("Farklı e-posta adresi kullan"), TRectF(0, 414, 304, 444),
                               ShellColors::Accent, true, TTextAlign::Center, 12);
    MakeLink(back, TNotifyEvent::Bind<&TVerificationView::BackClick>(this));

    FTimer = new TTimer(this);
    FTimer->SetInterval(1000);
    FTimer->SetOnTimer(TNotifyEvent::Bind<&TVerificationView::CountdownTick>(this));
    FTimer->SetEnabled(true);
    // The label was created empty; this shows the full wait at once instead of after the first
    // tick.
    DrawResend();
}

// Makes the view ready for another round. The timer has to be enabled again because reaching zero,
// a successful check and BackClick each stop it. The address is left as it was.
void TVerificationView::ResetState()
{
    FCodeRow->Clear();
    FResending = false;
    FVerifying = false;
    FSecondsLeft = kResendWaitSeconds;
    FTimer->SetEnabled(true);
    DrawResend();
}

void TVerificationView::SetEmail(const QString &AValue)
{
    // The label is the only place the view keeps the address.
    FEmailLabel->SetText(AValue);
}

void TVerificationView::FocusCode()
{
    FCodeRow->FocusInput();
}

void TVerificationView::DrawResend()
{
    // At 0 the label reads as an active link, at 60 it shows "(60 sn)" in the muted colour. It
    // stays clickable in both states; ResendClick does the refusing.
    if (FSecondsLeft < 1) {
        FResendLabel->SetText(QStringLiteral("Yeni kod gönder"));
        FResendLabel->TextSettings()->SetFontColor(ShellColors::Accent);
    } else {
        FResendLabel->SetText(QStringLiteral("Yeni kod gönder (%1 sn)").arg(FSecondsLeft));
        FResendLabel->TextSettings()->SetFontColor(ShellColors::Muted);
    }
}

void TVerificationView::CountdownTick(TObject *)
{
    if (FSecondsLeft > 0)
        --FSecondsLeft;
    // Tested after the decrement, so the tick from 1 to 0 also stops the timer and draws the link.
    if (FSecondsLeft <= 0)
        FTimer->SetEnabled(false);
    DrawResend();
}

void TVerificationView::VerifyClick(TObject *)
{
    // Ignores further clicks while a check is pending, so one code is not sent twice.
    if (FVerifying)
        return;
    const QString code = FCodeRow->EnteredCode();
    if (code.size() < 5) {
        FCodeRow->SetError(true);
        ReportStatus(QStringLiteral("Lütfen 5 karakterli doğrulama kodunu girin."), true);
        FCodeRow->FocusInput();
        return;
    }
    FVerifying = true;
    // Becomes null when the view is destroyed, so a late reply touches nothing.
    const QPointer<TVerificationView> self(this);
    TAuthService::VerifyActivationCode(
        Trim(FEmailLabel->GetText()), code,
        [self](const QString &) {
            if (!self)
                return;
            self->FVerifying = false;
            self->FTimer->SetEnabled(false);
            self->ReportStatus(QStringLiteral("E-posta adresin doğrulandı."), false);
            self->OnVerified(self.data());
        },
        [self](const QString &message) {
            if (!self)
                return;
            self->FVerifying = false;
            self->FCodeRow->SetError(true);
            self->ReportStatus(message, true);
        });
}

void TVerificationView::ResendClick(TObject *)
{
    if (FSecondsLeft >= 1 || FResending)
        return;
    FResending = true;
    const QPointer<TVerificationView> self(this);
    TAuthService::ResendActivationCode(
        Trim(FEmailLabel->GetText()),
        [self](const QString &) {
            if (!self)
                return;
            self->FResending = false;
            // The wait restarts only once a new code was really sent.
            self->FSecondsLeft = kResendWaitSeconds;
            self->FTimer->SetEnabled(true);
            self->DrawResend();
            self->ReportStatus(QStringLiteral("Doğrulama kodu yeniden gönderildi."), false);
        },
        [self](const QString &message) {
            if (!self)
                return;
            // The countdown is not restarted on failure, so the user can try again at once.
            self->FResending = false;
            self->ReportStatus(message, true);
        });
}

void TVerificationView::BackClick(TObject *)
{
    // FSecondsLeft keeps its value; ResetState starts the count afresh.
    FTimer->SetEnabled(false);
    OnBack(this);
}
