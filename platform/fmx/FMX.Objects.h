#pragma once
// Shapes, pictures and plain text: TShape, TRectangle, TCircle, TPath, TText, TImage, TPaintBox.

#include "FMX.Controls.h"
#include "FMX.MultiResBitmap.h"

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
    Q_PROPERTY(Fmx::TCornerType CornerType READ GetCornerType WRITE SetCornerType)
    Q_PROPERTY(Fmx::TSides Sides READ GetSides WRITE SetSides)

public:
    explicit TRectangle(TComponent *owner = nullptr);

    float GetXRadius() const { return m_xRadius; }
    void SetXRadius(float r);
    float GetYRadius() const { return m_yRadius; }
    void SetYRadius(float r);
    TCorners GetCorners() const { return m_corners; }
    void SetCorners(TCorners corners);
    TCornerType GetCornerType() const { return m_cornerType; }
    void SetCornerType(TCornerType type);
    TSides GetSides() const { return m_sides; }
    void SetSides(TSides sides);

protected:
    void Paint(QPainter &painter) override;

private:
    float m_xRadius = 0;
    float m_yRadius = 0;
    TCorners m_corners = TCorner::TopLeft | TCorner::TopRight | TCorner::BottomLeft | TCorner::BottomRight;
    TCornerType m_cornerType = TCornerType::Round;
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

// An ellipse filling the bounds.
class TEllipse : public TShape {
    Q_OBJECT

public:
    explicit TEllipse(TComponent *owner = nullptr);

protected:
    void Paint(QPainter &painter) override;
};

// A text drawn centred in its bounds (by default).
class TText : public TTextControl {
    Q_OBJECT

public:
    explicit TText(TComponent *owner = nullptr);
};

// A figure given by path data, fitted into the bounds as WrapMode says.
class TPath : public TShape {
    Q_OBJECT
    Q_PROPERTY(TPathData *Data READ Data)
    Q_PROPERTY(Fmx::TPathWrapMode WrapMode READ GetWrapMode WRITE SetWrapMode)

public:
    explicit TPath(TComponent *owner = nullptr);
    ~TPath() override;

    TPathData *Data() const { return m_data; }
    TPathWrapMode GetWrapMode() const { return m_wrapMode; }
    void SetWrapMode(TPathWrapMode mode);
    // The figure as drawn, in local coordinates.
    QPainterPath ShapePath() const;

protected:
    void Paint(QPainter &painter) override;

private:
    TPathData *m_data;
    TPathWrapMode m_wrapMode = TPathWrapMode::Stretch;
};

// A picture. Bitmap is the picture of scale 1 in MultiResBitmap; the densest one available is
// drawn.
//
// With BitmapMargins (in the picture's own units) the picture is drawn in nine parts: its
// corners keep their size, its edges stretch along their side and its middle stretches both
// ways, over the area MarginWrapMode gives: the whole control (Stretch, the default; Tile repeats
// the edges and the middle instead of stretching them), the picture's own size at the top left
// (Original) or centred (Center), or the largest area of the picture's proportions that fits,
// centred (Fit; Place never enlarges). WrapMode then does not apply.
class TImage : public TControl {
    Q_OBJECT
    Q_PROPERTY(TBitmap *Bitmap READ Bitmap WRITE SetBitmap)
    Q_PROPERTY(TMultiResBitmap *MultiResBitmap READ MultiResBitmap)
    Q_PROPERTY(Fmx::TImageWrapMode WrapMode READ GetWrapMode WRITE SetWrapMode)
    Q_PROPERTY(TBounds *BitmapMargins READ BitmapMargins)
    Q_PROPERTY(Fmx::TImageWrapMode MarginWrapMode READ GetMarginWrapMode WRITE SetMarginWrapMode)
    Q_PROPERTY(bool DisableInterpolation READ GetDisableInterpolation WRITE SetDisableInterpolation)

public:
    explicit TImage(TComponent *owner = nullptr);
    ~TImage() override;

    TBitmap *Bitmap() const;
    void SetBitmap(TBitmap *bitmap);
    TMultiResBitmap *MultiResBitmap() const { return m_multiRes; }
    TImageWrapMode GetWrapMode() const { return m_wrapMode; }
    void SetWrapMode(TImageWrapMode mode);
    TBounds *BitmapMargins() const { return m_bitmapMargins; }
    TImageWrapMode GetMarginWrapMode() const { return m_marginWrapMode; }
    void SetMarginWrapMode(TImageWrapMode mode);
    bool GetDisableInterpolation() const { return m_disableInterpolation; }
    void SetDisableInterpolation(bool v);

    // Where a picture of size natural goes in bounds under mode (Tile answers the first tile).
    static QRectF PlaceImage(TImageWrapMode mode, QSizeF natural, const QRectF &bounds);

protected:
    void Paint(QPainter &painter) override;

private:
    // Draws image (natural: its size in the layer's units) in nine parts, as described above.
    void PaintWithMargins(QPainter &painter, const QImage &image, QSizeF natural, float scale) const;

    TMultiResBitmap *m_multiRes;
    TBounds *m_bitmapMargins;
    TImageWrapMode m_marginWrapMode = TImageWrapMode::Stretch;
    TImageWrapMode m_wrapMode = TImageWrapMode::Fit;
    bool m_disableInterpolation = false;
};

// A surface scripts draw on in OnPaint.
class TPaintBox : public TControl {
    Q_OBJECT

public:
    explicit TPaintBox(TComponent *owner = nullptr);
};
