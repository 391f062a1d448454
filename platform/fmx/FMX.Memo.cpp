#include "FMX.Memo.h"
#include "FMX.Clipboard.h"
#include "FMX.Styles.h"
#include "FMX.TextLayout.h"

#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QGraphicsProxyWidget>
#include <QKeyEvent>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <utility>

// ---------------------------------------------------------------------------------------------
// The editor's selection

int EditorSelStart(const QPlainTextEdit *editor)
{
    return editor->textCursor().selectionStart();
}

namespace {

// The last cursor position: the document's characters less its closing separator.
int TextEnd(const QPlainTextEdit *editor)
{
    return std::max(0, editor->document()->characterCount() - 1);
}

} // namespace

void SetEditorSelStart(QPlainTextEdit *editor, int start)
{
    QTextCursor cursor = editor->textCursor();
    cursor.setPosition(std::clamp(start, 0, TextEnd(editor)));
    editor->setTextCursor(cursor);
}

int EditorSelLength(const QPlainTextEdit *editor)
{
    const QTextCursor cursor = editor->textCursor();
    return cursor.selectionEnd() - cursor.selectionStart();
}

void SetEditorSelLength(QPlainTextEdit *editor, int length)
{
    QTextCursor cursor = editor->textCursor();
    const int start = cursor.selectionStart();
    const int end = int(std::clamp<qint64>(qint64(start) + length, 0, TextEnd(editor)));
    cursor.setPosition(start);
    cursor.setPosition(end, QTextCursor::KeepAnchor);
    editor->setTextCursor(cursor);
}

QString EditorSelText(const QPlainTextEdit *editor)
{
    QString text = editor->textCursor().selectedText();
    text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    return text;
}

// ---------------------------------------------------------------------------------------------
// TAppendedLines

void TAppendedLines::Add(QObject *context, const QString &line, std::function<void()> flush)
{
    m_lines.append(line);
    if (m_queued)
        return;
    m_queued = true;
    QMetaObject::invokeMethod(
        context,
        [this, flush = std::move(flush)] {
            m_queued = false;
            flush();
        },
        Qt::QueuedConnection);
}

QString TAppendedLines::Take()
{
    qsizetype size = 0;
    for (const QString &line : m_lines)
        size += line.size() + 1;
    QString text;
    text.reserve(size);
    for (const QString &line : m_lines) {
        text += QLatin1Char('\n');
        text += line;
    }
    m_lines.clear();
    return text;
}

// ---------------------------------------------------------------------------------------------
// TMemoLines: one line a block; an empty document has no lines, or one empty line when the
// lines left it so.

QTextDocument *TMemoLines::Document() const
{
    return m_memo.m_editor->document();
}

int TMemoLines::DocumentCount() const
{
    const QTextDocument *doc = Document();
    return doc->isEmpty() ? (m_oneEmptyLine ? 1 : 0) : doc->blockCount();
}

void TMemoLines::Settle(int count) const
{
    m_oneEmptyLine = count == 1 && Document()->isEmpty();
}

void TMemoLines::Flush() const
{
    if (!m_appended.IsEmpty())
        m_memo.AppendQuietly(m_appended.Take());
    if (m_updating > 0 && !m_pendingShown)
        FlushPending();
}

// The lines gathered so far become the text (what reads the memo's text or selection sees them);
// they keep gathering until the last EndUpdate.
void TMemoLines::FlushPending() const
{
    m_pendingShown = true;
    const bool wasEmpty = Document()->isEmpty();
    const bool hadLine = m_oneEmptyLine;
    m_memo.SetDocumentText(m_pending.join(QLatin1Char('\n')));
    Settle(int(m_pending.size()));
    if (wasEmpty && Document()->isEmpty() && hadLine != m_oneEmptyLine)
        m_memo.ChangedByCode(); // one empty line came or went: the same text, other lines
}

void TMemoLines::BeginUpdate()
{
    if (m_updating == 0) {
        Flush();
        const int n = Count();
        m_pending.clear();
        m_pending.reserve(n);
        for (QTextBlock block = Document()->begin(); n > 0 && block.isValid(); block = block.next())
            m_pending.append(block.text());
        m_pendingShown = true;
    }
    ++m_updating;
}

void TMemoLines::EndUpdate()
{
    if (m_updating == 0 || --m_updating > 0)
        return;
    if (!m_pendingShown)
        FlushPending();
    m_pending = QStringList();
}

int TMemoLines::Count() const
{
    if (m_updating > 0)
        return int(m_pending.size());
    return DocumentCount() + m_appended.Count();
}

QString TMemoLines::Get(int index) const
{
    CheckIndex(index);
    if (m_updating > 0)
        return m_pending.at(index);
    const int inDocument = DocumentCount();
    if (index >= inDocument)
        return m_appended.At(index - inDocument);
    return Document()->findBlockByNumber(index).text();
}

void TMemoLines::Put(int index, const QString &s)
{
    CheckIndex(index);
    if (m_updating > 0) {
        m_pending[index] = s;
        m_pendingShown = false;
        return;
    }
    const int inDocument = DocumentCount();
    if (index >= inDocument && !s.contains(QLatin1Char('\n')) && !s.contains(QLatin1Char('\r'))) {
        QString &line = m_appended[index - inDocument];
        if (line != s) {
            line = s;
            m_memo.ChangedByCode();
        }
        return;
    }
    Flush();
    const QTextBlock block = Document()->findBlockByNumber(index);
    if (block.text() == s)
        return;
    const int count = Count();
    m_memo.ChangeByCode([&] {
        QTextCursor cursor(block);
        cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
        cursor.insertText(s);
    });
    Settle(count);
}

void TMemoLines::Insert(int index, const QString &s)
{
    const int count = Count();
    if (index < 0 || index > count)
        CheckIndex(index);
    if (m_updating > 0) {
        m_pending.insert(index, s);
        m_pendingShown = false;
        return;
    }
    if (index == count && count > 0 && m_memo.m_maxLength == 0) {
        // After the first line (an empty one alone is no line): the document gets it later.
        m_appended.Add(&m_memo, s, [this] { Flush(); });
        m_memo.ChangedByCode();
        return;
    }
    Flush();
    QTextDocument *doc = Document();
    m_memo.ChangeByCode([&] {
        if (count == 0) {
            // The empty document's one block becomes the line (an empty line leaves no line).
            QTextCursor(doc).insertText(s);
        } else if (index == count) {
            QTextCursor cursor(doc->lastBlock());
            cursor.movePosition(QTextCursor::EndOfBlock);
            cursor.insertText(QLatin1Char('\n') + s);
        } else {
            QTextCursor(doc->findBlockByNumber(index)).insertText(s + QLatin1Char('\n'));
        }
    });
    Settle(count + 1);
    if (count == 0 && s.isEmpty())
        m_memo.ChangedByCode(); // an empty line: the same text, one line more
}

void TMemoLines::Delete(int index)
{
    CheckIndex(index);
    if (m_updating > 0) {
        m_pending.removeAt(index);
        m_pendingShown = false;
        return;
    }
    Flush();
    QTextDocument *doc = Document();
    const int count = Count();
    m_memo.ChangeByCode([&] {
        const QTextBlock block = doc->findBlockByNumber(index);
        QTextCursor cursor(block);
        if (index + 1 < count) {
            // The line and the break after it.
            cursor.setPosition(block.next().position(), QTextCursor::KeepAnchor);
        } else if (index > 0) {
            // The last line and the break before it.
            cursor.setPosition(block.position() - 1);
            cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
        } else {
            cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
        }
        cursor.removeSelectedText();
    });
    const bool lastEmptyLine = m_oneEmptyLine && count == 1;
    Settle(count - 1);
    if (lastEmptyLine)
        m_memo.ChangedByCode(); // the one empty line: the same text, no line
}

void TMemoLines::Clear()
{
    if (m_updating > 0) {
        m_pending.clear();
        m_pendingShown = false;
        return;
    }
    m_appended.Clear(); // with lines waiting the document has the first one
    m_memo.SetDocumentText(QString());
}

// ---------------------------------------------------------------------------------------------
// TMemo

TMemo::TMemo(TComponent *owner)
    : TControl(owner),
      m_proxy(new QGraphicsProxyWidget(Item())),
      m_editor(new QPlainTextEdit),
      m_lines(*this),
      m_textSettings(NewHeld<TTextSettings>([this] { ApplyTextSettings(); }))
{
    TLiveObjects::Hold(&m_lines);
    KeepLongBlockLayouts(m_editor);
    m_textSettings->SetWordWrap(true);
    m_textSettings->SetVertAlign(TTextAlign::Leading);
    m_editor->setMinimumSize(0, 0);
    m_editor->setStyleSheet(FieldEditorStyleSheet("QPlainTextEdit"));
    AttachFieldFrame(this, [] { return true; });
    m_proxy->setWidget(m_editor);
    m_editor->installEventFilter(this);
    m_editor->viewport()->installEventFilter(this);
    QObject::connect(m_editor, &QPlainTextEdit::textChanged, this,
                     [this] { TErrorsForCaller::Guarded(m_errorsForCaller, [this] { TextEdited(); }); });
    SetCanFocus(true);
    SetCursor(crIBeam);
    SetBounds(0, 0, 200, 100);
    ApplyTextSettings();
}

TMemo::~TMemo()
{
    m_editor->viewport()->removeEventFilter(this);
    m_editor->removeEventFilter(this);
    delete m_textSettings;
}

QString TMemo::GetText() const
{
    return Editor()->toPlainText();
}

void TMemo::SetText(const QString &text)
{
    // Split as a string list's Text: an empty text is no line, a line break alone one empty line.
    const QString lines = TextAsLines(text);
    SetDocumentText(lines, lines.isEmpty() && !text.isEmpty());
}

void TMemo::SetDocumentText(const QString &text, bool oneEmptyLine)
{
    if (text != GetText()) {
        const QPointer<TMemo> self(this); // the change's handlers may free the memo
        ChangeByCode([&] { SetEditorText(m_editor, text); });
        if (!self)
            return;
    }
    m_lines.m_oneEmptyLine = oneEmptyLine; // else an empty text is no line (the change forgot it)
}

// What code does to the text is no step the user can undo (setting the whole text never was),
// and the steps typed before are dropped: their positions would no longer hold. The change is
// committed at once; the text as code left it is the committed one, read when the memo is next
// focused rather than copied on every change.
template <typename F>
void TMemo::ChangeByCode(F &&change)
{
    QTextDocument *doc = m_editor->document();
    const bool undo = doc->isUndoRedoEnabled();
    const bool outer = m_codeChanging == 0;
    if (outer)
        m_changedByCode = false;
    doc->setUndoRedoEnabled(false);
    ++m_codeChanging;
    const auto done = [&] {
        --m_codeChanging;
        doc->setUndoRedoEnabled(undo);
        doc->clearUndoRedoStacks();
    };
    TErrorsForCaller handlerErrors(m_errorsForCaller);
    try {
        change(); // fires OnChangeTracking
        handlerErrors.RaiseKept(); // what the handler raised ends the call that set it off
    } catch (...) {
        done();
        throw;
    }
    done();
    if (!outer || !m_changedByCode)
        return;
    m_changedByCode = false;
    CommitCodeChange();
}

void TMemo::ChangedByCode()
{
    m_onChangeTracking(this); // its error reaches the code's call, as OnChange's does
    CommitCodeChange();
}

void TMemo::AppendQuietly(const QString &text)
{
    m_appending = true;
    ChangeByCode([&] {
        QTextCursor cursor(m_editor->document()->lastBlock());
        cursor.movePosition(QTextCursor::EndOfBlock);
        cursor.insertText(text);
    });
    m_appending = false;
}

void TMemo::CommitCodeChange()
{
    m_committed.clear();
    m_committedStale = true;
    m_typed = false;
    m_onChange(this);
}

void TMemo::TextEdited()
{
    m_lines.m_oneEmptyLine = false; // the document is no longer the one the lines left
    if (m_cutting || m_appending)
        return;
    if (m_codeChanging > 0)
        m_changedByCode = true;
    else
        m_typed = true;
    // The document's characters count one separator a block: the text's length plus one.
    if (m_maxLength > 0 && m_editor->document()->characterCount() - 1 > m_maxLength) {
        // Typing or pasting past the limit keeps only what fits.
        m_cutting = true;
        QTextCursor cursor = m_editor->textCursor();
        const int at = cursor.position();
        m_editor->setPlainText(GetText().left(m_maxLength));
        cursor = m_editor->textCursor();
        cursor.setPosition(std::min(at, m_maxLength));
        m_editor->setTextCursor(cursor);
        m_cutting = false;
    }
    m_onChangeTracking(this);
}

void TMemo::CommitChange()
{
    if (!m_typed)
        return;
    m_typed = false;
    QString text = GetText();
    if (!m_committedStale && text == m_committed)
        return; // typed back to what it was
    m_committed = std::move(text);
    m_committedStale = false;
    m_onChange(this);
}

void TMemo::ApplyTextSettings()
{
    m_editor->setFont(m_textSettings->Font()->ToQFont());
    m_editor->setLineWrapMode(m_textSettings->GetWordWrap() ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
    QPalette palette = m_editor->palette();
    palette.setColor(QPalette::Text, AlphaColorToQColor(m_textSettings->GetFontColor()));
    m_editor->setPalette(palette);
    QTextOption option = m_editor->document()->defaultTextOption();
    static constexpr Qt::Alignment aligns[] = {Qt::AlignHCenter, Qt::AlignLeft, Qt::AlignRight};
    option.setAlignment(aligns[int(m_textSettings->GetHorzAlign())]);
    m_editor->document()->setDefaultTextOption(option);
}

bool TMemo::GetReadOnly() const
{
    return m_editor->isReadOnly();
}

void TMemo::SetReadOnly(bool readOnly)
{
    m_editor->setReadOnly(readOnly);
}

void TMemo::SetMaxLength(int length)
{
    m_lines.Flush(); // the lines waiting count against the limit from now on
    m_maxLength = std::max(0, length);
}

void TMemo::SelectAll()
{
    m_lines.Flush();
    m_editor->selectAll();
}

void TMemo::GoToTextBegin()
{
    m_lines.Flush();
    m_editor->moveCursor(QTextCursor::Start);
}

void TMemo::GoToTextEnd()
{
    m_lines.Flush();
    m_editor->moveCursor(QTextCursor::End);
}

bool TMemo::ForwardKey(QKeyEvent *event)
{
    m_lines.Flush();
    QCoreApplication::sendEvent(m_editor, event);
    return true;
}

void TMemo::DoEnter()
{
    m_lines.Flush();
    if (m_committedStale) {
        m_committed = GetText();
        m_committedStale = false;
    }
    m_proxy->setFocus(Qt::TabFocusReason);
    TControl::DoEnter();
}

void TMemo::DoExit()
{
    m_lines.Flush();
    m_proxy->clearFocus();
    CommitChange();
    TControl::DoExit();
}

void TMemo::GeometryChanged()
{
    m_proxy->setGeometry(LocalRect());
}

void TMemo::EnabledChanged()
{
    m_editor->setEnabled(GetEnabled());
}

// A click in the editor focuses the memo.
bool TMemo::eventFilter(QObject *watched, QEvent *event)
{
    if ((watched == m_editor || watched == m_editor->viewport()) && event->type() == QEvent::ContextMenu) {
        OpenFieldMenu(m_editor->createStandardContextMenu(), static_cast<QContextMenuEvent *>(event)->globalPos());
        return true;
    }
    if ((watched == m_editor || watched == m_editor->viewport()) && event->type() == QEvent::FocusIn && !IsFocused()) {
        GuardedCall([this] { SetFocus(); });
        if (!IsFocused() && CanTakeFocus())
            m_editor->clearFocus(); // OnCanFocus kept the focus away: no typing either
    }
    return TControl::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------------------------
// Caret, clipboard and undo

TCaretPosition TMemo::GetCaretPosition() const
{
    const QTextCursor cursor = Editor()->textCursor();
    return TCaretPosition(cursor.blockNumber(), cursor.positionInBlock());
}

void TMemo::SetCaretPosition(const TCaretPosition &position)
{
    const QTextDocument *doc = Editor()->document();
    const QTextBlock block = doc->findBlockByNumber(std::clamp(position.Line, 0, doc->blockCount() - 1));
    QTextCursor cursor = m_editor->textCursor();
    cursor.setPosition(block.position() + std::clamp(position.Pos, 0, block.length() - 1));
    m_editor->setTextCursor(cursor);
}

void TMemo::GoToLineBegin()
{
    Editor()->moveCursor(QTextCursor::StartOfBlock);
}

void TMemo::GoToLineEnd()
{
    Editor()->moveCursor(QTextCursor::EndOfBlock);
}

void TMemo::EditAsUser(const QString &insert)
{
    QString text = insert;
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QTextCursor cursor = Editor()->textCursor();
    cursor.insertText(text); // replaces the selection; fires OnChangeTracking
    m_editor->setTextCursor(cursor);
}

void TMemo::ClearSelection()
{
    if (!GetReadOnly() && Editor()->textCursor().hasSelection())
        EditAsUser(QString());
}

void TMemo::CopyToClipboard()
{
    if (IFMXClipboardService *clipboard = TClipboardServices::Get(); clipboard && Editor()->textCursor().hasSelection())
        clipboard->SetClipboard(GetSelText());
}

void TMemo::CutToClipboard()
{
    if (GetReadOnly() || !Editor()->textCursor().hasSelection() || !TClipboardServices::Get())
        return;
    CopyToClipboard();
    EditAsUser(QString());
}

void TMemo::PasteFromClipboard()
{
    IFMXClipboardService *clipboard = TClipboardServices::Get();
    if (!clipboard || GetReadOnly())
        return;
    const QString text = clipboard->GetClipboard();
    if (!text.isEmpty())
        EditAsUser(text);
}

void TMemo::UnDo()
{
    if (!GetReadOnly())
        Editor()->undo();
}
