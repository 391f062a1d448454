#include "FMX.Memo.h"
#include "FMX.Styles.h"
#include "FMX.TextLayout.h"

#include <QCoreApplication>
#include <QGraphicsProxyWidget>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QTextCursor>

#include <utility>

// ---------------------------------------------------------------------------------------------
// TMemoLines

QStringList TMemoLines::Lines() const
{
    if (m_updating > 0)
        return m_pending;
    const QString text = m_memo.GetText();
    return text.isEmpty() ? QStringList() : text.split(QLatin1Char('\n'));
}

void TMemoLines::SetLines(const QStringList &lines)
{
    if (m_updating > 0)
        m_pending = lines;
    else
        m_memo.SetText(lines.join(QLatin1Char('\n')));
}

void TMemoLines::BeginUpdate()
{
    if (m_updating == 0)
        m_pending = Lines();
    ++m_updating;
}

void TMemoLines::EndUpdate()
{
    if (m_updating == 0 || --m_updating > 0)
        return;
    const QStringList lines = std::exchange(m_pending, QStringList());
    SetLines(lines);
}

int TMemoLines::Count() const
{
    return int(Lines().size());
}

QString TMemoLines::Get(int index) const
{
    CheckIndex(index);
    return Lines().at(index);
}

void TMemoLines::Put(int index, const QString &s)
{
    CheckIndex(index);
    QStringList lines = Lines();
    lines[index] = s;
    SetLines(lines);
}

void TMemoLines::Insert(int index, const QString &s)
{
    QStringList lines = Lines();
    if (index < 0 || index > lines.size())
        CheckIndex(index);
    lines.insert(index, s);
    SetLines(lines);
}

void TMemoLines::Delete(int index)
{
    CheckIndex(index);
    QStringList lines = Lines();
    lines.removeAt(index);
    SetLines(lines);
}

void TMemoLines::Clear()
{
    SetLines(QStringList());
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
    QObject::connect(m_editor, &QPlainTextEdit::textChanged, this, [this] { GuardedCall([this] { TextEdited(); }); });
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
    return m_editor->toPlainText();
}

void TMemo::SetText(const QString &text)
{
    if (text == GetText())
        return;
    SetEditorText(m_editor, text); // fires OnChangeTracking
    CommitChange();
}

void TMemo::TextEdited()
{
    if (m_cutting)
        return;
    if (m_maxLength > 0 && GetText().size() > m_maxLength) {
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
    const QString text = GetText();
    if (text == m_committed)
        return;
    m_committed = text;
    m_onChange(this);
}

void TMemo::ApplyTextSettings()
{
    m_editor->setFont(m_textSettings->Font()->ToQFont());
    m_editor->setLineWrapMode(m_textSettings->GetWordWrap() ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
    QPalette palette = m_editor->palette();
    palette.setColor(QPalette::Text, AlphaColorToQColor(m_textSettings->GetFontColor()));
    m_editor->setPalette(palette);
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
    m_maxLength = std::max(0, length);
}

void TMemo::SelectAll()
{
    m_editor->selectAll();
}

void TMemo::GoToTextEnd()
{
    m_editor->moveCursor(QTextCursor::End);
}

bool TMemo::ForwardKey(QKeyEvent *event)
{
    QCoreApplication::sendEvent(m_editor, event);
    return true;
}

void TMemo::DoEnter()
{
    m_proxy->setFocus(Qt::TabFocusReason);
    TControl::DoEnter();
}

void TMemo::DoExit()
{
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
    if ((watched == m_editor || watched == m_editor->viewport()) && event->type() == QEvent::FocusIn && !IsFocused()) {
        GuardedCall([this] { SetFocus(); });
        if (!IsFocused() && CanTakeFocus())
            m_editor->clearFocus(); // OnCanFocus kept the focus away: no typing either
    }
    return TControl::eventFilter(watched, event);
}
