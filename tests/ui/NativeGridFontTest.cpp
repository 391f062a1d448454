// A string grid a script made draws its texts in the program's text font, like its labels, not
// in the window system's default font: a header is as wide as that font sets it.

#include "UiScriptHost.h"

#include "FMX.Forms.h"
#include "FMX.Graphics.h"
#include "FMX.Styles.h"

#include <QFontMetricsF>
#include <QGraphicsView>
#include <QImage>

namespace {

// The width of the dark ink in a band of the picture.
int InkWidth(const QImage &image, const QRect &band)
{
    int left = -1, right = -1;
    for (int x = band.left(); x <= band.right(); ++x)
        for (int y = band.top(); y <= band.bottom(); ++y)
            if (qGray(image.pixel(x, y)) < 160) {
                if (left < 0)
                    left = x;
                right = x;
                break;
            }
    return left < 0 ? 0 : right - left + 1;
}

TEST(NativeGridFont, TheGridsTextsAreSetInTheProgramsFont)
{
    const QString header = QStringLiteral("Birim fiyat ve miktar toplamı (TL)");
    TUiScriptHost host;
    host.Run(QStringLiteral("var F: TForm; G: TvdStringGrid; C: TColumn;\n"
                            "begin\n"
                            "  F := TForm.Create(nil);\n"
                            "  F.Width := 600; F.Height := 200;\n"
                            "  G := F.AddNewStringGrid(F, 'Items');\n"
                            "  G.Align := 21;\n"
                            "  C := TColumn.Create(F); C.Header := '") +
             header +
             QStringLiteral("'; C.Width := 560; C.Parent := G;\n"
                            "  ShowMessage(F);\n"
                            "end."));
    auto *form = host.Shown<TForm>(0);
    ASSERT_NE(form, nullptr);
    const QImage image = form->MakeScreenshot();
    const int ink = InkWidth(image, QRect(0, 4, image.width() - 1, 20));

    DefaultStyle::UseFont();
    QFont programs(TFont::DefaultFamily());
    programs.setPixelSize(qRound(TFont::DefaultSize));
    const qreal expected = QFontMetricsF(programs).horizontalAdvance(header);
    const qreal other = QFontMetricsF(form->View()->font()).horizontalAdvance(header); // the window's own
    ASSERT_GT(std::abs(expected - other), 8) << "the two fonts set the header alike here";
    EXPECT_NEAR(ink, expected, 6) << "the window system's font would set it " << other;
    TObject::Free(form);
    ProcessDeferred();
}

} // namespace
