/*
 * Animates a ring of dots with a timer that moves the brightest position on by one dot per tick
 * and repaints. The timer runs only while the indicator is active and has a parent, so changes to
 * either go through UpdateTimer. Stopping keeps the phase, and a restart goes on from there.
 */
#include "Ux.WaitingIndicator.h"

#include "FMX.Graphics.h"

#include <QPainter>

#include <cmath>
#include <numbers>

TUxWaitingIndicator::TUxWaitingIndicator(TComponent *owner) : TControl(owner)
{
    // Twelve steps of 80 ms make a full turn in 960 ms.
    m_timer.setInterval(80);
    QObject::connect(&m_timer, &QTimer::timeout, this, [this] { GuardedCall([this] { Step(); }); });
    SetHitTest(false);
    SetBounds(0, 0, 48, 48);
}

void TUxWaitingIndicator::SetActive(bool active)
{
    if (active == m_active)
        return;
    m_active = active;
    UpdateTimer();
    Repaint();
}

void TUxWaitingIndicator::SetColor(TAlphaColor c)
{
    m_color = c;
    Repaint();
}

void TUxWaitingIndicator::SetInterval(int ms)
{
    m_timer.setInterval(std::max(10, ms));
}

void TUxWaitingIndicator::Step()
{
    m_phase = (m_phase + 1) % DotCount;
    Repaint();
}

void TUxWaitingIndicator::ParentChanged()
{
    TControl::ParentChanged();
    UpdateTimer();
}

void TUxWaitingIndicator::UpdateTimer()
{
    // No turning for an indicator nobody can see: a detached one costs no timer.
    if (m_active && Parent())
        m_timer.start();
    else
        m_timer.stop();
}

void TUxWaitingIndicator::Paint(QPainter &painter)
{
    if (!m_active)
        return;
    painter.setRenderHint(QPainter::Antialiasing);
    const double side = std::min(GetWidth(), GetHeight());
    const double radius = side / 2 * 0.72;
    const double dot = side / 2 * 0.14;
    const QPointF centre(GetWidth() / 2.0, GetHeight() / 2.0);
    QColor ink = AlphaColorToQColor(m_color);
    painter.setPen(Qt::NoPen);
    for (int i = 0; i < DotCount; ++i) {
        // The dots behind the brightest fade out, like a tail.
        const int behind = (m_phase - i + DotCount) % DotCount;
        // The brightest dot has opacity 1, the one six behind it 0.5; the last would get 0.08 and
        // is held at 0.15 so that it stays visible.
        ink.setAlphaF(std::max(0.15, 1.0 - behind / double(DotCount)));
        painter.setBrush(ink);
        // The quarter turn taken off puts dot 0 at the top; since y grows downwards, the dots run
        // clockwise.
        const double angle = 2 * std::numbers::pi * i / DotCount - std::numbers::pi / 2;
        painter.drawEllipse(centre + QPointF(radius * std::cos(angle), radius * std::sin(angle)), dot, dot);
    }
}
