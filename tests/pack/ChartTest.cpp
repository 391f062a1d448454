// The chart: series and points become Qt Charts series (bars keep their own colours, a pie's
// legend lists its slices), and the sized pie is drawn by the control. Grabs are saved for a look.

#include "PackTestSupport.h"
#include "Ux.Chart.h"

#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QCoreApplication>
#include <QLegend>
#include <QLineSeries>
#include <QPieSeries>
#include <QStackedBarSeries>
#include <QValueAxis>
#include <gtest/gtest.h>

namespace {

// Adds one for each pixel whose ColourDistance to the colour is strictly below the tolerance, so
// the result is an area in pixels. The tests compare such areas with loose bounds because edges
// and text vary from one rendering to another.
int CountNear(const QImage &image, TAlphaColor colour, int tolerance = 12)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += ColourDistance(image.pixel(x, y), colour) < tolerance;
    return n;
}

// The chart is created with the form as owner and parent and is never deleted here. Setters only
// mark work to do: a test must go through Grab or call UpdateChart before it reads the Qt Charts
// objects.
struct ChartForm {
    ChartForm()
    {
        form.SetClientSize(360, 300);
        chart = new TUxChart(&form);
        chart->SetParent(&form);
        chart->SetAlign(TAlignLayout::Client);
        form.Show();
    }
    QImage Grab(const char *name)
    {
        QCoreApplication::processEvents(); // the rebuild waits for the end of the event
        const QImage image = form.MakeScreenshot();
        SaveGrab(image, QString::fromLatin1(name));
        return image;
    }
    TForm form;
    TUxChart *chart;
};

constexpr TAlphaColor kGreen{0xFF008000}, kRed{0xFFFF0000}, kGold{0xFFFFD700};

// Gives three points whose order by value (30 pear, 20 plum, 12 apple) the colour counts rely on.
// The loop copies the category text into the legend text of every point in the series, so it
// expects a series that was empty before.
void AddFruit(TUxChartSerie &serie)
{
    serie.AddPoint(12, "apple")->SetColor(kGreen);
    serie.AddPoint(30, "pear")->SetColor(kRed);
    serie.AddPoint(20, "plum")->SetColor(kGold);
    for (int i = 0; i < serie.PointCount(); ++i)
        serie.Points(i)->SetLegendText(serie.Points(i)->XValueText());
}

TEST(Chart, BarsKeepTheirOwnColoursUnderATitle)
{
    ChartForm f;
    f.chart->Title()->SetText("Fruit");
    TUxChartSerie *serie = f.chart->Series()->Add();
    serie->SetLegendText("Stock");
    AddFruit(*serie);
    const QImage image = f.Grab("pack-chart-bar-grab.png");

    ASSERT_EQ(f.chart->Chart()->series().size(), 1);
    EXPECT_TRUE(qobject_cast<QStackedBarSeries *>(f.chart->Chart()->series()[0])) << "one set per colour";
    EXPECT_EQ(f.chart->Chart()->title(), "Fruit");
    EXPECT_TRUE(f.chart->Chart()->legend()->isVisible());
    EXPECT_GT(CountNear(image, kGreen), 200);
    // The values 30 and 12 give a ratio of 2.5; asking for more than 2 leaves room for pixels lost
    // at edges or added by other drawing.
    EXPECT_GT(CountNear(image, kRed), 2 * CountNear(image, kGreen)) << "the red bar is the tallest";
    EXPECT_GT(CountNear(image, kGold), 200);

    // value(0) gives null when there is no vertical axis, so the assertion stops the test before y
    // is used.
    auto *y = qobject_cast<QValueAxis *>(f.chart->Chart()->axes(Qt::Vertical).value(0));
    ASSERT_TRUE(y);
    // Taken before any wheel turn and used for both checks: the first turn must leave it exactly
    // as it is, the second must shrink it by more than a tenth.
    const double span = y->max() - y->min();
    SendWheel(f.form, QPointF(180, 150), 120);
    EXPECT_DOUBLE_EQ(y->max() - y->min(), span) << "no scale mode: the wheel does nothing";
    f.chart->Interaction()->SetScaleMode(TUxChartScaleMode::csmVertical);
    SendWheel(f.form, QPointF(180, 150), 120);
    EXPECT_LT(y->max() - y->min(), span * 0.9) << "a notch zooms in";
}

// A long series keeps all its points but is drawn from runs of them: the largest of each run
// (so a single peak still shows), without value labels.
TEST(Chart, ALongSeriesIsDrawnFromRunsOfItsPoints)
{
    ChartForm f;
    TUxChartSerie *serie = f.chart->Series()->Add();
    serie->SetLabelsVisible(true);
    std::vector<TUxChartPointData> points(5000);
    for (int i = 0; i < 5000; ++i)
        points[std::size_t(i)].Value = i % 10;
    // Index 4321 lies inside the run 4320 to 4324, whose values would otherwise be 0 to 4. Taking
    // the first point of each run would give 0 here and lose the peak; taking the largest keeps
    // 500.
    points[4321].Value = 500;
    serie->AddPoints(std::move(points));
    f.chart->UpdateChart();
    EXPECT_EQ(serie->PointCount(), 5000);
    ASSERT_EQ(f.chart->Chart()->series().size(), 1);
    auto *bars = qobject_cast<QBarSeries *>(f.chart->Chart()->series()[0]);
    ASSERT_TRUE(bars);
    ASSERT_EQ(bars->barSets().size(), 1);
    const QBarSet &set = *bars->barSets()[0];
    // 5000 points in runs of five make 1000 bars, while PointCount above still reports all 5000.
    ASSERT_EQ(set.count(), 1000);
    double peak = 0;
    for (int i = 0; i < set.count(); ++i)
        peak = std::max(peak, set.at(i));
    EXPECT_EQ(peak, 500);
    EXPECT_EQ(set.at(0), 4); // the largest of the first five
    // Labels were switched on for the series above, so it is the thinning that suppresses them.
    EXPECT_FALSE(bars->isLabelsVisible());

    serie->SetChartType(TUxChartSerieType::cstLine);
    // This rebuild replaces the bars, so bars and set belong to the earlier build and must not be
    // read after it.
    f.chart->UpdateChart();
    auto *line = qobject_cast<QLineSeries *>(f.chart->Chart()->series().value(0));
    ASSERT_TRUE(line);
    EXPECT_EQ(line->count(), 1000);
    EXPECT_FALSE(line->pointLabelsVisible());
}

TEST(Chart, APieListsItsSlicesInItsOwnLegend)
{
    ChartForm f;
    // With the chart's own legend off, a visible legend can only come from the series'
    // SetShowInLegend.
    f.chart->Legend()->SetVisible(false);
    TUxChartSerie *serie = f.chart->Series()->Add();
    serie->SetChartType(TUxChartSerieType::cstPie);
    serie->SetShowInLegend(true);
    serie->SetLabelsVisible(true);
    AddFruit(*serie);
    const QImage image = f.Grab("pack-chart-pie-grab.png");

    auto *pie = qobject_cast<QPieSeries *>(f.chart->Chart()->series().value(0));
    ASSERT_TRUE(pie);
    ASSERT_EQ(pie->count(), 3);
    EXPECT_EQ(pie->slices()[1]->label(), "pear: 30.00") << "the label shows the formatted value";
    EXPECT_TRUE(f.chart->Chart()->legend()->isVisible()) << "the series' legend";
    // Pear takes 30 of 62, about 174 degrees, and apple 12 of 62, about 70 degrees.
    EXPECT_GT(CountNear(image, kRed), CountNear(image, kGreen));

    serie->SetShowInLegend(false);
    f.Grab("pack-chart-pie-nolegend-grab.png");
    EXPECT_FALSE(f.chart->Chart()->legend()->isVisible());
}

TEST(Chart, ASizedPieIsDrawnByTheControl)
{
    ChartForm f;
    f.chart->Title()->SetText("Sized");
    TUxChartSerie *serie = f.chart->Series()->Add();
    serie->SetChartType(TUxChartSerieType::cstSizedPie);
    serie->SetShowInLegend(true);
    AddFruit(*serie);
    const QImage image = f.Grab("pack-chart-sizedpie-grab.png");

    EXPECT_FALSE(f.chart->Chart()->isVisible());
    const int green = CountNear(image, kGreen), red = CountNear(image, kRed), gold = CountNear(image, kGold);
    // Areas grow with angle and radius: pear (30) far above plum (20) far above apple (12).
    EXPECT_GT(red, gold);
    EXPECT_GT(gold, green);
    // Green is the smallest of the three, so this lower bound also shows that red and gold were
    // really drawn.
    EXPECT_GT(green, 100);

    serie->SetChartType(TUxChartSerieType::cstLine);
    f.Grab("pack-chart-line-grab.png");
    EXPECT_TRUE(f.chart->Chart()->isVisible()) << "back to Qt Charts";
}

// This chart has no form and no event loop runs, so UpdateChart is the only thing that rebuilds it
// and the moment of each rebuild is known.
TEST(Chart, ChangesAreGatheredAndSampleDataFills)
{
    TUxChart chart;
    chart.InitSample();
    chart.UpdateChart();
    ASSERT_EQ(chart.Series()->Count(), 1);
    EXPECT_EQ(chart.Series()->Items(0)->PointCount(), 6);
    EXPECT_EQ(chart.Chart()->series().size(), 1);
    chart.Series()->Clear();
    EXPECT_EQ(chart.Chart()->series().size(), 1) << "not rebuilt until the event ends";
    chart.UpdateChart();
    EXPECT_TRUE(chart.Chart()->series().isEmpty());
    // After Clear index 0 is out of range: At answers null, while Items throws for the same index.
    EXPECT_EQ(chart.Series()->At(0), nullptr);
    EXPECT_THROW(chart.Series()->Items(0), EListError);
}

} // namespace
