#pragma once
// How text boxes lay out a text they are given.
//
// They wrap at word boundaries, or anywhere for a text with a run of characters without white
// space longer than any line can hold (kLongestWordRun). Wrapped at word boundaries, such a run
// is searched to its end for a boundary once for every line it fills, so one long line without
// spaces lays out in time quadratic in its length; wrapped anywhere it is linear.
//
// A plain-text editor given a text taller than its view lays the text out once at the width
// without a scroll bar, then shows the scroll bar, which narrows the view, and lays it all out
// again. SetEditorText shows the scroll bar first when the text will all but surely need it, so
// a large text is laid out once (a wrong guess costs only the second layout).

#include <QStringView>
#include <QTextOption>

class QPlainTextEdit;

constexpr int kLongestWordRun = 512;
// A block (line) of more characters keeps its measured glyphs (KeepLongBlockLayouts).
constexpr int kLongBlock = 4096;

// True when text has a run of more than kLongestWordRun characters without white space.
bool HasUnbreakableRun(QStringView text);

// The wrap mode a text box uses for text while it wraps.
QTextOption::WrapMode WrapModeForText(QStringView text);

// A lower bound of the rows text fills when wrapped to width pixels, each character at least
// narrowest pixels wide; text without wrapping (width <= 0) fills one row per line.
qint64 LeastRows(QStringView text, qreal width, qreal narrowest);

// A text as a memo's lines take it, split as a string list's Text is: CR, LF and CRLF each end a
// line (LF in the result), and a final line break ends the last line rather than opening an empty
// one. A text of one line break alone is one empty line, which the result (empty) cannot tell.
QString TextAsLines(const QString &text);

// Replaces the editor's text (setPlainText), laid out once.
void SetEditorText(QPlainTextEdit *editor, const QString &text);

// Gives the editor a new empty document whose long blocks keep their measured glyphs, so that
// painting, moving the caret and asking where it is do not measure a long line again.
void KeepLongBlockLayouts(QPlainTextEdit *editor);
