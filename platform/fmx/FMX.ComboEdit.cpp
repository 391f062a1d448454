#include "FMX.ComboEdit.h"

#include <QPainter>
#include <QPointer>

namespace {

constexpr float arrowWidth = 20;

} // namespace

TComboEdit::TComboEdit(TComponent *owner) : TEdit(owner), m_items({})
{
    SetEditorInsets(0, arrowWidth);
}

void TComboEdit::SetItemIndex(int index)
{
    if (index < -1 || index >= Count())
        index = -1;
    m_itemIndex = index;
    if (index >= 0)
        SetText(m_items.Get(index));
}

void TComboEdit::CommitChange()
{
    m_itemIndex = m_items.IndexOf(GetText());
    TEdit::CommitChange();
}

void TComboEdit::DropDown()
{
    if (GetDroppedDown() || !Root())
        return;
    if (!m_popup) {
        m_popup = new TPopup(this);
        m_popup->SetParent(this);
        m_popup->SetPlacementTarget(this);
        m_list = new TListBox(this);
        m_list->SetAlign(TAlignLayout::Client);
        m_list->SetParent(m_popup);
        m_list->SetOnItemClick(TNotifyEvent::Bind<&TComboEdit::ListItemClicked>(this));
    }
    m_list->BeginUpdate();
    m_list->Clear();
    m_list->SetItemHeight(m_itemHeight);
    for (int i = 0; i < Count(); ++i)
        m_list->AddItem(m_items.Get(i));
    m_list->EndUpdate();
    m_list->SetItemIndex(GetItemIndex());
    m_popup->SetBounds(0, 0, GetWidth(), std::clamp(Count(), 1, m_dropDownCount) * m_itemHeight + 2);
    m_popup->Popup();
}

void TComboEdit::CloseDropDown()
{
    if (m_popup)
        m_popup->ClosePopup();
}

void TComboEdit::ListItemClicked(TObject *)
{
    const int index = m_list->GetItemIndex();
    QPointer<TComboEdit> self(this);
    CloseDropDown();
    if (self && !IsDestroying())
        SetItemIndex(index);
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
