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

int TUxMemoLines::Count() const
{
    const QTextDocument *doc = m_memo.Editor()->document();
    return doc->isEmpty() ? (m_emptyLine ? 1 : 0) : doc->blockCount();
}

QString TUxMemoLines::Get(int index) const
{
    CheckIndex(index);
    return m_memo.Editor()->document()->findBlockByNumber(index).text();
}

void TUxMemoLines::Put(int index, const QString &s)
{
    CheckIndex(index);
    QTextCursor cursor(m_memo.Editor()->document()->findBlockByNumber(index));
    cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
    cursor.insertText(s);
}

void TUxMemoLines::Insert(int index, const QString &s)
{
    const int count = Count();
    if (index < 0 || index > count)
        throw EStringListError(QStringLiteral("List index out of bounds (%1)").arg(index));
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
    cursor.insertText(s + QStringLiteral("\n"));
}

void TUxMemoLines::Delete(int index)
{
    CheckIndex(index);
    QTextDocument *doc = m_memo.Editor()->document();
    QTextCursor cursor(doc->findBlockByNumber(index));
    cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
    if (index + 1 < Count())
        cursor.movePosition(QTextCursor::NextCharacter, QTextCursor::KeepAnchor); // its line break
    else if (index > 0) {
        cursor.setPosition(doc->findBlockByNumber(index - 1).position() + doc->findBlockByNumber(index - 1).length() - 1);
        cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
    }
    const bool last = Count() == 1;
    cursor.removeSelectedText();
    if (last)
        m_emptyLine = false;
}

void TUxMemoLines::Clear()
{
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
    return m_editor->toPlainText();
}

void TUxMemo::SetText(const QString &text)
{
    QString normal = text;
    normal.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    if (normal.endsWith(QLatin1Char('\n'))) // a final line break ends the last line, it does not open one
        normal.chop(1);
    m_lines.TextChanged();
    if (normal != m_editor->toPlainText())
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

bool TUxMemo::ForwardKey(QKeyEvent *event)
{
    QCoreApplication::sendEvent(m_editor, event);
    return true;
}

void TUxMemo::DoEnter()
{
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
