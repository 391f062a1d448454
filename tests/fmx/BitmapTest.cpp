// Bitmaps (files, streams, pixels, thumbnails), the canvas, path data, gradients and bitmap fills.

#include "FMX.Graphics.h"
#include "FMX.MultiResBitmap.h"
#include "FMX.Objects.h"
#include "System.Classes.Streams.h"
#include "FmxInput.h"

#include <QBuffer>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// A 3x2 picture whose pixels all differ, with one half transparent pixel.
std::unique_ptr<TBitmap> Sample()
{
    // Pixel i goes to column i % 3 and row i / 3, so the half transparent one is at (2, 1). The
    // caller owns the bitmap.
    auto b = std::make_unique<TBitmap>(3, 2);
    const std::uint32_t pixels[] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF, 0xFF000000, 0x80FF8000};
    for (int i = 0; i < 6; ++i)
        b->SetPixel(i % 3, i / 3, TAlphaColor(pixels[i]));
    return b;
}

// The sizes are asserted first, because a smaller second bitmap would read as 0 outside its area.
// A failed assertion leaves only this helper, and the calling test goes on. Alpha must match
// exactly, while colours may differ by 2.
void ExpectSamePixels(const TBitmap &a, const TBitmap &b)
{
    ASSERT_EQ(a.GetWidth(), b.GetWidth());
    ASSERT_EQ(a.GetHeight(), b.GetHeight());
    for (int y = 0; y < a.GetHeight(); ++y)
        for (int x = 0; x < a.GetWidth(); ++x) {
            const TAlphaColor p = a.GetPixel(x, y), q = b.GetPixel(x, y);
            EXPECT_EQ(p.A(), q.A()) << x << "," << y;
            EXPECT_NEAR(p.R(), q.R(), 2) << x << "," << y; // premultiplied storage rounds
            EXPECT_NEAR(p.G(), q.G(), 2) << x << "," << y;
            EXPECT_NEAR(p.B(), q.B(), 2) << x << "," << y;
        }
}

TEST(Bitmap, SavedAndLoadedBackItKeepsItsPixels)
{
    const std::unique_ptr<TBitmap> sample = Sample();
    const TBitmap &original = *sample;
    QTemporaryDir dir;
    // The name without an extension checks that a format is still chosen on saving and recognised
    // from the contents on loading.
    for (const char *name : {"picture.png", "picture.bmp", "no-extension"}) {
        const QString file = dir.filePath(name);
        original.SaveToFile(file);
        TBitmap loaded;
        loaded.LoadFromFile(file);
        if (QString(name) == "picture.bmp") { // no alpha channel in this format
            EXPECT_EQ(loaded.GetPixel(1, 0), TAlphaColor(0xFF00FF00));
            continue;
        }
        ExpectSamePixels(loaded, original);
    }
    QBuffer stream;
    stream.open(QIODevice::ReadWrite);
    original.SaveToStream(stream);
    // Writing left the position at the end, where there would be nothing to read.
    stream.seek(0);
    TBitmap fromStream;
    fromStream.LoadFromStream(stream);
    ExpectSamePixels(fromStream, original);
}

TEST(Bitmap, ErrorsPixelsSizesAndThumbnails)
{
    TBitmap b;
    // A new bitmap has no size, which is also why saving it is refused below.
    EXPECT_TRUE(b.IsEmpty());
    EXPECT_THROW(b.LoadFromFile("/nonexistent/picture.png"), EBitmapLoadingFailed);
    EXPECT_THROW(b.SaveToFile(QDir::tempPath() + "/empty.png"), EBitmapSavingFailed) << "nothing to save";
    QTemporaryDir dir;
    // A file that exists but holds no picture must give the same error as a missing one, although
    // its name ends in png.
    QFile junk(dir.filePath("junk.png"));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("not a picture");
    junk.close();
    EXPECT_THROW(b.LoadFromFile(junk.fileName()), EBitmapLoadingFailed);

    b.SetSize(40, 20);
    EXPECT_EQ(b.GetPixel(0, 0), TAlphaColors::Null) << "a new size is transparent";
    b.Clear(TAlphaColors::Red);
    EXPECT_EQ(b.GetPixel(39, 19), TAlphaColors::Red);
    EXPECT_EQ(b.GetPixel(40, 0), TAlphaColors::Null) << "outside reads 0";
    b.SetPixel(-1, 0, TAlphaColors::Blue); // outside writes nothing
    // The caller owns the thumbnail. The scale is the smaller of 10 / 40 and 10 / 20, so 40 x 20
    // becomes 10 x 5 and doesn't fill the requested square.
    std::unique_ptr<TBitmap> thumb(b.CreateThumbnail(10, 10));
    EXPECT_EQ(thumb->GetWidth(), 10);
    EXPECT_EQ(thumb->GetHeight(), 5) << "proportions kept";
    EXPECT_EQ(thumb->GetPixel(5, 2), TAlphaColors::Red);

    TBitmap copy;
    copy.Assign(&b);
    EXPECT_EQ(copy.GetWidth(), 40);
    // Changing the source after the assignment shows whether the pixels are shared.
    b.Clear(TAlphaColors::Blue);
    EXPECT_EQ(copy.GetPixel(0, 0), TAlphaColors::Red) << "an assigned copy is its own";
    // A brush is not something a bitmap can take its contents from, and Assign reports that
    // instead of leaving the target quietly unchanged.
    const TBrush notAPicture(TBrushKind::Solid, {});
    EXPECT_THROW(copy.Assign(&notAPicture), EConvertError);
}

TEST(Canvas, ADrawingCommittedToABitmapHasTheExpectedPixels)
{
    TBitmap b(60, 40);
    int changes = 0;
    // Counts the notifications, to show that a whole scene counts as one change however much is
    // drawn in it.
    b.SetOnChange([&] { ++changes; });
    TCanvas *c = b.Canvas();
    c->DrawLine(TPointF(0, 0), TPointF(10, 10), 1); // no scene: nothing
    ASSERT_TRUE(c->BeginScene());
    c->Clear(TAlphaColors::White);
    c->Fill()->SetColor(TAlphaColors::Red);
    c->FillRect(TRectF(0, 0, 20, 20), 0, 0, {}, 1);
    c->Fill()->SetColor(TAlphaColors::Blue);
    c->FillEllipse(TRectF(30, 0, 50, 20), 1);
    c->Stroke()->SetColor(TAlphaColors::Black);
    c->Stroke()->SetThickness(2);
    // With thickness 2 the line covers y from 29 to 31, so row 30 is fully black rather than
    // blended.
    c->DrawLine(TPointF(0, 30), TPointF(60, 30), 1);
    c->Fill()->SetColor(TAlphaColors::Lime);
    c->FillRect(TRectF(0, 32, 60, 40), 0, 0, {}, 0.5f);
    EXPECT_EQ(changes, 0) << "nothing is committed inside the scene";
    c->EndScene();
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(b.GetPixel(10, 10), TAlphaColors::Red);
    EXPECT_EQ(b.GetPixel(40, 10), TAlphaColors::Blue) << "the ellipse's centre";
    // The ellipse has its centre at (40, 10) and radius 10. The middle of this pixel is 8.5 away
    // on both axes, about 12 in all, so it is outside although inside the bounding rectangle.
    EXPECT_EQ(b.GetPixel(31, 1), TAlphaColors::White) << "outside the ellipse";
    EXPECT_EQ(b.GetPixel(25, 10), TAlphaColors::White);
    EXPECT_EQ(b.GetPixel(30, 30), TAlphaColors::Black) << "the line";
    // Lime at half opacity over white keeps green at 255 and halves red to about 128.
    const TAlphaColor half = b.GetPixel(30, 36);
    EXPECT_NEAR(half.G(), 255, 1);
    EXPECT_NEAR(half.R(), 128, 2) << "opacity 0.5 over white";

    // Arcs count clockwise from three o'clock: a quarter from 0 covers the lower right.
    ASSERT_TRUE(c->BeginScene());
    c->Clear(TAlphaColors::White);
    c->Fill()->SetColor(TAlphaColors::Blue);
    // The centre is (30, 20) and both radii are 15. The two sampled points are each 6 across and 6
    // down or up from the centre, so only the direction of the sweep tells them apart.
    c->FillArc(TPointF(30, 20), TPointF(15, 15), 0, 90, 1);
    c->EndScene();
    EXPECT_EQ(b.GetPixel(36, 26), TAlphaColors::Blue);
    EXPECT_EQ(b.GetPixel(36, 14), TAlphaColors::White);
}

TEST(Canvas, APaintBoxDrawsThroughItsCanvasInOnPaint)
{
    // Declared before the form, so it outlives the paint box that calls it through the bound
    // event.
    struct Painter {
        void Paint(TObject *, TCanvas *canvas, const TRectF &bounds)
        {
            canvas->Fill()->SetColor(TAlphaColors::Navy);
            canvas->FillRect(bounds, 0, 0, {}, 1);
        }
    } painter;
    TForm form;
    form.SetClientSize(100, 100);
    auto *box = new TPaintBox(&form);
    box->SetBounds(10, 10, 30, 30);
    box->SetOnPaint(TPaintEvent::Bind<&Painter::Paint>(&painter));
    box->SetParent(&form);
    EXPECT_EQ(form.MakeScreenshot().pixelColor(20, 20), AlphaColorToQColor(TAlphaColors::Navy));
    // The event has returned by now, so the box no longer has a canvas of a running paint to hand
    // out.
    EXPECT_EQ(box->Canvas(), form.Canvas()) << "outside a paint, the form's canvas";

    // Drawing outside a paint event must last: the screenshot taken after EndScene still shows it.
    // The rectangle lies away from the paint box, which would otherwise paint over it.
    TCanvas *canvas = form.Canvas();
    ASSERT_TRUE(canvas->BeginScene());
    canvas->Fill()->SetColor(TAlphaColors::Orange);
    canvas->FillRect(TRectF(60, 60, 90, 90), 0, 0, {}, 1);
    canvas->EndScene();
    EXPECT_EQ(form.MakeScreenshot().pixelColor(70, 70), AlphaColorToQColor(TAlphaColors::Orange));
}

TEST(PathData, SvgTextIsReadWrittenAndRefusedWhenBroken)
{
    TPathData data;
    data.SetData("M10,10 L 50,10 l0,40 H10 z");
    // Capital letters are absolute and small ones relative: l0,40 goes from (50, 10) to (50, 50),
    // and H10 returns to x = 10. TRectF takes left, top, right and bottom.
    EXPECT_EQ(data.GetBounds(), TRectF(10, 10, 50, 50));
    // Covers the curve commands, with T taking its control point by reflecting the one of Q.
    data.SetData("M0 0 C 0 10 10 10 10 0 Q15 5 20 0 T 30 0 A 5 5 0 0 1 40 0");
    EXPECT_NEAR(data.GetBounds().Right, 40, 0.01);
    // At the middle of the cubic both control points at y = 10 weigh 3/8 each, so y is 0.75 * 10 =
    // 7.5. The bounds follow the curve and not its control points, which would give 10.
    EXPECT_NEAR(data.GetBounds().Bottom, 7.5, 0.01) << "the cubic's bulge";
    // The arc spans 30 to 40 with radius 5, a half circle, so its top is at -5. The tolerance is
    // wider here than for the other edges.
    EXPECT_NEAR(data.GetBounds().Top, -5, 0.2) << "the arc bulges up to its radius";
    const QString text = data.GetData();
    TPathData again;
    again.SetData(text);
    EXPECT_EQ(again.GetBounds(), data.GetBounds()) << "written text reads back";
    // The first text stops after half a coordinate pair, the second has numbers before a command.
    // Both are refused as a whole, so the figure set earlier must still be there afterwards.
    EXPECT_THROW(data.SetData("M 0 0 L 5"), EArgumentException);
    EXPECT_THROW(data.SetData("10 10"), EArgumentException);
    EXPECT_NEAR(data.GetBounds().Right, 40, 0.01) << "a refused text leaves the figure";
}

TEST(Fills, GradientsAndBitmapFillsCoverTheirShapes)
{
    TForm form;
    form.SetClientSize(200, 100);
    auto *gradient = new TRectangle(&form);
    gradient->SetBounds(0, 0, 100, 100);
    gradient->Stroke()->SetKind(TBrushKind::None);
    gradient->Fill()->SetKind(TBrushKind::Gradient);
    gradient->Fill()->Gradient()->SetColor(TAlphaColors::Black);
    gradient->Fill()->Gradient()->SetColor1(TAlphaColors::White);
    // Gradient positions are fractions of the shape, so 0 to 1 is its full width whatever its size
    // in pixels.
    gradient->Fill()->Gradient()->StartPosition()->SetPoint({0, 0.5});
    gradient->Fill()->Gradient()->StopPosition()->SetPoint({1, 0.5}); // left to right
    gradient->SetParent(&form);

    TBitmap tile(10, 10);
    tile.Clear(TAlphaColors::Red);
    // The left half of the tile is blue and the right half red, which lets one pixel show both the
    // offset and the scale of the fill.
    tile.ClearRect(TRectF(0, 0, 5, 10), TAlphaColors::Blue);
    auto *tiled = new TRectangle(&form);
    tiled->SetBounds(100, 0, 100, 100);
    tiled->Stroke()->SetKind(TBrushKind::None);
    tiled->Fill()->SetKind(TBrushKind::Bitmap);
    tiled->Fill()->Bitmap()->SetBitmap(&tile);
    tiled->SetParent(&form);

    QImage image = form.MakeScreenshot();
    EXPECT_LT(image.pixelColor(5, 50).lightness(), 30);
    EXPECT_GT(image.pixelColor(95, 50).lightness(), 225);
    // The tile repeats each 10 pixels from x = 100: 112 and 192 are 2 pixels into a tile and so
    // blue, 117 is 7 pixels in and so red.
    EXPECT_EQ(image.pixelColor(112, 50), QColor(Qt::blue)) << "tiled from the shape's corner";
    EXPECT_EQ(image.pixelColor(117, 50), QColor(Qt::red));
    EXPECT_EQ(image.pixelColor(192, 50), QColor(Qt::blue));

    tiled->Fill()->Bitmap()->SetWrapMode(TWrapMode::TileOriginal);
    image = form.MakeScreenshot();
    // One tile covers x 100 to 110 and y 0 to 10; the form shows through on the rest.
    EXPECT_EQ(image.pixelColor(102, 2), QColor(Qt::blue));
    EXPECT_EQ(image.pixelColor(150, 50), QColor(Qt::white)) << "drawn once";
    tiled->Fill()->Bitmap()->SetWrapMode(TWrapMode::TileStretch);
    image = form.MakeScreenshot();
    // The tile's 10 pixels now span 100, so the change from blue to red moves to x = 150.
    EXPECT_EQ(image.pixelColor(140, 50), QColor(Qt::blue)) << "stretched over the whole shape";
    EXPECT_EQ(image.pixelColor(160, 50), QColor(Qt::red));
}

TEST(Bitmap, StreamObjectsCarryThePictureFromTheirPosition)
{
    const std::unique_ptr<TBitmap> sample = Sample();
    TMemoryStream stream;
    // Four bytes in front make sure that saving and loading work from the current position and not
    // from the start.
    stream.Write("head", 4);
    sample->SaveToStream(&stream);
    EXPECT_EQ(stream.GetPosition(), stream.GetSize());
    EXPECT_EQ(stream.Data().mid(4, 4), QByteArray("\x89PNG", 4)) << "written as PNG after what was there";
    // Past the four bytes, where the picture begins; loading then has to read up to the end of the
    // stream.
    stream.SetPosition(4);
    TBitmap loaded;
    loaded.LoadFromStream(&stream);
    ExpectSamePixels(loaded, *sample);
    EXPECT_EQ(stream.GetPosition(), stream.GetSize());

    // Any format the layer reads.
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    // JPEG is lossy, so only the width is compared after loading.
    sample->SaveToStream(buffer, "JPEG");
    TMemoryStream jpegStream;
    jpegStream.SetData(jpeg);
    TBitmap fromJpeg;
    fromJpeg.LoadFromStream(&jpegStream);
    EXPECT_EQ(fromJpeg.GetWidth(), 3);

    // A stream without a picture, or none at all: the loading (saving) error, nothing moved.
    TMemoryStream junk;
    junk.SetData(QByteArray("not a picture"));
    // A position other than 0 shows that a failed load puts it back rather than rewinding. The
    // bitmap must also keep the picture it had.
    junk.SetPosition(2);
    EXPECT_THROW(loaded.LoadFromStream(&junk), EBitmapLoadingFailed);
    EXPECT_EQ(junk.GetPosition(), 2);
    ExpectSamePixels(loaded, *sample);
    EXPECT_THROW(loaded.LoadFromStream(static_cast<TStream *>(nullptr)), EBitmapLoadingFailed);
    EXPECT_THROW(loaded.SaveToStream(static_cast<TStream *>(nullptr)), EBitmapSavingFailed);
    // An empty bitmap can't be saved to a valid stream either.
    EXPECT_THROW(TBitmap().SaveToStream(&junk), EBitmapSavingFailed);
}

// Which points of a 40 x 40 black rectangle with radii 10 are filled, for each corner type: the
// top left corner's own area tells the shapes apart; the middle is always filled.
TEST(Rectangle, EachCornerTypeDrawsItsShape)
{
    struct TCase {
        TCornerType Type;
        QPoint At;
        bool Filled;
    };
    // Points are taken at pixel middles near the corner. Round keeps what is within 10 of (10,
    // 10): (1, 1) is about 12 away, (4, 4) about 7.8. Bevel cuts where x + y is below 10: 9 is
    // out, 15 is in. InnerRound cuts a circle of radius 10 around the corner itself: (6, 6) is 9.2
    // away, (9, 9) is 13.4. InnerLine cuts a 10 x 10 square, so a point is filled once one
    // coordinate passes 10.
    const TCase cases[] = {
        {TCornerType::Round, {1, 1}, false},      {TCornerType::Round, {4, 4}, true},
        {TCornerType::Bevel, {4, 4}, false},      {TCornerType::Bevel, {7, 7}, true},
        {TCornerType::InnerRound, {6, 6}, false}, {TCornerType::InnerRound, {9, 9}, true},
        {TCornerType::InnerLine, {8, 8}, false},  {TCornerType::InnerLine, {13, 2}, true},
        {TCornerType::InnerLine, {2, 13}, true},  {TCornerType::Round, {20, 20}, true},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(int(c.Type));
        SCOPED_TRACE(testing::Message() << c.At.x() << "," << c.At.y());
        TRectangle r;
        r.SetBounds(0, 0, 40, 40);
        r.Fill()->SetColor(TAlphaColors::Black);
        r.Stroke()->SetKind(TBrushKind::None);
        r.SetXRadius(10);
        r.SetYRadius(10);
        r.SetCornerType(c.Type);
        std::unique_ptr<TBitmap> shot(r.MakeScreenshot());
        // Edges may be smoothed, so a pixel counts as filled from a high alpha on and not just at
        // 255.
        const int alpha = shot->GetPixel(c.At.x(), c.At.y()).A();
        EXPECT_EQ(alpha > 200, c.Filled) << alpha;
        // The same point in a corner left out of Corners is always filled (a square corner).
        r.SetCorners(TCorner::BottomRight);
        shot.reset(r.MakeScreenshot());
        EXPECT_GT(shot->GetPixel(c.At.x(), c.At.y()).A(), 200);
    }
}

// A 30 x 10 picture in three bands (red, then a middle half green half yellow, then blue) drawn
// 100 wide: with margins of 10 at the sides the bands at the sides keep their width and the
// middle stretches, or repeats with Tile.
TEST(MultiResBitmap, AnImageWithMarginsKeepsItsEdgesAndStretchesOrTilesItsMiddle)
{
    TBitmap picture(30, 10);
    for (int x = 0; x < 30; ++x)
        for (int y = 0; y < 10; ++y)
            picture.SetPixel(x, y, x < 10 ? TAlphaColors::Red : x < 15 ? TAlphaColors::Lime
                                   : x < 20 ? TAlphaColors::Yellow : TAlphaColors::Blue);
    TImage image;
    image.SetBounds(0, 0, 100, 10);
    image.SetWrapMode(TImageWrapMode::Stretch);
    image.SetBitmap(&picture);
    // Draws the image anew for each call, so the colour reflects the margins and mode set just
    // before. Row 5 is the middle of the height.
    auto colourAt = [&](int x) {
        std::unique_ptr<TBitmap> shot(image.MakeScreenshot());
        return shot->GetPixel(x, 5);
    };
    // Scaled by 100 / 30, x = 20 falls on picture column 6, still in the red band that ends at 10.
    EXPECT_EQ(colourAt(20), TAlphaColors::Red) << "without margins the whole picture stretches";
    image.BitmapMargins()->SetLeft(10);
    image.BitmapMargins()->SetRight(10);
    EXPECT_EQ(image.GetMarginWrapMode(), TImageWrapMode::Stretch);
    struct TCase {
        TImageWrapMode Mode;
        int X;
        TAlphaColor Colour;
    };
    // The side bands take 10 each and leave 80 for the middle. Stretch enlarges its 10 columns
    // eightfold, so green runs to x = 50 and yellow to 90. Tile repeats them from x = 10, so 22 is
    // column 2 of a copy and 27 is column 7. Original keeps the picture 30 wide, with blue at 20
    // to 30 and nothing at 50.
    const TCase cases[] = {
        {TImageWrapMode::Stretch, 5, TAlphaColors::Red},     {TImageWrapMode::Stretch, 20, TAlphaColors::Lime},
        {TImageWrapMode::Stretch, 60, TAlphaColors::Yellow}, {TImageWrapMode::Stretch, 95, TAlphaColors::Blue},
        {TImageWrapMode::Tile, 22, TAlphaColors::Lime},      {TImageWrapMode::Tile, 27, TAlphaColors::Yellow},
        {TImageWrapMode::Tile, 95, TAlphaColors::Blue},      {TImageWrapMode::Original, 25, TAlphaColors::Blue},
        {TImageWrapMode::Original, 50, TAlphaColors::Null},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(int(c.Mode));
        image.SetMarginWrapMode(c.Mode);
        EXPECT_EQ(colourAt(c.X), c.Colour) << c.X;
    }
}

TEST(MultiResBitmap, AnImageDrawsItsBitmapAsItsWrapModeSays)
{
    TImage image;
    image.SetBounds(0, 0, 100, 50);
    TBitmap square(20, 20);
    square.Clear(TAlphaColors::Red);
    image.SetBitmap(&square);
    // Setting a single bitmap fills one entry of the multi-resolution list, the one found for
    // scale 1.
    EXPECT_EQ(image.MultiResBitmap()->Count(), 1);
    EXPECT_EQ(image.MultiResBitmap()->ItemByScale(1)->Bitmap()->GetWidth(), 20);
    const QRectF bounds(0, 0, 100, 50);
    // Fit enlarges by min(100 / 20, 50 / 20) = 2.5 to 50 x 50 and centres it, so x = (100 - 50) /
    // 2 = 25.
    EXPECT_EQ(TImage::PlaceImage(TImageWrapMode::Fit, {20, 20}, bounds), QRectF(25, 0, 50, 50));
    // Place doesn't enlarge: a small picture is just centred. The 200 wide one below is halved to
    // 100 x 10 to fit, and then centred at y = 20.
    EXPECT_EQ(TImage::PlaceImage(TImageWrapMode::Place, {20, 20}, bounds), QRectF(40, 15, 20, 20));
    EXPECT_EQ(TImage::PlaceImage(TImageWrapMode::Place, {200, 20}, bounds), QRectF(0, 20, 100, 10));
    EXPECT_EQ(TImage::PlaceImage(TImageWrapMode::Stretch, {20, 20}, bounds), bounds);
    EXPECT_EQ(TImage::PlaceImage(TImageWrapMode::Original, {20, 20}, bounds), QRectF(0, 0, 20, 20));
    // No wrap mode was set, so this also checks that the default is Fit: the square covers x 25 to
    // 75, and x = 10 stays transparent.
    std::unique_ptr<TBitmap> shot(image.MakeScreenshot());
    EXPECT_EQ(shot->GetPixel(50, 25), TAlphaColors::Red);
    EXPECT_EQ(shot->GetPixel(10, 25), TAlphaColors::Null) << "fitted and centred";
}

} // namespace
