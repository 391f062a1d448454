// Colour, bitmap and float animations, triggers and the shadow effect.

#include "FMX.Ani.h"
#include "FMX.Effects.h"
#include "FMX.Objects.h"
#include "FmxInput.h"

#include <QGraphicsEffect>
#include <QGraphicsItem>
#include <gtest/gtest.h>

namespace {

// Runs with real timing: only a duration of 0 may finish inside Start.
struct RealTime {
    // The switch is shared by all animations. The destructor turns it back on because the other
    // tests here read the end value straight after Start, with no event loop to run the animation.
    RealTime() { TAnimation::SetFinishAtOnce(false); }
    ~RealTime() { TAnimation::SetFinishAtOnce(true); }
};

TEST(Animation, ADurationOfZeroAppliesTheStopValueAtOnceAndFinishes)
{
    // With the switch off, the finished state below can only come from the duration of 0.
    RealTime realTime;
    TRectangle rect;
    TEventLog log;
    auto *ani = new TFloatAnimation(&rect);
    ani->SetName("Slide");
    ani->SetParent(&rect);
    // The path goes through the sub-object: the value ends up in X of the rectangle's Position.
    ani->SetPropertyName("Position.X");
    ani->SetStartValue(0);
    ani->SetStopValue(42);
    ani->SetDuration(0);
    ani->SetOnFinish(log.OnFinish());
    ani->Start();
    EXPECT_FALSE(ani->GetRunning());
    EXPECT_FLOAT_EQ(rect.Position()->GetX(), 42);
    EXPECT_EQ(log.lines, QStringList({"finish:Slide"}));

    // The static helper takes the same kind of path and needs no animation object from the caller.
    TAnimator::AnimateColor(&rect, "Fill.Color", TAlphaColors::Red, 0);
    EXPECT_EQ(rect.Fill()->GetColor(), TAlphaColors::Red) << "the colour animator with duration 0";
}

TEST(Animation, AColorAnimationMovesEachChannelAndAcceptsAPath)
{
    // Each channel, alpha included, is interpolated alone and rounded: alpha between 255 and 128
    // gives 191.5, so C0; red between 0 and 255 gives 127.5, so 80; green between 0 and 100 gives
    // 50, so 32 in hex.
    EXPECT_EQ(TColorAnimation::Interpolate(TAlphaColor(0xFF000000), TAlphaColor(0x80FF6400), 0.5),
              TAlphaColor(0xC0803200));
    TRectangle rect;
    auto *ani = new TColorAnimation(&rect);
    ani->SetParent(&rect);
    ani->SetPropertyName("Stroke.Color");
    ani->SetStartValue(TAlphaColors::White);
    ani->SetStopValue(TAlphaColors::Blue);
    ani->Start();
    EXPECT_EQ(rect.Stroke()->GetColor(), TAlphaColors::Blue);
}

TEST(Animation, ABitmapListAnimationShowsTheFramesOfItsStrip)
{
    // Six 2x2 frames in two rows of three, frame n filled with grey level 10 n.
    TBitmap strip(6, 4);
    // Frame n starts at column (n % 3) * 2 and row (n / 3) * 2, so frame 4 starts at (2, 2). Its
    // level 10 n goes into the red byte, which makes the frames tell apart by one pixel.
    for (int n = 0; n < 6; ++n)
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 2; ++x)
                strip.SetPixel((n % 3) * 2 + x, (n / 3) * 2 + y, TAlphaColor(0xFF000000 | (10u * n) << 16));
    TRectangle rect;
    rect.Fill()->SetKind(TBrushKind::Bitmap);
    auto *ani = new TBitmapListAnimation(&rect);
    ani->SetParent(&rect);
    ani->SetPropertyName("Fill.Bitmap.Bitmap");
    ani->SetAnimationBitmap(&strip);
    ani->SetAnimationCount(6);
    ani->SetAnimationRowCount(2);
    EXPECT_EQ(ani->FrameAt(0), 0);
    EXPECT_EQ(ani->FrameAt(0.5), 3);
    // Time 0.5 gives 6 * 0.5 = 3, but time 1 would give 6, one past the end, and so stays on frame
    // 5.
    EXPECT_EQ(ani->FrameAt(1), 5);
    ani->Start();
    // The target holds one frame, not the strip: 6 frames in 2 rows are 3 columns, and 6 / 3 = 2
    // pixels wide. The last frame has level 50, which is 32 in hex.
    const TBitmap *shown = rect.Fill()->Bitmap()->Bitmap();
    ASSERT_EQ(shown->GetWidth(), 2);
    EXPECT_EQ(shown->GetPixel(1, 1), TAlphaColor(0xFF320000)) << "the last frame";
}

TEST(Animation, ABitmapAnimationBlendsIntoTheStopPicture)
{
    TImage image;
    TBitmap black(4, 4), white(4, 4);
    black.Clear(TAlphaColors::Black);
    white.Clear(TAlphaColors::White);
    auto *ani = new TBitmapAnimation(&image);
    ani->SetParent(&image);
    ani->SetPropertyName("Bitmap");
    ani->SetStartValue(&black);
    ani->SetStopValue(&white);
    // The animation ends inside Start, so the picture is wholly the stop bitmap with no black left
    // in it.
    ani->Start();
    EXPECT_EQ(image.Bitmap()->GetPixel(2, 2), TAlphaColors::White);
}

TEST(Animation, TriggersStartOnTheStateTheyNameAndTheInverseRunsBack)
{
    TForm form;
    form.SetClientSize(200, 200);
    auto *rect = new TRectangle(&form);
    rect->SetBounds(0, 0, 100, 100);
    rect->SetParent(&form);
    auto *grow = new TFloatAnimation(&form);
    // The form owns the animation, but the rectangle is its parent, and it is the rectangle's
    // pressed state that the triggers follow.
    grow->SetParent(rect);
    grow->SetPropertyName("Opacity");
    grow->SetStartValue(1);
    grow->SetStopValue(0.5f);
    grow->SetTrigger("IsPressed=true");
    grow->SetTriggerInverse("IsPressed=false");
    form.Show();
    // The point lies inside the rectangle, so the press reaches it and starts the run from 1 to
    // 0.5; the release starts the same animation backwards, which ends at the start value.
    SendMouse(form, QEvent::MouseButtonPress, {50, 50});
    EXPECT_FLOAT_EQ(rect->GetOpacity(), 0.5f);
    SendMouse(form, QEvent::MouseButtonRelease, {50, 50});
    EXPECT_FLOAT_EQ(rect->GetOpacity(), 1);
}

TEST(Effects, AShadowEffectDrawsUnderItsParentWhileEnabled)
{
    TForm form;
    form.SetClientSize(100, 100);
    form.Fill()->SetKind(TBrushKind::Solid);
    form.Fill()->SetColor(TAlphaColors::White);
    auto *rect = new TRectangle(&form);
    rect->SetBounds(20, 20, 40, 40);
    rect->Stroke()->SetKind(TBrushKind::None);
    rect->SetParent(&form);
    auto *shadow = new TShadowEffect(&form);
    // Direction 90 points down, so with distance 10 the shadow of the rectangle at y 20 to 60
    // reaches to 70. The sampled point (40, 66) lies in that strip. Softness 0 and no stroke keep
    // the edges sharp.
    shadow->SetDirection(90);
    shadow->SetDistance(10);
    shadow->SetSoftness(0);
    shadow->SetOpacity(1);
    shadow->SetParent(rect);
    // The shadow is carried by the Qt item of the parent, and giving the effect a parent is what
    // attaches it.
    ASSERT_NE(rect->Item()->graphicsEffect(), nullptr);
    EXPECT_LT(form.MakeScreenshot().pixelColor(40, 66).lightness(), 200) << "below the rectangle";
    shadow->SetEnabled(false);
    EXPECT_EQ(rect->Item()->graphicsEffect(), nullptr);
    EXPECT_EQ(form.MakeScreenshot().pixelColor(40, 66), QColor(Qt::white));
    // Enabled again first, so that the missing effect after the free is not left over from the
    // disabling above.
    shadow->SetEnabled(true);
    TObject::Free(shadow);
    EXPECT_EQ(rect->Item()->graphicsEffect(), nullptr) << "freeing the effect takes it away";
}

} // namespace
