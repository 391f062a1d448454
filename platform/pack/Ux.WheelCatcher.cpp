/*
 * Passes a wheel turn to the handler and accepts the event only when the handler used it;
 * otherwise Qt offers it to the items beneath.
 */
#include "Ux.WheelCatcher.h"

#include <QGraphicsSceneWheelEvent>

TUxWheelCatcher::TUxWheelCatcher(TControl &control, THandler handler)
    : QGraphicsItem(control.Item()), m_control(control), m_handler(std::move(handler))
{
    setFlag(ItemHasNoContents);
    setAcceptedMouseButtons(Qt::NoButton);
    setAcceptHoverEvents(false);
}

void TUxWheelCatcher::wheelEvent(QGraphicsSceneWheelEvent *event)
{
    // One vertical notch becomes (0, 120).
    const QPoint angle = event->orientation() == Qt::Horizontal ? QPoint(event->delta(), 0) : QPoint(0, event->delta());
    bool used = false;
    GuardedCall([&] { used = m_handler(event->pos(), angle, event->modifiers()); });
    event->setAccepted(used);
}
