#pragma once
// TMemo: a text of several lines. The typing, selection and scrolling are a Qt plain-text
// editor's, embedded in the control's item; the control keeps focus, events and properties.
//
// OnChangeTracking fires on every change of the text; OnChange when a change is committed:
// leaving the memo, or setting Text (or Lines) from code.

#include "FMX.Controls.h"

#include "System.Classes.h"

class QGraphicsProxyWidget;
class QPlainTextEdit;
class TMemo;

// The memo's text as lines. Between BeginUpdate and the last EndUpdate the changes gather in
// the lines and reach the memo once, at the end (Assign, AddStrings and setting Text do so).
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

private:
    QStringList Lines() const;
    void SetLines(const QStringList &lines);
    TMemo &m_memo;
    int m_updating = 0;
    QStringList m_pending; // the lines while updating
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

    Q_INVOKABLE void Clear() { SetText(QString()); }
    Q_INVOKABLE void SelectAll();
    Q_INVOKABLE void GoToTextEnd();
    // Adds a line at the end.
    Q_INVOKABLE void Append(const QString &line) { m_lines.Add(line); }

    TNotifyEvent GetOnChange() const { return m_onChange; }
    void SetOnChange(TNotifyEvent e) { m_onChange = e; }
    TNotifyEvent GetOnChangeTracking() const { return m_onChangeTracking; }
    void SetOnChangeTracking(TNotifyEvent e) { m_onChangeTracking = e; }

    QPlainTextEdit *Editor() const { return m_editor; }
    bool ForwardKey(QKeyEvent *event) override;

protected:
    void DoEnter() override;
    void DoExit() override;
    void GeometryChanged() override;
    void EnabledChanged() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void TextEdited();
    void CommitChange();
    void ApplyTextSettings();

    QGraphicsProxyWidget *m_proxy;
    QPlainTextEdit *m_editor;
    TMemoLines m_lines;
    QString m_committed;
    int m_maxLength = 0;
    bool m_cutting = false;
    TTextSettings *m_textSettings;
    TNotifyEvent m_onChange, m_onChangeTracking;
};
