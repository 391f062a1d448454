#include "FMX.TextLayout.h"

#include <QFontMetricsF>
#include <QPlainTextDocumentLayout>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

#include <cmath>

bool HasUnbreakableRun(QStringView text)
{
    int run = 0;
    for (const QChar c : text) {
        if (c.isSpace()) {
            run = 0;
        } else if (++run > kLongestWordRun) {
            return true;
        }
    }
    return false;
}

QTextOption::WrapMode WrapModeForText(QStringView text)
{
    return HasUnbreakableRun(text) ? QTextOption::WrapAnywhere : QTextOption::WrapAtWordBoundaryOrAnywhere;
}

qint64 LeastRows(QStringView text, qreal width, qreal narrowest)
{
    // A row holds at most this many characters.
    const qint64 perRow = width > 0 && narrowest > 0 ? std::max<qint64>(1, qint64(width / narrowest)) : 0;
    qint64 rows = 0;
    qsizetype start = 0;
    for (;;) {
        qsizetype end = text.indexOf(QLatin1Char('\n'), start);
        if (end < 0)
            end = text.size();
        const qint64 length = end - start;
        rows += perRow > 0 && length > perRow ? (length + perRow - 1) / perRow : 1;
        if (end == text.size())
            return rows;
        start = end + 1;
    }
}

QString TextAsLines(const QString &text)
{
    QString lines = text;
    if (lines.contains(QLatin1Char('\r')))
        lines.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    if (lines.endsWith(QLatin1Char('\n')))
        lines.chop(1);
    return lines;
}

void SetEditorText(QPlainTextEdit *editor, const QString &text)
{
    const QTextOption::WrapMode mode = WrapModeForText(text);
    if (editor->wordWrapMode() != mode) {
        // A new wrap mode lays out again what the document holds, so the old text goes first: a
        // long line without spaces laid out at word boundaries takes time quadratic in its length
        // (minutes for a megabyte). Emptying is not a change of the text anyone hears of.
        if (!editor->document()->isEmpty()) {
            const QSignalBlocker quiet(editor);
            editor->document()->setPlainText(QString());
        }
        editor->setWordWrapMode(mode);
    }
    QScrollBar *bar = editor->verticalScrollBar();
    const bool asNeeded = editor->verticalScrollBarPolicy() == Qt::ScrollBarAsNeeded;
    bool pinned = false;
    if (asNeeded && !bar->isVisibleTo(editor)) {
        const QFontMetricsF metrics(editor->font());
        const bool wraps = editor->lineWrapMode() != QPlainTextEdit::NoWrap;
        // Half the average width: narrower than nearly every character of a text.
        const qint64 rows = LeastRows(text, wraps ? editor->viewport()->width() : 0, metrics.averageCharWidth() / 2);
        pinned = rows > qint64(editor->viewport()->height() / std::max<qreal>(1, metrics.lineSpacing()));
    }
    if (pinned)
        editor->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    editor->setPlainText(text);
    // The text has set the bar's range by now: it stays shown.
    if (pinned)
        editor->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
}

namespace {

// A long block keeps what its layout measured: the editor asks for the caret's place right
// after laying the text out, and every paint and caret move asks again, and each would
// otherwise measure the whole block anew.
class TPlainTextLayout : public QPlainTextDocumentLayout {
public:
    using QPlainTextDocumentLayout::QPlainTextDocumentLayout;

protected:
    void documentChanged(int from, int charsRemoved, int charsAdded) override
    {
        const QTextDocument *doc = document();
        for (QTextBlock block = doc->findBlock(from); block.isValid() && block.position() <= from + charsAdded;
             block = block.next()) {
            if (block.length() > kLongBlock)
                block.layout()->setCacheEnabled(true);
        }
        QPlainTextDocumentLayout::documentChanged(from, charsRemoved, charsAdded);
    }
};

} // namespace

void KeepLongBlockLayouts(QPlainTextEdit *editor)
{
    auto *doc = new QTextDocument(editor);
    doc->setDocumentLayout(new TPlainTextLayout(doc));
    editor->setDocument(doc);
}
