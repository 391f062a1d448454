// Containers that place their children: scroll boxes, flow, grid and scaled layouts.

#include "FMX.Layouts.h"
#include "FMX.Objects.h"
#include "FmxInput.h"

#include <QGraphicsItem>
#include <QWheelEvent>
#include <gtest/gtest.h>

namespace {

// Builds real containers on small forms and checks by exact numbers where their children end up.
// Child makes every container and child control here: the form owns it, the given parent places
// it. The tests add children or change a property and read positions straight afterwards, with no
// layout call between, so they also depend on the containers arranging themselves at once.
// BoundsLog serves as an event handler that alters the measured content of a scroll box.
template <typename T = TRectangle>
T *Child(TForm &form, TFmxObject *parent, QRectF r, TAlignLayout align = TAlignLayout::None)
{
    auto *c = new T(&form);
    c->SetBounds(float(r.x()), float(r.y()), float(r.width()), float(r.height()));
    c->SetAlign(align);
    // The parent comes last, so a container already finds the child's size and alignment set when
    // the child arrives.
    c->SetParent(parent);
    return c;
}

struct BoundsLog {
    int calls = 0;
    float extra = 0;
    void Calc(TObject *, TRectF &bounds)
    {
        // The bounds come by reference, so a change made here is what the box goes on to use.
        ++calls;
        bounds.Bottom += extra;
    }
};

TEST(ScrollBox, AVerticalBoxMeasuresItsContentAndScrollsAChildIntoView)
{
    TForm form;
    form.SetClientSize(300, 300);
    auto *box = Child<TVertScrollBox>(form, &form, {0, 0, 200, 100});
    TControl *rows[5];
    for (TControl *&row : rows) {
        row = Child(form, box, {0, 0, 50, 40}, TAlignLayout::Top);
        // A row takes 40 plus this margin of 10, so row i starts at 50 * i and five rows fill 250.
        row->Margins()->SetBottom(10);
    }
    EXPECT_EQ(rows[0]->Parent(), box->Content()) << "controls go into the content";
    EXPECT_EQ(box->Content()->ChildrenCount(), 5);
    EXPECT_EQ(rows[4]->BoundsRect(), QRectF(0, 200, 200, 40)) << "rows span the viewport's width";
    EXPECT_EQ(box->GetContentBounds(), TRectF(0, 0, 200, 250));

    box->ScrollToControl(rows[3]); // 150..190: scrolled just far enough
    // Row 3 ends at 190 and the viewport is 100 high, so the offset is 190 - 100 = 90; the margin
    // below the row is not brought into view.
    EXPECT_EQ(box->GetViewportPosition(), TPointF(0, 90));
    // The box stands at the form's origin, so 150 in the content less the 90 scrolled gives 60.
    EXPECT_EQ(rows[3]->LocalToAbsolute(QPointF(0, 0)), QPointF(0, 60));
    box->ScrollToControl(rows[2]); // 100..140 is in view already
    EXPECT_EQ(box->GetViewportPosition().Y, 90);
    box->ScrollToControl(rows[0]);
    EXPECT_EQ(box->GetViewportPosition().Y, 0);

    box->SetViewportPosition(TPointF(30, 1000));
    // The furthest offset is content less viewport: 250 - 100 = 150 down, and 200 - 200 = 0
    // across.
    EXPECT_EQ(box->GetViewportPosition(), TPointF(0, 150)) << "kept inside the content";
    rows[4]->SetVisible(false);
    rows[3]->SetVisible(false);
    // Hidden rows give up their space: three rows of 50 remain, and the furthest offset falls to
    // 150 - 100 = 50.
    EXPECT_EQ(box->GetContentBounds().Bottom, 150);
    EXPECT_EQ(box->GetViewportPosition().Y, 50) << "a shorter content pulls the view back";

    BoundsLog log;
    log.extra = 100;
    box->SetOnCalcContentBounds(TOnCalcContentBoundsEvent::Bind<&BoundsLog::Calc>(&log));
    // Setting the handler is enough to have the content measured again; nothing has asked for the
    // bounds yet.
    EXPECT_GT(log.calls, 0);
    EXPECT_EQ(box->GetContentBounds().Bottom, 250) << "the handler may change the bounds";
}

TEST(ScrollBox, TheWheelScrollsTheBoxUnderTheMouseAndAHorizontalBoxGrowsSideways)
{
    TForm form;
    form.SetClientSize(300, 300);
    auto *box = Child<TVertScrollBox>(form, &form, {0, 0, 200, 100});
    Child(form, box, {0, 0, 50, 400}, TAlignLayout::Top);
    form.Show();
    // The angle delta of -120 is one wheel notch towards the user, which scrolls down. The event
    // goes to the viewport, since that is the widget through which a graphics view takes its mouse
    // input.
    QWheelEvent wheel({50, 50}, form.View()->viewport()->mapToGlobal(QPointF(50, 50)), {}, {0, -120}, Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(form.View()->viewport(), &wheel);
    EXPECT_GT(box->GetViewportPosition().Y, 0);

    auto *strip = Child<THorzScrollBox>(form, &form, {0, 150, 200, 60});
    for (int i = 0; i < 4; ++i)
        Child(form, strip, {0, 0, 80, 10}, TAlignLayout::Left);
    EXPECT_EQ(strip->GetContentBounds(), TRectF(0, 0, 320, 60));
    strip->ScrollBy(-500, 0);
    // A negative step moves the content left and so the view right; 500 is cut to 320 - 200 = 120.
    EXPECT_EQ(strip->GetViewportPosition(), TPointF(120, 0));
}

TEST(Layouts, AFlowLayoutWrapsLinesAndJustifiesThem)
{
    TForm form;
    auto *flow = Child<TFlowLayout>(form, &form, {0, 0, 100, 200});
    flow->SetHorizontalGap(10);
    flow->SetVerticalGap(5);
    TControl *a = Child(form, flow, {0, 0, 40, 20});
    TControl *b = Child(form, flow, {0, 0, 40, 30});
    TControl *c = Child(form, flow, {0, 0, 40, 20});
    // Two controls and a gap take 40 + 10 + 40 = 90 of 100. The third would start at 100, so it
    // wraps to 30 + 5 = 35.
    EXPECT_EQ(a->Position()->Point(), QPointF(0, 0));
    EXPECT_EQ(b->Position()->Point(), QPointF(50, 0));
    EXPECT_EQ(c->Position()->Point(), QPointF(0, 35)) << "the line is as tall as its tallest";

    flow->SetJustifyLastLine(TFlowJustify::Center);
    // Only the last line moves, its one control going to (100 - 40) / 2 = 30.
    EXPECT_EQ(c->Position()->Point(), QPointF(30, 35));
    flow->SetJustify(TFlowJustify::Justify);
    // The 10 left over on the first line widens its gap, from x = 50 to 60.
    EXPECT_EQ(b->Position()->GetX(), 60);
    flow->SetFlowDirection(TFlowDirection::RightToLeft);
    flow->SetJustify(TFlowJustify::Left);
    // From right to left, Left still packs the line against the right edge: 100 - 40 = 60, then 60
    // - 10 - 40 = 10.
    EXPECT_EQ(a->Position()->GetX(), 60);
    EXPECT_EQ(b->Position()->GetX(), 10);
}

TEST(Layouts, AGridLayoutPutsChildrenInCellsRowByRowOrColumnByColumn)
{
    TForm form;
    auto *grid = Child<TGridLayout>(form, &form, {0, 0, 130, 130});
    grid->SetItemWidth(60);
    grid->SetItemHeight(40);
    TControl *cells[3];
    for (TControl *&cell : cells)
        cell = Child(form, grid, {0, 0, 1, 1});
    cells[0]->Margins()->SetLeft(5);
    // The margin is taken out of the cell, leaving 55 of its 60. Two cells fit across 130, so the
    // third child starts a new row.
    EXPECT_EQ(cells[0]->BoundsRect(), QRectF(5, 0, 55, 40));
    EXPECT_EQ(cells[1]->BoundsRect(), QRectF(60, 0, 60, 40));
    EXPECT_EQ(cells[2]->BoundsRect(), QRectF(0, 40, 60, 40));
    grid->SetOrientation(TOrientation::Vertical);
    // Going down, three cells of 40 fit into 130, so all three share the first column.
    EXPECT_EQ(cells[1]->BoundsRect(), QRectF(0, 40, 60, 40));
    EXPECT_EQ(cells[2]->BoundsRect(), QRectF(0, 80, 60, 40));
}

TEST(Layouts, AScaledLayoutShowsItsOriginalLayoutAtItsOwnSize)
{
    TForm form;
    form.SetClientSize(200, 200);
    form.Fill()->SetKind(TBrushKind::Solid);
    form.Fill()->SetColor(TAlphaColors::White);
    auto *scaled = Child<TScaledLayout>(form, &form, {0, 0, 200, 100});
    scaled->SetOriginalWidth(100);
    scaled->SetOriginalHeight(50);
    auto *right = Child(form, scaled, {0, 0, 50, 10}, TAlignLayout::Right);
    right->Fill()->SetColor(TAlphaColors::Blue);
    right->Stroke()->SetKind(TBrushKind::None);
    EXPECT_EQ(right->BoundsRect(), QRectF(50, 0, 50, 50)) << "laid out at the original size";
    const QImage image = form.MakeScreenshot();
    // The scale is 200 / 100 = 2, so blue covers x 100 to 200 and y 0 to 100 on the form. The
    // point at x = 90 lies left of it and shows the form's white fill.
    EXPECT_EQ(image.pixelColor(150, 90), QColor(Qt::blue)) << "shown twice as large";
    EXPECT_EQ(image.pixelColor(90, 50), QColor(Qt::white));
}

} // namespace
