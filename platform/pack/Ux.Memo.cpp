/*
 * Shows the document of an embedded plain-text editor as a list of lines, and wraps that editor as
 * a control. TUxMemoLines maps line numbers to text blocks and keeps two pieces of state beside
 * the document: lines appended but not yet inserted, and a flag for a single empty line. Code that
 * depends on the editor's full text calls Flush first, directly or through Editor(). Changes come
 * back through the editor's textChanged signal, which TUxMemo passes on as OnChange.
 */
#include "Ux.Memo.h"

#include "FMX.Graphics.h"
#include "FMX.TextLayout.h"

#include <QCoreApplication>
#include <QGraphicsProxyWidget>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextCursor>

// ---------------------------------------------------------------------------------------------
// Lines: one document block per line. An empty document has no lines, not one empty line.

int TUxMemoLines::DocumentCount() const
{
    const QTextDocument *doc = m_memo.m_editor->document();
    // Qt keeps one block even in an empty document, so blockCount alone would report 1 for a memo
    // without lines.
    return doc->isEmpty() ? (m_emptyLine ? 1 : 0) : doc->blockCount();
}

void TUxMemoLines::Flush() const
{
    if (m_appended.IsEmpty())
        return;
    QTextCursor cursor(m_memo.m_editor->document());
    cursor.movePosition(QTextCursor::End);
    m_emptyLine = false;
    // Insert has already fired OnChange for each waiting line, so the textChanged handler must
    // stay silent during this insertion.
    m_memo.m_appending = true;
    cursor.insertText(m_appended.Take());
    m_memo.m_appending = false;
}

int TUxMemoLines::Count() const
{
    return DocumentCount() + m_appended.Count();
}

QString TUxMemoLines::Get(int index) const
{
    CheckIndex(index);
    const int inDocument = DocumentCount();
    if (index >= inDocument)
        return m_appended.At(index - inDocument);
    return m_memo.m_editor->document()->findBlockByNumber(index).text();
}

void TUxMemoLines::Put(int index, const QString &s)
{
    CheckIndex(index);
    Flush();
    const int count = Count();
    QTextDocument *doc = m_memo.Editor()->document();
    QTextCursor cursor(doc->findBlockByNumber(index));
    // The selection stops before the line break, so the neighbouring lines stay separate.
    cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
    cursor.insertText(s);
    // Set after the insertion, when isEmpty tells the new state. Without the flag, blanking the
    // only line would drop Count from 1 to 0.
    m_emptyLine = count == 1 && doc->isEmpty(); // the only line, now empty
}

void TUxMemoLines::Insert(int index, const QString &s)
{
    const int count = Count();
    if (index < 0 || index > count)
        throw EStringListError(QStringLiteral("List index out of bounds (%1)").arg(index));
    // Needs at least one line already there; the first line goes into the document directly,
    // further down.
    if (index == count && count > 0) {
        m_appended.Add(&m_memo, s, [this] { Flush(); });
        GuardedCall([this] { m_memo.m_onChange(&m_memo); });
        return;
    }
    Flush();
    QTextDocument *doc = m_memo.Editor()->document();
    if (count == 0) {
        // An empty document has one empty block: it becomes the first line.
        m_emptyLine = s.isEmpty();
        QTextCursor(doc).insertText(s);
        return;
    }
    if (index == count) {
        QTextCursor cursor(doc);
        cursor.movePosition(QTextCursor::End);
        cursor.insertText(QStringLiteral("\n") + s);
        return;
    }
    QTextCursor cursor(doc->findBlockByNumber(index));
    // The break goes after the new text and pushes the old line down: "x" inserted at 0 before "a"
    // and "b" gives "x", "a", "b".
    cursor.insertText(s + QStringLiteral("\n"));
}

void TUxMemoLines::Delete(int index)
{
    CheckIndex(index);
    Flush();
    QTextDocument *doc = m_memo.Editor()->document();
    QTextCursor cursor(doc->findBlockByNumber(index));
    cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
    if (index + 1 < Count())
        cursor.movePosition(QTextCursor::NextCharacter, QTextCursor::KeepAnchor); // its line break
    else if (index > 0) {
        // The last line has no break after it, so the one before it goes instead. A block's length
        // counts its break: for "ab" and "cd" the selection starts at 0 + 3 - 1 = 2 and takes the
        // break and "cd".
        cursor.setPosition(doc->findBlockByNumber(index - 1).position() + doc->findBlockByNumber(index - 1).length() - 1);
        cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
    }
    const int count = Count();
    cursor.removeSelectedText();
    // Deleting the only line leaves the flag false, and Count becomes 0.
    m_emptyLine = count == 2 && doc->isEmpty(); // one of two lines left, an empty one
}

void TUxMemoLines::Clear()
{
    // Has to come before Editor(), which would first insert the waiting lines into the document.
    m_appended.Clear();
    m_emptyLine = false;
    m_memo.Editor()->clear();
}

void TUxMemoLines::SetText(const QString &text)
{
    m_memo.SetText(text);
}

// ---------------------------------------------------------------------------------------------
// Memo

TUxMemo::TUxMemo(TComponent *owner)
    : TControl(owner), m_proxy(new QGraphicsProxyWidget(Item())), m_editor(new QPlainTextEdit)
{
    TLiveObjects::Hold(&m_lines);
    KeepLongBlockLayouts(m_editor);
    m_editor->setMinimumSize(0, 0);
    m_editor->setFont(TFont().ToQFont());
    m_proxy->setWidget(m_editor);
    QObject::connect(m_editor, &QPlainTextEdit::textChanged, this, [this] {
        if (m_appending)
            return;
        // An empty document leaves the flag alone, since the line methods set it around their own
        // edits.
        if (!m_editor->document()->isEmpty())
            m_lines.TextChanged();
        GuardedCall([this] { m_onChange(this); });
    });
    SetCanFocus(true);
    SetCursor(crIBeam);
    SetBounds(0, 0, 200, 100);
}

TUxMemo::~TUxMemo() = default; // the proxy and editor go with our item

QString TUxMemo::Text() const
{
    return Editor()->toPlainText();
}

void TUxMemo::SetText(const QString &text)
{
    const QString normal = TextAsLines(text);
    // Cleared even when the text turns out equal: no line and one empty line both read as an empty
    // text, and setting that text means no line.
    m_lines.TextChanged();
    if (normal != Text())
        SetEditorText(m_editor, normal);
}

bool TUxMemo::ReadOnly() const
{
    return m_editor->isReadOnly();
}

void TUxMemo::SetReadOnly(bool readOnly)
{
    m_editor->setReadOnly(readOnly);
}

bool TUxMemo::WordWrap() const
{
    return m_editor->lineWrapMode() != QPlainTextEdit::NoWrap;
}

void TUxMemo::SetWordWrap(bool wrap)
{
    m_editor->setLineWrapMode(wrap ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
}

int TUxMemo::GetSelStart() const
{
    // Going through Editor() puts waiting lines into the document first, so selection offsets
    // refer to the whole text.
    return EditorSelStart(Editor());
}

void TUxMemo::SetSelStart(int start)
{
    SetEditorSelStart(Editor(), start);
}

int TUxMemo::GetSelLength() const
{
    return EditorSelLength(Editor());
}

void TUxMemo::SetSelLength(int length)
{
    SetEditorSelLength(Editor(), length);
}

QString TUxMemo::GetSelText() const
{
    return EditorSelText(Editor());
}

void TUxMemo::SelectAll()
{
    m_lines.Flush();
    m_editor->selectAll();
}

void TUxMemo::GoToTextBegin()
{
    m_lines.Flush();
    m_editor->moveCursor(QTextCursor::Start);
}

void TUxMemo::GoToTextEnd()
{
    m_lines.Flush();
    m_editor->moveCursor(QTextCursor::End);
}

bool TUxMemo::ForwardKey(QKeyEvent *event)
{
    // The key has to act on the complete text, for instance when it moves the cursor to the end.
    // The result is true whatever the editor does with the event.
    m_lines.Flush();
    QCoreApplication::sendEvent(m_editor, event);
    return true;
}

void TUxMemo::DoEnter()
{
    m_lines.Flush();
    m_proxy->setFocus(Qt::TabFocusReason);
    TControl::DoEnter();
}

void TUxMemo::DoExit()
{
    m_proxy->clearFocus();
    TControl::DoExit();
}

void TUxMemo::GeometryChanged()
{
    m_proxy->setGeometry(LocalRect());
}

void TUxMemo::EnabledChanged()
{
    m_editor->setEnabled(GetEnabled());
}
