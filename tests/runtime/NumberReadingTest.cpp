// How the runtime's routines read a number they are given: a float or date-time argument takes a
// text only when it is a number as a whole, an integer argument reads a text leniently (its
// longest numeric prefix, 0 when none), a number must fit the type it goes into, and a date-time
// must lie within the calendar. Each row is one call in a project scripter; a row answers the
// text it shows, or the error it raises.

#include "LegacyScripts.h"

#include <gtest/gtest.h>

namespace {

struct TReadCase {
    const char *Call;  // a Pascal expression
    const char *Shown; // what ShowMessage shows, or nullptr when the call fails
    const char *Error; // a part of the failure's message
};

const TReadCase kCases[] = {
    // Float arguments of the maths library and date-times take a text only when it is a number.
    {"Hypot('abc', 1)", nullptr, "Could not convert variant of type (UnicodeString) into type (Double)"},
    {"Ceil('abc')", nullptr, "Could not convert variant of type (UnicodeString) into type (Double)"},
    {"Ceil('')", nullptr, "Could not convert variant of type (UnicodeString) into type (Double)"},
    {"IncDay('abc', 1)", nullptr, "Could not convert variant of type (UnicodeString) into type (Double)"},
    {"IfThenInt('yes', 1, 2)", nullptr, "Could not convert variant of type (UnicodeString) into type (Boolean)"},
    // Integer arguments read a text as its longest numeric prefix, 0 when there is none.
    {"Min('abc', 1)", "0", nullptr},
    {"Min('12abc', 20)", "12", nullptr},
    {"Min('', 1)", "0", nullptr},
    {"IntToStr('abc')", "0", nullptr},
    {"IntToStr('  42xyz')", "42", nullptr},
    {"IncDay(0, 'abc')", "0", nullptr},
    {"vdInteger('  42xyz')", "42", nullptr},
    {"vdInteger('')", "0", nullptr},
    {"vdInteger('-7.5')", "-8", nullptr},
    // Texts that are numbers read as numbers; the first comma is a decimal point.
    {"Min(' 7 ', 9)", "7", nullptr},
    {"Min('2,5', 3)", "2", nullptr},
    {"Hypot('3', '4')", "5", nullptr},
    {"IncDay('1,5', 1)", "2.5", nullptr},
    {"IfThenInt('True', 1, 2)", "1", nullptr},
    // Routines defined to read leniently keep doing so.
    {"StrToIntDef('12abc', 7)", "7", nullptr},
    // Numbers beyond what the target holds.
    {"IntToStr(3000000000.0)", "3000000000", nullptr}, // IntToStr prints every integer a script holds
    {"IntToStr(1e30)", nullptr, "Invalid floating point operation"},
    {"Min(3000000000, 1)", nullptr, "Overflow while converting variant of type (Int64) into type (Integer)"},
    // Date-times outside the calendar.
    {"YearOf(1e20)", nullptr, "Invalid date and time value 1e+20"},
    {"YearOf(-1e300)", nullptr, "Invalid date and time value"},
    {"IncDay(1e300, 1)", nullptr, "Invalid date and time value 1e+300"},
    {"DaysBetween(0, 1e300)", nullptr, "Invalid date and time value 1e+300"},
    {"DateToISO8601(1e20)", nullptr, "Invalid date and time value 1e+20"},
    {"DateTimeToUnix(1e20)", nullptr, "Invalid date and time value 1e+20"},
    {"FormatDateTime('yyyy', 1e20)", nullptr, "Invalid date and time value 1e+20"},
    {"YearOf(2958465.5)", "9999", nullptr},
    {"YearOf(-693593)", "1", nullptr},
    {"DateToISO8601(0.5)", "1899-12-30T12:00:00.000Z", nullptr},
    {"DaysBetween(-693593, 2958465)", "3652058", nullptr},
};

TEST(NumberReading, EachCallReadsItsNumbersByItsKind)
{
    for (const TReadCase &c : kCases) {
        SCOPED_TRACE(c.Call);
        const TLegacyRun run = RunPascal(QStringLiteral("begin\n  ShowMessage(%1);\nend.").arg(QLatin1String(c.Call)));
        if (c.Shown) {
            EXPECT_TRUE(run.Error.isEmpty()) << qPrintable(run.Error);
            EXPECT_EQ(run.Shown, QStringList{QString::fromLatin1(c.Shown)});
        } else {
            EXPECT_TRUE(run.Shown.isEmpty()) << qPrintable(run.Shown.join(u'|'));
            EXPECT_TRUE(run.Error.contains(QLatin1String(c.Error))) << qPrintable(run.Error);
        }
    }
}

// A typed array refuses an element its type cannot hold instead of keeping the low bits, and
// keeps what it had.
TEST(NumberReading, TypedArraysRefuseElementsOutsideTheirRange)
{
    const struct {
        const char *Array, *Value, *Error;
    } refused[] = {
        {"TVdArrayInteger", "3000000000", "Add, item: 3000000000 is out of range for Integer"},
        {"TVdArrayInteger", "-2147483649", "Add, item: -2147483649 is out of range for Integer"},
        {"TVdArrayInteger", "'abc'", "Add, item: 'abc' is not a number"},
        {"TVdArrayWord", "70000", "Add, item: 70000 is out of range for Word"},
        {"TVdArrayWord", "-1", "Add, item: -1 is out of range for Word"},
        {"TVdArrayWord", "'1x'", "Add, item: '1x' is not a number"},
        {"TVdArrayDouble", "'abc'", "Add, item: 'abc' is not a number"},
    };
    for (const auto &c : refused) {
        SCOPED_TRACE(std::string(c.Array) + ".Add(" + c.Value + ")");
        const TLegacyRun run = RunPascal(QStringLiteral(R"(
var a;
begin
  a := %1.Create;
  a.Add(1);
  try
    a.Add(%2);
  except
    ShowMessage(IntToStr(a.Count) + ' ' + VarToStr(a.GetItem(0)));
    ShowMessage(LastExceptionMessage);
  end;
end.
)")
                                             .arg(QLatin1String(c.Array), QLatin1String(c.Value)));
        ASSERT_TRUE(run.Error.isEmpty()) << qPrintable(run.Error);
        ASSERT_EQ(run.Shown.size(), 2);
        EXPECT_EQ(run.Shown.at(0), QStringLiteral("1 1"));
        EXPECT_TRUE(run.Shown.at(1).contains(QLatin1String(c.Error))) << qPrintable(run.Shown.at(1));
    }
    const TLegacyRun edges = RunPascal(R"(
var a, w;
begin
  a := TVdArrayInteger.Create;
  a.Add(2147483647); a.Add(-2147483648); a.Add(' 12 '); a.Add(2.5);
  ShowMessage(IntToStr(a.GetItem(0)) + ' ' + IntToStr(a.GetItem(1)) + ' ' + IntToStr(a.GetItem(2)) + ' ' + IntToStr(a.GetItem(3)));
  w := TVdArrayWord.Create;
  w.Add(0); w.Add(65535); w.SetItem(0, '7');
  ShowMessage(IntToStr(w.GetItem(0)) + ' ' + IntToStr(w.GetItem(1)));
end.
)");
    ASSERT_TRUE(edges.Error.isEmpty()) << qPrintable(edges.Error);
    EXPECT_EQ(edges.Shown, QStringList({"2147483647 -2147483648 12 2", "7 65535"}));
}

} // namespace
