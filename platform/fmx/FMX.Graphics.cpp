/*
 * Turns brush, stroke, font, text and gradient settings into Qt brushes, pens, fonts and painter
 * calls. Each settings object keeps a change callback; nested objects get a lambda that calls
 * their owner's Changed, so an edit to a gradient stop climbs through its gradient and brush to
 * whoever holds the brush. Setters compare before they store, and a value that is already set
 * raises no notification. Painting reads the current fields and builds fresh Qt objects on each
 * call, so nothing has to be invalidated after an edit.
 */
#include "FMX.Graphics.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>

#include <algorithm>
#include <utility>

QColor AlphaColorToQColor(TAlphaColor c)
{
    return QColor(c.R(), c.G(), c.B(), c.A());
}

TAlphaColor QColorToAlphaColor(const QColor &c)
{
    // QColor::rgba packs the channels as 0xAARRGGBB, so opaque black becomes 0xFF000000.
    return TAlphaColor(c.rgba());
}

// ---------------------------------------------------------------------------------------------
// TBrush, TStrokeBrush

TBrush::TBrush(TBrushKind kind, TAlphaColor color, std::function<void()> onChange)
    : m_kind(kind),
      m_color(color),
      m_gradient(NewHeld<TGradient>([this] { Changed(); })),
      m_bitmap(NewHeld<TBrushBitmap>([this] { Changed(); })),
      m_onChange(std::move(onChange))
{
}

TBrush::~TBrush()
{
    // The brush owns both objects, and their callbacks capture this brush, so they must not
    // outlive it.
    delete m_gradient;
    delete m_bitmap;
}

void TBrush::Changed()
{
    if (m_onChange)
        m_onChange();
}

void TBrush::SetKind(TBrushKind kind)
{
    if (kind != m_kind) {
        m_kind = kind;
        Changed();
    }
}

void TBrush::SetColor(TAlphaColor color)
{
    if (color != m_color) {
        m_color = color;
        Changed();
    }
}

bool TBrush::Paints() const
{
    // A kind alone is not enough to paint: a solid colour needs some opacity, a gradient at least
    // one stop and a bitmap fill a picture. Any other kind paints nothing.
    switch (m_kind) {
    case TBrushKind::Solid: return m_color.A() != 0;
    case TBrushKind::Gradient: return m_gradient->Points()->Count() > 0;
    case TBrushKind::Bitmap: return !m_bitmap->Bitmap()->IsEmpty();
    default: return false;
    }
}

QBrush TBrush::ToQBrush() const
{
    // A gradient gives no brush here because its line can't be placed without a box; the overload
    // below takes one.
    return m_kind == TBrushKind::Solid && m_color.A() != 0 ? QBrush(AlphaColorToQColor(m_color)) : QBrush(Qt::NoBrush);
}

QBrush TBrush::ToQBrush(const QRectF &box) const
{
    if (m_kind == TBrushKind::Gradient && Paints())
        return m_gradient->ToQBrush(box);
    return ToQBrush();
}

void TBrush::FillPath(QPainter &painter, const QPainterPath &path, const QRectF &box) const
{
    if (!Paints())
        return;
    // Bitmap fills must branch off here, since ToQBrush(box) yields NoBrush for them and the path
    // would stay unfilled.
    if (m_kind == TBrushKind::Bitmap)
        m_bitmap->FillPath(painter, path, box);
    else
        painter.fillPath(path, ToQBrush(box));
}

void TBrush::Assign(const TPersistent *source)
{
    if (auto *other = dynamic_cast<const TBrush *>(source)) {
        m_kind = other->m_kind;
        m_color = other->m_color;
        // The gradient's Assign ends in its own Changed, which reaches this brush's callback. The
        // holder therefore hears of the copy more than once, the first time before the bitmap has
        // been copied.
        m_gradient->Assign(other->m_gradient);
        m_bitmap->Assign(other->m_bitmap);
        Changed();
        return;
    }
    TPersistent::Assign(source);
}

TStrokeBrush::TStrokeBrush(TBrushKind kind, TAlphaColor color, std::function<void()> onChange)
    : TBrush(kind, color, std::move(onChange))
{
}

void TStrokeBrush::SetThickness(float thickness)
{
    // Negative values become 0, which Paints treats as no outline. With 0.0f as the first
    // argument, std::max also turns NaN into 0.
    thickness = std::max(0.0f, thickness);
    if (thickness != m_thickness) {
        m_thickness = thickness;
        Changed();
    }
}

void TStrokeBrush::SetCap(TStrokeCap cap)
{
    if (cap != m_cap) {
        m_cap = cap;
        Changed();
    }
}

void TStrokeBrush::SetJoin(TStrokeJoin join)
{
    if (join != m_join) {
        m_join = join;
        Changed();
    }
}

void TStrokeBrush::SetDash(TStrokeDash dash)
{
    if (dash != m_dash) {
        m_dash = dash;
        Changed();
    }
}

QPen TStrokeBrush::ToQPen() const
{
    // This calls the stroke's own Paints, which also requires a thickness above 0. Without that
    // check a width of 0 would reach Qt, which draws it as a one-pixel cosmetic line instead of
    // nothing.
    if (!Paints())
        return QPen(Qt::NoPen);
    QPen pen(AlphaColorToQColor(GetColor()));
    pen.setWidthF(m_thickness);
    pen.setCapStyle(m_cap == TStrokeCap::Round ? Qt::RoundCap : Qt::FlatCap);
    // The enum's numeric value is the index, so the entries must stay in the order of TStrokeJoin,
    // and a new join needs an entry here.
    static constexpr Qt::PenJoinStyle joins[] = {Qt::MiterJoin, Qt::RoundJoin, Qt::BevelJoin};
    pen.setJoinStyle(joins[int(m_join)]);
    // Indexed by TStrokeDash in the same way, for values 0 to 5; the sixth value draws a solid
    // line.
    static constexpr Qt::PenStyle dashes[] = {Qt::SolidLine,   Qt::DashLine,       Qt::DotLine,
                                              Qt::DashDotLine, Qt::DashDotDotLine, Qt::SolidLine};
    pen.setStyle(dashes[int(m_dash)]);
    return pen;
}

void TStrokeBrush::Assign(const TPersistent *source)
{
    // The outline fields go first because TBrush::Assign sends the notification, and by then the
    // holder should see them updated. A plain TBrush as source skips this block and still passes
    // on its kind, colour, gradient and bitmap.
    if (auto *other = dynamic_cast<const TStrokeBrush *>(source)) {
        m_thickness = other->m_thickness;
        m_cap = other->m_cap;
        m_join = other->m_join;
        m_dash = other->m_dash;
    }
    TBrush::Assign(source);
}

// ---------------------------------------------------------------------------------------------
// TFont

QString TFont::DefaultFamily()
{
    return QStringLiteral("Segoe UI");
}

TFont::TFont(std::function<void()> onChange) : m_family(DefaultFamily()), m_onChange(std::move(onChange)) {}

void TFont::Changed()
{
    if (m_onChange)
        m_onChange();
}

void TFont::SetFamily(const QString &family)
{
    if (family != m_family) {
        m_family = family;
        Changed();
    }
}

void TFont::SetSize(float size)
{
    // Zero, negative and NaN sizes fail the first test and leave the font as it was.
    if (size > 0 && size != m_size) {
        m_size = size;
        Changed();
    }
}

void TFont::SetStyle(TFontStyles style)
{
    if (style != m_style) {
        m_style = style;
        Changed();
    }
}

void TFont::SetWeight(int weight)
{
    // Zero or less is stored as 0, meaning no explicit weight; the rest is forced into range, so
    // 50 becomes 100 and 950 becomes 900.
    weight = weight <= 0 ? 0 : std::clamp(weight, 100, 900);
    if (weight != m_weight) {
        m_weight = weight;
        Changed();
    }
}

QFont TFont::ToQFont() const
{
    QFont f(m_family);
    // Qt takes whole pixels above zero: 12.4 gives 12, and 0.3 would round to 0 but is raised to
    // 1.
    f.setPixelSize(std::max(1, qRound(m_size)));
    f.setBold(m_style.testFlag(TFontStyle::fsBold));
    // Must follow setBold, which sets the weight itself and would overwrite an explicit one.
    if (m_weight > 0)
        f.setWeight(QFont::Weight(m_weight));
    f.setItalic(m_style.testFlag(TFontStyle::fsItalic));
    f.setUnderline(m_style.testFlag(TFontStyle::fsUnderline));
    f.setStrikeOut(m_style.testFlag(TFontStyle::fsStrikeOut));
    return f;
}

void TFont::Assign(const TPersistent *source)
{
    if (auto *other = dynamic_cast<const TFont *>(source)) {
        m_family = other->m_family;
        m_size = other->m_size;
        m_style = other->m_style;
        m_weight = other->m_weight;
        Changed();
        return;
    }
    TPersistent::Assign(source);
}

// ---------------------------------------------------------------------------------------------
// TTextSettings

TTextSettings::TTextSettings(std::function<void()> onChange)
    : m_font(NewHeld<TFont>([this] { Changed(); })), m_onChange(std::move(onChange))
{
}

TTextSettings::~TTextSettings()
{
    delete m_font;
}

void TTextSettings::Changed()
{
    if (m_onChange)
        m_onChange();
}

// Stores the value and reports whether it differed, so callers notify on real changes. The
// gradient classes below use it too.
template <typename T>
static bool Store(T &field, const T &value)
{
    if (field == value)
        return false;
    field = value;
    return true;
}

void TTextSettings::SetFontColor(TAlphaColor c)
{
    if (Store(m_fontColor, c))
        Changed();
}

void TTextSettings::SetHorzAlign(TTextAlign a)
{
    if (Store(m_horzAlign, a))
        Changed();
}

void TTextSettings::SetVertAlign(TTextAlign a)
{
    if (Store(m_vertAlign, a))
        Changed();
}

void TTextSettings::SetWordWrap(bool w)
{
    if (Store(m_wordWrap, w))
        Changed();
}

void TTextSettings::SetTrimming(TTextTrimming t)
{
    if (Store(m_trimming, t))
        Changed();
}

void TTextSettings::Assign(const TPersistent *source)
{
    if (auto *other = dynamic_cast<const TTextSettings *>(source)) {
        // This already notifies through the font's callback, while the fields below still hold
        // their old values; the final Changed covers the complete copy.
        m_font->Assign(other->m_font);
        m_fontColor = other->m_fontColor;
        m_horzAlign = other->m_horzAlign;
        m_vertAlign = other->m_vertAlign;
        m_wordWrap = other->m_wordWrap;
        m_trimming = other->m_trimming;
        Changed();
        return;
    }
    TPersistent::Assign(source);
}

namespace {

// Both tables are indexed by the enum value: 0 is centred, 1 the left or top edge, 2 the right or
// bottom edge.
Qt::Alignment ToQtAlign(TTextAlign horz, TTextAlign vert)
{
    static constexpr Qt::AlignmentFlag h[] = {Qt::AlignHCenter, Qt::AlignLeft, Qt::AlignRight};
    static constexpr Qt::AlignmentFlag v[] = {Qt::AlignVCenter, Qt::AlignTop, Qt::AlignBottom};
    return h[int(horz)] | v[int(vert)];
}

} // namespace

void TTextSettings::DrawText(QPainter &painter, const QRectF &rect, const QString &text) const
{
    // Every trimming mode other than None has the same effect, an ellipsis at the end of the text.
    // The direction is left at its default, left to right.
    DrawTextIn(painter, rect, text, m_font->ToQFont(), m_fontColor, m_horzAlign, m_vertAlign, m_wordWrap,
               m_trimming != TTextTrimming::None);
}

// The painter keeps the font and pen set here after the call; the layout direction is put back.
void DrawTextIn(QPainter &painter, const QRectF &rect, const QString &text, const QFont &font, TAlphaColor color,
                TTextAlign horz, TTextAlign vert, bool wordWrap, bool trim, bool rightToLeft)
{
    if (text.isEmpty() || color.A() == 0)
        return;
    painter.setFont(font);
    painter.setPen(AlphaColorToQColor(color));
    // Leading and trailing follow the direction (Qt's left and right alignments do, unless
    // absolute).
    const Qt::LayoutDirection direction = painter.layoutDirection();
    painter.setLayoutDirection(rightToLeft ? Qt::RightToLeft : Qt::LeftToRight);
    // The destructor resets the direction on every way out of the function, including an
    // exception.
    const struct Restore {
        QPainter &p;
        Qt::LayoutDirection d;
        ~Restore() { p.setLayoutDirection(d); }
    } restore{painter, direction};
    int flags = int(ToQtAlign(horz, vert));
    QString shown = text;
    // Wrapping takes precedence: wrapped text is never shortened, even when trim is set.
    if (wordWrap) {
        flags |= Qt::TextWordWrap;
    } else if (trim) {
        const QFontMetricsF metrics(font);
        shown = metrics.elidedText(text, Qt::ElideRight, rect.width());
    }
    painter.drawText(rect, flags, shown);
}

// ---------------------------------------------------------------------------------------------
// TGradientPoint, TGradientPoints, TGradient

void TGradientPoint::SetColor(TAlphaColor c)
{
    // Store runs before the callback is tested, so the colour is kept even when nobody listens.
    if (Store(m_color, c) && m_onChange)
        m_onChange();
}

void TGradientPoint::SetOffset(float offset)
{
    // Clamping comes before the comparison, so setting 1.7 on a stop already at 1 counts as no
    // change.
    if (Store(m_offset, std::clamp(offset, 0.0f, 1.0f)) && m_onChange)
        m_onChange();
}

TGradientPoint *TGradientPoints::GetPoint(int index) const
{
    if (index < 0 || index >= Count())
        throw EListError(QStringLiteral("List index out of bounds (%1)").arg(index));
    return m_points[std::size_t(index)].get();
}

TGradientPoint *TGradientPoints::Add(TAlphaColor color, float offset)
{
    // The stop gets a copy of the list's callback, so later edits to it are reported as well.
    // Stops are held by pointer, so the one returned stays valid while the list grows, until it is
    // deleted, cleared or replaced by Assign.
    m_points.push_back(MakeHeld<TGradientPoint>(color, std::clamp(offset, 0.0f, 1.0f), m_onChange));
    if (m_onChange)
        m_onChange();
    return m_points.back().get();
}

void TGradientPoints::Delete(int index)
{
    // Throws before anything is erased, so a bad index leaves the list intact.
    GetPoint(index); // the bounds check
    m_points.erase(m_points.begin() + index);
    if (m_onChange)
        m_onChange();
}

void TGradientPoints::Clear()
{
    m_points.clear();
    if (m_onChange)
        m_onChange();
}

void TGradientPoints::Assign(const TPersistent *source)
{
    if (auto *other = dynamic_cast<const TGradientPoints *>(source)) {
        m_points.clear();
        // Copies are built with this list's callback, not the source's, so edits to them notify
        // the right holder.
        for (const auto &p : other->m_points)
            m_points.push_back(MakeHeld<TGradientPoint>(p->GetColor(), p->GetOffset(), m_onChange));
        if (m_onChange)
            m_onChange();
        return;
    }
    TPersistent::Assign(source);
}

TGradient::TGradient(std::function<void()> onChange)
    : m_points(NewHeld<TGradientPoints>([this] { Changed(); })),
      m_start(NewHeld<TPosition>(QPointF(0, 0), [this] { Changed(); })),
      m_stop(NewHeld<TPosition>(QPointF(0, 1), [this] { Changed(); })),
      m_onChange(std::move(onChange))
{
    // Adding the two default stops would call the holder back in the middle of construction.
    // TBrush creates its gradient before its own m_onChange member exists, so its Changed must not
    // run yet; the callback is set aside and restored afterwards.
    auto keep = std::exchange(m_onChange, {});
    m_points->Add(TAlphaColors::Black, 0);
    m_points->Add(TAlphaColors::White, 1);
    m_onChange = std::move(keep);
}

TGradient::~TGradient()
{
    delete m_points;
    delete m_start;
    delete m_stop;
}

void TGradient::Changed()
{
    if (m_onChange)
        m_onChange();
}

void TGradient::SetStyle(TGradientStyle style)
{
    if (Store(m_style, style))
        Changed();
}

TAlphaColor TGradient::GetColor() const
{
    return m_points->Count() > 0 ? m_points->GetPoint(0)->GetColor() : TAlphaColors::Null;
}

void TGradient::SetColor(TAlphaColor c)
{
    // An empty list gets a first stop at offset 0. First and last mean list order here, not offset
    // order.
    if (m_points->Count() == 0)
        m_points->Add(c, 0);
    else
        m_points->GetPoint(0)->SetColor(c);
}

TAlphaColor TGradient::GetColor1() const
{
    return m_points->Count() > 0 ? m_points->GetPoint(m_points->Count() - 1)->GetColor() : TAlphaColors::Null;
}

void TGradient::SetColor1(TAlphaColor c)
{
    // With a single stop a second is added at offset 1, so the start colour is not overwritten. On
    // an empty list the added stop is both first and last.
    if (m_points->Count() < 2)
        m_points->Add(c, 1);
    else
        m_points->GetPoint(m_points->Count() - 1)->SetColor(c);
}

QBrush TGradient::ToQBrush(const QRectF &box) const
{
    QGradientStops stops;
    for (int i = 0; i < m_points->Count(); ++i) {
        const TGradientPoint *p = m_points->GetPoint(i);
        stops.append({p->GetOffset(), AlphaColorToQColor(p->GetColor())});
    }
    // Stops may have been added in any order, while Qt expects them ascending. The stable sort
    // keeps stops that share an offset in list order.
    std::stable_sort(stops.begin(), stops.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    // Maps fractions to the box: for a box at (10, 20) sized 100 x 50, the default start (0, 0)
    // gives (10, 20) and the default stop (0, 1) gives (10, 70), a gradient from top to bottom.
    auto at = [&](QPointF f) { return QPointF(box.left() + f.x() * box.width(), box.top() + f.y() * box.height()); };
    if (m_style == TGradientStyle::Radial) {
        // The start and stop positions play no part here. The radius is half the longer side, 50
        // for a 100 x 50 box, so the spread is a circle even in an oblong box.
        QRadialGradient g(box.center(), std::max(box.width(), box.height()) / 2);
        g.setStops(stops);
        return QBrush(g);
    }
    QLinearGradient g(at(m_start->Point()), at(m_stop->Point()));
    g.setStops(stops);
    return QBrush(g);
}

void TGradient::Assign(const TPersistent *source)
{
    if (auto *other = dynamic_cast<const TGradient *>(source)) {
        // Silences the notifications of the nested copies, so the holder hears once, after style,
        // stops and positions all match the source.
        auto keep = std::exchange(m_onChange, {});
        m_style = other->m_style;
        m_points->Assign(other->m_points);
        m_start->SetPoint(other->m_start->Point());
        m_stop->SetPoint(other->m_stop->Point());
        m_onChange = std::move(keep);
        Changed();
        return;
    }
    TPersistent::Assign(source);
}
