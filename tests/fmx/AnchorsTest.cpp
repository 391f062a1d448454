// Anchors: controls without an alignment keep their distances to the anchored parent edges.

#include "FMX.Forms.h"
#include "FMX.Layouts.h"
#include "FMX.Objects.h"

#include <QMetaProperty>
#include <gtest/gtest.h>

inline void PrintTo(const QRectF &r, std::ostream *os)
{
    *os << "(" << r.x() << ", " << r.y() << ", " << r.width() << " x " << r.height() << ")";
}

namespace {

constexpr TAnchorKind L = TAnchorKind::akLeft, T = TAnchorKind::akTop, R = TAnchorKind::akRight,
                      B = TAnchorKind::akBottom;

// A 200 x 100 layout with one 50 x 30 rectangle at (20, 10) anchored as given.
struct AnchoredChild {
    TLayout parent;
    TRectangle *child = new TRectangle(&parent);

    explicit AnchoredChild(TAnchors anchors)
    {
        parent.SetBounds(0, 0, 200, 100);
        child->SetBounds(20, 10, 50, 30);
        child->SetParent(&parent);
        child->SetAnchors(anchors);
    }
};

TEST(Anchors, EachSetMovesOrStretchesTheControlWhenTheParentGrows)
{
    struct Case {
        TAnchors anchors;
        QRectF expected; // after the parent grows from 200 x 100 to 300 x 150
    };
    const Case cases[] = {
        {L | T, {20, 10, 50, 30}},        // the default: nothing moves
        {L | T | R, {20, 10, 150, 30}},   // stretches across
        {R | B, {120, 60, 50, 30}},       // keeps its right and bottom distances
        {L | T | R | B, {20, 10, 150, 80}},
        {T | R, {120, 10, 50, 30}},
        {{}, {42.5, 22.5, 50, 30}},       // no side: the centre keeps its proportional place
    };
    for (const Case &c : cases) {
        AnchoredChild f(c.anchors);
        f.parent.SetBounds(0, 0, 300, 150);
        EXPECT_EQ(f.child->BoundsRect(), c.expected) << "anchors " << int(c.anchors);
        f.parent.SetBounds(0, 0, 200, 100);
        EXPECT_EQ(f.child->BoundsRect(), QRectF(20, 10, 50, 30)) << "back to the first size, anchors " << int(c.anchors);
    }
}

TEST(Anchors, AStretchedControlSqueezedToNothingGetsItsSizeBack)
{
    AnchoredChild f(L | R);
    f.parent.SetBounds(0, 0, 100, 100); // 150 less wide than the 50-wide control can give
    EXPECT_EQ(f.child->BoundsRect().width(), 0);
    f.parent.SetBounds(0, 0, 250, 100);
    EXPECT_EQ(f.child->BoundsRect(), QRectF(20, 10, 100, 30));
}

TEST(Anchors, DistancesAreTakenFromWhereTheControlWasLastPut)
{
    AnchoredChild f(R);
    f.parent.SetBounds(0, 0, 300, 100);
    EXPECT_EQ(f.child->BoundsRect().x(), 120);
    f.child->Position()->SetX(200); // now 50 from the right edge
    f.parent.SetBounds(0, 0, 400, 100);
    EXPECT_EQ(f.child->BoundsRect().x(), 300);

    f.child->SetAnchors(L); // anchors changed: the place stays, later resizes keep the left
    f.parent.SetBounds(0, 0, 250, 100);
    EXPECT_EQ(f.child->BoundsRect().x(), 300);
}

TEST(Anchors, HiddenControlsFollowAndAlignedOnesIgnoreTheirAnchors)
{
    AnchoredChild hidden(R | B);
    hidden.child->SetVisible(false);
    hidden.parent.SetBounds(0, 0, 300, 150);
    hidden.child->SetVisible(true);
    EXPECT_EQ(hidden.child->BoundsRect(), QRectF(120, 60, 50, 30));

    AnchoredChild aligned(R | B);
    aligned.child->SetAlign(TAlignLayout::Top);
    aligned.parent.SetBounds(0, 0, 300, 150);
    EXPECT_EQ(aligned.child->BoundsRect(), QRectF(0, 0, 300, 30));
}

TEST(Anchors, AFormKeepsABottomRightButtonInItsCorner)
{
    TForm form;
    form.SetClientSize(400, 300);
    auto *button = new TRectangle(&form);
    button->SetBounds(310, 260, 80, 30);
    button->SetParent(&form);
    button->SetAnchors(R | B);
    form.SetClientSize(640, 480);
    EXPECT_EQ(button->BoundsRect(), QRectF(550, 440, 80, 30));
}

TEST(Anchors, FormTextsNameTheAnchorsByTheirKinds)
{
    TRectangle rectangle;
    EXPECT_EQ(rectangle.GetAnchors(), L | T) << "left and top by default";
    const QMetaObject &meta = TRectangle::staticMetaObject;
    const QMetaProperty anchors = meta.property(meta.indexOfProperty("Anchors"));
    ASSERT_TRUE(anchors.isFlagType());
    EXPECT_EQ(anchors.enumerator().keysToValue("akLeft|akBottom"), int(L | B));
    ASSERT_TRUE(anchors.write(&rectangle, QVariant::fromValue(TAnchors(R))));
    EXPECT_EQ(rectangle.GetAnchors(), TAnchors(R));
}

} // namespace
