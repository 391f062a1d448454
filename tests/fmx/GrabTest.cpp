// A form rendered offscreen: shapes, text and a button paint where and as they should.
// The image is also written to the build folder (fmx-form-grab.png) for a look by eye.

#include "FMX.Objects.h"
#include "FMX.StdCtrls.h"
#include "FMX.Styles.h"
#include "FmxInput.h"

#include <QDir>
#include <QGraphicsView>
#include <gtest/gtest.h>

namespace {

// Adds up the differences of red, green and blue and ignores alpha: 0 is the same colour, 765 is
// black against white. A limit of 6 thus lets each channel be off by about one or two.
int Distance(QRgb a, TAlphaColor b)
{
    return std::abs(qRed(a) - b.R()) + std::abs(qGreen(a) - b.G()) + std::abs(qBlue(a) - b.B());
}

TEST(Grab, AFormWithARoundedRectangleALabelAndAButton)
{
    constexpr TAlphaColor background(0xFFEEF2F7), card(0xFF4A90D9), edge(0xFF1F4F8A), ink(0xFFFFFFFF);
    TForm form;
    form.SetClientSize(320, 240);
    form.Fill()->SetKind(TBrushKind::Solid);
    form.Fill()->SetColor(background);

    auto *rect = new TRectangle(&form);
    rect->SetBounds(20, 20, 280, 120);
    rect->SetXRadius(16);
    rect->SetYRadius(16);
    rect->Fill()->SetColor(card);
    rect->Stroke()->SetColor(edge);
    rect->Stroke()->SetThickness(2);
    rect->SetParent(&form);

    auto *label = new TLabel(&form);
    label->SetText("Hello, Vandrel");
    label->TextSettings()->Font()->SetSize(22);
    label->TextSettings()->Font()->SetStyle(TFontStyle::fsBold);
    label->TextSettings()->SetFontColor(ink);
    label->TextSettings()->SetHorzAlign(TTextAlign::Center);
    label->SetAlign(TAlignLayout::Client);
    // The label fills the card, so its centred text lies around (160,80), the middle of the card.
    label->SetParent(rect);

    auto *button = new TButton(&form);
    button->SetText("OK");
    button->SetBounds(120, 170, 80, 28);
    button->SetParent(&form);

    // The badge is 36 wide and high from (262,182), so its centre is (280,200), the point probed
    // for the blended colour.
    auto *badge = new TRectangle(&form); // half transparent and turned: opacity and rotation combine
    badge->SetBounds(262, 182, 36, 36);
    badge->SetOpacity(0.5f);
    badge->SetRotationAngle(30);
    badge->Fill()->SetColor(TAlphaColors::Red);
    badge->SetParent(&form);

    form.Show();
    const QImage image = form.MakeScreenshot();
    const QString dir = qEnvironmentVariableIsSet("VD_BINARY_DIR") ? qEnvironmentVariable("VD_BINARY_DIR") : QDir::tempPath();
    // Saved before the pixels are probed, so the image is there to look at when a probe fails. The
    // grab of the view further down is for the eye alone and is not checked.
    EXPECT_TRUE(image.save(dir + "/fmx-form-grab.png"));
    form.View()->grab().save(dir + "/fmx-view-grab.png");

    ASSERT_EQ(image.size(), QSize(320, 240));
    EXPECT_LT(Distance(image.pixel(5, 5), background), 6);
    // The card reaches from (20,20) to (300,140). This point is 20 in from its left and bottom
    // edges, clear of the outline, the rounded corner and the centred text.
    EXPECT_LT(Distance(image.pixel(40, 120), card), 6) << "inside the card";
    // The corner's arc has its centre at (36,36) and a radius of 16. The probe is 14 away from
    // that centre in both directions, nearly 20 in a straight line, and so lies outside the card.
    EXPECT_LT(Distance(image.pixel(22, 22), background), 30) << "the rounded corner leaves the background";
    EXPECT_LT(Distance(image.pixel(160, 21), edge), 60) << "the outline runs along the top";
    // Counts nearly white pixels in a band around the card's middle. The card's own colour is 330
    // away from white, far beyond the limit of 60, so the card itself adds nothing to the count.
    int inkPixels = 0;
    for (int x = 40; x < 280; ++x)
        for (int y = 60; y < 100; ++y)
            inkPixels += Distance(image.pixel(x, y), ink) < 60;
    EXPECT_GT(inkPixels, 100) << "the label's text is drawn in its colour";
    EXPECT_LT(Distance(image.pixel(130, 175), DefaultStyle::Face), 6) << "the button's face";
    // Red at half opacity over the background gives a red of about (255+238)/2 = 246 and a green
    // of about (0+242)/2 = 121. An opaque badge would have no green at all and fail the second
    // check.
    const QRgb half = image.pixel(280, 200);
    EXPECT_GT(qRed(half), 240);
    EXPECT_GT(qGreen(half), 100) << "the badge is half transparent over the background";
    // Unturned, the badge would cover this point, 17 left of and above its centre. Turned by 30
    // degrees, the point lies about 23 from the centre along the badge's own axis, past its half
    // width of 18.
    EXPECT_LT(Distance(image.pixel(263, 183), background), 6) << "turned, the badge leaves its corner";
}

} // namespace

namespace {

// Each case draws one rectangle that fills a 100x60 form and looks at a single pixel, chosen where
// a wrong corner or side would show another colour.
TEST(Grab, RectangleCornersAndSidesAreDrawnOnlyWhereAsked)
{
    constexpr TAlphaColor fill(0xFF3366CC), line(0xFF000000);
    struct Case {
        TCorners corners;
        TSides sides;
        QPoint probe;
        TAlphaColor expected;
    };
    const TCorners allCorners = TCorner::TopLeft | TCorner::TopRight | TCorner::BottomLeft | TCorner::BottomRight;
    const TSides allSides = TSide::Top | TSide::Left | TSide::Bottom | TSide::Right;
    // With a radius of 20, pixel (2,2) lies about 25 from the arc's centre at (20,20), so the
    // form's white shows. The probes at 97 and 57 lie in the third pixel in from the edge: a 4
    // thick line covers them only if it is drawn wholly inside the bounds.
    const Case cases[] = {
        {TCorner::TopLeft, allSides, {2, 2}, TAlphaColors::White},        // rounded away
        {TCorner::TopLeft, allSides, {97, 2}, line},                      // square corner keeps its outline
        {allCorners, TSide::Top, {50, 1}, line},                          // the one side drawn
        {allCorners, TSide::Top, {50, 57}, fill},                         // no bottom line
        {allCorners, TSide::Top | TSide::Bottom, {50, 57}, line},
    };
    for (const Case &c : cases) {
        TForm form;
        form.SetClientSize(100, 60);
        auto *rect = new TRectangle(&form);
        rect->SetAlign(TAlignLayout::Client);
        rect->SetXRadius(20);
        rect->SetYRadius(20);
        rect->SetCorners(c.corners);
        rect->SetSides(c.sides);
        rect->Fill()->SetColor(fill);
        rect->Stroke()->SetColor(line);
        rect->Stroke()->SetThickness(4);
        rect->SetParent(&form);
        // The form is never shown here; the screenshot is taken without a visible window.
        const QImage image = form.MakeScreenshot();
        // Fill and line are 357 apart and fill and white 408, so a limit of 40 forgives smoothed
        // edges but can't mix up the expected colours.
        EXPECT_LT(Distance(image.pixel(c.probe), c.expected), 40)
            << c.probe.x() << "," << c.probe.y() << " corners " << int(c.corners) << " sides " << int(c.sides);
    }
}

} // namespace

#include "FMX.Colors.h"
#include "FMX.ComboEdit.h"
#include "FMX.DateTimeCtrls.h"
#include "FMX.Edit.h"
#include "FMX.Effects.h"
#include "FMX.Layouts.h"
#include "FMX.ListBox.h"
#include "FMX.Memo.h"
#include "FMX.NumberBox.h"
#include "FMX.SearchBox.h"
#include "System.DateUtils.h"

namespace {

template <typename T>
T *Place(TForm &form, TFmxObject *parent, QRectF r)
{
    // The form owns the control whatever its parent is, while the bounds count from the parent.
    // The pointer is returned so that a call can set a property straight away.
    auto *c = new T(&form);
    c->SetBounds(float(r.x()), float(r.y()), float(r.width()), float(r.height()));
    c->SetParent(parent);
    return c;
}

// One of each control on a form, grabbed to a PNG for a look by eye (fmx2-grab.png in the
// temporary folder) and probed where a control's own colour must show.
TEST(Grab, AFormWithOneOfEachControl)
{
    TForm form;
    form.SetClientSize(640, 480);
    form.Fill()->SetKind(TBrushKind::Gradient);
    form.Fill()->Gradient()->SetColor(TAlphaColor(0xFFF6F8FC));
    form.Fill()->Gradient()->SetColor1(TAlphaColor(0xFFDDE6F3));

    auto *bar = Place<TToolBar>(form, &form, {0, 0, 640, 40});
    Place<TButton>(form, bar, {8, 9, 80, 22})->SetText("Save");
    Place<TSearchBox>(form, bar, {440, 9, 190, 22})->SetTextPrompt("Search");

    auto *panel = Place<TPanel>(form, &form, {10, 50, 200, 200});
    Place<TLabel>(form, panel, {10, 5, 180, 20})->SetText("Panel");
    auto *check = Place<TCheckBox>(form, panel, {10, 30, 180, 20});
    check->SetText("Check box");
    check->SetIsChecked(true);
    auto *radio = Place<TRadioButton>(form, panel, {10, 55, 180, 20});
    radio->SetText("Radio button");
    radio->SetIsChecked(true);
    auto *sw = Place<TSwitch>(form, panel, {10, 80, 60, 26});
    sw->SetIsChecked(true);
    auto *track = Place<TTrackBar>(form, panel, {10, 115, 180, 20});
    track->SetValue(7);
    auto *colors = Place<TComboColorBox>(form, panel, {10, 145, 180, 24});
    colors->SetColor(TAlphaColor(0xFF6C5CE7));
    // An effect is not placed with bounds of its own; it takes the panel as its parent and applies
    // to that.
    auto *shadow = new TShadowEffect(&form);
    shadow->SetParent(panel);

    auto *edit = Place<TEdit>(form, &form, {230, 50, 180, 24});
    edit->SetText("Edit");
    auto *number = Place<TNumberBox>(form, &form, {230, 80, 180, 24});
    number->SetValue(42);
    auto *combo = Place<TComboBox>(form, &form, {230, 110, 180, 24});
    combo->Items().Add("Combo box");
    combo->SetItemIndex(0);
    auto *comboEdit = Place<TComboEdit>(form, &form, {230, 140, 180, 24});
    comboEdit->SetText("Combo edit");
    auto *date = Place<TDateEdit>(form, &form, {230, 170, 180, 24});
    date->SetDate(EncodeDate(2026, 12, 14));
    date->SetFormat("dd.mm.yyyy");
    auto *memo = Place<TMemo>(form, &form, {230, 200, 180, 50});
    memo->SetText("Memo line one\nMemo line two");

    auto *list = Place<TListBox>(form, &form, {430, 50, 200, 100});
    for (const char *s : {"List item 1", "List item 2", "List item 3", "List item 4", "List item 5"})
        list->Items().Add(s);
    // The index counts from 0, so this selects the second row, which the last probe looks for.
    list->SetItemIndex(1);
    auto *expander = Place<TExpander>(form, &form, {430, 160, 200, 90});
    expander->SetText("Expander");
    Place<TLabel>(form, expander, {10, 35, 180, 20})->SetText("Inside the expander");

    auto *image = Place<TImage>(form, &form, {10, 270, 100, 100});
    TBitmap picture(40, 40);
    picture.Clear(TAlphaColors::Orange);
    // Drawing on the bitmap's canvas has to happen between BeginScene and EndScene. The navy
    // circle spans 8 to 32 of the 40 pixels, so the middle of the picture is navy and its rim
    // stays orange.
    picture.Canvas()->BeginScene();
    picture.Canvas()->Fill()->SetColor(TAlphaColors::Navy);
    picture.Canvas()->FillEllipse(TRectF(8, 8, 32, 32), 1);
    picture.Canvas()->EndScene();
    image->SetBitmap(&picture);
    auto *path = Place<TPath>(form, &form, {120, 270, 100, 100});
    // The triangle has its tip at the top middle and its base along the bottom. The probe at
    // (170,360) is (50,90) within this 100x100 box, close above the base and well inside.
    path->Data()->SetData("M50,0 L100,100 L0,100 Z");
    path->Fill()->SetColor(TAlphaColors::Green);
    struct Painter {
        void Paint(TObject *, TCanvas *canvas, const TRectF &bounds)
        {
            canvas->Stroke()->SetColor(TAlphaColors::Red);
            canvas->Stroke()->SetThickness(3);
            canvas->DrawEllipse(bounds, 1);
            canvas->DrawArc(bounds.CenterPoint(), TPointF(25, 25), 0, 270, 1);
        }
    } painter;
    auto *paintBox = Place<TPaintBox>(form, &form, {230, 270, 100, 100});
    paintBox->SetOnPaint(TPaintEvent::Bind<&Painter::Paint>(&painter));

    auto *vert = Place<TFramedScrollBox>(form, &form, {340, 270, 140, 100});
    // Six rows of 30 with a margin of 4 above each come to 204, more than the box's 100, so there
    // is something to scroll. Top alignment sets the width, so the 10 given here does not matter.
    for (int i = 0; i < 6; ++i) {
        auto *row = Place<TRectangle>(form, vert, {0, 0, 10, 30});
        row->SetAlign(TAlignLayout::Top);
        row->Margins()->SetBounds(4, 4, 4, 0);
        row->Fill()->SetColor(i % 2 ? TAlphaColors::Dodgerblue : TAlphaColors::Steelblue);
    }
    vert->ScrollBy(0, -20);
    auto *flow = Place<TFlowLayout>(form, &form, {490, 270, 140, 100});
    flow->SetHorizontalGap(4);
    flow->SetVerticalGap(4);
    // Four circles with three gaps take 132 of the 140 available and a fifth would need 166, so
    // the seven wrap into rows of four and three.
    for (int i = 0; i < 7; ++i)
        Place<TCircle>(form, flow, {0, 0, 30, 30})->Fill()->SetColor(TAlphaColors::Orange);
    auto *grid = Place<TGridLayout>(form, &form, {10, 380, 300, 90});
    grid->SetItemWidth(60);
    grid->SetItemHeight(30);
    // The grid gives each button its 60x30 cell, so the 1x1 bounds don't count. Five cells fit in
    // a width of 300, which makes two rows.
    for (int i = 0; i < 10; ++i)
        Place<TButton>(form, grid, {0, 0, 1, 1})->SetText(QStringLiteral("Cell %1").arg(i));
    auto *scaled = Place<TScaledLayout>(form, &form, {340, 380, 290, 90});
    // The original size is half of the actual 290x90, so the content is drawn twice as large in
    // both directions.
    scaled->SetOriginalWidth(145);
    scaled->SetOriginalHeight(45);
    auto *tiny = Place<TText>(form, scaled, {0, 0, 145, 45});
    tiny->SetText("Scaled layout");

    form.Show();
    const QImage shot = form.MakeScreenshot();
    EXPECT_TRUE(shot.save(QDir::tempPath() + "/fmx2-grab.png"));
    auto near = [&](QPoint p, TAlphaColor c) { return Distance(shot.pixel(p), c) < 40; };
    // Probes are written as the parent's origin plus the control's offset plus a point inside it.
    // The switch starts at (20,130), and 13 is half its height.
    EXPECT_TRUE(near({20 + 12, 50 + 80 + 13}, DefaultStyle::Accent)) << "the switch is on";
    EXPECT_TRUE(near({170, 360}, TAlphaColors::Green)) << "the path's triangle";
    EXPECT_TRUE(near({60, 320}, TAlphaColors::Navy)) << "the image's picture";
    EXPECT_TRUE(near({20 + 10 + 8, 50 + 145 + 12}, TAlphaColor(0xFF6C5CE7))) << "the colour box's sample";
    // The list starts at y 50; 24 skips the first row and 12 goes to the middle of the second, the
    // selected one.
    EXPECT_TRUE(near({440, 50 + 24 + 12}, DefaultStyle::AccentSoft)) << "the selected list item";
}

} // namespace
