// The pro switch, radio group and combo box: clicks and their events, the sizes the items give,
// the combo box's popup rows and queued selection, Tab to the chosen control and border states.

#include "ProFormFixture.h"

#include "Vd.ProComponents.h"

#include "FMX.Forms.h"

namespace {

using ProChoices = ProFormFixture;

// Writes the events it hears into one log, in order.
struct TLog {
    // Each handler adds its word and a space, so one string shows both the order of the events and
    // how often each fired.
    void Click(TObject *) { Text += QStringLiteral("click "); }
    void Switch(TObject *) { Text += QStringLiteral("switch "); }
    void Change(TObject *) { Text += QStringLiteral("change "); }
    QString Text;
};

TEST_F(ProChoices, ASwitchClickFiresOnClickThenOnSwitchAndMovesTheThumb)
{
    auto *sw = Add<TVdProSwitch>();
    EXPECT_FLOAT_EQ(sw->GetWidth(), 50);
    EXPECT_FLOAT_EQ(sw->GetHeight(), 28);
    TLog log;
    // The events are bound to the log's address, so the log has to live as long as the switch can
    // fire.
    sw->SetOnClick(TNotifyEvent::Bind<&TLog::Click>(&log));
    sw->SetOnSwitch(TNotifyEvent::Bind<&TLog::Switch>(&log));
    sw->Click();
    EXPECT_EQ(log.Text, QStringLiteral("click switch "));
    EXPECT_TRUE(sw->GetIsChecked());
    EXPECT_EQ(sw->Track()->Fill()->GetColor(), TAlphaColor(0xFF4C6FFF));
    // When on, the thumb stands at 50 - 22 - 3 = 25: the switch's width less the thumb and a gap
    // of 3. When off it stands at that same gap, 3.
    EXPECT_FLOAT_EQ(sw->Thumb()->Position()->GetX(), 50 - 22 - 3);

    log.Text.clear();
    sw->SetIsChecked(true); // unchanged: nothing fires
    EXPECT_TRUE(log.Text.isEmpty());
    // A change made in code fires OnSwitch alone; OnClick belongs to real clicks.
    sw->SetIsChecked(false);
    EXPECT_EQ(log.Text, QStringLiteral("switch "));
    EXPECT_FLOAT_EQ(sw->Thumb()->Position()->GetX(), 3);
    EXPECT_EQ(sw->Track()->Fill()->GetColor(), TAlphaColor(0xFFCBD5E1));

    // The settings' fill never shows; the track stays centred when the switch grows.
    sw->GetProSettings()->SetBackgroundColor(TAlphaColor(0xFFFF0000));
    EXPECT_EQ(sw->Fill()->GetKind(), TBrushKind::None);
    sw->SetHeight(40);
    // The track keeps its height of 28 in a switch now 40 high, so it starts at (40 - 28) / 2 = 6.
    EXPECT_FLOAT_EQ(sw->Track()->Position()->GetY(), 6);
}

TEST_F(ProChoices, ARadioGroupOfThreeItemsIs104HighAndARowClickSelectsIt)
{
    auto *group = Add<TVdProRadioGroup>();
    group->AddItem(QStringLiteral("Bir"));
    group->AddItem(QStringLiteral("İki"));
    group->AddItem(QStringLiteral("Üç"));
    EXPECT_FLOAT_EQ(group->GetHeight(), 104);
    // Adding items selects none of them; -1 means no choice yet.
    EXPECT_EQ(group->GetItemIndex(), -1);
    TLog log;
    group->SetOnChange(TNotifyEvent::Bind<&TLog::Change>(&log));

    // The second row: the ring's parent.
    auto *row = qobject_cast<TControl *>(group->Ring(1)->Parent());
    ASSERT_NE(row, nullptr);
    row->Click();
    EXPECT_EQ(group->GetItemIndex(), 1);
    EXPECT_EQ(log.Text, QStringLiteral("change "));
    EXPECT_TRUE(group->Dot(1)->GetVisible());
    EXPECT_FALSE(group->Dot(0)->GetVisible());
    EXPECT_EQ(group->Ring(1)->Stroke()->GetColor(), TAlphaColor(0xFF4C6FFF));
    EXPECT_EQ(group->Ring(2)->Stroke()->GetColor(), TAlphaColor(0xFFCBD5E1));
    // A click on the row already chosen leaves the index as it is, so the change event must not
    // fire again.
    row->Click();
    EXPECT_EQ(log.Text, QStringLiteral("change ")); // once
    // The rows stack in the order they were added.
    EXPECT_LT(group->Ring(0)->Parent()->Index(), row->Index());
    auto *third = qobject_cast<TControl *>(group->Ring(2)->Parent());
    EXPECT_GT(third->Position()->GetY(), row->Position()->GetY());
}

TEST_F(ProChoices, AComboOfTwelveItemsOpensA292HighPopupAndARowClickSelectsAfterClosing)
{
    auto *combo = Add<TVDProComboBox>();
    combo->SetBounds(10, 10, 180, 30);
    // Twelve items are more than the eight rows the popup shows at once, and each text is paired
    // with its own value, such as v4 for the fifth.
    for (int i = 0; i < 12; ++i)
        combo->AddItem(QStringLiteral("Şehir %1").arg(i), QStringLiteral("v%1").arg(i));
    // Indexes just outside the range, -1 and 12 here, give an empty string.
    EXPECT_EQ(combo->ItemByIndex(-1), QString());
    EXPECT_EQ(combo->ValueByIndex(12), QString());
    EXPECT_EQ(combo->ValueByIndex(3), QStringLiteral("v3"));

    combo->Click();
    TPopup *popup = combo->Popup();
    ASSERT_TRUE(popup->GetIsOpen());
    // The height stops at eight rows of 36 plus 4, which is 292, yet all twelve rows exist in the
    // list panel.
    EXPECT_FLOAT_EQ(popup->GetHeight(), 8 * 36 + 4);
    EXPECT_FLOAT_EQ(popup->GetWidth(), 180);
    ASSERT_EQ(combo->ListPanel()->ChildrenCount(), 12);

    // Records whether the popup was open when the change event came. It starts as true, so a false
    // afterwards also proves that the handler ran.
    struct TSeen {
        TVDProComboBox *Combo;
        bool OpenAtChange = true;
        void Change(TObject *) { OpenAtChange = Combo->Popup()->GetIsOpen(); }
    } seen{combo};
    combo->SetOnChange(TNotifyEvent::Bind<&TSeen::Change>(&seen));
    auto *row = qobject_cast<TControl *>(combo->ListPanel()->Children(4));
    row->Click();
    // The click only queues the selection. The index changes when ProcessDeferred runs, by which
    // time the popup is closed.
    EXPECT_EQ(combo->GetItemIndex(), -1); // after the click
    ProcessDeferred();
    EXPECT_EQ(combo->GetItemIndex(), 4);
    EXPECT_FALSE(seen.OpenAtChange);
    EXPECT_EQ(combo->GetText(), QStringLiteral("Şehir 4"));
    EXPECT_EQ(combo->ValueText()->GetText(), QStringLiteral("Şehir 4"));

    // Opened again, the selected row is marked; a second click closes.
    combo->Click();
    // The row is fetched again rather than kept from the first opening, so nothing here relies on
    // rows lasting from one opening to the next.
    auto *selected = qobject_cast<TRectangle *>(combo->ListPanel()->Children(4));
    EXPECT_EQ(selected->Fill()->GetColor(), TAlphaColor(0xFFEFF3FF));
    combo->Click();
    EXPECT_FALSE(popup->GetIsOpen());

    // Three items: a popup of three rows.
    auto *small = Add<TVDProComboBox>();
    for (int i = 0; i < 3; ++i)
        small->AddItem(QString::number(i), QString());
    small->Click();
    EXPECT_FLOAT_EQ(small->Popup()->GetHeight(), 3 * 36 + 4);
    small->Popup()->ClosePopup();

    auto *empty = Add<TVDProComboBox>();
    // With no items there is nothing to show, so the click leaves the popup closed.
    empty->Click();
    EXPECT_FALSE(empty->Popup()->GetIsOpen());
}

TEST_F(ProChoices, AQueuedRowClickOfAFreedComboDoesNothing)
{
    auto *combo = Add<TVDProComboBox>();
    combo->AddItem(QStringLiteral("a"), QStringLiteral("b"));
    combo->Click();
    // This queues a selection for the combo, which is freed before the queue runs. The queued work
    // must notice that and not touch the combo; reaching the end without a crash is the whole
    // check.
    qobject_cast<TControl *>(combo->ListPanel()->Children(0))->Click();
    TObject::Free(combo);
    ProcessDeferred();
    SUCCEED();
}

TEST_F(ProChoices, TabInAComboGoesToTheChosenControlAndTheBorderFollowsTheState)
{
    auto *combo = Add<TVDProComboBox>();
    auto *edit = Add<TVdProEdit>();
    combo->SetNextFocus(edit);
    combo->SetFocus();
    ASSERT_TRUE(combo->IsFocused());
    EXPECT_EQ(combo->Stroke()->GetKind(), TBrushKind::Solid);
    EXPECT_EQ(combo->Stroke()->GetColor(), TAlphaColor(0xFF4C6FFF));
    // The key goes to the form, which passes it to the focused combo. Focus has to land on the
    // inner edit, the part of the pro edit that takes the typing.
    Word key = vkTab;
    QChar keyChar(9);
    form->KeyDown(key, keyChar, {});
    EXPECT_TRUE(edit->InnerEdit()->IsFocused());
    EXPECT_EQ(combo->Stroke()->GetKind(), TBrushKind::None); // idle without a border

    // Focus has already left the combo, so this red border comes from the error state alone.
    combo->SetHasError(true);
    EXPECT_EQ(combo->Stroke()->GetColor(), TAlphaColor(0xFFEF4444));
    combo->SetHasError(false);
    // A border colour from the settings gives the idle combo a border 1 thick, where it had none
    // before.
    combo->GetProSettings()->SetBorderColor(TAlphaColor(0xFF00AA00));
    EXPECT_EQ(combo->Stroke()->GetColor(), TAlphaColor(0xFF00AA00));
    EXPECT_FLOAT_EQ(combo->Stroke()->GetThickness(), 1);
}

} // namespace
