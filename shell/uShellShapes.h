#pragma once
// Two small drawing controls of the shell's overlays: an arc of a circle and a spinning
// activity indicator.

#include "FMX.Objects.h"

// An arc of the circle inscribed in the bounds, from StartAngle to EndAngle (degrees,
// clockwise from three o'clock), outlined with Stroke.
class TArcShape : public TShape {
    Q_OBJECT

public:
    explicit TArcShape(TComponent *owner = nullptr);

    float StartAngle() const { return m_start; }
    float EndAngle() const { return m_end; }
    void SetAngles(float start, float end);

protected:
    void Paint(QPainter &painter) override;

private:
    float m_start = 0;
    float m_end = 90;
};

// A quarter arc that turns once every second while the control is shown.
class TActivityIndicator : public TControl {
    Q_OBJECT

public:
    explicit TActivityIndicator(TComponent *owner = nullptr);

protected:
    void Paint(QPainter &painter) override;
};

// Turns a control round and round: RotationAngle from 0 to 360 every APeriod seconds, looping.
void StartSpinning(TControl *AControl, float APeriod);
