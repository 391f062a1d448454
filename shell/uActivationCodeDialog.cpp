/*
 * Shows a project's join code on a card over the host form and copies it on request. FOverlay
 * doubles as the open flag: Show sets it, Close clears it, and both raise OnVisibilityChanged
 * afterwards, so a handler reads the new state from IsOpen. A closed overlay lives on, inert, in
 * FInertOverlay until the next Show.
 */
#include "uActivationCodeDialog.h"

#include "FMX.Clipboard.h"
#include "System.SysUtils.h"
#include "uAppIcons.h"
#include "uAppUi.h"

namespace {

constexpr TAlphaColor kDim{0xA60A1B3A};
constexpr TAlphaColor kBand{0xFFEFF6FF};
constexpr TAlphaColor kDisc{0xFF3B82F6};
constexpr TAlphaColor kCodeFill{0xFFF1F4F9};

} // namespace

TActivationCodeDialog::TActivationCodeDialog(TForm *AHost) : TComponent(AHost), FHost(AHost) {}

QString TActivationCodeDialog::CombinedCode(const QString &AFirmCode, const QString &AProjectCode)
{
    // " F1 " and "P2" give "F1-P2"; a part that is blank after trimming brings no hyphen, and two
    // blank parts give an empty code.
    const QString firm = Trim(AFirmCode), project = Trim(AProjectCode);
    if (!firm.isEmpty() && !project.isEmpty())
        return firm + QLatin1Char('-') + project;
    return firm.isEmpty() ? project : firm;
}

void TActivationCodeDialog::Show(const QString &ATitle, const QString &AFirmCode, const QString &AProjectCode)
{
    // While the dialog is open a second call is dropped whole, its title and codes included.
    if (IsOpen())
        return;
    FreeInertDialog(FInertOverlay);
    // Set before BuildCard, which chooses between the code row and the notice by it.
    FCode = CombinedCode(AFirmCode, AProjectCode);
    FOverlay = BuildDialogOverlay(FHost, kDim, TNotifyEvent::Bind<&TActivationCodeDialog::Close>(this));
    BuildCard(BuildDialogCard(FHost, FOverlay, 332, 300, {0.3f, 12, 0.6f}), ATitle);
    FadeInDialog(FOverlay);
    OnVisibilityChanged(this);
}

void TActivationCodeDialog::BuildCard(TRectangle *ACard, const QString &ATitle)
{
    BuildDialogHeader(FHost, ACard, 100, kBand, 38, kDisc, int(TAppIcon::aiKey));

    DialogLabel(FHost, ACard, QStringLiteral("Aktivasyon Kodu"), TRectF(24, 114, 308, 140), ShellColors::Ink, true,
                TTextAlign::Center, 19, false);
    TLabel *title = DialogLabel(FHost, ACard, ATitle, TRectF(24, 142, 308, 162), ShellColors::Muted, false,
                                TTextAlign::Center, 12.5f, false);
    title->TextSettings()->SetTrimming(TTextTrimming::Character);

    TRectangle *box = CreateCard(FHost, ACard, TRectF(24, 174, 308, 226), 14);
    SetBoxLook(box, kCodeFill, ShellColors::CardOutline, 1);
    // Without a code neither label is created, so FCopyLabel stays null and CopyCode returns at
    // once.
    if (!FCode.isEmpty()) {
        // The box is 284 wide: the code ends at 176, the button runs from 184 to 274.
        FCodeLabel = DialogLabel(FHost, box, FCode, TRectF(16, 0, 176, 52), ShellColors::Accent, true,
                                 TTextAlign::Leading, 14, false);
        CreatePressCard(FHost, box, TRectF(184, 8, 274, 44), QStringLiteral("Kopyala"),
                        {12, kBand, kBand, 0, ShellColors::Accent, 12},
                        TNotifyEvent::Bind<&TActivationCodeDialog::CopyCode>(this), &FCopyLabel);
    } else {
        DialogLabel(FHost, box, QStringLiteral("Bu proje için aktivasyon kodu tanımlı değil"), TRectF(16, 0, 268, 52),
                    ShellColors::Muted, false, TTextAlign::Leading, 11.5f, true);
    }
    TRectangle *close = CreatePrimaryButton(FHost, ACard, QStringLiteral("Kapat"), TRectF(24, 238, 308, 286),
                                            TNotifyEvent::Bind<&TActivationCodeDialog::Close>(this));
    close->SetXRadius(14);
    close->SetYRadius(14);
}

void TActivationCodeDialog::Close(TObject *)
{
    if (!IsOpen())
        return;
    // Both labels sit on the overlay being retired; clearing them keeps CopyCode and the accessors
    // off it.
    FCopyLabel = nullptr;
    FCodeLabel = nullptr;
    // The overlay may be the one whose button is being clicked: it is freed on the next Show.
    MakeDialogInert(FOverlay);
    // A QPointer turns null by itself if the overlay is destroyed before the next Show.
    FInertOverlay = FOverlay;
    FOverlay = nullptr;
    OnVisibilityChanged(this);
}

bool TActivationCodeDialog::TryHardwareBack()
{
    // True means the key was used up by closing the dialog; false leaves it to the caller.
    if (!IsOpen())
        return false;
    Close(this);
    return true;
}

void TActivationCodeDialog::CopyCode(TObject *)
{
    if (FCode.isEmpty() || !FCopyLabel)
        return;
    // The outcome appears on the button's own label and stays there until the dialog is built
    // anew.
    if (IFMXClipboardService *clipboard = TClipboardServices::Get()) {
        clipboard->SetClipboard(FCode);
        FCopyLabel->SetText(QStringLiteral("Kopyalandı"));
    } else {
        FCopyLabel->SetText(QStringLiteral("Kopyalanamadı"));
    }
}
