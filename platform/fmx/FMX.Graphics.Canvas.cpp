// TCanvas: drawing on a bitmap or on a control being painted.

#include "FMX.Graphics.h"

#include <QFontMetricsF>
#include <QPainter>

// Draws shapes, text and pictures through a painter that is either lent from outside while a
// control paints or opened by the canvas for the length of a scene. BeginScene opens the painter
// on the device, nested calls only count, and the last EndScene closes it and runs the commit
// function, which for a bitmap reports the change. Drawing methods build a path or rectangle and
// work between Begin and End, which save and restore the painter's state; without a painter they
// draw nothing. Outlines go through StrokePath and filled shapes through FillShape, using the
// stroke and fill the canvas owns.
TCanvas::TCanvas(TBitmap *bitmap)
    : TCanvas([bitmap]() -> QPaintDevice * { return bitmap->IsEmpty() ? nullptr : &bitmap->ImageForWriting(); },
              [bitmap] { bitmap->Changed(); })
{
}

// The device is a function, not a pointer, because it is asked anew for each scene and size query:
// the picture behind it may have been replaced or become empty in between.
TCanvas::TCanvas(std::function<QPaintDevice *()> device, std::function<void()> commit)
    : m_device(std::move(device)),
      m_commit(std::move(commit)),
      m_fill(NewHeld<TBrush>(TBrushKind::Solid, TAlphaColors::White)),
      m_stroke(NewHeld<TStrokeBrush>(TBrushKind::Solid, TAlphaColors::Black)),
      m_font(NewHeld<TFont>())
{
}

TCanvas::~TCanvas()
{
    // The painter goes first, while its device still exists. No commit runs for a scene cut off
    // here.
    m_scenePainter.reset();
    delete m_fill;
    delete m_stroke;
    delete m_font;
}

int TCanvas::GetWidth() const
{
    // During a paint the size is that of the painter's own device. Otherwise the device function
    // is asked, and no device gives 0.
    if (m_attached && m_attached->device())
        return m_attached->device()->width();
    QPaintDevice *d = m_device ? m_device() : nullptr;
    return d ? d->width() : 0;
}

int TCanvas::GetHeight() const
{
    if (m_attached && m_attached->device())
        return m_attached->device()->height();
    QPaintDevice *d = m_device ? m_device() : nullptr;
    return d ? d->height() : 0;
}

bool TCanvas::BeginScene()
{
    if (m_attached) { // a paint in progress is the scene
        ++m_sceneDepth;
        return true;
    }
    if (m_sceneDepth == 0) {
        QPaintDevice *device = m_device ? m_device() : nullptr;
        // On failure the depth stays 0, so a false result must not be answered with drawing or
        // with EndScene.
        if (!device)
            return false;
        // Only the outermost scene opens a painter; a second one on the same device would not
        // start.
        m_scenePainter = std::make_unique<QPainter>(device);
        m_scenePainter->setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
    }
    ++m_sceneDepth;
    return true;
}

void TCanvas::EndScene()
{
    // An EndScene without a matching BeginScene is ignored, which keeps the depth from going
    // negative.
    if (m_sceneDepth == 0)
        return;
    // An attached painter belongs to whoever lent it, so its scenes neither end it nor commit.
    if (--m_sceneDepth > 0 || m_attached)
        return;
    m_scenePainter.reset(); // ends the painting: the picture is complete
    if (m_commit)
        m_commit();
}

void TCanvas::AttachPainter(QPainter *painter)
{
    // Borrowed only: the painter must stay alive until DetachPainter.
    m_attached = painter;
}

void TCanvas::DetachPainter()
{
    m_attached = nullptr;
    // Drops scenes begun during the paint and never ended, so the next BeginScene starts from zero
    // and opens a painter of its own.
    m_sceneDepth = 0;
}

QPainter *TCanvas::Begin(float opacity)
{
    QPainter *p = m_attached ? m_attached : m_scenePainter.get();
    if (!p)
        return nullptr;
    p->save();
    // Multiplies with the opacity already in force instead of replacing it: 0.5 inside 0.5 paints
    // at 0.25. Values outside 0 to 1 are limited first.
    p->setOpacity(p->opacity() * std::clamp(opacity, 0.0f, 1.0f));
    return p;
}

void TCanvas::End()
{
    // Picks the painter by the same test as Begin. Call it once for each Begin that returned a
    // painter, and not after a null, or the save stack gets out of step.
    QPainter *p = m_attached ? m_attached : m_scenePainter.get();
    if (p)
        p->restore();
}

void TCanvas::StrokePath(const QPainterPath &path, float opacity)
{
    // A stroke that paints nothing is dropped before the painter's state is touched.
    if (!m_stroke->Paints())
        return;
    if (QPainter *p = Begin(opacity)) {
        p->strokePath(path, m_stroke->ToQPen());
        End();
    }
}

void TCanvas::FillShape(const QPainterPath &path, float opacity)
{
    if (QPainter *p = Begin(opacity)) {
        // The path's own bounds are the frame for the fill. For a pie that is the box of the
        // slice, not of the whole ellipse.
        m_fill->FillPath(*p, path, path.boundingRect());
        End();
    }
}

void TCanvas::Clear(TAlphaColor color)
{
    if (QPainter *p = Begin(1)) {
        // Replaces what is there, alpha included, so clearing with a transparent colour really
        // empties the surface.
        p->setCompositionMode(QPainter::CompositionMode_Source);
        p->fillRect(QRectF(0, 0, GetWidth(), GetHeight()), AlphaColorToQColor(color));
        End();
    }
}

void TCanvas::ClearRect(const TRectF &rect, TAlphaColor color)
{
    if (QPainter *p = Begin(1)) {
        p->setCompositionMode(QPainter::CompositionMode_Source);
        p->fillRect(rect.ToQRectF(), AlphaColorToQColor(color));
        End();
    }
}

void TCanvas::DrawLine(const TPointF &from, const TPointF &to, float opacity)
{
    QPainterPath path(from.ToQPointF());
    path.lineTo(to.ToQPointF());
    StrokePath(path, opacity);
}

namespace {

QPainterPath RectPath(const TRectF &rect, float xRadius, float yRadius, TCorners corners)
{
    QPainterPath path;
    // Swapped edges are put in order, so a rectangle drawn from right to left has a positive
    // width.
    const QRectF r = rect.ToQRectF().normalized();
    // A radius is at most half the side: 30 and 30 on a 100 x 20 rectangle become 30 and 10.
    const qreal rx = std::min<qreal>(xRadius, r.width() / 2), ry = std::min<qreal>(yRadius, r.height() / 2);
    if (rx <= 0 || ry <= 0 || !corners) {
        path.addRect(r);
        return path;
    }
    const TCorners all = TCorner::TopLeft | TCorner::TopRight | TCorner::BottomLeft | TCorner::BottomRight;
    if (corners == all) {
        path.addRoundedRect(r, rx, ry);
        return path;
    }
    // Round only the chosen corners: a rounded rectangle united with squares on the others.
    path.addRoundedRect(r, rx, ry);
    const std::pair<TCorner, QRectF> squares[] = {
        {TCorner::TopLeft, QRectF(r.left(), r.top(), rx, ry)},
        {TCorner::TopRight, QRectF(r.right() - rx, r.top(), rx, ry)},
        {TCorner::BottomLeft, QRectF(r.left(), r.bottom() - ry, rx, ry)},
        {TCorner::BottomRight, QRectF(r.right() - rx, r.bottom() - ry, rx, ry)},
    };
    for (const auto &[corner, square] : squares)
        if (!corners.testFlag(corner)) {
            // Covers the rounded-off corner again with a square one. With only TopLeft chosen, the
            // other three corners are filled this way.
            QPainterPath s;
            s.addRect(square);
            path = path.united(s);
        }
    // Merges the united pieces into one outline, so a stroke shows no inner edges.
    return path.simplified();
}

QPainterPath ArcPath(const TPointF &center, const TPointF &radius, float startAngle, float sweepAngle, bool pie)
{
    const QRectF box(center.X - radius.X, center.Y - radius.Y, 2 * radius.X, 2 * radius.Y);
    QPainterPath path;
    // Qt counts angles anticlockwise; the framework clockwise (y grows downwards).
    if (pie) {
        // A pie starts at the centre, so arcTo adds the first straight side and closing adds the
        // second.
        path.moveTo(center.ToQPointF());
        // Start 0 and sweep 90 are handed over as 0 and -90, which runs from three o'clock down to
        // six o'clock.
        path.arcTo(box, -startAngle, -sweepAngle);
        path.closeSubpath();
    } else {
        // Moves to the arc's start first; otherwise arcTo would draw a line to it from the path's
        // origin.
        path.arcMoveTo(box, -startAngle);
        path.arcTo(box, -startAngle, -sweepAngle);
    }
    return path;
}

} // namespace

void TCanvas::DrawRect(const TRectF &rect, float xRadius, float yRadius, TCorners corners, float opacity)
{
    StrokePath(RectPath(rect, xRadius, yRadius, corners), opacity);
}

void TCanvas::FillRect(const TRectF &rect, float xRadius, float yRadius, TCorners corners, float opacity)
{
    FillShape(RectPath(rect, xRadius, yRadius, corners), opacity);
}

void TCanvas::DrawEllipse(const TRectF &rect, float opacity)
{
    QPainterPath path;
    path.addEllipse(rect.ToQRectF());
    StrokePath(path, opacity);
}

void TCanvas::FillEllipse(const TRectF &rect, float opacity)
{
    QPainterPath path;
    path.addEllipse(rect.ToQRectF());
    FillShape(path, opacity);
}

void TCanvas::DrawArc(const TPointF &center, const TPointF &radius, float startAngle, float sweepAngle, float opacity)
{
    StrokePath(ArcPath(center, radius, startAngle, sweepAngle, false), opacity);
}

void TCanvas::FillArc(const TPointF &center, const TPointF &radius, float startAngle, float sweepAngle, float opacity)
{
    FillShape(ArcPath(center, radius, startAngle, sweepAngle, true), opacity);
}

void TCanvas::DrawPath(TPathData *path, float opacity)
{
    if (path)
        StrokePath(path->Path(), opacity);
}

void TCanvas::FillPath(TPathData *path, float opacity)
{
    if (path)
        FillShape(path->Path(), opacity);
}

void TCanvas::DrawBitmap(TBitmap *bitmap, const TRectF &source, const TRectF &dest, float opacity, bool highSpeed)
{
    if (!bitmap || bitmap->IsEmpty())
        return;
    if (QPainter *p = Begin(opacity)) {
        // The hint is set inside Begin and End, so it lasts for this picture only. High speed
        // gives up smoothing when scaling.
        p->setRenderHint(QPainter::SmoothPixmapTransform, !highSpeed);
        p->drawImage(dest.ToQRectF(), bitmap->Image(), source.ToQRectF());
        End();
    }
}

void TCanvas::FillText(const TRectF &ARect, const QString &AText, bool WordWrap, float AOpacity, TFillTextFlags Flags,
                       TTextAlign ATextAlign, TTextAlign AVTextAlign)
{
    if (QPainter *p = Begin(AOpacity)) {
        // Text takes just the colour of the fill, not its pattern or picture.
        DrawTextIn(*p, ARect.ToQRectF(), AText, m_font->ToQFont(), m_fill->GetColor(), ATextAlign, AVTextAlign, WordWrap,
                   false, Flags.testFlag(TFillTextFlag::ftRightToLeft));
        End();
    }
}

float TCanvas::TextWidth(const QString &text) const
{
    // Measured from the font alone, so it works outside a scene as well.
    return float(QFontMetricsF(m_font->ToQFont()).horizontalAdvance(text));
}

float TCanvas::TextHeight(const QString &text) const
{
    // An empty text has an empty bounding box; the sample letters give it a usable height instead.
    return float(QFontMetricsF(m_font->ToQFont()).boundingRect(text.isEmpty() ? QStringLiteral("Wg") : text).height());
}
