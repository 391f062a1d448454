// The native layouts and containers: the flow layout's automatic height and text-valued
// properties, the layout's auto-resize, the sizes scroll boxes and layouts report while
// updating, clearing a card container, the page control's containers and change event, and the
// slide-in menu frame.

#include "UiScriptHost.h"

#include "Vd.NativeComponents.h"

#include "FMX.Forms.h"
#include "System.SysUtils.h"

#include <QPointer>

namespace {

// The form gets a client size but is not shown; the tests read the results of alignment without a
// visible window. The height of 300 is the figure the scroll box test expects for a box aligned on
// the form.
class NativeLayouts : public testing::Test {
protected:
    void SetUp() override
    {
        form = new TForm(nullptr);
        form->SetClientSize(400, 300);
    }
    void TearDown() override
    {
        TObject::Free(form);
        ProcessDeferred();
    }
    // The form owns the control even when the parent is nested deeper. The count in the card test
    // relies on that, because it sees cards and their contents alike through the form's
    // components.
    template <typename T>
    T *Add(TFmxObject *parent)
    {
        auto *control = new T(form);
        control->SetParent(parent);
        return control;
    }
    TForm *form = nullptr;
};

// The automatic height is the bottom of the lowest visible child plus the padding: 50 + 70 + 10 =
// 130. With the lower panel hidden it is 50 + 10 = 60, and a top padding of 5 makes it 65.
TEST_F(NativeLayouts, AFlowLayoutFitsItsHeightToItsVisibleChildren)
{
    auto *flow = Add<TVdFlowLayout>(form);
    flow->SetBounds(0, 0, 100, 30);
    flow->Padding()->SetBottom(10);
    auto *top = Add<TVdPanel>(flow);
    top->SetBounds(0, 0, 100, 50);
    auto *lower = Add<TVdPanel>(flow);
    lower->SetBounds(0, 0, 100, 70); // wraps under the first: 50 + 70 = 120
    EXPECT_EQ(lower->Position()->GetY(), 50);
    EXPECT_EQ(flow->GetHeight(), 130);

    lower->SetVisible(false);
    flow->Realign();
    EXPECT_EQ(flow->GetHeight(), 60);
    flow->Padding()->SetTop(5); // a realignment: the children move down, the height follows
    EXPECT_EQ(flow->GetHeight(), 65);
    // One panel is left visible, so a wider layout changes nothing in the lines and the height
    // stays at 65.
    flow->SetWidth(300); // and a resize
    EXPECT_EQ(flow->GetHeight(), 65);
}

TEST_F(NativeLayouts, FlowTextPropertiesTakeNamesAndAliasesAndRefuseOtherWords)
{
    TVdFlowLayout flow;
    // Blanks at the ends, letter case, and spaces or hyphens between words are ignored, and
    // aliases are accepted. What is read back is one fixed spelling: both "FULL" and "justified"
    // become "Justify".
    const struct {
        const char *Property, *Text, *Reads;
    } cases[] = {
        {"JustifyText", " center ", "Center"},      {"JustifyText", "FULL", "Justify"},
        {"JustifyText", "r", "Right"},              {"JustifyText", "justified", "Justify"},
        {"JustifyLastLineText", "C", "Center"},     {"JustifyLastLineText", "left", "Left"},
        {"FlowDirectionText", "rtl", "RightToLeft"}, {"FlowDirectionText", " Left To Right", "LeftToRight"},
        {"FlowDirectionText", "right-to-left", "RightToLeft"},
    };
    for (const auto &c : cases) {
        flow.setProperty(c.Property, QString::fromLatin1(c.Text));
        EXPECT_EQ(flow.property(c.Property).toString(), c.Reads) << c.Property << " " << c.Text;
    }
    flow.SetJustifyText("Center");
    // The message quotes the text without its outer blanks, so " middle " appears as "middle". LTR
    // and Left are valid words, but for another property than the one they are given to here,
    // which shows that the lists are kept apart.
    const struct {
        void (TVdFlowLayout::*Set)(const QString &);
        const char *Text, *Error;
    } errors[] = {
        {&TVdFlowLayout::SetJustifyText, " middle ",
         "Invalid Justify value \"middle\". Use Left, Right, Center, or Justify (aliases: L/R/C, Full/Justified)."},
        {&TVdFlowLayout::SetJustifyLastLineText, "LTR",
         "Invalid JustifyLastLine value \"LTR\". Use Left, Right, Center, or Justify (aliases: L/R/C, Full/Justified)."},
        {&TVdFlowLayout::SetFlowDirectionText, "Left",
         "Invalid FlowDirection value \"Left\". Use LeftToRight or RightToLeft (aliases: LTR/RTL)."},
    };
    for (const auto &e : errors) {
        try {
            (flow.*e.Set)(QString::fromLatin1(e.Text));
            // Reached when the setter accepted the text without an exception, which would
            // otherwise pass unnoticed.
            ADD_FAILURE() << e.Text;
        } catch (const EArgumentException &x) {
            EXPECT_EQ(x.Message, QString::fromLatin1(e.Error));
        }
    }
    EXPECT_EQ(flow.GetJustifyText(), "Center"); // unchanged
    // These two values come from the last matching rows of the first table, "left" and
    // "right-to-left". Reordering or extending that table changes what has to be expected here.
    EXPECT_EQ(flow.GetJustifyLastLineText(), "Left");
    EXPECT_EQ(flow.GetFlowDirectionText(), "RightToLeft");
}

TEST_F(NativeLayouts, AutoResizeFollowsTheChildrenUnlessTheAlignmentOwnsThatSide)
{
    auto *layout = Add<TVdLayout>(form);
    layout->SetBounds(0, 0, 50, 50);
    layout->Padding()->SetBottom(4);
    layout->Padding()->SetRight(6);
    auto *child = Add<TVdPanel>(layout);
    child->SetBounds(10, 20, 100, 80);
    child->Margins()->SetBottom(2);
    // The size of a child aligned Client comes from the layout, so letting it count would make the
    // layout's size depend on itself.
    auto *filler = Add<TVdPanel>(layout); // aligned Client: not counted
    filler->SetAlign(TAlignLayout::Client);

    layout->SetAutoResize(TVdAutoResizeDirection::ardVertical);
    // The terms are the child's top, its height, its bottom margin and the layout's bottom
    // padding, 106 in all. The width below is made up the same way from left, width and right
    // padding: 116.
    EXPECT_EQ(layout->GetHeight(), 20 + 80 + 2 + 4);
    layout->SetAutoResize(TVdAutoResizeDirection::ardHorizontal);
    EXPECT_EQ(layout->GetWidth(), 10 + 100 + 6);

    // A Top alignment leaves the height open in principle, and the child is 200 high, so a layout
    // that followed its children would grow far beyond 40.
    auto *topLayout = Add<TVdLayout>(form);
    topLayout->SetAlign(TAlignLayout::Top);
    topLayout->SetHeight(40);
    Add<TVdPanel>(topLayout)->SetBounds(0, 0, 50, 200);
    topLayout->SetAutoResize(TVdAutoResizeDirection::ardVertical);
    EXPECT_EQ(topLayout->GetHeight(), 40); // aligned Top keeps its height
    layout->SetAutoResize(TVdAutoResizeDirection::ardNone);
    // If the layout still followed, its height would drop to 20 + 10 + 2 + 4 = 36. The 106 is what
    // the vertical mode left behind.
    child->SetHeight(10);
    EXPECT_EQ(layout->GetHeight(), 106); // no longer follows
}

TEST_F(NativeLayouts, SizesWhileUpdatingAreTheOnesAlignmentWillGive)
{
    auto *panel = Add<TVdPanel>(form);
    panel->SetBounds(0, 0, 200, 120);
    panel->Padding()->SetLeft(10);
    panel->Padding()->SetRight(5);
    panel->Padding()->SetTop(3);
    // Made without Add, because Add would set the parent at once. The box has to enter the panel
    // inside the update, so that no alignment has set its size before it is read.
    auto *box = new TVdVertScrollBox(form);
    box->SetBounds(0, 0, 30, 30);
    box->Margins()->SetLeft(4);
    box->Margins()->SetRight(1);

    panel->BeginUpdate();
    box->SetParent(panel);
    box->SetAlign(TAlignLayout::Top);
    EXPECT_EQ(box->GetWidth(), 200 - 10 - 5 - 4 - 1); // not yet aligned, already the final width
    EXPECT_EQ(box->GetHeight(), 30);
    box->SetAlign(TAlignLayout::Client);
    // Client alignment fixes the height as well: the panel's 120 less its top padding of 3. The
    // box has margins at the left and right alone, so nothing more comes off.
    EXPECT_EQ(box->GetHeight(), 120 - 3);
    box->SetAlign(TAlignLayout::Center);
    // Center does not stretch the box, so its own width of 30 is reported again.
    EXPECT_EQ(box->GetWidth(), 30);
    panel->EndUpdate();

    auto *horz = Add<TVdHorzScrollBox>(form); // on the form: the form's size
    horz->SetAlign(TAlignLayout::Left);
    horz->BeginUpdate();
    EXPECT_EQ(horz->GetHeight(), 300);
    horz->EndUpdate();

    // A layout reports the height of its alignment only while it is updating.
    auto *layout = Add<TVdLayout>(panel);
    layout->SetAlign(TAlignLayout::Right);
    EXPECT_EQ(layout->GetHeight(), 117); // aligned already
    // The alignment is taken off and the height set to 7 so that the stored height and the aligned
    // one differ; otherwise the checks inside the update could not tell them apart.
    layout->SetAlign(TAlignLayout::None);
    layout->SetHeight(7);
    EXPECT_EQ(layout->GetHeight(), 7);
    panel->BeginUpdate(); // the layout is in the update too
    layout->SetAlign(TAlignLayout::Right);
    EXPECT_EQ(layout->GetHeight(), 117);
    EXPECT_EQ(layout->BoundsRect().height(), 7); // what alignment still works with
    panel->EndUpdate();
    // Ending the panel's update carries out the alignment, and the stored bounds now agree with
    // the height reported before.
    EXPECT_EQ(layout->BoundsRect().height(), 117);
}

TEST_F(NativeLayouts, ClearCardsFreesEveryCardAndWhatIsInIt)
{
    auto *box = Add<TVdVertScrollBox>(form);
    box->ClearCards(); // empty: nothing happens
    // QPointer turns null when its object is destroyed, so the test can tell that the cards are
    // gone without touching freed memory.
    QPointer<TVdPanel> first = Add<TVdPanel>(box);
    QPointer<TVdPanel> second = Add<TVdPanel>(box);
    QPointer<TvdLabel> inner = Add<TvdLabel>(second);
    QPointer<TVdNumberBox> number = Add<TVdNumberBox>(first); // parts of its own
    QPointer<TVdVertScrollBox> nested = Add<TVdVertScrollBox>(first);
    Add<TvdLabel>(nested);
    // Cards are children of the box's content, not of the box. The label, the number box and the
    // nested scroll box lie deeper and are not counted.
    ASSERT_EQ(box->Content()->ChildrenCount(), 2);
    const int before = form->ComponentCount();

    box->ClearCards();
    EXPECT_EQ(box->Content()->ChildrenCount(), 0);
    EXPECT_TRUE(!first && !second && !inner && !number && !nested);
    // Six components go: two cards, the inner label, the number box, the nested scroll box and the
    // label inside that. The number box's own parts do not appear in the form's count.
    EXPECT_EQ(form->ComponentCount(), before - 6);
    EXPECT_NE(box->Content(), nullptr);
    Add<TVdPanel>(box); // the box still takes cards
    EXPECT_EQ(box->Content()->ChildrenCount(), 1);
}

TEST_F(NativeLayouts, PageContainersNameTheirTabsAndChangesReachOnChange)
{
    auto *pages = Add<TVdPageControl>(form);
    EXPECT_EQ(pages->TabSize()->Margins()->GetTop(), 15);
    EXPECT_EQ(pages->TabAppearance()->TextSpacing(), 20);
    int changes = 0;
    // The event is a function with a data pointer, so the counter is reached through its address
    // and has to outlive any change the page control reports.
    pages->setProperty("OnChange", QVariant::fromValue(TNotifyEvent([](void *n, TObject *) { ++*static_cast<int *>(n); }, &changes)));

    TVdPageControlContainer *first = pages->AddContainer();
    TVdPageControlContainer *second = pages->AddContainer();
    EXPECT_EQ(second->GetText(), "");
    // The container and its tab share one text: set on the container it shows on the tab, and set
    // on the tab it is read from the container.
    second->SetText("İkinci");
    EXPECT_EQ(pages->Pages()->Items(1)->Text(), "İkinci");
    pages->Pages()->Items(0)->SetText("Birinci");
    EXPECT_EQ(first->GetText(), "Birinci");
    // Adding the pages may already have raised the event, so the test compares with the count at
    // this point instead of with zero.
    const int before = changes;
    pages->SetActivePageIndex(1);
    EXPECT_EQ(changes, before + 1);

    // The text is kept by the tab, so a container without a page control has nowhere to put it:
    // setting it raises no error, and it reads back empty.
    TVdPageControlContainer loose(nullptr); // on no page control
    loose.SetText("x");
    EXPECT_EQ(loose.GetText(), "");
}

TEST_F(NativeLayouts, TheMenuFrameBuildsItsPartsAndTakesObjects)
{
    auto *menu = Add<TVdMenuFrame>(form);
    EXPECT_EQ(menu->GetMenuPosition(), 1);
    TvdRectangle *blank = menu->GetRecBlankSpace();
    TvdRectangle *bar = menu->GetMenuBar();
    EXPECT_EQ(blank->GetAlign(), TAlignLayout::Contents);
    // The value is alpha, red, green, blue: black with an alpha of 0x66, 102 of 255, so 40 percent
    // opaque.
    EXPECT_EQ(blank->Fill()->GetColor().Value, 0x66000000u);
    EXPECT_EQ(blank->Stroke()->GetKind(), TBrushKind::None);
    EXPECT_EQ(bar->GetAlign(), TAlignLayout::Left);
    EXPECT_EQ(bar->GetWidth(), 280);
    EXPECT_EQ(menu->GetVertScrollBox()->Parent(), bar);
    EXPECT_EQ(menu->GetVertScrollBox()->GetAlign(), TAlignLayout::Client);
    EXPECT_EQ(menu->GetMenuAnimation()->Parent(), bar);

    // Position 0 puts the bar on the right. The value 5 is accepted and puts it on the left, as
    // the initial 1 does.
    menu->SetMenuPosition(0);
    EXPECT_EQ(bar->GetAlign(), TAlignLayout::Right);
    menu->setProperty("VdMenuPosition", 5);
    EXPECT_EQ(bar->GetAlign(), TAlignLayout::Left);

    auto *item = Add<TvdButton>(form);
    // The button already has the form as its parent; adding it to the menu moves it into the
    // scroll box's content. A null object is accepted as well.
    menu->AddNewObjectToMenu(item);
    EXPECT_EQ(item->Parent(), menu->GetVertScrollBox()->Content());
    menu->AddNewObjectToMenu(nullptr);
    TVdTimer timer(nullptr); // not a control: stays with the scroll box
    menu->AddNewObjectToMenu(&timer);
    EXPECT_EQ(timer.Parent(), menu->GetVertScrollBox());
    // The timer is a local without an owner, so it is taken out of the menu before it goes out of
    // scope.
    timer.SetParent(nullptr);

    menu->CloseMenuBar();
    EXPECT_FALSE(menu->GetVisible());
    menu->Show();
    EXPECT_TRUE(menu->GetVisible());
}

// The flow layout's text property as a script writes it, with the English error it raises.
TEST(NativeLayoutsScript, AScriptSetsJustifyTextAndSeesTheError)
{
    TUiScriptHost host;
    const QString error = host.RunForError(QStringLiteral(
        "var F: TForm; L: TVdFlowLayout;\n"
        "begin\n"
        "  F := TForm.Create(nil); ShowMessage(F);\n"
        "  L := F.AddNewFlowLayout(F, 'Flow');\n"
        "  L.JustifyText := ' center ';\n"
        "  ShowMessage(L.JustifyText);\n"
        "  L.JustifyText := 'sideways';\n"
        "end."));
    ASSERT_FALSE(host.shown.isEmpty()) << error.toStdString();
    TForm *form = host.Shown<TForm>(0);
    ASSERT_NE(form, nullptr);
    // The blanks around center are gone when the script reads the property back. Nothing else is
    // shown, because the script ends at the refused assignment.
    EXPECT_EQ(host.shown.mid(1), QStringList({"Center"}));
    // The check looks for the setter's message within the error, so text that the script engine
    // puts around it does no harm.
    EXPECT_TRUE(error.contains(QStringLiteral("Invalid Justify value \"sideways\". Use Left, Right, Center, or Justify "
                                              "(aliases: L/R/C, Full/Justified).")))
        << error.toStdString();
    // The error ended the script with the form still alive, and this test has no fixture to free
    // it.
    TObject::Free(form);
    ProcessDeferred();
}

} // namespace
