// The chart's legends and the sized pie's place, on the list demo's stock data: bars of one
// colour each get a legend entry per colour, legend labels are not cut, and the sized pie sits
// in the middle of its plot area. Grabs are saved for a look.

#include "PackTestSupport.h"
#include "Ux.Chart.h"

#include <QBarCategoryAxis>
#include <QChart>
#include <QFontMetrics>
#include <QCoreApplication>
#include <QLegend>
#include <QLegendMarker>
#include <gtest/gtest.h>

namespace {

struct StockChart {
    StockChart()
    {
        form.SetClientSize(680, 560);
        chart = new TUxChart(&form);
        chart->SetParent(&form);
        chart->SetAlign(TAlignLayout::Client);
        chart->Title()->SetText("Stok durumu");
        serie = chart->Series()->Add();
        serie->SetLegendText("Stok");
        serie->SetLabelsVisible(true);
        const struct {
            const char *Name;
            double Stock;
            std::uint32_t Colour;
        } rows[] = {{"Koli bandı", 40, 0xFF008000},    {"Streç film", 12, 0xFFFFA500},    {"Palet", 25, 0xFF0000FF},
                    {"Forklift lastiği", 4, 0xFFFF0000}, {"Etiket rulosu", 60, 0xFF800080}, {"Eldiven", 33, 0xFFFFD700},
                    {"Baret", 18, 0xFFFF6347},           {"Raf ayağı", 9, 0xFFCD853F}};
        for (const auto &r : rows) {
            TUxChartPoint *p = serie->AddPoint(r.Stock, QString::fromUtf8(r.Name));
            p->SetLegendText(QString::fromUtf8(r.Name));
            p->SetColor(TAlphaColor(r.Colour));
        }
        form.Show();
    }
    QImage Grab(const char *name)
    {
        // The rebuild waits for the end of the event, the old axes go as deferred deletes, and
        // the legend shows its new entries at the next event.
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
        const QImage image = form.MakeScreenshot();
        SaveGrab(image, QString::fromLatin1(name));
        return image;
    }
    // The labels of the legend's visible markers, in order.
    QStringList LegendLabels() const
    {
        QStringList out;
        for (QLegendMarker *m : chart->Chart()->legend()->markers())
            if (m->isVisible())
                out << m->label();
        return out;
    }
    TForm form;
    TUxChart *chart;
    TUxChartSerie *serie;
};

const QStringList kNames = {"Koli bandı", "Streç film", "Palet", "Forklift lastiği",
                             "Etiket rulosu", "Eldiven", "Baret", "Raf ayağı"};

QBarCategoryAxis *CategoryAxis(const TUxChart &chart)
{
    return qobject_cast<QBarCategoryAxis *>(chart.Chart()->axes(Qt::Horizontal).value(0));
}

TEST(ChartLegend, BarsOfTheirOwnColoursGetAnEntryEachInAColumn)
{
    StockChart f;
    f.Grab("pack-legend-bar-grab.png");
    EXPECT_EQ(f.LegendLabels(), kNames);
    EXPECT_EQ(f.chart->Chart()->legend()->alignment(), Qt::AlignRight) << "eight entries: a column beside the plot";
    ASSERT_TRUE(CategoryAxis(*f.chart));
    EXPECT_NE(CategoryAxis(*f.chart)->labelsAngle(), 0) << "the long names would be cut level";

    // One colour: the series' own entry, under the plot, and short names stay level.
    for (int i = 0; i < f.serie->PointCount(); ++i) {
        f.serie->Points(i)->SetColor(TAlphaColor());
        f.serie->Points(i)->SetXValueText(QString(QChar(u'A' + i)));
    }
    f.Grab("pack-legend-onecolour-grab.png");
    EXPECT_EQ(f.LegendLabels(), QStringList({"Stok"}));
    EXPECT_EQ(f.chart->Chart()->legend()->alignment(), Qt::AlignBottom);
    EXPECT_EQ(CategoryAxis(*f.chart)->labelsAngle(), 0);

    // Two bars share a colour: their entry is the series', as is the one of the bars left in
    // the series' colour.
    f.serie->Points(0)->SetColor(TAlphaColor(0xFF008000));
    f.serie->Points(1)->SetColor(TAlphaColor(0xFF008000));
    f.serie->Points(2)->SetColor(TAlphaColor(0xFF0000FF));
    f.Grab("pack-legend-shared-grab.png");
    EXPECT_EQ(f.LegendLabels(), QStringList({"Stok", "Palet", "Stok"}));

    // Bars of many colours: the series once.
    for (int i = 0; i < 40; ++i)
        f.serie->AddPoint(i, QString::number(i))->SetColor(TAlphaColor(0xFF000000u + std::uint32_t(i) * 0x050301u));
    f.Grab("pack-legend-manycolours-grab.png");
    EXPECT_EQ(f.LegendLabels(), QStringList({"Stok"}));
    EXPECT_EQ(f.chart->Chart()->legend()->alignment(), Qt::AlignBottom);
}

TEST(ChartLegend, APieWithManySlicesListsThemBesideIt)
{
    StockChart f;
    f.serie->SetChartType(TUxChartSerieType::cstPie);
    f.serie->SetShowInLegend(true);
    f.chart->Legend()->SetVisible(false);
    f.Grab("pack-legend-pie-grab.png");
    EXPECT_EQ(f.LegendLabels().size(), 8);
    EXPECT_EQ(f.chart->Chart()->legend()->alignment(), Qt::AlignRight);
}

// The bounding box of what is not white.
QRect Drawn(const QImage &image)
{
    QRect box;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if ((image.pixel(x, y) & 0xFFFFFF) != 0xFFFFFF)
                box |= QRect(x, y, 1, 1);
    return box;
}

TEST(ChartLegend, TheSizedPieSitsInTheMiddleOfItsPlot)
{
    StockChart f;
    f.serie->SetChartType(TUxChartSerieType::cstSizedPie);
    f.chart->Title()->SetVisible(false);
    const QImage image = f.Grab("pack-legend-sizedpie-grab.png");
    // The largest slice reaches far down and left: the pie's own centre is not the middle.
    const QRect box = Drawn(image);
    const QPointF middle = QRectF(0, 0, 680, 560).center();
    EXPECT_NEAR(box.center().x(), middle.x(), 3);
    EXPECT_NEAR(box.center().y(), middle.y(), 3);
    EXPECT_GT(box.height(), 500) << "and fills the plot";

    f.serie->SetShowInLegend(true);
    const QImage listed = f.Grab("pack-legend-sizedpie-listed-grab.png");
    // The legend column has the room of its widest name.
    QFontMetrics metrics(TFont().ToQFont());
    const QRect legend = Drawn(listed.copy(560, 0, 120, 560));
    EXPECT_GT(legend.width(), 12 + metrics.horizontalAdvance("Forklift lastiğ"));
}

} // namespace
