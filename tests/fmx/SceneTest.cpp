// Controls and the form's scene: controls taken out of view keep working as controls, and a
// form (or a control) going lets go of its items without leaving any behind.

#include "FMX.Edit.h"
#include "FMX.Layouts.h"
#include "FMX.Objects.h"
#include "FMX.StdCtrls.h"
#include "FmxInput.h"

#include <QGraphicsItem>
#include <QGraphicsScene>
#include <QPointer>
#include <gtest/gtest.h>

namespace {

// A card of three texts on a host, as a list shows them.
TRectangle *AddCard(TControl *host, float y)
{
    auto *card = new TRectangle(host);
    card->SetParent(host);
    card->SetBounds(10, y, 200, 40);
    for (int i = 0; i < 3; ++i) {
        auto *text = new TText(card);
        // The card owns its texts, so freeing a card or anything above it takes them along.
        text->SetParent(card);
        // The texts start at x = 5, 65 and 125 in the card.
        text->SetBounds(5 + 60 * float(i), 5, 50, 30);
    }
    return card;
}

// Counts how often a notification arrives; the tests bind it to mouse leaving as well as to
// clicks.
struct TClicks {
    int n = 0;
    void Click(TObject *) { ++n; }
};

} // namespace

TEST(OutOfView, AControlOutOfViewLeavesTheSceneButStaysAPlacedVisibleChild)
{
    TForm form;
    form.SetClientSize(400, 300);
    auto *host = new TLayout(&form);
    host->SetParent(&form);
    host->SetBounds(20, 30, 300, 200);
    TRectangle *card = AddCard(host, 50);
    auto *text = static_cast<TControl *>(card->Children(1));
    const QPointF before = text->LocalToAbsolute(QPointF(1, 2));
    // Each level adds its own offset: layout, card, second text, then the point, giving (96, 87).
    EXPECT_EQ(before, QPointF(20 + 10 + 65 + 1, 30 + 50 + 5 + 2));

    card->SetOutOfView(true);
    EXPECT_EQ(card->Item()->scene(), nullptr);
    // The text was not taken out itself; its item goes with the card's, being a child of it.
    EXPECT_EQ(text->Item()->scene(), nullptr);
    EXPECT_EQ(card->Parent(), host);
    EXPECT_TRUE(card->GetVisible());
    // With no scene to ask, the mapping still has to give the same answer through the parents.
    EXPECT_EQ(text->LocalToAbsolute(QPointF(1, 2)), before);
    EXPECT_EQ(text->AbsoluteToLocal(before), QPointF(1, 2));

    // Moves and visibility changes out of view reach the item when it comes back.
    card->SetBounds(10, 120, 200, 40);
    EXPECT_EQ(text->LocalToAbsolute(QPointF(0, 0)), QPointF(95, 155));
    card->SetVisible(false);
    card->SetVisible(true);
    // The last of these calls counts: the card must come back hidden, although it was visible when
    // it left.
    card->SetVisible(false);
    card->SetOutOfView(false);
    EXPECT_EQ(card->Item()->scene(), form.Scene());
    EXPECT_EQ(card->Item()->parentItem(), host->Item());
    EXPECT_EQ(card->Item()->pos(), QPointF(10, 120));
    EXPECT_FALSE(card->Item()->isVisible());
    card->SetVisible(true);
    // The text was never hidden itself, so showing the card is enough to show it again.
    EXPECT_TRUE(text->Item()->isVisible());
    EXPECT_EQ(text->Item()->scenePos(), QPointF(95, 155));
}

TEST(OutOfView, MappingGoesThroughAParentThatScalesItsChildren)
{
    TForm form;
    form.SetClientSize(400, 300);
    auto *scaled = new TScaledLayout(&form);
    scaled->SetParent(&form);
    scaled->SetBounds(10, 10, 200, 100);
    scaled->SetOriginalWidth(100);
    scaled->SetOriginalHeight(50);
    TRectangle *card = AddCard(scaled, 5);
    const QPointF before = card->LocalToAbsolute(QPointF(4, 6));
    // The scale of 2 applies to the card's position as well as to the point in it, giving (38,
    // 32).
    EXPECT_EQ(before, QPointF(10 + 2 * (10 + 4), 10 + 2 * (5 + 6)));
    card->SetOutOfView(true);
    EXPECT_EQ(card->LocalToAbsolute(QPointF(4, 6)), before);
    EXPECT_EQ(card->AbsoluteToLocal(before), QPointF(4, 6));
}

TEST(OutOfView, OutOfViewControlsTakeNoFocusNorMouseAndStillGiveAPicture)
{
    TForm form;
    form.SetClientSize(300, 200);
    form.Show();
    auto *edit = new TEdit(&form);
    edit->SetParent(&form);
    edit->SetBounds(10, 10, 120, 24);
    edit->SetFocus();
    ASSERT_TRUE(edit->IsFocused());
    edit->SetOutOfView(true);
    EXPECT_FALSE(edit->IsFocused());
    // Leaving the view drops the focus, and asking for it again out of view has no effect.
    edit->SetFocus();
    EXPECT_FALSE(edit->IsFocused());

    auto *box = new TRectangle(&form);
    box->SetParent(&form);
    box->SetBounds(10, 60, 100, 50);
    box->Fill()->SetColor(TAlphaColor(0xFF00AA00));
    TClicks clicks;
    box->SetOnClick(TNotifyEvent::Bind<&TClicks::Click>(&clicks));
    TClicks leaves;
    box->SetOnMouseLeave(TNotifyEvent::Bind<&TClicks::Click>(&leaves));
    // A move without a button puts the mouse over the box, which covers x 10 to 110 and y 60 to
    // 110. Without this the leave count below would prove nothing.
    SendMouse(form, QEvent::MouseMove, {50, 80}, Qt::NoButton);
    ASSERT_TRUE(box->IsMouseOver());
    box->SetOutOfView(true);
    EXPECT_FALSE(box->IsMouseOver()); // it left the screen under the mouse
    EXPECT_EQ(leaves.n, 1);
    ClickAt(form, {50, 80});
    EXPECT_EQ(clicks.n, 0);
    // The caller owns the bitmap it gets, hence the unique pointer.
    std::unique_ptr<TBitmap> picture(box->MakeScreenshot());
    // The pixel is in the box's own coordinates, the middle of 100 by 50, not in the form's.
    EXPECT_EQ(picture->ImageForWriting().pixelColor(50, 25), QColor(0, 0xAA, 0));
    // Taking the picture must not put the box back into the scene.
    EXPECT_TRUE(box->IsOutOfView());
    EXPECT_EQ(box->Item()->scene(), nullptr);
    box->SetOutOfView(false);
    ClickAt(form, {50, 80});
    EXPECT_EQ(clicks.n, 1);
}

TEST(SceneRelease, AFormGoingFreesEveryControlAndLeavesNoItemBehind)
{
    // Cards in and out of view, a focused editor, an open popup: all go with the form.
    auto *form = new TForm;
    form->SetClientSize(400, 300);
    form->Show();
    auto *host = new TLayout(form);
    host->SetParent(form);
    // A QPointer turns null when its object is destroyed, so the controls can be checked after the
    // form is gone.
    std::vector<QPointer<TControl>> controls;
    for (int i = 0; i < 300; ++i) {
        TRectangle *card = AddCard(host, float(i) * 45);
        // Every third card leaves the scene. A QGraphicsScene deletes only the items it holds, so
        // these cards have to be freed through their owners.
        card->SetOutOfView(i % 3 == 0);
        controls.emplace_back(card);
        controls.emplace_back(static_cast<TControl *>(card->Children(2)));
    }
    auto *edit = new TEdit(form);
    edit->SetParent(form);
    edit->SetFocus();
    auto *popup = new TPopup(form);
    popup->SetParent(form);
    popup->SetBounds(0, 0, 80, 60);
    popup->Popup();
    ASSERT_TRUE(popup->GetIsOpen());
    controls.emplace_back(edit);
    controls.emplace_back(popup);
    QPointer<QGraphicsScene> scene(form->Scene());

    TObject::Free(form);
    for (const QPointer<TControl> &c : controls)
        EXPECT_TRUE(c.isNull());
    EXPECT_TRUE(scene.isNull());
}

TEST(SceneRelease, AControlGoingLeavesTheRestOfTheFormWhole)
{
    TForm form;
    form.SetClientSize(400, 300);
    form.Show();
    auto *left = new TLayout(&form);
    left->SetParent(&form);
    auto *right = new TLayout(&form);
    right->SetParent(&form);
    right->SetBounds(200, 0, 200, 300);
    for (int i = 0; i < 200; ++i) {
        AddCard(left, float(i) * 45);
        AddCard(right, float(i) * 45);
    }
    // This card spans y 5 to 45 and overlaps the first one at 0 to 40, which is why it is brought
    // to the front before the click.
    TRectangle *kept = AddCard(right, 5);
    TObject::Free(left);
    EXPECT_EQ(form.ChildrenCount(), 1);
    EXPECT_EQ(kept->Item()->scene(), form.Scene());
    // The 201 cards are the 200 from the loop and the kept one, each a rectangle and three texts,
    // so 806 items in all. An item left over from the freed layout would raise the count.
    EXPECT_EQ(form.Scene()->items().size(), 1 + 1 + 201 * 4); // root, layout, cards with texts
    TClicks clicks;
    kept->SetOnClick(TNotifyEvent::Bind<&TClicks::Click>(&clicks));
    kept->BringToFront();
    // The point lies 2 below the card's top edge, above its texts, which start at 5, so the click
    // lands on the card itself.
    ClickAt(form, {200 + 10 + 100, 5 + 2});
    EXPECT_EQ(clicks.n, 1);
}
