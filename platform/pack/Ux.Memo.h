#pragma once
// TUxMemo: a multi-line text editor (a Qt plain-text editor embedded in the control) whose
// lines scripts read and change one by one through Lines, or all at once through Text.

#include "FMX.Controls.h"
#include "FMX.Memo.h"

class QGraphicsProxyWidget;
class QKeyEvent;
class QPlainTextEdit;
class TUxMemo;

// The memo's lines, read from and written to the editor's document directly. Lines added at the
// end wait in a list until the event loop turns or anything else reads or changes the document,
// and go in together (OnChange fires as each is added).
class TUxMemoLines : public TStrings {
public:
    explicit TUxMemoLines(TUxMemo &memo) : m_memo(memo) {}
    QString ClassName() const override { return QStringLiteral("TUxMemoLines"); }

    int Count() const override;
    QString Get(int index) const override;
    void Put(int index, const QString &s) override;
    void Insert(int index, const QString &s) override;
    void Delete(int index) override;
    void Clear() override;
    void SetText(const QString &text) override;
    // The text changed other than through the lines.
    void TextChanged() { m_emptyLine = false; }
    // The lines added at the end into the document now.
    void Flush() const;

private:
    int DocumentCount() const;
    TUxMemo &m_memo;
    mutable TAppendedLines m_appended;
    // The document cannot tell no line from one empty line; this tells.
    mutable bool m_emptyLine = false;
};

class TUxMemo : public TControl {
    Q_OBJECT
    Q_PROPERTY(QString Text READ Text WRITE SetText)
    Q_PROPERTY(bool ReadOnly READ ReadOnly WRITE SetReadOnly)
    Q_PROPERTY(bool WordWrap READ WordWrap WRITE SetWordWrap)
    Q_PROPERTY(int LineCount READ LineCount)
    Q_PROPERTY(TStrings *Lines READ Lines WRITE SetLines)
    Q_PROPERTY(int SelStart READ GetSelStart WRITE SetSelStart)
    Q_PROPERTY(int SelLength READ GetSelLength WRITE SetSelLength)
    Q_PROPERTY(QString SelText READ GetSelText)
    Q_PROPERTY(TNotifyEvent OnChange READ OnChange WRITE SetOnChange)

public:
    explicit TUxMemo(TComponent *owner = nullptr);
    ~TUxMemo() override;

    // Lines joined with line breaks, without one after the last line.
    QString Text() const;
    void SetText(const QString &text);
    // The memo's own lines (scripts may not free them); setting copies the lines given.
    TStrings *Lines() { return &m_lines; }
    void SetLines(TStrings *lines) { m_lines.Assign(static_cast<const TPersistent *>(lines)); }
    int LineCount() const { return m_lines.Count(); }
    bool ReadOnly() const;
    void SetReadOnly(bool readOnly);
    bool WordWrap() const;
    void SetWordWrap(bool wrap);
    // The selection, as TMemo has it.
    int GetSelStart() const;
    void SetSelStart(int start);
    int GetSelLength() const;
    void SetSelLength(int length);
    QString GetSelText() const;
    Q_INVOKABLE void SelectAll();
    Q_INVOKABLE void GoToTextBegin();
    Q_INVOKABLE void GoToTextEnd();

    // The editor, with every line added in it.
    QPlainTextEdit *Editor() const
    {
        m_lines.Flush();
        return m_editor;
    }
    bool ForwardKey(QKeyEvent *event) override;

    // Fires on every change of the text, typed or set.
    TNotifyEvent OnChange() const { return m_onChange; }
    void SetOnChange(TNotifyEvent e) { m_onChange = e; }

protected:
    void DoEnter() override;
    void DoExit() override;
    void GeometryChanged() override;
    void EnabledChanged() override;

private:
    friend class TUxMemoLines;
    QGraphicsProxyWidget *m_proxy;
    QPlainTextEdit *m_editor;
    TUxMemoLines m_lines{*this};
    bool m_appending = false; // the lines added reach the document: no new change
    TNotifyEvent m_onChange;
};
