#pragma once
// Effects: a child object that changes how its parent control is drawn. A control shows one
// effect at a time (the last enabled one added).

#include "FMX.Controls.h"

class QGraphicsEffect;

class TEffect : public TFmxObject {
    Q_OBJECT
    Q_PROPERTY(bool Enabled READ GetEnabled WRITE SetEnabled)

public:
    explicit TEffect(TComponent *owner = nullptr) : TFmxObject(owner) {}
    ~TEffect() override;

    bool GetEnabled() const { return m_enabled; }
    void SetEnabled(bool enabled);

protected:
    // A new Qt effect with the current settings.
    virtual QGraphicsEffect *CreateQtEffect() const = 0;
    // The settings changed: the parent is drawn again with them.
    void EffectChanged();
    void ParentChanged() override;
    void LeavingParent() override;

private:
    void Detach();

    bool m_enabled = true;
    QGraphicsEffect *m_installed = nullptr; // owned by the parent's item once installed
};

// A soft shadow under the control, Distance away in Direction (degrees, 90 is straight down).
class TShadowEffect : public TEffect {
    Q_OBJECT
    Q_PROPERTY(float Distance READ GetDistance WRITE SetDistance)
    Q_PROPERTY(float Direction READ GetDirection WRITE SetDirection)
    Q_PROPERTY(float Softness READ GetSoftness WRITE SetSoftness)
    Q_PROPERTY(float Opacity READ GetOpacity WRITE SetOpacity)
    Q_PROPERTY(TAlphaColor ShadowColor READ GetShadowColor WRITE SetShadowColor)

public:
    explicit TShadowEffect(TComponent *owner = nullptr) : TEffect(owner) {}

    float GetDistance() const { return m_distance; }
    void SetDistance(float d) { m_distance = d; EffectChanged(); }
    float GetDirection() const { return m_direction; }
    void SetDirection(float d) { m_direction = d; EffectChanged(); }
    float GetSoftness() const { return m_softness; }
    void SetSoftness(float s) { m_softness = std::max(0.0f, s); EffectChanged(); }
    float GetOpacity() const { return m_opacity; }
    void SetOpacity(float o) { m_opacity = std::clamp(o, 0.0f, 1.0f); EffectChanged(); }
    TAlphaColor GetShadowColor() const { return m_color; }
    void SetShadowColor(TAlphaColor c) { m_color = c; EffectChanged(); }

protected:
    QGraphicsEffect *CreateQtEffect() const override;

private:
    float m_distance = 3;
    float m_direction = 45;
    float m_softness = 0.3f;
    float m_opacity = 0.6f;
    TAlphaColor m_color = TAlphaColors::Black;
};
