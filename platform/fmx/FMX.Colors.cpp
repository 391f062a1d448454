/*
 * Draws a colour box and the palette that drops down from it. The box builds its popup on the
 * first DropDown and keeps it for later ones; the palette inside holds no colour of its own, but
 * paints from the box's current colour and reports a hit to ColorPicked. That closes the popup
 * first and then goes through SetColor, the one place where the change is stored, repainted and
 * announced.
 */
#include "FMX.Colors.h"

#include "FMX.ListBox.h"

#include <QPainter>
#include <QPainterPath>
#include <QPointer>

namespace {

constexpr int paletteColumns = 8;
constexpr float swatch = 22;

} // namespace

// The swatches of the drop-down palette.
class TColorPalette : public TControl {
public:
    explicit TColorPalette(TComboColorBox *box) : TControl(box), m_box(box) {}

protected:
    QRectF Swatch(int index) const
    {
        // Cells are 22 apart after a margin of 4, and each swatch is 2 smaller than its cell.
        // Index 10 is column 2, row 1: a 20 by 20 square at (48, 26).
        return QRectF(4 + (index % paletteColumns) * swatch, 4 + (index / paletteColumns) * swatch, swatch - 2, swatch - 2);
    }
    void Paint(QPainter &painter) override
    {
        const auto &colors = TComboColorBox::PaletteColors();
        for (int i = 0; i < int(colors.size()); ++i) {
            painter.fillRect(Swatch(i), AlphaColorToQColor(colors[std::size_t(i)]));
            painter.setPen(colors[std::size_t(i)] == m_box->GetColor() ? QColor(0, 0x78, 0xD7) : QColor(0xC0, 0xC0, 0xC0));
            painter.drawRect(Swatch(i).adjusted(-0.5, -0.5, 0.5, 0.5));
        }
    }
    void MouseUp(TMouseButton button, TShiftState shift, float x, float y) override
    {
        // The inherited call may run handlers that free this palette, so members are touched only
        // after the guard has been checked.
        QPointer<TColorPalette> self(this);
        TControl::MouseUp(button, shift, x, y);
        if (!self || IsDestroying() || button != TMouseButton::mbLeft)
            return;
        const auto &colors = TComboColorBox::PaletteColors();
        for (int i = 0; i < int(colors.size()); ++i)
            if (Swatch(i).contains(x, y)) {
                // Picking closes the popup and raises events, so return at once without using the
                // palette again. A release in the gap between swatches picks nothing and leaves
                // the popup open.
                m_box->ColorPicked(colors[std::size_t(i)]);
                return;
            }
    }

private:
    TComboColorBox *m_box;
};

const std::vector<TAlphaColor> &TComboColorBox::PaletteColors()
{
    static const std::vector<TAlphaColor> colors = [] {
        const std::uint32_t argb[] = {
            0xFF000000, 0xFF404040, 0xFF808080, 0xFFC0C0C0, 0xFFFFFFFF, 0xFF800000, 0xFFFF0000, 0xFFFFA500,
            0xFFFFFF00, 0xFF808000, 0xFF00FF00, 0xFF008000, 0xFF00FFFF, 0xFF008080, 0xFF0000FF, 0xFF000080,
            0xFFFF00FF, 0xFF800080, 0xFF1E90FF, 0xFF4682B4, 0xFFF5F5F5, 0xFFFFC0CB, 0xFFA52A2A, 0xFF6C5CE7,
        };
        std::vector<TAlphaColor> out;
        for (std::uint32_t c : argb)
            out.emplace_back(c);
        return out;
    }();
    return colors;
}

TComboColorBox::TComboColorBox(TComponent *owner) : TControl(owner)
{
    SetCanFocus(true);
    SetBounds(0, 0, 120, 22);
}

void TComboColorBox::SetColor(TAlphaColor color)
{
    if (color == m_color)
        return;
    m_color = color;
    Repaint();
    // Raised last, so the handler already sees the new colour. Setting the same colour again stops
    // above and raises nothing.
    m_onChange(this);
}

void TComboColorBox::DropDown()
{
    if (GetDroppedDown() || !Root())
        return;
    if (!m_popup) {
        m_popup = new TPopup(this);
        m_popup->SetParent(this);
        m_popup->SetPlacementTarget(this);
        // Rounds up so that a partly filled last row still gets its height: 24 colours give (24 +
        // 7) / 8 = 3 rows, and a popup of 184 by 74.
        const int rows = (int(PaletteColors().size()) + paletteColumns - 1) / paletteColumns;
        m_popup->SetBounds(0, 0, 8 + paletteColumns * swatch, 8 + rows * swatch);
        auto *palette = new TColorPalette(this);
        palette->SetAlign(TAlignLayout::Client);
        palette->SetParent(m_popup);
    }
    m_popup->Popup();
}

void TComboColorBox::CloseDropDown()
{
    if (m_popup)
        m_popup->ClosePopup();
}

void TComboColorBox::ColorPicked(TAlphaColor color)
{
    // Closing raises the popup's close event, whose handler may free this box; the colour is then
    // dropped.
    QPointer<TComboColorBox> self(this);
    CloseDropDown();
    if (self && !IsDestroying())
        SetColor(color);
}

void TComboColorBox::Click()
{
    QPointer<TComboColorBox> self(this);
    TControl::Click();
    if (self && !IsDestroying() && IsEnabledInTree())
        DropDown();
}

void TComboColorBox::KeyDown(Word &key, QChar &keyChar, TShiftState shift)
{
    TControl::KeyDown(key, keyChar, shift);
    // Tested after the inherited call, so a key that was set to 0 there does not open the palette.
    // vkF1 + 3 is F4.
    if (key == vkReturn || key == vkSpace || key == vkF1 + 3) {
        key = 0;
        keyChar = QChar();
        DropDown();
    }
}

void TComboColorBox::Paint(QPainter &painter)
{
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(LocalRect().adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);
    painter.fillPath(path, QColor(0xFD, 0xFD, 0xFD));
    painter.setPen(QPen(IsFocused() ? QColor(0x00, 0x78, 0xD7) : QColor(0xAD, 0xAD, 0xAD), 1));
    painter.drawPath(path);
    const QRectF sample(4, 4, GetHeight() * 1.4, GetHeight() - 8);
    painter.fillRect(sample, AlphaColorToQColor(m_color));
    painter.setPen(QColor(0x80, 0x80, 0x80));
    painter.drawRect(sample);
    painter.setPen(Qt::black);
    // The text starts 6 right of the sample and stops 22 short of the right edge, clear of the
    // arrow. The value is padded to eight digits, alpha first, as in #FF1E90FF.
    painter.drawText(LocalRect().adjusted(sample.right() + 6, 0, -22, 0), Qt::AlignVCenter | Qt::AlignLeft,
                     QStringLiteral("#%1").arg(m_color.Value, 8, 16, QLatin1Char('0')).toUpper());
    DrawDropDownArrow(painter, QRectF(GetWidth() - 20, 0, 20, GetHeight()), IsEnabledInTree());
}
