/*
 * Pins down the edge cases of the string, number and quoting helpers, largely through small tables
 * of input and expected result. String positions count from 1, so 0 is free to mean "not found" in
 * Pos. The last test covers how exceptions report their class name and message.
 */
#include "System.SysUtils.h"

#include <gtest/gtest.h>

TEST(StringHelpers, CaseFoldingIsAsciiOnly)
{
    struct Case { QString in, upper, lower; };
    const Case cases[] = {
        {"abcXYZ", "ABCXYZ", "abcxyz"},
        {QString::fromUtf8("ıi"), QString::fromUtf8("ıI"), QString::fromUtf8("ıi")},
        {QString::fromUtf8("çÇİ"), QString::fromUtf8("çÇİ"), QString::fromUtf8("çÇİ")},
        {"", "", ""},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(UpperCase(c.in), c.upper) << c.in.toStdString();
        EXPECT_EQ(LowerCase(c.in), c.lower) << c.in.toStdString();
    }
    EXPECT_TRUE(SameText("Show", "sHOW"));
    EXPECT_FALSE(SameText(QString::fromUtf8("ı"), "i"));
    EXPECT_FALSE(SameText("ab", "abc"));
    // Case is folded before comparing: by raw code, a (97) against A (65) would make this
    // positive.
    EXPECT_LT(CompareText("abc", "ABD"), 0);
    EXPECT_GT(CompareText("abcd", "ABC"), 0);
}

TEST(StringHelpers, TrimRemovesOnlyControlAndSpace)
{
    EXPECT_EQ(Trim(QString(" \t\r\n x y \x01")), "x y");
    const QString nbsp = QString(QChar(0x00A0)) + "a" + QChar(0x00A0);
    EXPECT_EQ(Trim(nbsp), nbsp);
    EXPECT_EQ(TrimLeft("  a "), "a ");
    EXPECT_EQ(TrimRight("  a "), "  a");
    EXPECT_EQ(Trim("   "), "");
}

TEST(StringHelpers, OneBasedCopyPosInsertDelete)
{
    struct CopyCase { QString s; qsizetype index, count; QString expected; };
    // An index below 1 counts as 1 without shortening the count, so -5 with 2 still gives "ab"; a
    // count past the end is cut there.
    const CopyCase copies[] = {
        {"abcdef", 3, 10, "cdef"}, {"abcdef", 0, 2, "ab"}, {"abcdef", -5, 2, "ab"},
        {"abcdef", 7, 1, ""},      {"abcdef", 2, 0, ""},   {"abcdef", 2, -1, ""},
        {"abcdef", 6, 1, "f"},
    };
    for (const CopyCase &c : copies)
        EXPECT_EQ(Copy(c.s, c.index, c.count), c.expected) << c.index << "," << c.count;
    EXPECT_EQ(Copy("abcdef", 3), "cdef");

    EXPECT_EQ(Pos("", "x"), 0);
    EXPECT_EQ(Pos("b", "abcb"), 2);
    // The search starts at position 3, past the match at 2, yet the result still counts from the
    // start of the string.
    EXPECT_EQ(Pos("b", "abcb", 3), 4);
    EXPECT_EQ(Pos("z", "abc"), 0);
    EXPECT_EQ(Pos("B", "abc"), 0);

    QString s = "abef";
    Insert("cd", s, 3);
    EXPECT_EQ(s, "abcdef");
    Insert("!", s, 100);
    EXPECT_EQ(s, "abcdef!");
    Delete(s, 2, 2);
    EXPECT_EQ(s, "adef!");
    // Unlike Copy, Delete does not move index 0 up to 1: it leaves the string alone.
    Delete(s, 0, 5);
    EXPECT_EQ(s, "adef!");
    Delete(s, 4, 100);
    EXPECT_EQ(s, "ade");
}

TEST(StringHelpers, IntegerConversions)
{
    // Blanks before the number, as the framework reads one; nothing after it.
    EXPECT_EQ(StrToInt("  42"), 42);
    // Only leading spaces are accepted, so a tab in front fails just as a trailing blank does.
    for (const char *text : {"42 ", " 42 ", "\t42", "42\n", "", "  ", "- 1"})
        EXPECT_EQ(StrToIntDef(text, -1), -1) << '"' << text << '"';
    EXPECT_EQ(StrToInt("$FF"), 255);
    EXPECT_EQ(StrToInt("0x10"), 16);
    // The lowest value has no positive counterpart in 64 bits, so it can't be read as a positive
    // number and then negated.
    EXPECT_EQ(StrToInt64("-9223372036854775808"), std::numeric_limits<qint64>::min());
    for (qint64 v : {qint64(0), qint64(7), qint64(-7), qint64(10), qint64(-100), qint64(1234567890123),
                     std::numeric_limits<qint64>::max(), std::numeric_limits<qint64>::min()}) {
        EXPECT_EQ(IntToStr(v), QString::number(v));
        EXPECT_EQ(StrToInt64(IntToStr(v)), v);
        EXPECT_EQ(IntToStr(u"@For", v), QStringLiteral("@For") + QString::number(v));
    }
    EXPECT_EQ(IntToStr(QStringView(), 5), QStringLiteral("5"));
    EXPECT_EQ(StrToIntDef("12a", -1), -1);
    // Too large for 32 bits, so the default comes back instead of a truncated number.
    EXPECT_EQ(StrToIntDef("99999999999", -1), -1);
    try {
        StrToInt("x1");
        FAIL();
    } catch (const EConvertError &e) {
        EXPECT_EQ(e.Message, "'x1' is not a valid integer value");
        EXPECT_STREQ(e.ClassName(), "EConvertError");
    }
}

TEST(StringHelpers, Quoting)
{
    EXPECT_EQ(QuotedStr("it's"), "'it''s'");
    // The outer quotes go and each doubled one inside becomes single; text without quotes comes
    // back unchanged.
    EXPECT_EQ(AnsiDequotedStr("'it''s'", '\''), "it's");
    EXPECT_EQ(AnsiDequotedStr("plain", '\''), "plain");
}

TEST(Exceptions, ClassNamesAreTheirOwn)
{
    const EZeroDivide z("Division by zero");
    // Read through the base reference, the name must still be that of the derived class.
    const Exception &e = z;
    EXPECT_STREQ(e.ClassName(), "EZeroDivide");
    EXPECT_STREQ(e.what(), "Division by zero");
    EXPECT_STREQ(EListError("x").ClassName(), "EListError");
}
