#pragma once
// TComboColorBox: a colour chosen from a palette that drops down under the box.

#include "FMX.Controls.h"

class TColorPalette;

// Shows the colour and its hexadecimal value; a click (or Enter, Space, F4) opens the
// palette, where a click on a swatch picks it. OnChange fires when Color changes.
class TComboColorBox : public TControl {
    Q_OBJECT
    Q_PROPERTY(TAlphaColor Color READ GetColor WRITE SetColor)
    Q_PROPERTY(bool DroppedDown READ GetDroppedDown)
    Q_PROPERTY(TNotifyEvent OnChange READ GetOnChange WRITE SetOnChange)

public:
    explicit TComboColorBox(TComponent *owner = nullptr);

    TAlphaColor GetColor() const { return m_color; }
    void SetColor(TAlphaColor color);
    bool GetDroppedDown() const { return m_popup && m_popup->GetIsOpen(); }
    Q_INVOKABLE void DropDown();
    Q_INVOKABLE void CloseDropDown();

    TNotifyEvent GetOnChange() const { return m_onChange; }
    void SetOnChange(TNotifyEvent e) { m_onChange = e; }

    // The colours the palette offers, row by row.
    static const std::vector<TAlphaColor> &PaletteColors();

    void Click() override;
    void KeyDown(Word &key, QChar &keyChar, TShiftState shift) override;

protected:
    friend class TColorPalette;
    void Paint(QPainter &painter) override;
    void ColorPicked(TAlphaColor color);

private:
    TAlphaColor m_color = TAlphaColors::White;
    TPopup *m_popup = nullptr;
    TNotifyEvent m_onChange;
};
