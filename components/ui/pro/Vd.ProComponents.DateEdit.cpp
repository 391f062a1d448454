// The pro date edit: the typing mask over the format's segments, and the month calendar.

#include "Vd.ProComponents.h"

#include "FMX.Layouts.h"
#include "System.DateUtils.h"
#include "System.DateUtils.Format.h"

#include <QCoreApplication>
#include <QLineEdit>
#include <QPointer>

namespace {

// Builds a date field on top of the plain pro edit: typed digits are laid into the segments of a
// date format, and a popup month grid offers the same choice by click. Typing runs through
// InnerChangeTracking, which rewrites the text and decides whether a date is held; the calendar
// runs through the click handlers into SetDateValue, which writes the text itself. Both paths meet
// in FDateValue and FHasDate, where the flag says whether the value counts. FMasking and
// FMaskGuard keep text written by the code from being masked again. RenderCalendar draws whatever
// FViewYear and FViewMonth hold, so they are set before it is called.
constexpr TAlphaColor kIcon{0xFF64748B};
constexpr TAlphaColor kInk{0xFF0F172A};
constexpr TAlphaColor kMuted{0xFF94A3B8};
constexpr TAlphaColor kAccent{0xFF4C6FFF};
constexpr TAlphaColor kSoft{0xFFEFF3FF};
constexpr TAlphaColor kFrame{0xFFCBD5E1};
constexpr TAlphaColor kWhite{0xFFFFFFFF};
// Side of a day cell. Seven columns take 7 * 34 = 238 of the 242 left inside the panel (262 less
// 10 padding on both sides), and six rows take 6 * 34 = 204, the height given to FDays.
constexpr float kCell = 34;

// Index 0 is Monday; the offset worked out in RenderCalendar relies on the same order.
const char16_t *const kWeekdays[] = {u"Pt", u"Sa", u"Ça", u"Pe", u"Cu", u"Ct", u"Pz"};
// Index 0 is January, so a lookup takes the month number minus 1 and needs a month from 1 to 12.
const char16_t *const kMonths[] = {u"Ocak", u"Şubat", u"Mart", u"Nisan", u"Mayıs", u"Haziran",
                                   u"Temmuz", u"Ağustos", u"Eylül", u"Ekim", u"Kasım", u"Aralık"};

// Only a to z change: 'd' (100) becomes 'D' (68). Any other character comes back as it is, so
// format letters match in either case.
QChar UpperAscii(QChar c)
{
    return c >= u'a' && c <= u'z' ? QChar(c.unicode() - 32) : c;
}

// A text of the calendar: not hit-testable unless it is a button.
TText *MakeText(TComponent *owner, TFmxObject *parent, const QString &text, float size, TAlphaColor color,
                TTextAlign horz = TTextAlign::Center)
{
    auto *t = new TText(owner);
    t->SetParent(parent);
    // The number of a day fills its whole cell, so a hit-testable text would take the click meant
    // for the cell.
    t->SetHitTest(false);
    t->SetText(text);
    TTextSettings *ts = t->TextSettings();
    ts->Font()->SetSize(size);
    ts->SetFontColor(color);
    ts->SetHorzAlign(horz);
    ts->SetVertAlign(TTextAlign::Center);
    return t;
}

TText *MakeButtonText(TComponent *owner, TFmxObject *parent, const QString &text, TAlignLayout align, float width,
                      float size, TAlphaColor color, TTextAlign horz, TNotifyEvent onClick)
{
    TText *t = MakeText(owner, parent, text, size, color, horz);
    t->SetAlign(align);
    t->SetWidth(width);
    // Undoes the setting made by MakeText; without it the click handler would not be reached.
    t->SetHitTest(true);
    t->SetCursor(crHandPoint);
    t->SetOnClick(onClick);
    return t;
}

// A top-aligned row of the calendar panel, stacked under the rows before it.
TLayout *MakeRow(TComponent *owner, TFmxObject *parent, float y, float height, float topMargin = 0)
{
    auto *row = new TLayout(owner);
    row->SetParent(parent);
    row->SetAlign(TAlignLayout::Top);
    // The y values passed in are the running sum of heights and top margins: 0, then 32, then 32 +
    // 4 + 22 = 58, then 58 + 204 = 262. The width of 0 is left to the alignment.
    row->SetBounds(0, y, 0, height);
    row->Margins()->SetTop(topMargin);
    row->SetHitTest(false);
    return row;
}

} // namespace

// Splits a format into runs of one letter, each with the literal text that follows it.
// "dd.mm.yyyy" gives D of length 2 with ".", M of length 2 with "." and Y of length 4 with no
// separator. An empty format, or one without these letters, gives an empty list, which turns the
// mask off.
std::vector<TVdProDateEdit::TSegment> TVdProDateEdit::ParseSegments(const QString &format)
{
    std::vector<TSegment> segments;
    int i = 0;
    const int n = int(format.size());
    while (i < n) {
        const QChar c = UpperAscii(format.at(i));
        if (c == u'D' || c == u'M' || c == u'Y') {
            int j = i;
            // The run ends at the first other letter, so "ddmm" becomes two segments with an empty
            // separator between them.
            while (j < n && UpperAscii(format.at(j)) == c)
                ++j;
            segments.push_back({c, j - i, QString()});
            i = j;
        } else {
            int j = i;
            while (j < n) {
                const QChar d = UpperAscii(format.at(j));
                if (d == u'D' || d == u'M' || d == u'Y')
                    break;
                ++j;
            }
            // Literal text before the first segment has no segment to belong to and is dropped.
            // The original characters are taken, not the upper-cased ones.
            if (!segments.empty())
                segments.back().Separator += format.mid(i, j - i);
            i = j;
        }
    }
    return segments;
}

TVdProDateEdit::TVdProDateEdit(TComponent *owner) : TVdProEdit(owner)
{
    FInnerEdit->Margins()->SetRight(34);
    // Gives the view a valid month from the start, so the month can be stepped or drawn before the
    // calendar has been opened once.
    int year = 0, month = 0, day = 0;
    DecodeDate(::Date(), year, month, day);
    FViewYear = year;
    FViewMonth = month;
    // The date kind leaves the character filter empty, so the keyboard can also deliver
    // separators; the mask sorts them out afterwards.
    SetFieldType(TVdFieldType::cftDate);
    FDateFormat = QStringLiteral("dd.mm.yyyy");
    // FSegments has to match FDateFormat at all times; SetDateFormat is the other place that sets
    // the pair.
    FSegments = ParseSegments(FDateFormat);

    // The calendar button with its drawn icon.
    FCalendarButton = new TLayout(this);
    FCalendarButton->SetParent(this);
    FCalendarButton->SetAlign(TAlignLayout::Right);
    FCalendarButton->SetWidth(34);
    FCalendarButton->SetHitTest(true);
    FCalendarButton->SetCursor(crHandPoint);
    FCalendarButton->SetOnClick(TNotifyEvent::Bind<&TVdProDateEdit::ButtonClick>(this));
    FIconBody = new TRectangle(this);
    FIconBody->SetParent(FCalendarButton);
    FIconBody->SetAlign(TAlignLayout::Center);
    FIconBody->SetBounds(0, 0, 16, 15);
    FIconBody->Fill()->SetKind(TBrushKind::None);
    FIconBody->Stroke()->SetKind(TBrushKind::Solid);
    FIconBody->Stroke()->SetColor(kIcon);
    FIconBody->Stroke()->SetThickness(1.4f);
    FIconBody->SetXRadius(2);
    FIconBody->SetYRadius(2);
    FIconBody->SetHitTest(false);
    auto *band = new TRectangle(this);
    band->SetParent(FIconBody);
    band->SetAlign(TAlignLayout::Top);
    band->SetHeight(4);
    band->Fill()->SetKind(TBrushKind::Solid);
    band->Fill()->SetColor(kIcon);
    band->Stroke()->SetKind(TBrushKind::None);
    band->SetHitTest(false);

    // The popup and its panel.
    FPopup = new TPopup(this);
    FPopup->SetParent(this);
    FPopup->SetPlacementTarget(this);
    FPopup->SetPlacement(TPlacement::Bottom);
    FPopup->SetBounds(0, 0, 262, 322);
    FPanel = new TRectangle(this);
    FPanel->SetParent(FPopup);
    FPanel->SetAlign(TAlignLayout::Client);
    FPanel->SetHitTest(true);
    FPanel->Fill()->SetKind(TBrushKind::Solid);
    FPanel->Fill()->SetColor(kWhite);
    FPanel->Stroke()->SetKind(TBrushKind::Solid);
    FPanel->Stroke()->SetColor(kFrame);
    FPanel->Stroke()->SetThickness(1);
    FPanel->SetXRadius(10);
    FPanel->SetYRadius(10);
    FPanel->Padding()->SetBounds(10, 10, 10, 10);

    TLayout *header = MakeRow(this, FPanel, 0, 32);
    MakeButtonText(this, header, QStringLiteral("<"), TAlignLayout::Left, 32, 12, kIcon, TTextAlign::Center,
                   TNotifyEvent::Bind<&TVdProDateEdit::PreviousClick>(this));
    MakeButtonText(this, header, QStringLiteral(">"), TAlignLayout::Right, 32, 12, kIcon, TTextAlign::Center,
                   TNotifyEvent::Bind<&TVdProDateEdit::NextClick>(this));
    FHeader = MakeText(this, header, QString(), 13, kInk);
    FHeader->SetAlign(TAlignLayout::Client);
    FHeader->TextSettings()->Font()->SetStyle(TFontStyle::fsBold);

    TLayout *weekdays = MakeRow(this, FPanel, 32, 22, 4);
    for (int column = 0; column < 7; ++column) {
        TText *day = MakeText(this, weekdays, QString::fromUtf16(kWeekdays[column]), 11, kMuted);
        day->SetBounds(kCell * float(column), 0, kCell, 22);
    }
    FDays = MakeRow(this, FPanel, 58, 204);

    TLayout *footer = MakeRow(this, FPanel, 262, 30, 6);
    MakeButtonText(this, footer, QStringLiteral("Bugün"), TAlignLayout::Left, 60, 12, kAccent, TTextAlign::Leading,
                   TNotifyEvent::Bind<&TVdProDateEdit::TodayClick>(this));
    MakeButtonText(this, footer, QStringLiteral("Temizle"), TAlignLayout::Right, 60, 12, kMuted,
                   TTextAlign::Trailing, TNotifyEvent::Bind<&TVdProDateEdit::ClearClick>(this));
    ApplySettings();
}

// Writes text that must be shown as it is. While the guard is up, InnerChangeTracking neither
// masks the text nor touches FHasDate, so callers set the date fields first.
void TVdProDateEdit::SetTextGuarded(const QString &text)
{
    FMaskGuard = true;
    SetText(text);
    FMaskGuard = false;
}

// Turns the text into masked text after a change and works out the date from it. Only the digits
// count: with "dd.mm.yyyy", "150" becomes "15.0", "1503" becomes "15.03." and "15032024" becomes
// "15.03.2024".
void TVdProDateEdit::InnerChangeTracking(TObject *sender)
{
    if (FMasking)
        return; // the change that is being masked reports when the mask is done
    if (FMaskGuard || FSegments.empty()) {
        TVdProEdit::InnerChangeTracking(sender);
        return;
    }
    const QString text = GetText();
    QString digits;
    for (QChar c : text)
        if (c >= u'0' && c <= u'9')
            digits += c;

    // The digits laid into the segments, each full one followed by its separator.
    QString masked;
    int used = 0;
    int total = 0;
    bool stopped = false;
    for (const TSegment &segment : FSegments) {
        // The total keeps growing after the digits run out, since the completeness check below
        // needs the length of the whole format. That is why the loop continues instead of
        // breaking.
        total += segment.Length;
        if (stopped || used >= digits.size()) {
            stopped = true;
            continue;
        }
        // The last segment reached may be only partly filled; it gets no separator and ends the
        // mask. Digits beyond the last segment are left out of the text.
        const int take = std::min(segment.Length, int(digits.size()) - used);
        masked += digits.mid(used, take);
        used += take;
        if (take == segment.Length)
            masked += segment.Separator;
        else
            stopped = true;
    }
    if (masked != text) {
        // Setting the text raises the change again from inside this call. The flag makes that
        // inner call return at once, so the change is reported a single time, at the end.
        FMasking = true;
        FInnerEdit->Editor()->setText(masked);
        FInnerEdit->Editor()->setCursorPosition(int(masked.size()));
        FMasking = false;
    }

    // A complete valid date is taken; anything else leaves the edit without a date.
    bool complete = false;
    if (int(digits.size()) >= total) {
        // Defaults for parts the format does not have: with "mm.yyyy" the day stays 1.
        int day = 1, month = 1, year = 1900;
        int at = 0;
        for (const TSegment &segment : FSegments) {
            bool ok = false;
            const int value = digits.mid(at, segment.Length).toInt(&ok);
            at += segment.Length;
            if (!ok)
                continue;
            if (segment.Kind == u'D')
                day = value;
            else if (segment.Kind == u'M')
                month = value;
            else
                year = value;
        }
        TDateTime date = 0;
        // Refuses impossible dates such as 31.02.2024. The typed text then stays, FHasDate goes
        // false and FDateValue keeps the last date taken.
        if (TryEncodeDate(year, month, day, date)) {
            FDateValue = date;
            FHasDate = true;
            complete = true;
        }
    }
    if (!complete)
        FHasDate = false;
    // Reported last, so a handler of the event already finds the masked text and the new date
    // state.
    TVdProEdit::InnerChangeTracking(sender);
}

// The value and flag are set before the text, because writing the text fires the change event and
// its handlers may read the date.
void TVdProDateEdit::SetDateValue(TDateTime value)
{
    FDateValue = value;
    FHasDate = true;
    SetTextGuarded(FormatDateTime(FDateFormat, value, FormatSettings()));
}

// Without a date this gives the current moment, not an empty string. The output follows
// FormatSettings(), not FDateFormat.
QString TVdProDateEdit::GetDateStr() const
{
    return DateTimeToStr(FHasDate ? FDateValue : Now(), FormatSettings());
}

void TVdProDateEdit::SetDateFormat(const QString &format)
{
    // An empty format is ignored, so the current one stays in force.
    if (format.isEmpty() || format == FDateFormat)
        return;
    FDateFormat = format;
    FSegments = ParseSegments(format);
    // A held date is written again in the new format. Without one, text already typed stays as it
    // is until the next change.
    if (FHasDate)
        SetDateValue(FDateValue);
}

void TVdProDateEdit::ButtonClick(TObject *)
{
    ToggleCalendar();
}

// Closes an open calendar; otherwise opens it on the month of the held date, or on today's month
// if there is none. The grid is drawn before the popup shows.
void TVdProDateEdit::ToggleCalendar()
{
    if (FPopup->GetIsOpen()) {
        FPopup->ClosePopup();
        return;
    }
    int year = 0, month = 0, day = 0;
    DecodeDate(FHasDate ? FDateValue : ::Date(), year, month, day);
    FViewYear = year;
    FViewMonth = month;
    RenderCalendar();
    FPopup->Popup();
}

void TVdProDateEdit::ShowPreviousMonth()
{
    // From January the month drops to 0, which wraps to December of the year before: 1/2024
    // becomes 12/2023.
    if (--FViewMonth < 1) {
        FViewMonth = 12;
        --FViewYear;
    }
    RenderCalendar();
}

void TVdProDateEdit::ShowNextMonth()
{
    if (++FViewMonth > 12) {
        FViewMonth = 1;
        ++FViewYear;
    }
    RenderCalendar();
}

void TVdProDateEdit::PreviousClick(TObject *)
{
    // Drawing directly from the click is possible because RenderCalendar deletes only the children
    // of FDays, while the arrows sit in the header row.
    ShowPreviousMonth();
}

void TVdProDateEdit::NextClick(TObject *)
{
    ShowNextMonth();
}

// Rebuilds the whole grid for the viewed month. The old cells are deleted first, so no pointer to
// a cell may be kept across a call.
void TVdProDateEdit::RenderCalendar()
{
    FDays->DeleteChildren();
    FHeader->SetText(QString::fromUtf16(kMonths[FViewMonth - 1]) + QLatin1Char(' ') + QString::number(FViewYear));
    TDateTime first = 0;
    // A year or month outside the date range leaves the header text and an empty grid.
    if (!TryEncodeDate(FViewYear, FViewMonth, 1, first))
        return;
    // DayOfWeek counts from Sunday = 1, so Monday (2) gives 0 and Sunday (1) gives 6. A month
    // starting on a Wednesday (4) gives (4 + 5) % 7 = 2, the third column.
    const int offset = (DayOfWeek(first) + 5) % 7; // Monday first
    const int last = DaysInAMonth(FViewYear, FViewMonth);
    int storedYear = 0, storedMonth = 0, storedDay = 0;
    // FDateValue is decoded even when FHasDate is false, so a date that was cleared can still be
    // marked, in the softer colours.
    DecodeDate(FDateValue, storedYear, storedMonth, storedDay);
    const bool storedHere = storedYear == FViewYear && storedMonth == FViewMonth;
    // Six rows are enough for the longest case: an offset of 6 plus 31 days needs 37 of the 42
    // cells.
    for (int row = 0; row < 6; ++row) {
        for (int column = 0; column < 7; ++column) {
            auto *cell = new TRectangle(this);
            cell->SetParent(FDays);
            cell->SetBounds(kCell * float(column), kCell * float(row), kCell, kCell);
            cell->Stroke()->SetKind(TBrushKind::None);
            cell->Fill()->SetKind(TBrushKind::None);
            cell->SetXRadius(6);
            cell->SetYRadius(6);
            cell->SetHitTest(false);
            // With an offset of 2, row 0 column 2 gives 0 + 2 - 2 + 1 = 1. Values below 1 or above
            // the last day are blanks, which stay without text and click.
            const int day = row * 7 + column - offset + 1;
            if (day < 1 || day > last)
                continue;
            TText *text = MakeText(this, cell, QString::number(day), 12, kInk);
            text->SetAlign(TAlignLayout::Client);
            // The tag carries the day number to DayClick.
            cell->SetTag(day);
            cell->SetHitTest(true);
            cell->SetCursor(crHandPoint);
            cell->SetOnClick(TNotifyEvent::Bind<&TVdProDateEdit::DayClick>(this));
            if (storedHere && day == storedDay) {
                cell->Fill()->SetKind(TBrushKind::Solid);
                cell->Fill()->SetColor(FHasDate ? kAccent : kSoft);
                text->TextSettings()->SetFontColor(FHasDate ? kWhite : kAccent);
            }
        }
    }
}

void TVdProDateEdit::DayClick(TObject *sender)
{
    const auto *cell = dynamic_cast<TComponent *>(sender);
    if (!cell)
        return;
    // The number is read now and captured by value, so the queued work does not depend on the cell
    // still existing. Year and month are taken from the view when that work runs.
    const int day = int(cell->GetTag());
    VdProQueueAfterEvent(this, [day](TVdProDateEdit *edit) {
        edit->FPopup->ClosePopup();
        TDateTime date = 0;
        if (TryEncodeDate(edit->FViewYear, edit->FViewMonth, day, date))
            edit->SetDateValue(date);
    });
}

void TVdProDateEdit::TodayClick(TObject *)
{
    VdProQueueAfterEvent(this, [](TVdProDateEdit *edit) {
        edit->FPopup->ClosePopup();
        edit->SetDateValue(::Date());
    });
}

void TVdProDateEdit::ClearClick(TObject *)
{
    VdProQueueAfterEvent(this, [](TVdProDateEdit *edit) {
        edit->FPopup->ClosePopup();
        // The flag is cleared by hand because guarded text does not change it. FDateValue stays
        // and is what RenderCalendar marks softly.
        edit->FHasDate = false;
        edit->SetTextGuarded(QString());
    });
}
