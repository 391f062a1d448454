// The pro edit family and the date edit, typed into through the form's key routing: input kinds
// and their filters, Tab to the chosen control, the clamped selection, the password character,
// the null tests under the format settings, the search edit's live filter, the memo's events,
// and the date edit's mask, parsing and calendar.

#include "ProFormFixture.h"

#include "Vd.ProComponents.h"

#include "FMX.Forms.h"
#include "System.DateUtils.Format.h"
#include "System.DateUtils.h"
#include "System.SysUtils.Format.h"

#include <QKeyEvent>
#include <QLineEdit>

namespace {

// Keys have to enter at the form and not at the editor, or the filters, key events and Tab
// handling under test would be skipped. An editor must have the focus before Type is called.
class ProEdits : public ProFormFixture {
protected:
    // One key as a user types it: the form's KeyDown runs the handlers, then gives what they left
    // to the focused editor.
    void Type(QChar ch, TShiftState shift = {})
    {
        // Tab travels as a key code, other characters have code 0 and travel in the character
        // alone. Both are named variables, since key handlers take them by reference and may
        // change them.
        Word key = ch == QChar(9) ? vkTab : 0;
        QChar keyChar = ch;
        form->KeyDown(key, keyChar, shift);
    }
    // Sends the characters one at a time, so that filters and tracking events run once per key,
    // unlike SetText with the whole string.
    void Type(const QString &text)
    {
        for (QChar c : text)
            Type(c);
    }
};

// Counts the events of a pro edit.
struct TEvents {
    // Each event adds one letter to a shared log. Comparing the string checks number and order
    // together: "TTC" is two tracked keys followed by one change.
    void Changed(TObject *) { Log += QLatin1Char('C'); }
    void Tracked(TObject *) { Log += QLatin1Char('T'); }
    void KeyDown(TObject *, Word &, QChar &, TShiftState) { Log += QLatin1Char('K'); }
    QString Log;
};

TEST_F(ProEdits, AnIntegerEditSwallowsLettersAndAFloatEditTakesACommaOrAPointAsItsSeparator)
{
    auto *edit = Add<TVdProEdit>();
    TEvents events;
    edit->SetOnKeyDown(TKeyEvent::Bind<&TEvents::KeyDown>(&events));
    edit->SetFieldType(TVdFieldType::cftInteger);
    // The enum and the numeric code are two views of one setting: writing the integer kind reads
    // back as code 4.
    EXPECT_EQ(edit->GetVdTypeOfField(), 4);
    EXPECT_EQ(edit->GetKeyboardType(), TVirtualKeyboardType::NumberPad);
    edit->InnerEdit()->SetFocus();
    // The letter and the minus sign are both refused, leaving "7". One K in the log shows that the
    // filter runs ahead of the user's handler.
    Type(QStringLiteral("a-7"));
    EXPECT_EQ(edit->GetText(), QStringLiteral("7"));
    EXPECT_EQ(events.Log, QStringLiteral("K")); // a swallowed key fires nothing

    // Changing the kind keeps the text already there, so the new characters are added to the 7.
    edit->SetFieldType(TVdFieldType::cftString);
    Type(QStringLiteral("a-"));
    EXPECT_EQ(edit->GetText(), QStringLiteral("7a-"));

    edit->SetText(QString());
    // Code 9 reads back as the string kind and yet counts as a float. IsForFloat must therefore
    // look at the numeric code and not at the enum.
    edit->SetVdTypeOfField(9);
    EXPECT_EQ(edit->GetFieldType(), TVdFieldType::cftString);
    EXPECT_TRUE(edit->IsForFloat());
    // The point is the separator (never dropped, which made "1.5" fifteen); the comma after it is
    // refused, the number having its separator.
    Type(QStringLiteral("1.5,25"));
    EXPECT_EQ(edit->GetText(), QStringLiteral("1") + FormatSettings().DecimalSeparator + QStringLiteral("525"));
}

TEST_F(ProEdits, NullTestsAndNumbersFollowTheFormatSettings)
{
    // Starts from invariant settings, so the result does not depend on the machine's locale. The
    // scope object keeps them in force until the test ends.
    TFormatSettings turkish = TFormatSettings::Invariant();
    turkish.DecimalSeparator = QLatin1Char(',');
    turkish.ShortDateFormat = QStringLiteral("dd.mm.yyyy");
    turkish.DateSeparator = QLatin1Char('.');
    TFormatSettingsScope scope(turkish);
    auto *edit = Add<TVdProEdit>();
    // Null means empty or not readable as the kind asked for. Text of blanks is null for code 0,
    // "abc" is no number, and 31.02.2025 has the right shape but is no real date.
    const struct {
        int Code;
        const char *Text;
        bool Null;
    } rows[] = {
        {0, "   ", true}, {0, " x ", false}, {4, "12", false}, {4, "", true}, {3, "1,5", false},
        {3, "abc", true}, {5, "31.12.2025", false}, {5, "31.02.2025", true}, {6, "12:30", false},
        {7, "99:99", true}, {8, "", true},
    };
    for (const auto &row : rows) {
        // The edit is reused, so the code is set before the text; the text is then judged under
        // its own row's kind.
        edit->SetVdTypeOfField(row.Code);
        edit->SetText(QString::fromUtf8(row.Text));
        EXPECT_EQ(edit->IsNull(), row.Null) << row.Code << " " << row.Text;
    }
    // The edit still has code 8 from the last row, so reading a float does not need a numeric
    // kind. The blanks around the number are ignored.
    edit->SetText(QStringLiteral(" 2,5 "));
    EXPECT_DOUBLE_EQ(edit->GetAsFloat(), 2.5);
    // Unreadable text gives 0. From the number alone a caller cannot tell that from a real zero.
    edit->SetText(QStringLiteral("x"));
    EXPECT_DOUBLE_EQ(edit->GetAsFloat(), 0);
}

TEST_F(ProEdits, TabGoesToTheChosenControlAndShiftTabToThePreviousEdit)
{
    auto *first = Add<TVdProEdit>();
    auto *second = Add<TVdProEdit>();
    auto *third = Add<TVdProEdit>();
    // Links backwards on purpose: in tree order Tab would go to the third edit, so landing on the
    // first proves that the link was used.
    second->SetNextFocus(first); // not the next in tree order
    second->InnerEdit()->SetFocus();
    Type(QChar(9));
    EXPECT_TRUE(first->InnerEdit()->IsFocused());

    second->InnerEdit()->SetFocus();
    // Shift+Tab does not use the link. It also ends at the first edit, but because that one comes
    // before the second in tree order.
    Type(QChar(9), {TShiftStateItem::ssShift});
    EXPECT_TRUE(first->InnerEdit()->IsFocused());

    first->InnerEdit()->SetFocus(); // no next control: the next edit of the form
    Type(QChar(9));
    EXPECT_TRUE(second->InnerEdit()->IsFocused());

    // A freed next control is forgotten.
    TObject::Free(first);
    second->InnerEdit()->SetFocus();
    EXPECT_EQ(second->NextFocus(), nullptr);
    Type(QChar(9));
    // With the link gone, Tab falls back to tree order, where the third edit follows the second.
    EXPECT_TRUE(third->InnerEdit()->IsFocused());
}

TEST_F(ProEdits, SelectionWritesAreClampedToTheText)
{
    auto *edit = Add<TVdProEdit>();
    edit->SetText(QStringLiteral("abcde"));
    // The text has 5 characters, so a start of 100 becomes 5, the place after the last one; a
    // negative start becomes 0.
    edit->SetSelStart(100);
    EXPECT_EQ(edit->GetSelStart(), 5);
    edit->SetSelStart(-3);
    EXPECT_EQ(edit->GetSelStart(), 0);
    edit->SetSelStart(1);
    // The length is limited by what is left after the start: from 1 there are 4 characters, so 100
    // becomes 4.
    edit->SetSelLength(100);
    EXPECT_EQ(edit->GetSelLength(), 4);
    EXPECT_EQ(edit->GetSelText(), QStringLiteral("bcde"));
    edit->SetCaretPosition(9);
    EXPECT_EQ(edit->GetCaretPosition(), 5);
}

TEST_F(ProEdits, PasswordCharSqlTextAndTheLookOfANewEdit)
{
    auto *edit = Add<TVdProEdit>();
    EXPECT_FLOAT_EQ(edit->GetHeight(), 30);
    EXPECT_EQ(edit->Fill()->GetKind(), TBrushKind::Solid); // white and filled
    EXPECT_EQ(edit->InnerEdit()->TextSettings()->GetHorzAlign(), TTextAlign::Center);
    // The outer control does not take the focus itself, its inner edit does. The second property
    // is kept apart from the framework's own, so the two can differ.
    EXPECT_FALSE(edit->GetCanFocus());
    EXPECT_TRUE(edit->GetProCanFocus());

    edit->SetPasswordChar(QStringLiteral("•"));
    EXPECT_TRUE(edit->GetPassword());
    // The bullet reads back as an asterisk: what counts is whether text is masked, not which
    // character was given.
    EXPECT_EQ(edit->GetPasswordChar(), QStringLiteral("*"));
    // The character with code 0 is the framework's way of saying "no masking".
    edit->SetPasswordChar(QString(QChar(0)));
    EXPECT_FALSE(edit->GetPassword());

    edit->SetText(QStringLiteral(" O'Neil "));
    // The result is a finished literal: the quote inside is doubled, quotes are put around it, and
    // the blanks at both ends are kept.
    EXPECT_EQ(edit->SQLText(), QStringLiteral("' O''Neil '"));
}

TEST_F(ProEdits, EventsOfTheInnerEditAreTheProEditsOwn)
{
    auto *edit = Add<TVdProEdit>();
    auto *other = Add<TVdProEdit>();
    TEvents events;
    edit->SetOnChange(TNotifyEvent::Bind<&TEvents::Changed>(&events));
    edit->SetOnChangeTracking(TNotifyEvent::Bind<&TEvents::Tracked>(&events));
    edit->InnerEdit()->SetFocus();
    Type(QStringLiteral("ab"));
    // A single-line edit reports tracking on every key but holds the change event back until the
    // edit is left. The memo test further down expects a different rhythm.
    EXPECT_EQ(events.Log, QStringLiteral("TT"));
    other->InnerEdit()->SetFocus(); // leaving commits
    EXPECT_EQ(events.Log, QStringLiteral("TTC"));
}

// A list that records what it was asked to filter by.
class TFilterTarget : public TControl, public IVdProTextFilterTarget {
public:
    using TControl::TControl;
    // Takes the filter text through the interface, so a search edit can drive any control that
    // implements it and needs no real list here.
    void Filter(const QString &text) override { Texts << text; }
    QStringList Texts;
};

TEST_F(ProEdits, ASearchEditFiltersItsTargetOnEveryKeystrokeAndOnCommit)
{
    auto *search = Add<TVdProSearchEdit>();
    auto *other = Add<TVdProEdit>();
    EXPECT_EQ(search->GetTextPrompt(), QStringLiteral("Ara..."));
    auto *list = Add<TFilterTarget>();
    search->SetText(QStringLiteral("x"));
    // The log is emptied before the target is set, so the entry checked below can come from the
    // assignment alone.
    list->Texts.clear();
    search->SetTargetListView(list);
    EXPECT_EQ(list->Texts, QStringList{QStringLiteral("x")}); // at once
    // Emptying the text filters the target as well, hence the second clearing of the log before
    // typing starts.
    search->SetText(QString());
    list->Texts.clear();
    search->InnerEdit()->SetFocus();
    EXPECT_EQ(search->Stroke()->GetColor(), TAlphaColor(0xFF4C6FFF)); // focused
    Type(QStringLiteral("ab"));
    other->InnerEdit()->SetFocus();
    // "a" and "ab" come from the two keys, the second "ab" from the commit when the focus moves
    // on. A target must therefore cope with the same text twice in a row.
    EXPECT_EQ(list->Texts, (QStringList{"a", "ab", "ab"}));
    EXPECT_EQ(search->Stroke()->GetKind(), TBrushKind::None); // idle without a border
    // The search edit has to drop its pointer when the target is freed, or the next key would call
    // into a dead object.
    TObject::Free(list);
    EXPECT_EQ(search->GetTargetListView(), nullptr);
}

TEST_F(ProEdits, EveryKeystrokeInAMemoFiresTrackingThenChange)
{
    auto *memo = Add<TVDProMemo>();
    TEvents events;
    memo->SetOnChange(TNotifyEvent::Bind<&TEvents::Changed>(&events));
    memo->SetOnChangeTracking(TNotifyEvent::Bind<&TEvents::Tracked>(&events));
    memo->Memo()->SetFocus();
    Type(QStringLiteral("hi"));
    EXPECT_EQ(memo->GetText(), QStringLiteral("hi"));
    // Two keys give two T and C pairs. The change does not wait for the focus to leave, as it does
    // in the single-line edit.
    EXPECT_EQ(events.Log, QStringLiteral("TCTC"));
}

// ---------------------------------------------------------------------------------------------
// Date edit

using ProDateEdit = ProEdits;

TEST_F(ProDateEdit, TypedDigitsAreMaskedAndACompleteDateIsTaken)
{
    auto *edit = Add<TVdProDateEdit>();
    edit->InnerEdit()->SetFocus();
    QStringList shown;
    // The text is noted after every digit. The separator appears as soon as a segment is full:
    // after "12" the edit shows "12.", after "1203" it shows "12.03.".
    for (QChar digit : QStringLiteral("12032026")) {
        Type(digit);
        shown << edit->GetText();
    }
    EXPECT_EQ(shown[1], QStringLiteral("12."));
    EXPECT_EQ(shown[3], QStringLiteral("12.03."));
    EXPECT_EQ(shown[7], QStringLiteral("12.03.2026"));
    EXPECT_TRUE(edit->GetHasDate());
    EXPECT_DOUBLE_EQ(edit->GetDateValue(), EncodeDate(2026, 3, 12));
    Type(QChar(u'9')); // a ninth digit is dropped again
    EXPECT_EQ(edit->GetText(), QStringLiteral("12.03.2026"));
}

TEST_F(ProDateEdit, AnInvalidDateStaysUnsetAndAnErasedEditHasNoDate)
{
    auto *edit = Add<TVdProDateEdit>();
    edit->InnerEdit()->SetFocus();
    // Eight digits fill the mask, but February has no 31st. The text stays for the user to
    // correct, while HasDate is false and the value 0.
    Type(QStringLiteral("31022026"));
    EXPECT_EQ(edit->GetText(), QStringLiteral("31.02.2026"));
    EXPECT_FALSE(edit->GetHasDate());
    EXPECT_DOUBLE_EQ(edit->GetDateValue(), 0);

    // A valid date is needed first, so that erasing has something to forget.
    edit->SetDateValue(EncodeDate(2026, 3, 12));
    EXPECT_EQ(edit->GetText(), QStringLiteral("12.03.2026"));
    // Goes to the Qt editor directly, past the form's keys. The edit must notice the change from
    // the text itself.
    edit->InnerEdit()->Editor()->selectAll();
    edit->InnerEdit()->Editor()->del(); // erased: no date any more, not the old one
    EXPECT_FALSE(edit->GetHasDate());
    EXPECT_DOUBLE_EQ(edit->GetDateValue(), 0);
    EXPECT_TRUE(edit->IsNull());
}

// A format is cut into segments of kind, length and the separator that follows. The mask and the
// reading of typed digits both depend on that order.
TEST_F(ProDateEdit, OtherFormatsGiveOtherSegments)
{
    const auto segments = TVdProDateEdit::ParseSegments(QStringLiteral("dd.mm.yyyy"));
    ASSERT_EQ(segments.size(), 3u);
    // Kinds are stored in capitals, whatever the case in the format. The separator belongs to the
    // segment before it, so the last segment has none.
    EXPECT_EQ(segments[0].Kind, u'D');
    EXPECT_EQ(segments[0].Separator, QStringLiteral("."));
    EXPECT_EQ(segments[2].Length, 4);
    EXPECT_TRUE(segments[2].Separator.isEmpty());
    // Text in front of the first date letter makes no segment, and a single M is enough for one,
    // so two remain.
    EXPECT_EQ(TVdProDateEdit::ParseSegments(QStringLiteral("-> YYYY/M")).size(), 2u);

    auto *edit = Add<TVdProDateEdit>();
    edit->SetDateFormat(QStringLiteral("yyyy-mm-dd"));
    edit->InnerEdit()->SetFocus();
    // The same eight-digit entry, read in the order of the format: 2026, then 03, then 12.
    Type(QStringLiteral("20260312"));
    EXPECT_EQ(edit->GetText(), QStringLiteral("2026-03-12"));
    EXPECT_DOUBLE_EQ(edit->GetDateValue(), EncodeDate(2026, 3, 12));
    edit->SetDateFormat(QStringLiteral("dd-mm-yyyy")); // reformats the date that is set
    EXPECT_EQ(edit->GetText(), QStringLiteral("12-03-2026"));
}

TEST_F(ProDateEdit, DateStrShowsNowWithoutADateAndTheDateAlone)
{
    auto *edit = Add<TVdProDateEdit>();
    const TDateTime before = Now();
    TDateTime shown = 0;
    ASSERT_TRUE(TryStrToDateTime(edit->GetDateStr(), shown, FormatSettings())) << edit->GetDateStr().toStdString();
    // A TDateTime counts days, so 2.0 / 86400 is two seconds. The slack is needed because time
    // passes between the calls and text drops fractions of a second.
    EXPECT_NEAR(shown, before, 2.0 / 86400);
    edit->SetDateValue(EncodeDate(2026, 3, 12));
    EXPECT_EQ(edit->GetDateStr(), DateToStr(EncodeDate(2026, 3, 12), FormatSettings()));
}

TEST_F(ProDateEdit, TheCalendarShowsTheMonthAndCommitsAfterTheClick)
{
    auto *edit = Add<TVdProDateEdit>();
    edit->SetDateValue(EncodeDate(2026, 3, 12));
    edit->ToggleCalendar();
    ASSERT_TRUE(edit->CalendarPopup()->GetIsOpen());
    EXPECT_EQ(edit->HeaderLabel()->GetText(), QStringLiteral("Mart 2026"));
    TLayout *days = edit->DaysContainer();
    // Six weeks of seven cells, 42 in all, whatever the month. Cells without a day are still
    // there, so day d is found at 6 + d - 1 in this month.
    ASSERT_EQ(days->ChildrenCount(), 42);
    // The 1st of March 2026 is a Sunday: six empty cells before it.
    auto *firstDay = qobject_cast<TRectangle *>(days->Children(6));
    ASSERT_NE(firstDay, nullptr);
    // The tag of a cell carries its day number, and 0 marks an empty cell.
    EXPECT_EQ(firstDay->GetTag(), 1);
    EXPECT_EQ(qobject_cast<TRectangle *>(days->Children(5))->GetTag(), 0);
    // Index 17 is day 12, the date that is set, and it carries the strong marking colour.
    auto *twelfth = qobject_cast<TRectangle *>(days->Children(6 + 11));
    EXPECT_EQ(twelfth->Fill()->GetColor(), TAlphaColor(0xFF4C6FFF));

    auto *twentieth = qobject_cast<TRectangle *>(days->Children(6 + 19));
    // The click just queues the commit. Until the queue runs, the old date stays in force;
    // afterwards the date is new and the popup closed.
    twentieth->Click();
    EXPECT_DOUBLE_EQ(edit->GetDateValue(), EncodeDate(2026, 3, 12)); // not yet
    ProcessDeferred();
    EXPECT_FALSE(edit->CalendarPopup()->GetIsOpen());
    EXPECT_DOUBLE_EQ(edit->GetDateValue(), EncodeDate(2026, 3, 20));

    // Opens again on March, the month of the date. Three steps back cross the year to December
    // 2025, and one step forward crosses it again to January 2026.
    edit->ToggleCalendar();
    edit->ShowPreviousMonth();
    edit->ShowPreviousMonth();
    edit->ShowPreviousMonth();
    EXPECT_EQ(edit->HeaderLabel()->GetText(), QStringLiteral("Aralık 2025"));
    edit->ShowNextMonth();
    EXPECT_EQ(edit->ViewYear(), 2026);
    EXPECT_EQ(edit->ViewMonth(), 1);

    // Clearing keeps the stored day, softly marked.
    edit->ClearClick(nullptr);
    ProcessDeferred();
    EXPECT_FALSE(edit->GetHasDate());
    EXPECT_TRUE(edit->GetText().isEmpty());
    edit->ToggleCalendar(); // without a date: this month
    int year = 0, month = 0, day = 0;
    DecodeDate(Date(), year, month, day);
    EXPECT_EQ(edit->ViewMonth(), month);
    // Walks from the current month to March 2026. Comparing year * 12 + month gives the direction,
    // and the limit of 600 steps, or 50 years, ends the loop if navigation should fail.
    for (int i = 0; i < 600 && (edit->ViewYear() != 2026 || edit->ViewMonth() != 3); ++i)
        (edit->ViewYear() * 12 + edit->ViewMonth() > 2026 * 12 + 3) ? edit->ShowPreviousMonth() : edit->ShowNextMonth();
    auto *soft = qobject_cast<TRectangle *>(edit->DaysContainer()->Children(6 + 19));
    // Day 20 was committed before the clearing. Its cell now has a paler colour than the one for a
    // date that is set.
    EXPECT_EQ(soft->Fill()->GetColor(), TAlphaColor(0xFFEFF3FF));
}

TEST_F(ProDateEdit, AQueuedCommitOfAFreedEditDoesNothing)
{
    auto *edit = Add<TVdProDateEdit>();
    // Queues a commit that refers to the edit, which is then freed before the queue runs. The
    // queued work must find out that its edit is gone.
    edit->TodayClick(nullptr);
    TObject::Free(edit);
    ProcessDeferred(); // no crash
    SUCCEED();
}

} // namespace
