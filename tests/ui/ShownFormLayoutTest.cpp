// Aligned controls a script adds to a form already shown: the form lays them out once for the
// whole batch, not once for each (the passes are counted, not timed), and they stand where the
// alignment puts them after a turn of the event loop, before the window paints, with nothing
// read by the script. A container freed or a handler raising while its layout waits harms
// nothing else, and a read that runs a waiting layout never goes on with an object a handler
// freed meanwhile.

#include "CollectedRuns.h"

#include "FMX.Controls.h"
#include "FMX.Forms.h"
#include "System.EventRaising.h"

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

// A form whose layout waits: a top and a left bar were just hidden, so the panel P under them
// grows to the whole client area when the form's pass runs. In P, the layout Q holds C1 and C2
// (alLeft, 20 and 40 wide), C3 (alRight, 10 wide) and C0 (alClient, the control read; Q owns
// it), placed in that order. An OnResize the pass raises (on P, before Q's pass; or on C2, in
// Q's pass after C1 and before C3 and C0) frees something; then the script reads C0's geometry,
// which runs the pass.
QString ReadWhileAHandlerFrees(const QString &raiser, const QString &frees, const QString &read)
{
    return QStringLiteral("var F, T, L, P, Q, C0, C1, C2, C3, Done;\n"
                          "\n"
                          "procedure Frees(Sender: TObject);\n"
                          "begin\n"
                          "  if Done then Exit;\n"
                          "  Done := True;\n"
                          "  %2;\n"
                          "end;\n"
                          "\n"
                          "function Gone(X): String;\n"
                          "begin\n"
                          "  try\n"
                          "    Result := FloatToStr(X.Tag);\n"
                          "    Result := 'live';\n"
                          "  except\n"
                          "    Result := 'gone';\n"
                          "  end;\n"
                          "end;\n"
                          "\n"
                          "function RectText(R): String;\n"
                          "begin\n"
                          "  Result := FloatToStr(R.Left) + ',' + FloatToStr(R.Top) + ' ' + FloatToStr(R.Right) + ',' +\n"
                          "    FloatToStr(R.Bottom);\n"
                          "end;\n"
                          "\n"
                          "function PointText(Pt): String;\n"
                          "begin\n"
                          "  Result := FloatToStr(Pt.X) + ',' + FloatToStr(Pt.Y);\n"
                          "end;\n"
                          "\n"
                          "function Picture(X): String;\n"
                          "var B;\n"
                          "begin\n"
                          "  B := X.MakeScreenshot;\n"
                          "  Result := IntToStr(B.Width) + 'x' + IntToStr(B.Height);\n"
                          "  B.Free;\n"
                          "end;\n"
                          "\n"
                          "function Place(X): String;\n"
                          "begin\n"
                          "  Result := FloatToStr(X.Position.X) + ',' + FloatToStr(X.Position.Y) + ' ' + FloatToStr(X.Width) + 'x' +\n"
                          "    FloatToStr(X.Height);\n"
                          "end;\n"
                          "\n"
                          "function Bar(Align): TPanel;\n"
                          "begin\n"
                          "  Result := TPanel.Create(F);\n"
                          "  Result.Parent := F;\n"
                          "  Result.Align := Align;\n"
                          "  Result.Width := 50;\n"
                          "  Result.Height := 50;\n"
                          "end;\n"
                          "\n"
                          "begin\n"
                          "  Done := False;\n"
                          "  F := TForm.Create(nil);\n"
                          "  F.SetBounds(0, 0, 400, 300);\n"
                          "  F.Show;\n"
                          "  T := Bar(alTop);\n"
                          "  L := Bar(alLeft);\n"
                          "  P := Bar(alClient);\n"
                          "  Q := TLayout.Create(F);\n"
                          "  Q.Parent := P;\n"
                          "  Q.Align := alClient;\n"
                          "  C1 := TPanel.Create(F);\n"
                          "  C1.Parent := Q;\n"
                          "  C1.Align := alLeft;\n"
                          "  C1.Width := 20;\n"
                          "  C2 := TPanel.Create(F);\n"
                          "  C2.Parent := Q;\n"
                          "  C2.Align := alLeft;\n"
                          "  C2.Width := 40;\n"
                          "  C3 := TPanel.Create(F);\n"
                          "  C3.Parent := Q;\n"
                          "  C3.Align := alRight;\n"
                          "  C3.Width := 10;\n"
                          "  C0 := TPanel.Create(Q);\n"
                          "  C0.Parent := Q;\n"
                          "  C0.Align := alClient;\n"
                          "  ShowMessage('before ' + Place(C0) + ' in ' + Place(P));\n"
                          "  T.Visible := False;\n"
                          "  L.Visible := False;\n"
                          "  %1.OnResize := 'Frees';\n"
                          "  try\n"
                          "    ShowMessage(%3);\n"
                          "  except\n"
                          "    ShowMessage(LastExceptionMessage);\n"
                          "  end;\n"
                          "  ShowMessage(Gone(C0) + ' ' + Gone(Q) + ' ' + Gone(C1) + ' ' + Gone(C2) + ' ' + Gone(C3) + ' ' + Gone(P) + ' ' +\n"
                          "    Gone(F));\n"
                          "  if Gone(F) = 'live' then\n"
                          "    F.Free;\n"
                          "end.\n")
        .arg(raiser, frees, read);
}

TEST_F(ShownFormLayout, AReadRunningAWaitingLayoutNeverGoesOnWithAnObjectAHandlerFreed)
{
    // Every geometry read that runs the waiting layout, and what it reads once the pass has put
    // P over the form's whole client area (400 x 248, below the form's own 52 pixels) and C0 at
    // (%1, 0), %2 wide (right edge %3). Before the pass C0 lies at (110, 102).
    const struct {
        const char *read;
        const char *reads;
    } reads[] = {
        {"FloatToStr(C0.Width)", "%2"},
        {"FloatToStr(C0.Height)", "248"},
        {"FloatToStr(C0.Position.X)", "%1"},
        {"FloatToStr(C0.Position.Y)", "0"},
        {"FloatToStr(C0.Size.Width)", "%2"},
        {"FloatToStr(C0.Size.Height)", "248"},
        {"RectText(C0.BoundsRect)", "%1,0 %3,248"},
        {"RectText(C0.AbsoluteRect)", "%1,52 %3,300"},
        {"RectText(C0.LocalRect)", "0,0 %2,248"},
        {"PointText(C0.LocalToAbsolute(PointF(1, 2)))", "%4,54"},
        {"PointText(C0.AbsoluteToLocal(PointF(61, 54)))", "%5,2"},
        {"BoolToStr(C0.PointInObject(61, 54))", "True"},
        {"Picture(C0)", "%2x248"},
    };
    // What the handler frees, what reads as gone right after the read (C0, Q, C1, C2, C3, P, F)
    // and where C0 then lies. A free the script asks for waits while the read runs, and the
    // raiser's own stays placed until then; a sibling freed at once leaves its place to C0
    // (also one the pass had placed already). An owner destroying its components frees the
    // control read as its Free would: that free waits too.
    const struct {
        const char *frees;
        const char *object;
        const char *goneAfter;
        int x, width;
    } victims[] = {
        {"C0.Free", "C0", "gone live live live live live live", 60, 330},
        {"Q.Free", "Q", "live gone live live live live live", 60, 330},
        {"C1.Free", "C1", "live live gone live live live live", 40, 350},
        {"C2.Free", "C2", "live live live gone live live live", 20, 370},
        {"C3.Free", "C3", "live live live live gone live live", 60, 340},
        {"F.Free", "F", "live live live live live live gone", 60, 330},
        {"Q.DestroyComponents", "C0", "gone live live live live live live", 60, 330},
    };
    for (const char *raiser : {"P", "C2"}) {
        for (const auto &v : victims) {
            const bool ownFree = qstrcmp(raiser, v.object) == 0;
            const int x = ownFree ? 60 : v.x, width = ownFree ? 330 : v.width;
            for (const auto &r : reads) {
                SCOPED_TRACE(std::string(raiser) + "'s OnResize: " + v.frees + "; " + r.read);
                const QString error = host.RunAlone(ReadWhileAHandlerFrees(raiser, v.frees, r.read));
                ASSERT_EQ(error, QString()) << host.shown.join('\n').toStdString();
                ASSERT_EQ(host.shown.size(), 3) << host.shown.join('\n').toStdString();
                EXPECT_EQ(host.shown[0], "before 60,0 280x198 in 50,102 350x198");
                const QString expected = QString::fromLatin1(r.reads)
                                             .replace("%1", QString::number(x))
                                             .replace("%2", QString::number(width))
                                             .replace("%3", QString::number(x + width))
                                             .replace("%4", QString::number(x + 1))
                                             .replace("%5", QString::number(61 - x));
                EXPECT_EQ(host.shown[1], expected);
                EXPECT_EQ(host.shown[2], v.goneAfter);
                // The waiting frees are carried out when the event loop turns.
                ProcessDeferred();
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
                EXPECT_EQ(DeferredFreeCount(), 0u);
            }
        }
    }
}

} // namespace
