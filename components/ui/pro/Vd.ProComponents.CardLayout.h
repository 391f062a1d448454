#pragma once
// The arithmetic of the pro list view's cards, kept apart from the controls: initials and tints
// of a standard card, the filter's text match, and where each visible card goes for the three
// layouts (a vertical list, a vertical grid of columns, a horizontal strip) of standard and
// template cards. Pure functions of their inputs, so a thousand cards cost a loop of additions.

#include "System.UITypes.h"

#include <QRectF>
#include <QString>

namespace VdProCards {

// ASCII letters lower-cased, everything else as it stands.
QString AsciiLower(QString text);
// The caption's first letter, and the first letter after its first blank, upper-cased (ASCII);
// leading and trailing blanks and control characters do not count. Empty for an empty caption.
QString InitialsOf(const QString &caption);
// Each of red, green and blue moved towards 255 by amount / 255 (integer arithmetic); opaque.
TAlphaColor LightenColor(TAlphaColor color, int amount);
// The needle of a filter text: trimmed and ASCII lower-cased.
QString FilterNeedle(const QString &text);
// True when the needle is empty or the search text contains it, letter case ignored.
bool MatchesFilter(const QString &searchText, const QString &needle);

// What the layout reads: the scroll box's size, the settings' layout fields, the orientation and
// which kind of card is laid out.
struct TCardLayoutInput {
    float BoxWidth = 0;  // the scroll box's width and height, padding included
    float BoxHeight = 0;
    float Space = 12;    // ItemSpace, also the padding on every side
    bool Grid = false;   // ViewType is not lvList
    bool Horizontal = false;
    int ColCount = 1;
    float ItemWidth = 180;
    float ItemHeight = 64;
    bool Templates = false;     // template cards (else standard cards)
    float TemplateWidth = 0;    // the designer panel's width (template cards, horizontal)
};

// The placement of n visible cards: card k's bounds in the items host, and the host's bounds
// in the scroll box's content.
class TCardLayout {
public:
    TCardLayout(const TCardLayoutInput &input, int visibleCount);

    float CardWidth() const { return m_cw; }
    float CardHeight() const { return m_ch; }
    // Standard cards only: whether the card's children take the grid arrangement.
    bool GridStyle() const { return m_gridStyle; }
    QRectF CardRect(int k) const;
    QRectF HostRect() const { return m_host; }

private:
    enum class TMode { Strip, List, Columns, TemplateStrip };
    TMode m_mode = TMode::List;
    float m_cw = 0, m_ch = 0, m_space = 0, m_ox = 0;
    int m_columns = 1;
    int m_rowsPerColumn = 1;
    bool m_gridStyle = false;
    QRectF m_host;
};

} // namespace VdProCards
