// The JSON data set: which shapes load, how columns are inferred, and the way back to JSON.

#include "Vd.JsonQuery.h"

#include "System.DateUtils.Format.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Columns as "name:kind:size", then the JSON the rows give back.
QString Describe(const QString &json)
{
    std::unique_ptr<TVdJsonQuery> q(TVdJsonQuery::CreateFromJSON(json));
    QStringList columns;
    for (int i = 0; i < q->FieldCount(); ++i) {
        const TField &f = *q->Fields(i);
        const char *kind = f.DataType() == TFieldType::ftFloat     ? "F"
                           : f.DataType() == TFieldType::ftBoolean ? "B"
                                                                   : "S";
        columns << QStringLiteral("%1:%2:%3").arg(f.FieldName(), kind).arg(f.Size());
    }
    return columns.join(',') + QStringLiteral(" -> ") + q->GetJSONString();
}

// Describe's answer, or "error: " and the message the reader raised.
QString Outcome(const QString &json)
{
    try {
        return Describe(json);
    } catch (const Exception &e) {
        return QStringLiteral("error: ") + e.Message;
    }
}

} // namespace

TEST(JsonQuery, ShapesAndInferredColumns)
{
    const struct {
        const char *json, *described;
    } cases[] = {
        {"[]", " -> []"},
        {"{}", " -> []"},
        {"[{}, 5]", " -> []"},
        {R"({"data":[{"n":2}]})", "n:F:0 -> [{\"n\":2}]"},
        {R"({"data":{"n":2}})", " -> []"},
        {R"([{"v":1},{"v":"abc"},{"v":null}])", "v:S:3 -> [{\"v\":\"1\"},{\"v\":\"abc\"},{\"v\":null}]"},
        {R"([{"e":null}])", "e:S:1 -> [{\"e\":null}]"},
        {R"([{"Name":"a"},{"name":"b"}])", "Name:S:1 -> [{\"Name\":\"a\"},{\"Name\":null}]"},
        {R"([{"o":{"x":[1]}, "b":true}])", "o:S:9,b:B:0 -> [{\"o\":\"{\\\"x\\\":[1]}\",\"b\":true}]"},
        {R"([{"t":"ü"}, 7])", "t:S:1 -> [{\"t\":\"\\u00FC\"}]"},
        {R"({"meta":[{"x":1,"y":2}],"data":[{"n":2}]})", "n:F:0 -> [{\"n\":2}]"},
        // A cell keeps the kind it was read in until its column's kind is known: fractions as
        // written, whole numbers, Booleans; the first member spelled like the column wins, null too.
        {R"([{"v":1.50},{"v":true},{"v":-7},{"v":"x"}])", "v:S:4 -> [{\"v\":\"1.50\"},{\"v\":\"true\"},{\"v\":\"-7\"},{\"v\":\"x\"}]"},
        {R"([{"f":1},{"f":-0.125},{"f":1e3}])", "f:F:0 -> [{\"f\":1},{\"f\":-0.125},{\"f\":1000}]"},
        {R"([{"a":null,"a":1,"b":true},{"b":null}])", "a:F:0,b:B:0 -> [{\"a\":null,\"b\":true},{\"a\":null,\"b\":null}]"},
        {"[{\"s\":\"\xF0\x9F\x98\x80\"}]", "s:S:2 -> [{\"s\":\"\\uD83D\\uDE00\"}]"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Describe(QString::fromUtf8(c.json)), QString::fromUtf8(c.described)) << c.json;
    // A member nested within the limit is kept as its text.
    EXPECT_EQ(Describe(QStringLiteral(R"([{"a":%1%2}])").arg(QString(900, u'['), QString(900, u']'))),
              QStringLiteral("a:S:1800 -> [{\"a\":\"%1%2\"}]").arg(QString(900, u'['), QString(900, u']')));
}

// Text the reader cannot take raises the reader's error, as every JSON reader does, instead of
// reading as a reply without rows; a number beyond a double keeps its text; one row of many
// keys loads whole (its time is measured in bench/services, bench_json_query).
TEST(JsonQuery, UnreadableRepliesRaiseAndHugeOnesLoad)
{
    const QString notJson = QStringLiteral("error: The text is not valid JSON");
    const QString tooDeep = QStringLiteral("error: JSON nesting is deeper than 1000 levels");
    QString manyValues = QStringLiteral("[");
    manyValues.reserve(4'000'010);
    for (int i = 0; i < 2'000'000; ++i)
        manyValues += QLatin1String("0,");
    manyValues += QLatin1String("0]");
    const struct {
        QString json, outcome;
    } cases[] = {
        {QStringLiteral(R"([{"a":1e400,"b":2}])"), QStringLiteral(R"(a:S:5,b:F:0 -> [{"a":"1e400","b":2}])")},
        {QStringLiteral(R"([{"a":2},{"a":-1E+999}])"), QStringLiteral(R"(a:S:7 -> [{"a":"2"},{"a":"-1E+999"}])")},
        {QStringLiteral(R"([{"a":{"x":1e400}}])"), QStringLiteral(R"(a:S:11 -> [{"a":"{\"x\":1e400}"}])")},
        {QStringLiteral(R"([{"s":"\ud800"}])"), notJson},
        {QStringLiteral(R"([{"s":"\udc00\ud800"}])"), notJson},
        {QStringLiteral("not json"), notJson},
        {QStringLiteral(R"([{"":1}])"), QStringLiteral("error: Field name missing")},
        {QStringLiteral(R"([{"a":1},)"), notJson},
        {QStringLiteral("  "), QStringLiteral(" -> []")},
        {QString(1000, u'[') + QString(1000, u']'), QStringLiteral(" -> []")},
        {QString(1001, u'[') + QString(1001, u']'), tooDeep},
        {QString(1'000'000, u'['), tooDeep},
        {QStringLiteral(R"([{"a":%1%2}])").arg(QString(1001, u'['), QString(1001, u']')), tooDeep},
        {manyValues, QStringLiteral("error: JSON text holds more than 2000000 values")},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Outcome(c.json), c.outcome) << c.json.left(60).toStdString();
    // Half a surrogate pair in the text (a script can make one) reads as the replacement
    // character; a whole pair stays whole, also where it straddles the slices the text is read
    // in (16,384 characters).
    const QString pair = QString::fromUtf8("\xF0\x9F\x98\x80");
    for (const qsizetype pad : {0, 16376, 16377}) {
        const QString padding(pad, u'x');
        const auto member = [&](const QString &tail) {
            std::unique_ptr<TVdJsonQuery> q(TVdJsonQuery::CreateFromJSON(QStringLiteral(R"([{"s":")") + padding + tail
                                                                        + QStringLiteral(R"("}])")));
            return q->Fields(0)->AsString();
        };
        EXPECT_EQ(member(QString(QChar(0xD800))), padding + QChar(0xFFFD)) << pad;
        EXPECT_EQ(member(pair), padding + pair) << pad;
    }

    // One row of 50,000 keys: every column, found by name whatever the letter case.
    QString wide = QStringLiteral("[{");
    for (int i = 0; i < 50'000; ++i)
        wide += QStringLiteral("%1\"k%2\":%2").arg(i ? QStringLiteral(",") : QString()).arg(i);
    wide += QStringLiteral("}]");
    std::unique_ptr<TVdJsonQuery> q(TVdJsonQuery::CreateFromJSON(wide));
    EXPECT_EQ(q->FieldCount(), 50'000);
    EXPECT_EQ(q->RecordCount(), 1);
    EXPECT_EQ(q->FieldByName(QStringLiteral("K49999"))->AsInteger(), 49'999);
    EXPECT_EQ(q->FindField(QStringLiteral("k12345"))->Index(), 12'345);
    EXPECT_EQ(q->FindField(QStringLiteral("k50000")), nullptr);
}

TEST(JsonQuery, CursorAccessorsAndSoftDelete)
{
    std::unique_ptr<TVdJsonQuery> q(
        TVdJsonQuery::CreateFromJSON(R"([{"a":"x","Rec_Deleted":0},{"a":"y","Rec_Deleted":0},{"a":"z","Rec_Deleted":0}])"));
    q->SetRecNo(3);
    EXPECT_EQ(q->Value(0, 0), "x");
    EXPECT_EQ(q->RecNo(), 3);
    EXPECT_EQ(q->Value(5, 0), "");
    EXPECT_EQ(q->FieldName(1), "Rec_Deleted");
    EXPECT_TRUE(q->IfFieldExists("rec_deleted"));
    q->Delete();
    EXPECT_EQ(q->RowCount(), 3);
    EXPECT_EQ(q->FieldByName("Rec_Deleted")->AsInteger(), 1);
    EXPECT_TRUE(q->KeyLocate("a", "Y"));
    EXPECT_EQ(q->RecNo(), 2);
    EXPECT_EQ(TVdJsonQuery::DataSetToJSONString(nullptr), "[]");
    q->Close();
    EXPECT_EQ(q->GetJSONString(), "[]");
    EXPECT_FALSE(q->Found());
}

TEST(JsonQuery, PostWithDatesNormalisesTheDateTexts)
{
    // Local wall-clock text of an instant, as the date normalisation writes it.
    auto local = [](const char *iso) {
        return QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODate).toLocalTime().toString("yyyy-MM-dd hh:mm:ss");
    };
    const struct {
        const char *field, *text;
        QString stored;
    } cases[] = {
        {"InvoiceDate", "2024-01-02T03:04:05+02:00", local("2024-01-02T03:04:05+02:00")},
        {"due_date", "2024-06-30T23:59:00Z", local("2024-06-30T23:59:00Z")},
        {"UPDATE", "2024-01-02", "2024-01-02 00:00:00"},
        {"DateExplanation", "2024-01-02T03:04:05Z", "2024-01-02T03:04:05Z"}, // "DATEEXPL" stays
        {"ShipDate", "soon", "soon"},                                          // unparsable stays
        {"Note", "2024-01-02T03:04:05Z", "2024-01-02T03:04:05Z"},              // no "DATE" in the name
    };
    for (const auto &c : cases) {
        // Texts may not outgrow the size their column was inferred with.
        const QString json = QStringLiteral(R"([{"%1":"%2"}])").arg(QString::fromLatin1(c.field), QString(30, u'x'));
        for (const bool doDates : {true, false}) {
            std::unique_ptr<TVdJsonQuery> q(TVdJsonQuery::CreateFromJSON(json));
            q->Edit();
            q->Fields(0)->SetAsString(QString::fromLatin1(c.text));
            q->Post(doDates);
            EXPECT_EQ(q->State(), TDataSetState::dsBrowse);
            EXPECT_EQ(q->Fields(0)->AsString(), doDates ? c.stored : QString::fromLatin1(c.text)) << c.field;
        }
    }
    // A date in the system's short format is rewritten too; numbers and null fields are not touched.
    std::unique_ptr<TVdJsonQuery> q(TVdJsonQuery::CreateFromJSON(R"([{"DATE1":"0000-00-00 00:00:00","DATE2":null,"DATE3":5}])"));
    q->Edit();
    q->Fields(0)->SetAsString(DateToStr(EncodeDate(2023, 11, 9)));
    q->Post(true);
    EXPECT_EQ(q->GetJSONString(), R"([{"DATE1":"2023-11-09 00:00:00","DATE2":null,"DATE3":5}])");
}

TEST(JsonQuery, WritesTypedValuesAndEscapes)
{
    TFDMemTable t;
    t.FieldDefs().Add("i", TFieldType::ftInteger);
    t.FieldDefs().Add("b", TFieldType::ftBoolean);
    t.FieldDefs().Add("d", TFieldType::ftDate);
    t.FieldDefs().Add("s", TFieldType::ftWideString, 20);
    t.CreateDataSet();
    t.AppendRecord({3, false, EncodeDate(2024, 2, 1), QString::fromUtf8("Çay\n\"ı\"")});
    t.AppendRecord({QVariant(), true, QVariant(), QVariant()});
    t.SetRecNo(2);
    const QString json = TVdJsonQuery::DataSetToJSONString(&t);
    // Dates go out as ISO text, whatever the display format.
    EXPECT_EQ(json, QStringLiteral(R"([{"i":3,"b":false,"d":"2024-02-01","s":"\u00C7ay\u000A\"\u0131\""},)"
                                   R"({"i":null,"b":true,"d":null,"s":null}])"));
    EXPECT_EQ(t.RecNo(), 2);
}

// A filter applies to the rows every load brings; a load without the field it names raises and
// leaves the set closed, and loads again once the filter is off.
TEST(JsonQuery, AFilterAppliesToEveryLoad)
{
    std::unique_ptr<TVdJsonQuery> q(TVdJsonQuery::CreateFromJSON(R"([{"a":"x","n":1},{"a":"y","n":5}])"));
    q->SetFilter("n > 2");
    q->SetFiltered(true);
    EXPECT_EQ(q->RecordCount(), 1);
    TStringList text;
    text.SetText(R"([{"a":"p","n":7},{"a":"q","n":0},{"a":"r","n":3}])");
    q->SetJSON(&text);
    EXPECT_EQ(q->RecordCount(), 2);
    EXPECT_EQ(q->FieldByName("a")->AsString(), "p");
    text.SetText(R"([{"a":"s"}])");
    EXPECT_THROW(q->SetJSON(&text), EDatabaseError);
    EXPECT_FALSE(q->Active());
    EXPECT_FALSE(q->ControlsDisabled());
    q->SetFiltered(false);
    q->UpdateDataset();
    EXPECT_EQ(q->RecordCount(), 1);
}
