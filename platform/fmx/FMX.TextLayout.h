#pragma once
// How text boxes wrap a text: at word boundaries, or anywhere for a text with a run of
// characters without white space longer than any line can hold (kLongestWordRun). Wrapped at
// word boundaries, such a run is searched to its end for a boundary once for every line it
// fills, so one long line without spaces lays out in time quadratic in its length; wrapped
// anywhere it is linear.

#include <QStringView>
#include <QTextOption>

constexpr int kLongestWordRun = 512;

// True when text has a run of more than kLongestWordRun characters without white space.
bool HasUnbreakableRun(QStringView text);

// The wrap mode a text box uses for text while it wraps.
QTextOption::WrapMode WrapModeForText(QStringView text);
