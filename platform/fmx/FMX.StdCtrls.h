#pragma once
// Standard controls: labels, buttons, check boxes, radio buttons, switches, track bars,
// panels, tool bars and expanders.

#include "FMX.Controls.h"

// A text that lets the mouse through to what lies below. With AutoSize the label takes the
// size of its text: the height only when it wraps words (at its width), else width and height.
class TLabel : public TPresentedTextControl {
    Q_OBJECT
    Q_PROPERTY(bool AutoSize READ GetAutoSize WRITE SetAutoSize)

public:
    explicit TLabel(TComponent *owner = nullptr);

    bool GetAutoSize() const { return m_autoSize; }
    void SetAutoSize(bool value);

protected:
    void TextChanged() override;
    void Resize() override;

private:
    void FitToText();

    bool m_autoSize = false;
    bool m_fitting = false;
};

// A push button: clicked with the mouse, or with Enter or Space while focused. A button
// with a ModalResult closes the modal form it is on with that result. With StaysPressed a
// click presses it in and the next click lets it out (IsPressed); of the stays-pressed
// buttons with the same GroupName on one form, pressing one lets the others out.
class TCustomButton : public TPresentedTextControl {
    Q_OBJECT
    Q_PROPERTY(int ModalResult READ GetModalResult WRITE SetModalResult)
    Q_PROPERTY(bool StaysPressed READ GetStaysPressed WRITE SetStaysPressed)
    Q_PROPERTY(bool IsPressed READ GetIsPressed WRITE SetIsPressed)
    Q_PROPERTY(QString GroupName READ GetGroupName WRITE SetGroupName)
    Q_PROPERTY(bool RepeatClick READ GetRepeatClick WRITE SetRepeatClick)
    Q_PROPERTY(bool Default READ GetDefault WRITE SetDefault)
    Q_PROPERTY(bool Cancel READ GetCancel WRITE SetCancel)

public:
    explicit TCustomButton(TComponent *owner = nullptr);

    TModalResult GetModalResult() const { return m_modalResult; }
    void SetModalResult(TModalResult r) { m_modalResult = r; }
    bool GetStaysPressed() const { return m_staysPressed; }
    // Turning StaysPressed off lets the button out.
    void SetStaysPressed(bool value);
    // Pressed in (stays-pressed) or held down by the mouse.
    bool GetIsPressed() const { return m_pressedIn || IsPressed(); }
    // Ignored unless StaysPressed.
    void SetIsPressed(bool value);
    QString GetGroupName() const { return m_groupName; }
    void SetGroupName(const QString &name) { m_groupName = name; }
    // Kept for scripts: a held button clicks once here.
    bool GetRepeatClick() const { return m_repeatClick; }
    void SetRepeatClick(bool value) { m_repeatClick = value; }
    // Enter (Default) or Escape (Cancel) on the button's form clicks it, when the focused
    // control leaves the key (a focused button clicks itself; a memo keeps Enter). The first
    // such button, visible and enabled, in tree order answers.
    bool GetDefault() const { return m_default; }
    void SetDefault(bool value) { m_default = value; }
    bool GetCancel() const { return m_cancel; }
    void SetCancel(bool value) { m_cancel = value; }

    void Click() override;
    void KeyDown(Word &key, QChar &keyChar, TShiftState shift) override;

protected:
    void Paint(QPainter &painter) override;

private:
    TModalResult m_modalResult = mrNone;
    bool m_staysPressed = false;
    bool m_pressedIn = false;
    bool m_repeatClick = false;
    bool m_default = false;
    bool m_cancel = false;
    QString m_groupName;
};

class TButton : public TCustomButton {
    Q_OBJECT

public:
    explicit TButton(TComponent *owner = nullptr) : TCustomButton(owner) {}
};

// A plain container drawn as a light card.
class TPanel : public TControl {
    Q_OBJECT

public:
    explicit TPanel(TComponent *owner = nullptr);

protected:
    void Paint(QPainter &painter) override;
};

// A bar along the top of its parent that holds buttons.
class TToolBar : public TControl {
    Q_OBJECT

public:
    explicit TToolBar(TComponent *owner = nullptr);

protected:
    void Paint(QPainter &painter) override;
};

// A text with a box the user checks and clears with a click or Space.
class TCheckBox : public TPresentedTextControl {
    Q_OBJECT
    Q_PROPERTY(bool IsChecked READ GetIsChecked WRITE SetIsChecked)
    Q_PROPERTY(TNotifyEvent OnChange READ GetOnChange WRITE SetOnChange)

public:
    explicit TCheckBox(TComponent *owner = nullptr);

    bool GetIsChecked() const { return m_checked; }
    // Fires OnChange when the state changes.
    virtual void SetIsChecked(bool checked);
    TNotifyEvent GetOnChange() const { return m_onChange; }
    void SetOnChange(TNotifyEvent e) { m_onChange = e; }

    void Click() override;
    void KeyDown(Word &key, QChar &keyChar, TShiftState shift) override;

protected:
    void Paint(QPainter &painter) override;
    // The box (or circle) that shows the state, and the text beside it.
    QRectF MarkRect() const;

private:
    bool m_checked = false;
    TNotifyEvent m_onChange;
};

// A check box of a group: checking one clears the others of the same GroupName on the same
// form (among the siblings when not on a form); a click never clears it.
class TRadioButton : public TCheckBox {
    Q_OBJECT
    Q_PROPERTY(QString GroupName READ GetGroupName WRITE SetGroupName)

public:
    explicit TRadioButton(TComponent *owner = nullptr) : TCheckBox(owner) {}

    QString GetGroupName() const { return m_groupName; }
    void SetGroupName(const QString &name) { m_groupName = name; }
    void SetIsChecked(bool checked) override;
    void Click() override;

protected:
    void Paint(QPainter &painter) override;

private:
    QString m_groupName;
};

// An on/off switch; a click flips it. OnSwitch fires on every change of IsChecked.
class TSwitch : public TControl {
    Q_OBJECT
    Q_PROPERTY(bool IsChecked READ GetIsChecked WRITE SetIsChecked)
    Q_PROPERTY(TNotifyEvent OnSwitch READ GetOnSwitch WRITE SetOnSwitch)

public:
    explicit TSwitch(TComponent *owner = nullptr);

    bool GetIsChecked() const { return m_checked; }
    void SetIsChecked(bool checked);
    TNotifyEvent GetOnSwitch() const { return m_onSwitch; }
    void SetOnSwitch(TNotifyEvent e) { m_onSwitch = e; }

    void Click() override;
    void KeyDown(Word &key, QChar &keyChar, TShiftState shift) override;

protected:
    void Paint(QPainter &painter) override;

private:
    bool m_checked = false;
    TNotifyEvent m_onSwitch;
};

// A value between Min and Max chosen by dragging a thumb (or with the arrow keys, by
// Frequency, or a tenth of the range when Frequency is 0). OnTracking fires on every change;
// OnChange too while Tracking is on, else once when the drag ends.
class TTrackBar : public TControl {
    Q_OBJECT
    Q_PROPERTY(float Min READ GetMin WRITE SetMin)
    Q_PROPERTY(float Max READ GetMax WRITE SetMax)
    Q_PROPERTY(float Value READ GetValue WRITE SetValue)
    Q_PROPERTY(float Frequency READ GetFrequency WRITE SetFrequency)
    Q_PROPERTY(Fmx::TOrientation Orientation READ GetOrientation WRITE SetOrientation)
    Q_PROPERTY(bool Tracking READ GetTracking WRITE SetTracking)
    Q_PROPERTY(TNotifyEvent OnChange READ GetOnChange WRITE SetOnChange)
    Q_PROPERTY(TNotifyEvent OnTracking READ GetOnTracking WRITE SetOnTracking)

public:
    explicit TTrackBar(TComponent *owner = nullptr);

    float GetMin() const { return m_min; }
    void SetMin(float v);
    float GetMax() const { return m_max; }
    void SetMax(float v);
    float GetValue() const { return m_value; }
    // Clamped into Min..Max and snapped to Frequency; setting from code fires OnChange.
    void SetValue(float v);
    float GetFrequency() const { return m_frequency; }
    void SetFrequency(float f) { m_frequency = std::max(0.0f, f); }
    TOrientation GetOrientation() const { return m_orientation; }
    void SetOrientation(TOrientation o);
    bool GetTracking() const { return m_tracking; }
    void SetTracking(bool t) { m_tracking = t; }
    TNotifyEvent GetOnChange() const { return m_onChange; }
    void SetOnChange(TNotifyEvent e) { m_onChange = e; }
    TNotifyEvent GetOnTracking() const { return m_onTracking; }
    void SetOnTracking(TNotifyEvent e) { m_onTracking = e; }

    void KeyDown(Word &key, QChar &keyChar, TShiftState shift) override;

protected:
    void Paint(QPainter &painter) override;
    void MouseDown(TMouseButton button, TShiftState shift, float x, float y) override;
    void MouseMove(TShiftState shift, float x, float y) override;
    void MouseUp(TMouseButton button, TShiftState shift, float x, float y) override;

private:
    float Snap(float v) const;
    float ValueAt(float x, float y) const;
    QRectF TrackRect() const;
    // Stores v; fires OnTracking, and OnChange when fireChange.
    void Move(float v, bool fireChange);

    float m_min = 0, m_max = 10, m_value = 0, m_frequency = 0;
    TOrientation m_orientation = TOrientation::Horizontal;
    bool m_tracking = true;
    bool m_dragging = false;
    bool m_movedInDrag = false;
    TNotifyEvent m_onChange, m_onTracking;
};

// A header with a text that folds its content away: collapsed, only the header shows and
// the children are clipped. Children align below the header.
class TExpander : public TTextControl {
    Q_OBJECT
    Q_PROPERTY(bool IsExpanded READ GetIsExpanded WRITE SetIsExpanded)
    Q_PROPERTY(bool IsChecked READ GetIsChecked WRITE SetIsChecked)
    Q_PROPERTY(bool ShowCheck READ GetShowCheck WRITE SetShowCheck)
    Q_PROPERTY(float HeaderHeight READ GetHeaderHeight WRITE SetHeaderHeight)
    Q_PROPERTY(TNotifyEvent OnExpandedChanged READ GetOnExpandedChanged WRITE SetOnExpandedChanged)
    Q_PROPERTY(TNotifyEvent OnCheckChange READ GetOnCheckChange WRITE SetOnCheckChange)

public:
    explicit TExpander(TComponent *owner = nullptr);

    bool GetIsExpanded() const { return m_expanded; }
    void SetIsExpanded(bool expanded);
    bool GetIsChecked() const { return m_checked; }
    void SetIsChecked(bool checked);
    bool GetShowCheck() const { return m_showCheck; }
    void SetShowCheck(bool show);
    float GetHeaderHeight() const { return m_headerHeight; }
    void SetHeaderHeight(float h);
    TNotifyEvent GetOnExpandedChanged() const { return m_onExpandedChanged; }
    void SetOnExpandedChanged(TNotifyEvent e) { m_onExpandedChanged = e; }
    TNotifyEvent GetOnCheckChange() const { return m_onCheckChange; }
    void SetOnCheckChange(TNotifyEvent e) { m_onCheckChange = e; }

protected:
    void Paint(QPainter &painter) override;
    void MouseUp(TMouseButton button, TShiftState shift, float x, float y) override;
    void Resize() override;

private:
    QRectF CheckRect() const;

    bool m_expanded = true;
    bool m_checked = true;
    bool m_showCheck = false;
    float m_headerHeight = 25;
    float m_expandedHeight = 0;
    TNotifyEvent m_onExpandedChanged, m_onCheckChange;
};
