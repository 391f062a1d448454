// The native list view: its card layout, loading from a data set, the selected item's values
// and their fallbacks, check mode (clicked identifiers that outlive a reload), the checked values
// list (handed to the creation hook) and the script-placed search box.

#include "UiScriptHost.h"

#include "Vd.NativeComponents.h"
#include "Vd.ScriptStringList.h"

#include "Data.MemTable.h"
#include "FMX.Edit.h"
#include "FMX.Forms.h"

#include <QFile>
#include <QPointer>

#include <memory>

namespace {

// A list view whose item click can be driven as a user click would.
class TClickableListView : public TvdListView {
public:
    using TvdListView::TvdListView;
    // Hands the item at that index straight to DoItemClick, so a test needs no pointer position or
    // laid-out row. The index must name an existing item.
    void ClickItem(int index) { DoItemClick(Items()->Item(index)); }
};

// An open in-memory table with text fields of those names and the given rows.
std::unique_ptr<TFDMemTable> Table(const QStringList &fields, const std::vector<QStringList> &rows)
{
    // The field definitions go in before Open, because the open table takes its columns from them.
    auto table = std::make_unique<TFDMemTable>();
    for (const QString &name : fields)
        table->FieldDefs().Add(name, TFieldType::ftWideString, 100);
    table->Open();
    for (const QStringList &row : rows) {
        // Each row is one Append and Post pair, and its values match the fields by position. A row
        // must therefore not hold more values than there are fields.
        table->Append();
        for (int i = 0; i < row.size(); ++i)
            table->Fields(i)->SetAsString(row[i]);
        table->Post();
    }
    // The cursor is left on the last record appended, so a loader that wants all the rows has to
    // go back to the first record itself.
    return table;
}

class NativeListView : public testing::Test {
protected:
    // Runs the queued work while the list member still exists; the fixture's members are destroyed
    // only after TearDown.
    void TearDown() override { ProcessDeferred(); }
    // GoogleTest builds a new fixture for each test, so checked identifiers and items never carry
    // over from one test to the next.
    TClickableListView list;
};

TEST_F(NativeListView, TheCardLayoutHasItsTenObjectsInOrder)
{
    // Each row reads name, width, height, horizontal offset, vertical offset and visibility. Only
    // BTN_EDIT and CheckItem start hidden; CheckItem is the one that a checked item shows.
    const struct {
        const char *Name;
        float W, H, X, Y;
        bool Visible;
    } expected[] = {
        {"IMG_SYMBOL", 16, 16, 2, 30, true},    {"MAIN_TEXT", 379, 30, 0, 22, true},
        {"SUB_TEXT", 379, 32, 0, 51, true},     {"SIDE_TEXT_TOP", 460, 25, 3, 1, true},
        {"SIDE_TEXT_CENTER", 172, 25, 3, 22, true}, {"SIDE_TEXT_BOTTOM", 172, 25, 3, 50, true},
        {"IMG_CONTENT", 1, 50, 25, 25, true},   {"FOOTER_TEXT", 547, 25, 0, 0, true},
        {"BTN_EDIT", 50, 25, 0, 0, false},      {"CheckItem", 40, 40, 0, 0, false},
    };
    const TItemAppearanceObjects &objects = *list.ItemAppearanceObjects();
    // Stops the test on a wrong count, because the loop below indexes all ten places. Comparing by
    // place also fixes the order, not only the presence of each object.
    ASSERT_EQ(objects.ObjectCount(), 10);
    for (int i = 0; i < 10; ++i) {
        const TCommonObjectAppearance *o = objects.Objects(i);
        SCOPED_TRACE(expected[i].Name);
        EXPECT_EQ(o->Name(), QLatin1StringView(expected[i].Name));
        EXPECT_EQ(o->Width(), expected[i].W);
        EXPECT_EQ(o->Height(), expected[i].H);
        EXPECT_EQ(o->PlaceOffset()->GetX(), expected[i].X);
        EXPECT_EQ(o->PlaceOffset()->GetY(), expected[i].Y);
        EXPECT_EQ(o->Visible(), expected[i].Visible);
    }
    // The cast gives null both for a missing object and for one of another class, so the assertion
    // after it covers the two cases before the pointer is used.
    auto *main = dynamic_cast<const TTextObjectAppearance *>(objects.FindObject("MAIN_TEXT"));
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(main->Font()->GetSize(), 19);
    EXPECT_TRUE(main->WordWrap());
    auto *check = dynamic_cast<const TAccessoryObjectAppearance *>(objects.FindObject("CheckItem"));
    ASSERT_NE(check, nullptr);
    EXPECT_EQ(check->AccessoryType(), TAccessoryType::Checkmark);
    EXPECT_EQ(check->Align(), TListItemAlign::Trailing);
    EXPECT_EQ(list.ItemAppearance()->ItemHeight(), 115);
    EXPECT_TRUE(list.SearchVisible());
    EXPECT_TRUE(list.PullToRefresh());
}

TEST_F(NativeListView, LoadingTakesTextDetailAndNamedValuesByTheFieldRules)
{
    // Each case gives the field names, one row, and the Text and Detail expected from it. With no
    // known name, as in A and B, the first field becomes Text and the second Detail; a single
    // field leaves Detail empty.
    const struct {
        QStringList Fields;
        QStringList Row;
        const char *Text, *Detail;
    } cases[] = {
        // RECORD_GUID replaces the detail taken before it.
        {{"SUB_TEXT", "MAIN_TEXT", "RECORD_GUID"}, {"sub", "main", "g-1"}, "main", "g-1"},
        // SIDE_TEXT_BOTTOM wins over SUB_TEXT; the first field stands in for MAIN_TEXT.
        {{"NAME", "SUB_TEXT", "SIDE_TEXT_BOTTOM"}, {"n", "s", "b"}, "n", "b"},
        {{"A", "B"}, {"a", "b"}, "a", "b"},
        {{"ONLY"}, {"x"}, "x", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Fields.join(',').toStdString());
        // The row goes in twice and the second item is examined, so values must be read for each
        // record. The list is shared by all the cases, and the count of two shows that a load
        // replaces the earlier items instead of adding to them.
        auto table = Table(c.Fields, {c.Row, c.Row});
        list.vdLoadListViewDataFromDataset(table.get());
        ASSERT_EQ(list.Items()->Count(), 2);
        const TListViewItem *item = list.Items()->Item(1);
        EXPECT_EQ(item->Text(), c.Text);
        EXPECT_EQ(item->Detail(), c.Detail);
        for (int i = 0; i < c.Fields.size(); ++i)
            EXPECT_EQ(item->Data(c.Fields[i].toLower()).toString(), c.Row[i]); // names ignore case
    }
    // A closed or missing data set leaves the list empty.
    auto closed = Table({"A"}, {{"a"}});
    closed->Close();
    // The list still holds two items from the last case, so a count of zero shows that the old
    // items go even when there is nothing to read.
    list.vdLoadListViewDataFromDataset(closed.get());
    EXPECT_EQ(list.Items()->Count(), 0);
    // Puts one item back so that the null load after it has something to clear. The temporary
    // table lives only to the end of this statement.
    list.vdLoadListViewDataFromDataset(Table({"A"}, {{"a"}}).get());
    list.vdLoadListViewDataFromDataset(nullptr);
    EXPECT_EQ(list.Items()->Count(), 0);
}

TEST_F(NativeListView, SelectedItemDataFallsBackToTextAndDetail)
{
    EXPECT_EQ(list.vdSelectedItemData("MAIN_TEXT"), ""); // nothing selected
    // A null item stands for the first item, as used further down; with an empty list there is
    // none, so the answer is null.
    EXPECT_EQ(list.vdFindTextItemDataObject("MAIN_TEXT", nullptr), nullptr);
    auto table = Table({"MAIN_TEXT", "RECORD_GUID"}, {{"Ayşe", "g-7"}});
    list.vdLoadListViewDataFromDataset(table.get());
    TListViewItem *loaded = list.Items()->Item(0);
    // Added by hand rather than by a load, so lookups on this item can be answered only from its
    // Text and Detail.
    TListViewItem *plain = list.Items()->Add(); // no named values
    plain->SetText("plain");
    plain->SetDetail("d-2");

    list.SetItemIndex(0);
    EXPECT_EQ(list.vdSelectedItem(), loaded);
    EXPECT_EQ(list.vdSelectedItemData("RECORD_GUID"), "g-7");
    EXPECT_EQ(list.vdSelectedItemData("main_text"), "Ayşe");
    list.SetItemIndex(1);
    EXPECT_EQ(list.vdSelectedItemData("MAIN_TEXT"), "plain");
    // These three names fall back to Detail, whatever their case, while MAIN_TEXT falls back to
    // Text. A name outside this set, such as FOOTER_TEXT, has no fallback and gives an empty
    // string.
    for (const char *name : {"SUB_TEXT", "SIDE_TEXT_BOTTOM", "record_guid"})
        EXPECT_EQ(list.vdSelectedItemData(name), "d-2") << name;
    EXPECT_EQ(list.vdSelectedItemData("FOOTER_TEXT"), "");

    TListItemText *text = list.vdFindTextItemDataObject("MAIN_TEXT", nullptr); // the first item's
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->Text(), "Ayşe");
    // IMG_SYMBOL is part of the card layout but is no text object, so the text lookup answers null
    // instead of a wrongly typed pointer.
    EXPECT_EQ(list.vdFindTextItemDataObject("IMG_SYMBOL", plain), nullptr); // an image
    // The index picks an appearance object of the layout, not a row of the list: 0 is the text, 1
    // the detail, and 2 gives null although the list has two items.
    EXPECT_EQ(list.vdGetItem(0), list.ItemAppearanceObjects()->Text());
    EXPECT_EQ(list.vdGetItem(1), list.ItemAppearanceObjects()->Detail());
    EXPECT_EQ(list.vdGetItem(2), nullptr);
}

TEST_F(NativeListView, CheckModeCountsClickedIdentifiersThatOutliveAReload)
{
    // RECORD_GUID becomes each item's Detail, which is the identifier that check mode records.
    // Items 1 and 2 share one on purpose, for the duplicate case below.
    auto table = Table({"MAIN_TEXT", "RECORD_GUID"}, {{"a", "g-1"}, {"b", "same"}, {"c", "same"}, {"d", "g-4"}});
    list.vdLoadListViewDataFromDataset(table.get());
    // Edit mode is switched on first so that the check after it proves that check mode turns it
    // off.
    list.SetEditMode(true);
    list.SetCheckedProperty(true);
    EXPECT_FALSE(list.EditMode());
    int clicks = 0;
    // The lambda captures nothing and gets the counter's address as its first argument, so clicks
    // must outlive every click made here.
    list.SetOnItemClick(TListViewItemEvent([](void *n, TObject *, TListViewItem *) { ++*static_cast<int *>(n); }, &clicks));

    // Twice on one item: unchecked again, its identifier gone, the click event each time.
    list.ClickItem(0);
    // One click changes three things that must stay in step: the item's checked state, the
    // visibility of its check mark and the list of identifiers.
    EXPECT_TRUE(list.Items()->Item(0)->Checked());
    EXPECT_TRUE(list.Items()->Item(0)->FindDrawable("CheckItem")->Visible());
    EXPECT_EQ(list.GetCheckedItemCount(), 1);
    list.ClickItem(0);
    EXPECT_FALSE(list.Items()->Item(0)->Checked());
    EXPECT_FALSE(list.Items()->Item(0)->FindDrawable("CheckItem")->Visible());
    EXPECT_EQ(list.GetCheckedItemCount(), 0);
    EXPECT_EQ(clicks, 2);

    // Two items with one Detail: listed once; unchecking either removes it.
    list.ClickItem(3);
    // Items 3, 1 and 2 give g-4, same and same again. The repeated identifier is not added, so
    // three checked items count as two.
    list.ClickItem(1);
    list.ClickItem(2);
    EXPECT_EQ(list.GetCheckedItemCount(), 2);
    EXPECT_EQ(list.GetCheckedItem(0), "g-4"); // in the order they were checked
    EXPECT_EQ(list.GetCheckedItem(1), "same");
    // An index past the end or below zero gives an empty string rather than an error.
    EXPECT_EQ(list.GetCheckedItem(2), "");
    EXPECT_EQ(list.GetCheckedItem(-1), "");
    // Item 2 stays checked while the identifier it shares with item 1 is removed. The count is
    // thus one of identifiers, here 1, and not of checked items, here 2.
    list.ClickItem(1);
    EXPECT_FALSE(list.Items()->Item(1)->Checked());
    EXPECT_TRUE(list.Items()->Item(2)->Checked());
    EXPECT_EQ(list.GetCheckedItemCount(), 1);

    // A state set in code is no click.
    list.Items()->Item(0)->SetChecked(true);
    // The identifiers change through clicks alone, so item 0 is now checked without g-1 being
    // listed.
    EXPECT_EQ(list.GetCheckedItemCount(), 1);

    // A reload keeps the identifiers; only ClearList forgets them.
    list.vdLoadListViewDataFromDataset(table.get());
    EXPECT_EQ(list.GetCheckedItemCount(), 1);
    EXPECT_EQ(list.GetCheckedItem(0), "g-4");
    for (int i = 0; i < list.Items()->Count(); ++i)
        EXPECT_FALSE(list.Items()->Item(i)->Checked());
    list.ClearList();
    EXPECT_EQ(list.GetCheckedItemCount(), 0);
    EXPECT_EQ(list.Items()->Count(), 0);

    // Out of check mode a click only clicks.
    list.vdLoadListViewDataFromDataset(table.get());
    // ClearList has already emptied the identifiers, so the zero count below comes from the click
    // being ignored by check mode.
    list.SetCheckedProperty(false);
    list.ClickItem(0);
    EXPECT_FALSE(list.Items()->Item(0)->Checked());
    EXPECT_EQ(list.GetCheckedItemCount(), 0);
    // Two clicks on item 0, then items 3, 1, 2 and 1 again make six; the last one, outside check
    // mode, makes seven. Setting the state in code added none.
    EXPECT_EQ(clicks, 7);
}

TEST_F(NativeListView, TheCheckedValuesListIsNewInItemOrderAndHandedToTheCreationHook)
{
    std::vector<TObject *> announced;
    // The hook is static and outlives this test, while the lambda refers to a local vector. It has
    // to be reset before that vector goes away.
    TVandrelRttiBridge::ObjectCreatedHook = [&announced](TObject *o) { announced.push_back(o); };
    auto table = Table({"MAIN_TEXT", "PRICE", "RECORD_GUID"}, {{"a", "1", "g-1"}, {"b", "", "g-2"}, {"c", "3", "g-3"}});
    list.vdLoadListViewDataFromDataset(table.get());
    // With neither PRICE nor MAIN_TEXT among its values, this item shows the fallbacks of the
    // checked values list.
    TListViewItem *extra = list.Items()->Add(); // no named values
    extra->SetText("x");
    extra->SetDetail("g-x");
    list.SetCheckedProperty(true);
    // Clicked from last to first, so that lists in item order cannot be mistaken for lists in
    // click order. Item 0 stays unchecked and must not appear in them.
    for (int i : {3, 2, 1})
        list.ClickItem(i);

    // Each call makes a new list that the caller owns, hence the unique pointers.
    std::unique_ptr<TStringList> prices(list.GetValueCheckBoxList("PRICE"));
    std::unique_ptr<TStringList> mains(list.GetValueCheckBoxList("main_text"));
    std::unique_ptr<TStringList> other(list.GetValueCheckBoxList("NOPE"));
    TVandrelRttiBridge::ObjectCreatedHook = nullptr;
    // Item 1 has a PRICE that is empty, so its line is empty. The extra item has no PRICE at all,
    // so its Detail, g-x, is used.
    EXPECT_EQ(prices->GetText(), "\n3\ng-x\n"); // an empty value stays an empty line
    EXPECT_EQ(mains->GetText(), "b\nc\nx\n");
    // An unknown name gives the Detail of each checked item. The lookup on the selected item
    // differs here: it answered an empty string for FOOTER_TEXT.
    EXPECT_EQ(other->GetText(), "g-2\ng-3\ng-x\n");
    EXPECT_NE(prices.get(), mains.get());
    EXPECT_TRUE(dynamic_cast<TVdStringList *>(prices.get()));
    // The hook must have heard of these three lists, once each and in the order of the calls; any
    // other object announced meanwhile would fail this.
    EXPECT_EQ(announced, (std::vector<TObject *>{prices.get(), mains.get(), other.get()}));
}

TEST_F(NativeListView, GetSearchBoxFindsTheBoxPlacedInTheListNotTheBuiltInOne)
{
    EXPECT_EQ(list.GetSearchBox(), nullptr);
    // QPointer turns null when the box is destroyed, so the test is never left with a dangling
    // pointer.
    QPointer<TSearchBox> box = new TSearchBox(nullptr);
    box->SetParent(&list);
    EXPECT_EQ(list.GetSearchBox(), box);
    EXPECT_EQ(list.GetSearchBoxField(), box);
    TObject::Free(box);
    EXPECT_EQ(list.GetSearchBox(), nullptr); // a freed box is not answered
}

// The list as a script drives it: a data set from JSON, check mode and the lookups.
TEST(NativeListViewScript, AScriptLoadsChecksAndReadsItsList)
{
    TUiScriptHost host;
    // The script shows the form first so that the test can get hold of it as entry 0; the values
    // shown later follow it in order.
    const QString error = host.RunForError(QStringLiteral(
        "var F: TForm; L: TvdListView; Q: TDataSet; S: TStringList;\n"
        "begin\n"
        "  F := TForm.Create(nil); ShowMessage(F);\n"
        "  L := F.AddNewListView(F, 'L1');\n"
        "  Q := VandrelDataSetFromJSON('[{\"MAIN_TEXT\":\"Elma\",\"SUB_TEXT\":\"Meyve\",\"RECORD_GUID\":\"g-1\"},'\n"
        "    + '{\"MAIN_TEXT\":\"Havuç\",\"SUB_TEXT\":\"Sebze\",\"RECORD_GUID\":\"g-2\"}]');\n"
        "  L.vdLoadListViewDataFromDataset(Q);\n"
        "  ShowMessage(L.Items.Count);\n"
        "  L.ItemIndex := 1;\n"
        "  ShowMessage(L.vdSelectedItemData('RECORD_GUID'));\n"
        "  ShowMessage(L.vdSelectedItemData('SUB_TEXT'));\n"
        "  L.CheckedProperty := True;\n"
        "  L.vdSelectedItem.Checked := True;\n" // a state set by code, no click
        "  ShowMessage(L.GetCheckedItemCount);\n"
        "  S := L.GetValueCheckBoxList('MAIN_TEXT');\n"
        "  ShowMessage(S.Count);\n"
        "  S.Free; Q.Free;\n"
        "end."));
    // An empty list means that the script stopped before its first message, so its error text is
    // printed as the reason.
    ASSERT_FALSE(host.shown.isEmpty()) << error.toStdString();
    EXPECT_EQ(error, "");
    TForm *form = host.Shown<TForm>(0);
    ASSERT_NE(form, nullptr);
    // Two items are loaded, and the second gives g-2 and Sebze. Checking it in code lists no
    // identifier, hence 0, but the values list reads the items' own checked state, hence 1.
    EXPECT_EQ(host.shown.mid(1), QStringList({"2", "g-2", "Sebze", "0", "1"}));
    auto *list = dynamic_cast<TvdListView *>(form->FindComponent("L1"));
    ASSERT_NE(list, nullptr);
    // The script has already freed its data set, so these values must be held by the items
    // themselves.
    EXPECT_EQ(list->Items()->Item(0)->Text(), "Elma");
    EXPECT_EQ(list->Items()->Item(0)->Detail(), "g-1");
    // The script created the form with no owner, so the test has to free it, and then runs
    // whatever work that left queued.
    TObject::Free(form);
    ProcessDeferred();
}

// The demo project of the platform stand-in: its three pages build from one data set, and its
// buttons switch check mode, the chart's kind and the cards.
TEST(NativeListsDemo, TheDemoBuildsItsListChartAndCards)
{
    // The path starts at the VD_SOURCE_DIR environment variable; without it the file is not found
    // and the assertion below ends the test.
    QFile file(qEnvironmentVariable("VD_SOURCE_DIR") + QStringLiteral("/examples/platform/projects/native-lists/Main.pas"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    TUiScriptHost host;
    const QString error = host.RunForError(QString::fromUtf8(file.readAll()));
    EXPECT_EQ(error, "");
    TForm *form = nullptr;
    // The demo does not show its form, so it is reached through the owner of a created list view.
    // The search goes on until a list view owned by a form turns up.
    for (TObject *object : host.created)
        if (!form)
            if (auto *list = dynamic_cast<TvdListView *>(object))
                form = dynamic_cast<TForm *>(list->Owner());
    ASSERT_NE(form, nullptr);
    auto *list = dynamic_cast<TvdListView *>(form->FindComponent("Products"));
    auto *chart = dynamic_cast<TVdChart *>(form->FindComponent("StockChart"));
    ASSERT_TRUE(list && chart);
    EXPECT_EQ(list->Items()->Count(), 8);
    EXPECT_EQ(list->Items()->Item(0)->Detail(), "9e3a0c7a-0001");
    TEdit *search = nullptr; // the list's own search box
    for (TFmxObject *child : list->ChildList())
        if (!search)
            search = dynamic_cast<TEdit *>(child);
    ASSERT_NE(search, nullptr);
    EXPECT_EQ(search->GetTextPrompt(), "Ara") << "in the program's language";
    // Asserted because point 3 is read next.
    ASSERT_EQ(chart->Series()->Items(0)->PointCount(), 8);
    EXPECT_EQ(chart->Series()->Items(0)->Points(3)->XValueText(), "Forklift lastiği");
    // The colour is written as alpha, red, green, blue, so this is opaque red.
    EXPECT_EQ(chart->Series()->Items(0)->Points(3)->Color().Value, 0xFFFF0000u);

    // The name must belong to a control that the form owns, as the result of the cast is used
    // directly.
    auto click = [form](const char *name) { dynamic_cast<TControl *>(form->FindComponent(name))->Click(); };
    click("CheckButton");
    EXPECT_TRUE(list->GetCheckedProperty());
    click("PieButton");
    EXPECT_EQ(chart->GetChartType(), TVdChartType::vdCPie);
    EXPECT_FALSE(chart->Legend()->Visible());

    // The cards: a flow layout in the scroll box, as tall as its two rows of eight cards.
    TVdVertScrollBox *cards = nullptr;
    for (int i = 0; i < form->ComponentCount() && !cards; ++i)
        cards = dynamic_cast<TVdVertScrollBox *>(form->Components(i));
    ASSERT_NE(cards, nullptr);
    ASSERT_EQ(cards->Content()->ChildrenCount(), 1);
    auto *flow = dynamic_cast<TVdFlowLayout *>(cards->Content()->Children(0));
    ASSERT_NE(flow, nullptr);
    EXPECT_EQ(flow->ChildrenCount(), 16);
    EXPECT_GT(flow->GetHeight(), 98);
    // Clearing takes the flow layout out of the content, so flow is not used from here on. Filling
    // then has to build one layout again.
    click("ClearButton");
    EXPECT_EQ(cards->Content()->ChildrenCount(), 0);
    click("FillButton");
    EXPECT_EQ(cards->Content()->ChildrenCount(), 1);
    TObject::Free(form);
    ProcessDeferred();
}

} // namespace
