// The alignment pass, margins and padding, and update brackets.

#include "FMX.Forms.h"
#include "FMX.Layouts.h"
#include "FMX.Objects.h"

#include "FmxInput.h"

#include <QGraphicsItem>
#include <gtest/gtest.h>

// Builds small trees of controls and compares the rectangles the alignment pass gives them with
// exact numbers. AddChild makes the child in most of the tests; after that a change of size,
// margin, padding or visibility is enough, since no test asks for a pass itself. Update brackets
// hold the pass back, which TCountingLayout shows by counting its passes. The last test leaves
// alignment and checks child order and the freeing of a tree. PrintTo lets googletest print a
// QRectF readably when a comparison fails.
inline void PrintTo(const QRectF &r, std::ostream *os)
{
    *os << "(" << r.x() << ", " << r.y() << ", " << r.width() << " x " << r.height() << ")";
}

namespace {

// The parent is also the owner, so the child is freed with it and tests keep a plain pointer. Size
// and alignment are set before SetParent, so the first pass that sees the child already has both;
// an aligned control keeps the part of its start size that its alignment doesn't dictate, such as
// the height of a Top control.
TControl *AddChild(TFmxObject *parent, TAlignLayout align, QRectF bounds)
{
    auto *c = new TRectangle(parent);
    c->SetBounds(float(bounds.x()), float(bounds.y()), float(bounds.width()), float(bounds.height()));
    c->SetAlign(align);
    c->SetParent(parent);
    return c;
}

TEST(Align, TopMostTopClientAndCenterOnA400x300Form)
{
    TForm form;
    form.SetClientSize(400, 300);
    TControl *top = AddChild(&form, TAlignLayout::Top, {0, 0, 10, 50});
    TControl *mostTop = AddChild(&form, TAlignLayout::MostTop, {0, 0, 10, 40});
    TControl *client = AddChild(&form, TAlignLayout::Client, {});
    TControl *center = AddChild(&form, TAlignLayout::Center, {0, 0, 100, 60});

    // MostTop goes above Top although it comes later among the children.
    EXPECT_EQ(mostTop->BoundsRect(), QRectF(0, 0, 400, 40));
    EXPECT_EQ(top->BoundsRect(), QRectF(0, 40, 400, 50));
    EXPECT_EQ(client->BoundsRect(), QRectF(0, 90, 400, 210));
    // The edges took 40 + 50 = 90 from the top and left 400 x 210, so x = (400 - 100) / 2 = 150
    // and y = 90 + (210 - 60) / 2 = 165. The client control shares this area and takes nothing
    // from it.
    EXPECT_EQ(center->BoundsRect(), QRectF(150, 165, 100, 60)) << "centred in what the edges left";

    form.SetClientSize(200, 300); // a resize realigns
    EXPECT_EQ(top->BoundsRect(), QRectF(0, 40, 200, 50));
    EXPECT_EQ(center->BoundsRect(), QRectF(50, 165, 100, 60));
}

TEST(Align, MarginsKeepSpaceAroundAControlAndPaddingInsideItsParent)
{
    TForm form;
    form.SetClientSize(400, 300);
    form.Padding()->SetBounds(10, 10, 10, 10);
    TControl *top = AddChild(&form, TAlignLayout::Top, {0, 0, 0, 50});
    top->Margins()->SetBounds(5, 5, 5, 5);
    TControl *left = AddChild(&form, TAlignLayout::Left, {0, 0, 30, 0});
    TControl *client = AddChild(&form, TAlignLayout::Client, {});
    client->Margins()->SetBounds(2, 3, 4, 5);
    TControl *contents = AddChild(&form, TAlignLayout::Contents, {});

    // Padding leaves 380 x 280 at (10, 10), and the margins of 5 shrink the top control to 370
    // wide at (15, 15). It uses up 5 + 50 + 5 = 60 of height, so the next controls start at y =
    // 70.
    EXPECT_EQ(top->BoundsRect(), QRectF(15, 15, 370, 50));
    EXPECT_EQ(left->BoundsRect(), QRectF(10, 70, 30, 220));
    // The left control ends at x = 40, which leaves 350 x 220 from (40, 70). The margins 2, 3, 4,
    // 5 are left, top, right, bottom: 350 - 2 - 4 = 344 and 220 - 3 - 5 = 212.
    EXPECT_EQ(client->BoundsRect(), QRectF(42, 73, 344, 212));
    EXPECT_EQ(contents->BoundsRect(), QRectF(0, 0, 400, 300)) << "Contents ignores padding and siblings";

    // Padding of a control works the same for its own children.
    auto *panel = static_cast<TControl *>(top);
    panel->Padding()->SetBounds(4, 4, 4, 4);
    TControl *inner = AddChild(panel, TAlignLayout::Client, {});
    EXPECT_EQ(inner->BoundsRect(), QRectF(4, 4, 362, 42));
    top->Margins()->SetLeft(25); // a margin change realigns the parent
    // The width is now 380 - 25 - 5 = 350. The inner control follows in the same step, 350 - 4 - 4
    // = 342, so realigning the form also realigns the panel it resized.
    EXPECT_EQ(top->BoundsRect(), QRectF(35, 15, 350, 50));
    EXPECT_EQ(inner->BoundsRect(), QRectF(4, 4, 342, 42));
}

TEST(Align, EachKindPlacesItsControlInA200x100Parent)
{
    struct Case {
        TAlignLayout align;
        QRectF start, expected;
    };
    // The start rectangle shows which parts survive: Left keeps the width 30 and Horizontal keeps
    // y and height. The Fit kinds scale 40 x 40 by min(200 / 40, 100 / 40) = 2.5 to 100 x 100 and
    // differ only in where they put it across the 200.
    const Case cases[] = {
        {TAlignLayout::None, {7, 8, 30, 20}, {7, 8, 30, 20}},
        {TAlignLayout(2), {7, 8, 30, 20}, {7, 8, 30, 20}}, // a gap in the numbering aligns nothing
        {TAlignLayout::Left, {7, 8, 30, 20}, {0, 0, 30, 100}},
        {TAlignLayout::Right, {7, 8, 30, 20}, {170, 0, 30, 100}},
        {TAlignLayout::Bottom, {7, 8, 30, 20}, {0, 80, 200, 20}},
        {TAlignLayout::MostRight, {7, 8, 30, 20}, {170, 0, 30, 100}},
        {TAlignLayout::MostBottom, {7, 8, 30, 20}, {0, 80, 200, 20}},
        {TAlignLayout::VertCenter, {7, 8, 30, 20}, {0, 40, 200, 20}},
        {TAlignLayout::HorzCenter, {7, 8, 30, 20}, {85, 0, 30, 100}},
        {TAlignLayout::Horizontal, {7, 8, 30, 20}, {0, 8, 200, 20}},
        {TAlignLayout::Vertical, {7, 8, 30, 20}, {7, 0, 30, 100}},
        {TAlignLayout::Fit, {0, 0, 40, 40}, {50, 0, 100, 100}},
        {TAlignLayout::FitLeft, {0, 0, 40, 40}, {0, 0, 100, 100}},
        {TAlignLayout::FitRight, {0, 0, 40, 40}, {100, 0, 100, 100}},
    };
    for (const Case &c : cases) {
        // A new parent for each case, so that no earlier child takes space from the next one.
        TLayout parent;
        parent.SetBounds(0, 0, 200, 100);
        TControl *child = AddChild(&parent, c.align, c.start);
        EXPECT_EQ(child->BoundsRect(), c.expected) << int(c.align);
    }
}

TEST(Align, MostLeftSpansBesideTopWhileLeftStaysBelowIt)
{
    TLayout parent;
    parent.SetBounds(0, 0, 200, 100);
    TControl *top = AddChild(&parent, TAlignLayout::Top, {0, 0, 0, 20});
    TControl *mostLeft = AddChild(&parent, TAlignLayout::MostLeft, {0, 0, 30, 0});
    TControl *left = AddChild(&parent, TAlignLayout::Left, {0, 0, 10, 0});
    TControl *hidden = AddChild(&parent, TAlignLayout::Top, {0, 0, 0, 33});
    hidden->SetVisible(false); // hidden controls take no space

    // MostLeft is placed before Top although it was added after it, so it gets the full height and
    // Top starts at x = 30. Left comes after Top and begins at y = 20; if the hidden control
    // counted, it would begin at 53.
    EXPECT_EQ(mostLeft->BoundsRect(), QRectF(0, 0, 30, 100));
    EXPECT_EQ(top->BoundsRect(), QRectF(30, 0, 170, 20));
    EXPECT_EQ(left->BoundsRect(), QRectF(30, 20, 10, 80));
}

TEST(Align, ScaleFollowsTheParentsResizeInProportion)
{
    TLayout parent;
    parent.SetBounds(0, 0, 200, 100);
    TControl *child = AddChild(&parent, TAlignLayout::Scale, {20, 10, 40, 30});
    parent.SetBounds(0, 0, 400, 50);
    // The width doubles and the height halves, and each axis scales by itself: 20 and 40 become 40
    // and 80, 10 and 30 become 5 and 15.
    EXPECT_EQ(child->BoundsRect(), QRectF(40, 5, 80, 15));
}

// Counts its own alignment passes.
class TCountingLayout : public TLayout {
public:
    int passes = 0;

protected:
    void DoRealign() override
    {
        ++passes;
        TLayout::DoRealign();
    }
};

TEST(Align, AControlAddedDuringAnUpdateIsAlignedOnceAtTheOutermostEndUpdate)
{
    TCountingLayout parent;
    parent.SetBounds(0, 0, 200, 100);
    // Setting the bounds may already have run a pass, so the count starts here.
    parent.passes = 0;

    parent.BeginUpdate();
    parent.BeginUpdate();
    auto *child = new TLayout(&parent);
    child->SetName("Child");
    child->SetHeight(30);
    TEventLog resizes;
    // Connected after SetHeight, so the log holds just the resizes that follow.
    child->SetOnResize(resizes.OnResize());
    child->SetAlign(TAlignLayout::Top);
    child->SetParent(&parent);
    EXPECT_TRUE(child->IsUpdating()) << "a child takes its parent's update count";
    EXPECT_EQ(child->UpdateCount(), 2);
    // The parent changes size inside the bracket; the child must later be aligned to 300, not to
    // the 200 it was added under.
    parent.SetBounds(0, 0, 300, 100);
    parent.EndUpdate();
    EXPECT_EQ(parent.passes, 0);
    EXPECT_EQ(child->BoundsRect(), QRectF(0, 0, 50, 30)) << "not aligned yet";

    // The count goes from 1 to 0 here, and only this step lets the single pass run.
    parent.EndUpdate();
    EXPECT_EQ(parent.passes, 1);
    EXPECT_FALSE(child->IsUpdating());
    EXPECT_EQ(child->BoundsRect(), QRectF(0, 0, 300, 30));
    EXPECT_EQ(resizes.lines, QStringList({"resize:Child"})) << "resized once, to its final size";

    parent.EndUpdate(); // an unmatched EndUpdate changes nothing
    EXPECT_EQ(parent.UpdateCount(), 0);
    EXPECT_EQ(parent.passes, 1);
}

TEST(Align, AnUpdateBegunWithoutParentGivesWayToTheParentsCount)
{
    TLayout parent;
    auto *child = new TLayout(&parent);
    child->BeginUpdate();
    EXPECT_TRUE(child->IsUpdating());
    // The child's own count of 1 is replaced by the parent's 0, not added to it.
    child->SetParent(&parent);
    EXPECT_FALSE(child->IsUpdating());
}

TEST(Tree, ChildrenKeepTheirOrderAndMoveToFrontAndBack)
{
    TLayout parent;
    auto *a = new TLayout(&parent);
    auto *b = new TLayout(&parent);
    auto *c = new TLayout(&parent);
    for (TLayout *x : {a, b, c})
        x->SetParent(&parent);
    // Spells the child list as letters by comparing pointers, so a wrong order is readable in the
    // failure text.
    auto order = [&] {
        QString s;
        for (TFmxObject *x : parent.ChildList())
            s += x == a ? 'a' : x == b ? 'b' : 'c';
        return s;
    };
    EXPECT_EQ(order(), "abc");
    a->BringToFront();
    EXPECT_EQ(order(), "bca");
    a->SendToBack();
    EXPECT_EQ(order(), "abc");
    EXPECT_GT(c->Item()->zValue(), a->Item()->zValue()) << "the last child is drawn on top";
    // The parent would become a child of its own child, a loop in the tree.
    EXPECT_THROW(parent.SetParent(a), EInvalidOperation);

    // Freeing a parent frees its children, each leaving its owner's list.
    TComponent owner;
    // Both have the same owner, but the second is also a child of the first. Freeing the box must
    // free the inner one and take both off the owner's list, or the owner would free them again.
    auto *box = new TLayout(&owner);
    auto *inner = new TLayout(&owner);
    inner->SetParent(box);
    TObject::Free(box);
    EXPECT_EQ(owner.ComponentCount(), 0);
    EXPECT_FALSE(TLiveObjects::Contains(inner));
}

} // namespace
