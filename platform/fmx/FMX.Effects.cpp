/*
 * Keeps a Qt effect on the parent control's item in step with the settings. A change removes the
 * installed effect and builds a fresh one through CreateQtEffect, and a new parent takes the same
 * path.
 */
#include "FMX.Effects.h"

#include <QGraphicsDropShadowEffect>
#include <QGraphicsItem>
#include <QtMath>

TEffect::~TEffect()
{
    Detach();
}

void TEffect::SetEnabled(bool enabled)
{
    if (enabled == m_enabled)
        return;
    m_enabled = enabled;
    EffectChanged();
}

void TEffect::Detach()
{
    auto *control = qobject_cast<TControl *>(Parent());
    // Another effect set on this item has already deleted ours, so m_installed may dangle: it is
    // only compared, never dereferenced.
    if (m_installed && control && control->Item()->graphicsEffect() == m_installed)
        control->Item()->setGraphicsEffect(nullptr); // deletes it
    m_installed = nullptr;
}

void TEffect::EffectChanged()
{
    Detach();
    auto *control = qobject_cast<TControl *>(Parent());
    if (!control || !m_enabled || IsDestroying())
        return;
    m_installed = CreateQtEffect();
    control->Item()->setGraphicsEffect(m_installed);
}

void TEffect::ParentChanged()
{
    EffectChanged();
}

void TEffect::LeavingParent()
{
    Detach();
}

QGraphicsEffect *TShadowEffect::CreateQtEffect() const
{
    auto *shadow = new QGraphicsDropShadowEffect;
    const qreal angle = qDegreesToRadians(m_direction);
    // Scene y grows downwards: distance 3 at 45 degrees gives about (2.12, 2.12), below and to the
    // right.
    shadow->setOffset(m_distance * std::cos(angle), m_distance * std::sin(angle));
    shadow->setBlurRadius(4 + m_softness * 20); // softness 0..1 spreads the edge over 4..24 units
    QColor color = AlphaColorToQColor(m_color);
    // Opacity scales the colour's own alpha: 0.5 at opacity 0.6 gives 0.3.
    color.setAlphaF(color.alphaF() * m_opacity);
    shadow->setColor(color);
    return shadow;
}
