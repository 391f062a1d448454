/*
 * Works out card positions from the scroll box's size and the layout settings, and supplies small
 * text and colour helpers for the cards. The layout's constructor picks one of four modes and
 * fixes the card size, the columns or rows, the centring offset and the host's bounds. CardRect
 * only reads those fields, so a changed box, setting or card count needs a new layout object.
 */
#include "Vd.ProComponents.CardLayout.h"

#include <algorithm>
#include <cmath>

namespace VdProCards {

QString AsciiLower(QString text)
{
    for (QChar &c : text)
        if (c >= u'A' && c <= u'Z')
            c = QChar(c.unicode() + 32);
    return text;
}

namespace {

QChar AsciiUpper(QChar c)
{
    return (c >= u'a' && c <= u'z') ? QChar(c.unicode() - 32) : c;
}

bool IsBlankOrControl(QChar c)
{
    return c.unicode() <= 32;
}

} // namespace

// Trims by index without copying, then works on a view. " ann lee " gives "AL". Only a space
// separates words here, although tabs and other control characters are trimmed from the ends.
QString InitialsOf(const QString &caption)
{
    qsizetype first = 0;
    qsizetype last = caption.size();
    while (first < last && IsBlankOrControl(caption[first]))
        ++first;
    while (last > first && IsBlankOrControl(caption[last - 1]))
        --last;
    if (first == last)
        return QString();
    const QStringView t = QStringView(caption).mid(first, last - first);
    QString result(AsciiUpper(t[0]));
    const qsizetype blank = t.indexOf(u' ');
    if (blank >= 0 && blank + 1 < t.size())
        result += AsciiUpper(t[blank + 1]);
    return result;
}

TAlphaColor LightenColor(TAlphaColor color, int amount)
{
    // Multiplies before dividing, so small amounts are not rounded away. Amount must lie in 0 to
    // 255, as it is converted to unsigned. Channel 100 with amount 51 adds 155 * 51 / 255 = 31 and
    // gives 131.
    const auto tint = [amount](quint32 c) { return c + (255 - c) * quint32(amount) / 255; };
    const quint32 c = color.Value;
    const quint32 r = tint((c >> 16) & 0xFF) & 0xFF;
    const quint32 g = tint((c >> 8) & 0xFF) & 0xFF;
    const quint32 b = tint(c & 0xFF) & 0xFF;
    return TAlphaColor(0xFF000000u | (r << 16) | (g << 8) | b);
}

QString FilterNeedle(const QString &text)
{
    return AsciiLower(text.trimmed());
}

// A filter of blanks alone becomes an empty needle in FilterNeedle and so matches every card.
bool MatchesFilter(const QString &searchText, const QString &needle)
{
    return needle.isEmpty() || searchText.contains(needle, Qt::CaseInsensitive);
}

TCardLayout::TCardLayout(const TCardLayoutInput &in, int n)
{
    const float s = std::max(0.0f, in.Space);
    m_space = s;
    const float w = std::max(120.0f, in.BoxWidth - 2 * s);
    const float h = std::max(in.ItemHeight, in.BoxHeight - 2 * s);
    n = std::max(0, n);
    // Reads m_ch when called, so the card height must be set first. Five cards in two columns take
    // (5 + 1) / 2 = 3 rows; at height 72 and space 12 the host is 3 * 84 = 252 high. No cards
    // leave just one space.
    const auto columnsHost = [&](int columns) {
        const int rows = (n + columns - 1) / columns;
        return QRectF(s, s, w, std::max(0.0f, rows * (m_ch + s) - s) + s);
    };
    if (!in.Templates) {
        if (in.Horizontal) {
            m_mode = TMode::Strip;
            m_gridStyle = in.Grid;
            m_cw = std::max(140.0f, in.ItemWidth);
            m_ch = std::max(in.Grid ? 132.0f : 72.0f, in.ItemHeight);
            const float x = n * (m_cw + s);
            m_host = QRectF(s, s, std::max(w, x - s + s), m_ch + s);
        } else if (!in.Grid) {
            m_mode = TMode::List;
            m_cw = w;
            m_ch = std::max(72.0f, in.ItemHeight);
            m_host = columnsHost(1);
        } else {
            m_mode = TMode::Columns;
            m_gridStyle = true;
            m_columns = std::max(1, in.ColCount);
            const int c = m_columns;
            // The item width is a wish, capped by an equal share of the row. With w 600, space 12
            // and three columns the share is 192, so 180 stands; the cards use 564 and m_ox
            // becomes 18.
            m_cw = std::min(std::max(0.0f, in.ItemWidth), (w - s * (c - 1)) / c);
            m_ch = std::max(132.0f, in.ItemHeight);
            m_ox = std::max(0.0f, (w - (c * m_cw + s * (c - 1))) / 2);
            m_host = columnsHost(c);
        }
        return;
    }
    m_ch = std::max(1.0f, in.ItemHeight);
    if (in.Horizontal) {
        m_mode = TMode::TemplateStrip;
        m_cw = std::max(in.TemplateWidth, in.ItemWidth);
        // The extra space stands in for the gap the last row does not need: h 300, height 64 and
        // space 12 give 312 / 76, so 4 rows.
        m_rowsPerColumn = std::max(1, int(std::floor((h + s) / (m_ch + s))));
        const int rp = m_rowsPerColumn;
        const int c = std::max(1, (n + rp - 1) / rp);
        m_host = QRectF(s, s, std::max(w, c * m_cw + (c - 1) * s + s), rp * m_ch + std::max(0, rp - 1) * s + s);
        return;
    }
    m_mode = TMode::Columns;
    m_columns = in.Grid ? std::max(1, in.ColCount) : 1;
    const int c = m_columns;
    m_cw = std::max(1.0f, (w - s * (c - 1)) / c);
    m_ox = std::max(0.0f, (w - (c * m_cw + s * (c - 1))) / 2);
    m_host = columnsHost(c);
}

QRectF TCardLayout::CardRect(int k) const
{
    switch (m_mode) {
    case TMode::Strip:
        return QRectF(k * (m_cw + m_space), 0, m_cw, m_ch);
    case TMode::List:
        return QRectF(0, k * (m_ch + m_space), m_cw, m_ch);
    case TMode::Columns:
        return QRectF(m_ox + (k % m_columns) * (m_cw + m_space), (k / m_columns) * (m_ch + m_space), m_cw, m_ch);
    case TMode::TemplateStrip:
        // Fills downwards first, unlike Columns: with 4 rows per column, card 5 goes to column 1,
        // row 1.
        return QRectF((k / m_rowsPerColumn) * (m_cw + m_space), (k % m_rowsPerColumn) * (m_ch + m_space), m_cw, m_ch);
    }
    return QRectF();
}

} // namespace VdProCards
