/*
 * Shows a date in a rounded field and lets the user change it by keyboard or from a month calendar
 * in a popup. Clicking the field or pressing an opening key builds the popup on first use, sets
 * the calendar to the current month and shows it. A click on a day goes back to the edit through
 * DayPicked, which closes the popup and then stores the date. Keyboard steps and calendar picks
 * both end in SetDate, so rounding, repainting and the change event happen in one place.
 */
#include "FMX.DateTimeCtrls.h"

#include "FMX.ListBox.h"
#include "System.DateUtils.Format.h"

#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>

#include <cmath>

// The month calendar inside the date edit's drop-down: a header with the month and arrows,
// then six weeks from Monday.
class TDateCalendar : public TControl {
public:
    explicit TDateCalendar(TDateEdit *edit) : TControl(edit), m_edit(edit) {}

    void ShowMonthOf(TDateTime date)
    {
        int d;
        DecodeDate(date, m_year, m_month, d);
        Repaint();
    }

protected:
    static constexpr float header = 28;

    // The area below the header is split into seven rows: one for weekday names, then six weeks.
    // Index 9, for example, lands in column 2 of the second week. Painting and hit testing share
    // this geometry, so they must keep using the same index order.
    QRectF CellRect(int index) const
    {
        const float w = GetWidth() / 7, h = (GetHeight() - header) / 7;
        return QRectF((index % 7) * w, header + h + (index / 7) * h, w, h);
    }
    // If the 1st is a Wednesday, DayOfWeek gives 4, (4 + 5) % 7 is 2, and the grid starts two days
    // earlier, on Monday.
    TDateTime FirstShown() const
    {
        const TDateTime first = EncodeDate(m_year, m_month, 1);
        const int mondayBased = (DayOfWeek(first) + 5) % 7; // Monday 0 .. Sunday 6
        return first - mondayBased;
    }

    void Paint(QPainter &painter) override
    {
        painter.fillRect(LocalRect(), Qt::white);
        painter.setRenderHint(QPainter::Antialiasing);
        const QLocale locale;
        painter.setPen(Qt::black);
        painter.drawText(QRectF(0, 0, GetWidth(), header), Qt::AlignCenter,
                         locale.standaloneMonthName(m_month) + QLatin1Char(' ') + QString::number(m_year));
        painter.drawText(QRectF(0, 0, header, header), Qt::AlignCenter, QStringLiteral("<"));
        painter.drawText(QRectF(GetWidth() - header, 0, header, header), Qt::AlignCenter, QStringLiteral(">"));
        const float w = GetWidth() / 7, h = (GetHeight() - header) / 7;
        painter.setPen(QColor(0x80, 0x80, 0x80));
        // QLocale numbers days from Monday as 1, which matches the Monday-based columns.
        for (int i = 0; i < 7; ++i)
            painter.drawText(QRectF(i * w, header, w, h), Qt::AlignCenter, locale.dayName(i + 1, QLocale::NarrowFormat));
        const TDateTime first = FirstShown();
        // The time part is dropped because the cells are whole days and are compared for exact
        // equality.
        const TDateTime chosen = std::floor(m_edit->GetDate());
        // At most 6 leading days plus 31 days of the month need 37 cells, so 42 hold any month.
        for (int i = 0; i < 42; ++i) {
            const TDateTime day = first + i;
            int y, m, d;
            DecodeDate(day, y, m, d);
            const QRectF cell = CellRect(i);
            if (day == chosen) {
                painter.setPen(Qt::NoPen);
                painter.setBrush(QColor(0x00, 0x78, 0xD7));
                painter.drawEllipse(cell.center(), std::min(w, h) / 2 - 1, std::min(w, h) / 2 - 1);
            }
            painter.setPen(day == chosen ? QColor(Qt::white) : m == m_month ? QColor(Qt::black) : QColor(0xB0, 0xB0, 0xB0));
            painter.drawText(cell, Qt::AlignCenter, QString::number(d));
        }
    }

    void MouseUp(TMouseButton button, TShiftState shift, float x, float y) override
    {
        // The inherited call may run handlers that destroy this calendar, so no member is touched
        // until the guard has been checked.
        QPointer<TDateCalendar> self(this);
        TControl::MouseUp(button, shift, x, y);
        if (!self || IsDestroying() || button != TMouseButton::mbLeft)
            return;
        if (y < header) {
            const int step = x < header ? -1 : x > GetWidth() - header ? 1 : 0;
            // Stepping from day 1 avoids landing on a day that the target month lacks.
            if (step != 0)
                ShowMonthOf(IncMonth(EncodeDate(m_year, m_month, 1), step));
            return;
        }
        for (int i = 0; i < 42; ++i)
            if (CellRect(i).contains(x, y)) {
                // Picking may also end this object's life through the edit's handlers, so the
                // method returns at once.
                m_edit->DayPicked(FirstShown() + i);
                return;
            }
    }

private:
    TDateEdit *m_edit;
    // A valid starting month; OpenPicker replaces it through ShowMonthOf before the popup is
    // shown.
    int m_year = 2000;
    int m_month = 1;
};

TDateEdit::TDateEdit(TComponent *owner)
    : TControl(owner), m_date(::Date()), m_textSettings(NewHeld<TTextSettings>([this] { Repaint(); }))
{
    SetCanFocus(true);
    SetBounds(0, 0, 120, 22);
}

TDateEdit::~TDateEdit()
{
    delete m_textSettings;
}

void TDateEdit::SetDate(TDateTime date)
{
    date = std::floor(date);
    // An empty edit still holds a date, so setting that same date must go on to clear the empty
    // state and raise the event.
    if (date == m_date && !m_isEmpty)
        return;
    m_date = date;
    m_isEmpty = false;
    Repaint();
    m_onChange(this);
}

void TDateEdit::SetFormat(const QString &format)
{
    m_format = format;
    Repaint();
}

// Keeps m_date and raises no change event; a later arrow key therefore steps from the retained
// date.
void TDateEdit::SetIsEmpty(bool empty)
{
    m_isEmpty = empty;
    Repaint();
}

QString TDateEdit::GetText() const
{
    if (m_isEmpty)
        return QString();
    return m_format.isEmpty() ? DateToStr(m_date) : FormatDateTime(m_format, m_date);
}

bool TDateEdit::IsPickerOpened() const
{
    return m_popup && m_popup->GetIsOpen();
}

void TDateEdit::OpenPicker()
{
    if (IsPickerOpened() || !Root())
        return;
    if (!m_popup) {
        m_popup = new TPopup(this);
        m_popup->SetParent(this);
        m_popup->SetPlacementTarget(this);
        m_popup->SetBounds(0, 0, 224, 216);
        m_calendar = new TDateCalendar(this);
        m_calendar->SetAlign(TAlignLayout::Client);
        m_calendar->SetParent(m_popup);
    }
    // Handed over at each opening, so a handler assigned after the popup was built takes effect
    // the next time.
    m_popup->SetOnClosePopup(m_onClosePicker);
    m_calendar->ShowMonthOf(m_date);
    m_onOpenPicker(this);
    m_popup->Popup();
}

void TDateEdit::ClosePicker()
{
    if (m_popup)
        m_popup->ClosePopup();
}

void TDateEdit::DayPicked(TDateTime date)
{
    // Closing may run a handler that destroys the edit, hence the check before the date is stored.
    QPointer<TDateEdit> self(this);
    ClosePicker();
    if (self && !IsDestroying())
        SetDate(date);
}

void TDateEdit::Click()
{
    QPointer<TDateEdit> self(this);
    TControl::Click();
    if (self && !IsDestroying() && IsEnabledInTree())
        OpenPicker();
}

// Up and Page Up move to later dates, Down and Page Down to earlier ones. Handled keys are zeroed
// to mark them as consumed, while others keep their value for the caller.
void TDateEdit::KeyDown(Word &key, QChar &keyChar, TShiftState shift)
{
    TControl::KeyDown(key, keyChar, shift);
    switch (key) {
    case vkUp: SetDate(m_date + 1); break;
    case vkDown: SetDate(m_date - 1); break;
    case vkPrior: SetDate(IncMonth(m_date, 1)); break;
    case vkNext: SetDate(IncMonth(m_date, -1)); break;
    // vkF1 + 3 is F4.
    case vkReturn: case vkSpace: case vkF1 + 3: OpenPicker(); break;
    default: return;
    }
    key = 0;
    keyChar = QChar();
}

void TDateEdit::Paint(QPainter &painter)
{
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    // The half-pixel inset centres the one-pixel outline on whole pixels, keeping its straight
    // edges sharp.
    path.addRoundedRect(LocalRect().adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);
    painter.fillPath(path, Qt::white);
    painter.setPen(QPen(IsFocused() ? QColor(0x00, 0x78, 0xD7) : QColor(0xAD, 0xAD, 0xAD), 1));
    painter.drawPath(path);
    DrawDropDownArrow(painter, QRectF(GetWidth() - 20, 0, 20, GetHeight()), IsEnabledInTree());
    // The right margin of 22 leaves the 20 pixels of the arrow plus a gap of 2.
    m_textSettings->DrawText(painter, LocalRect().adjusted(6, 0, -22, 0), GetText());
}
