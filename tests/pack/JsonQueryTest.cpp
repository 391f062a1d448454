// The JSON data set: which shapes load, how columns are inferred, and the way back to JSON.

#include "Vd.JsonQuery.h"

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

} // namespace

TEST(JsonQuery, ShapesAndInferredColumns)
{
    const struct {
        const char *json, *described;
    } cases[] = {
        {"[]", " -> []"},
        {"{}", " -> []"},
        {"not json", " -> []"},
        {"[{}, 5]", " -> []"},
        {R"({"data":[{"n":2}]})", "n:F:0 -> [{\"n\":2}]"},
        {R"({"data":{"n":2}})", " -> []"},
        {R"([{"v":1},{"v":"abc"},{"v":null}])", "v:S:3 -> [{\"v\":\"1\"},{\"v\":\"abc\"},{\"v\":null}]"},
        {R"([{"e":null}])", "e:S:1 -> [{\"e\":null}]"},
        {R"([{"Name":"a"},{"name":"b"}])", "Name:S:1 -> [{\"Name\":\"a\"},{\"Name\":null}]"},
        {R"([{"o":{"x":[1]}, "b":true}])", "o:S:9,b:B:0 -> [{\"o\":\"{\\\"x\\\":[1]}\",\"b\":true}]"},
        {R"([{"t":"ü"}, 7])", "t:S:1 -> [{\"t\":\"\\u00FC\"}]"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Describe(QString::fromUtf8(c.json)), QString::fromUtf8(c.described)) << c.json;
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
