/*
 * Supplies the building blocks of a modal dialog as free functions that keep no state of their
 * own. A dialog starts with BuildDialogOverlay, puts a card from BuildDialogCard on it, fills that
 * with the header, labels and press cards, and then calls FadeInDialog, since the overlay starts
 * fully transparent. Closing takes two steps: MakeDialogInert hides the overlay at once, and
 * FreeInertDialog deletes it later. The host form owns the controls created here, while their
 * parents decide where they appear.
 */
#include "uDialogOverlay.h"

#include "FMX.Ani.h"
#include "uAppIcons.h"
#include "uAppUi.h"

namespace {

constexpr TAlphaColor kCardShadow{0xFF0A1B3A};

} // namespace

TLayout *BuildDialogOverlay(TForm *AHost, TAlphaColor ADim, TNotifyEvent AOnDimClick)
{
    auto *overlay = new TLayout(AHost);
    overlay->SetParent(AHost);
    overlay->SetAlign(TAlignLayout::Contents);
    overlay->SetCanFocus(true);
    overlay->SetHitTest(true);
    overlay->SetOpacity(0);
    overlay->BringToFront();

    auto *dimmer = new TRectangle(AHost);
    dimmer->SetParent(overlay);
    dimmer->SetAlign(TAlignLayout::Contents);
    dimmer->Fill()->SetColor(ADim);
    dimmer->Stroke()->SetKind(TBrushKind::None);
    dimmer->SetHitTest(true); // what lies below never gets the click
    HoldWheel(dimmer);        // nor the wheel
    dimmer->SetOnClick(AOnDimClick);
    return overlay;
}

TRectangle *BuildDialogCard(TForm *AHost, TLayout *AOverlay, float AWidth, float AHeight, const TDialogShadow &AShadow)
{
    TRectangle *card = CreateCard(AHost, AOverlay, TRectF(0, 0, AWidth, AHeight), 24);
    card->SetAlign(TAlignLayout::Center);
    card->Margins()->SetLeft(20);
    card->Margins()->SetRight(20);
    // The card takes its own clicks; otherwise a press on an empty part of it would reach the
    // dimmer and run AOnDimClick.
    card->SetHitTest(true);
    card->SetCanFocus(true);
    AddShadow(card, kCardShadow, AShadow.Opacity, AShadow.Distance, 90, AShadow.Softness);
    return card;
}

void FadeInDialog(TLayout *AOverlay)
{
    TAnimator::AnimateFloat(AOverlay, QStringLiteral("Opacity"), 1, 0.18f, TAnimationType::Out,
                            TInterpolationType::Cubic);
}

// Deletes nothing, so a button inside the dialog can close it from its own click handler. A null
// overlay is ignored.
void MakeDialogInert(TLayout *AOverlay)
{
    if (!AOverlay)
        return;
    AOverlay->SetHitTest(false);
    AOverlay->SetEnabled(false);
    AOverlay->SetVisible(false);
    AOverlay->SendToBack();
}

// The QPointer reads null if the overlay is already gone, for instance freed with its owner, and
// deleting null does nothing.
void FreeInertDialog(QPointer<TLayout> &AOverlay)
{
    delete AOverlay.data();
    AOverlay = nullptr;
}

TRectangle *CreatePressCard(TForm *AHost, TFmxObject *AParent, const TRectF &ABounds, const QString &ACaption,
                            const TPressCardLook &ALook, TNotifyEvent AOnClick, TLabel **ACaptionLabel)
{
    auto *card = new TRectangle(AHost);
    card->SetParent(AParent);
    card->SetBounds(ABounds.Left, ABounds.Top, ABounds.Width(), ABounds.Height());
    card->SetXRadius(ALook.Radius);
    card->SetYRadius(ALook.Radius);
    // The whole colour value is tested, alpha included: 0 gives no brush, but 0x00FFFFFF still
    // counts as a solid fill, though an invisible one.
    card->Fill()->SetKind(ALook.Fill.Value ? TBrushKind::Solid : TBrushKind::None);
    card->Fill()->SetColor(ALook.Fill);
    card->Stroke()->SetKind(ALook.OutlineWidth > 0 ? TBrushKind::Solid : TBrushKind::None);
    card->Stroke()->SetColor(ALook.Outline);
    card->Stroke()->SetThickness(ALook.OutlineWidth);
    card->SetHitTest(true);
    card->SetOnClick(AOnClick);
    AttachPressFeedback(card);
    TLabel *caption = CreateLabel(AHost, card, ACaption, TRectF(0, 0, ABounds.Width(), ABounds.Height()),
                                  ALook.CaptionColor, true, TTextAlign::Center, ALook.CaptionSize);
    caption->SetAlign(TAlignLayout::Client);
    // The caption is handed back only on request, for callers that change its text later.
    if (ACaptionLabel)
        *ACaptionLabel = caption;
    return card;
}

TLabel *DialogLabel(TForm *AHost, TFmxObject *AParent, const QString &AText, const TRectF &ABounds, TAlphaColor AColor,
                    bool ABold, TTextAlign AAlign, float ASize, bool AWordWrap)
{
    TLabel *label = CreateLabel(AHost, AParent, AText, ABounds, AColor, ABold, AAlign, ASize);
    label->TextSettings()->SetWordWrap(AWordWrap);
    return label;
}

void BuildDialogHeader(TForm *AHost, TRectangle *ACard, float ABandHeight, TAlphaColor ABandFill, float ADiscTop,
                       TAlphaColor ADiscFill, int AIcon)
{
    auto *band = new TRectangle(AHost);
    band->SetParent(ACard);
    // The width is read once, so the card needs its final width before this call; the band does
    // not follow a later resize.
    band->SetBounds(0, 0, ACard->GetWidth(), ABandHeight);
    band->Fill()->SetColor(ABandFill);
    band->Stroke()->SetKind(TBrushKind::None);
    // Same radius as the card from BuildDialogCard; change both together or the top corners stop
    // matching.
    band->SetXRadius(24);
    band->SetYRadius(24);
    band->SetCorners(TCorner::TopLeft | TCorner::TopRight);
    band->SetHitTest(false);

    auto *disc = new TRectangle(AHost);
    disc->SetParent(ACard);
    // Centred by hand: on a card 320 wide the left edge is (320 - 60) / 2 = 130. The radius of 30,
    // half the side, makes the square a circle.
    disc->SetBounds((ACard->GetWidth() - 60) / 2, ADiscTop, 60, 60);
    disc->SetXRadius(30);
    disc->SetYRadius(30);
    disc->Fill()->SetColor(ADiscFill);
    disc->Stroke()->SetKind(TBrushKind::None);
    disc->SetHitTest(false);
    AddShadow(disc, ADiscFill, 0.4f, 5, 90, 0.45f);
    // AIcon is cast unchecked, so it must be the number of a TAppIcon value. The 24 by 24 box
    // leaves 18 on each side of the 60 disc.
    CreateIcon(AHost, disc, TAppIcon(AIcon), TRectF(18, 18, 42, 42), ShellColors::White, 2.2f);
}
