// A form rendered offscreen: shapes, text and a button paint where and as they should.
// The image is also written to the build folder (fmx-form-grab.png) for a look by eye.

#include "FMX.Objects.h"
#include "FMX.StdCtrls.h"
#include "FmxInput.h"

#include <QDir>
#include <QGraphicsView>
#include <gtest/gtest.h>

namespace {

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
    label->SetParent(rect);

    auto *button = new TButton(&form);
    button->SetText("OK");
    button->SetBounds(120, 170, 80, 28);
    button->SetParent(&form);

    auto *badge = new TRectangle(&form); // half transparent and turned: opacity and rotation combine
    badge->SetBounds(262, 182, 36, 36);
    badge->SetOpacity(0.5f);
    badge->SetRotationAngle(30);
    badge->Fill()->SetColor(TAlphaColors::Red);
    badge->SetParent(&form);

    form.Show();
    const QImage image = form.MakeScreenshot();
    const QString dir = qEnvironmentVariableIsSet("VD_BINARY_DIR") ? qEnvironmentVariable("VD_BINARY_DIR") : QDir::tempPath();
    EXPECT_TRUE(image.save(dir + "/fmx-form-grab.png"));
    form.View()->grab().save(dir + "/fmx-view-grab.png");

    ASSERT_EQ(image.size(), QSize(320, 240));
    EXPECT_LT(Distance(image.pixel(5, 5), background), 6);
    EXPECT_LT(Distance(image.pixel(40, 120), card), 6) << "inside the card";
    EXPECT_LT(Distance(image.pixel(22, 22), background), 30) << "the rounded corner leaves the background";
    EXPECT_LT(Distance(image.pixel(160, 21), edge), 60) << "the outline runs along the top";
    int inkPixels = 0;
    for (int x = 40; x < 280; ++x)
        for (int y = 60; y < 100; ++y)
            inkPixels += Distance(image.pixel(x, y), ink) < 60;
    EXPECT_GT(inkPixels, 100) << "the label's text is drawn in its colour";
    EXPECT_LT(Distance(image.pixel(130, 175), TAlphaColor(0xFFFDFDFD)), 6) << "the button's face";
    const QRgb half = image.pixel(280, 200);
    EXPECT_GT(qRed(half), 240);
    EXPECT_GT(qGreen(half), 100) << "the badge is half transparent over the background";
    EXPECT_LT(Distance(image.pixel(263, 183), background), 6) << "turned, the badge leaves its corner";
}

} // namespace

namespace {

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
        const QImage image = form.MakeScreenshot();
        EXPECT_LT(Distance(image.pixel(c.probe), c.expected), 40)
            << c.probe.x() << "," << c.probe.y() << " corners " << int(c.corners) << " sides " << int(c.sides);
    }
}

} // namespace
