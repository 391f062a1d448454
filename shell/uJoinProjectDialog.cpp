/*
 * Shows the dialog in which a member joins a project, from building its card to handling the
 * service's answer. Show builds a fresh overlay and card; the two edits share JoinCodeChanged,
 * which cleans the text, splits a combined code and moves the focus on. SubmitJoinProject sends
 * both codes as one string and holds FBusy until the reply, and Close refuses to run while that
 * flag is set. A reply counts only while the dialog lives and FRequestGeneration is unchanged,
 * which is how Dismiss drops a pending one. Closed controls are forgotten at once but freed on the
 * next Show.
 */
#include "uJoinProjectDialog.h"

#include "FMX.Effects.h"
#include "System.SysUtils.h"
#include "Vd.ProjectJoinService.h"
#include "Vd.VandrelRttiBridge.Forms.h"
#include "uAppUi.h"

#include <QCoreApplication>
#include <QLineEdit>
#include <QSysInfo>

namespace {

constexpr TAlphaColor kDim{0x990A1B3A};
constexpr TAlphaColor kSoftFill{0xFFEFF6FF};
constexpr TAlphaColor kSoftOutline{0xFFCFE0FF};
constexpr TAlphaColor kDash{0xFF95A1B0};
constexpr TAlphaColor kDiscTop{0xFF3B82F6};

const QString kJoinCaption = QStringLiteral("Katıl");
const QString kSendingCaption = QStringLiteral("Gönderiliyor…");
const QString kMissingCodes = QStringLiteral("Firma ve proje kodunu gir.");

// Both the length limit of the project field and the point where JoinCodeChanged cuts a combined
// code. The firm field's limit of 11 follows from it (5 + hyphen + 5), so change the two together.
constexpr int kCodeLength = 5;

// ASCII ranges on purpose: a Unicode letter test would also accept characters such as "Ş" or "İ".
bool IsCodeChar(QChar c)
{
    return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z'));
}

// Runs f on the main thread after the current event, unless the dialog has gone.
template <typename F>
void Later(TJoinProjectDialog *dialog, F f)
{
    // The queued call has the application as its context, so deleting the dialog does not cancel
    // it. This pointer turns null instead, which matters because f usually holds a bare this.
    QPointer<TJoinProjectDialog> self(dialog);
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [self, f] { if (self) GuardedCall(f); }, Qt::QueuedConnection);
}

} // namespace

TJoinProjectDialog::TJoinProjectDialog(TForm *AHost) : TComponent(AHost), FHost(AHost) {}

// Drops every other character, hyphens and spaces included, and does not limit the length:
// "abcde-xyz12" becomes "ABCDEXYZ12".
QString TJoinProjectDialog::FilterCode(const QString &AText)
{
    QString code;
    for (QChar c : AText) {
        // Shifts only a-z, so the result does not depend on the locale: "i" becomes "I", while "ı"
        // is left alone and then dropped.
        if (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
            c = QChar(c.unicode() - 'a' + 'A');
        if (IsCodeChar(c))
            code += c;
    }
    return code;
}

void TJoinProjectDialog::Show()
{
    if (IsOpen())
        return;
    // The overlay of the previous showing goes now, when its button's click is long over.
    FreeInertDialog(FInertOverlay);
    FBusy = false;
    FOverlay = BuildDialogOverlay(FHost, kDim, TNotifyEvent());
    // Must be set before BuildCard, which parents its controls to FCard.
    FCard = BuildDialogCard(FHost, FOverlay, 328, 368, {0.3f, 10, 0.55f});
    BuildCard();
    FadeInDialog(FOverlay);
    OnVisibilityChanged(this);
}

void TJoinProjectDialog::BuildCard()
{
    auto *disc = new TRectangle(FHost);
    disc->SetParent(FCard);
    disc->SetBounds(24, 24, 52, 52);
    // Half of the 52 side, which turns the square into a circle.
    disc->SetXRadius(26);
    disc->SetYRadius(26);
    disc->Stroke()->SetKind(TBrushKind::None);
    disc->SetHitTest(false);
    ApplyGradient(disc, kDiscTop, ShellColors::Accent, true);
    AddShadow(disc, ShellColors::Accent, 0.35f, 4, 90, 0.4f);
    // A flat and an upright bar make a plus sign. Both centre on the disc's middle at 26: 16 + 20
    // / 2 and 24.5 + 3 / 2.
    for (const TRectF &bar : {DialogAt(16, 24.5f, 20, 3), DialogAt(24.5f, 16, 3, 20)}) {
        auto *stroke = new TRectangle(FHost);
        stroke->SetParent(disc);
        stroke->SetBounds(bar.Left, bar.Top, bar.Width(), bar.Height());
        stroke->SetXRadius(1.5f);
        stroke->SetYRadius(1.5f);
        stroke->Fill()->SetColor(ShellColors::White);
        stroke->Stroke()->SetKind(TBrushKind::None);
        stroke->SetHitTest(false);
    }

    DialogLabel(FHost, FCard, QStringLiteral("Projeye Katıl"), TRectF(92, 27, 304, 51), ShellColors::Ink, true,
                TTextAlign::Leading, 18.5f, false);
    DialogLabel(FHost, FCard, QStringLiteral("Yeni bir proje ekle"), TRectF(92, 53, 304, 73), ShellColors::Muted,
                false, TTextAlign::Leading, 12, false);
    DialogLabel(FHost, FCard, QStringLiteral("Size verilen firma ve proje kodlarını girin."), TRectF(24, 88, 304, 124),
                ShellColors::Muted, false, TTextAlign::Leading, 12, true);

    CreatePressCard(FHost, FCard, TRectF(24, 132, 304, 172), QStringLiteral("QR Kod ile Katıl"),
                    {12, kSoftFill, kSoftOutline, 1, ShellColors::Accent, 13},
                    TNotifyEvent::Bind<&TJoinProjectDialog::ScanCode>(this));

    DialogLabel(FHost, FCard, QStringLiteral("FİRMA KODU"), TRectF(25, 182, 151, 198), ShellColors::Muted, true,
                TTextAlign::Leading, 10, false);
    FFirmEdit = CreateInputField(FHost, FCard, QStringLiteral("ABCDE"), TRectF(24, 200, 152, 248), FFirmBox, false);
    // Room for a pasted combined code with its hyphen; the filter splits it.
    FFirmEdit->SetMaxLength(11);
    SetEditKeys(FFirmEdit, TVirtualKeyboardType::Default, TReturnKeyType::Next, false);

    DialogLabel(FHost, FCard, QStringLiteral("PROJE KODU"), TRectF(177, 182, 303, 198), ShellColors::Muted, true,
                TTextAlign::Leading, 10, false);
    DialogLabel(FHost, FCard, QStringLiteral("—"), TRectF(153, 200, 175, 248), kDash, true, TTextAlign::Center, 15,
                false);
    FProjectEdit =
        CreateInputField(FHost, FCard, QStringLiteral("XYZ12"), TRectF(176, 200, 304, 248), FProjectBox, false);
    FProjectEdit->SetMaxLength(kCodeLength);
    SetEditKeys(FProjectEdit, TVirtualKeyboardType::Default, TReturnKeyType::Done, true);

    // One handler serves both fields and tells them apart by its Sender.
    for (TEdit *edit : {FFirmEdit, FProjectEdit}) {
        edit->TextSettings()->SetHorzAlign(TTextAlign::Center);
        edit->TextSettings()->Font()->SetStyle(TFontStyles(TFontStyle::fsBold));
        edit->SetOnChangeTracking(TNotifyEvent::Bind<&TJoinProjectDialog::JoinCodeChanged>(this));
    }

    FErrorLabel = DialogLabel(FHost, FCard, QString(), TRectF(24, 254, 304, 284), ShellColors::Error, true,
                              TTextAlign::Center, 11.5f, true);

    CreatePressCard(FHost, FCard, TRectF(24, 296, 156, 344), QStringLiteral("Vazgeç"),
                    {14, kSoftFill, kSoftOutline, 1, ShellColors::Accent, 12.5f},
                    TNotifyEvent::Bind<&TJoinProjectDialog::Close>(this));
    FSubmitButton = CreatePressCard(FHost, FCard, TRectF(172, 296, 304, 344), kJoinCaption,
                                    {14, ShellColors::Accent, ShellColors::Accent, 0, ShellColors::White, 14},
                                    TNotifyEvent::Bind<&TJoinProjectDialog::SubmitJoinProject>(this), &FSubmitLabel);
    AddShadow(FSubmitButton, ShellColors::Accent, 0.3f, 5, 90, 0.4f);
}

// Only drops the pointers; the controls live on in the inert overlay. The handlers test the edits
// for null, so a late event after closing does nothing. FOverlay is left out because Close still
// needs it.
void TJoinProjectDialog::ForgetControls()
{
    FCard = nullptr;
    FFirmBox = FProjectBox = nullptr;
    FFirmEdit = FProjectEdit = nullptr;
    FErrorLabel = nullptr;
    FSubmitButton = nullptr;
    FSubmitLabel = nullptr;
}

void TJoinProjectDialog::Close(TObject *)
{
    // A running request blocks closing. Dismiss and the success reply therefore clear FBusy before
    // they call this.
    if (FBusy || !IsOpen())
        return;
    // Fires while the overlay and edits are still reachable, so a handler can use them one last
    // time.
    OnPrepareClose(this);
    ForgetControls();
    // The overlay may be the one whose button is being clicked: it is freed on the next Show.
    MakeDialogInert(FOverlay);
    FInertOverlay = FOverlay;
    // IsOpen reads this pointer, so it is cleared before OnVisibilityChanged tells listeners to
    // look.
    FOverlay = nullptr;
    OnVisibilityChanged(this);
}

void TJoinProjectDialog::Dismiss()
{
    // A request sent at generation 0 finds 1 when it answers and returns early. The request itself
    // is not cancelled. On a closed dialog this count still moves, but Close does nothing.
    ++FRequestGeneration;
    FBusy = false;
    Close(this);
}

void TJoinProjectDialog::MarkBox(TRectangle *ABox, bool AError)
{
    if (ABox)
        SetCellError(ABox, AError);
}

void TJoinProjectDialog::JoinCodeChanged(TObject *Sender)
{
    auto *edit = dynamic_cast<TEdit *>(Sender);
    if (FApplyingCode || !edit || !FFirmEdit || !FProjectEdit)
        return;
    FApplyingCode = true;
    const QString code = FilterCode(edit->GetText());
    // Example: "abcde-xyz12" filters to ten characters and gives "ABCDE" and "XYZ12"; anything
    // past the tenth is cut. A sixth character typed after "ABCDE" also lands here and replaces
    // the project field's text.
    if (code.size() > kCodeLength) {
        // A combined code typed or pasted into one field: it fills both.
        FFirmEdit->SetText(code.left(kCodeLength));
        FProjectEdit->SetText(code.mid(kCodeLength, kCodeLength));
        FFirmEdit->SetTextPrompt(QString());
        FProjectEdit->SetTextPrompt(QString());
        FErrorLabel->SetText(QString());
        MarkBox(FFirmBox, false);
        MarkBox(FProjectBox, false);
        FFirmEdit->SetFocus();
        // The focus passes through the project edit and ends on the card, so no edit keeps it.
        Later(this, [this] {
            if (FProjectEdit)
                FProjectEdit->SetFocus();
            Later(this, [this] {
                if (FCard)
                    FCard->SetFocus();
            });
        });
    } else {
        const QString value = code.left(kCodeLength);
        // Text that is already clean is not written back. Otherwise the caret is put back, but
        // never past the end: "ABCD-" with the caret at 5 becomes "ABCD" with the caret at 4.
        if (edit->GetText() != value) {
            const int caret = edit->Editor() ? edit->Editor()->cursorPosition() : int(value.size());
            edit->SetText(value);
            if (QLineEdit *editor = edit->Editor()) {
                editor->deselect();
                editor->setCursorPosition(std::min(caret, int(value.size())));
            }
        }
        FErrorLabel->SetText(QString());
        MarkBox(edit == FFirmEdit ? FFirmBox : FProjectBox, false);
        // The fifth firm character moves the typing on to the project field.
        if (edit == FFirmEdit && value.size() == kCodeLength)
            FProjectEdit->SetFocus();
    }
    FApplyingCode = false;
}

void TJoinProjectDialog::ScanCode(TObject *)
{
    // With no scanner installed the press does nothing. The firm edit is handed over because its
    // change handler can split a combined code.
    if (FFirmEdit && TVdFormBridge::BarcodeScanner)
        TVdFormBridge::BarcodeScanner(FHost, FFirmEdit, QString());
}

void TJoinProjectDialog::SubmitJoinProject(TObject *)
{
    if (FBusy || !FFirmEdit || !FProjectEdit)
        return;
    const QString firm = Trim(FFirmEdit->GetText()).toUpper();
    const QString project = Trim(FProjectEdit->GetText()).toUpper();
    // Both boxes are marked before the test, so two missing codes show together and a mark from an
    // earlier try is cleared.
    MarkBox(FFirmBox, firm.isEmpty());
    MarkBox(FProjectBox, project.isEmpty());
    if (firm.isEmpty() || project.isEmpty()) {
        FErrorLabel->SetText(kMissingCodes);
        return;
    }
    FErrorLabel->SetText(QString());
    FBusy = true;
    FSubmitLabel->SetText(kSendingCaption);
    const QPointer<TJoinProjectDialog> self(this);
    // Copied into both callbacks, to be compared with the dialog's value when the answer comes.
    const quint64 generation = FRequestGeneration;
    TProjectJoinService::JoinProject(
        firm + QLatin1Char('-') + project, QSysInfo::prettyProductName(), QString(),
        [self, generation](const QString &message) {
            if (!self || self->FRequestGeneration != generation)
                return;
            // Cleared first, or Close would refuse. OnJoined comes last, so its handler finds the
            // dialog already closed.
            self->FBusy = false;
            self->Close(self);
            self->OnJoined(self, message);
        },
        [self, generation](const QString &message) {
            if (!self || self->FRequestGeneration != generation)
                return;
            self->FBusy = false;
            if (!self->IsOpen())
                return;
            self->FSubmitLabel->SetText(kJoinCaption);
            // The failure brings one message and does not tell which code was refused, so both
            // boxes are marked. The typed codes stay for another try.
            self->MarkBox(self->FFirmBox, true);
            self->MarkBox(self->FProjectBox, true);
            self->FErrorLabel->SetText(message);
        });
}
