// The pro choice controls: the switch, the radio group and the combo box.

#include "Vd.ProComponents.h"

#include "Vd.EditFocusTraversal.h"

#include "FMX.Forms.h"
#include "FMX.Layouts.h"

#include <QCoreApplication>
#include <QPointer>

namespace {

constexpr TAlphaColor kAccent{0xFF4C6FFF};
constexpr TAlphaColor kIdleTrack{0xFFCBD5E1};
constexpr TAlphaColor kInk{0xFF0F172A};
constexpr TAlphaColor kWhite{0xFFFFFFFF};
constexpr TAlphaColor kSelectedRow{0xFFEFF3FF};
constexpr TAlphaColor kHoverRow{0xFFF1F5F9};
constexpr TAlphaColor kChevron{0xFF64748B};

// These heights place the rows and also size the group, the popup and the wheel step, so all of
// these follow a change here.
constexpr float kRadioRow = 32;
constexpr float kComboRow = 36;
constexpr int kComboVisibleRows = 8;

// The combo box's list: it clips its rows, and the wheel scrolls rows that do not fit.
class TVdProComboList : public TRectangle {
public:
    using TRectangle::TRectangle;

    // Returns the rows to the top. FillRows calls it on every refill, so an offset from an earlier
    // opening does not carry over to the new rows.
    void ResetScroll()
    {
        m_offset = 0;
        Padding()->SetTop(kListInset);
    }

protected:
    void MouseWheel(TShiftState shift, int delta, bool horizontal, bool &handled) override
    {
        // The base goes first, and a wheel event it marks as handled does not scroll the list.
        TRectangle::MouseWheel(shift, delta, horizontal, handled);
        if (handled || horizontal)
            return;
        // Content is both insets plus the heights of the child controls: ten rows of 36 make 364.
        // In a list 292 high the offset can then reach 72; when everything fits, the limit is 0.
        float content = kListInset * 2;
        for (TFmxObject *child : ChildList())
            if (const auto *row = qobject_cast<const TControl *>(child))
                content += row->GetHeight();
        const float most = std::max(0.0f, content - GetHeight());
        // A delta of 120 moves the list by one row, and a positive delta goes back towards the
        // top.
        m_offset = std::clamp(m_offset - float(delta) / 120 * kComboRow, 0.0f, most);
        // The rows are top-aligned, so lowering the top padding, below zero if need be, shifts
        // them all up together.
        Padding()->SetTop(kListInset - m_offset);
        // Set even when nothing moved, so the wheel event counts as used at either end of the
        // list.
        handled = true;
    }

private:
    static constexpr float kListInset = 2;
    float m_offset = 0;
};

} // namespace

// ---------------------------------------------------------------------------------------------
// TVdProSwitch

TVdProSwitch::TVdProSwitch(TComponent *owner) : TVdProVisualControl(owner)
{
    // The switch itself takes the clicks; the track and the thumb have hit testing off so that
    // they do not catch them.
    SetHitTest(true);
    SetCursor(crHandPoint);
    SetBounds(Position()->GetX(), Position()->GetY(), 50, 28);
    Fill()->SetKind(TBrushKind::None);
    Stroke()->SetKind(TBrushKind::None);
    FTrack = new TRectangle(this);
    FTrack->SetParent(this);
    FTrack->SetBounds(0, 0, 50, 28);
    FTrack->SetHitTest(false);
    FTrack->Fill()->SetKind(TBrushKind::Solid);
    FTrack->Fill()->SetColor(kIdleTrack);
    FTrack->Stroke()->SetKind(TBrushKind::None);
    FTrack->SetXRadius(14);
    FTrack->SetYRadius(14);
    FThumb = new TCircle(this);
    // The thumb is a child of the track, so its coordinates are relative to the track and
    // PlaceTrack moves both at once.
    FThumb->SetParent(FTrack);
    FThumb->SetBounds(3, 3, 22, 22);
    FThumb->SetHitTest(false);
    FThumb->Fill()->SetKind(TBrushKind::Solid);
    FThumb->Fill()->SetColor(kWhite);
    FThumb->Stroke()->SetKind(TBrushKind::None);
    ApplySettings();
    UpdateState();
    Resize();
}

void TVdProSwitch::ApplySettings()
{
    TVdProVisualControl::ApplySettings();
    // The track is the look: the settings' fill and border do not show.
    Fill()->SetKind(TBrushKind::None);
    Stroke()->SetKind(TBrushKind::None);
    // The track may not exist yet while the control is being constructed; PlaceTrack and
    // UpdateState make the same check.
    if (!FTrack)
        return;
    PlaceTrack();
    UpdateState();
}

void TVdProSwitch::Resize()
{
    TVdProVisualControl::Resize();
    PlaceTrack();
}

void TVdProSwitch::PlaceTrack()
{
    // Keeps the track at its own size, at the left edge and centred vertically: in a switch 40
    // high, a track of 28 sits at y 6.
    if (FTrack)
        FTrack->Position()->SetPoint(QPointF(0, (TRectangle::GetHeight() - FTrack->GetHeight()) / 2));
}

void TVdProSwitch::Click()
{
    // The inherited Click may run a handler that frees the switch, hence the guarded pointer
    // before any member is touched. The state flips after that call, so a click handler still sees
    // the old value.
    QPointer<TVdProSwitch> self(this);
    TVdProVisualControl::Click();
    if (self && !IsDestroying())
        SetIsChecked(!FIsChecked);
}

void TVdProSwitch::SetIsChecked(bool value)
{
    // An unchanged value raises no event, which also ends the recursion if a handler sets the same
    // value again. A real change raises the event whether it came from a click or from code, after
    // the field already holds the new value.
    if (FIsChecked == value)
        return;
    FIsChecked = value;
    UpdateState();
    FOnSwitch(this);
}

void TVdProSwitch::UpdateState()
{
    if (!FTrack)
        return;
    AnimateColorTo(FTrack, QStringLiteral("Fill.Color"), FIsChecked ? kAccent : kIdleTrack);
    // With a track of 50 and a thumb of 22, the thumb rests at x 25 when checked and 3 when not,
    // leaving the same gap of 3 on either side.
    const float x = FIsChecked ? FTrack->GetWidth() - FThumb->GetWidth() - 3 : 3;
    AnimateFloatTo(FThumb, QStringLiteral("Position.X"), x, 0.15f);
}

// ---------------------------------------------------------------------------------------------
// TVdProRadioGroup

TVdProRadioGroup::TVdProRadioGroup(TComponent *owner) : TVdProVisualControl(owner), FItems(new TStringList)
{
    ApplySettings();
}

TVdProRadioGroup::~TVdProRadioGroup()
{
    // The string list is not a component, so the group deletes it itself; the row controls are
    // created with the group as owner.
    delete FItems;
}

// Adds the text and builds its row: a ring with a hidden dot, and the caption. The ring and the
// dot are appended in step with the item, so position i in FItems, FRings and FDots means the same
// row.
int TVdProRadioGroup::AddItem(const QString &text)
{
    const int index = FItems->Add(text);
    auto *row = new TLayout(this);
    row->SetParent(this);
    row->SetAlign(TAlignLayout::Top);
    row->SetHeight(kRadioRow);
    // The tag is the only link from a clicked row back to its item; RowClick reads it.
    row->SetTag(index);
    row->SetHitTest(true);
    row->SetCursor(crHandPoint);
    row->SetOnClick(TNotifyEvent::Bind<&TVdProRadioGroup::RowClick>(this));
    // Rows stack in the order they were added.
    row->Position()->SetY(float(index) * kRadioRow);

    auto *ring = new TCircle(this);
    ring->SetParent(row);
    ring->SetAlign(TAlignLayout::Left);
    ring->SetBounds(0, 0, 18, 18);
    ring->Margins()->SetLeft(4);
    ring->Fill()->SetKind(TBrushKind::None);
    ring->Stroke()->SetKind(TBrushKind::Solid);
    ring->Stroke()->SetColor(kIdleTrack);
    ring->Stroke()->SetThickness(1.6f);
    ring->SetHitTest(false);
    // A left-aligned control takes the row's height; the margins keep the ring round and centred.
    ring->Margins()->SetTop((kRadioRow - 18) / 2);
    ring->Margins()->SetBottom((kRadioRow - 18) / 2);

    auto *dot = new TCircle(this);
    dot->SetParent(ring);
    dot->SetAlign(TAlignLayout::Center);
    dot->SetBounds(0, 0, 8, 8);
    dot->Fill()->SetKind(TBrushKind::Solid);
    dot->Fill()->SetColor(kAccent);
    dot->Stroke()->SetKind(TBrushKind::None);
    dot->SetHitTest(false);
    dot->SetVisible(false);

    auto *caption = new TText(this);
    caption->SetParent(row);
    caption->SetAlign(TAlignLayout::Client);
    caption->Margins()->SetLeft(10);
    caption->SetHitTest(false);
    caption->SetText(text);
    TTextSettings *ts = caption->TextSettings();
    ts->SetHorzAlign(TTextAlign::Leading);
    ts->SetVertAlign(TTextAlign::Center);
    ts->Font()->SetSize(13);
    ts->SetFontColor(kInk);

    FRings.push_back(ring);
    FDots.push_back(dot);
    // The group grows with its items: three rows make 3 * 32 + 8 = 104. This replaces any height
    // set before the item was added.
    SetHeight(float(FItems->Count()) * kRadioRow + 8);
    // An index may be selected before its item exists; this call then shows the mark once the row
    // is there.
    UpdateMarks();
    return index;
}

void TVdProRadioGroup::RowClick(TObject *sender)
{
    if (auto *row = dynamic_cast<TComponent *>(sender))
        SetItemIndex(int(row->GetTag()));
}

// The index is not checked against the items. One that matches no row, such as -1, clears every
// mark and still raises the change event.
void TVdProRadioGroup::SetItemIndex(int index)
{
    if (FItemIndex == index)
        return;
    FItemIndex = index;
    UpdateMarks();
    FOnChange(this);
}

void TVdProRadioGroup::UpdateMarks()
{
    // Goes over all rows rather than just the old and the new one, so the marks depend on
    // FItemIndex alone.
    for (std::size_t i = 0; i < FRings.size(); ++i) {
        const bool selected = int(i) == FItemIndex;
        FRings[i]->Stroke()->SetColor(selected ? kAccent : kIdleTrack);
        FDots[i]->SetVisible(selected);
    }
}

// ---------------------------------------------------------------------------------------------
// TVDProComboBox

TVDProComboBox::TVDProComboBox(TComponent *owner)
    : TVdProVisualControl(owner), FItems(new TStringList), FValues(new TStringList)
{
    SetHitTest(true);
    SetCanFocus(true);
    SetTabStop(true);
    SetCursor(crHandPoint);

    auto *slot = new TLayout(this);
    slot->SetParent(this);
    slot->SetAlign(TAlignLayout::Right);
    slot->SetWidth(30);
    slot->SetHitTest(false);
    FChevron = new TPath(this);
    FChevron->SetParent(slot);
    FChevron->SetAlign(TAlignLayout::Center);
    FChevron->SetBounds(0, 0, 12, 8);
    FChevron->SetWrapMode(TPathWrapMode::Fit);
    FChevron->Data()->SetData(QStringLiteral("M 1 1 L 6 6 L 11 1"));
    FChevron->Fill()->SetKind(TBrushKind::None);
    FChevron->Stroke()->SetKind(TBrushKind::Solid);
    FChevron->Stroke()->SetColor(kChevron);
    FChevron->Stroke()->SetThickness(1.6f);
    FChevron->SetHitTest(false);

    FValueText = new TText(this);
    FValueText->SetParent(this);
    FValueText->SetAlign(TAlignLayout::Client);
    FValueText->Margins()->SetLeft(10);
    FValueText->Margins()->SetRight(30);
    FValueText->SetHitTest(false);
    TTextSettings *ts = FValueText->TextSettings();
    ts->SetHorzAlign(TTextAlign::Leading);
    ts->SetVertAlign(TTextAlign::Center);
    ts->Font()->SetSize(14);
    ts->SetFontColor(kInk);

    FPopup = new TPopup(this);
    FPopup->SetParent(this);
    FPopup->SetPlacementTarget(this);
    FPopup->SetPlacement(TPlacement::Bottom);
    // Kept in FListPanel under its base type. FillRows casts it back without a check, so the panel
    // must stay a TVdProComboList.
    auto *list = new TVdProComboList(this);
    FListPanel = list;
    FListPanel->SetParent(FPopup);
    FListPanel->SetAlign(TAlignLayout::Client);
    FListPanel->SetHitTest(true);
    FListPanel->Fill()->SetKind(TBrushKind::Solid);
    FListPanel->Fill()->SetColor(kWhite);
    FListPanel->Stroke()->SetKind(TBrushKind::Solid);
    FListPanel->Stroke()->SetColor(kIdleTrack);
    FListPanel->Stroke()->SetThickness(1);
    FListPanel->SetXRadius(8);
    FListPanel->SetYRadius(8);
    // The rows stay inside the frame; what does not fit scrolls with the wheel.
    FListPanel->SetClipChildren(true);
    // The top value of 2 equals kListInset, which ResetScroll and the wheel write back later; keep
    // the two the same.
    FListPanel->Padding()->SetBounds(1, 2, 1, 2);
    // Comes last because the settings are applied to the value text, which has to exist by then.
    ApplySettings();
}

TVDProComboBox::~TVDProComboBox()
{
    // Withdraws from the watched control, which may outlive the combo box and would otherwise
    // notify a destroyed object.
    if (FNextFocus)
        FNextFocus->RemoveFreeNotification(this);
    delete FItems;
    delete FValues;
}

// The settings' font, colour and alignment replace the constructor's defaults for the shown value.
// The rows of the list keep the fixed look FillRows gives them.
void TVDProComboBox::ApplyVisuals()
{
    if (!FValueText)
        return;
    const TVdProSettings &s = *GetProSettings();
    TTextSettings *ts = FValueText->TextSettings();
    ts->SetFontColor(s.GetFontColor());
    ApplyFontFromSettings(s, *ts->Font());
    ts->SetHorzAlign(VdFontAlignToTextAlign(s.GetFontHorzAlign()));
    ts->SetVertAlign(VdFontAlignToTextAlign(s.GetFontVertAlign()));
}

// The state border is applied after the inherited one, so focus and hover still show when the
// settings are applied again.
void TVDProComboBox::ApplyBorder()
{
    TVdProVisualControl::ApplyBorder();
    ApplyBorderState();
}

void TVDProComboBox::ApplyBorderState()
{
    // The value text doubles as the sign that the constructor has got far enough for a border to
    // be applied.
    if (FValueText)
        ApplyStateBorder(IsFocused(), FPointerOver);
}

void TVDProComboBox::DoEnter()
{
    TVdProVisualControl::DoEnter();
    ApplyBorderState();
}

void TVDProComboBox::DoExit()
{
    TVdProVisualControl::DoExit();
    ApplyBorderState();
}

void TVDProComboBox::DoMouseEnter()
{
    TVdProVisualControl::DoMouseEnter();
    // The flag must change before ApplyBorderState, which reads it together with the focus.
    FPointerOver = true;
    ApplyBorderState();
}

void TVDProComboBox::DoMouseLeave()
{
    TVdProVisualControl::DoMouseLeave();
    FPointerOver = false;
    ApplyBorderState();
}

// Opens the list, or closes it when it is already open; without items nothing opens. The inherited
// Click may free the combo box, so the guarded pointer is tested first.
void TVDProComboBox::Click()
{
    QPointer<TVDProComboBox> self(this);
    TVdProVisualControl::Click();
    if (!self || IsDestroying() || FItems->Count() == 0)
        return;
    if (FPopup->GetIsOpen()) {
        FPopup->ClosePopup();
        return;
    }
    // Rows are built anew at each opening, which is how added items and a changed selection reach
    // the list.
    FillRows();
    const int shown = std::min(FItems->Count(), kComboVisibleRows);
    // The extra 4 is the inset of 2 above and below the rows. Three items give 3 * 36 + 4 = 112;
    // from eight items on the height stays at 292 and the rest is scrolled.
    FPopup->SetBounds(0, 0, TRectangle::GetWidth(), float(shown) * kComboRow + 4);
    FPopup->Popup();
}

void TVDProComboBox::FillRows()
{
    // Frees the rows of the previous opening, so no pointer to a row may be kept across this call.
    FListPanel->DeleteChildren();
    static_cast<TVdProComboList *>(FListPanel)->ResetScroll();
    for (int i = 0; i < FItems->Count(); ++i) {
        auto *row = new TRectangle(this);
        row->SetParent(FListPanel);
        row->SetAlign(TAlignLayout::Top);
        row->SetHeight(kComboRow);
        // Rising positions keep the top-aligned rows in item order.
        row->Position()->SetY(float(i) * kComboRow);
        row->SetTag(i);
        row->SetHitTest(true);
        row->SetCursor(crHandPoint);
        row->Stroke()->SetKind(TBrushKind::None);
        row->Fill()->SetKind(TBrushKind::Solid);
        row->Fill()->SetColor(i == FItemIndex ? kSelectedRow : kWhite);
        row->SetOnClick(TNotifyEvent::Bind<&TVDProComboBox::RowClick>(this));
        row->SetOnMouseEnter(TNotifyEvent::Bind<&TVDProComboBox::RowEnter>(this));
        row->SetOnMouseLeave(TNotifyEvent::Bind<&TVDProComboBox::RowLeave>(this));
        auto *text = new TText(this);
        text->SetParent(row);
        text->SetAlign(TAlignLayout::Client);
        text->Margins()->SetLeft(12);
        text->SetHitTest(false);
        text->SetText(FItems->Get(i));
        TTextSettings *ts = text->TextSettings();
        ts->SetHorzAlign(TTextAlign::Leading);
        ts->SetVertAlign(TTextAlign::Center);
        ts->Font()->SetSize(13);
        ts->SetFontColor(kInk);
    }
}

void TVDProComboBox::RowEnter(TObject *sender)
{
    // The selected row is left out here and in RowLeave, so it keeps its own tint while the
    // pointer passes over it.
    if (auto *row = dynamic_cast<TRectangle *>(sender); row && int(row->GetTag()) != FItemIndex)
        row->Fill()->SetColor(kHoverRow);
}

void TVDProComboBox::RowLeave(TObject *sender)
{
    if (auto *row = dynamic_cast<TRectangle *>(sender); row && int(row->GetTag()) != FItemIndex)
        row->Fill()->SetColor(kWhite);
}

void TVDProComboBox::RowClick(TObject *sender)
{
    auto *row = dynamic_cast<TComponent *>(sender);
    if (!row)
        return;
    // Read now and captured by value, because the row may be gone by the time the queued call
    // runs.
    const int index = int(row->GetTag());
    // The row is freed when the rows are filled again: the selection waits for the click to end.
    VdProQueueAfterEvent(this, [index](TVDProComboBox *combo) {
        // The popup closes before the selection changes, so a change handler runs after the list
        // has been told to close.
        combo->FPopup->ClosePopup();
        combo->SetItemIndex(index);
    });
}

// Updates the text before raising the event, so a handler sees index and text in agreement. An
// index outside the items is accepted and shows an empty text. Choosing the current index again
// does nothing.
void TVDProComboBox::SetItemIndex(int index)
{
    if (FItemIndex == index)
        return;
    FItemIndex = index;
    FValueText->SetText(ItemByIndex(index));
    FOnChange(this);
}

int TVDProComboBox::AddItem(const QString &text, const QString &value)
{
    const int index = FItems->Add(text);
    // Both lists must grow together: ValueByIndex and ItemByIndex rely on the same index meaning
    // the same entry.
    FValues->Add(value);
    return index;
}

// An index out of range, such as -1 for no selection, gives an empty string instead of reaching
// the list.
QString TVDProComboBox::ValueByIndex(int index) const
{
    return index >= 0 && index < FValues->Count() ? FValues->Get(index) : QString();
}

QString TVDProComboBox::ItemByIndex(int index) const
{
    return index >= 0 && index < FItems->Count() ? FItems->Get(index) : QString();
}

void TVDProComboBox::SetNextFocus(TControl *control)
{
    SetWatchedControl(FNextFocus, control);
}

void TVDProComboBox::Notification(TComponent *component, TOperation operation)
{
    TVdProVisualControl::Notification(component, operation);
    // Drops the pointer when the watched control is removed; KeyDown would otherwise focus a
    // control that no longer exists.
    if (operation == TOperation::opRemove && component == FNextFocus)
        FNextFocus = nullptr;
}

void TVDProComboBox::KeyDown(Word &key, QChar &keyChar, TShiftState shift)
{
    // Tab is recognised by key code or by character 9. Shift+Tab, or Tab with no next control set,
    // falls through to the inherited handling.
    if ((key == vkTab || keyChar == QChar(9)) && !shift.Contains(TShiftStateItem::ssShift) && FNextFocus) {
        FocusFirstEdit(FNextFocus);
        // Both values are cleared so that the same Tab press is not acted on a second time.
        key = 0;
        keyChar = QChar(0);
        return;
    }
    TVdProVisualControl::KeyDown(key, keyChar, shift);
}
