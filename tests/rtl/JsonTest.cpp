#include "System.JSON.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

TEST(Json, ParseKeepsOrderDuplicatesAndNumberText)
{
    auto v = TJSONValue::ParseJSONValue(QStringLiteral(
        R"( {"b":1.50,"a":true,"b":"second","big":123456789012345678901234,"n":null,"e":-2E+3} )"));
    ASSERT_TRUE(v);
    const TJSONObject *o = v->AsObject();
    ASSERT_TRUE(o);
    ASSERT_EQ(o->Count(), 6);
    const char *names[] = {"b", "a", "b", "big", "n", "e"};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(o->Pairs(i).JsonString(), names[i]);
    EXPECT_EQ(o->GetValue("b")->Value(), "1.50"); // the first of the duplicates
    EXPECT_EQ(o->GetString("big"), "123456789012345678901234");
    EXPECT_EQ(v->ToJSON(),
              R"({"b":1.50,"a":true,"b":"second","big":123456789012345678901234,"n":null,"e":-2E+3})");
    EXPECT_EQ(o->GetValue("a")->AsBoolean(), true);
    EXPECT_EQ(o->GetValue("e")->AsInt(), -2000);
    EXPECT_EQ(o->GetValue("b")->AsDouble(), 1.5);
}

TEST(Json, BadTextGivesNothing)
{
    const char *cases[] = {"", "   ", "{", "[1,]", "{\"a\":1} x", "nul", "'a'", "{\"a\" 1}", "[01]"};
    for (const char *text : cases)
        EXPECT_FALSE(TJSONValue::ParseJSONValue(QString::fromUtf8(text))) << text;
    // Nesting beyond the limit is refused rather than risking the stack.
    EXPECT_FALSE(TJSONValue::ParseJSONValue(QString(5000, '[') + QString(5000, ']')));
    EXPECT_TRUE(TJSONValue::ParseJSONValue(QString(100, '[') + QString(100, ']')));
}

TEST(Json, WriterEscapesControlAndNonAsciiCharacters)
{
    TJSONObject o;
    o.AddPair("t", QStringLiteral("a\tb\nş\"\\/€\x7f"));
    o.AddPair("i", 42).AddPair("d", 0.1).AddPair("f", false);
    auto arr = std::make_unique<TJSONArray>();
    arr->Add(QStringLiteral("x")).Add(qint64(-7)).Add(std::make_unique<TJSONObject>());
    o.AddPair("a", std::move(arr));
    EXPECT_EQ(o.ToJSON(),
              QStringLiteral(R"({"t":"a\u0009b\u000A\u015F\"\\/\u20AC)") + QChar(0x7f)
                  + QStringLiteral(R"(","i":42,"d":0.1,"f":false,"a":["x",-7,{}]})"));
    EXPECT_EQ(TJSONString(QStringLiteral("ş\n")).ToString(), QStringLiteral("\"ş\\u000A\""));

    // What the writer writes reads back to the same text.
    auto back = TJSONValue::ParseJSONValue(o.ToJSON());
    ASSERT_TRUE(back);
    EXPECT_EQ(back->ToJSON(), o.ToJSON());
    EXPECT_EQ(back->AsObject()->GetString("t"), QStringLiteral("a\tb\nş\"\\/€\x7f"));
}

TEST(Json, ReadersFallBackToDefaults)
{
    auto v = TJSONValue::ParseJSONValue(QStringLiteral(R"({"s":"12","x":"abc","o":{},"h":1e30})"));
    const TJSONObject *o = v->AsObject();
    EXPECT_EQ(o->GetValue("s")->AsInt(), 12);
    EXPECT_EQ(o->GetValue("x")->AsInt(5), 5);
    EXPECT_EQ(o->GetValue("o")->AsString("d"), "d");
    EXPECT_EQ(o->GetValue("h")->AsInt64(-1), -1);
    EXPECT_EQ(o->GetValue("h")->AsInt(3), 3);
    EXPECT_EQ(o->GetString("missing", "m"), "m");
    EXPECT_EQ(o->GetString("o", "m"), "m");
    EXPECT_EQ(TJSONNumber(std::nan("")).ToJSON(), "null");
}

TEST(Json, CloneAndRemove)
{
    auto v = TJSONObject::ParseObject(QStringLiteral(R"({"a":[1,{"b":2}],"c":3})"));
    ASSERT_TRUE(v);
    auto copy = v->Clone();
    auto removed = v->RemovePair("a");
    ASSERT_TRUE(removed);
    EXPECT_EQ(v->ToJSON(), R"({"c":3})");
    EXPECT_EQ(copy->ToJSON(), R"({"a":[1,{"b":2}],"c":3})");
    EXPECT_FALSE(TJSONObject::ParseObject("[1]"));
}

TEST(Json, ParseErrorTellsTooDeepFromBadText)
{
    TJSONValue::ParseError error = TJSONValue::ParseError::None;
    EXPECT_FALSE(TJSONValue::ParseJSONValue(QByteArray(100000, '['), &error));
    EXPECT_EQ(error, TJSONValue::ParseError::TooDeep);
    EXPECT_FALSE(TJSONValue::ParseJSONValue(QByteArray("[1,"), &error));
    EXPECT_EQ(error, TJSONValue::ParseError::Syntax);
    EXPECT_TRUE(TJSONValue::ParseJSONValue(QByteArray(1000, '[') + QByteArray(1000, ']'), &error));
    EXPECT_EQ(error, TJSONValue::ParseError::None);
}

TEST(Json, WholeNumbersAndRowsOfObjectsRoundTrip)
{
    // Rows of one shape (names shared while reading, room made from the last sibling), more
    // than the writer's first-row estimate covers, with whole numbers at their limits.
    QString text = QStringLiteral("[");
    for (int i = 0; i < 40; ++i)
        text += QStringLiteral(R"(%1{"id":%2,"neg":-9223372036854775808,"max":9223372036854775807,"u":18446744073709551615,)"
                               R"("f":%3.50,"s":"%4","n":[%2,{"k":%2}]})")
                    .arg(i ? "," : "")
                    .arg(i)
                    .arg(i)
                    .arg(QString(i, u'ş'));
    text += QLatin1Char(']');
    auto v = TJSONValue::ParseJSONValue(text);
    ASSERT_TRUE(v);
    EXPECT_EQ(v->ToString(), text);
    EXPECT_EQ(v->Clone()->ToString(), text);
    const TJSONObject *row = v->AsArray()->Items(39)->AsObject();
    EXPECT_EQ(row->GetValue("id")->AsInt64(), 39);
    EXPECT_EQ(row->GetValue("id")->AsDouble(), 39.0);
    EXPECT_EQ(row->GetValue("neg")->AsInt64(), std::numeric_limits<qint64>::min());
    EXPECT_EQ(row->GetValue("max")->Value(), "9223372036854775807");
    EXPECT_EQ(row->GetValue("u")->AsInt64(-1), -1); // beyond qint64
    EXPECT_EQ(row->GetValue("f")->Value(), "39.50");
    EXPECT_EQ(TJSONNumber(qint64(-5)).Value(), "-5");
}

TEST(Json, DoublesAreWrittenWholeWhileExactElseShortest)
{
    const struct {
        double value;
        const char *text;
    } rows[] = {
        {100000, "100000"},
        {1e6, "1000000"},
        {1e20, "100000000000000000000"},
        {1152921504606846976.0, "1152921504606846976"}, // 2^60: its exact digits, not 1152921504606847000
        {-0.0, "-0"},
        {1e21, "1e+21"},
        {0.1, "0.1"},
        {-2.5e-7, "-2.5e-07"},
        {123456.789, "123456.789"},
        {1.7976931348623157e308, "1.7976931348623157e+308"},
        {5e-324, "5e-324"},
        {std::numeric_limits<double>::quiet_NaN(), "null"},
        {-std::numeric_limits<double>::infinity(), "null"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.text);
        const QString text = TJSONNumber(row.value).ToString();
        EXPECT_EQ(text, row.text);
        if (std::isfinite(row.value)) { // and it reads back as the same double
            const auto parsed = TJSONValue::ParseJSONValue(text);
            ASSERT_TRUE(parsed);
            EXPECT_EQ(parsed->AsDouble(), row.value);
        }
    }
}

// A number keeps the text it was read with, whatever form its node holds it in (an integer, a
// short text inside the node, a longer text of its own): through the writer, Value, the readers
// and Clone.
TEST(Json, NumbersKeepTheirTextInEveryForm)
{
    const struct {
        const char *Text;
        double Double;
    } cases[] = {
        {"-0", -0.0},                 // handed over by the parser as the integer 0
        {"-0.0", -0.0},
        {"0", 0},
        {"-7", -7},
        {"1.50", 1.5},
        {"1234567890123", 1234567890123.0}, // 13 characters: the longest short text
        {"0.30000000000000004", 0.30000000000000004},
        {"18446744073709551615", 18446744073709551615.0}, // beyond a qint64
        {"-9223372036854775808", -9223372036854775808.0},
        {"1e400", std::numeric_limits<double>::infinity()},
    };
    for (const auto &c : cases) {
        const QString array = QStringLiteral("[%1,{\"n\":%1}]").arg(QLatin1String(c.Text));
        const auto v = TJSONValue::ParseJSONValue(array);
        ASSERT_TRUE(v) << c.Text;
        const TJSONValue *n = v->AsArray()->Items(0);
        EXPECT_EQ(n->Value(), c.Text);
        EXPECT_EQ(v->ToJSON(), array);
        EXPECT_EQ(v->Clone()->ToJSON(), array);
        if (std::isfinite(c.Double)) {
            EXPECT_EQ(n->AsDouble(), c.Double) << c.Text;
            EXPECT_EQ(std::signbit(n->AsDouble()), std::signbit(c.Double)) << c.Text;
        }
    }
    // Numbers made by code: an integer, a double (written as every writer writes one).
    TJSONArray made;
    made.Add(qint64(-5)).Add(-0.0).Add(0.1).Add(1e300).Add(std::nan(""));
    EXPECT_EQ(made.ToJSON(), "[-5,-0,0.1,1e+300,null]");
    EXPECT_EQ(made.Clone()->ToJSON(), made.ToJSON());
}

// The replies the program lives on read whole: a project list near the 16 MB reply cap and a
// data reply of many short rows.
TEST(Json, RepliesOfOrdinaryShapeReadWholeNearTheReplyCap)
{
    QByteArray projects = "{\"status\":true,\"data\":[";
    for (int i = 0; i < 70000; ++i) {
        if (i)
            projects += ',';
        projects += QStringLiteral(R"({"firmGuid":"7f1c2a90-4be3-4d8e-9c51-%1","projectGuid":"0b7e4c1a-2d35-4f3e-9a61-%2",)"
                                   R"("firmActivationCode":"FIRM%3","projectActivationCode":"PRJ%2","projectName":"Proje %2",)"
                                   R"("isFavorite":%4,"lastOpened":null})")
                        .arg(i / 100, 12, 10, QLatin1Char('0'))
                        .arg(i)
                        .arg(i % 997)
                        .arg(i % 7 ? QStringLiteral("false") : QStringLiteral("true"))
                        .toUtf8();
    }
    projects += "]}";
    ASSERT_GT(projects.size(), 14 << 20);

    QByteArray rows = "[";
    for (int i = 0; i < 300000; ++i)
        rows += (i ? "," : "") + QStringLiteral(R"({"id":%1,"ad":"A%2","tutar":%3.5,"ok":true})").arg(i).arg(i % 10).arg(i % 100).toUtf8();
    rows += "]";

    for (const QByteArray *text : {&projects, &rows}) {
        TJSONValue::ParseError error = TJSONValue::ParseError::None;
        const std::unique_ptr<TJSONValue> v = TJSONValue::ParseJSONValue(*text, &error);
        ASSERT_TRUE(v) << "error " << int(error) << " for " << text->size() << " bytes";
        EXPECT_EQ(error, TJSONValue::ParseError::None);
    }
}

// A value added as a value of its own stays at its address inside the container and comes back
// itself when removed; one read from text keeps its address while its container changes and
// comes back in a node of its own, its members where they were.
TEST(Json, ValuesKeepTheirAddressesWhileContainersChange)
{
    auto made = std::make_unique<TJSONArray>();
    auto child = std::make_unique<TJSONObject>();
    TJSONObject *raw = child.get();
    made->Add(std::move(child));
    for (int i = 0; i < 100; ++i)
        made->Add(i);
    EXPECT_EQ(made->Items(0), raw);
    const auto back = made->Remove(0);
    EXPECT_EQ(back.get(), raw);

    auto read = TJSONValue::ParseJSONValue(QStringLiteral(R"([{"a":[1,2]},"text longer than thirteen",3])"));
    ASSERT_TRUE(read);
    TJSONArray *array = read->AsArray();
    TJSONValue *first = array->Items(0);
    TJSONValue *inner = first->AsObject()->GetValue("a");
    TJSONValue *text = array->Items(1);
    for (int i = 0; i < 100; ++i)
        array->Add(QStringLiteral("more"));
    EXPECT_EQ(array->Items(0), first);
    EXPECT_EQ(text->Value(), "text longer than thirteen");
    const auto removed = array->Remove(0);
    EXPECT_EQ(removed->ToJSON(), R"({"a":[1,2]})");
    EXPECT_EQ(removed->AsObject()->GetValue("a"), inner);
    EXPECT_EQ(array->Count(), 102);
    EXPECT_EQ(array->Items(0), text);
    // A member apart from any object owns its value; copies share nothing they could free twice.
    TJSONPair pair(QStringLiteral("ş-name longer than thirteen"), read->Clone());
    EXPECT_TRUE(pair.NameIs(QStringLiteral("ş-name longer than thirteen")));
    EXPECT_FALSE(pair.NameIs(QStringLiteral("ş-name")));
    read.reset();
    EXPECT_EQ(pair.JsonValue()->AsArray()->Count(), 102);
    EXPECT_EQ(pair.JsonValue()->AsArray()->Items(0)->Value(), "text longer than thirteen");
}

// Objects read from text keep their names once for every shape they share, or with them when
// the text makes more shapes than are kept: either way every reader sees the same members, in
// order, duplicates and long names included, whether the object was opened or not.
TEST(Json, ObjectsOfSharedAndOwnNamesReadAlike)
{
    const QString longName = QString(300, QLatin1Char('n')) + QStringLiteral("ş");
    const QString longText = QString(70000, QLatin1Char('t'));
    QString rows = QStringLiteral("[");
    // Far more shapes than are kept: the later objects keep their names with them.
    for (int i = 0; i < 6000; ++i)
        rows += QStringLiteral(R"({"k%1":%1,"b":[],"%2":{}},)").arg(i).arg(longName);
    rows += QStringLiteral(R"({"a":1,"a":"two","%1":"%2"},{"a":1,"a":"two","%1":"%2"},{"%1":-1,"a":1}])").arg(longName, longText);
    auto v = TJSONValue::ParseJSONValue(rows);
    ASSERT_TRUE(v);
    EXPECT_EQ(v->ToString(), rows);
    const TJSONArray *a = v->AsArray();
    ASSERT_EQ(a->Count(), 6003);
    for (const int row : {0, 4095, 4096, 5999}) {
        const TJSONObject *o = a->Items(row)->AsObject();
        ASSERT_EQ(o->Count(), 3) << row;
        EXPECT_EQ(o->GetValue(QStringLiteral("k%1").arg(row))->AsInt(), row);
        EXPECT_TRUE(o->Get(longName)) << row;
        EXPECT_FALSE(o->Get(QStringLiteral("k")));
        EXPECT_EQ(o->Pairs(2).JsonString(), longName);
        EXPECT_EQ(o->Pairs(1).JsonValue()->AsArray()->Count(), 0);
        EXPECT_EQ(o->ToString(), QStringLiteral(R"({"k%1":%1,"b":[],"%2":{}})").arg(row).arg(longName));
    }
    const TJSONObject *dup = a->Items(6001)->AsObject();
    EXPECT_EQ(dup->GetValue("a")->Value(), "1"); // the first of the duplicates
    EXPECT_EQ(dup->Pairs(1).JsonValue()->Value(), "two");
    EXPECT_EQ(dup->GetString(longName), longText);
    EXPECT_EQ(a->Items(6002)->AsObject()->Pairs(0).JsonValue()->AsInt(), -1);
    // A copy shares what was read and changes apart from it.
    auto copy = v->Clone();
    copy->AsArray()->Items(6001)->AsObject()->AddPair("c", 3);
    EXPECT_EQ(copy->AsArray()->Items(6001)->ToString(),
              QStringLiteral(R"({"a":1,"a":"two","%1":"%2","c":3})").arg(longName, longText));
    EXPECT_EQ(dup->Count(), 3);
    // A value taken out, and a copy, outlive the tree they were read in; so does a text read alone.
    auto taken = v->AsArray()->Items(6000)->AsObject()->RemovePair(longName);
    const auto whole = v->AsArray()->Remove(4500);
    v.reset();
    EXPECT_EQ(taken->Value(), longText);
    EXPECT_EQ(whole->ToString(), QStringLiteral(R"({"k4500":4500,"b":[],"%1":{}})").arg(longName));
    EXPECT_EQ(copy->AsArray()->Items(6001)->AsObject()->GetString(longName), longText);
    const auto alone = TJSONValue::ParseJSONValue(QLatin1Char('"') + longText + QLatin1Char('"'));
    ASSERT_TRUE(alone);
    EXPECT_EQ(alone->Value(), longText);
}

// Whole numbers of every width and the empty containers read back as written, alone and inside.
TEST(Json, WholeNumbersOfEveryWidthAndEmptyContainersKeepTheirText)
{
    const struct {
        const char *Text;
        qint64 Int;
        bool Integer; // made an integer (negative) rather than kept as its digits
    } numbers[] = {
        {"0", 0, false}, {"127", 127, false}, {"128", 128, false}, {"255", 255, false}, {"256", 256, false},
        {"65535", 65535, false}, {"65536", 65536, false}, {"4294967296", 4294967296, false},
        {"9223372036854775807", std::numeric_limits<qint64>::max(), false},
        {"18446744073709551615", 0, false}, {"-1", -1, true}, {"-128", -128, true}, {"-129", -129, true},
        {"-32769", -32769, true}, {"-2147483649", -2147483649LL, true},
        {"-9223372036854775808", std::numeric_limits<qint64>::min(), true}, {"-0", 0, false},
    };
    QString all = QStringLiteral("[");
    for (const auto &n : numbers) {
        const auto v = TJSONValue::ParseJSONValue(QString::fromLatin1(n.Text));
        ASSERT_TRUE(v) << n.Text;
        EXPECT_EQ(v->ToJSON(), n.Text);
        EXPECT_EQ(v->AsInt64(), n.Int) << n.Text;
        EXPECT_EQ(static_cast<const TJSONNumber *>(v.get())->IsInteger(), n.Integer) << n.Text;
        all += QString::fromLatin1(n.Text) + QLatin1Char(',');
    }
    const QString digits(300, QLatin1Char('7'));
    all += QStringLiteral(R"(1.%1,[],{},[[],{}],{"e":[]},"")").arg(digits) + QLatin1Char(']');
    const auto v = TJSONValue::ParseJSONValue(all);
    ASSERT_TRUE(v);
    EXPECT_EQ(v->ToJSON(), all);
    const TJSONArray *a = v->AsArray();
    for (int i = 0; i < int(std::size(numbers)); ++i)
        EXPECT_EQ(a->Items(i)->ToJSON(), numbers[i].Text);
    EXPECT_EQ(v->ToJSON(), all); // opened, the same
    TJSONArray *empty = a->Items(int(std::size(numbers)) + 1)->AsArray();
    empty->Add(1);
    EXPECT_EQ(empty->ToJSON(), "[1]");
    EXPECT_EQ(a->Items(int(std::size(numbers)))->Value(), "1." + digits);
    EXPECT_EQ(TJSONValue::ParseJSONValue(QStringLiteral("{}"))->ToJSON(), "{}");
    EXPECT_EQ(TJSONValue::ParseJSONValue(QStringLiteral(" [] "))->AsArray()->Count(), 0);
}
