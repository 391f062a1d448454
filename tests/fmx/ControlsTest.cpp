// The standard controls: what typing, clicks and keys do to their values and which events
// they fire.

#include "FMX.Colors.h"
#include "FMX.ComboEdit.h"
#include "FMX.DateTimeCtrls.h"
#include "FMX.Grid.h"
#include "FMX.ListBox.h"
#include "FMX.Memo.h"
#include "FMX.NumberBox.h"
#include "FMX.StdCtrls.h"
#include "FMX.TextLayout.h"
#include "FmxInput.h"

#include "System.DateUtils.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <gtest/gtest.h>

namespace {

// The form owns the control and frees it, so tests keep the pointer without deleting it. The name
// matters because the event log writes it, as in "change:Amount". Bounds are in the form's
// coordinates and are set before the control gets its parent.
template <typename T>
T *Put(TForm &form, const QString &name, QRectF r)
{
    auto *c = new T(&form);
    c->SetName(name);
    c->SetBounds(float(r.x()), float(r.y()), float(r.width()), float(r.height()));
    c->SetParent(&form);
    return c;
}

// Sends one key press per character, carrying the text but no key code. The form passes it to
// whichever control has the focus, so a test sets the focus first.
void Type(TForm &form, const QString &text)
{
    for (QChar ch : text)
        PressKey(form, Qt::Key_unknown, Qt::NoModifier, QString(ch));
}

// The framework builds a new fixture for each test, so no control, focus or log line carries over
// from one to the next.
class Controls : public testing::Test {
protected:
    void SetUp() override
    {
        // Large enough to leave free space around the controls, which the tests need for clicks
        // that must land outside a drop-down list.
        form.SetClientSize(400, 400);
        form.Show();
    }
    TForm form;
    TEventLog log;
};

TEST_F(Controls, AnEditFilteredToDigitsKeepsOnlyTheDigitsTyped)
{
    auto *edit = Put<TEdit>(form, "Digits", {10, 10, 100, 22});
    edit->SetFilterChar("0123456789");
    edit->SetFocus();
    // The letter is dropped on its own and does not stop the digit after it from being taken.
    Type(form, "a1");
    EXPECT_EQ(edit->GetText(), "1");
}

TEST_F(Controls, ANumberBoxStepsByItsIncrementAndStaysInsideItsRange)
{
    auto *box = Put<TNumberBox>(form, "Amount", {10, 10, 100, 22});
    box->SetOnChange(log.OnChange());
    box->SetMin(-5);
    box->SetMax(10);
    // Starting from 0, the steps give 4, then 8, then 12, which is cut to 10. The fourth step has
    // nowhere to go, so four steps log three changes.
    box->SetHorzIncrement(4);
    box->SetFocus();
    PressKey(form, Qt::Key_Up);
    EXPECT_EQ(box->GetValue(), 4);
    box->ValueInc();
    EXPECT_EQ(box->GetValue(), 8);
    PressKey(form, Qt::Key_Up);
    EXPECT_EQ(box->GetValue(), 10) << "stops at Max";
    box->ValueInc();
    EXPECT_EQ(box->GetValue(), 10);
    EXPECT_EQ(box->GetText(), "10");
    EXPECT_EQ(log.lines, QStringList({"change:Amount", "change:Amount", "change:Amount"})) << "no change at the stop";

    // A typed number is clamped when committed; a text that is no number gives way.
    box->Editor()->setText("-99");
    PressKey(form, Qt::Key_Return);
    EXPECT_EQ(box->GetValue(), -5);
    EXPECT_EQ(box->GetText(), "-5");
    // A lone minus sign cannot be read as a number, so Return keeps the last value and writes its
    // text back over the sign.
    box->Editor()->setText("-");
    PressKey(form, Qt::Key_Return);
    EXPECT_EQ(box->GetValue(), -5);
    EXPECT_EQ(box->GetText(), "-5");

    box->SetValueType(TNumValueType::Float);
    box->SetDecimalDigits(1);
    box->SetHorzIncrement(0.25);
    box->SetValue(1);
    // Rounding touches the text alone: the value stays 1.25 while one decimal digit shows 1.3.
    // Code that needs the exact number has to read the value, not the text.
    box->ValueInc();
    EXPECT_DOUBLE_EQ(box->GetValue(), 1.25);
    EXPECT_EQ(box->GetText(), "1.3") << "shown with DecimalDigits";
}

TEST_F(Controls, CheckBoxesRadioGroupsAndSwitchesFlipWithClicksAndSpace)
{
    auto *check = Put<TCheckBox>(form, "Check", {10, 10, 120, 20});
    check->SetOnChange(log.OnChange());
    ClickAt(form, {15, 20});
    EXPECT_TRUE(check->GetIsChecked());
    PressKey(form, Qt::Key_Space); // the click focused it
    EXPECT_FALSE(check->GetIsChecked());
    EXPECT_EQ(log.lines, QStringList({"change:Check", "change:Check"}));

    // A and B are given no group name and so share one group. Other starts checked in a group of
    // its own, to show that clicks on the first two do not reach it.
    auto *a = Put<TRadioButton>(form, "A", {10, 40, 120, 20});
    auto *b = Put<TRadioButton>(form, "B", {10, 60, 120, 20});
    auto *other = Put<TRadioButton>(form, "Other", {10, 80, 120, 20});
    other->SetGroupName("Second");
    other->SetIsChecked(true);
    ClickAt(form, {15, 50});
    ClickAt(form, {15, 70});
    EXPECT_FALSE(a->GetIsChecked());
    EXPECT_TRUE(b->GetIsChecked());
    EXPECT_TRUE(other->GetIsChecked()) << "another group is left alone";
    // B is already checked, so a second click must not toggle it as it would a check box.
    ClickAt(form, {15, 70});
    EXPECT_TRUE(b->GetIsChecked()) << "a click never clears a radio button";

    auto *sw = Put<TSwitch>(form, "Switch", {200, 10, 60, 26});
    sw->SetOnSwitch(log.OnChange());
    log.lines.clear();
    ClickAt(form, {220, 20});
    EXPECT_TRUE(sw->GetIsChecked());
    // The click has already turned the switch on, so this call changes nothing and the log keeps
    // its single line.
    sw->SetIsChecked(true);
    EXPECT_EQ(log.lines, QStringList({"change:Switch"})) << "setting the same state fires nothing";
}

TEST_F(Controls, ATrackBarTracksADragAndReportsTheChangeAsTrackingSays)
{
    auto *bar = Put<TTrackBar>(form, "Bar", {0, 0, 116, 20}); // the track runs from x 8 to 108
    // The track is 100 pixels long for 100 units, so one pixel is one unit, counted from x 8.
    bar->SetMax(100);
    bar->SetFrequency(10);
    bar->SetOnChange(log.OnChange());
    bar->SetOnTracking(log.OnTracking());
    // With Tracking off, OnTracking still follows the drag while OnChange waits for the release.
    bar->SetTracking(false);
    // x 30 is 22 units along and snaps to 20. The move to x 62 gives 54, which snaps to 50. These
    // are the two tracking lines, and the release adds the change.
    SendMouse(form, QEvent::MouseButtonPress, {30, 10});
    SendMouse(form, QEvent::MouseMove, {62, 10});
    SendMouse(form, QEvent::MouseButtonRelease, {62, 10});
    EXPECT_EQ(bar->GetValue(), 50) << "snapped to Frequency";
    EXPECT_EQ(log.lines, QStringList({"tracking:Bar", "tracking:Bar", "change:Bar"}));

    log.lines.clear();
    // With Tracking on, each new value fires OnTracking and then OnChange at once, so two keys log
    // two pairs in that order.
    bar->SetTracking(true);
    PressKey(form, Qt::Key_Right);
    PressKey(form, Qt::Key_End);
    EXPECT_EQ(bar->GetValue(), 100);
    EXPECT_EQ(log.lines, QStringList({"tracking:Bar", "change:Bar", "tracking:Bar", "change:Bar"}));
}

TEST_F(Controls, AComboBoxChoosesFromItsDropDownList)
{
    auto *combo = Put<TComboBox>(form, "Combo", {10, 10, 150, 24});
    for (const char *s : {"Red", "Green", "Blue"})
        combo->Items().Add(s);
    combo->SetOnChange(log.OnChange());
    // Adding items chooses none of them; -1 stands for no choice.
    EXPECT_EQ(combo->GetItemIndex(), -1);
    ClickAt(form, {50, 20});
    ASSERT_TRUE(combo->GetDroppedDown());
    // Stops the test here if there is no list, since the next line goes through the pointer.
    ASSERT_NE(combo->ListBox(), nullptr);
    EXPECT_EQ(combo->ListBox()->Count(), 3);
    // The box ends at y 34. One row of 24 is passed and 12 more reaches the middle of the next, so
    // y is 70.
    ClickAt(form, {50, 34 + 24 + 12}); // the second row of the list under the box
    EXPECT_FALSE(combo->GetDroppedDown());
    EXPECT_EQ(combo->GetItemIndex(), 1);
    EXPECT_EQ(combo->GetText(), "Green");

    // The focus is back on the combo box after the pick, so the arrow key steps the choice from 1
    // to 2 without opening the list.
    PressKey(form, Qt::Key_Down);
    EXPECT_EQ(combo->GetText(), "Blue");
    PressKey(form, Qt::Key_Down);
    EXPECT_EQ(combo->GetText(), "Blue") << "the last item stays";
    // One change for the pick and one for the first Down. The second Down is at the end of the
    // list and fires nothing.
    EXPECT_EQ(log.lines, QStringList({"change:Combo", "change:Combo"}));

    // The choice does not move on to a neighbour when its item is deleted.
    combo->Items().Delete(2);
    EXPECT_EQ(combo->GetItemIndex(), -1) << "the chosen item went";
    ClickAt(form, {50, 20});
    ClickAt(form, {390, 390}); // outside the list closes it
    EXPECT_FALSE(combo->GetDroppedDown());
}

TEST_F(Controls, AListBoxSelectsTheClickedItemAndScrollsToTheOneChosenByKeys)
{
    auto *list = Put<TListBox>(form, "List", {10, 10, 150, 100});
    // Five rows of 20 fill the height of 100, so half of the ten items lie outside the view.
    list->SetItemHeight(20);
    for (int i = 0; i < 10; ++i)
        list->Items().Add(QStringLiteral("Item %1").arg(i));
    list->SetOnChange(log.OnChange());
    list->SetOnItemClick(log.OnClick());
    // y is 55, which is 45 below the top of the list and so inside row 2, which covers 40 to 60.
    ClickAt(form, {40, 10 + 2 * 20 + 5});
    EXPECT_EQ(list->GetItemIndex(), 2);
    EXPECT_TRUE(list->ItemByIndex(2)->GetIsSelected());
    ClickAt(form, {40, 10 + 2 * 20 + 5});
    // The change comes before the click. Clicking the item already selected logs a click but no
    // change, so OnItemClick is the event that sees repeated clicks.
    EXPECT_EQ(log.lines, QStringList({"change:List", "click:List", "click:List"}));

    PressKey(form, Qt::Key_End);
    EXPECT_EQ(list->GetItemIndex(), 9);
    // Ten rows take 200 and the view shows 100, so the furthest scroll position is 100.
    EXPECT_EQ(list->GetViewportPosition().Y, 100) << "the last item is scrolled into view";
    EXPECT_EQ(list->Items().Get(9), "Item 9");
    list->Clear();
    EXPECT_EQ(list->Count(), 0);
    EXPECT_EQ(list->Selected(), nullptr);
}

TEST_F(Controls, AMemoKeepsLinesAndCommitsChangesWhenLeft)
{
    auto *memo = Put<TMemo>(form, "Memo", {10, 10, 200, 100});
    // Gives Tab somewhere to move the focus. Without another control the memo might not be left,
    // and leaving is what commits.
    auto *edit = Put<TEdit>(form, "Next", {10, 150, 100, 22});
    (void)edit;
    memo->SetOnChange(log.OnChange());
    memo->SetOnChangeTracking(log.OnTracking());
    memo->Lines().Add("one");
    memo->Lines().Add("two");
    EXPECT_EQ(memo->GetText(), "one\ntwo");
    EXPECT_EQ(memo->LineCount(), 2);
    memo->Lines().Delete(0);
    EXPECT_EQ(memo->GetText(), "two");
    // Two additions and one deletion. Changes made by code do not wait for the memo to lose the
    // focus.
    EXPECT_EQ(log.lines.count("change:Memo"), 3) << "each change from code commits";

    log.lines.clear();
    memo->SetFocus();
    memo->GoToTextEnd();
    // Typing fires OnChangeTracking alone. OnChange follows when Tab takes the focus away, as the
    // second log check shows.
    Type(form, "!");
    EXPECT_EQ(memo->GetText(), "two!");
    EXPECT_EQ(log.lines, QStringList({"tracking:Memo"}));
    PressKey(form, Qt::Key_Tab);
    EXPECT_EQ(log.lines, QStringList({"tracking:Memo", "change:Memo"}));

    // The text is four characters long at this point, one over the new limit. In the end neither
    // the old "!" nor the typed "?" is left.
    memo->SetMaxLength(3);
    memo->SetFocus();
    memo->GoToTextEnd();
    Type(form, "?");
    EXPECT_EQ(memo->GetText(), "two") << "cut at MaxLength";
}

// Lines code changes while the user types: undoing takes back what was typed and never what code
// did (the steps typed before a change from code are gone, their places no longer hold); typing
// and erasing it again commits nothing when the memo is left.
TEST_F(Controls, AMemoUndoesOnlyWhatWasTypedSinceCodeLastChangedIt)
{
    auto *memo = Put<TMemo>(form, "Memo", {10, 10, 200, 100});
    Put<TEdit>(form, "Next", {10, 150, 100, 22});
    memo->SetOnChange(log.OnChange());
    memo->Lines().Add("one");
    memo->SetFocus();
    memo->GoToTextEnd();
    Type(form, "!");
    // Pushes the typed "!" to another position, so an undo step recorded before this line would
    // now point at the wrong text.
    memo->Lines().Insert(0, "zero");
    memo->Lines().Add("two");
    memo->Lines().Add("three");
    // There is nothing left to undo, so the "!" typed earlier stays, and so do the lines added by
    // code.
    PressKey(form, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(memo->GetText(), "zero\none!\ntwo\nthree");
    Type(form, "?");
    // The text was 19 characters with its three line breaks, so 20 proves that the "?" went in.
    // Where it went is left open.
    EXPECT_EQ(memo->GetText().size(), 20);
    PressKey(form, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(memo->GetText(), "zero\none!\ntwo\nthree");
    // Leaves the memo before the log is cleared, so that the commit of the earlier edits is not
    // counted below.
    PressKey(form, Qt::Key_Tab);

    log.lines.clear();
    memo->SetFocus();
    // The text when the memo is left is compared with the text when it was entered. A typed and
    // erased "x" makes them equal, while the lone "x" further down does not.
    Type(form, "x");
    PressKey(form, Qt::Key_Backspace);
    PressKey(form, Qt::Key_Tab);
    EXPECT_EQ(log.lines, QStringList()) << "the text is what it was";
    memo->SetFocus();
    Type(form, "x");
    PressKey(form, Qt::Key_Tab);
    EXPECT_EQ(log.lines, QStringList({"change:Memo"}));
}

// The lines a memo, list box and combo edit hand out are theirs (held: never a script's to
// free) and live; a bulk change of a memo's lines reaches the memo once, when the text is read
// or at the end.
TEST_F(Controls, ControlsHandOutTheirOwnLiveLinesAndAMemoTakesABulkChangeOnce)
{
    auto *memo = Put<TMemo>(form, "Memo", {10, 10, 200, 100});
    auto *box = Put<TListBox>(form, "Box", {10, 120, 200, 100});
    auto *combo = Put<TComboEdit>(form, "Combo", {10, 230, 100, 22});
    for (TStrings *lines : {memo->LinesObject(), box->ItemsObject(), combo->ItemsObject()})
        EXPECT_TRUE(TLiveObjects::IsHeld(lines));

    memo->SetOnChange(log.OnChange());
    // One source list feeds all three controls. Their lines are filled from it and stay objects of
    // their own.
    TStringList source;
    source.SetCommaText("a,b,c");
    memo->SetLines(&source);
    EXPECT_EQ(memo->GetText(), "a\nb\nc");
    EXPECT_EQ(log.lines.count("change:Memo"), 1) << "Assign sets the text once";
    // From here changes pile up in the lines without reaching the memo. Reading the lines shows
    // them, and reading the memo's text pushes them in.
    memo->LinesObject()->BeginUpdate();
    memo->LinesObject()->Add("d");
    memo->LinesObject()->Put(0, "A");
    EXPECT_EQ(memo->LinesObject()->GetCommaText(), "A,b,c,d") << "reads see the pending lines";
    EXPECT_EQ(memo->GetText(), "A\nb\nc\nd") << "reading the text puts the pending lines in";
    // The second change was fired by the GetText above, not by the end of the update. Both edits
    // arrive as one change.
    EXPECT_EQ(log.lines.count("change:Memo"), 2);
    memo->LinesObject()->EndUpdate();
    EXPECT_EQ(memo->GetText(), "A\nb\nc\nd");
    EXPECT_EQ(log.lines.count("change:Memo"), 2) << "the end of the update changes nothing more";
    // A null source is refused with an exception and is not taken as a request to empty the memo.
    EXPECT_THROW(memo->SetLines(nullptr), EConvertError);

    box->SetItems(&source);
    EXPECT_EQ(box->Count(), 3);
    EXPECT_EQ(box->ItemByIndex(2)->GetText(), "c");
    // The pointer serves only as a mark to recognise item "a" by. After the move from 0 to 2 the
    // order is b, c, a, and the mark is found at 2.
    box->ItemsObject()->PutObject(0, &source);
    box->ItemsObject()->Move(0, 2);
    EXPECT_EQ(box->ItemsObject()->GetCommaText(), "b,c,a");
    EXPECT_EQ(box->ItemsObject()->IndexOfObject(&source), 2) << "an item's object moves with it";
    combo->SetItems(&source);
    combo->SetItemIndex(1);
    EXPECT_EQ(combo->GetText(), "b");
}

// A text taller than the view is laid out once, at the width left beside the scroll bar: the
// bar is there as soon as the text is, and the view keeps its width afterwards.
TEST_F(Controls, AMemoGivenATallTextShowsItsScrollBarAtOnceAndKeepsCaretAndScrolling)
{
    auto *memo = Put<TMemo>(form, "Memo", {10, 10, 200, 100});
    QPlainTextEdit *editor = memo->Editor();
    // Lets pending layout work finish, so that the width measured next is the settled one without
    // a scroll bar.
    QCoreApplication::processEvents();
    const int wide = editor->viewport()->width();
    // Three ways to be tall: one unbroken run of 100000 letters, 100000 characters that wrap at
    // spaces, and 2000 short lines that need no wrapping.
    for (const QString &text : {QString(100000, QLatin1Char('a')), QStringLiteral("word ").repeated(20000),
                                QStringLiteral("line\n").repeated(1999) + QStringLiteral("line")}) {
        memo->SetText(text);
        // Checked before events are processed, because the bar must not depend on a later layout
        // pass. The policy check makes sure the bar was not simply left forced on.
        EXPECT_TRUE(editor->verticalScrollBar()->isVisible());
        EXPECT_EQ(editor->verticalScrollBarPolicy(), Qt::ScrollBarAsNeeded);
        const int narrow = editor->viewport()->width();
        EXPECT_LT(narrow, wide);
        QCoreApplication::processEvents();
        // The same width after the events have run shows that no second layout at another width
        // followed. For a long text that would mean wrapping it all again.
        EXPECT_EQ(editor->viewport()->width(), narrow);
        EXPECT_EQ(memo->GetText(), text);

        memo->GoToTextEnd();
        QCoreApplication::processEvents();
        EXPECT_EQ(editor->textCursor().position(), text.size());
        EXPECT_GT(editor->verticalScrollBar()->value(), 0);
        EXPECT_TRUE(editor->viewport()->rect().contains(editor->cursorRect())) << "the caret is in view";
        memo->SelectAll();
        // Qt returns a paragraph separator in place of each line break in a selection, one
        // character for one, so the sizes can be compared although the texts may differ.
        EXPECT_EQ(editor->textCursor().selectedText().size(), text.size());
    }
    memo->SetText(QStringLiteral("short"));
    QCoreApplication::processEvents();
    // Going back to a short text must give the width back too, or the next tall text would start
    // from the narrow view.
    EXPECT_FALSE(editor->verticalScrollBar()->isVisible());
    EXPECT_EQ(editor->viewport()->width(), wide);
}

TEST(TextLayout, LeastRowsCountsLinesAndWhatTheyWrapInto)
{
    struct Case {
        QString text;
        // The row capacity is width divided by narrowest, here 100 / 5 = 20 characters. A line of
        // 21 needs two rows, and 1000 characters need 50, with one more for the empty line after a
        // final break.
        qreal width, narrowest;
        qint64 rows;
    } cases[] = {
        {QString(), 100, 5, 1},
        {QStringLiteral("a\n\nb"), 100, 5, 3},
        {QString(20, QLatin1Char('a')), 100, 5, 1},     // twenty fit in a row
        {QString(21, QLatin1Char('a')), 100, 5, 2},
        {QString(1000, QLatin1Char('a')) + QLatin1Char('\n'), 100, 5, 51},
        {QString(1000, QLatin1Char('a')), 0, 5, 1},      // not wrapped
        {QString(1000, QLatin1Char('a')), 100, 0, 1},    // nothing known of the font
        {QString(1000, QLatin1Char('a')), 3, 5, 1000},   // not even one fits: one a row
    };
    for (const Case &c : cases)
        EXPECT_EQ(LeastRows(c.text, c.width, c.narrowest), c.rows) << c.text.left(20).toStdString() << " / " << c.width;
}

TEST_F(Controls, AComboEditTakesPickedItemsAndFindsTypedOnes)
{
    auto *combo = Put<TComboEdit>(form, "ComboEdit", {10, 10, 150, 24});
    combo->Items().Add("Ankara");
    combo->Items().Add("Izmir");
    // x 150 lies near the right end of the box, which spans 10 to 160. A click there opens the
    // list.
    ClickAt(form, {150, 20}); // the arrow
    ASSERT_TRUE(combo->GetDroppedDown());
    ClickAt(form, {50, 34 + 24 + 12});
    EXPECT_EQ(combo->GetText(), "Izmir");
    EXPECT_EQ(combo->GetItemIndex(), 1);
    // Setting the text looks it up among the items, so the index follows: 0 for Ankara, and -1 for
    // a text that is not in the list.
    combo->SetText("Ankara");
    EXPECT_EQ(combo->GetItemIndex(), 0);
    combo->SetText("Bursa");
    EXPECT_EQ(combo->GetItemIndex(), -1);
}

TEST_F(Controls, ADateEditStepsByDaysAndMonthsAndPicksFromItsCalendar)
{
    auto *date = Put<TDateEdit>(form, "Date", {10, 10, 120, 22});
    date->SetOnChange(log.OnChange());
    // The fraction 0.75 is 18:00. A date edit keeps whole days, so the fraction is dropped.
    date->SetDate(EncodeDate(2024, 1, 31) + 0.75);
    EXPECT_EQ(date->GetDate(), EncodeDate(2024, 1, 31)) << "no time of day";
    date->SetFocus();
    // Page Up moves forward by a month. February 2024 has no 31st, so the day is cut to the 29th,
    // and one day more gives 1 March.
    PressKey(form, Qt::Key_PageUp);
    EXPECT_EQ(date->GetDate(), EncodeDate(2024, 2, 29));
    PressKey(form, Qt::Key_Up);
    EXPECT_EQ(date->GetDate(), EncodeDate(2024, 3, 1));
    // Changes how the date is shown and not the date, so it adds no line to the log.
    date->SetFormat("yyyy-mm-dd");
    EXPECT_EQ(date->GetText(), "2024-03-01");

    ClickAt(form, {50, 20});
    ASSERT_TRUE(date->IsPickerOpened());
    // March 2024 starts on a Friday: the first row shows 26 Feb .. 3 Mar, so 6 March is the
    // third cell of the second week.
    const float cellW = 224.0f / 7, cellH = (216.0f - 28) / 7;
    // The picker opens at y 32, under the box. The click skips the header, the row of weekday
    // names and the first week, then goes half a cell into the second week. Across, it is in the
    // middle of the third column, at x 90.
    ClickAt(form, {10 + 2 * cellW + cellW / 2, 32 + 28 + cellH + cellH + cellH / 2});
    EXPECT_FALSE(date->IsPickerOpened());
    EXPECT_EQ(date->GetDate(), EncodeDate(2024, 3, 6));
    // SetDate, Page Up, Up and the pick from the calendar make one change each.
    EXPECT_EQ(log.lines.size(), 4);
}

TEST_F(Controls, AColorBoxPicksFromItsPalette)
{
    auto *box = Put<TComboColorBox>(form, "Colors", {10, 10, 150, 24});
    box->SetOnChange(log.OnChange());
    ClickAt(form, {50, 20});
    ASSERT_TRUE(box->GetDroppedDown());
    // Swatches are 22 apart after a margin of 4. Six of them are skipped, so the click falls 5
    // pixels into the seventh, which has index 6 in the palette.
    ClickAt(form, {10 + 4 + 6 * 22 + 5, 34 + 4 + 5}); // the seventh swatch of the first row
    EXPECT_FALSE(box->GetDroppedDown());
    EXPECT_EQ(box->GetColor(), TComboColorBox::PaletteColors()[6]);
    EXPECT_EQ(log.lines, QStringList({"change:Colors"}));
}

TEST_F(Controls, AnExpanderFoldsToItsHeaderAndOpensAgainAtItsHeight)
{
    auto *expander = Put<TExpander>(form, "Expander", {10, 10, 200, 150});
    expander->SetOnExpandedChanged(log.OnChange());
    // Owned by the form but placed in the expander: the owner decides who frees it, the parent
    // where it is laid out.
    auto *inside = new TButton(&form);
    inside->SetAlign(TAlignLayout::Top);
    inside->SetParent(expander);
    EXPECT_EQ(inside->Position()->GetY(), 25) << "children sit below the header";
    ClickAt(form, {100, 20});
    EXPECT_FALSE(expander->GetIsExpanded());
    EXPECT_EQ(expander->GetHeight(), 25);
    // At this y the click would be inside the open expander but is outside the folded one, which
    // ends at y 35. If it still reacted, the log below would hold an extra line.
    ClickAt(form, {100, 100}); // below the folded expander: nothing
    ClickAt(form, {100, 20});
    EXPECT_TRUE(expander->GetIsExpanded());
    // The height from before the fold is remembered and restored, so folding does not lose the
    // size that was set.
    EXPECT_EQ(expander->GetHeight(), 150);
    EXPECT_EQ(log.lines, QStringList({"change:Expander", "change:Expander"}));
}

// A click on a string grid's cell selects it before OnCellClick; a hidden column is skipped, so
// the click lands on the column drawn there; fewer rows take the selection back.
TEST_F(Controls, AStringGridCellClickedIsSelectedPastHiddenColumns)
{
    auto *grid = Put<TStringGrid>(form, "Grid", {0, 0, 300, 200});
    TColumn *columns[3];
    for (TColumn *&column : columns) {
        column = new TColumn(grid);
        column->SetWidth(50);
        column->SetParent(grid);
    }
    grid->SetRowCount(4);
    int clickedRow = -1;
    const TColumn *clickedColumn = nullptr;
    // Carries the handler, since an event is bound to an object and one of its members. It writes
    // through pointers to the locals above and has to live as long as the grid can fire.
    struct Sink {
        int *Row;
        const TColumn **Column;
        void Click(TColumn *column, int row) { *Row = row, *Column = column; }
    } sink{&clickedRow, &clickedColumn};
    grid->SetOnCellClick(TCellClick::Bind<&Sink::Click>(&sink));
    // Having rows does not select one; -1 means no row yet.
    EXPECT_EQ(grid->GetRow(), -1);
    columns[0]->SetVisible(false);
    // With column 0 hidden, column 1 is drawn from 0 to 50 and column 2 from 50 to 100, so x 60
    // hits column 2. The header takes the first row height, so 3.5 heights down is the middle of
    // row 2.
    ClickAt(form, {60, grid->GetRowHeight() * 3.5f}); // the second column drawn: the third
    // The index counts hidden columns as well: it is 2, although the column is the second one
    // drawn.
    EXPECT_EQ(grid->GetCol(), 2);
    EXPECT_EQ(grid->GetRow(), 2);
    EXPECT_EQ(clickedColumn, columns[2]);
    EXPECT_EQ(clickedRow, 2);
    // Row 2 no longer exists, so the selection falls back to the last row left, 1.
    grid->SetRowCount(2);
    EXPECT_EQ(grid->GetRow(), 1);
    // Freeing the selected column takes it out of the grid. The selection moves to index 1, the
    // last column that remains.
    TObject::Free(columns[2]);
    EXPECT_EQ(grid->GetCol(), 1);
}

} // namespace
