#include "FMX.StdCtrls.h"

#include "FMX.Forms.h"

#include <QPainter>
#include <QPainterPath>
#include <QPointer>

// ---------------------------------------------------------------------------------------------
// TLabel

TLabel::TLabel(TComponent *owner) : TTextControl(owner)
{
    SetHitTest(false);
    SetBounds(0, 0, 120, 17);
}

// ---------------------------------------------------------------------------------------------
// TButton

namespace {

struct ButtonLook {
    TAlphaColor face, border;
};

// Face and border by state: normal, hovered, pressed, focused.
constexpr ButtonLook lookNormal{TAlphaColor(0xFFFDFDFD), TAlphaColor(0xFFADADAD)};
constexpr ButtonLook lookHover{TAlphaColor(0xFFE5F1FB), TAlphaColor(0xFF0078D7)};
constexpr ButtonLook lookPressed{TAlphaColor(0xFFCCE4F7), TAlphaColor(0xFF005499)};
constexpr TAlphaColor focusBorder(0xFF0078D7);

} // namespace

TButton::TButton(TComponent *owner) : TTextControl(owner)
{
    SetCanFocus(true);
    TextSettings()->SetHorzAlign(TTextAlign::Center);
    SetBounds(0, 0, 80, 22);
}

void TButton::Click()
{
    const TModalResult result = m_modalResult;
    QPointer<TButton> self(this); // the handler may free the button
    TTextControl::Click();
    if (result == mrNone || !self || IsDestroying())
        return;
    if (IRoot *root = Root())
        if (auto *form = qobject_cast<TCommonCustomForm *>(root->GetObject()))
            form->SetModalResult(result);
}

void TButton::KeyDown(Word &key, QChar &keyChar, TShiftState shift)
{
    TTextControl::KeyDown(key, keyChar, shift);
    if (key == vkReturn || key == vkSpace) {
        key = 0;
        keyChar = QChar();
        Click();
    }
}

void TButton::Paint(QPainter &painter)
{
    painter.setRenderHint(QPainter::Antialiasing);
    const ButtonLook &look = IsPressed() ? lookPressed : IsMouseOver() ? lookHover : lookNormal;
    const TAlphaColor border = IsFocused() && !IsPressed() ? focusBorder : look.border;
    const QRectF r = LocalRect().adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath path;
    path.addRoundedRect(r, 3, 3);
    painter.fillPath(path, AlphaColorToQColor(look.face));
    painter.setPen(QPen(AlphaColorToQColor(border), IsFocused() ? 1.5 : 1));
    painter.drawPath(path);
    if (!IsEnabledInTree())
        painter.setOpacity(painter.opacity() * 0.5);
    TextSettings()->DrawText(painter, LocalRect().adjusted(4, 0, -4, 0), GetText());
}
