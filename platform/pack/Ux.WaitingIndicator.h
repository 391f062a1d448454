#pragma once
// TUxWaitingIndicator: a turning ring of dots that shows work is under way.
//
// It turns only while Active and visible; an inactive indicator draws nothing, so a form can
// keep one in place and switch it on around long work.

#include "FMX.Controls.h"

#include <QTimer>

class TUxWaitingIndicator : public TControl {
    Q_OBJECT
    Q_PROPERTY(bool Active READ Active WRITE SetActive)
    Q_PROPERTY(TAlphaColor Color READ Color WRITE SetColor)
    Q_PROPERTY(int Interval READ Interval WRITE SetInterval)

public:
    static constexpr int DotCount = 12;

    explicit TUxWaitingIndicator(TComponent *owner = nullptr);

    bool Active() const { return m_active; }
    void SetActive(bool active);
    TAlphaColor Color() const { return m_color; }
    void SetColor(TAlphaColor c);
    // Milliseconds per step of the turn.
    int Interval() const { return m_timer.interval(); }
    void SetInterval(int ms);
    // The dot drawn brightest (advances one per step); tests drive it with Step.
    int Phase() const { return m_phase; }
    void Step();
    bool IsTurning() const { return m_timer.isActive(); }

protected:
    void Paint(QPainter &painter) override;
    void ParentChanged() override;

private:
    void UpdateTimer();

    QTimer m_timer;
    bool m_active = false;
    int m_phase = 0;
    TAlphaColor m_color{0xFF606060};
};
