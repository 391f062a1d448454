#pragma once
// TEdit: a one-line text input. The typing, selection and caret are a Qt line editor's,
// embedded in the control's item; the control keeps focus, events and the properties.
//
// OnChangeTracking fires on every change of the text; OnChange fires when a change is
// committed: Enter, leaving the edit, or setting Text from code.
//
// OnValidating checks the text while it is typed (each change the user makes) and the text about
// to be committed; OnValidate checks the text being committed, after OnValidating. Each handler
// gets the text as a var parameter: what it leaves there is the edit's text.

#include "FMX.Controls.h"

VD_EVENT_TYPE(TValidateTextEvent, TObject *, QString &);
Q_DECLARE_METATYPE(TValidateTextEvent)

// The text in that letter case.
QString InCharCase(const QString &text, Fmx::TEditCharCase charCase);

class QGraphicsProxyWidget;
class QLineEdit;

class TEdit : public TPresentedControl {
    Q_OBJECT
    Q_PROPERTY(QString Text READ GetText WRITE SetText)
    Q_PROPERTY(QString TextPrompt READ GetTextPrompt WRITE SetTextPrompt)
    Q_PROPERTY(int MaxLength READ GetMaxLength WRITE SetMaxLength)
    Q_PROPERTY(bool ReadOnly READ GetReadOnly WRITE SetReadOnly)
    Q_PROPERTY(bool Password READ GetPassword WRITE SetPassword)
    Q_PROPERTY(QString FilterChar READ GetFilterChar WRITE SetFilterChar)
    Q_PROPERTY(Fmx::TEditCharCase CharCase READ GetCharCase WRITE SetCharCase)
    Q_PROPERTY(Fmx::TVirtualKeyboardType KeyboardType READ GetKeyboardType WRITE SetKeyboardType)
    Q_PROPERTY(Fmx::TReturnKeyType ReturnKeyType READ GetReturnKeyType WRITE SetReturnKeyType)
    Q_PROPERTY(bool KillFocusByReturn READ GetKillFocusByReturn WRITE SetKillFocusByReturn)
    Q_PROPERTY(TTextSettings *TextSettings READ TextSettings)
    Q_PROPERTY(bool AutoSelect READ GetAutoSelect WRITE SetAutoSelect)
    Q_PROPERTY(bool CheckSpelling READ GetCheckSpelling WRITE SetCheckSpelling)
    Q_PROPERTY(bool HideSelectionOnExit READ GetHideSelectionOnExit WRITE SetHideSelectionOnExit)
    Q_PROPERTY(int StyledSettings READ GetStyledSettings WRITE SetStyledSettings)
    Q_PROPERTY(TFont *Font READ GetFont)
    Q_PROPERTY(TAlphaColor FontColor READ GetFontColor WRITE SetFontColor)
    Q_PROPERTY(Fmx::TTextAlign TextAlign READ GetTextAlign WRITE SetTextAlign)
    Q_PROPERTY(Fmx::TTextAlign VertTextAlign READ GetVertTextAlign WRITE SetVertTextAlign)
    Q_PROPERTY(int SelStart READ GetSelStart WRITE SetSelStart)
    Q_PROPERTY(int SelLength READ GetSelLength WRITE SetSelLength)
    Q_PROPERTY(QString SelText READ GetSelText)
    Q_PROPERTY(int CaretPosition READ GetCaretPosition WRITE SetCaretPosition)
    Q_PROPERTY(TNotifyEvent OnChange READ GetOnChange WRITE SetOnChange)
    Q_PROPERTY(TNotifyEvent OnChangeTracking READ GetOnChangeTracking WRITE SetOnChangeTracking)
    Q_PROPERTY(TNotifyEvent OnTyping READ GetOnTyping WRITE SetOnTyping)
    Q_PROPERTY(TValidateTextEvent OnValidating READ GetOnValidating WRITE SetOnValidating)
    Q_PROPERTY(TValidateTextEvent OnValidate READ GetOnValidate WRITE SetOnValidate)

public:
    explicit TEdit(TComponent *owner = nullptr);
    ~TEdit() override;

    QString GetText() const;
    void SetText(const QString &text);
    QString GetTextPrompt() const;
    void SetTextPrompt(const QString &prompt);
    // 0 means no limit.
    int GetMaxLength() const { return m_maxLength; }
    void SetMaxLength(int length);
    bool GetReadOnly() const;
    void SetReadOnly(bool readOnly);
    bool GetPassword() const { return m_password; }
    void SetPassword(bool password);
    // The characters the user may type; empty allows all.
    QString GetFilterChar() const { return m_filterChar; }
    void SetFilterChar(const QString &chars);
    // The letter case of the text: what is typed, pasted or set is turned into it, and so is the
    // text there is when it is set.
    Fmx::TEditCharCase GetCharCase() const { return m_charCase; }
    void SetCharCase(Fmx::TEditCharCase charCase);
    // The on-screen keyboard a touch device would show; kept for scripts, no effect here.
    TVirtualKeyboardType GetKeyboardType() const { return m_keyboardType; }
    void SetKeyboardType(TVirtualKeyboardType type) { m_keyboardType = type; }
    // The return key a touch keyboard would label; kept, no effect here.
    TReturnKeyType GetReturnKeyType() const { return m_returnKeyType; }
    void SetReturnKeyType(TReturnKeyType type) { m_returnKeyType = type; }
    // Return (after committing the text) takes the focus away from the edit.
    bool GetKillFocusByReturn() const { return m_killFocusByReturn; }
    void SetKillFocusByReturn(bool kill) { m_killFocusByReturn = kill; }
    // Font, colour and horizontal alignment of the text.
    TTextSettings *TextSettings() const { return m_textSettings; }
    // Entering the edit selects all of its text (else the caret stays where it was).
    bool GetAutoSelect() const { return m_autoSelect; }
    void SetAutoSelect(bool value) { m_autoSelect = value; }
    // A touch keyboard's spelling aid; kept, no effect here.
    bool GetCheckSpelling() const { return m_checkSpelling; }
    void SetCheckSpelling(bool value) { m_checkSpelling = value; }
    // Leaving the edit drops its selection (else the selection is kept for the next visit).
    bool GetHideSelectionOnExit() const { return m_hideSelectionOnExit; }
    void SetHideSelectionOnExit(bool value) { m_hideSelectionOnExit = value; }
    // Which text settings come from a style (a set of TStyledSetting); kept, no style here.
    int GetStyledSettings() const { return m_styledSettings; }
    void SetStyledSettings(int value) { m_styledSettings = value; }

    // The text settings' own, as the edit publishes them too.
    TFont *GetFont() const { return m_textSettings->Font(); }
    TAlphaColor GetFontColor() const { return m_textSettings->GetFontColor(); }
    void SetFontColor(TAlphaColor c) { m_textSettings->SetFontColor(c); }
    TTextAlign GetTextAlign() const { return m_textSettings->GetHorzAlign(); }
    void SetTextAlign(TTextAlign a) { m_textSettings->SetHorzAlign(a); }
    TTextAlign GetVertTextAlign() const { return m_textSettings->GetVertAlign(); }
    void SetVertTextAlign(TTextAlign a) { m_textSettings->SetVertAlign(a); }

    // Selection and caret, in characters from the start of the text. SelStart is where the
    // selection starts (the caret when nothing is selected); setting it moves the caret there
    // and drops the selection. SelLength selects that many characters from SelStart (a
    // negative count selects backwards); both are clamped into the text.
    int GetSelStart() const;
    void SetSelStart(int start);
    int GetSelLength() const;
    void SetSelLength(int length);
    QString GetSelText() const;
    int GetCaretPosition() const;
    void SetCaretPosition(int position);
    Q_INVOKABLE void SelectAll();
    // Deletes the selected text (a read-only edit keeps it).
    Q_INVOKABLE void ClearSelection();
    // Drops the selection, keeping the text.
    Q_INVOKABLE void ResetSelection();
    Q_INVOKABLE void CopyToClipboard();
    Q_INVOKABLE void CutToClipboard();
    Q_INVOKABLE void PasteFromClipboard();
    Q_INVOKABLE void GoToTextBegin();
    Q_INVOKABLE void GoToTextEnd();

    TNotifyEvent GetOnChange() const { return m_onChange; }
    void SetOnChange(TNotifyEvent e) { m_onChange = e; }
    TNotifyEvent GetOnChangeTracking() const { return m_onChangeTracking; }
    void SetOnChangeTracking(TNotifyEvent e) { m_onChangeTracking = e; }
    // Fires when the user changes the text (typing, pasting), not when code sets it.
    TNotifyEvent GetOnTyping() const { return m_onTyping; }
    void SetOnTyping(TNotifyEvent e) { m_onTyping = e; }
    TValidateTextEvent GetOnValidating() const { return m_onValidating; }
    void SetOnValidating(TValidateTextEvent e) { m_onValidating = e; }
    TValidateTextEvent GetOnValidate() const { return m_onValidate; }
    void SetOnValidate(TValidateTextEvent e) { m_onValidate = e; }

    QLineEdit *Editor() const { return m_editor; }
    bool ForwardKey(QKeyEvent *event) override;

protected:
    void DoEnter() override;
    void DoExit() override;
    void GeometryChanged() override;
    void EnabledChanged() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

    // Takes the typed text as the committed one: OnChange when it differs from the last.
    virtual void CommitChange();
    // Validates the text about to be committed (when it differs from the last committed one),
    // then commits it. False when a handler freed the edit.
    bool ValidateAndCommit();
    // Space kept free at the editor's sides (for buttons and glyphs drawn by subclasses).
    void SetEditorInsets(float left, float right);

private:
    void ApplyTextSettings();
    void UpdateValidator();
    // Runs the handlers on the editor's text and shows what they leave; false when the edit
    // was freed by one of them.
    bool ValidateText(bool committing);

    QGraphicsProxyWidget *m_proxy;
    QLineEdit *m_editor;
    QString m_committed;
    QString m_filterChar;
    Fmx::TEditCharCase m_charCase = Fmx::TEditCharCase::ecNormal;
    int m_maxLength = 0;
    bool m_password = false;
    TVirtualKeyboardType m_keyboardType = TVirtualKeyboardType::Default;
    TReturnKeyType m_returnKeyType = TReturnKeyType::Default;
    bool m_killFocusByReturn = false;
    bool m_autoSelect = true;
    bool m_checkSpelling = false;
    bool m_hideSelectionOnExit = true;
    int m_styledSettings = 0;
    TTextSettings *m_textSettings;
    float m_insetLeft = 0, m_insetRight = 0;
    bool m_validating = false;
    TErrorsForCaller *m_errorsForCaller = nullptr; // the SetText under way
    TNotifyEvent m_onChange, m_onChangeTracking, m_onTyping;
    TValidateTextEvent m_onValidating, m_onValidate;
};
