/*
 * Draws and drives a list of radio choices under an optional title. Clicks, arrow keys and callers
 * all change the checked item through SetItemIndex, which stores it, repaints and then notifies.
 * Painting and hit testing share TitleHeight and the item height, so the two must change together
 * or clicks land on the wrong row. The title holds no link to the group beyond a callback, which
 * repaints the group when a title property is set.
 */
#include "Ux.RadioGroup.h"

#include <QPainter>

namespace {
constexpr float kTitleHeight = 26;
constexpr float kMark = 16;
} // namespace

// The font takes a copy of the callback before it is moved into m_onChange. That order comes from
// the member declarations in the class, so swapping them would hand the font an emptied function.
TUxRadioGroupTitle::TUxRadioGroupTitle(std::function<void()> onChange)
    : m_font(NewHeld<TFont>(onChange)), m_onChange(std::move(onChange))
{
    m_font->SetStyle(TFontStyle::fsBold);
}

TUxRadioGroupTitle::~TUxRadioGroupTitle()
{
    delete m_font;
}

void TUxRadioGroupTitle::SetText(const QString &text)
{
    m_text = text;
    m_onChange();
}

void TUxRadioGroupTitle::SetVisible(bool visible)
{
    m_visible = visible;
    m_onChange();
}

void TUxRadioGroupTitle::SetFontColor(TAlphaColor c)
{
    m_fontColor = c;
    m_onChange();
}

TUxRadioGroup::TUxRadioGroup(TComponent *owner)
    : TControl(owner), m_title(NewHeld<TUxRadioGroupTitle>([this] { Repaint(); })), m_items(NewHeld<TStringList>())
{
    SetCanFocus(true);
    SetBounds(0, 0, 200, 120);
}

TUxRadioGroup::~TUxRadioGroup()
{
    delete m_title;
    delete m_items;
}

int TUxRadioGroup::AddItem(const QString &text)
{
    const int index = m_items->Add(text);
    Repaint();
    return index;
}

QString TUxRadioGroup::Item(int index) const
{
    return m_items->Get(index);
}

void TUxRadioGroup::ClearItems()
{
    m_items->Clear();
    SetItemIndex(-1);
    Repaint();
}

void TUxRadioGroup::SetItemIndex(int index)
{
    // -1 is let through to uncheck everything. Choosing the current item again stops here, so it
    // raises no notification.
    if (index < -1 || index >= Count() || index == ItemIndex())
        return;
    m_itemIndex = index;
    Repaint();
    m_onChange(this);
}

void TUxRadioGroup::SetItemHeight(float h)
{
    // ItemAt divides by this height, so zero and negative values are ignored.
    if (h > 0) {
        m_itemHeight = h;
        Repaint();
    }
}

void TUxRadioGroup::SetCheckColor(TAlphaColor c)
{
    m_checkColor = c;
    Repaint();
}

float TUxRadioGroup::TitleHeight() const
{
    return m_title->Visible() && !m_title->Text().isEmpty() ? kTitleHeight : 0;
}

int TUxRadioGroup::ItemAt(float x, float y) const
{
    // The title must be ruled out before dividing: with a 26 high title, y = 20 gives -6 / 28,
    // which truncates to 0 and would hit the first item. y = 60 gives 34 / 28, so index 1.
    if (x < 0 || x >= GetWidth() || y < TitleHeight())
        return -1;
    const int index = int((y - TitleHeight()) / m_itemHeight);
    return index < Count() ? index : -1;
}

void TUxRadioGroup::Paint(QPainter &painter)
{
    painter.setRenderHint(QPainter::Antialiasing);
    if (TitleHeight() > 0) {
        painter.setFont(m_title->Font()->ToQFont());
        painter.setPen(AlphaColorToQColor(m_title->FontColor()));
        painter.drawText(QRectF(4, 0, GetWidth() - 8, kTitleHeight), Qt::AlignLeft | Qt::AlignVCenter, m_title->Text());
    }
    painter.setFont(TFont().ToQFont());
    const QColor accent = AlphaColorToQColor(m_checkColor);
    for (int i = 0; i < Count(); ++i) {
        const float top = TitleHeight() + i * m_itemHeight;
        if (top > GetHeight())
            break;
        // Centres the mark in its row: at the default height of 28 it starts (28 - 16) / 2 = 6
        // below the row's top.
        const QRectF mark(6, top + (m_itemHeight - kMark) / 2, kMark, kMark);
        painter.setPen(QPen(i == ItemIndex() ? accent : QColor(0x90, 0x90, 0x90), 1.5));
        painter.setBrush(Qt::white);
        painter.drawEllipse(mark);
        if (i == ItemIndex()) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(accent);
            painter.drawEllipse(mark.adjusted(4, 4, -4, -4));
        }
        painter.setPen(GetEnabled() ? QColor(Qt::black) : QColor(0xA0, 0xA0, 0xA0));
        painter.drawText(QRectF(mark.right() + 8, top, GetWidth() - mark.right() - 12, m_itemHeight),
                         Qt::AlignLeft | Qt::AlignVCenter, m_items->Get(i));
    }
}

void TUxRadioGroup::MouseUp(TMouseButton button, TShiftState shift, float x, float y)
{
    TControl::MouseUp(button, shift, x, y);
    const int index = ItemAt(x, y);
    // A miss is -1, which SetItemIndex would take as a request to uncheck.
    if (index >= 0)
        SetItemIndex(index);
}

void TUxRadioGroup::KeyDown(Word &key, QChar &keyChar, TShiftState shift)
{
    TControl::KeyDown(key, keyChar, shift);
    if (Count() == 0)
        return;
    if (key == 38) { // up
        // With nothing checked, Up gives max(0, -2) and Down gives min(Count() - 1, 0), so either
        // key checks the first item.
        SetItemIndex(std::max(0, ItemIndex() - 1));
        key = 0;
    } else if (key == 40) { // down
        SetItemIndex(std::min(Count() - 1, ItemIndex() + 1));
        key = 0;
    }
}
