// The legacy paint box: shapes previewed while the pointer moves and committed at the release,
// the pen and stamp trails, clearing, cancelling, resizing, and pictures in and out.

#include "Vd.LegacyPaintBox.h"

#include "FMX.Forms.h"
#include "System.Classes.Streams.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QImageWriter>
#include <gtest/gtest.h>

namespace {

constexpr TAlphaColor kWhite{0xFFFFFFFF};
constexpr TAlphaColor kRed{0xFFFF0000};
constexpr TAlphaColor kBlue{0xFF0000FF};
constexpr TAlphaColor kGreen{0xFF00FF00};

// The pointer operations, reachable from the tests.
class TPaintBoxProbe : public TvdPaintBox {
public:
    using TvdPaintBox::TvdPaintBox;
    void Press(float x, float y) { MouseDown(TMouseButton::mbLeft, {}, x, y); }
    void Move(float x, float y) { MouseMove({}, x, y); }
    void Release(float x, float y) { MouseUp(TMouseButton::mbLeft, {}, x, y); }
    void Drag(std::initializer_list<TPointF> points)
    {
        auto p = points.begin();
        Press(p->X, p->Y);
        for (++p; p != points.end(); ++p)
            Move(p->X, p->Y);
        Release((points.end() - 1)->X, (points.end() - 1)->Y);
    }
    TAlphaColor At(int x, int y) const { return DrawingBitmap().GetPixel(x, y); }
};

// A 200 x 100 paint box on a shown form (no alignment, so the tests set its size).
class PaintBoxFixture : public testing::Test {
protected:
    void SetUp() override
    {
        form = new TForm(nullptr);
        form->SetClientSize(300, 200);
        box = new TPaintBoxProbe(form);
        box->SetAlign(TAlignLayout::None);
        box->SetBounds(0, 0, 200, 100);
        form->Show();
        QCoreApplication::processEvents();
        box->FillColor(kWhite);
    }
    void TearDown() override
    {
        TObject::Free(form);
        QCoreApplication::processEvents();
    }
    TForm *form = nullptr;
    TPaintBoxProbe *box = nullptr;
};

TEST_F(PaintBoxFixture, StartsAsAWhiteClientFilledCanvasWithThePenTool)
{
    auto *fresh = new TPaintBoxProbe(form);
    EXPECT_EQ(fresh->Parent(), form);
    EXPECT_EQ(fresh->GetAlign(), TAlignLayout::Client);
    EXPECT_EQ(fresh->FuncDraw(), TvdPaintBox::fdPen);
    EXPECT_EQ(fresh->GetThickness(), 1);
    EXPECT_EQ(fresh->GetForegroundColor(), TAlphaColor(0xFF000000));
    EXPECT_EQ(fresh->GetBackgroundColor(), kWhite);
    QCoreApplication::processEvents(); // the form's alignment sizes it: the canvas stays white
    ASSERT_GT(fresh->DrawingBitmap().GetWidth(), 100);
    EXPECT_EQ(fresh->DrawingBitmap().GetWidth(), int(fresh->GetWidth()));
    EXPECT_EQ(fresh->At(fresh->DrawingBitmap().GetWidth() - 1, 5), kWhite);
}

TEST_F(PaintBoxFixture, ARectangleIsPreviewedWhileMovingAndCommittedToPixelsOnRelease)
{
    box->SetFuncDraw(TvdPaintBox::fdRectangle);
    box->SetForegroundColor(kRed);
    box->SetBackgroundColor(kBlue);
    box->SetThickness(2);
    box->Press(10, 10);
    box->Move(30, 30);
    EXPECT_TRUE(box->Drawing());
    EXPECT_EQ(box->At(20, 20), kWhite); // only previewed
    box->Release(60, 50);
    EXPECT_FALSE(box->Drawing());
    EXPECT_EQ(box->At(35, 30), kBlue);  // filled with the background colour
    EXPECT_EQ(box->At(10, 30), kRed);   // outlined with the foreground colour
    EXPECT_EQ(box->At(60, 30), kRed);
    EXPECT_EQ(box->At(100, 80), kWhite);

    // Outline only, and the same with an ellipse.
    box->FillColor(kWhite);
    box->SetNoFill(true);
    box->Drag({{10, 10}, {60, 50}});
    EXPECT_EQ(box->At(35, 30), kWhite);
    EXPECT_EQ(box->At(35, 10), kRed);
    box->SetFuncDraw(TvdPaintBox::fdEllipse);
    box->SetNoFill(false);
    box->Drag({{100, 10}, {180, 90}});
    EXPECT_EQ(box->At(140, 50), kBlue);
    EXPECT_EQ(box->At(102, 12), kWhite); // outside the ellipse, inside its box
}

TEST_F(PaintBoxFixture, ClearToBackgroundCommitsOnReleaseWithoutAPreviewAndTheNoneToolDrawsNothing)
{
    box->SetBackgroundColor(kGreen);
    box->SetFuncDraw(TvdPaintBox::fdFillBgr);
    box->Press(5, 5);
    box->Move(50, 50);
    EXPECT_EQ(box->At(20, 20), kWhite);
    box->Release(5, 5);
    EXPECT_EQ(box->At(20, 20), kGreen);
    EXPECT_EQ(box->At(199, 99), kGreen);

    box->SetFuncDraw(TvdPaintBox::fdNone);
    box->SetForegroundColor(kRed);
    box->Drag({{5, 5}, {50, 50}});
    EXPECT_FALSE(box->Drawing());
    EXPECT_EQ(box->At(20, 20), kGreen);
}

TEST_F(PaintBoxFixture, ThePenAndTheStampLeaveATrailAndLeavingTheBoxCancelsAShape)
{
    box->SetForegroundColor(kRed);
    box->SetThickness(3);
    box->Drag({{10, 10}, {50, 10}, {50, 60}});
    EXPECT_EQ(box->At(30, 10), kRed);
    EXPECT_EQ(box->At(50, 35), kRed);
    EXPECT_EQ(box->At(30, 35), kWhite);

    box->SetFuncDraw(TvdPaintBox::fdBitmapStamp);
    box->Drag({{100, 20}, {140, 20}}); // no stamp: nothing
    EXPECT_EQ(box->At(140, 20), kWhite);
    TBitmap stamp(4, 4);
    stamp.Clear(kGreen);
    box->SetBitmapStamp(&stamp);
    stamp.Clear(kBlue); // the box keeps its own copy
    box->Drag({{100, 50}, {120, 50}, {140, 50}}); // a stamp at every move, none at the press
    for (int x : {120, 140})
        EXPECT_EQ(box->At(x, 50), kGreen) << x;
    EXPECT_EQ(box->At(100, 50), kWhite);
    EXPECT_EQ(box->At(130, 50), kWhite);

    box->SetFuncDraw(TvdPaintBox::fdLine);
    box->Press(10, 80);
    box->Move(150, 80);
    box->MouseLeave();
    EXPECT_FALSE(box->Drawing());
    box->Release(150, 80); // a release after leaving starts and ends a dot at the release point
    EXPECT_EQ(box->At(80, 80), kWhite);
}

TEST_F(PaintBoxFixture, AResizeStretchesTheLastDrawingAndKeepsItsDetailThroughSeveralResizes)
{
    box->SetFuncDraw(TvdPaintBox::fdRectangle);
    box->SetForegroundColor(kRed);
    box->SetBackgroundColor(kRed);
    box->Drag({{0, 0}, {99, 99}}); // the left half red
    box->SetBounds(0, 0, 400, 200);
    EXPECT_EQ(box->DrawingBitmap().GetWidth(), 400);
    EXPECT_EQ(box->At(100, 100), kRed);
    EXPECT_EQ(box->At(300, 100), kWhite); // the white canvas survives too
    box->SetBounds(0, 0, 20, 10);
    box->SetBounds(0, 0, 200, 100); // back from a small size: stretched from the full copy
    EXPECT_EQ(box->At(97, 50), kRed);
    EXPECT_EQ(box->At(102, 50), kWhite);
}

TEST_F(PaintBoxFixture, PicturesGoOutAsJpegOrPngAndComeBackIn)
{
    box->SetFuncDraw(TvdPaintBox::fdRectangle);
    box->SetBackgroundColor(kBlue);
    box->Drag({{0, 0}, {50, 50}});

    TMemoryStream jpeg;
    box->SaveToJPEGStream(&jpeg);
    QByteArray expected;
    QBuffer buffer(&expected);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "JPEG");
    writer.setQuality(93);
    ASSERT_TRUE(writer.write(box->DrawingBitmap().Image().convertToFormat(QImage::Format_RGB32)));
    EXPECT_EQ(jpeg.Data(), expected);

    TMemoryStream png;
    png.Write("xy", 2); // written at the position
    box->SaveToStream(&png);
    box->FillColor(kWhite);
    png.SetPosition(2);
    box->LoadFromStream(&png);
    EXPECT_EQ(box->At(25, 25), kBlue);
    EXPECT_EQ(box->At(150, 25), kWhite);

    TBitmap copy;
    box->SaveToBitmap(&copy);
    EXPECT_EQ(copy.GetWidth(), 200);
    TBitmap none;
    box->SaveToBitmap(&none, 20, 10); // no width yet: left alone
    EXPECT_TRUE(none.IsEmpty());
    TBitmap thumb(1, 1);
    box->SaveToBitmap(&thumb, 20, 10);
    EXPECT_EQ(thumb.GetWidth(), 20);

    TBitmap corner(10, 10);
    corner.Clear(kGreen);
    box->FillColor(kWhite);
    box->LoadFromBitmap(&corner);
    box->StampBitmap(100, 50, &corner);
    box->StampBitmap(0, 0, nullptr);
    EXPECT_EQ(box->At(9, 9), kGreen);
    EXPECT_EQ(box->At(96, 46), kGreen);
    EXPECT_EQ(box->At(94, 50), kWhite);
}

TEST_F(PaintBoxFixture, StampedTextIsWrittenInTheForegroundColourAboveThePoint)
{
    box->SetForegroundColor(kRed);
    TFont font;
    font.SetSize(14);
    box->StampText(100, 60, &font, QStringLiteral("WWW"));
    int red = 0;
    int lowest = 0;
    long sumX = 0;
    const QImage &image = box->DrawingBitmap().Image();
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (box->At(x, y) == kRed) {
                ++red;
                lowest = std::max(lowest, y);
                sumX += x;
            }
    ASSERT_GT(red, 10);
    EXPECT_NEAR(double(sumX) / red, 75, 6); // the box is centred on (x - 25, y - 20)
    EXPECT_LT(lowest, 60);
    box->StampText(100, 60, nullptr, QString()); // nothing to write
}

} // namespace
