// The pro list view: its cards kept as records with controls made only near the viewport and
// reused as it scrolls, one layout per batch of additions, standard and template cards, the
// three layouts, the filter and the empty state, data-set loading, selection and the item click,
// a designer panel freed under it, and ten thousand records driven by a script.

#include "PeopleTable.h"
#include "ProFormFixture.h"
#include "UiScriptHost.h"

#include "Vd.ProComponents.Lists.h"
#include "Vd.ProComponents.h"

#include "Data.MemTable.h"
#include "FMX.Forms.h"

#include <QGraphicsItem>
#include <QGraphicsScene>

namespace {

class ProListView : public ProFormFixture {
protected:
    ProListView()
        : ProFormFixture(600, 500)
    {
    }
    // A list view whose scroll box is width wide (the cards get width - 2 x ItemSpace).
    TVdProListView *ListView(float width = 324, float height = 400)
    {
        auto *view = new TVdProListView(form);
        view->SetParent(form);
        view->SetBounds(0, 0, width, height);
        return view;
    }
    static int VisibleCount(const std::vector<TVdProCardRecord> &records)
    {
        return int(std::count_if(records.begin(), records.end(), [](const TVdProCardRecord &r) { return r.Visible; }));
    }
    // The indexes of the standard cards whose control is on the form's scene.
    std::vector<int> OnScene(const TVdProListView &view) const
    {
        std::vector<int> shown;
        for (int i = 0; i < int(view.Cards().size()); ++i)
            if (TRectangle *card = view.Cards()[std::size_t(i)].Card)
                if (card->TControl::Item()->scene() == form->Scene())
                    shown.push_back(i);
        return shown;
    }
    // The card control under an absolute point: the topmost item there that takes clicks, and up.
    TRectangle *CardAt(const TVdProListView &view, QPointF p) const
    {
        for (QGraphicsItem *hit : form->Scene()->items(p)) {
            if (hit->acceptedMouseButtons() == Qt::NoButton)
                continue;
            for (QGraphicsItem *item = hit; item; item = item->parentItem())
                for (const TVdProCardRecord &record : view.Cards())
                    if (record.Card && record.Card->TControl::Item() == item)
                        return record.Card;
            return nullptr;
        }
        return nullptr;
    }
};

TEST_F(ProListView, TheEmptyStateAndTheFilter)
{
    TVdProListView *view = ListView();
    EXPECT_TRUE(view->Cards().empty());
    EXPECT_TRUE(view->EmptyState()->GetVisible());
    EXPECT_EQ(view->EmptyState()->GetText(), QString());

    view->AddItem("Ayşe Kaya", "normal kayıt", "OK", TAlphaColor(0xFF2563EB));
    view->AddItem("Mehmet Öz", "bekliyor", "", TAlphaColor(0xFF16A34A));
    EXPECT_FALSE(view->EmptyState()->GetVisible());

    view->Filter(" MAL ");
    ASSERT_EQ(VisibleCount(view->Cards()), 1);
    EXPECT_TRUE(view->Cards()[0].Visible);
    EXPECT_EQ(view->ShowCard(0)->TitleText->GetText(), "Ayşe Kaya");
    EXPECT_EQ(view->ShowCard(1), nullptr); // filtered out: no control
    EXPECT_FALSE(view->EmptyState()->GetVisible());
    EXPECT_FLOAT_EQ(view->ShowCard(0)->Position()->GetY(), 0);

    view->Filter("yok böyle");
    EXPECT_EQ(VisibleCount(view->Cards()), 0);
    EXPECT_TRUE(OnScene(*view).empty());
    EXPECT_TRUE(view->EmptyState()->GetVisible());
    EXPECT_EQ(view->EmptyState()->GetText(), QString::fromUtf8("Eşleşen kayıt bulunamadı"));

    view->Filter("");
    EXPECT_EQ(VisibleCount(view->Cards()), 2);
    EXPECT_FALSE(view->EmptyState()->GetVisible());

    view->ClearList();
    EXPECT_TRUE(view->EmptyState()->GetVisible());
    EXPECT_EQ(view->EmptyState()->GetText(), QString());
    EXPECT_TRUE(OnScene(*view).empty());
}

// Additions wait for the end of the event-loop pass and are laid out once; a long list makes
// controls only for the cards near its viewport and hands them on as it scrolls.
TEST_F(ProListView, CardControlsAreMadeNearTheViewportAndReusedAsItScrolls)
{
    TVdProListView *view = ListView(324, 400);
    for (int i = 0; i < 300; ++i)
        view->AddItem(QStringLiteral("Kayıt %1").arg(i), i % 10 == 3 ? "normal" : "koli", "", TAlphaColor(0xFF2563EB));
    EXPECT_EQ(view->CardControlCount(), 0); // nothing laid out yet
    ProcessDeferred();
    const int made = view->CardControlCount();
    EXPECT_GT(made, 0);
    EXPECT_LT(made, 30); // a viewport and its margins, not 300 cards
    std::vector<int> shown = OnScene(*view);
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.front(), 0);
    EXPECT_FLOAT_EQ(float(view->Cards().back().Bounds.y()), 299 * (72 + 12)); // list cards are 72 high
    EXPECT_FLOAT_EQ(view->ItemsHost()->GetHeight(), 300 * 84 - 12 + 12);

    // Scrolling step by step to the end never makes more than a window's worth of controls.
    for (int y = 0; y <= 300 * 84; y += 40)
        view->ScrollBox()->SetViewportPosition(TPointF(0, float(y)));
    EXPECT_LE(view->CardControlCount(), made + 16);

    TVdProListCard *card = view->ShowCard(200);
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(card->TitleText->GetText(), "Kayıt 200"); // a reused control shows its new card
    EXPECT_EQ(card->Index, 200);
    shown = OnScene(*view);
    EXPECT_TRUE(std::find(shown.begin(), shown.end(), 200) != shown.end());
    EXPECT_TRUE(std::find(shown.begin(), shown.end(), 0) == shown.end());
    const QPointF centre = card->LocalToAbsolute(QPointF(card->GetWidth() / 2, card->GetHeight() / 2));
    EXPECT_GE(centre.y(), 0);
    EXPECT_LT(centre.y(), 400);
    EXPECT_EQ(CardAt(*view, centre), card);

    // Filtering lays the matches out from the top; only those near the viewport get controls.
    view->Filter("normal");
    EXPECT_EQ(VisibleCount(view->Cards()), 30);
    for (int i : OnScene(*view))
        EXPECT_EQ(i % 10, 3);
    TVdProListCard *match = view->ShowCard(293);
    ASSERT_NE(match, nullptr);
    EXPECT_FLOAT_EQ(match->Position()->GetY(), 29 * 84);
    EXPECT_EQ(CardAt(*view, match->LocalToAbsolute(QPointF(10, 10))), match);
    struct TClicks {
        TVdProListView *view;
        int count = 0;
    } clicks{view};
    view->SetOnItemClick(TNotifyEvent(
        [](void *data, TObject *sender) {
            auto *c = static_cast<TClicks *>(data);
            c->count += sender == c->view ? 1 : 0; // the list view is the sender
        },
        &clicks));
    match->Click();
    EXPECT_EQ(clicks.count, 1);
    EXPECT_EQ(view->SelectedItemIndex(), 293);

    view->Filter("yok");
    EXPECT_TRUE(OnScene(*view).empty());
    EXPECT_TRUE(view->EmptyState()->GetVisible());
    view->Filter("");
    view->ScrollBox()->SetViewportPosition(TPointF(0, 0));
    EXPECT_EQ(OnScene(*view).front(), 0);
}

// A card control freed by someone else leaves the list's books; the card gets another control.
TEST_F(ProListView, ACardControlFreedElsewhereIsReplaced)
{
    TVdProListView *view = ListView();
    for (int i = 0; i < 5; ++i)
        view->AddItem(QStringLiteral("Kart %1").arg(i), "", "", TAlphaColor(0xFF2563EB));
    TVdProListCard *card = view->ShowCard(1);
    ASSERT_NE(card, nullptr);
    TObject::Free(card);
    EXPECT_EQ(view->Cards()[1].Card, nullptr);
    view->Filter("kart");
    TVdProListCard *again = view->ShowCard(1);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->TitleText->GetText(), "Kart 1");
    view->ClearList();
    EXPECT_EQ(view->ShowCard(1), nullptr);
}

TEST_F(ProListView, AStandardCardShowsInitialsTintsAndItsBadge)
{
    TVdProListView *view = ListView();
    view->AddItem("ada lovelace", "matematik", "", TAlphaColor(0xFF2563EB));
    view->AddItem("Grace", "derleyici", "YENİ", TAlphaColor(0xFF16A34A));
    TVdProListCard *card = view->ShowCard(0);
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(card->AvatarText->GetText(), "AL");
    EXPECT_EQ(card->SearchText, "ada lovelace matematik ");
    EXPECT_EQ(view->Cards()[0].SearchText, "ada lovelace matematik ");
    EXPECT_EQ(card->Avatar->Fill()->GetColor(), TAlphaColor(0xFFE4ECFC));
    EXPECT_FALSE(card->Badge->GetVisible()); // no badge text
    EXPECT_TRUE(card->Accent->GetVisible()); // list style
    EXPECT_FLOAT_EQ(card->TitleText->Position()->GetX(), 82);
    EXPECT_FLOAT_EQ(card->TitleText->GetWidth(), card->GetWidth() - 174);

    card->GetOnMouseEnter()(card);
    EXPECT_EQ(card->Fill()->GetColor(), TAlphaColor(0xFFFAFBFF));
    card->GetOnMouseLeave()(card);
    EXPECT_EQ(card->Stroke()->GetColor(), TAlphaColor(0xFFE2E8F0));

    // A control handed to another card shows that card whole: texts, tints, badge, no hover.
    view->Filter("grace");
    TVdProListCard *grace = view->ShowCard(1);
    ASSERT_NE(grace, nullptr);
    EXPECT_TRUE(grace->Badge->GetVisible());
    grace->GetOnMouseEnter()(grace);
    view->Filter("ada"); // Grace's control is the last to wait, the first to be taken
    TVdProListCard *ada = view->ShowCard(0);
    ASSERT_EQ(ada, grace);
    EXPECT_EQ(ada->AvatarText->GetText(), "AL");
    EXPECT_EQ(ada->TitleText->GetText(), "ada lovelace");
    EXPECT_FALSE(ada->Badge->GetVisible());
    EXPECT_EQ(ada->Accent->Fill()->GetColor(), TAlphaColor(0xFF2563EB));
    EXPECT_EQ(ada->Avatar->Fill()->GetColor(), TAlphaColor(0xFFE4ECFC));
    EXPECT_EQ(ada->Fill()->GetColor(), TAlphaColor(0xFFFFFFFF));
    EXPECT_EQ(ada->AccentColor, TAlphaColor(0xFF2563EB));
}

TEST_F(ProListView, GridAndHorizontalLayouts)
{
    TVdProListView *view = ListView(324);
    TVdProListViewSettings *s = view->ListSettings();
    s->SetViewType(TVdListViewType::lvIcon);
    s->SetColCount(2);
    s->SetItemWidth(500);
    s->SetItemSpace(12);
    for (int i = 0; i < 3; ++i)
        view->AddItem(QStringLiteral("Kart %1").arg(i), "ayrıntı", "B", TAlphaColor(0xFF2563EB));
    EXPECT_FLOAT_EQ(view->ShowCard(0)->GetWidth(), 144);
    EXPECT_FLOAT_EQ(view->ShowCard(0)->Position()->GetX(), 0); // offset 0
    EXPECT_FLOAT_EQ(view->ShowCard(1)->Position()->GetX(), 156);
    EXPECT_FLOAT_EQ(view->ShowCard(2)->Position()->GetY(), 144);
    EXPECT_FALSE(view->ShowCard(0)->Accent->GetVisible()); // grid style
    view->SetBounds(0, 0, 524, 400); // the cards follow the list view's size
    EXPECT_FLOAT_EQ(view->ShowCard(0)->GetWidth(), 244);

    view->SetListType("HORIZONTAL");
    EXPECT_EQ(view->GetListType(), "horizontal");
    s->SetItemWidth(180);
    EXPECT_FLOAT_EQ(view->ShowCard(1)->Position()->GetX(), 192);
    EXPECT_FLOAT_EQ(view->ShowCard(2)->Position()->GetX(), 384);
    view->setProperty("ListType", "sideways");
    EXPECT_EQ(view->GetListType(), "vertical");
}

TEST_F(ProListView, ADataSetWithoutADesignerPanelGivesStandardCards)
{
    TFDMemTable table;
    FillPeople(table);
    TVdProListView *view = ListView();
    view->vdLoadProListViewDataFromDataset(&table);
    ASSERT_EQ(view->Cards().size(), 3u);
    ASSERT_EQ(view->Items().size(), 3u);
    TVdProListCard *card = view->ShowCard(1); // laid out at the end of the load
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(card->TitleText->GetText(), "Mehmet Öz");
    EXPECT_EQ(card->DetailText->GetText(), "Ankara");
    EXPECT_FALSE(card->Badge->GetVisible());
    EXPECT_EQ(card->AccentColor, TAlphaColor(0xFFE2E8F0)); // the list settings' border colour
    EXPECT_EQ(card->Item, view->Items()[1]);
    EXPECT_TRUE(table.Eof()); // left after the last record
    TFDMemTable keyed; // RECORD_GUID by name, and positionally the third field (the badge)
    FillPeople(keyed, true);
    view->vdLoadProListViewDataFromDataset(&keyed);
    EXPECT_EQ(view->Items()[1]->RECORD_GUID, "g2");
    EXPECT_EQ(view->ShowCard(1)->BadgeText->GetText(), "g2");

    // Before any click the first stored item answers; then the clicked card's item.
    EXPECT_EQ(view->vdSelectedItem(), view->Items()[0]);
    EXPECT_EQ(view->vdSelectedItemData(0), QString::fromUtf8("Ayşe Kaya"));
    view->ShowCard(2)->Click();
    EXPECT_EQ(view->vdSelectedItem(), view->Items()[2]);
    EXPECT_EQ(view->vdSelectedItemData(10), "g3");
    EXPECT_EQ(view->vdSelectedItemData(8), QString());

    // A card made by AddItem has no stored item: the first stored one answers.
    view->AddItem("Elle", "", "", TAlphaColor(0xFF000000));
    view->ShowCard(3)->Click();
    EXPECT_EQ(view->SelectedItemIndex(), 3);
    EXPECT_EQ(view->vdSelectedItem(), view->Items()[0]);

    view->vdLoadProListViewDataFromDataset(nullptr); // clears
    EXPECT_TRUE(view->Cards().empty());
    EXPECT_TRUE(view->Items().empty());
    EXPECT_EQ(view->SelectedItemIndex(), -1);
    EXPECT_EQ(view->vdSelectedItem(), nullptr);
    EXPECT_EQ(view->vdSelectedItemData(0), QString());
}

TEST_F(ProListView, TemplateCardsCopyTheDesignerPanelAndFollowBindingsByFieldName)
{
    auto *panel = new TVdProListViewDesignerPanel(form);
    panel->SetParent(form);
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
    EXPECT_EQ(view->TemplateCards()[2].SearchText, " zeynep bursa");
    // Before any click the first stored item answers, also for template cards.
    EXPECT_EQ(view->vdSelectedItemData(1), QString::fromUtf8("İzmir"));
    TVdProTemplateCard *third = view->ShowTemplateCard(2);
    ASSERT_NE(third, nullptr);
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

    // A change of the panel reaches only the cards added after it.
    place->GetProSettings()->SetFontColor(TAlphaColor(0xFFC62828));
    auto *code = new TVdProLabel(form);
    panel->AddPanelObject(code, 2);
    TVdProItems extra;
    extra.VdCaption = "Deniz";
    extra.VdText1 = "K4";
    view->vdAddItem(&extra);
    EXPECT_EQ(view->TemplateCards()[3].SearchText, " deniz  k4");
    EXPECT_EQ(view->ShowTemplateCard(0)->Bound.size(), 2u);
    TVdProTemplateCard *fourth = view->ShowTemplateCard(3);
    ASSERT_EQ(fourth->Bound.size(), 3u);
    EXPECT_EQ(static_cast<TVdProLabel *>(fourth->Bound[2].first)->GetText(), "K4");
    EXPECT_EQ(static_cast<TVdProLabel *>(fourth->Bound[1].first)->GetProSettings()->GetFontColor(), TAlphaColor(0xFFC62828));
    EXPECT_NE(static_cast<TVdProLabel *>(view->ShowTemplateCard(1)->Bound[1].first)->GetProSettings()->GetFontColor(),
              TAlphaColor(0xFFC62828));

    view->ShowTemplateCard(2)->Click();
    EXPECT_EQ(view->SelectedItemIndex(), 2);
    EXPECT_EQ(view->vdSelectedItem(), view->Items()[2]);
    EXPECT_EQ(view->vdSelectedItemData(1), "Bursa");
    view->Filter("ANK");
    EXPECT_FALSE(view->TemplateCards()[0].Visible);
    EXPECT_TRUE(view->TemplateCards()[1].Visible);
    EXPECT_EQ(view->ShowTemplateCard(0), nullptr);
}

TEST_F(ProListView, AFreedDesignerPanelIsNoLongerUsed)
{
    auto *panel = new TVdProListViewDesignerPanel(form);
    panel->SetParent(form);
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
    TVdProTemplateCard *card = view->ShowTemplateCard(0);
    ASSERT_NE(card, nullptr);
    EXPECT_FLOAT_EQ(card->GetWidth(), 200);
    EXPECT_EQ(static_cast<TVdProLabel *>(card->Bound.at(0).first)->GetText(), "Bir");
    item.VdCaption = "İki";
    view->vdAddItem(&item);
    EXPECT_EQ(view->TemplateCards().size(), 1u);
    ASSERT_EQ(view->Cards().size(), 1u); // a standard card now
    EXPECT_EQ(view->Cards()[0].Caption, "İki");
}

TEST_F(ProListView, ListViewScriptMembersAndFactoryDefaults)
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
                            "  ShowMessage(L.vdSelectedItemData(1));\n" // the first stored item, before any click
                            "  S := F.AddNewProSearchEdit(F, 'Search', 'Ara'); S.Text := 'MAL';\n"
                            "  S.TargetListView := L;\n" // a search edit filters the list view
                            "  L.Align := 0; L.Width := 320; P.Margins.Left := 4;\n"
                            "end."));
    auto *f = host.Shown<TForm>(0);
    auto *view = host.Shown<TVdProListView>(1);
    auto *panel = host.Shown<TVdProListViewDesignerPanel>(2);
    auto *item = host.Shown<TVdProItems>(3);
    ASSERT_TRUE(view && panel && item);
    EXPECT_EQ(host.shown.at(4), "Bursa");
    EXPECT_EQ(view->GetName(), "Records");
    EXPECT_FLOAT_EQ(view->GetHeight(), 300);
    EXPECT_FLOAT_EQ(view->GetWidth(), 320); // the framework control's members reach scripts too
    EXPECT_FLOAT_EQ(panel->Margins()->GetLeft(), 4);
    EXPECT_FLOAT_EQ(panel->GetHeight(), 60);
    EXPECT_EQ(panel->GetAlign(), TAlignLayout::Top);
    EXPECT_EQ(item->Owner(), f);
    ASSERT_EQ(view->Cards().size(), 3u);
    EXPECT_EQ(view->Cards()[0].AccentColor, TAlphaColor(0xFF2563EB));
    EXPECT_EQ(view->Cards()[1].AccentColor, TAlphaColor(0)); // left-out arguments read as 0
    EXPECT_EQ(VisibleCount(view->Cards()), 1);
    EXPECT_EQ(view->Items().size(), 1u);
    EXPECT_NE(view->Items()[0], item); // a copy
    host.Run(QStringLiteral("begin end.")); // nothing further
    TObject::Free(f);
    ProcessDeferred();
}

// Ten thousand records from a script: a JSON data set loaded into the list, a filter, a click on
// the 9,000th record (the script's handler reads its data), the grid layout, and clearing.
TEST_F(ProListView, TenThousandRecordsFromAScript)
{
    TUiScriptHost host;
    host.Run(QStringLiteral(
        "var F: TForm; L: TVdProListView; Q: TVdJsonQuery; S: TStringList; B: TVdProButton; I: Integer; Sep: String;\n"
        "procedure Picked(Sender);\n"
        "begin\n"
        "  ShowMessage(L.vdSelectedItemData(0) + '|' + L.vdSelectedItemData(1) + '|' + L.vdSelectedItemData(10));\n"
        "end;\n"
        "procedure ToGrid(Sender);\n"
        "begin\n"
        "  L.ProSettings.ViewType := 1; L.ProSettings.ColCount := 3; L.ProSettings.ItemWidth := 150;\n"
        "end;\n"
        "procedure Clear(Sender);\n"
        "begin\n"
        "  L.ClearList; ShowMessage(L.vdSelectedItemData(0));\n"
        "end;\n"
        "begin\n"
        "  F := TForm.Create(nil); ShowMessage(F);\n"
        "  L := F.AddNewProListView(F, 'Records'); ShowMessage(L);\n"
        "  L.Align := 0; L.Width := 500; L.Height := 400;\n"
        "  S := TStringList.Create; S.Add('['); Sep := '';\n"
        "  for I := 0 to 9999 do begin\n"
        "    if I mod 2 = 0 then\n"
        "      S.Add(Sep + '{\"Name\":\"Kayıt ' + IntToStr(I) + '\",\"Kind\":\"çift\",\"RECORD_GUID\":\"G' + IntToStr(I) + '\"}')\n"
        "    else\n"
        "      S.Add(Sep + '{\"Name\":\"Kayıt ' + IntToStr(I) + '\",\"Kind\":\"tek\",\"RECORD_GUID\":\"G' + IntToStr(I) + '\"}');\n"
        "    Sep := ',';\n"
        "  end;\n"
        "  S.Add(']');\n"
        "  Q := TVdJsonQuery.Create(F); Q.JSON := S; S.Free;\n"
        "  L.vdLoadProListViewDataFromDataset(Q);\n"
        "  F.AddNewEvent(L, 3, 'Picked');\n"
        "  B := F.AddNewProButton(F, 'Grid', 'Izgara'); ShowMessage(B); F.AddNewEvent(B, 0, 'ToGrid');\n"
        "  B := F.AddNewProButton(F, 'Clear', 'Temizle'); ShowMessage(B); F.AddNewEvent(B, 0, 'Clear');\n"
        "  L.Filter('TEK');\n"
        "  F.Show;\n"
        "end."));
    auto *f = host.Shown<TForm>(0);
    auto *view = host.Shown<TVdProListView>(1);
    auto *grid = host.Shown<TControl>(2);
    auto *clear = host.Shown<TControl>(3);
    ASSERT_TRUE(f && view && grid && clear);
    ASSERT_EQ(view->Cards().size(), 10000u);
    ASSERT_EQ(view->Items().size(), 10000u);
    EXPECT_EQ(VisibleCount(view->Cards()), 5000);
    EXPECT_LT(view->CardControlCount(), 40);

    TVdProListCard *card = view->ShowCard(8999); // the 9,000th record, "tek"
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(card->TitleText->GetText(), QString::fromUtf8("Kayıt 8999"));
    EXPECT_FLOAT_EQ(card->Position()->GetY(), 4499 * 84); // the 4,500th of the filtered cards
    EXPECT_EQ(view->ShowCard(8998), nullptr);
    card->Click();
    EXPECT_EQ(host.shown.back(), QString::fromUtf8("Kayıt 8999|tek|G8999"));
    EXPECT_LT(view->CardControlCount(), 40);

    grid->Click();
    card = view->ShowCard(8999);
    ASSERT_NE(card, nullptr);
    EXPECT_FLOAT_EQ(card->GetWidth(), 150);
    EXPECT_FALSE(card->Accent->GetVisible()); // grid style
    EXPECT_FLOAT_EQ(card->Position()->GetY(), (4499 / 3) * (132 + 12));
    EXPECT_LT(view->CardControlCount(), 60);

    clear->Click();
    EXPECT_EQ(host.shown.back(), QString());
    EXPECT_TRUE(view->Cards().empty());
    EXPECT_TRUE(view->Items().empty());
    EXPECT_TRUE(view->EmptyState()->GetVisible());
    TObject::Free(f);
    ProcessDeferred();
}

} // namespace
