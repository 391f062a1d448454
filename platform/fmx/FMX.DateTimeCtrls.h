#pragma once
// TDateEdit: a date shown as text, changed with the keys or picked from a month calendar that
// drops down under it.

#include "FMX.Controls.h"

#include "System.DateUtils.h"

class TDateCalendar;

// Up and Down move a day, Page Up and Page Down a month; a click, Enter, Space or F4 opens the
// calendar, where a click on a day picks it. Dates carry no time of day. OnChange fires when
// Date changes.
class TDateEdit : public TControl {
    Q_OBJECT
    Q_PROPERTY(double Date READ GetDate WRITE SetDate)
    Q_PROPERTY(QString Format READ GetFormat WRITE SetFormat)
    Q_PROPERTY(QString Text READ GetText)
    Q_PROPERTY(bool IsEmpty READ GetIsEmpty WRITE SetIsEmpty)
    Q_PROPERTY(bool IsPickerOpened READ IsPickerOpened)
    Q_PROPERTY(TTextSettings *TextSettings READ TextSettings)
    Q_PROPERTY(TNotifyEvent OnChange READ GetOnChange WRITE SetOnChange)
    Q_PROPERTY(TNotifyEvent OnOpenPicker READ GetOnOpenPicker WRITE SetOnOpenPicker)
    Q_PROPERTY(TNotifyEvent OnClosePicker READ GetOnClosePicker WRITE SetOnClosePicker)

public:
    explicit TDateEdit(TComponent *owner = nullptr);
    ~TDateEdit() override;

    TDateTime GetDate() const { return m_date; }
    void SetDate(TDateTime date);
    // A FormatDateTime pattern; empty shows the short date format.
    QString GetFormat() const { return m_format; }
    void SetFormat(const QString &format);
    QString GetText() const;
    bool GetIsEmpty() const { return m_isEmpty; }
    void SetIsEmpty(bool empty);
    TTextSettings *TextSettings() const { return m_textSettings; }

    Q_INVOKABLE void OpenPicker();
    Q_INVOKABLE void ClosePicker();
    bool IsPickerOpened() const;

    TNotifyEvent GetOnChange() const { return m_onChange; }
    void SetOnChange(TNotifyEvent e) { m_onChange = e; }
    TNotifyEvent GetOnOpenPicker() const { return m_onOpenPicker; }
    void SetOnOpenPicker(TNotifyEvent e) { m_onOpenPicker = e; }
    TNotifyEvent GetOnClosePicker() const { return m_onClosePicker; }
    void SetOnClosePicker(TNotifyEvent e) { m_onClosePicker = e; }

    void Click() override;
    void KeyDown(Word &key, QChar &keyChar, TShiftState shift) override;

protected:
    friend class TDateCalendar;
    void Paint(QPainter &painter) override;
    void DayPicked(TDateTime date);

private:
    TDateTime m_date;
    QString m_format;
    bool m_isEmpty = false;
    TTextSettings *m_textSettings;
    TPopup *m_popup = nullptr;
    TDateCalendar *m_calendar = nullptr;
    TNotifyEvent m_onChange, m_onOpenPicker, m_onClosePicker;
};
