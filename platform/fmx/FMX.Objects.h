#pragma once
// Shapes and plain text: TShape, TRectangle, TCircle, TText.

#include "FMX.Controls.h"

// A control filled with Fill and outlined with Stroke; the outline stays inside the bounds.
class TShape : public TControl {
    Q_OBJECT
    Q_PROPERTY(TBrush *Fill READ Fill)
    Q_PROPERTY(TStrokeBrush *Stroke READ Stroke)

public:
    explicit TShape(TComponent *owner = nullptr);
    ~TShape() override;

    TBrush *Fill() const { return m_fill; }
    TStrokeBrush *Stroke() const { return m_stroke; }

protected:
    // The bounds less half the stroke, where the outline runs.
    QRectF ShapeRect() const;

private:
    TBrush *m_fill;
    TStrokeBrush *m_stroke;
};

class TRectangle : public TShape {
    Q_OBJECT
    Q_PROPERTY(float XRadius READ GetXRadius WRITE SetXRadius)
    Q_PROPERTY(float YRadius READ GetYRadius WRITE SetYRadius)
    Q_PROPERTY(Fmx::TCorners Corners READ GetCorners WRITE SetCorners)
    Q_PROPERTY(Fmx::TSides Sides READ GetSides WRITE SetSides)

public:
    explicit TRectangle(TComponent *owner = nullptr);

    float GetXRadius() const { return m_xRadius; }
    void SetXRadius(float r);
    float GetYRadius() const { return m_yRadius; }
    void SetYRadius(float r);
    TCorners GetCorners() const { return m_corners; }
    void SetCorners(TCorners corners);
    TSides GetSides() const { return m_sides; }
    void SetSides(TSides sides);

protected:
    void Paint(QPainter &painter) override;

private:
    float m_xRadius = 0;
    float m_yRadius = 0;
    TCorners m_corners = TCorner::TopLeft | TCorner::TopRight | TCorner::BottomLeft | TCorner::BottomRight;
    TSides m_sides = TSide::Top | TSide::Left | TSide::Bottom | TSide::Right;
};

// A circle as large as the smaller side, centred.
class TCircle : public TShape {
    Q_OBJECT

public:
    explicit TCircle(TComponent *owner = nullptr);

protected:
    void Paint(QPainter &painter) override;
};

// A text drawn centred in its bounds (by default).
class TText : public TTextControl {
    Q_OBJECT

public:
    explicit TText(TComponent *owner = nullptr);
};
