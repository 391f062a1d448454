#pragma once
// Geometry records that scripts see as values: TPointF, TRectF and TPoint3D. They are
// gadgets, so the engine's record support reads their fields (properties), methods and
// constructors (a script's TRectF.Create(L, T, R, B) reaches the one of that many arguments).

#include <QMetaType>
#include <QObject>
#include <QPointF>
#include <QRectF>

#include <cmath>

struct TPointF {
    Q_GADGET
    Q_PROPERTY(float X MEMBER X)
    Q_PROPERTY(float Y MEMBER Y)

public:
    float X = 0;
    float Y = 0;

    constexpr TPointF() = default;
    Q_INVOKABLE TPointF(float X, float Y) : X(X), Y(Y) {}
    explicit TPointF(QPointF p) : X(float(p.x())), Y(float(p.y())) {}
    QPointF ToQPointF() const { return QPointF(X, Y); }

    Q_INVOKABLE float Length() const { return std::hypot(X, Y); }
    Q_INVOKABLE float Distance(const TPointF &other) const { return std::hypot(X - other.X, Y - other.Y); }
    Q_INVOKABLE bool IsZero() const { return X == 0 && Y == 0; }
    Q_INVOKABLE void Offset(float dx, float dy) { X += dx; Y += dy; }

    TPointF operator+(const TPointF &o) const { return {X + o.X, Y + o.Y}; }
    TPointF operator-(const TPointF &o) const { return {X - o.X, Y - o.Y}; }
    bool operator==(const TPointF &) const = default;
};

// A rectangle by its edges; Width and Height move the right and bottom edges.
struct TRectF {
    Q_GADGET
    Q_PROPERTY(float Left MEMBER Left)
    Q_PROPERTY(float Top MEMBER Top)
    Q_PROPERTY(float Right MEMBER Right)
    Q_PROPERTY(float Bottom MEMBER Bottom)
    Q_PROPERTY(float Width READ Width WRITE SetWidth)
    Q_PROPERTY(float Height READ Height WRITE SetHeight)

public:
    float Left = 0;
    float Top = 0;
    float Right = 0;
    float Bottom = 0;

    constexpr TRectF() = default;
    Q_INVOKABLE TRectF(float Left, float Top, float Right, float Bottom)
        : Left(Left), Top(Top), Right(Right), Bottom(Bottom) {}
    // At Origin, Width by Height.
    Q_INVOKABLE TRectF(const TPointF &Origin, float Width, float Height)
        : Left(Origin.X), Top(Origin.Y), Right(Origin.X + Width), Bottom(Origin.Y + Height) {}
    // Between two corners, as given (no swapping: Right may lie left of Left).
    Q_INVOKABLE TRectF(const TPointF &P1, const TPointF &P2) : Left(P1.X), Top(P1.Y), Right(P2.X), Bottom(P2.Y) {}
    explicit TRectF(const QRectF &r)
        : Left(float(r.left())), Top(float(r.top())), Right(float(r.right())), Bottom(float(r.bottom())) {}
    QRectF ToQRectF() const { return QRectF(QPointF(Left, Top), QPointF(Right, Bottom)); }

    float Width() const { return Right - Left; }
    float Height() const { return Bottom - Top; }
    void SetWidth(float w) { Right = Left + w; }
    void SetHeight(float h) { Bottom = Top + h; }

    Q_INVOKABLE bool IsEmpty() const { return Right <= Left || Bottom <= Top; }
    Q_INVOKABLE bool Contains(const TPointF &p) const { return p.X >= Left && p.X < Right && p.Y >= Top && p.Y < Bottom; }
    Q_INVOKABLE bool IntersectsWith(const TRectF &r) const
    {
        return Left < r.Right && r.Left < Right && Top < r.Bottom && r.Top < Bottom;
    }
    Q_INVOKABLE TPointF CenterPoint() const { return {(Left + Right) / 2, (Top + Bottom) / 2}; }
    Q_INVOKABLE void Offset(float dx, float dy) { Left += dx; Right += dx; Top += dy; Bottom += dy; }
    Q_INVOKABLE void Inflate(float dx, float dy) { Left -= dx; Right += dx; Top -= dy; Bottom += dy; }

    bool operator==(const TRectF &) const = default;
};

struct TPoint3D {
    Q_GADGET
    Q_PROPERTY(float X MEMBER X)
    Q_PROPERTY(float Y MEMBER Y)
    Q_PROPERTY(float Z MEMBER Z)

public:
    float X = 0;
    float Y = 0;
    float Z = 0;

    constexpr TPoint3D() = default;
    constexpr TPoint3D(float x, float y, float z) : X(x), Y(y), Z(z) {}
    Q_INVOKABLE float Length() const { return std::sqrt(X * X + Y * Y + Z * Z); }
    bool operator==(const TPoint3D &) const = default;
};

Q_DECLARE_METATYPE(TPointF)
Q_DECLARE_METATYPE(TRectF)
Q_DECLARE_METATYPE(TPoint3D)
