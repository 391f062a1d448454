#include "FMX.Objects.h"

#include <QPainter>
#include <QPainterPath>

// ---------------------------------------------------------------------------------------------
// TShape

TShape::TShape(TComponent *owner)
    : TControl(owner),
      m_fill(NewHeld<TBrush>(TBrushKind::Solid, TAlphaColor(0xFFE0E0E0), [this] { Repaint(); })),
      m_stroke(NewHeld<TStrokeBrush>(TBrushKind::Solid, TAlphaColors::Black, [this] { Repaint(); }))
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
    Fill()->FillPath(painter, path, r);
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
    QPainterPath path;
    path.addEllipse(circle);
    Fill()->FillPath(painter, path, circle);
    painter.strokePath(path, Stroke()->ToQPen());
}

// ---------------------------------------------------------------------------------------------
// TEllipse

TEllipse::TEllipse(TComponent *owner) : TShape(owner) {}

void TEllipse::Paint(QPainter &painter)
{
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF r = ShapeRect();
    QPainterPath path;
    path.addEllipse(r);
    Fill()->FillPath(painter, path, r);
    painter.strokePath(path, Stroke()->ToQPen());
}

// ---------------------------------------------------------------------------------------------
// TText

TText::TText(TComponent *owner) : TTextControl(owner)
{
    TextSettings()->SetHorzAlign(TTextAlign::Center);
    SetBounds(0, 0, 50, 20);
}

// ---------------------------------------------------------------------------------------------
// TPath

TPath::TPath(TComponent *owner) : TShape(owner), m_data(NewHeld<TPathData>([this] { Repaint(); })) {}

TPath::~TPath()
{
    delete m_data;
}

void TPath::SetWrapMode(TPathWrapMode mode)
{
    m_wrapMode = mode;
    Repaint();
}

QPainterPath TPath::ShapePath() const
{
    const QPainterPath &figure = m_data->Path();
    const QRectF box = figure.boundingRect();
    const QRectF area = ShapeRect();
    if (figure.isEmpty() || m_wrapMode == TPathWrapMode::Original || box.width() <= 0 || box.height() <= 0)
        return figure;
    qreal sx = area.width() / box.width(), sy = area.height() / box.height();
    qreal dx = area.left(), dy = area.top();
    if (m_wrapMode == TPathWrapMode::Fit) {
        sx = sy = std::min(sx, sy);
        dx += (area.width() - box.width() * sx) / 2;
        dy += (area.height() - box.height() * sy) / 2;
    } else if (m_wrapMode == TPathWrapMode::Tile) {
        sx = sy = 1;
    }
    QTransform t;
    t.translate(dx, dy);
    t.scale(sx, sy);
    t.translate(-box.left(), -box.top());
    return t.map(figure);
}

void TPath::Paint(QPainter &painter)
{
    painter.setRenderHint(QPainter::Antialiasing);
    const QPainterPath path = ShapePath();
    Fill()->FillPath(painter, path, path.boundingRect());
    if (Stroke()->Paints())
        painter.strokePath(path, Stroke()->ToQPen());
}

// ---------------------------------------------------------------------------------------------
// TImage

TImage::TImage(TComponent *owner) : TControl(owner), m_multiRes(NewHeld<TMultiResBitmap>([this] { Repaint(); }))
{
    SetBounds(0, 0, 100, 100);
}

TImage::~TImage()
{
    delete m_multiRes;
}

TBitmap *TImage::Bitmap() const
{
    return m_multiRes->Bitmaps(1);
}

void TImage::SetBitmap(TBitmap *bitmap)
{
    Bitmap()->Assign(bitmap);
}

void TImage::SetWrapMode(TImageWrapMode mode)
{
    m_wrapMode = mode;
    Repaint();
}

void TImage::SetDisableInterpolation(bool v)
{
    m_disableInterpolation = v;
    Repaint();
}

QRectF TImage::PlaceImage(TImageWrapMode mode, QSizeF natural, const QRectF &bounds)
{
    if (natural.isEmpty())
        return {};
    auto centred = [&](QSizeF size) {
        return QRectF(bounds.center().x() - size.width() / 2, bounds.center().y() - size.height() / 2, size.width(),
                      size.height());
    };
    const bool larger = natural.width() > bounds.width() || natural.height() > bounds.height();
    switch (mode) {
    case TImageWrapMode::Original:
    case TImageWrapMode::Tile: return QRectF(bounds.topLeft(), natural);
    case TImageWrapMode::Stretch: return bounds;
    case TImageWrapMode::Center: return centred(natural);
    case TImageWrapMode::Place:
        if (!larger)
            return centred(natural);
        [[fallthrough]];
    case TImageWrapMode::Fit: return centred(natural.scaled(bounds.size(), Qt::KeepAspectRatio));
    }
    return bounds;
}

void TImage::Paint(QPainter &painter)
{
    const TBitmap *bitmap = m_multiRes->BestBitmap(float(painter.device() ? painter.device()->devicePixelRatioF() : 1));
    if (!bitmap)
        return;
    const QImage &image = bitmap->Image();
    const QSizeF natural = QSizeF(image.size()) / bitmap->GetBitmapScale();
    painter.setRenderHint(QPainter::SmoothPixmapTransform, !m_disableInterpolation);
    if (m_wrapMode == TImageWrapMode::Tile) {
        QBrush brush(image);
        brush.setTransform(QTransform::fromScale(1 / bitmap->GetBitmapScale(), 1 / bitmap->GetBitmapScale()));
        painter.fillRect(LocalRect(), brush);
        return;
    }
    painter.drawImage(PlaceImage(m_wrapMode, natural, LocalRect()), image);
}

// ---------------------------------------------------------------------------------------------
// TPaintBox

TPaintBox::TPaintBox(TComponent *owner) : TControl(owner)
{
    SetBounds(0, 0, 100, 100);
}
