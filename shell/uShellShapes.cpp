/*
 * Draws the stroked arc and the two-tone activity ring, and turns controls with a looping rotation
 * animation. Painting always uses fixed angles; the movement comes from rotating the whole
 * control.
 */
#include "uShellShapes.h"

#include "FMX.Ani.h"

#include <QPainter>

TArcShape::TArcShape(TComponent *owner) : TShape(owner)
{
    Fill()->SetKind(TBrushKind::None);
}

void TArcShape::SetAngles(float start, float end)
{
    m_start = start;
    m_end = end;
    Repaint();
}

void TArcShape::Paint(QPainter &painter)
{
    if (!Stroke()->Paints())
        return;
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = ShapeRect();
    // The shorter side sets the diameter, so the arc stays circular: a 40 by 32 box gives a 32
    // circle starting 4 in from the left.
    const qreal side = std::min(box.width(), box.height());
    const QRectF circle(box.center().x() - side / 2, box.center().y() - side / 2, side, side);
    QPen pen = Stroke()->ToQPen();
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    // Qt counts sixteenths of a degree counter-clockwise; ours run clockwise.
    painter.drawArc(circle, int(-m_start * 16), int(-(m_end - m_start) * 16));
}

TActivityIndicator::TActivityIndicator(TComponent *owner) : TControl(owner)
{
    SetHitTest(false);
    SetBounds(0, 0, 28, 28);
    StartSpinning(this, 1.0f);
}

void TActivityIndicator::Paint(QPainter &painter)
{
    painter.setRenderHint(QPainter::Antialiasing);
    // Half of the 3-wide pen falls outside the circle, so 2.5 leaves 1 clear at the edge.
    const qreal inset = 2.5;
    const QRectF circle = LocalRect().adjusted(inset, inset, -inset, -inset);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(QColor(0xDB, 0xEA, 0xFE), 3));
    painter.drawEllipse(circle);
    QPen pen(QColor(0x1D, 0x4E, 0xD8), 3);
    pen.setCapStyle(Qt::RoundCap);
    painter.setPen(pen);
    // Starts at twelve o'clock; the negative span runs 100 degrees clockwise.
    painter.drawArc(circle, 90 * 16, -100 * 16);
}

void StartSpinning(TControl *AControl, float APeriod)
{
    auto *spin = new TFloatAnimation(AControl);
    // The animation acts on its parent, so this must precede Start.
    spin->SetParent(AControl);
    spin->SetPropertyName(QStringLiteral("RotationAngle"));
    spin->SetStartValue(0);
    spin->SetStopValue(360);
    spin->SetDuration(APeriod);
    spin->SetLoop(true);
    spin->Start();
}
