// The script value: kinds, copies, references, arrays and the platform operations.

#include "diRttiDefine.h"
#include "diVariant.h"

#include "System.SysUtils.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

namespace {

// Checks that each way of making a value gives its own kind, even where values look alike: 5
// exists in four integer kinds and "x" in three text kinds. An array's kind is a flag combined
// with the element kind.
TEST(VariantTest, KindsOfHostValues)
{
    struct Case { Variant Value; TVarType Kind; } cases[] = {
        {Variant(), varEmpty},
        {Variant::Null(), varNull},
        {Variant(5), varInteger},
        {Variant(qint64(5)), varInt64},
        {Variant(quint64(5)), varUInt64},
        {Variant(5u), varLongWord},
        {Variant(2.5), varDouble},
        {Variant(true), varBoolean},
        {Variant(QStringLiteral("x")), varUString},
        {Variant::AnsiString(QStringLiteral("x")), varString},
        {Variant::OleStr(QStringLiteral("x")), varOleStr},
        {Variant::Byte(0), varByte},
        {Variant::CurrencyScaled(10000), varCurrency},
        {Variant::Date(1.0), varDate},
        {Variant::Array(0, 2), varArray | varVariant},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.Value.VType(), c.Kind) << VarTypeAsText(c.Kind).toStdString();
}

TEST(VariantTest, CopiesAreIndependentAndReferencesStayReferences)
{
    // An ordinary copy is separate: replacing its value must leave the source text alone.
    Variant text(QStringLiteral("abc"));
    Variant copy = text;
    copy = Variant(QStringLiteral("changed"));
    EXPECT_EQ(VarToStr(text), QStringLiteral("abc"));

    Variant target(1);
    Variant ref = Variant::ByRef(&target);
    Variant refCopy = ref; // copies the reference, not the value
    ASSERT_TRUE(refCopy.IsByRef());
    // Writing through the copied reference has to reach the variable itself, which shows that both
    // references name the same target.
    refCopy.Deref() = Variant(42);
    EXPECT_EQ(VarToInt32(target), 42);
    EXPECT_EQ(ref.VType(), varByRef | varVariant);
}

TEST(VariantTest, ArraysHaveValueSemantics)
{
    // The index array holds one index per dimension within the declared bounds, whereas ArrayItem
    // counts from zero: with bounds 1 to 3, index 2 is item 1.
    Variant a = Variant::Array(1, 3);
    const std::int32_t i2[] = {2};
    a.ArrayElementForWrite(i2) = Variant(7);
    Variant b = a;
    b.ArrayElementForWrite(i2) = Variant(8);
    EXPECT_EQ(VarToInt32(a.ArrayElement(i2)), 7);
    EXPECT_EQ(VarToInt32(b.ArrayElement(i2)), 8);
    EXPECT_EQ(a.ArrayLowBound(1), 1);
    EXPECT_EQ(a.ArrayHighBound(1), 3);

    // An array stored into one of its own elements holds the old value, not itself.
    a.ArrayItemForWrite(0) = Variant(a);
    EXPECT_TRUE(a.ArrayItem(0).IsArray());
    // Item 0 was empty when the copy was taken. If the array held itself, another array would be
    // found here.
    EXPECT_TRUE(a.ArrayItem(0).ArrayItem(0).IsEmpty());

    // One past the high bound of 3.
    const std::int32_t outside[] = {4};
    EXPECT_THROW(a.ArrayElement(outside), EVariantBadIndexError);
    EXPECT_THROW(Variant(1).ArrayDimCount(), EVariantInvalidArgError);
}

// Assignments between kinds that own storage and kinds that do not take and give back exactly
// one reference each: the text's last holder is alone once the others are gone.
TEST(VariantTest, AssignmentsKeepReferenceCountsRight)
{
    // Built at run time because a literal's static data is not reference counted, which would make
    // the sharing checks below meaningless.
    QString text = QString::number(12345) + QStringLiteral(" shared text"); // counted storage
    {
        Variant v(1);
        v = Variant(text); // text over a number
        EXPECT_TRUE(v.RawText().isSharedWith(text));
        Variant w(text);
        v = w; // the same text again
        EXPECT_TRUE(v.RawText().isSharedWith(text));
        w = Variant(2); // a number over text
        EXPECT_EQ(w.VType(), varInteger);
        EXPECT_EQ(VarToInt32(w), 2);
        // Self-assignment must not release the text before taking it again.
        v = v; // onto itself
        EXPECT_EQ(VarToStr(v), text);
        // At this point v still shares the text, so it is not detached yet.
        EXPECT_FALSE(text.isDetached());
    }
    // Both variants are gone. A reference that was taken but not given back would keep the text
    // shared.
    EXPECT_TRUE(text.isDetached());

    // The same array again keeps both holders: a write through one still copies first.
    Variant a = Variant::Array(0, 1);
    const std::int32_t i0[] = {0};
    a.ArrayElementForWrite(i0) = Variant(7);
    Variant b = a;
    b = a;
    b.ArrayElementForWrite(i0) = Variant(8);
    EXPECT_EQ(VarToInt32(a.ArrayElement(i0)), 7);
    EXPECT_EQ(VarToInt32(b.ArrayElement(i0)), 8);
    // A number read from the array that is let go.
    b = b.ArrayElement(i0);
    // The element lies in the storage that b itself gives up, so its value has to be taken before
    // the array is released.
    EXPECT_EQ(VarToInt32(b), 8);
}

TEST(VariantTest, MultiDimensionalArraysKeepTheirBounds)
{
    // Each pair is an element count and a low bound, so {3, -1} covers -1, 0 and 1.
    Variant m = Variant::Array({{2, 1}, {3, -1}}); // 1..2 x -1..1
    EXPECT_EQ(m.ArrayDimCount(), 2);
    EXPECT_EQ(m.ArrayLowBound(2), -1);
    EXPECT_EQ(m.ArrayHighBound(2), 1);
    const std::int32_t at[] = {2, 1};
    m.ArrayElementForWrite(at) = Variant(QStringLiteral("corner"));
    // The corner is the last of 2 * 3 = 6 elements, item 5 whichever dimension runs fastest, so
    // this does not fix the storage order.
    EXPECT_EQ(VarToStr(m.ArrayItem(5)), QStringLiteral("corner"));
}

// The same value: kind and payload for a value that owns nothing, else kind and text (a nested
// array by its first element).
bool SameValue(const Variant &a, const Variant &b)
{
    if (a.VType() != b.VType())
        return false;
    if (a.IsArray())
        return SameValue(a.ArrayItem(0), b.ArrayItem(0));
    // Compares raw payloads because == on doubles would call a NaN different from itself and -0.0
    // the same as 0.0.
    return a.IsPlain() ? a.RawInt64() == b.RawInt64() : VarToStr(a) == VarToStr(b);
}

// Text for failure messages. It avoids VarToStr, which throws for arrays.
std::string Describe(const Variant &v)
{
    return VarTypeAsText(v.VType()).toStdString() + ":" + std::to_string(v.RawInt64());
}

// Elements hold exactly what was stored last, whatever the mix of kinds, the order and the way
// of storing; copies taken along the way keep theirs. One-dimensional arrays keep numbers of one
// kind packed and turn into variants on the first value of another kind, so every mix of the
// pool below crosses those changes, against a plain list of variants as the model.
TEST(VariantTest, ArrayElementsReadBackAsStoredWhateverTheMix)
{
    // A NaN with payload bits of its own, so that a store which replaces it by some other NaN is
    // noticed.
    double nan;
    const std::uint64_t nanBits = 0x7FF8000000ABCDEFull;
    std::memcpy(&nan, &nanBits, sizeof nan);
    const std::int64_t mark = 0x7FF5A5C3E1D2B4F7ll; // the packed cells' own mark
    // The same 64 bits as a double. Copying the bytes changes the type without converting the
    // value.
    Variant markDouble;
    {
        double d;
        std::memcpy(&d, &mark, sizeof d);
        markDouble = Variant(d);
    }
    Variant nested = Variant::Array(0, 0);
    nested.ArraySetItem(0, Variant(QStringLiteral("inner")));
    // Mixes values that are easily confused: zero in several kinds, the mark and its neighbour,
    // both signs of 0.0, and kinds that own storage next to kinds that do not.
    const Variant pool[] = {
        Variant(), Variant::Null(), Variant(0), Variant(7), Variant(-1), Variant(qint64(0)),
        Variant(qint64(1) << 40), Variant(qint64(mark)), Variant(qint64(mark + 1)), Variant(0.0), Variant(-0.0),
        Variant(2.5), Variant(nan), markDouble, Variant(true), Variant(false), Variant(1.5f),
        Variant::CurrencyScaled(12345), Variant::Date(45000.5), Variant::Byte(200), Variant(quint64(5)),
        Variant(QStringLiteral("text")), Variant::AnsiString(QStringLiteral("ansi")), nested,
    };
    constexpr int kPool = int(std::size(pool));
    // The fixed seed repeats the same rounds on every run. The plain remainder keeps them equal
    // across standard libraries, which the library's distributions do not promise.
    std::mt19937 random(90);
    auto below = [&](int n) { return int(random() % unsigned(n)); };
    for (int round = 0; round < 400; ++round) {
        // A few kinds at most in a round, so that many rounds stay packed for a while.
        std::vector<int> kinds;
        for (int k = 1 + below(3); k > 0; --k)
            kinds.push_back(below(kPool));
        // Low bounds run from -2 to 2 and counts from 1 to 8, so the array may lie on both sides
        // of zero: -2 with 8 elements covers -2 to 5.
        const std::int32_t low = below(5) - 2, count = 1 + below(8);
        Variant a = Variant::Array(low, low + count - 1);
        // Starts as empty variants, which is also what a new array holds.
        std::vector<Variant> model(static_cast<std::size_t>(count));
        struct Copy { Variant Array; std::vector<Variant> Model; };
        std::vector<Copy> copies;
        for (int step = 0; step < 16; ++step) {
            // The same element addressed in both ways: with a low bound of -2, flat position 3 is
            // index 1.
            const std::int32_t flat = below(count), index = low + flat;
            const Variant &value = pool[kinds[std::size_t(below(int(kinds.size())))]];
            // Five of the branches store the value in different ways; case 4 only takes a copy and
            // skips the model update with continue.
            switch (below(6)) {
            case 0: a.ArraySetItem(flat, value); break;
            case 1: a.ArraySetElement(&index, value); break;
            case 2:
                // The plain write is used for values that own nothing. Text and arrays go through
                // a reference to the element.
                if (value.IsPlain())
                    ASSERT_TRUE(a.Array1DWritePlain(index, value));
                else
                    *a.Array1DElementForWrite(index) = value;
                break;
            case 3: a.ArrayItemForWrite(flat) = value; break;
            case 4: copies.push_back({a, model}); continue;
            case 5: { // a reference to the array variable
                // The write must pass through the reference into a, not into a private copy.
                Variant ref = Variant::ByRef(&a);
                ref.ArraySetItem(flat, value);
                break;
            }
            }
            model[std::size_t(flat)] = value;
        }
        // The final state is checked like the earlier copies. Those are compared only now, after
        // the later writes, so a write that leaked into shared storage would show.
        copies.push_back({a, model});
        for (const Copy &c : copies) {
            ASSERT_EQ(c.Array.ArrayElementCount(), count);
            for (std::int32_t flat = 0; flat < count; ++flat) {
                const Variant &expected = c.Model[std::size_t(flat)];
                const std::int32_t index = low + flat;
                // Starts out as text, so the read has to replace a value that owns storage.
                Variant read(QStringLiteral("before"));
                ASSERT_TRUE(c.Array.Array1DRead(index, read));
                TVarType kind;
                std::int64_t payload;
                // Peeking gives kind and payload without building a variant. The payload is
                // compared only for plain values, since for others it does not describe the
                // content.
                ASSERT_TRUE(c.Array.Array1DPeek(index, kind, payload));
                EXPECT_TRUE(SameValue(c.Array.ArrayItem(flat), expected) && SameValue(read, expected) &&
                            SameValue(c.Array.ArrayElement(&index), expected) && kind == expected.VType() &&
                            (!expected.IsPlain() || payload == expected.RawInt64()))
                    << "round " << round << " element " << flat << ": " << Describe(c.Array.ArrayItem(flat))
                    << " for " << Describe(expected);
            }
        }
        // Outside the bounds the direct paths decline and change nothing.
        Variant read(5);
        TVarType kind;
        std::int64_t payload;
        // Probes one past the high bound and one below the low bound, through each of the four
        // direct paths.
        EXPECT_FALSE(a.Array1DRead(low + count, read) || a.Array1DPeek(low - 1, kind, payload) ||
                     a.Array1DWritePlain(low + count, Variant(1)) || a.Array1DElementForWrite(low - 1));
        // The refused read must leave its output variable as it was.
        EXPECT_EQ(VarToInt32(read), 5);
        // The host's list sees the same elements.
        const QVariantList list = VariantToQVariant(a).toList();
        ASSERT_EQ(list.size(), count);
        for (std::int32_t flat = 0; flat < count; ++flat) {
            const QVariant expected = VariantToQVariant(model[std::size_t(flat)]);
            // Compares type as well as text, because an integer 5 and a 64-bit 5 print alike.
            EXPECT_TRUE(list[flat].metaType() == expected.metaType() && list[flat].toString() == expected.toString())
                << "round " << round << " element " << flat;
        }
    }
}

// Packed or not, the reads of elements and the errors are those of any array.
TEST(VariantTest, PackedArraysBehaveAsArrays)
{
    Variant a = Variant::Array(0, 2);
    // One integer among empty elements, so the array mixes a number with items that were not set.
    a.ArraySetItem(1, Variant(5));
    EXPECT_THROW(a.ArrayItem(3), EVariantBadIndexError);
    EXPECT_THROW(a.ArraySetItem(-1, Variant(1)), EVariantBadIndexError);
    // Passed by address, it serves as an index list for a single dimension.
    const std::int32_t outside = 3;
    EXPECT_THROW(a.ArraySetElement(&outside, Variant(1)), EVariantBadIndexError);
    EXPECT_THROW(Variant(1).ArraySetItem(0, Variant(1)), EVariantInvalidArgError);
    // An array stored into its own packed element holds the old array, not itself.
    a.ArraySetItem(0, a);
    EXPECT_TRUE(a.ArrayItem(0).IsArray());
    EXPECT_EQ(VarToInt32(a.ArrayItem(0).ArrayItem(1)), 5);
    // The element was empty when the old array was stored, so the nesting ends here.
    EXPECT_TRUE(a.ArrayItem(0).ArrayItem(0).IsEmpty());
    // An empty array and a large one.
    Variant none = Variant::Array(0, -1);
    EXPECT_EQ(none.ArrayElementCount(), 0);
    TVarType kind;
    std::int64_t payload;
    EXPECT_FALSE(none.Array1DPeek(0, kind, payload));
    Variant big = Variant::Array(1, 3000000);
    big.ArraySetItem(2999999, Variant(qint64(9)));
    // Taken before the change of storage below, so it must keep its own elements through it.
    Variant copy = big;
    // Storing text forces a different storage for 3,000,000 elements. The number at the far end
    // and the empty items between have to survive the move.
    big.ArraySetItem(0, Variant(QStringLiteral("now variants")));
    EXPECT_EQ(VarToStr(big.ArrayItem(0)), QStringLiteral("now variants"));
    EXPECT_EQ(big.ArrayItem(2999999).VType(), varInt64);
    EXPECT_TRUE(big.ArrayItem(1).IsEmpty());
    EXPECT_TRUE(copy.ArrayItem(0).IsEmpty());
    EXPECT_EQ(VarToInt64(copy.ArrayItem(2999999)), 9);
}

// One row of the arithmetic table. Kind and text are both needed, since the same text can come
// from several kinds.
struct ArithCase {
    const char *Name;
    Variant (*Op)(const Variant &, const Variant &);
    Variant Left, Right;
    TVarType Kind;
    QString Text;
};

TEST(VariantTest, ArithmeticDecisionTable)
{
    const Variant maxInt(2147483647);
    // 2147483647 + 1 no longer fits 32 bits and widens. 3037000499 squared stays just below the
    // 64-bit limit but has more digits than a double can hold, so it shows that the product is
    // exact. The scaled currency 15000 is 1.5, and three times that is 4.5. Day 2.0 is 1900-01-01,
    // as day zero is 1899-12-30.
    const ArithCase cases[] = {
        {"int+int", VarAdd, Variant(2), Variant(3), varInteger, "5"},
        {"int overflow widens", VarAdd, maxInt, Variant(1), varInt64, "2147483648"},
        {"int64*int64 exact", VarMul, Variant(qint64(3037000499)), Variant(qint64(3037000499)), varInt64, "9223372030926249001"},
        {"int+double", VarAdd, Variant(1), Variant(0.5), varDouble, "1.5"},
        {"text+text concatenates", VarAdd, Variant("ab"), Variant("cd"), varUString, "abcd"},
        {"text+int reads a number", VarAdd, Variant("1.5"), Variant(1), varDouble, "2.5"},
        {"null propagates", VarAdd, Variant::Null(), Variant(1), varNull, ""},
        {"empty counts as zero", VarSub, Variant(), Variant(4), varInteger, "-4"},
        {"boolean true is -1", VarAdd, Variant(true), Variant(1), varInteger, "0"},
        {"currency stays currency", VarMul, Variant::CurrencyScaled(15000), Variant(3), varCurrency, "4.5"},
        {"date plus days", VarAdd, Variant::Date(1.0), Variant(1), varDate, "1900-01-01"},
        {"date minus date", VarSub, Variant::Date(5.0), Variant::Date(2.0), varDouble, "3"},
        {"real division", VarRDiv, Variant(7), Variant(2), varDouble, "3.5"},
    };
    for (const ArithCase &c : cases) {
        const Variant r = c.Op(c.Left, c.Right);
        EXPECT_EQ(r.VType(), c.Kind) << c.Name;
        EXPECT_EQ(VarToStr(r), c.Text) << c.Name;
    }
}

TEST(VariantTest, ArithmeticFailures)
{
    // Text takes part in arithmetic only if it reads as a number: "1.5" works in the table above,
    // "abc" does not.
    EXPECT_THROW(VarAdd(Variant("abc"), Variant(1)), EVariantTypeCastError);
    EXPECT_THROW(VarAdd(Variant::Array(0, 1), Variant(1)), EVariantError);
    // Dividing a nonzero number by zero and dividing zero by zero raise different exceptions.
    EXPECT_THROW(VarRDiv(Variant(1), Variant(0)), EZeroDivide);
    EXPECT_THROW(VarRDiv(Variant(0), Variant(0)), EInvalidOp);
}

TEST(VariantTest, ComparisonDecisionTable)
{
    // An empty value equals both 0 and the empty text, while null sorts below 0. The last two rows
    // need exact integer comparison: the largest unsigned value has the same bits as -1, and
    // 9007199254740993 rounds to its neighbour as a double.
    struct Case { Variant Left, Right; TVariantRelationship Expected; } cases[] = {
        {Variant(1), Variant(2.0), vrLessThan},
        {Variant("b"), Variant("a"), vrGreaterThan},
        {Variant("a"), Variant("A"), vrGreaterThan}, // ordinal, case-sensitive
        {Variant("10"), Variant(10), vrEqual},
        {Variant::Null(), Variant::Null(), vrEqual},
        {Variant::Null(), Variant(0), vrLessThan},
        {Variant(), Variant(0), vrEqual},
        {Variant(), Variant(""), vrEqual},
        {Variant(true), Variant(-1), vrEqual},
        {Variant("True"), Variant(true), vrEqual},
        {Variant(quint64(18446744073709551615ull)), Variant(qint64(-1)), vrGreaterThan},
        {Variant(qint64(9007199254740993)), Variant(qint64(9007199254740992)), vrGreaterThan},
    };
    for (const Case &c : cases)
        EXPECT_EQ(VarCompareValue(c.Left, c.Right), c.Expected) << VarToStr(c.Left).toStdString() << " vs " << VarToStr(c.Right).toStdString();
    // Comparing converts text to a number when the other side is one, so unreadable text throws
    // here as well.
    EXPECT_THROW(VarCompareValue(Variant("abc"), Variant(1)), EVariantTypeCastError);
}

TEST(VariantTest, GeneralConversions)
{
    EXPECT_TRUE(VarToBool(Variant(5)));
    // An empty value converts to false, whereas null, two lines below, is refused.
    EXPECT_FALSE(VarToBool(Variant()));
    EXPECT_TRUE(VarToBool(Variant("true")));
    EXPECT_THROW(VarToBool(Variant::Null()), EVariantTypeCastError);
    EXPECT_EQ(VarToInt64(Variant(true)), -1);
    EXPECT_EQ(VarToInt64(Variant(qint64(9007199254740993))), 9007199254740993); // no detour through double
    // Truncation and rounding half to even both give 2, so this row does not tell them apart.
    EXPECT_EQ(VarToInt32(Variant(2.5)), 2);
    // 2 to the power of 40 fits 64 bits but not 32, and it must throw instead of being cut down.
    EXPECT_THROW(VarToInt32(Variant(qint64(1) << 40)), EVariantOverflowError);
    EXPECT_THROW(VarToUInt64(Variant(-1)), EVariantOverflowError);
    EXPECT_THROW(VarToInt32(Variant::Null()), EVariantTypeCastError);
    EXPECT_THROW(VarToStr(Variant::Array(0, 0)), EVariantTypeCastError);
    EXPECT_EQ(VarToStr(Variant(false)), QStringLiteral("False"));
}

// Pins the format: at most 15 significant digits, a point as separator and an exponent for very
// large or small values. 123456789012345 is still written out and 1E15 is not; 0.00001 stays plain
// while 1.5E-7 does not.
TEST(VariantTest, NumberTextIsLocaleIndependent)
{
    struct Case { double Value; const char *Text; } cases[] = {
        {0.1, "0.1"}, {1.0 / 3.0, "0.333333333333333"}, {123456789012345.0, "123456789012345"},
        {1e15, "1E15"}, {1.5e-7, "1.5E-7"}, {0.00001, "0.00001"}, {-2.5, "-2.5"}, {1e20, "1E20"},
        {100.0, "100"}, {0.0, "0"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(VariantFloatToText(c.Value), QString::fromLatin1(c.Text));

    double d = 0;
    // Blanks around the number are accepted.
    EXPECT_TRUE(VariantTextToDouble(QStringLiteral(" 1.5e3 "), d));
    EXPECT_EQ(d, 1500.0);
    // A comma is not a decimal separator, whatever the locale, and an exponent without digits is
    // refused too.
    EXPECT_FALSE(VariantTextToDouble(QStringLiteral("1,5"), d));
    EXPECT_FALSE(VariantTextToDouble(QStringLiteral("1e"), d));
}

} // namespace
