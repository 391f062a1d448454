#pragma once
// TMemo: a text of several lines. The typing, selection and scrolling are a Qt plain-text
// editor's, embedded in the control's item; the control keeps focus, events and properties.
//
// OnChangeTracking fires on every change of the text; OnChange when a change is committed:
// leaving the memo after typing, or every change of Text or Lines from code.

#include "FMX.Controls.h"

#include "System.Classes.h"

#include <functional>

class QGraphicsProxyWidget;
class QPlainTextEdit;

// Where a memo's caret is: the line and the character in it, both from 0.
struct TCaretPosition {
    Q_GADGET
    Q_PROPERTY(int Line MEMBER Line)
    Q_PROPERTY(int Pos MEMBER Pos)

public:
    int Line = 0;
    int Pos = 0;

    constexpr TCaretPosition() = default;
    constexpr TCaretPosition(int line, int pos) : Line(line), Pos(pos) {}
    bool operator==(const TCaretPosition &) const = default;
};
Q_DECLARE_METATYPE(TCaretPosition)
class QTextDocument;
class TMemo;

// The selection of a plain-text editor as the memos publish it, in characters from the start of
// the text (a line break counts one). SelStart is where the selection starts (the caret when
// nothing is selected); setting it moves the caret there and drops the selection. SelLength
// selects that many characters from SelStart (a negative count selects backwards); both are
// clamped into the text. SelText has a line break as "\n".
int EditorSelStart(const QPlainTextEdit *editor);
void SetEditorSelStart(QPlainTextEdit *editor, int start);
int EditorSelLength(const QPlainTextEdit *editor);
void SetEditorSelLength(QPlainTextEdit *editor, int length);
QString EditorSelText(const QPlainTextEdit *editor);

// Lines code added at the end of an editor's document, waiting to go in together: when the event
// loop next turns (flush is called then), or sooner, when the holder flushes.
class TAppendedLines {
public:
    bool IsEmpty() const { return m_lines.isEmpty(); }
    int Count() const { return int(m_lines.size()); }
    const QString &At(int index) const { return m_lines.at(index); }
    QString &operator[](int index) { return m_lines[index]; }
    void Add(QObject *context, const QString &line, std::function<void()> flush);
    // The lines, each after a line break (to go after the document's last line); empties the list.
    QString Take();
    void Clear() { m_lines.clear(); }

private:
    QStringList m_lines;
    bool m_queued = false;
};

// The memo's text as lines: each line is a block of the editor's document, read and changed in
// place, so a line put or deleted costs what that line does, not the whole text. Lines added at
// the end wait in a list until the event loop turns or anything else reads or changes the
// document, and go in together (their events fire as each is added). Between BeginUpdate and
// the last EndUpdate all changes gather in a list and reach the memo once, at the end (Assign,
// AddStrings and setting Text do so), or sooner when the memo's text or selection is read.
class TMemoLines : public TStrings {
public:
    explicit TMemoLines(TMemo &memo) : m_memo(memo) {}
    int Count() const override;
    QString Get(int index) const override;
    void Put(int index, const QString &s) override;
    void Insert(int index, const QString &s) override;
    void Delete(int index) override;
    void Clear() override;
    void BeginUpdate() override;
    void EndUpdate() override;
    // The lines added at the end into the document now, and the lines gathered in an update
    // (they reach the document early when it is read, and again as a whole at the end).
    void Flush() const;

private:
    friend class TMemo;
    QTextDocument *Document() const;
    int DocumentCount() const;
    // After a change of the lines: an empty document holds one empty line when count says so.
    void Settle(int count) const;
    void FlushPending() const;
    TMemo &m_memo;
    int m_updating = 0;
    QStringList m_pending;            // the lines while updating
    mutable bool m_pendingShown = true; // the document shows m_pending
    mutable TAppendedLines m_appended;
    // An empty document is no line, or one empty line: the text alone cannot tell them apart.
    mutable bool m_oneEmptyLine = false;
};

class TMemo : public TControl {
    Q_OBJECT
    Q_PROPERTY(QString Text READ GetText WRITE SetText)
    Q_PROPERTY(bool ReadOnly READ GetReadOnly WRITE SetReadOnly)
    Q_PROPERTY(bool WordWrap READ GetWordWrap WRITE SetWordWrap)
    Q_PROPERTY(int MaxLength READ GetMaxLength WRITE SetMaxLength)
    Q_PROPERTY(int LineCount READ LineCount)
    Q_PROPERTY(TStrings *Lines READ LinesObject WRITE SetLines)
    Q_PROPERTY(TTextSettings *TextSettings READ TextSettings)
    Q_PROPERTY(int StyledSettings READ GetStyledSettings WRITE SetStyledSettings)
    Q_PROPERTY(int SelStart READ GetSelStart WRITE SetSelStart)
    Q_PROPERTY(int SelLength READ GetSelLength WRITE SetSelLength)
    Q_PROPERTY(QString SelText READ GetSelText)
    Q_PROPERTY(TCaretPosition CaretPosition READ GetCaretPosition WRITE SetCaretPosition)
    Q_PROPERTY(TFont *Font READ GetFont)
    Q_PROPERTY(TAlphaColor FontColor READ GetFontColor WRITE SetFontColor)
    Q_PROPERTY(Fmx::TTextAlign TextAlign READ GetTextAlign WRITE SetTextAlign)
    Q_PROPERTY(TNotifyEvent OnChange READ GetOnChange WRITE SetOnChange)
    Q_PROPERTY(TNotifyEvent OnChangeTracking READ GetOnChangeTracking WRITE SetOnChangeTracking)

public:
    explicit TMemo(TComponent *owner = nullptr);
    ~TMemo() override;

    QString GetText() const;
    void SetText(const QString &text);
    bool GetReadOnly() const;
    void SetReadOnly(bool readOnly);
    bool GetWordWrap() const { return m_textSettings->GetWordWrap(); }
    void SetWordWrap(bool wrap) { m_textSettings->SetWordWrap(wrap); }
    // 0 means no limit; longer typing is cut at the limit.
    int GetMaxLength() const { return m_maxLength; }
    void SetMaxLength(int length);
    int LineCount() const { return m_lines.Count(); }
    TStrings &Lines() { return m_lines; }
    // The memo's own lines (scripts may not free them); setting copies the lines given (nil
    // raises EConvertError).
    TStrings *LinesObject() { return &m_lines; }
    void SetLines(TStrings *lines) { m_lines.Assign(static_cast<const TPersistent *>(lines)); }
    TTextSettings *TextSettings() const { return m_textSettings; }
    // Which text settings a style would set (a set of TStyledSetting); kept, no style here.
    int GetStyledSettings() const { return m_styledSettings; }
    void SetStyledSettings(int value) { m_styledSettings = value; }
    int GetSelStart() const { return EditorSelStart(Editor()); }
    void SetSelStart(int start) { SetEditorSelStart(Editor(), start); }
    int GetSelLength() const { return EditorSelLength(Editor()); }
    void SetSelLength(int length) { SetEditorSelLength(Editor(), length); }
    QString GetSelText() const { return EditorSelText(Editor()); }

    Q_INVOKABLE void Clear() { SetText(QString()); }
    Q_INVOKABLE void SelectAll();
    // The caret to the start or the end of the text (shown).
    Q_INVOKABLE void GoToTextBegin();
    Q_INVOKABLE void GoToTextEnd();
    // Adds a line at the end.
    Q_INVOKABLE void Append(const QString &line) { m_lines.Add(line); }

    // The caret as line and position in it; setting it clamps both into the text and drops the
    // selection.
    TCaretPosition GetCaretPosition() const;
    void SetCaretPosition(const TCaretPosition &position);
    // The caret to the start or the end of its line.
    Q_INVOKABLE void GoToLineBegin();
    Q_INVOKABLE void GoToLineEnd();
    // Deletes the selected text (a read-only memo keeps it).
    Q_INVOKABLE void ClearSelection();
    // Through the platform's clipboard service (nothing happens without one). Copying and
    // cutting take the selection (nothing selected: nothing happens); pasting replaces it.
    // Cutting and pasting are edits the user can undo, and change nothing in a read-only memo.
    Q_INVOKABLE void CopyToClipboard();
    Q_INVOKABLE void CutToClipboard();
    Q_INVOKABLE void PasteFromClipboard();
    // Takes back the last edit (typed, cut or pasted); a change from code leaves none to undo.
    Q_INVOKABLE void UnDo();

    // The text settings' own, as the memo publishes them too.
    TFont *GetFont() const { return m_textSettings->Font(); }
    TAlphaColor GetFontColor() const { return m_textSettings->GetFontColor(); }
    void SetFontColor(TAlphaColor c) { m_textSettings->SetFontColor(c); }
    TTextAlign GetTextAlign() const { return m_textSettings->GetHorzAlign(); }
    void SetTextAlign(TTextAlign a) { m_textSettings->SetHorzAlign(a); }

    TNotifyEvent GetOnChange() const { return m_onChange; }
    void SetOnChange(TNotifyEvent e) { m_onChange = e; }
    TNotifyEvent GetOnChangeTracking() const { return m_onChangeTracking; }
    void SetOnChangeTracking(TNotifyEvent e) { m_onChangeTracking = e; }

    // The editor, with every line added in it.
    QPlainTextEdit *Editor() const
    {
        m_lines.Flush();
        return m_editor;
    }
    bool ForwardKey(QKeyEvent *event) override;

protected:
    void DoEnter() override;
    void DoExit() override;
    void GeometryChanged() override;
    void EnabledChanged() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    friend class TMemoLines;
    // Runs change, a change of the text from code, and commits it when it changed the text.
    template <typename F>
    void ChangeByCode(F &&change);
    // The events of a change from code that is yet to reach the document.
    void ChangedByCode();
    void CommitCodeChange();
    // Replaces the document's text as it is (its lines joined with LF); an empty text is no line
    // unless oneEmptyLine.
    void SetDocumentText(const QString &text, bool oneEmptyLine = false);
    // Adds text at the end of the document, its events already fired.
    void AppendQuietly(const QString &text);
    void TextEdited();
    void CommitChange();
    void ApplyTextSettings();
    // An edit on the user's behalf (cut, paste): it can be undone and counts as typed.
    void EditAsUser(const QString &insert);

    QGraphicsProxyWidget *m_proxy;
    QPlainTextEdit *m_editor;
    TMemoLines m_lines;
    // The text of the last commit; while m_committedStale, the text as code left it (read at
    // the next focus, so that code changing the text costs no copy of it).
    QString m_committed;
    bool m_committedStale = false;
    bool m_typed = false;        // typed since the last commit
    int m_codeChanging = 0;      // inside ChangeByCode
    TErrorsForCaller *m_errorsForCaller = nullptr; // the ChangeByCode under way
    bool m_changedByCode = false; // the text changed in the ChangeByCode under way
    bool m_appending = false;    // inside AppendQuietly
    int m_maxLength = 0;
    int m_styledSettings = 0;
    bool m_cutting = false;
    TTextSettings *m_textSettings;
    TNotifyEvent m_onChange, m_onChangeTracking;
};
