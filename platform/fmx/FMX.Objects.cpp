/*
 * Draws the shape and picture controls. A shape's Paint takes ShapeRect, builds a painter path in
 * it, fills the path and then outlines it. The setters store a value and call Repaint, and the
 * brushes, path data, margins and bitmaps are created with a callback that repaints their control
 * as well. TImage first picks the bitmap that suits the device's pixel ratio, then draws it in
 * nine parts when margins are set, and otherwise tiles or places it as the wrap mode says.
 */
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
    // A pen is centred on its path, so half its width falls outside. A stroke 4 thick in a 50 by
    // 50 control gives a rectangle from 2,2 to 48,48, and the outline just touches the bounds.
    const qreal half = m_stroke->Paints() ? m_stroke->GetThickness() / 2 : 0;
    const QRectF r = LocalRect().adjusted(half, half, -half, -half);
    // A stroke as thick as the control or thicker would turn the rectangle inside out: 60 thick in
    // 50 by 50 leaves a width of -10. The result is then an empty rectangle at the centre, so
    // callers never see a negative size.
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

void TRectangle::SetCornerType(TCornerType type)
{
    m_cornerType = type;
    Repaint();
}

void TRectangle::SetSides(TSides sides)
{
    m_sides = sides;
    Repaint();
}

namespace {

// A rectangle whose chosen corners take the corner type's shape with radii rx, ry, traced
// clockwise from the top left.
QPainterPath CornerPath(const QRectF &r, qreal rx, qreal ry, TCorners corners, TCornerType type)
{
    // Each radius stops at half its side, so that two corners on one side cannot overlap. Radii of
    // 40 on a 50 by 20 rectangle become 25 and 10.
    rx = std::min(rx, r.width() / 2);
    ry = std::min(ry, r.height() / 2);
    QPainterPath path;
    // Both radii must be positive for a corner to take shape. With only one of them set the result
    // is a plain rectangle, whatever the corner type.
    if (rx <= 0 || ry <= 0) {
        path.addRect(r);
        return path;
    }
    const qreal dx = 2 * rx, dy = 2 * ry;
    // Each corner: the corner point, where the shape leaves the incoming side and meets the
    // outgoing one, the box and start angle of the bulging arc and of the arc cut into it.
    struct TCornerStep {
        TCorner Corner;
        QPointF C, A, B;
        QRectF OuterBox;
        qreal OuterStart;
        QRectF InnerBox;
        qreal InnerStart;
    };
    // Listed clockwise, in the order the loop draws them. For a rectangle from 0,0 to 100,50 with
    // radii of 10, the top right has C at 100,0, A at 90,0 and B at 100,10. Its outer box starts
    // at 80,0 and its inner box at 90,-10, both 20 by 20. Qt counts angles anticlockwise from
    // three o'clock, so 90 on the outer box and 180 on the inner one are both point A.
    const TCornerStep steps[] = {
        {TCorner::TopRight, r.topRight(), {r.right() - rx, r.top()}, {r.right(), r.top() + ry},
         {r.right() - dx, r.top(), dx, dy}, 90, {r.right() - rx, r.top() - ry, dx, dy}, 180},
        {TCorner::BottomRight, r.bottomRight(), {r.right(), r.bottom() - ry}, {r.right() - rx, r.bottom()},
         {r.right() - dx, r.bottom() - dy, dx, dy}, 0, {r.right() - rx, r.bottom() - ry, dx, dy}, 90},
        {TCorner::BottomLeft, r.bottomLeft(), {r.left() + rx, r.bottom()}, {r.left(), r.bottom() - ry},
         {r.left(), r.bottom() - dy, dx, dy}, 270, {r.left() - rx, r.bottom() - ry, dx, dy}, 0},
        {TCorner::TopLeft, r.topLeft(), {r.left(), r.top() + ry}, {r.left() + rx, r.top()},
         {r.left(), r.top(), dx, dy}, 180, {r.left() - rx, r.top() - ry, dx, dy}, 270},
    };
    const TCornerStep &last = steps[3];
    // Starts where the last step will end, just past the top left corner, so the first line runs
    // along the top side and closing the path adds no stray segment.
    path.moveTo(corners.testFlag(last.Corner) ? last.B : last.C);
    for (const TCornerStep &step : steps) {
        if (!corners.testFlag(step.Corner)) {
            path.lineTo(step.C);
            continue;
        }
        path.lineTo(step.A);
        switch (type) {
        // The negative sweep runs clockwise from A to B and bulges towards the corner.
        case TCornerType::Round: path.arcTo(step.OuterBox, step.OuterStart, -90); break;
        // This circle is centred on the corner point itself, so the sweep from A to B is
        // anticlockwise and hollows the corner out.
        case TCornerType::InnerRound: path.arcTo(step.InnerBox, step.InnerStart, 90); break;
        case TCornerType::Bevel: path.lineTo(step.B); break;
        case TCornerType::InnerLine:
            // A + B - C is the point across from the corner: 90,0 plus 100,10 less 100,0 gives
            // 90,10. Going through it cuts a rectangular notch.
            path.lineTo(step.A + step.B - step.C);
            path.lineTo(step.B);
            break;
        }
    }
    path.closeSubpath();
    return path;
}

} // namespace

void TRectangle::Paint(QPainter &painter)
{
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF r = ShapeRect();
    const QPainterPath path = CornerPath(r, m_xRadius, m_yRadius, m_corners, m_cornerType);
    // The fill covers the whole shape whatever Sides holds; only the outline below depends on the
    // sides.
    Fill()->FillPath(painter, path, r);
    if (!Stroke()->Paints())
        return;
    painter.setPen(Stroke()->ToQPen());
    painter.setBrush(Qt::NoBrush);
    const TSides all = TSide::Top | TSide::Left | TSide::Bottom | TSide::Right;
    // The full outline follows the shaped corners. With a side left out, the remaining ones are
    // drawn from corner point to corner point and the corner type shows in the fill only.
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
    // In a 50 by 30 rectangle the diameter is 30 and the circle spans 10 to 40 across.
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
    // A figure without width or height, such as a single horizontal line, would cause a division
    // by zero below, so it keeps its own coordinates just as Original does.
    if (figure.isEmpty() || m_wrapMode == TPathWrapMode::Original || box.width() <= 0 || box.height() <= 0)
        return figure;
    // Stretch uses the two factors as they are. A 10 by 20 figure in a 50 by 50 area gets 5 and
    // 2.5; Fit takes 2.5 for both and moves the figure right by (50 - 25) / 2 = 12.5 to centre it.
    qreal sx = area.width() / box.width(), sy = area.height() / box.height();
    qreal dx = area.left(), dy = area.top();
    if (m_wrapMode == TPathWrapMode::Fit) {
        sx = sy = std::min(sx, sy);
        dx += (area.width() - box.width() * sx) / 2;
        dy += (area.height() - box.height() * sy) / 2;
    } else if (m_wrapMode == TPathWrapMode::Tile) {
        // The figure keeps its size, but unlike Original its box is moved to the area's top left.
        sx = sy = 1;
    }
    // QTransform applies the call made last to the points first: the box moves to the origin, is
    // scaled there, and then goes to its place. In another order the offsets would be scaled too.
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
    // The brush gets the box of the figure as drawn, which under Original need not match the
    // control's area.
    Fill()->FillPath(painter, path, path.boundingRect());
    if (Stroke()->Paints())
        painter.strokePath(path, Stroke()->ToQPen());
}

// ---------------------------------------------------------------------------------------------
// TImage

TImage::TImage(TComponent *owner)
    : TControl(owner),
      m_multiRes(NewHeld<TMultiResBitmap>([this] { Repaint(); })),
      m_bitmapMargins(NewHeld<TBounds>([this] { Repaint(); }))
{
    SetBounds(0, 0, 100, 100);
}

TImage::~TImage()
{
    delete m_bitmapMargins;
    delete m_multiRes;
}

void TImage::SetMarginWrapMode(TImageWrapMode mode)
{
    m_marginWrapMode = mode;
    Repaint();
}

TBitmap *TImage::Bitmap() const
{
    // Bitmaps makes the scale 1 item when it is missing, so even reading this property can add an
    // empty one. Paint is not affected, as BestBitmap passes over empty bitmaps.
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
    // Too large in one direction is enough. In a 100 by 100 area, Place centres a 40 by 20 picture
    // at 30,40 in its own size, but sends a 200 by 100 one on to Fit, which makes it 100 by 50 at
    // 0,25.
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
    // Fit also enlarges: a 10 by 20 picture in 100 by 100 becomes 50 by 100.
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
    // Layout works in units, not pixels: 200 pixels at scale 2 are 100 units wide.
    const QSizeF natural = QSizeF(image.size()) / bitmap->GetBitmapScale();
    painter.setRenderHint(QPainter::SmoothPixmapTransform, !m_disableInterpolation);
    // Margins take over completely, so this test has to come before WrapMode is looked at.
    if (!m_bitmapMargins->IsEmpty()) {
        PaintWithMargins(painter, image, natural, bitmap->GetBitmapScale());
        return;
    }
    if (m_wrapMode == TImageWrapMode::Tile) {
        QBrush brush(image);
        // A texture brush lays out one image pixel per unit. Dividing by the scale gives each tile
        // the picture's natural size.
        brush.setTransform(QTransform::fromScale(1 / bitmap->GetBitmapScale(), 1 / bitmap->GetBitmapScale()));
        painter.fillRect(LocalRect(), brush);
        return;
    }
    painter.drawImage(PlaceImage(m_wrapMode, natural, LocalRect()), image);
}

void TImage::PaintWithMargins(QPainter &painter, const QImage &image, QSizeF natural, float scale) const
{
    // The margins, kept inside the picture and inside the area.
    const QRectF area = m_marginWrapMode == TImageWrapMode::Tile ? LocalRect()
                                                                 : PlaceImage(m_marginWrapMode, natural, LocalRect());
    if (area.isEmpty())
        return;
    auto clampPair = [](qreal a, qreal b, qreal room) {
        a = std::max<qreal>(0, a);
        b = std::max<qreal>(0, b);
        // Margins too large for the room shrink in proportion: 30 and 50 in a room of 40 are
        // halved to 15 and 25.
        if (a + b > room && a + b > 0) {
            const qreal k = room / (a + b);
            a *= k;
            b *= k;
        }
        return std::pair{a, b};
    };
    // The room is the smaller of picture and area, so the cuts cannot cross in the source or in
    // the target.
    auto [left, right] = clampPair(m_bitmapMargins->GetLeft(), m_bitmapMargins->GetRight(),
                                   std::min(natural.width(), area.width()));
    auto [top, bottom] = clampPair(m_bitmapMargins->GetTop(), m_bitmapMargins->GetBottom(),
                                   std::min(natural.height(), area.height()));
    // Source cuts in the image's pixels, target cuts in the area.
    const qreal sx[] = {0, left * scale, (natural.width() - right) * scale, qreal(image.width())};
    // For a picture 200 pixels wide at scale 2, with margins of 10 left and 20 right, the source
    // columns are cut at 0, 20, 160 and 200. In an area 300 wide the target cuts are 0, 10, 280
    // and 300, so the edges keep their size and the middle takes up the difference.
    const qreal sy[] = {0, top * scale, (natural.height() - bottom) * scale, qreal(image.height())};
    const qreal tx[] = {area.left(), area.left() + left, area.right() - right, area.right()};
    const qreal ty[] = {area.top(), area.top() + top, area.bottom() - bottom, area.bottom()};
    const bool tile = m_marginWrapMode == TImageWrapMode::Tile;
    for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 3; ++col) {
            const QRectF source(QPointF(sx[col], sy[row]), QPointF(sx[col + 1], sy[row + 1]));
            const QRectF target(QPointF(tx[col], ty[row]), QPointF(tx[col + 1], ty[row + 1]));
            // A margin of 0 leaves its row or column without size; with all the space taken by
            // margins the middle drops out the same way.
            if (source.width() <= 0 || source.height() <= 0 || target.width() <= 0 || target.height() <= 0)
                continue;
            // Under Tile the corners are still drawn once, since source and target have the same
            // natural size there.
            const bool corner = col != 1 && row != 1;
            if (!tile || corner) {
                painter.drawImage(target, image, source);
                continue;
            }
            // The part repeats at its own size from the target's top left.
            const QImage part = image.copy(source.toAlignedRect());
            QBrush brush(part);
            // The scaling acts first and the shift second. Without the shift the pattern would
            // start at the painter's origin and not at this part's own corner.
            QTransform transform = QTransform::fromScale(1 / scale, 1 / scale);
            transform *= QTransform::fromTranslate(target.left(), target.top());
            brush.setTransform(transform);
            painter.fillRect(target, brush);
        }
    }
}

// ---------------------------------------------------------------------------------------------
// TPaintBox

TPaintBox::TPaintBox(TComponent *owner) : TControl(owner)
{
    SetBounds(0, 0, 100, 100);
}
