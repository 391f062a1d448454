/*
 * Runs a one-line text field by placing a QLineEdit in a graphics proxy and turning its signals
 * and events into the control's own. The line editor holds the live text, while m_committed holds
 * the text last taken as final. Return, leaving the field and SetText lead to ValidateAndCommit,
 * which compares the two, lets the validation handlers correct the text and then fires OnChange. A
 * handler may free the edit, so the commit path watches the edit through a QPointer.
 */
#include "FMX.Edit.h"
#include "FMX.Clipboard.h"
#include "FMX.Styles.h"

#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QGraphicsProxyWidget>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QValidator>

QString InCharCase(const QString &text, Fmx::TEditCharCase charCase)
{
    switch (charCase) {
    case Fmx::TEditCharCase::ecUpperCase:
        return text.toUpper();
    case Fmx::TEditCharCase::ecLowerCase:
        return text.toLower();
    case Fmx::TEditCharCase::ecNormal:
        break;
    }
    return text;
}

namespace {

// Turns what is typed or pasted into the edit's letter case, then accepts it only when every
// character is one of the allowed ones (none given: all are).
class TEditValidator : public QValidator {
public:
    TEditValidator(QString allowed, Fmx::TEditCharCase charCase, QObject *parent)
        : QValidator(parent), m_allowed(std::move(allowed)), m_charCase(charCase)
    {
    }

    // The case is changed first, so the allowed characters are compared with the converted ones:
    // in upper case with "ABC" allowed, a typed "b" passes as "B". Invalid makes the line editor
    // refuse the change and keep its former text.
    State validate(QString &input, int &) const override
    {
        input = InCharCase(input, m_charCase);
        if (!m_allowed.isEmpty())
            for (QChar c : input)
                if (!m_allowed.contains(c))
                    return Invalid;
        return Acceptable;
    }

private:
    QString m_allowed;
    Fmx::TEditCharCase m_charCase;
};

constexpr int unlimitedLength = 32767; // the line editor's own ceiling

} // namespace

TEdit::TEdit(TComponent *owner)
    : TPresentedControl(owner),
      m_proxy(new QGraphicsProxyWidget(Item())),
      m_editor(new QLineEdit),
      m_textSettings(NewHeld<TTextSettings>([this] { ApplyTextSettings(); }))
{
    // Lets the proxy shrink the editor to whatever size the control has, below the editor's own
    // minimum.
    m_editor->setMinimumSize(0, 0);
    m_editor->setMaxLength(unlimitedLength);
    // The box is drawn in the default look under the editor, while the editor keeps its frame
    // flag (a field made frameless draws none).
    m_editor->setStyleSheet(FieldEditorStyleSheet("QLineEdit"));
    AttachFieldFrame(this, [editor = QPointer<QLineEdit>(m_editor)] { return editor && editor->hasFrame(); });
    m_proxy->setWidget(m_editor);
    m_editor->installEventFilter(this);
    // textChanged comes for changes by code as well as by the user, unlike textEdited below.
    QObject::connect(m_editor, &QLineEdit::textChanged, this,
                     [this] { TErrorsForCaller::Guarded(m_errorsForCaller, [this] { m_onChangeTracking(this); }); });
    // textEdited is not sent for setText, so a correction made by a handler does not start this
    // again. Validating first means OnTyping sees the corrected text, and it is skipped when the
    // edit was freed.
    QObject::connect(m_editor, &QLineEdit::textEdited, this, [this] {
        GuardedCall([this] {
            if (ValidateText(false))
                m_onTyping(this);
        });
    });
    QObject::connect(m_editor, &QLineEdit::returnPressed, this, [this] {
        GuardedCall([this] {
            const QPointer<TEdit> self(this); // OnChange may free the edit
            ValidateAndCommit();
            if (self && m_killFocusByReturn && IsFocused())
                ResetFocus();
        });
    });
    SetCanFocus(true);
    SetCursor(crIBeam);
    SetBounds(0, 0, 100, 22);
    ApplyTextSettings();
}

TEdit::~TEdit()
{
    // The editor outlives this destructor for a while, and its events must no longer reach a
    // half-destroyed edit.
    m_editor->removeEventFilter(this);
    delete m_textSettings;
    // The proxy (and the editor with it) is a child of our item, which TControl deletes.
}

QString TEdit::GetText() const
{
    return m_editor->text();
}

void TEdit::SetText(const QString &given)
{
    // Converting before the comparison means that setting "abc" on an upper-case edit showing
    // "ABC" changes nothing and fires nothing.
    const QString text = InCharCase(given, m_charCase);
    if (text == m_editor->text())
        return;
    {
        // Holds back an error from OnChangeTracking while Qt's signal code is on the stack; it is
        // raised once setText has returned.
        TErrorsForCaller handlerErrors(m_errorsForCaller);
        m_editor->setText(text); // fires OnChangeTracking
        handlerErrors.RaiseKept(); // what the handler raised ends the call that set it off
    }
    ValidateAndCommit();
}

bool TEdit::ValidateAndCommit()
{
    // A handler may bring the text back to the committed one: with "5" committed and "5x" typed, a
    // handler that leaves "5" causes no OnChange, because CommitChange compares again. True
    // therefore means that the edit still exists, not that something was committed.
    if (m_editor->text() != m_committed && !ValidateText(true))
        return false;
    const QPointer<TEdit> self(this);
    CommitChange();
    return bool(self);
}

// Both handlers work on one local copy, so OnValidate gets what OnValidating left, and the editor
// is updated once, after the last of them.
bool TEdit::ValidateText(bool committing)
{
    // A handler that sets the edit's Text meanwhile sets the editor only: what it leaves in its
    // parameter is taken after it.
    if (m_validating || (!m_onValidating && !m_onValidate))
        return true;
    const QPointer<TEdit> self(this);
    QString text = m_editor->text();
    m_validating = true;
    // Resets the flag on every way out, an exception included, but leaves a freed edit untouched.
    struct TDone {
        const QPointer<TEdit> &Self;
        ~TDone()
        {
            if (Self)
                Self->m_validating = false;
        }
    } done{self};
    m_onValidating(this, text);
    if (!self)
        return false;
    if (committing) {
        m_onValidate(this, text);
        if (!self)
            return false;
    }
    if (text != m_editor->text()) {
        // setText moves the caret to the end, so its old place is restored within the new length:
        // a caret at 5 in a text cut to 3 characters lands at 3.
        const int caret = m_editor->cursorPosition();
        m_editor->setText(text); // fires OnChangeTracking
        if (!self)
            return false;
        m_editor->setCursorPosition(std::min(caret, int(m_editor->text().size())));
    }
    return true;
}

void TEdit::CommitChange()
{
    const QString text = m_editor->text();
    if (text == m_committed)
        return;
    // Stored before the event, so a handler that sets Text is compared with the new value. The
    // event comes last because it may free the edit, after which no member may be used.
    m_committed = text;
    m_onChange(this);
}

void TEdit::ApplyTextSettings()
{
    // Both tables are indexed by the numeric value of TTextAlign. Their order must follow that
    // type, and a fourth value would read past the end.
    static constexpr Qt::AlignmentFlag horizontal[] = {Qt::AlignHCenter, Qt::AlignLeft, Qt::AlignRight};
    static constexpr Qt::AlignmentFlag vertical[] = {Qt::AlignVCenter, Qt::AlignTop, Qt::AlignBottom};
    m_editor->setAlignment(horizontal[int(m_textSettings->GetHorzAlign())] | vertical[int(m_textSettings->GetVertAlign())]);
    m_editor->setFont(m_textSettings->Font()->ToQFont());
    QPalette palette = m_editor->palette();
    palette.setColor(QPalette::Text, AlphaColorToQColor(m_textSettings->GetFontColor()));
    m_editor->setPalette(palette);
}

int TEdit::GetSelStart() const
{
    // Without a selection the line editor reports a start of -1, so the caret stands in.
    return m_editor->hasSelectedText() ? m_editor->selectionStart() : m_editor->cursorPosition();
}

void TEdit::SetSelStart(int start)
{
    m_editor->setCursorPosition(std::clamp(start, 0, int(m_editor->text().size())));
}

int TEdit::GetSelLength() const
{
    return int(m_editor->selectedText().size());
}

void TEdit::SetSelLength(int length)
{
    const int start = GetSelStart();
    // In "hello" with SelStart 1, a length of 3 selects "ell", 10 is cut to end at 5 and selects
    // "ello", and -3 ends at 0 and selects "h".
    const int end = std::clamp(start + length, 0, int(m_editor->text().size()));
    if (end == start)
        m_editor->setCursorPosition(start);
    else
        m_editor->setSelection(start, end - start);
}

QString TEdit::GetSelText() const
{
    return m_editor->selectedText();
}

int TEdit::GetCaretPosition() const
{
    return m_editor->cursorPosition();
}

void TEdit::SetCaretPosition(int position)
{
    m_editor->setCursorPosition(std::clamp(position, 0, int(m_editor->text().size())));
}

void TEdit::SelectAll()
{
    m_editor->selectAll();
}

void TEdit::ClearSelection()
{
    // Without a selection, del() would remove the character after the caret, hence the test.
    if (!m_editor->isReadOnly() && m_editor->hasSelectedText())
        m_editor->del();
}

void TEdit::ResetSelection()
{
    m_editor->deselect();
}

// Through the platform's clipboard service (which tests replace): nothing without one.
void TEdit::CopyToClipboard()
{
    if (IFMXClipboardService *clipboard = TClipboardServices::Get(); clipboard && !m_password && m_editor->hasSelectedText())
        clipboard->SetClipboard(m_editor->selectedText());
}

void TEdit::CutToClipboard()
{
    // Everything that would make CopyToClipboard do nothing is ruled out first; otherwise the text
    // would be deleted without having been copied.
    if (m_password || m_editor->isReadOnly() || !m_editor->hasSelectedText() || !TClipboardServices::Get())
        return;
    CopyToClipboard();
    m_editor->del();
}

// The text goes in as if typed (validated, cased, cut at MaxLength).
void TEdit::PasteFromClipboard()
{
    if (IFMXClipboardService *clipboard = TClipboardServices::Get(); clipboard && !m_editor->isReadOnly())
        m_editor->insert(clipboard->GetClipboard());
}

void TEdit::GoToTextBegin()
{
    m_editor->home(false);
}

void TEdit::GoToTextEnd()
{
    m_editor->end(false);
}

QString TEdit::GetTextPrompt() const
{
    return m_editor->placeholderText();
}

void TEdit::SetTextPrompt(const QString &prompt)
{
    m_editor->setPlaceholderText(prompt);
}

void TEdit::SetMaxLength(int length)
{
    // The property keeps the number asked for while the editor gets a capped one: 50000 reads back
    // as 50000 but limits the text to 32767. A negative length becomes 0, no limit.
    m_maxLength = std::max(0, length);
    m_editor->setMaxLength(m_maxLength > 0 ? std::min(m_maxLength, unlimitedLength) : unlimitedLength);
}

bool TEdit::GetReadOnly() const
{
    return m_editor->isReadOnly();
}

void TEdit::SetReadOnly(bool readOnly)
{
    m_editor->setReadOnly(readOnly);
}

void TEdit::SetPassword(bool password)
{
    m_password = password;
    m_editor->setEchoMode(password ? QLineEdit::Password : QLineEdit::Normal);
}

void TEdit::SetFilterChar(const QString &chars)
{
    m_filterChar = chars;
    UpdateValidator();
}

void TEdit::SetCharCase(Fmx::TEditCharCase charCase)
{
    m_charCase = charCase;
    UpdateValidator();
    // Converts the text already there through the normal path, so a changed text is also validated
    // and committed. Going back to ecNormal leaves the letters as they are.
    SetText(GetText());
}

void TEdit::UpdateValidator()
{
    // setValidator does not delete the validator it replaces, and as a child of the editor the old
    // one would stay until the editor goes. It is deleted only once the editor no longer uses it.
    const QValidator *old = m_editor->validator();
    const bool needed = !m_filterChar.isEmpty() || m_charCase != Fmx::TEditCharCase::ecNormal;
    m_editor->setValidator(needed ? new TEditValidator(m_filterChar, m_charCase, m_editor) : nullptr);
    delete old;
}

bool TEdit::ForwardKey(QKeyEvent *event)
{
    QCoreApplication::sendEvent(m_editor, event);
    // The key counts as handled whether or not the editor accepted the event.
    return true;
}

void TEdit::DoEnter()
{
    m_proxy->setFocus(Qt::TabFocusReason); // the editor selects all on entering by Tab
    if (!m_autoSelect)
        m_editor->deselect();
    TControl::DoEnter();
}

void TEdit::DoExit()
{
    // Read before the focus goes, since afterwards there is no selection left to restore.
    const int start = m_editor->selectionStart();
    const int length = m_editor->selectionLength();
    m_proxy->clearFocus(); // the editor drops its selection
    if (!m_hideSelectionOnExit && start >= 0 && length > 0)
        m_editor->setSelection(start, length);
    const QPointer<TEdit> self(this);
    // The text is committed before the base class handles the exit. If a handler freed the edit,
    // the base call would run on a dead object.
    if (!ValidateAndCommit() || !self)
        return;
    TControl::DoExit();
}

void TEdit::GeometryChanged()
{
    m_proxy->setGeometry(LocalRect().adjusted(m_insetLeft, 0, -m_insetRight, 0));
}

void TEdit::SetEditorInsets(float left, float right)
{
    m_insetLeft = std::max(0.0f, left);
    m_insetRight = std::max(0.0f, right);
    // Called directly because the control's own bounds have not changed, only the room the editor
    // gets within them.
    GeometryChanged();
}

void TEdit::EnabledChanged()
{
    m_editor->setEnabled(GetEnabled());
}

// The editor takes the mouse: a click in it focuses the edit and counts as the edit's click.
bool TEdit::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_editor) {
        if (event->type() == QEvent::Paint) {
            // Text keeps off a drawn box's rounded sides; a frameless field keeps its own room.
            const int inset = m_editor->hasFrame() ? int(DefaultStyle::TextInset) - 4 : 0;
            // Checked at each paint, because the frame flag can change on the editor itself.
            // Setting the margins asks for another paint, so doing it without the comparison would
            // repaint endlessly.
            if (m_editor->textMargins().left() != inset)
                m_editor->setTextMargins(inset, 0, inset, 0);
        }
        // The editor can get the focus on its own, as by a click, and the control has to follow.
        // The IsFocused test keeps this from running again when DoEnter is what focused the
        // editor.
        if (event->type() == QEvent::FocusIn && !IsFocused()) {
            GuardedCall([this] { SetFocus(); });
            if (!IsFocused() && CanTakeFocus())
                m_editor->clearFocus(); // OnCanFocus kept the focus away: no typing either
        }
        if (event->type() == QEvent::ContextMenu) {
            OpenFieldMenu(m_editor->createStandardContextMenu(), static_cast<QContextMenuEvent *>(event)->globalPos());
            // Consuming the event keeps the editor from opening its own menu as well.
            return true;
        }
        if (event->type() == QEvent::MouseButtonRelease) {
            const auto *mouse = static_cast<QMouseEvent *>(event);
            // A release outside the editor, as at the end of a dragged selection, is no click.
            if (mouse->button() == Qt::LeftButton && m_editor->rect().contains(mouse->position().toPoint()))
                GuardedCall([this] { Click(); });
        }
    }
    return TControl::eventFilter(watched, event);
}
