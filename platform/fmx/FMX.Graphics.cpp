#include "FMX.Graphics.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>

QColor AlphaColorToQColor(TAlphaColor c)
{
    return QColor(c.R(), c.G(), c.B(), c.A());
}

TAlphaColor QColorToAlphaColor(const QColor &c)
{
    return TAlphaColor(c.rgba());
}

// ---------------------------------------------------------------------------------------------
// TBrush, TStrokeBrush

TBrush::TBrush(TBrushKind kind, TAlphaColor color, std::function<void()> onChange)
    : m_kind(kind), m_color(color), m_onChange(std::move(onChange))
{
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

QBrush TBrush::ToQBrush() const
{
    return Paints() ? QBrush(AlphaColorToQColor(m_color)) : QBrush(Qt::NoBrush);
}

void TBrush::Assign(const TPersistent *source)
{
    if (auto *other = dynamic_cast<const TBrush *>(source)) {
        m_kind = other->m_kind;
        m_color = other->m_color;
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
    thickness = std::max(0.0f, thickness);
    if (thickness != m_thickness) {
        m_thickness = thickness;
        Changed();
    }
}

QPen TStrokeBrush::ToQPen() const
{
    if (!Paints())
        return QPen(Qt::NoPen);
    QPen pen(AlphaColorToQColor(GetColor()));
    pen.setWidthF(m_thickness);
    pen.setJoinStyle(Qt::MiterJoin);
    return pen;
}

void TStrokeBrush::Assign(const TPersistent *source)
{
    if (auto *other = dynamic_cast<const TStrokeBrush *>(source))
        m_thickness = other->m_thickness;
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

QFont TFont::ToQFont() const
{
    QFont f(m_family);
    f.setPixelSize(std::max(1, qRound(m_size)));
    f.setBold(m_style.testFlag(TFontStyle::fsBold));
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
        Changed();
        return;
    }
    TPersistent::Assign(source);
}

// ---------------------------------------------------------------------------------------------
// TTextSettings

TTextSettings::TTextSettings(std::function<void()> onChange)
    : m_font(new TFont([this] { Changed(); })), m_onChange(std::move(onChange))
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

Qt::Alignment ToQtAlign(TTextAlign horz, TTextAlign vert)
{
    static constexpr Qt::AlignmentFlag h[] = {Qt::AlignHCenter, Qt::AlignLeft, Qt::AlignRight};
    static constexpr Qt::AlignmentFlag v[] = {Qt::AlignVCenter, Qt::AlignTop, Qt::AlignBottom};
    return h[int(horz)] | v[int(vert)];
}

} // namespace

void TTextSettings::DrawText(QPainter &painter, const QRectF &rect, const QString &text) const
{
    if (text.isEmpty() || m_fontColor.A() == 0)
        return;
    const QFont font = m_font->ToQFont();
    painter.setFont(font);
    painter.setPen(AlphaColorToQColor(m_fontColor));
    int flags = int(ToQtAlign(m_horzAlign, m_vertAlign));
    QString shown = text;
    if (m_wordWrap) {
        flags |= Qt::TextWordWrap;
    } else if (m_trimming != TTextTrimming::None) {
        const QFontMetricsF metrics(font);
        shown = metrics.elidedText(text, Qt::ElideRight, rect.width());
    }
    painter.drawText(rect, flags, shown);
}
