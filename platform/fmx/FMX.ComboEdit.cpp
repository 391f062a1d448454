/*
 * Adds a drop-down list to an edit and keeps text and item index in step both ways: a pick in the
 * list goes through SetItemIndex, which writes the text, while a committed text is looked up among
 * the items to find the index.
 */
#include "FMX.ComboEdit.h"

#include <QPainter>
#include <QPointer>

namespace {

// Shared by the editor inset, the press test and the painting, which must agree on where the arrow
// is.
constexpr float arrowWidth = 20;

} // namespace

TComboEdit::TComboEdit(TComponent *owner)
    : TEdit(owner),
      m_items({}, [this](int index, int delta) { m_itemIndex = ShiftedIndex(m_itemIndex, index, delta); }),
      m_dropDown(*this, [this](int index) { SetItemIndex(index); })
{
    TLiveObjects::Hold(&m_items);
    SetEditorInsets(0, arrowWidth);
}

void TComboEdit::SetItemIndex(int index)
{
    // An index out of range counts as no selection and leaves the text as it is.
    if (index < -1 || index >= Count())
        index = -1;
    m_itemIndex = index;
    if (index >= 0)
        SetText(m_items.Get(index));
}

void TComboEdit::CommitChange()
{
    // Looked up before the inherited commit, so code run from there sees the index that matches
    // the text.
    m_itemIndex = m_items.IndexOf(GetText());
    TEdit::CommitChange();
}

void TComboEdit::DropDown()
{
    m_dropDown.Open(m_items, GetItemIndex(), m_itemHeight, m_dropDownCount, {});
}

void TComboEdit::CloseDropDown()
{
    m_dropDown.Close();
}

void TComboEdit::KeyDown(Word &key, QChar &keyChar, TShiftState shift)
{
    TEdit::KeyDown(key, keyChar, shift);
    if (key == vkF1 + 3 || (key == vkDown && shift.Contains(TShiftStateItem::ssAlt))) {
        key = 0;
        keyChar = QChar();
        DropDown();
    }
}

void TComboEdit::MouseDown(TMouseButton button, TShiftState shift, float x, float y)
{
    QPointer<TComboEdit> self(this);
    TEdit::MouseDown(button, shift, x, y);
    // At a width of 120, presses from x = 100 on open the list.
    if (self && !IsDestroying() && button == TMouseButton::mbLeft && x >= GetWidth() - arrowWidth)
        DropDown();
}

void TComboEdit::Paint(QPainter &painter)
{
    const QRectF arrow(GetWidth() - arrowWidth, 0, arrowWidth, GetHeight());
    painter.fillRect(arrow, QColor(0xF3, 0xF3, 0xF3));
    painter.setPen(QPen(QColor(0xAD, 0xAD, 0xAD), 1));
    painter.drawRect(arrow.adjusted(0.5, 0.5, -0.5, -0.5));
    painter.setRenderHint(QPainter::Antialiasing);
    DrawDropDownArrow(painter, arrow, IsEnabledInTree());
}
