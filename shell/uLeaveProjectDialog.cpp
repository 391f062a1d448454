/*
 * Asks the member to confirm leaving a project and sends the request. Show copies the target and
 * builds the card from it; SubmitLeaveProject then sends the target's two ids and sets FBusy,
 * which makes Close and the back key do nothing until the answer. Success closes the dialog and
 * fires OnLeft, while failure puts the button back and shows the message. Dismiss gets past the
 * busy flag and moves the request generation on, so a late answer is ignored.
 */
#include "uLeaveProjectDialog.h"

#include "Vd.ProjectJoinService.h"
#include "uAppIcons.h"
#include "uAppUi.h"

namespace {

constexpr TAlphaColor kDim{0xA60A1B3A};
constexpr TAlphaColor kBand{0xFFFFECE9};
constexpr TAlphaColor kQuiet{0xFF95A1B0};

const QString kLeaveCaption = QStringLiteral("Ayrıl");
const QString kLeavingCaption = QStringLiteral("Ayrılınıyor…");

} // namespace

TLeaveProjectDialog::TLeaveProjectDialog(TForm *AHost) : TComponent(AHost), FHost(AHost) {}

void TLeaveProjectDialog::Show(const TLeaveTarget &ATarget)
{
    if (IsOpen())
        return;
    FreeInertDialog(FInertOverlay);
    FBusy = false;
    // Stored before BuildCard, which reads the title from it, and kept as a copy for the later
    // request.
    FTarget = ATarget;
    // The overlay gets Close as its event, unlike the join dialog's, which gets an empty one.
    FOverlay = BuildDialogOverlay(FHost, kDim, TNotifyEvent::Bind<&TLeaveProjectDialog::Close>(this));
    BuildCard(BuildDialogCard(FHost, FOverlay, 332, 344, {0.3f, 12, 0.6f}));
    FadeInDialog(FOverlay);
    OnVisibilityChanged(this);
}

void TLeaveProjectDialog::BuildCard(TRectangle *ACard)
{
    BuildDialogHeader(FHost, ACard, 104, kBand, 40, ShellColors::Error, int(TAppIcon::aiLogout));

    DialogLabel(FHost, ACard, QStringLiteral("Projeden ayrıl"), TRectF(24, 118, 308, 144), ShellColors::Ink, true,
                TTextAlign::Center, 19, false);
    FTitleLabel = DialogLabel(FHost, ACard, FTarget.Title, TRectF(24, 146, 308, 166), ShellColors::Muted, false,
                              TTextAlign::Center, 12.5f, false);
    // A title too long for the 284 wide label is cut at a character instead of running over the
    // card's edge.
    FTitleLabel->TextSettings()->SetTrimming(TTextTrimming::Character);
    DialogLabel(FHost, ACard,
                QStringLiteral("Projeden çıkınca erişiminiz kaldırılır. Yeniden katılmak için firma ve proje kodu "
                               "gerekir."),
                TRectF(28, 176, 304, 228), ShellColors::Muted, false, TTextAlign::Center, 12.5f, true);
    FErrorLabel = DialogLabel(FHost, ACard, QString(), TRectF(24, 232, 308, 262), ShellColors::Error, true,
                              TTextAlign::Center, 11.5f, true);

    CreatePressCard(FHost, ACard, TRectF(24, 272, 162, 322), QStringLiteral("Vazgeç"),
                    {15, TAlphaColor(0), ShellColors::CardOutline, 1, kQuiet, 13},
                    TNotifyEvent::Bind<&TLeaveProjectDialog::Close>(this));
    FSubmitButton = CreatePressCard(FHost, ACard, TRectF(170, 272, 308, 322), kLeaveCaption,
                                    {15, ShellColors::Error, ShellColors::Error, 0, ShellColors::White, 14},
                                    TNotifyEvent::Bind<&TLeaveProjectDialog::SubmitLeaveProject>(this), &FSubmitLabel);
    AddShadow(FSubmitButton, ShellColors::Error, 0.35f, 6, 90, 0.45f);
}

void TLeaveProjectDialog::Close(TObject *)
{
    if (FBusy || !IsOpen())
        return;
    // The controls are not freed here, only forgotten; the next Show builds new ones and sets
    // these pointers again.
    FErrorLabel = nullptr;
    FSubmitButton = nullptr;
    FSubmitLabel = nullptr;
    FTitleLabel = nullptr;
    // The overlay may be the one whose button is being clicked: it is freed on the next Show.
    MakeDialogInert(FOverlay);
    FInertOverlay = FOverlay;
    FOverlay = nullptr;
    OnVisibilityChanged(this);
}

void TLeaveProjectDialog::Dismiss()
{
    // Both steps come before Close: the new generation makes the pending reply stale, and clearing
    // FBusy lets Close through.
    ++FRequestGeneration;
    FBusy = false;
    Close(this);
}

// Returns true only when it closed the dialog. False means closed or busy, so a caller that must
// swallow the key during a request has to check Busy itself.
bool TLeaveProjectDialog::TryHardwareBack()
{
    if (!IsOpen() || FBusy)
        return false;
    Close(this);
    return true;
}

void TLeaveProjectDialog::SubmitLeaveProject(TObject *)
{
    if (FBusy || !IsOpen())
        return;
    FErrorLabel->SetText(QString());
    FBusy = true;
    // Enabled again only on failure. After a success the button goes with its overlay, and the
    // next Show makes a new one.
    FSubmitButton->SetEnabled(false);
    FSubmitLabel->SetText(kLeavingCaption);
    const QPointer<TLeaveProjectDialog> self(this);
    const quint64 generation = FRequestGeneration;
    TProjectJoinService::LeaveProject(
        FTarget.FirmGuid, FTarget.ProjectGuid,
        [self, generation](const QString &message) {
            if (!self || self->FRequestGeneration != generation)
                return;
            // Close returns early while this is set, so it is cleared first; OnLeft then runs with
            // the dialog closed.
            self->FBusy = false;
            self->Close(self);
            self->OnLeft(self, message);
        },
        [self, generation](const QString &message) {
            if (!self || self->FRequestGeneration != generation)
                return;
            self->FBusy = false;
            // The label and button pointers are null once the dialog is closed, so this test
            // guards the lines below.
            if (!self->IsOpen())
                return;
            self->FSubmitButton->SetEnabled(true);
            self->FSubmitLabel->SetText(kLeaveCaption);
            self->FErrorLabel->SetText(message);
        });
}
