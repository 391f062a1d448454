#pragma once
// Brings the mouse wheel to a control of the pack (the layer's controls do not take it): an
// invisible item over the control that takes wheel events only, so presses, moves and hovers
// still reach the control below.

#include "FMX.Controls.h"

#include <QGraphicsItem>

#include <functional>

class TUxWheelCatcher : public QGraphicsItem {
public:
    // Returns true when it used the turn; angle is in eighths of a degree (120 a notch).
    using THandler = std::function<bool(QPointF at, QPoint angle, Qt::KeyboardModifiers modifiers)>;

    TUxWheelCatcher(TControl &control, THandler handler);
    // The control's size changed.
    void Resized() { prepareGeometryChange(); }

    QRectF boundingRect() const override { return m_control.LocalRect(); }
    void paint(QPainter *, const QStyleOptionGraphicsItem *, QWidget *) override {}

protected:
    void wheelEvent(QGraphicsSceneWheelEvent *event) override;

private:
    TControl &m_control;
    THandler m_handler;
};
