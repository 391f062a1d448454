// The list view: an appearance of named objects shown with each item's values, drawables made
// on request, clicks, the search filter, and painting only the items in view.

#include "../fmx/FmxInput.h"
#include "FMX.Edit.h"
#include "FMX.ListView.h"
#include "PackTestSupport.h"

#include <gtest/gtest.h>

namespace {

// Drives a list view on a 300 by 400 form through its own calls and simulated input. The fixture
// sets up rows 60 high with two texts and a hidden check mark, and Add fills an item's values
// under the names of those objects. The tests then read back drawables, the items shown, the
// selection or painted pixels. Clicks return through the log, which keeps the item's index in the
// whole list, so it differs from the row clicked when a search or scrolling has moved things.
struct ItemLog {
    QList<int> clicks;
    void Clicked(TObject *, TListViewItem *item) { clicks << item->Index(); }
};

// The list is created with the form as its owner, so the raw pointer is never deleted here.
class ListViewForm : public testing::Test {
protected:
    void SetUp() override
    {
        form.SetClientSize(300, 400);
        list = new TListView(&form);
        list->SetParent(&form);
        list->SetAlign(TAlignLayout::Client);
        // The click points, pixel bands and scroll offsets in the tests rest on this height: with
        // no scrolling and no search box, item n covers y from 60n up to 60n + 60.
        list->ItemAppearance()->SetItemHeight(60);
        TItemAppearanceObjects *objects = list->ItemAppearanceObjects();
        objects->Clear();
        TTextObjectAppearance *main = objects->AddText("MAIN_TEXT");
        main->SetWidth(200);
        main->SetHeight(28);
        // The main text takes y 4 to 32 and the sub text follows from 32 to 56, so both fit in a
        // row of 60 without overlapping.
        main->PlaceOffset()->SetPoint({8, 4});
        main->Font()->SetStyle(TFontStyle::fsBold);
        TTextObjectAppearance *sub = objects->AddText("SUB_TEXT");
        sub->SetWidth(200);
        sub->SetHeight(24);
        sub->PlaceOffset()->SetPoint({8, 32});
        sub->SetTextColor(TAlphaColor(0xFF808080));
        TAccessoryObjectAppearance *check = objects->AddAccessory("CheckItem");
        check->SetAccessoryType(TAccessoryType::Checkmark);
        check->SetWidth(40);
        check->SetHeight(40);
        check->SetAlign(TListItemAlign::Trailing);
        check->SetVertAlign(TListItemAlign::Center);
        // Hidden in the appearance, so an item shows its check mark only once its own drawable is
        // made visible.
        check->SetVisible(false);
        list->SetOnItemClick(TListViewItemEvent::Bind<&ItemLog::Clicked>(&log));
    }
    // The text and the data are set separately: the search and Selected()->Text() go by the item's
    // text, while the drawables show the data stored under their object's name.
    TListViewItem *Add(const QString &main, const QString &sub)
    {
        TListViewItem *item = list->Items()->Add();
        item->SetText(main);
        item->SetData("MAIN_TEXT", main);
        item->SetData("SUB_TEXT", sub);
        return item;
    }
    TForm form;
    TListView *list = nullptr;
    ItemLog log;
};

TEST_F(ListViewForm, NamedObjectsShowTheItemsValues)
{
    TListViewItem *item = Add("Apple", "green and round");
    auto *text = dynamic_cast<TListItemText *>(item->FindDrawable("main_text"));
    ASSERT_TRUE(text) << "names ignore case";
    EXPECT_EQ(text->Text(), "Apple");
    text->SetText("Red apple");
    EXPECT_EQ(item->Data("MAIN_TEXT").toString(), "Red apple") << "the drawable and the value are one";
    EXPECT_EQ(item->FindDrawable("NOPE"), nullptr);
    auto *check = dynamic_cast<TListItemAccessory *>(item->FindDrawable("CheckItem"));
    ASSERT_TRUE(check);
    EXPECT_FALSE(check->Visible()) << "starts as the appearance says";
    EXPECT_EQ(item->FindDrawable("CheckItem"), check) << "made once";

    // Trailing puts the left edge at 300 - 40 = 260, and centring leaves (60 - 40) / 2 = 10 above.
    // The pixel test scans the same columns.
    const QRectF place = list->ItemAppearanceObjects()->FindObject("CheckItem")->PlaceIn(QRectF(0, 0, 300, 60));
    EXPECT_EQ(place, QRectF(260, 10, 40, 40)) << "trailing, centred";
}

TEST_F(ListViewForm, ClicksSelectAndSearchFilters)
{
    for (const char *fruit : {"Apple", "Pear", "Plum", "Apricot"})
        Add(fruit, "fruit");
    form.Show();
    // y 90 is the middle of the second row, which covers 60 to 120, so the item logged is 1.
    ClickAt(form, QPointF(100, 60 + 30));
    EXPECT_EQ(log.clicks, QList<int>{1});
    EXPECT_EQ(list->Selected()->Text(), "Pear");

    list->SetSearchVisible(true);
    // With four items in the list the search box is still its only child, so Children(0) can be
    // taken as the box.
    ASSERT_EQ(list->ChildrenCount(), 1);
    auto *box = dynamic_cast<TEdit *>(list->Children(0));
    ASSERT_TRUE(box);
    EXPECT_EQ(box->GetTextPrompt(), "Ara") << "the prompt in the program's language";
    list->SetSearchText("ap");
    ASSERT_EQ(list->ShownCount(), 2);
    EXPECT_EQ(list->ShownItem(1)->Text(), "Apricot");
    ClickAt(form, QPointF(100, 32 + 60 + 30)); // under the search box, the second shown item
    // The second row shown is Apricot, and the log holds its index among all the items, 3, not its
    // place among the shown ones, 1.
    EXPECT_EQ(log.clicks, QList<int>({1, 3}));
    list->SetSearchText("");
    EXPECT_EQ(list->ShownCount(), 4);

    list->Items()->Delete(0);
    // Apricot was selected at index 3 by the last click. Deleting item 0 moves it to 2, and the
    // selection has to move with it.
    EXPECT_EQ(list->ItemIndex(), 2) << "the selection follows its item";
    EXPECT_EQ(list->Items()->Item(2)->Index(), 2);
    list->Items()->Clear();
    EXPECT_EQ(list->Selected(), nullptr);
}

// Items added one by one while a search filters, and texts changed after: the items shown are
// those whose text has the search text, in order, at every step.
TEST_F(ListViewForm, TheSearchKeepsUpWithItemsAddedAndRenamedOneByOne)
{
    const auto shown = [this] {
        QStringList texts;
        for (int n = 0; n < list->ShownCount(); ++n)
            texts << list->ShownItem(n)->Text();
        return texts;
    };
    // The empty search runs the same steps with nothing filtered out, so both ways of keeping the
    // shown items are held to one sequence.
    for (const char *search : {"", "ap"}) {
        SCOPED_TRACE(search);
        list->Items()->Clear();
        list->SetSearchText(search);
        QStringList expected;
        for (const char *fruit : {"Apple", "Pear", "Plum", "Apricot", "Grape"}) {
            // The item joins the list before it has a text, so under "ap" it can only start to
            // match when SetText runs. The check after each step fails if a text change does not
            // update the shown items.
            list->Items()->Add()->SetText(fruit);
            if (QString::fromLatin1(fruit).contains(search, Qt::CaseInsensitive))
                expected << fruit;
            ASSERT_EQ(shown(), expected);
        }
        TListViewItem *last = list->Items()->Item(4);
        last->SetText("Fig"); // the last item leaves the shown ones, then comes back
        expected.removeAll("Grape");
        if (!*search)
            expected << "Fig";
        EXPECT_EQ(shown(), expected);
        last->SetText("Grapefruit");
        expected.removeAll("Fig");
        expected << "Grapefruit";
        EXPECT_EQ(shown(), expected);
        // "Papaya" contains "ap" where "Pear" did not, so under the search this item must appear
        // between Apple and Apricot, in item order and not at the end.
        list->Items()->Item(1)->SetText("Papaya"); // an earlier one
        expected = QStringList{"Apple", "Papaya", "Plum", "Apricot", "Grapefruit"};
        if (*search)
            expected = QStringList{"Apple", "Papaya", "Apricot", "Grapefruit"};
        EXPECT_EQ(shown(), expected);
    }
}

TEST_F(ListViewForm, ALongListPaintsOnlyWhatIsInViewAndLooksRight)
{
    list->Items()->BeginUpdate();
    for (int i = 0; i < 10000; ++i)
        Add(QStringLiteral("Item %1").arg(i), QStringLiteral("detail %1").arg(i));
    list->Items()->EndUpdate();
    // Asking for the drawable makes it for this item alone. The other items keep the hidden state
    // of the appearance, which the second pixel count relies on.
    list->Items()->Item(1)->FindDrawable("CheckItem")->SetVisible(true);
    // The selected row covers y 120 to 180, outside both bands scanned below, so its highlight
    // cannot count as check mark ink.
    list->SetItemIndex(2);
    form.Show();
    const QImage image = form.MakeScreenshot();
    SaveGrab(image, "pack-listview-grab.png");
    EXPECT_LE(list->LastPaintedItemCount(), 8) << "400 / 60 rounded up, and one partial";

    int checkInk = 0; // the check mark of the second item, blue, at the right
    // The distance sums the differences of the three colour channels, and the limit of 60 lets
    // slightly blended edge pixels count as well.
    for (int x = 260; x < 300; ++x)
        for (int y = 60; y < 120; ++y)
            checkInk += ColourDistance(image.pixel(x, y), TAlphaColor(0xFF1E6FD9)) < 60;
    EXPECT_GT(checkInk, 10);
    int otherInk = 0;
    for (int x = 260; x < 300; ++x)
        for (int y = 0; y < 60; ++y)
            otherInk += ColourDistance(image.pixel(x, y), TAlphaColor(0xFF1E6FD9)) < 60;
    EXPECT_EQ(otherInk, 0) << "hidden on the others";

    SendWheel(form, QPointF(100, 100), -120);
    EXPECT_EQ(list->ScrollOffset(), 60) << "an item a notch";
    // At offset 60 the point y 30 lies at 90 in the list's content, which is item 1.
    ClickAt(form, QPointF(100, 30)); // clicks still reach the list under the wheel's catcher
    EXPECT_EQ(log.clicks, QList<int>{1});
    // The offset is 300000, so y 5 falls at 300005, inside the row of item 5000.
    list->SetScrollOffset(60 * 5000);
    EXPECT_EQ(list->ItemAt(10, 5)->Text(), "Item 5000");
    // An offset past the end is held to 10000 * 60 - 400 = 599600, so y 399 falls at 599999, in
    // the last row.
    list->SetScrollOffset(1e9f);
    EXPECT_EQ(list->ItemAt(10, 399)->Text(), "Item 9999") << "the end of the list at the bottom";
}

} // namespace
