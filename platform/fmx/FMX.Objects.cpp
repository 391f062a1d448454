#include "FMX.Objects.h"

#include <QPainter>
#include <QPainterPath>

// ---------------------------------------------------------------------------------------------
// TShape

TShape::TShape(TComponent *owner)
    : TControl(owner),
      m_fill(new TBrush(TBrushKind::Solid, TAlphaColor(0xFFE0E0E0), [this] { Repaint(); })),
      m_stroke(new TStrokeBrush(TBrushKind::Solid, TAlphaColors::Black, [this] { Repaint(); }))
{
    SetBounds(0, 0, 50, 50);
}

TShape::~TShape()
{
    delete m_fill;
    delete m_stroke;
}

QRectF TShape::ShapeRect() const
{
    const qreal half = m_stroke->Paints() ? m_stroke->GetThickness() / 2 : 0;
    const QRectF r = LocalRect().adjusted(half, half, -half, -half);
    return r.isValid() ? r : QRectF(LocalRect().center(), QSizeF(0, 0));
}

// ---------------------------------------------------------------------------------------------
// TRectangle

TRectangle::TRectangle(TComponent *owner) : TShape(owner) {}

void TRectangle::SetXRadius(float r)
{
    m_xRadius = std::max(0.0f, r);
    Repaint();
}

void TRectangle::SetYRadius(float r)
{
    m_yRadius = std::max(0.0f, r);
    Repaint();
}

void TRectangle::SetCorners(TCorners corners)
{
    m_corners = corners;
    Repaint();
}

void TRectangle::SetSides(TSides sides)
{
    m_sides = sides;
    Repaint();
}

namespace {

// A rectangle whose chosen corners are rounded with radii rx, ry.
QPainterPath RoundedPath(const QRectF &r, qreal rx, qreal ry, TCorners corners)
{
    rx = std::min(rx, r.width() / 2);
    ry = std::min(ry, r.height() / 2);
    QPainterPath path;
    if (rx <= 0 || ry <= 0) {
        path.addRect(r);
        return path;
    }
    auto corner = [&](TCorner c) { return corners.testFlag(c); };
    const qreal dx = 2 * rx, dy = 2 * ry;
    path.moveTo(r.left() + (corner(TCorner::TopLeft) ? rx : 0), r.top());
    if (corner(TCorner::TopRight))
        path.arcTo(r.right() - dx, r.top(), dx, dy, 90, -90);
    else
        path.lineTo(r.topRight());
    if (corner(TCorner::BottomRight))
        path.arcTo(r.right() - dx, r.bottom() - dy, dx, dy, 0, -90);
    else
        path.lineTo(r.bottomRight());
    if (corner(TCorner::BottomLeft))
        path.arcTo(r.left(), r.bottom() - dy, dx, dy, 270, -90);
    else
        path.lineTo(r.bottomLeft());
    if (corner(TCorner::TopLeft))
        path.arcTo(r.left(), r.top(), dx, dy, 180, -90);
    else
        path.lineTo(r.topLeft());
    path.closeSubpath();
    return path;
}

} // namespace

void TRectangle::Paint(QPainter &painter)
{
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF r = ShapeRect();
    const QPainterPath path = RoundedPath(r, m_xRadius, m_yRadius, m_corners);
    painter.fillPath(path, Fill()->ToQBrush());
    if (!Stroke()->Paints())
        return;
    painter.setPen(Stroke()->ToQPen());
    painter.setBrush(Qt::NoBrush);
    const TSides all = TSide::Top | TSide::Left | TSide::Bottom | TSide::Right;
    if (m_sides == all) {
        painter.drawPath(path);
        return;
    }
    // Only some sides: straight lines along them.
    if (m_sides.testFlag(TSide::Top))
        painter.drawLine(r.topLeft(), r.topRight());
    if (m_sides.testFlag(TSide::Right))
        painter.drawLine(r.topRight(), r.bottomRight());
    if (m_sides.testFlag(TSide::Bottom))
        painter.drawLine(r.bottomLeft(), r.bottomRight());
    if (m_sides.testFlag(TSide::Left))
        painter.drawLine(r.topLeft(), r.bottomLeft());
}

// ---------------------------------------------------------------------------------------------
// TCircle

TCircle::TCircle(TComponent *owner) : TShape(owner) {}

void TCircle::Paint(QPainter &painter)
{
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF r = ShapeRect();
    const qreal d = std::min(r.width(), r.height());
    const QRectF circle(r.center().x() - d / 2, r.center().y() - d / 2, d, d);
    painter.setBrush(Fill()->ToQBrush());
    painter.setPen(Stroke()->ToQPen());
    painter.drawEllipse(circle);
}

// ---------------------------------------------------------------------------------------------
// TText

TText::TText(TComponent *owner) : TTextControl(owner)
{
    TextSettings()->SetHorzAlign(TTextAlign::Center);
    SetBounds(0, 0, 50, 20);
}
