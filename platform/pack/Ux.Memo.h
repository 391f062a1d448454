#pragma once
// TUxMemo: a multi-line text editor (a Qt plain-text editor embedded in the control) whose
// lines scripts read and change one by one through Lines, or all at once through Text.

#include "FMX.Controls.h"

class QGraphicsProxyWidget;
class QKeyEvent;
class QPlainTextEdit;
class TUxMemo;

// The memo's lines, read from and written to the editor's document directly.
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

private:
    TUxMemo &m_memo;
    // The document cannot tell no line from one empty line; this tells.
    bool m_emptyLine = false;
};

class TUxMemo : public TControl {
    Q_OBJECT
    Q_PROPERTY(QString Text READ Text WRITE SetText)
    Q_PROPERTY(bool ReadOnly READ ReadOnly WRITE SetReadOnly)
    Q_PROPERTY(bool WordWrap READ WordWrap WRITE SetWordWrap)
    Q_PROPERTY(int LineCount READ LineCount)
    Q_PROPERTY(TStrings *Lines READ Lines WRITE SetLines)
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

    QPlainTextEdit *Editor() const { return m_editor; }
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
    QGraphicsProxyWidget *m_proxy;
    QPlainTextEdit *m_editor;
    TUxMemoLines m_lines{*this};
    TNotifyEvent m_onChange;
};
