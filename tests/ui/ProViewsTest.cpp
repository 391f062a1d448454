// The pro list view (standard and template cards, layouts, filter, empty state, data-set loading,
// selection, a designer panel freed under it), the pro grid (defaults, cell store growth and its
// limit, the data-set snapshot, clicks), the pro image (placeholder, aspect ratio, natural size,
// reloads) and the pro web browser (file loading rules, the light view and the real engine).

#include "UiScriptHost.h"

#include "FakeWebBrowserViews.h"
#include "Vd.ProComponents.Grid.h"
#include "Vd.ProComponents.h"
#include "Vd.ProComponents.Image.h"
#include "Vd.ProComponents.Lists.h"
#include "Vd.ProComponents.ViewSupport.h"
#include "Vd.SystemGlobals.h"

#include "Data.MemTable.h"
#include "FMX.Forms.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGraphicsItem>
#include <QGraphicsScene>
#include <QImage>
#include <QTemporaryDir>

namespace {

class ProViews : public testing::Test {
protected:
    void SetUp() override
    {
        form = new TForm(nullptr);
        form->SetClientSize(600, 500);
        form->Show();
    }
    void TearDown() override
    {
        TObject::Free(form);
        ProcessDeferred();
    }
    template <typename T>
    T *Add(TFmxObject *parent = nullptr)
    {
        auto *control = new T(form);
        control->SetParent(parent ? parent : form);
        return control;
    }
    // A list view whose scroll box is width wide (the cards get width - 2 x ItemSpace).
    TVdProListView *ListView(float width = 324, float height = 400)
    {
        auto *view = Add<TVdProListView>();
        view->SetBounds(0, 0, width, height);
        return view;
    }
    static std::vector<TVdProListCard *> Visible(const TVdProListView &view)
    {
        std::vector<TVdProListCard *> cards;
        for (TVdProListCard *card : view.Cards())
            if (card->GetVisible())
                cards.push_back(card);
        return cards;
    }
    TForm *form = nullptr;
};

// A data set of (name, city) records, and RECORD_GUID when asked.
void FillPeople(TFDMemTable &table, bool withGuid = false)
{
    table.FieldDefs().Add("name", TFieldType::ftWideString, 40);
    table.FieldDefs().Add("city", TFieldType::ftWideString, 40);
    if (withGuid)
        table.FieldDefs().Add("RECORD_GUID", TFieldType::ftWideString, 40);
    table.CreateDataSet();
    const char *const rows[][3] = {{"Ayşe Kaya", "İzmir", "g1"}, {"Mehmet Öz", "Ankara", "g2"}, {"Zeynep Ak", "Bursa", "g3"}};
    for (const auto &row : rows) {
        QVariantList values{QString::fromUtf8(row[0]), QString::fromUtf8(row[1])};
        if (withGuid)
            values << QString::fromUtf8(row[2]);
        table.AppendRecord(values);
    }
}

// --- List view -------------------------------------------------------------------------------

TEST_F(ProViews, TheEmptyStateAndTheFilter)
{
    TVdProListView *view = ListView();
    EXPECT_TRUE(view->Cards().empty());
    EXPECT_TRUE(view->EmptyState()->GetVisible());
    EXPECT_EQ(view->EmptyState()->GetText(), QString());

    view->AddItem("Ayşe Kaya", "normal kayıt", "OK", TAlphaColor(0xFF2563EB));
    view->AddItem("Mehmet Öz", "bekliyor", "", TAlphaColor(0xFF16A34A));
    EXPECT_FALSE(view->EmptyState()->GetVisible());

    view->Filter(" MAL ");
    ASSERT_EQ(Visible(*view).size(), 1u);
    EXPECT_EQ(Visible(*view)[0]->TitleText->GetText(), "Ayşe Kaya");
    EXPECT_FALSE(view->EmptyState()->GetVisible());
    // The visible card moved to the first place; the hidden one kept its bounds.
    EXPECT_FLOAT_EQ(view->Cards()[0]->Position()->GetY(), 0);

    view->Filter("yok böyle");
    EXPECT_TRUE(Visible(*view).empty());
    EXPECT_TRUE(view->EmptyState()->GetVisible());
    EXPECT_EQ(view->EmptyState()->GetText(), QString::fromUtf8("Eşleşen kayıt bulunamadı"));

    view->Filter("");
    EXPECT_EQ(Visible(*view).size(), 2u);
    EXPECT_FALSE(view->EmptyState()->GetVisible());

    view->ClearList();
    EXPECT_TRUE(view->EmptyState()->GetVisible());
    EXPECT_EQ(view->EmptyState()->GetText(), QString());
}

// A long list keeps only the cards in or near its viewport on the scene; the others stay
// visible, laid out and clickable objects, and come on the scene as the list scrolls.
TEST_F(ProViews, OnlyCardsNearTheViewportAreOnTheScene)
{
    TVdProListView *view = ListView(324, 400);
    for (int i = 0; i < 300; ++i)
        view->AddItem(QStringLiteral("Kayıt %1").arg(i), i % 10 == 3 ? "normal" : "koli", "", TAlphaColor(0xFF2563EB));
    const auto onScene = [&] {
        std::vector<int> shown;
        for (int i = 0; i < int(view->Cards().size()); ++i)
            if (view->Cards()[std::size_t(i)]->TControl::Item()->scene() == form->Scene())
                shown.push_back(i);
        return shown;
    };
    // The card under an absolute point: the topmost item there that takes clicks, and up.
    const auto cardAt = [&](QPointF p) -> TVdProListCard * {
        for (QGraphicsItem *hit : form->Scene()->items(p)) {
            if (hit->acceptedMouseButtons() == Qt::NoButton)
                continue;
            for (QGraphicsItem *item = hit; item; item = item->parentItem())
                for (TVdProListCard *card : view->Cards())
                    if (card->TControl::Item() == item)
                        return card;
            return nullptr;
        }
        return nullptr;
    };
    std::vector<int> shown = onScene();
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.front(), 0);
    EXPECT_LT(shown.size(), 30u); // a viewport and its margins, not 300 cards
    TVdProListCard *last = view->Cards().back();
    EXPECT_TRUE(last->GetVisible());
    EXPECT_TRUE(last->IsOutOfView());
    EXPECT_FLOAT_EQ(last->Position()->GetY(), 299 * (72 + 12)); // list cards are 72 high

    view->ScrollBox()->SetViewportPosition(TPointF(0, 200 * 84));
    shown = onScene();
    EXPECT_TRUE(std::find(shown.begin(), shown.end(), 200) != shown.end());
    EXPECT_TRUE(std::find(shown.begin(), shown.end(), 0) == shown.end());
    TVdProListCard *card = view->Cards()[200];
    const QPointF centre = card->LocalToAbsolute(QPointF(card->GetWidth() / 2, card->GetHeight() / 2));
    EXPECT_GE(centre.y(), 0);
    EXPECT_LT(centre.y(), 400);
    EXPECT_EQ(cardAt(centre), card);

    // Filtering lays the matches out from the top; only those near the viewport come on.
    view->Filter("normal");
    EXPECT_EQ(Visible(*view).size(), 30u);
    for (int i : onScene()) {
        EXPECT_EQ(i % 10, 3);
        EXPECT_TRUE(view->Cards()[std::size_t(i)]->GetVisible());
    }
    TVdProListCard *match = view->Cards()[293];
    EXPECT_FLOAT_EQ(match->Position()->GetY(), 29 * 84);
    view->ScrollBox()->SetViewportPosition(TPointF(0, 29 * 84));
    const QPointF at = match->LocalToAbsolute(QPointF(10, 10));
    EXPECT_EQ(cardAt(at), match);
    match->Click();
    EXPECT_EQ(view->SelectedItemIndex(), 293);

    view->Filter("yok");
    EXPECT_TRUE(onScene().empty());
    EXPECT_TRUE(view->EmptyState()->GetVisible());
    view->Filter("");
    EXPECT_EQ(onScene().front(), 0);
}

TEST_F(ProViews, AStandardCardShowsInitialsTintsAndItsBadge)
{
    TVdProListView *view = ListView();
    view->AddItem("ada lovelace", "matematik", "", TAlphaColor(0xFF2563EB));
    TVdProListCard *card = view->Cards().at(0);
    EXPECT_EQ(card->AvatarText->GetText(), "AL");
    EXPECT_EQ(card->SearchText, "ada lovelace matematik ");
    EXPECT_EQ(card->Avatar->Fill()->GetColor(), TAlphaColor(0xFFE4ECFC));
    EXPECT_FALSE(card->Badge->GetVisible()); // no badge text
    EXPECT_TRUE(card->Accent->GetVisible()); // list style
    EXPECT_FLOAT_EQ(card->TitleText->Position()->GetX(), 82);
    EXPECT_FLOAT_EQ(card->TitleText->GetWidth(), card->GetWidth() - 174);

    card->GetOnMouseEnter()(card);
    EXPECT_EQ(card->Fill()->GetColor(), TAlphaColor(0xFFFAFBFF));
    card->GetOnMouseLeave()(card);
    EXPECT_EQ(card->Stroke()->GetColor(), TAlphaColor(0xFFE2E8F0));
}

TEST_F(ProViews, GridAndHorizontalLayouts)
{
    TVdProListView *view = ListView(324);
    TVdProListViewSettings *s = view->ListSettings();
    s->SetViewType(TVdListViewType::lvIcon);
    s->SetColCount(2);
    s->SetItemWidth(500);
    s->SetItemSpace(12);
    for (int i = 0; i < 3; ++i)
        view->AddItem(QStringLiteral("Kart %1").arg(i), "ayrıntı", "B", TAlphaColor(0xFF2563EB));
    EXPECT_FLOAT_EQ(view->Cards()[0]->GetWidth(), 144);
    EXPECT_FLOAT_EQ(view->Cards()[0]->Position()->GetX(), 0); // offset 0
    EXPECT_FLOAT_EQ(view->Cards()[1]->Position()->GetX(), 156);
    EXPECT_FLOAT_EQ(view->Cards()[2]->Position()->GetY(), 144);
    EXPECT_FALSE(view->Cards()[0]->Accent->GetVisible()); // grid style
    view->SetBounds(0, 0, 524, 400); // the cards follow the list view's size
    EXPECT_FLOAT_EQ(view->Cards()[0]->GetWidth(), 244);

    view->SetListType("HORIZONTAL");
    EXPECT_EQ(view->GetListType(), "horizontal");
    s->SetItemWidth(180);
    EXPECT_FLOAT_EQ(view->Cards()[1]->Position()->GetX(), 192);
    EXPECT_FLOAT_EQ(view->Cards()[2]->Position()->GetX(), 384);
    view->setProperty("ListType", "sideways");
    EXPECT_EQ(view->GetListType(), "vertical");
}

TEST_F(ProViews, ADataSetWithoutADesignerPanelGivesStandardCards)
{
    TFDMemTable table;
    FillPeople(table);
    TVdProListView *view = ListView();
    view->vdLoadProListViewDataFromDataset(&table);
    ASSERT_EQ(view->Cards().size(), 3u);
    ASSERT_EQ(view->Items().size(), 3u);
    TVdProListCard *card = view->Cards()[1];
    EXPECT_EQ(card->TitleText->GetText(), "Mehmet Öz");
    EXPECT_EQ(card->DetailText->GetText(), "Ankara");
    EXPECT_FALSE(card->Badge->GetVisible());
    EXPECT_EQ(card->AccentColor, TAlphaColor(0xFFE2E8F0)); // the list settings' border colour
    EXPECT_TRUE(table.Eof()); // left after the last record
    TFDMemTable keyed; // RECORD_GUID by name, and positionally the third field (the badge)
    FillPeople(keyed, true);
    view->vdLoadProListViewDataFromDataset(&keyed);
    EXPECT_EQ(view->Items()[1]->RECORD_GUID, "g2");
    EXPECT_EQ(view->Cards()[1]->BadgeText->GetText(), "g2");

    // Nothing is selected until a card is clicked; then that card's item answers.
    EXPECT_EQ(view->vdSelectedItem(), nullptr);
    EXPECT_EQ(view->vdSelectedItemData(0), QString());
    view->Cards()[2]->Click();
    EXPECT_EQ(view->vdSelectedItem(), view->Items()[2]);
    EXPECT_EQ(view->vdSelectedItemData(10), "g3");
    EXPECT_EQ(view->vdSelectedItemData(8), QString());

    // A card made by AddItem has no stored item.
    view->AddItem("Elle", "", "", TAlphaColor(0xFF000000));
    view->Cards().back()->Click();
    EXPECT_EQ(view->vdSelectedItem(), nullptr);

    view->vdLoadProListViewDataFromDataset(nullptr); // clears
    EXPECT_TRUE(view->Cards().empty());
    EXPECT_EQ(view->vdSelectedItem(), nullptr);
}

TEST_F(ProViews, TemplateCardsCopyTheDesignerPanelAndFollowBindingsByFieldName)
{
    auto *panel = Add<TVdProListViewDesignerPanel>();
    panel->SetBounds(0, 0, 260, 70);
    panel->GetProSettings()->SetBackgroundColor(TAlphaColor(0xFFFFF7ED));
    auto *title = new TVdProLabel(form);
    title->SetName("name");
    auto *place = new TVdProLabel(form);
    place->SetName("city"); // bound to field 1 by the data set's field name
    place->SetBounds(0, 30, 200, 20);
    panel->AddPanelObject(title, 0);
    panel->AddPanelObject(place, 1);
    panel->AddPanelObject(nullptr, 2);
    ASSERT_EQ(panel->Bindings().size(), 2u);
    EXPECT_FALSE(title->GetHitTest());

    TFDMemTable table;
    table.FieldDefs().Add("code", TFieldType::ftWideString, 10); // city is not the second column
    table.FieldDefs().Add("city", TFieldType::ftWideString, 40);
    table.FieldDefs().Add("name", TFieldType::ftWideString, 40);
    table.CreateDataSet();
    table.AppendRecord({"K1", "İzmir", "Ayşe"});
    table.AppendRecord({"K2", "Ankara", "Mehmet"});
    table.AppendRecord({"K3", "Bursa", "Zeynep"});

    TVdProListView *view = ListView();
    view->SetDesignerPanel(panel);
    EXPECT_FALSE(panel->GetVisible());
    view->vdLoadProListViewDataFromDataset(&table);
    ASSERT_EQ(view->TemplateCards().size(), 3u);
    EXPECT_TRUE(view->Cards().empty());
    TVdProTemplateCard *third = view->TemplateCards()[2];
    EXPECT_EQ(third->Fill()->GetColor(), TAlphaColor(0xFFFFF7ED));
    EXPECT_EQ(third->SearchText, " zeynep bursa");
    std::vector<TVdProLabel *> labels;
    for (int i = 0; i < third->ChildrenCount(); ++i)
        if (auto *label = dynamic_cast<TVdProLabel *>(third->Children(i)))
            labels.push_back(label);
    ASSERT_EQ(labels.size(), 2u);
    EXPECT_EQ(labels[0]->GetText(), "Zeynep");
    EXPECT_EQ(labels[1]->GetText(), "Bursa");
    EXPECT_FLOAT_EQ(labels[1]->Position()->GetY(), 30);

    third->Click();
    EXPECT_EQ(view->SelectedItemIndex(), 2);
    EXPECT_EQ(view->vdSelectedItem(), view->Items()[2]);
    EXPECT_EQ(view->vdSelectedItemData(1), "Bursa");
    view->Filter("ANK");
    EXPECT_FALSE(view->TemplateCards()[0]->GetVisible());
    EXPECT_TRUE(view->TemplateCards()[1]->GetVisible());
}

TEST_F(ProViews, AFreedDesignerPanelIsNoLongerUsed)
{
    auto *panel = Add<TVdProListViewDesignerPanel>();
    panel->SetBounds(0, 0, 200, 60);
    auto *label = new TVdProLabel(form);
    panel->AddPanelObject(label, 0);
    TVdProListView *view = ListView();
    view->SetDesignerPanel(panel);
    view->ListSettings()->SetItemHeight(60);
    TVdProItems item;
    item.VdCaption = "Bir";
    view->vdAddItem(&item);
    ASSERT_EQ(view->TemplateCards().size(), 1u);

    delete panel; // the label goes with it
    EXPECT_EQ(view->DesignerPanel(), nullptr);
    view->SetListType("horizontal"); // lays out the template cards without a panel to read
    EXPECT_FLOAT_EQ(view->TemplateCards()[0]->GetWidth(), 200);
    item.VdCaption = "İki";
    view->vdAddItem(&item);
    EXPECT_EQ(view->TemplateCards().size(), 1u);
    ASSERT_EQ(view->Cards().size(), 1u); // a standard card now
    EXPECT_EQ(view->Cards()[0]->TitleText->GetText(), "İki");
}

TEST_F(ProViews, ListViewScriptMembersAndFactoryDefaults)
{
    TUiScriptHost host;
    host.Run(QStringLiteral("var F: TForm; L: TVdProListView; P: TVdProListViewDesignerPanel; I: TVdProItems; S: TVdProSearchEdit;\n"
                            "begin\n  F := TForm.Create(nil); ShowMessage(F);\n"
                            "  L := F.AddNewProListView(F, 'Records'); ShowMessage(L);\n"
                            "  P := F.AddNewProListViewDesignerPanel(F, 'Design'); ShowMessage(P);\n"
                            "  L.AddItem('Ayşe', 'normal', 'OK', $FF2563EB);\n"
                            "  L.AddItem('Ali');\n"
                            "  I := F.NewProItems; I.VdCaption := 'Zehra'; I.VdText := 'Bursa';\n"
                            "  L.vdAddItem(I); ShowMessage(I);\n"
                            "  S := F.AddNewProSearchEdit(F, 'Search', 'Ara'); S.Text := 'MAL';\n"
                            "  S.TargetListView := L;\n" // a search edit filters the list view
                            "  L.Align := 0; L.Width := 320; P.Margins.Left := 4;\n"
                            "end."));
    auto *f = host.Shown<TForm>(0);
    auto *view = host.Shown<TVdProListView>(1);
    auto *panel = host.Shown<TVdProListViewDesignerPanel>(2);
    auto *item = host.Shown<TVdProItems>(3);
    ASSERT_TRUE(view && panel && item);
    EXPECT_EQ(view->GetName(), "Records");
    EXPECT_FLOAT_EQ(view->GetHeight(), 300);
    EXPECT_FLOAT_EQ(view->GetWidth(), 320); // the framework control's members reach scripts too
    EXPECT_FLOAT_EQ(panel->Margins()->GetLeft(), 4);
    EXPECT_FLOAT_EQ(panel->GetHeight(), 60);
    EXPECT_EQ(panel->GetAlign(), TAlignLayout::Top);
    EXPECT_EQ(item->Owner(), f);
    ASSERT_EQ(view->Cards().size(), 3u);
    EXPECT_EQ(view->Cards()[0]->AccentColor, TAlphaColor(0xFF2563EB));
    EXPECT_EQ(view->Cards()[1]->AccentColor, TAlphaColor(0)); // left-out arguments read as 0
    EXPECT_EQ(Visible(*view).size(), 1u);
    EXPECT_EQ(view->Items().size(), 1u);
    EXPECT_NE(view->Items()[0], item); // a copy
    host.Run(QStringLiteral("begin end.")); // nothing further
    TObject::Free(f);
    ProcessDeferred();
}

// --- Grid ------------------------------------------------------------------------------------

TEST_F(ProViews, AGridGrowsOnWritesNeverOnReadsAndRefusesWritesBeyondItsLimits)
{
    auto *grid = Add<TVDProGrid>();
    EXPECT_EQ(grid->ColumnCount(), 4);
    EXPECT_EQ(grid->FixedColumns(), 0);
    EXPECT_EQ(grid->RowCount(), 10);
    EXPECT_EQ(grid->FixedRows(), 1);
    EXPECT_EQ(grid->Options()->Selection()->Mode(), TUxGridSelectionMode::smSingleCell);
    EXPECT_EQ(grid->SelectedRow(), -1);
    EXPECT_EQ(grid->SelectedCol(), 0);
    EXPECT_EQ(grid->FixedLayoutFillColor(), TAlphaColor(0xFFEEF2F9));

    grid->SetCell(6, 9, "x");
    EXPECT_EQ(grid->ColumnCount(), 7);
    EXPECT_EQ(grid->RowCount(), 10);
    EXPECT_EQ(grid->GetCell(6, 20), QString());
    EXPECT_EQ(grid->RowCount(), 10);
    EXPECT_FLOAT_EQ(grid->GetColumnWidth(9), 0);
    EXPECT_EQ(grid->GetHorzAlignments(-1, 3), TUxGraphicsTextAlign::gtaLeading);
    EXPECT_EQ(grid->GetCellColor(50, 50), TAlphaColor(0));
    grid->SetCell(-1, 2, "ignored");
    grid->SetRowCount(-5);
    EXPECT_EQ(grid->RowCount(), 10);
    grid->SetRowHeights(14, 40);
    EXPECT_EQ(grid->RowCount(), 15);
    EXPECT_EQ(grid->ColumnCount(), 7); // rows only

    // A write far outside raises at once and leaves the grid as it was.
    QElapsedTimer timer;
    timer.start();
    EXPECT_THROW(grid->SetCell(3, 100000000, "x"), ERangeError);
    EXPECT_THROW(grid->SetCellColor(VdProGridLimits::kMaxColumns, 0, TAlphaColor(0xFF000000)), ERangeError);
    EXPECT_THROW(grid->SetColumnCount(5000), ERangeError);
    EXPECT_LT(timer.elapsed(), 1000);
    EXPECT_EQ(grid->RowCount(), 15);
    EXPECT_EQ(grid->ColumnCount(), 7);

    grid->GridBeginUpdate();
    grid->GridBeginUpdate();
    EXPECT_EQ(grid->UpdateCount(), 2);
    grid->GridEndUpdate();
    grid->GridEndUpdate();
    grid->GridEndUpdate();
    EXPECT_EQ(grid->UpdateCount(), 0);
}

TEST_F(ProViews, ConnectDataSetTakesASnapshotAndClicksRememberTheCell)
{
    TFDMemTable table;
    FillPeople(table);
    auto *grid = Add<TVDProGrid>();
    grid->ConnectDataSet(&table);
    EXPECT_FLOAT_EQ(grid->GetColumnWidth(0), 25);
    EXPECT_FLOAT_EQ(grid->GetColumnWidth(1), 25);
    EXPECT_FLOAT_EQ(grid->GetColumnWidth(2), 100);
    EXPECT_FLOAT_EQ(grid->GetColumnWidth(3), 100);
    EXPECT_FLOAT_EQ(grid->DefaultRowHeight(), 30);
    EXPECT_EQ(grid->Options()->Selection()->Mode(), TUxGridSelectionMode::smSingleRow);
    EXPECT_EQ(grid->GetCell(0, 0), "name");
    EXPECT_EQ(grid->GetCell(1, 2), "Ankara");
    EXPECT_EQ(grid->RowCount(), 4);

    table.First();
    table.Edit();
    table.FieldByName("city")->SetAsString("Van");
    table.Post();
    EXPECT_EQ(grid->GetCell(1, 1), QString::fromUtf8("İzmir")); // a snapshot

    int seenRow = 0, seenCol = 0;
    TObject *sender = nullptr;
    struct TProbe {
        int *row, *col;
        TObject **sender;
        TVDProGrid *grid;
        void Clicked(TObject *s)
        {
            *row = grid->SelectedRow();
            *col = grid->SelectedCol();
            *sender = s;
        }
    } probe{&seenRow, &seenCol, &sender, grid};
    grid->SetOnCellClick(TNotifyEvent::Bind<&TProbe::Clicked>(&probe));
    grid->Grid()->OnCellClick()(grid->Grid(), 2, 5);
    EXPECT_EQ(seenCol, 2);
    EXPECT_EQ(seenRow, 5);
    EXPECT_EQ(sender, grid);
}

TEST_F(ProViews, GridScriptMembers)
{
    TUiScriptHost host;
    host.Run(QStringLiteral("var F: TForm; G: TVDProGrid; B: TVdProLabel;\n"
                            "begin\n  F := TForm.Create(nil); ShowMessage(F);\n"
                            "  G := F.AddNewProGrid(F, 'Table'); ShowMessage(G);\n"
                            "  G.Cells[6, 9] := 'yedi';\n"
                            "  ShowMessage(G.ColumnCount); ShowMessage(G.Cells[6, 20]); ShowMessage(G.RowCount);\n"
                            "  G.Cells[0, 40] := 'a much longer text in a row far below the view';\n"
                            "  G.ColumnWidths[1] := 77.5; ShowMessage(G.ColumnWidths[1]);\n"
                            "  G.HorzAlignments[2, 3] := 2; ShowMessage(G.HorzAlignments[2, 3]);\n"
                            "  ShowMessage(G.HorzAlignments[99, 3]);\n"
                            "  G.FontStyles[1, 1] := 3; ShowMessage(G.FontStyles[1, 1]);\n"
                            "  G.Colors[1, 1] := $FF00FF00; ShowMessage(G.Colors[1, 1] = $FF00FF00);\n"
                            "  G.FontNames[1, 2] := 'Segoe UI'; ShowMessage(G.FontNames[1, 2]);\n"
                            "  G.RowCount := -3; ShowMessage(G.RowCount);\n"
                            "  G.AutoSizeColumns();\n"
                            "  B := F.AddNewProStatusBadge(F, 'Badge', 'Hazır', 'OK'); ShowMessage(B);\n"
                            "end."));
    auto *f = host.Shown<TForm>(0);
    auto *grid = host.Shown<TVDProGrid>(1);
    ASSERT_NE(grid, nullptr);
    const QStringList said = host.shown.mid(2);
    EXPECT_EQ(said.mid(0, 10), QStringList({"7", "", "10", "77.5", "2", "1", "3", "True", "Segoe UI", "41"}));
    EXPECT_FLOAT_EQ(grid->GetWidth(), 200);
    EXPECT_EQ(grid->GetProSettings()->GetBorderColor(), TAlphaColor(0xFFE4E9F2));
    EXPECT_EQ(grid->Fill()->GetColor(), TAlphaColor(0xFFFFFFFF));
    // AutoSizeColumns() is accurate (every row, the one far below included) with padding 5.
    const float fitted = grid->GetColumnWidth(0);
    grid->AutoSizeColumns(true, 5);
    EXPECT_FLOAT_EQ(grid->GetColumnWidth(0), fitted);
    grid->AutoSizeColumns(true, 9);
    EXPECT_FLOAT_EQ(grid->GetColumnWidth(0), fitted + 2 * 4); // the padding goes on both sides
    // A status badge "OK" is green whatever the case.
    auto *badge = host.Shown<TVdProLabel>(12);
    ASSERT_NE(badge, nullptr);
    EXPECT_EQ(badge->GetProSettings()->GetBackgroundColor(), TAlphaColor(0xFFE3F5E9));
    EXPECT_EQ(badge->GetProSettings()->GetFontColor(), TAlphaColor(0xFF1E7A3D));

    // A write past the limits is a run-time error of the script, not a machine out of memory.
    const QString error = host.RunForError(QStringLiteral("var F: TForm; G: TVDProGrid; begin F := TForm.Create(nil);\n"
                                                          "ShowMessage(F); G := F.AddNewProGrid(F, 'T2');\n"
                                                          "G.Cells[3, 2000000000] := 'x'; end."));
    EXPECT_TRUE(error.contains("TVDProGrid")) << error.toStdString();
    TObject::Free(host.Shown<TForm>(int(host.shown.size()) - 1));
    TObject::Free(f);
    ProcessDeferred();
}

// --- Image -----------------------------------------------------------------------------------

class ProImages : public ProViews {
protected:
    QString Picture(const QString &name, int w, int h, QColor color = Qt::red)
    {
        QImage image(w, h, QImage::Format_ARGB32);
        image.fill(color);
        const QString path = dir.filePath(name);
        EXPECT_TRUE(image.save(path));
        return path;
    }
    QTemporaryDir dir;
};

TEST_F(ProImages, APictureKeepsItsAspectAlongTheSideTheScriptDidNotSet)
{
    const QString wide = Picture("wide.png", 40, 20);
    TUiScriptHost host;
    host.Run(QStringLiteral("var F: TForm; I, J: TVdProImage;\nbegin\n  F := TForm.Create(nil); ShowMessage(F);\n"
                            "  I := F.AddNewProImage(F, 'Pic'); ShowMessage(I);\n"
                            "  I.Align := 0; I.Width := 200; I.vdSetImage('%1');\n"
                            "  J := F.AddNewProImage(F, 'Both'); ShowMessage(J);\n"
                            "  J.Align := 0; J.Width := 90; J.Height := 70; J.vdSetImage('%1');\n"
                            "end.")
                 .arg(wide));
    auto *f = host.Shown<TForm>(0);
    auto *image = host.Shown<TVdProImage>(1);
    auto *both = host.Shown<TVdProImage>(2);
    ASSERT_TRUE(image && both);
    EXPECT_EQ(image->GetPictureSourcePath(), TVdSystemGlobals::CurrentAppFilesPath());
    EXPECT_FLOAT_EQ(image->GetWidth(), 200);
    EXPECT_FLOAT_EQ(image->GetHeight(), 100);
    EXPECT_FALSE(image->PlaceholderMountain()->GetVisible());
    EXPECT_FLOAT_EQ(both->GetWidth(), 90);
    EXPECT_FLOAT_EQ(both->GetHeight(), 70);
    TObject::Free(f);
    ProcessDeferred();
}

TEST_F(ProImages, NaturalSizePlaceholderReloadsAndCentring)
{
    auto *image = Add<TVdProImage>();
    EXPECT_TRUE(image->PlaceholderMountain()->GetVisible());
    EXPECT_TRUE(image->PlaceholderSun()->GetVisible());

    image->Properties()->SetAutoSize(true);
    image->Properties()->Picture()->SetSource(Picture("a.png", 64, 32));
    EXPECT_FLOAT_EQ(image->GetWidth(), 64);
    EXPECT_FLOAT_EQ(image->GetHeight(), 32);
    EXPECT_FALSE(image->WidthSetByScript());
    EXPECT_FALSE(image->HeightSetByScript());
    EXPECT_FALSE(image->PlaceholderMountain()->GetVisible());
    // Never placed: centred in the form.
    EXPECT_FLOAT_EQ(image->Position()->GetX(), (600 - 64) / 2.0f);

    // The same source again is read again (the file changed meanwhile).
    Picture("a.png", 30, 30);
    image->Properties()->Picture()->SetSource(image->Properties()->Picture()->GetSource());
    EXPECT_EQ(image->Image()->Bitmap()->GetWidth(), 30);

    image->vdSetImage(QString());
    EXPECT_FALSE(image->Image()->Bitmap()->IsEmpty()); // transparent, same size
    EXPECT_EQ(image->Image()->Bitmap()->GetWidth(), 30);
    EXPECT_FALSE(image->PlaceholderMountain()->GetVisible());
}

// --- Web browser -----------------------------------------------------------------------------

TEST_F(ProViews, WebBrowserLoadsProjectFilesAsLocalPagesWithCharacterReferences)
{
    TFakeWebBrowserViews views;
    QTemporaryDir project;
    QFile page(project.filePath("page.html"));
    ASSERT_TRUE(page.open(QIODevice::WriteOnly));
    page.write(QString::fromUtf8("<p>café</p>\x01").toUtf8());
    page.close();

    auto *browser = Add<TVDProWebBrowser>();
    browser->SetPagesFolder(project.path());
    int started = 0, finished = 0, complete = 0;
    struct TCounter {
        int *n;
        void Hit(TObject *) { ++*n; }
    } a{&started}, b{&finished}, c{&complete};
    browser->FOnDidStartLoad = TNotifyEvent::Bind<&TCounter::Hit>(&a);
    browser->FOnDidFinishLoad = TNotifyEvent::Bind<&TCounter::Hit>(&b);
    browser->FOnNavigateComplete = TNotifyEvent::Bind<&TCounter::Hit>(&c);

    browser->ClearCache(); // nothing loaded: no reload
    browser->LoadFile("page.html");
    TFakeWebBrowserView *view = views.Last();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->Html, "<p>caf&#233;</p>");
    EXPECT_FALSE(view->Calls.contains("Reload"));
    EXPECT_TRUE(view->Calls.contains("LoadLocalHtml ")); // local content, no base address
    view->PlayLoad(true);
    EXPECT_EQ(started, 1);
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(complete, 1);

    // A file elsewhere is the project's to open, by any path.
    QTemporaryDir elsewhere;
    QFile away(elsewhere.filePath("away.html"));
    ASSERT_TRUE(away.open(QIODevice::WriteOnly));
    away.write("<p>away</p>");
    away.close();
    browser->LoadFile(away.fileName());
    EXPECT_EQ(views.Last()->Html, "<p>away</p>");
    try {
        browser->LoadFile("missing.html");
        ADD_FAILURE();
    } catch (const EFileNotFoundException &e) {
        EXPECT_EQ(e.Message, "The specified file was not found: " + QDir(project.path()).filePath("missing.html"));
    }
    TObject::Free(browser); // before the light views go
}

TEST_F(ProViews, WebBrowserScriptsAnswerFromARealPage)
{
    auto *browser = Add<TVDProWebBrowser>();
    browser->SetAlign(TAlignLayout::Client);
    int finished = 0;
    struct TCounter {
        int *n;
        void Hit(TObject *) { ++*n; }
    } counter{&finished};
    browser->FOnDidFinishLoad = TNotifyEvent::Bind<&TCounter::Hit>(&counter);

    TUiScriptHost host;
    // Through the script's own members: LoadHTML, then a script that changes the page.
    host.scripter.AddObject(QStringLiteral("W"), browser);
    host.Run(QStringLiteral("begin W.LoadHTML('<html><body><h1 id=h>Merhaba</h1></body></html>'); end."));
    QElapsedTimer timer;
    timer.start();
    while (finished == 0 && timer.elapsed() < 20000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    ASSERT_EQ(finished, 1);
    host.Run(QStringLiteral("begin W.EvaluateJavaScript('document.title = document.getElementById(\"h\").textContent + \" \" + (6 * 7)'); end."));
    bool answered = false;
    QString title;
    while (timer.elapsed() < 20000 && title != "Merhaba 42")
        title = browser->Browser()->EvaluateJavaScriptAndWait("document.title", 5000, &answered).toString();
    EXPECT_TRUE(answered);
    EXPECT_EQ(title, "Merhaba 42");
}

} // namespace

namespace {

// The demo project of the platform stand-in: its cloud records become template cards and grid
// rows, the search edit filters the cards, and a tap opens the detail page.
TEST(ProRecordsDemo, CardsGridSearchAndDetailPage)
{
    QFile file(qEnvironmentVariable("VD_SOURCE_DIR") + QStringLiteral("/examples/platform/projects/pro-records/Main.pas"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    TFakeWebBrowserViews views;
    TVdSystemGlobals::CloudQueryHandler = [](int source, const QString &, const QString &) {
        TVdCloudQueryResult result;
        result.Success = source == 1;
        result.Json = QString::fromUtf8(
            R"([{"GUID":"g1","Item_Name":"Koli bandı","Item_Place":"Depo 1","Item_Code":"A-100","Quantity":40,"Status":"OK"},
                {"GUID":"g2","Item_Name":"Normal palet","Item_Place":"Depo 2","Item_Code":"B-110","Quantity":85,"Status":"warn"},
                {"GUID":"g3","Item_Name":"Maliye dosyası","Item_Place":"Ofis","Item_Code":"C-090","Quantity":7,"Status":"bad"}])");
        return result;
    };
    TUiScriptHost host;
    host.Run(QString::fromUtf8(file.readAll()));
    TVdSystemGlobals::CloudQueryHandler = nullptr;
    TForm *form = nullptr;
    for (TObject *object : host.created)
        if (!form)
            form = dynamic_cast<TForm *>(object);
    ASSERT_NE(form, nullptr);
    auto *list = dynamic_cast<TVdProListView *>(form->FindComponent(QStringLiteral("Records")));
    auto *grid = dynamic_cast<TVDProGrid *>(form->FindComponent(QStringLiteral("Table")));
    auto *search = dynamic_cast<TVdProSearchEdit *>(form->FindComponent(QStringLiteral("Search")));
    ASSERT_TRUE(list && grid && search);
    ASSERT_EQ(list->TemplateCards().size(), 3u);
    EXPECT_EQ(list->TemplateCards()[1]->SearchText, " normal palet depo 2 b-110");
    EXPECT_EQ(grid->RowCount(), 4);
    EXPECT_EQ(grid->GetCell(1, 2), "Normal palet");

    search->SetText(QStringLiteral("MAL"));
    EXPECT_FALSE(list->TemplateCards()[0]->GetVisible());
    EXPECT_TRUE(list->TemplateCards()[1]->GetVisible());
    EXPECT_TRUE(list->TemplateCards()[2]->GetVisible());

    const size_t before = host.created.size();
    list->TemplateCards()[2]->Click();
    TForm *detail = nullptr;
    for (size_t i = before; i < host.created.size(); ++i)
        if (!detail)
            detail = dynamic_cast<TForm *>(host.created[i]);
    ASSERT_NE(detail, nullptr);
    auto *badge = dynamic_cast<TVdProLabel *>(detail->FindComponent(QStringLiteral("Badge")));
    ASSERT_NE(badge, nullptr);
    EXPECT_EQ(badge->GetText(), QString::fromUtf8("Maliye dosyası: bad"));
    EXPECT_EQ(badge->GetProSettings()->GetFontColor(), TAlphaColor(0xFFC62828));
    ASSERT_NE(views.Last(), nullptr);
    EXPECT_TRUE(views.Last()->Html.contains(QString::fromUtf8("<h2>Maliye dosyası</h2>"))) << views.Last()->Html.toStdString();
    TObject::Free(detail);
    TObject::Free(form);
    ProcessDeferred();
}

} // namespace
