// The native chart: points from JSON (numbers, objects with a found or named value member,
// labels, colours), its exact Turkish errors and the points a failed load keeps,
// loading from a data set (null values, the controls re-enabled after a failure), the chart
// kinds and their legends, and the interaction settings.

#include "ProcessMemory.h"
#include "SanitizerBuild.h"
#include "UiScriptHost.h"

#include "Vd.NativeComponents.h"

#include "Data.MemTable.h"
#include "FMX.Forms.h"
#include "System.JSON.h"
#include "System.SysUtils.h"

#include <memory>
#include <string>

namespace {

class NativeChart : public testing::Test {
protected:
    // TearDown runs before the fixture's members are destroyed, so the deferred work is processed
    // while the chart still exists.
    void TearDown() override { ProcessDeferred(); }

    // Returns null unless there is exactly one series, so a load that added a series instead of
    // replacing the old one would make the tests see no points at all.
    const TUxChartSerie *Serie() const { return chart.Series()->Count() == 1 ? chart.Series()->Items(0) : nullptr; }
    // "label=value" for each point.
    QStringList Points() const
    {
        // The list is empty both for a series without points and when Serie() gives null. A test
        // that expects no points needs a separate check of the series count to tell the two apart.
        QStringList out;
        if (const TUxChartSerie *s = Serie())
            for (int i = 0; i < s->PointCount(); ++i)
                out << s->Points(i)->XValueText() + u'=' + QString::number(s->Points(i)->YValue());
        return out;
    }
    // The message of the error a JSON load raises, with the class it has to be.
    QString JsonError(const QString &json)
    {
        // Another exception class is not caught here and fails the test, so each expected message
        // also proves that the error is an EConvertError.
        try {
            chart.vdLoadDataFromJSONStr(json);
        } catch (const EConvertError &e) {
            return e.Message;
        }
        return QStringLiteral("(no error)");
    }

    TVdChart chart;
};

// Bare numbers carry no label, so each point is labelled with its position counted from 1, and the
// point's legend text is the same label.
TEST_F(NativeChart, ThreeNumbersGiveThreePointsLabelledOneToThree)
{
    EXPECT_EQ(chart.GetChartType(), TVdChartType::vdCBar);
    EXPECT_EQ(chart.DefaultLoadOptions()->ValueFormat(), "#0.0");
    chart.vdLoadDataFromJSONStr(QStringLiteral("[4, 2.5, -1]"));
    EXPECT_EQ(Points(), QStringList({"1=4", "2=2.5", "3=-1"}));
    const TUxChartSerie *serie = Serie();
    ASSERT_NE(serie, nullptr);
    EXPECT_EQ(serie->Points(2)->LegendText(), "3");
    EXPECT_EQ(serie->LegendText(), "Chart Item Text");
    EXPECT_EQ(serie->ChartType(), TUxChartSerieType::cstBar);
    EXPECT_TRUE(serie->LabelsVisible());
    EXPECT_FALSE(serie->ShowInLegend());
    EXPECT_TRUE(chart.Legend()->Visible());
    EXPECT_EQ(chart.Title()->Text(), "Chart Title");
    chart.UpdateChart(); // the drawing is built from them without trouble
}

TEST_F(NativeChart, ObjectsTakeTheFirstNumericMemberLabelsAndColours)
{
    // The spaces around the name are ignored: the labels still come from the member "ay".
    chart.setProperty("XAxisText", QStringLiteral(" ay "));
    // The first object settles the value member for the whole load. "ay" and "not" hold text, so
    // "adet" is taken, and the second object gives 12.5 from "adet" although its "tutar" comes
    // first. Numeric text is accepted as a member's value. The third object has no "ay" and falls
    // back to its position, 3.
    chart.vdLoadDataFromJSONStr(QStringLiteral(
        R"({"data":[{"ay":"Ocak","not":"x","adet":5,"tutar":9,"color":"clRED"},)"
        R"({"tutar":1,"adet":"12.5","ay":"Şubat","color":"mor"},{"adet":7}]})"));
    EXPECT_EQ(Points(), QStringList({"Ocak=5", "Şubat=12.5", "3=7"}));
    EXPECT_EQ(Serie()->Points(0)->Color().Value, 0xFFFF0000u);
    EXPECT_EQ(Serie()->Points(1)->Color().Value, 0xFFF0FFFFu); // unknown name: azure
    EXPECT_EQ(Serie()->Points(2)->Color().Value, 0u);          // none given: the series' colour
    EXPECT_EQ(Serie()->Points(1)->LegendText(), "Şubat");

    // A named value member replaces the search, so "tutar" gives 3 although "adet" stands before
    // it and holds a number.
    chart.setProperty("ChartItemsValue", QStringLiteral("tutar"));
    chart.vdLoadDataFromJSONStr(QStringLiteral(R"([{"adet":5,"tutar":"3"}])"));
    EXPECT_EQ(Points(), QStringList({"1=3"}));
}

// The messages count items from 0 while the labels count from 1, so "öğe 1" is the second element.
// In "[1, 3, [2]]" item 2 fails and the points labelled 1 and 2 remain. A numeric text is refused
// as a bare array element, although it is accepted as a member's value, and "12,5" fails because
// the decimal sign is a point.
TEST_F(NativeChart, ErrorsAreTheExactTextsAndKeepThePointsReadBeforeThem)
{
    // Text that gives no points leaves the chart untouched; a failing point leaves the new
    // series with the points before it.
    const struct {
        const char *Json, *Error;
        QStringList Points;
    } cases[] = {
        {"[1, 2", "vdLoadDataFromJSONStr: geçersiz JSON verisi.", {"1=7", "2=8"}},
        {R"({"rows":[1]})", "vdLoadDataFromJSONStr: kök değer bir dizi veya data dizisi olmalıdır.", {"1=7", "2=8"}},
        {"42", "vdLoadDataFromJSONStr: kök değer bir dizi veya data dizisi olmalıdır.", {"1=7", "2=8"}},
        {R"([{"ad":"x"}])", "vdLoadDataFromJSONStr: sayısal değer alanı bulunamadı.", {}},
        {R"([{"ad":"x","v":1},{"ad":"y"}])", "vdLoadDataFromJSONStr: \"v\" alanı sayısal değil (öğe 1).", {"1=1"}},
        {R"([{"v":1},{"v":"12,5"}])", "vdLoadDataFromJSONStr: \"v\" alanı sayısal değil (öğe 1).", {"1=1"}},
        {R"([{"v":1},{"v":true}])", "vdLoadDataFromJSONStr: \"v\" alanı sayısal değil (öğe 1).", {"1=1"}},
        {R"([{"v":1},{"v":"nan"}])", "vdLoadDataFromJSONStr: \"v\" alanı sayısal değil (öğe 1).", {"1=1"}},
        {R"([1, "2"])", "vdLoadDataFromJSONStr: desteklenmeyen öğe türü (öğe 1).", {"1=1"}},
        {"[1, 3, [2]]", "vdLoadDataFromJSONStr: desteklenmeyen öğe türü (öğe 2).", {"1=1", "2=3"}},
    };
    for (const auto &c : cases) {
        // Each case starts from a chart of 7 and 8, so the points found afterwards tell whether
        // the old series was kept or already replaced when the error was raised.
        chart.vdLoadDataFromJSONStr(QStringLiteral("[7, 8]"));
        EXPECT_EQ(JsonError(QString::fromUtf8(c.Json)), QString::fromUtf8(c.Error)) << c.Json;
        EXPECT_EQ(Points(), c.Points) << c.Json;
        // Needed for the case with no numeric member: its empty point list has to come from a new,
        // empty series and not from a missing one.
        EXPECT_EQ(chart.Series()->Count(), 1) << c.Json;
    }
}

// The lookup needs the "cl" prefix: "green" is an unknown name and gives azure, while "clGreen" in
// whatever case gives the colour.
TEST_F(NativeChart, ColourNamesIgnoreCaseAndUnknownOnesAreAzure)
{
    const struct {
        const char *Name;
        std::uint32_t Color;
    } cases[] = {{"clGreen", 0xFF008000}, {"CLYELLOWGREEN", 0xFF9ACD32}, {"clperu", 0xFFCD853F},
                 {"clOrange", 0xFFFFA500}, {"clAzure", 0xFFF0FFFF},     {"green", 0xFFF0FFFF},
                 {"", 0xFFF0FFFF}};
    for (const auto &c : cases)
        EXPECT_EQ(TVdChart::ColorByName(QString::fromLatin1(c.Name)).Value, c.Color) << c.Name;
}

// A table with a label, an optional value and a colour column.
std::unique_ptr<TFDMemTable> SalesTable()
{
    // The definitions have to be added before Open, which makes the fields from them. The rows are
    // then appended one after another, so the cursor is left on the last one and a loader has to
    // go back to the first itself.
    auto table = std::make_unique<TFDMemTable>();
    table->FieldDefs().Add("AY", TFieldType::ftWideString, 20);
    table->FieldDefs().Add("ADET", TFieldType::ftInteger);
    table->FieldDefs().Add("color", TFieldType::ftWideString, 20);
    table->Open();
    const struct {
        const char *Month;
        int Count; // -1: null
        const char *Color;
    } rows[] = {{"Ocak", 3, "clGreen"}, {"Şubat", -1, nullptr}, {"Mart", 8, nullptr}};
    for (const auto &r : rows) {
        table->Append();
        table->Fields(0)->SetAsString(QString::fromUtf8(r.Month));
        // A field that is not set before Post stays null, which gives the "Şubat" row its missing
        // value.
        if (r.Count >= 0)
            table->Fields(1)->SetAsInteger(r.Count);
        if (r.Color)
            table->Fields(2)->SetAsString(QString::fromLatin1(r.Color));
        table->Post();
    }
    return table;
}

TEST_F(NativeChart, ADataSetGivesPointsSkippingNullValuesButCountingThem)
{
    auto table = SalesTable();
    // A blank item text counts as none, so the series takes its legend text from the value field.
    chart.setProperty("ChartItemText", QStringLiteral(" "));
    chart.vdLoadDataFromDataset(table.get());
    // AY and color are text, which makes ADET the first numeric field. The null in the second
    // record gives no point but still uses up label 2, so the third record becomes "3=8".
    EXPECT_EQ(Points(), QStringList({"1=3", "3=8"})); // the first numeric field; labels count on
    EXPECT_EQ(Serie()->LegendText(), "ADET");          // the value field's display label
    EXPECT_EQ(Serie()->Points(0)->Color().Value, 0xFF008000u);
    EXPECT_FALSE(Serie()->LabelsVisible());

    chart.setProperty("XAxisText", QStringLiteral("AY"));
    chart.setProperty("ChartItemText", QStringLiteral("Satış"));
    // Set before the load, so this also checks that the series made by the load takes the chart's
    // current type and legend settings.
    chart.SetChartType(TVdChartType::vdCSizedPie);
    // Reads the same table a second time and again starts at "Ocak", so the result does not depend
    // on where the earlier load left the cursor.
    chart.vdLoadDataFromDataset(table.get());
    EXPECT_EQ(Points(), QStringList({"Ocak=3", "Mart=8"}));
    EXPECT_EQ(Serie()->LegendText(), "Satış");
    EXPECT_EQ(Serie()->ChartType(), TUxChartSerieType::cstSizedPie);
    EXPECT_TRUE(Serie()->ShowInLegend());
    EXPECT_FALSE(chart.Legend()->Visible());
    EXPECT_FALSE(table->ControlsDisabled());
}

TEST_F(NativeChart, AFailedDataSetLoadReportsAndReEnablesTheControls)
{
    auto table = SalesTable();
    chart.vdLoadDataFromJSONStr(QStringLiteral("[1]"));
    // The more specific class has to be caught first, as EArgumentException would otherwise land
    // in the general handler. The "other: " prefix lets the tests tell a refused argument from an
    // error raised while reading.
    const auto error = [this](TDataSet *source) -> QString {
        try {
            chart.vdLoadDataFromDataset(source);
        } catch (const EArgumentException &e) {
            return e.Message;
        } catch (const Exception &e) {
            return QStringLiteral("other: ") + e.Message;
        }
        return QStringLiteral("(no error)");
    };
    EXPECT_EQ(error(nullptr), "vdLoadDataFromDataset: açık bir dataset gereklidir.");
    table->Close();
    EXPECT_EQ(error(table.get()), "vdLoadDataFromDataset: açık bir dataset gereklidir.");
    table->Open();
    auto texts = std::make_unique<TFDMemTable>();
    texts->FieldDefs().Add("AD", TFieldType::ftWideString, 20);
    texts->Open();
    // The table has no records yet, so the missing value field is found from the field types
    // alone, before a record is read.
    EXPECT_EQ(error(texts.get()), "vdLoadDataFromDataset: sayısal değer alanı bulunamadı.");

    // A value field named by the script whose text is no number fails while reading.
    texts->Append();
    texts->Fields(0)->SetAsString("çok");
    texts->Post();
    // A field named by the script is taken without regard to its type, so the load gets past the
    // field search and fails at the first record.
    chart.setProperty("ChartItemsValue", QStringLiteral("AD"));
    // The second call to error() sits in the failure message and runs only when the check fails,
    // so a passing test loads once here.
    EXPECT_TRUE(error(texts.get()).startsWith("other: ")) << error(texts.get()).toStdString();
    // The failure happens in the middle of the reading, where the controls would stay disabled if
    // they were re-enabled only after a complete load.
    EXPECT_FALSE(texts->ControlsDisabled());
    EXPECT_EQ(Points(), QStringList()); // the new series, without the record that failed
}

// The series is loaded once and then changed in place, so each type has to reach an existing
// series without a new load. Pies list their items through the series and hide the chart's own
// legend; the other kinds do the reverse. A value outside the known kinds, here 7, becomes a bar,
// and as it follows a pie the legends have to switch back too.
TEST_F(NativeChart, ChartTypeAppliesToTheSeriesAndTheLegends)
{
    chart.vdLoadDataFromJSONStr(QStringLiteral("[1, 2]"));
    const struct {
        TVdChartType Type;
        TUxChartSerieType Serie;
        bool Pie;
    } cases[] = {{TVdChartType::vdCPie, TUxChartSerieType::cstPie, true},
                 {TVdChartType::vdCLine, TUxChartSerieType::cstLine, false},
                 {TVdChartType::vdCSizedPie, TUxChartSerieType::cstSizedPie, true},
                 {TVdChartType(7), TUxChartSerieType::cstBar, false}};
    for (const auto &c : cases) {
        chart.SetChartType(c.Type);
        EXPECT_EQ(Serie()->ChartType(), c.Serie);
        EXPECT_EQ(Serie()->ShowInLegend(), c.Pie);
        EXPECT_EQ(chart.Legend()->Visible(), !c.Pie);
        chart.UpdateChart();
    }
}

TEST_F(NativeChart, InteractionSettings)
{
    chart.SetInteractionPanning(true);
    EXPECT_TRUE(chart.Interaction()->Panning());
    chart.SetInteractionScaleMode(2);
    EXPECT_EQ(chart.Interaction()->ScaleMode(), TUxChartScaleMode::csmVertical);
    // These are the values just outside the valid range of 0 to 2. Both have to raise, and the
    // mode set before has to survive the refusals.
    for (int bad : {-1, 3}) {
        try {
            chart.SetInteractionScaleMode(bad);
            ADD_FAILURE() << bad;
        } catch (const EArgumentOutOfRangeException &e) {
            EXPECT_EQ(e.Message, QStringLiteral("SetInteractionScaleMode: geçersiz ölçekleme modu: %1").arg(bad));
        }
    }
    EXPECT_EQ(chart.Interaction()->ScaleMode(), TUxChartScaleMode::csmVertical);
}

// A series of a million points reads whole (a point is some hundred bytes); a text of more
// values than the JSON readers take stops at their cap and leaves the chart as it was.
TEST_F(NativeChart, AMillionPointsReadWholeAndMoreValuesThanTheCapStop)
{
    // The first zero is already in the opening text, so the loop adds n - 1 more: zeros(3) gives
    // "[0,0,0]".
    const auto zeros = [](int n) {
        std::string text = "[0";
        for (int i = 1; i < n; ++i)
            text += ",0";
        return QString::fromLatin1(text + ']');
    };
    // Built before the measurement, so the growth covers the load and not the making of this text.
    const QString million = zeros(1'000'000);
    const qint64 growthMb = PeakGrowthMb([&] { chart.vdLoadDataFromJSONStr(million); });
    ASSERT_EQ(chart.Series()->Count(), 1);
    EXPECT_EQ(chart.Series()->Items(0)->PointCount(), 1'000'000);
    // An address sanitizer build adds its own memory around each allocation, so the limit, about
    // 200 bytes a point, holds only for ordinary builds.
    if (!kAddressSanitizerBuild) {
        EXPECT_LE(growthMb, 200);
    }
    chart.vdLoadDataFromJSONStr(QStringLiteral("[7, 8]"));
    // MaxNodes + 1 zeros exceed the cap whether or not the enclosing array is counted as a value.
    // The cap is hit while the text is parsed, before a new series is made, so 7 and 8 stay.
    EXPECT_EQ(JsonError(zeros(int(TJSONValue::MaxNodes) + 1)),
              QStringLiteral("vdLoadDataFromJSONStr: JSON text holds more than %1 values").arg(TJSONValue::MaxNodes));
    EXPECT_EQ(Points(), QStringList({"1=7", "2=8"}));
}

// The last load is meant to fail: "a" is chosen from the first object and is missing in the
// second, which ends the script with the error that RunForError returns. The form goes to
// ShowMessage first, so it is entry 0 of the shown list and the messages follow from entry 1.
TEST(NativeChartScript, AScriptLoadsJSONAndSeesTheTurkishError)
{
    TUiScriptHost host;
    const QString error = host.RunForError(QStringLiteral(
        "var F: TForm; C: TVDChart;\n"
        "begin\n"
        "  F := TForm.Create(nil); ShowMessage(F);\n"
        "  C := F.AddNewChart(F, 'C1', '');\n"
        "  C.ChartTitle := 'Satışlar'; C.ChartType := vdCLine;\n"
        "  C.vdLoadDataFromJSONStr('[3, 4, 5]');\n"
        "  ShowMessage(C.ChartTitle);\n"
        "  C.vdLoadDataFromJSONStr('{\"data\":[{\"a\":1},{\"b\":2}]}');\n"
        "end."));
    // Checked before entry 0 is read. If the script failed early, its error text is printed here.
    ASSERT_FALSE(host.shown.isEmpty()) << error.toStdString();
    TForm *form = host.Shown<TForm>(0);
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(host.shown.mid(1), QStringList({"Satışlar"}));
    EXPECT_TRUE(error.contains(QStringLiteral("vdLoadDataFromJSONStr: \"a\" alanı sayısal değil (öğe 1)."))) << error.toStdString();
    // The form outlives the failed script, so the chart can still be found by the name given to
    // AddNewChart.
    auto *chart = dynamic_cast<TVdChart *>(form->FindComponent("C1"));
    ASSERT_NE(chart, nullptr);
    EXPECT_EQ(chart->Title()->Text(), "Satışlar");
    // The failed load's new series keeps the point before the failing one.
    ASSERT_EQ(chart->Series()->Count(), 1);
    ASSERT_EQ(chart->Series()->Items(0)->PointCount(), 1);
    EXPECT_EQ(chart->Series()->Items(0)->Points(0)->YValue(), 1);
    // The script does not free its form, so the test does, after its last use of the chart. The
    // deferred work is then processed while the host still exists.
    TObject::Free(form);
    ProcessDeferred();
}

} // namespace
