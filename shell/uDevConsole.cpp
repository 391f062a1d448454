/*
 * Runs a collapsible log panel docked at the bottom of its parent. Text enters through AddLine,
 * which appends a timestamped list item and drops the oldest ones over the limit. Clicks on the
 * header bar flip SetExpanded, and clicks on the clear button end in ClearLines. Methods that
 * change FExpanded or FLineCount finish with UpdateHeader, which derives the chevron and title
 * from those two fields.
 */
#include "uDevConsole.h"

#include "System.DateUtils.Format.h"
#include "System.DateUtils.h"
#include "uAppUi.h"

namespace {

constexpr TAlphaColor kHeaderFill{0xFF0A1B3A};
constexpr TAlphaColor kBodyFill{0xFF14213D};
constexpr TAlphaColor kButtonFill{0xFF173A70};
constexpr TAlphaColor kSoftText{0xFFAFCBFA};
constexpr TAlphaColor kLineText{0xFFCBD5E1};
constexpr float kLineHeight = 22;

} // namespace

TDevConsolePanel::TDevConsolePanel(TComponent *AOwner) : TLayout(AOwner)
{
    SetAlign(TAlignLayout::Bottom);
    SetHeight(HeaderHeight);
    SetHitTest(false);

    FHandle = MakeControl<TRectangle>(this, this);
    FHandle->SetAlign(TAlignLayout::Top);
    FHandle->SetHeight(HeaderHeight);
    SetPlainFill(FHandle, kHeaderFill);
    FHandle->SetCursor(crHandPoint);
    FHandle->SetOnClick(TNotifyEvent::Bind<&TDevConsolePanel::HandleClick>(this));

    FChevron = CreateLabel(this, FHandle, QStringLiteral("▲"), TRectF(0, 0, 30, HeaderHeight), kSoftText, false,
                           TTextAlign::Center, 12);
    FChevron->SetAlign(TAlignLayout::Left);

    FClearButton = MakeControl<TRectangle>(this, FHandle);
    FClearButton->SetAlign(TAlignLayout::Right);
    FClearButton->SetWidth(70);
    FClearButton->Margins()->SetBounds(0, 4, 6, 4);
    SetCornerRadius(FClearButton, 6);
    SetPlainFill(FClearButton, kButtonFill);
    FClearButton->SetCursor(crHandPoint);
    // The button has its own click handler, so clearing does not also toggle the header it sits
    // on.
    FClearButton->SetOnClick(TNotifyEvent::Bind<&TDevConsolePanel::ClearClick>(this));
    CreateLabel(this, FClearButton, QStringLiteral("Temizle"), TRectF(0, 0, 70, 22), kSoftText, false,
                TTextAlign::Center, 11)
        ->SetAlign(TAlignLayout::Client);

    FHandleLabel = CreateLabel(this, FHandle, QStringLiteral("Konsol"), TRectF(30, 0, 200, HeaderHeight),
                               ShellColors::White, false, TTextAlign::Leading, 12.5f);
    FHandleLabel->SetAlign(TAlignLayout::Client);
    FHandleLabel->Margins()->SetLeft(4);

    FBody = MakeControl<TRectangle>(this, this);
    FBody->SetAlign(TAlignLayout::Bottom);
    // Zero height and hidden match FExpanded being false at the start; SetExpanded relies on that
    // agreement because it ignores a value equal to the field.
    FBody->SetHeight(0);
    SetPlainFill(FBody, kBodyFill);
    FBody->SetVisible(false);

    FListBox = MakeControl<TListBox>(this, FBody);
    FListBox->SetAlign(TAlignLayout::Client);
    FListBox->SetStyleLookup(QStringLiteral("transparentlistboxstyle"));
}

void TDevConsolePanel::AddLine(const QString &AMessage)
{
    auto *item = new TListBoxItem(FListBox);
    TTextSettings *settings = item->TextSettings();
    settings->Font()->SetSize(11.5f);
    settings->SetFontColor(kLineText);
    item->SetHeight(kLineHeight);
    // In this format "nn" is minutes, since "mm" would mean the month: a line added at 14:05:09
    // starts with "[14:05:09] ".
    item->SetText(QStringLiteral("[") + FormatDateTime(QStringLiteral("hh:nn:ss"), Now()) + QStringLiteral("] ") +
                  AMessage);
    item->SetParent(FListBox);
    // Counted apart from the list: after 501 additions the list holds 500 items and the title
    // shows 501. The loop below ends because a deleted item leaves the list and lowers Count.
    ++FLineCount;
    // The oldest lines go; the count in the header keeps counting them.
    while (FListBox->Count() > MaxLines)
        delete FListBox->ItemByIndex(0);
    // While collapsed the selection stays put; SetExpanded catches up on opening.
    if (FExpanded)
        SelectLastLine();
    UpdateHeader();
}

void TDevConsolePanel::ClearLines()
{
    FListBox->Clear();
    FLineCount = 0;
    UpdateHeader();
}

void TDevConsolePanel::SetExpanded(bool AValue)
{
    if (AValue == FExpanded)
        return;
    FExpanded = AValue;
    FBody->SetVisible(AValue);
    FBody->SetHeight(AValue ? BodyHeight : 0);
    // Open, the panel is 30 + 220 = 250 high, exactly the header plus the body.
    SetHeight(AValue ? HeaderHeight + BodyHeight : HeaderHeight);
    if (AValue)
        SelectLastLine();
    UpdateHeader();
}

void TDevConsolePanel::SelectLastLine()
{
    // An empty list is left alone, as Count - 1 would be -1.
    if (FListBox->Count() > 0)
        FListBox->SetItemIndex(FListBox->Count() - 1);
}

void TDevConsolePanel::UpdateHeader()
{
    FChevron->SetText(FExpanded ? QStringLiteral("▼") : QStringLiteral("▲"));
    FHandleLabel->SetText(FLineCount > 0 ? QStringLiteral("Konsol (%1)").arg(FLineCount) : QStringLiteral("Konsol"));
}

void TDevConsolePanel::HandleClick(TObject *)
{
    SetExpanded(!FExpanded);
}

void TDevConsolePanel::ClearClick(TObject *)
{
    ClearLines();
}
