// Aligned controls a script adds to a form already shown: the form lays them out once for the
// whole batch, not once for each (the passes are counted, not timed), and they stand where the
// alignment puts them after a turn of the event loop, before the window paints, with nothing
// read by the script. A container freed or a handler raising while its layout waits harms
// nothing else.

#include "CollectedRuns.h"

#include "FMX.Controls.h"
#include "FMX.Forms.h"

#include <QCoreApplication>
#include <QGraphicsItem>

namespace {

using ShownFormLayout = CollectedRuns;

// A shown form with a 300 x 200 box at (0, 60); count controls go into the box in turn: one
// alTop 1/64 high, one alLeft 1/64 wide, one alClient. The box's number is shown first.
QString AddToAShownForm(int count, const QString &after = QString())
{
    return QStringLiteral("var F, Box, C, I;\n"
                          "begin\n"
                          "  F := TForm.Create(nil);\n"
                          "  F.Width := 400;\n"
                          "  F.Height := 400;\n"
                          "  F.Show;\n"
                          "  Box := TRectangle.Create(F);\n"
                          "  Box.Parent := F;\n"
                          "  Box.SetBounds(0, 60, 300, 200);\n"
                          "  ShowMessage(IntToStr(Box));\n"
                          "  for I := 0 to %1 - 1 do\n"
                          "  begin\n"
                          "    C := TRectangle.Create(F);\n"
                          "    C.Parent := Box;\n"
                          "    if I mod 3 = 0 then\n"
                          "    begin\n"
                          "      C.Align := alTop;\n"
                          "      C.Height := 1 / 64;\n"
                          "    end\n"
                          "    else if I mod 3 = 1 then\n"
                          "    begin\n"
                          "      C.Align := alLeft;\n"
                          "      C.Width := 1 / 64;\n"
                          "    end\n"
                          "    else\n"
                          "      C.Align := alClient;\n"
                          "  end;\n"
                          "%2"
                          "end.")
        .arg(count)
        .arg(after);
}

// Where the alignment puts child i of count in the box.
QRectF Expected(int i, int count)
{
    const double tops = (count + 2) / 3, lefts = (count + 1) / 3;
    const double top = tops / 64, left = lefts / 64;
    switch (i % 3) {
    case 0: return QRectF(0, (i / 3) / 64.0, 300, 1 / 64.0);
    case 1: return QRectF((i / 3) / 64.0, top, 1 / 64.0, 200 - top);
    default: return QRectF(left, top, 300 - left, 200 - top);
    }
}

TEST_F(ShownFormLayout, TenThousandAlignedControlsAreLaidOutOnceAndInPlaceBeforeThePaint)
{
    constexpr int kCount = 9999;
    const std::uint64_t before = TFmxObject::ChildrenAligned();
    const QStringList shown = Run(AddToAShownForm(kCount));
    // Laid out on each add (and on each change of alignment or size), the box's passes would
    // go through some 3 x 9,999^2 / 2 children.
    EXPECT_LT(TFmxObject::ChildrenAligned() - before, 10u * kCount);
    ASSERT_EQ(shown.size(), 1) << shown.join('\n').toStdString();
    auto *box = host.Shown<TControl>(0);
    ASSERT_NE(box, nullptr);
    ASSERT_EQ(box->ChildrenCount(), kCount);

    // The turn of the event loop that comes before the paint lays them out; nothing was read.
    QCoreApplication::processEvents();
    int wrong = 0;
    QString first;
    for (int i = 0; i < kCount; ++i) {
        const auto *c = qobject_cast<const TControl *>(box->ChildList()[std::size_t(i)]);
        const QRectF r = c->BoundsRect();
        if (r != Expected(i, kCount) && wrong++ == 0)
            first = QStringLiteral("child %1 at %2,%3 %4x%5").arg(i).arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
    }
    EXPECT_EQ(wrong, 0) << first.toStdString();
    // And the window's items stand there too.
    const auto *last = qobject_cast<const TControl *>(box->ChildList().back());
    EXPECT_EQ(last->Item()->pos(), Expected(kCount - 1, kCount).topLeft());
}

TEST_F(ShownFormLayout, AContainerFreedOrAHandlerRaisingWhileItsLayoutWaitsHarmsNothingElse)
{
    // The box goes with its layout waiting; the next turn of the event loop runs what is left.
    EXPECT_EQ(Run(AddToAShownForm(300, "  Box.Free;\n  ShowMessage('freed');\n")).value(1), "freed");
    QCoreApplication::processEvents();

    // A client control's OnResize raises during the waiting pass: the error is the pass's, and
    // the other children are placed all the same.
    QStringList errors;
    SetEventExceptionHandler([&](const std::exception_ptr &error) {
        try {
            std::rethrow_exception(error);
        } catch (const std::exception &e) {
            errors << QString::fromUtf8(e.what());
        }
    });
    const QStringList shown = Run(QStringLiteral("procedure Raises(Sender: TObject);\n"
                                                 "begin\n"
                                                 "  Raise('resized');\n"
                                                 "end;\n\n") +
                                  AddToAShownForm(30, "  C.OnResize := 'Raises';\n"));
    ASSERT_EQ(shown.size(), 1) << shown.join('\n').toStdString();
    auto *box = host.Shown<TControl>(0);
    ASSERT_NE(box, nullptr) << shown.join('\n').toStdString();
    QCoreApplication::processEvents();
    SetEventExceptionHandler(nullptr);
    EXPECT_EQ(errors.size(), 1) << errors.join('\n').toStdString();
    EXPECT_TRUE(errors.value(0).contains("resized")) << errors.join('\n').toStdString();
    for (int i = 0; i < 30; i += 3)
        EXPECT_EQ(qobject_cast<const TControl *>(box->ChildList()[std::size_t(i)])->BoundsRect(), Expected(i, 30))
            << "child " << i;
}

} // namespace
