/*
 * Reserves a strip of glyphWidth at the edit's left through the editor insets, then paints a white
 * background, a circle and a slanted handle there, so text and glyph don't overlap.
 */
#include "FMX.SearchBox.h"

#include <QPainter>

namespace {

constexpr float glyphWidth = 24;

} // namespace

TSearchBox::TSearchBox(TComponent *owner) : TEdit(owner)
{
    SetEditorInsets(glyphWidth, 0);
}

void TSearchBox::Paint(QPainter &painter)
{
    const QRectF area(0, 0, glyphWidth, GetHeight());
    painter.fillRect(area, Qt::white);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPointF c(area.center().x() - 1, area.center().y() - 1);
    painter.setPen(QPen(QColor(0x60, 0x60, 0x60), 1.5));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(c, 5, 5);
    painter.drawLine(c + QPointF(3.6, 3.6), c + QPointF(7, 7));
}
