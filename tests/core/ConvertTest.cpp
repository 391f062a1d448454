// The engine's conversions, packed positions and error classes.

#include "diCode.h"
#include "diConvert.h"
#include "diConvertStrict.h"
#include "diErrors.h"

#include "System.Object.h"

#include <QMetaEnum>
#include <gtest/gtest.h>

#include <cmath>

namespace {

// A half rounds to the even neighbour, so 2.5 gives 2 but 3.5 gives 4, and "-7.5" gives -8. Text
// goes through the same rounding after its first comma is read as a decimal point, so "2,5" also
// ends as 2. Currency is held in ten-thousandths: 25000 is 2.5, which rounds to 2. Null and an
// unset variant both give 0.
TEST(ConvertTest, VariantToIntegerFollowsTheEngineRules)
{
    struct Case { Variant Value; std::int32_t Expected; } cases[] = {
        {Variant(2.5), 2}, {Variant(3.5), 4}, {Variant("2,5"), 2}, {Variant("-7.5"), -8},
        {Variant("1e3"), 1000}, {Variant("  42 "), 42}, {Variant("$FF"), 0}, {Variant("0x10"), 0}, {Variant(-2147483648.0), INT32_MIN},
        {Variant(true), 1}, {Variant(false), 0}, {Variant::Null(), 0}, {Variant(), 0},
        {Variant(qint64(-5)), -5}, {Variant::CurrencyScaled(25000), 2},
    };
    for (const Case &c : cases)
        EXPECT_EQ(VariantToInteger(c.Value), c.Expected) << VariantDebugText(c.Value).toStdString();
}

// The numeric family never fails on text: a text reads as its longest numeric prefix (the first
// comma a decimal point), 0 when it has none. The strict reader refuses all but whole numbers and
// names the type it wanted.
TEST(ConvertTest, TextReadsAsItsNumericPrefixAndStrictlyOnlyWhenAsked)
{
    // Integer is the Float column rounded half to even, so "-7.5x" pairs -7.5 with -8. In
    // "1,234.5" the comma already served as the decimal point, so the later point ends the prefix
    // at 1.234. "e5" has no digits before its exponent and "--1" has a second sign, so neither has
    // a numeric prefix.
    const struct {
        const char *Text;
        double Float;
        std::int32_t Integer;
    } texts[] = {{"abc", 0, 0},   {"12abc", 12, 12},   {"", 0, 0},    {"   ", 0, 0},    {"1,234.5", 1.234, 1},
                 {"1.2.3", 1.2, 1}, {"e5", 0, 0},       {"--1", 0, 0}, {"  42xyz", 42, 42}, {"12 34", 12, 12},
                 {"-7.5x", -7.5, -8}, {"$10", 0, 0}, {"0x10", 0, 0}}; // hexadecimal alike in every reader
    for (const auto &t : texts) {
        SCOPED_TRACE(t.Text);
        const Variant v{QString::fromLatin1(t.Text)};
        EXPECT_DOUBLE_EQ(VariantToFloat(v), t.Float);
        EXPECT_EQ(VariantToInteger(v), t.Integer);
        // The 64-bit reader must agree with the 32-bit one on these texts, so both are held to one
        // column.
        EXPECT_EQ(VariantToInt64Rounded(v), t.Integer);
        // The strict reader has to throw for each text of the table, the empty and the blank one
        // included. ADD_FAILURE records a missing throw without leaving the loop, so the remaining
        // texts are still tried.
        try {
            VariantToFloatStrict(v);
            ADD_FAILURE() << "'" << t.Text << "' read strictly as a number";
        } catch (const EVariantTypeCastError &e) {
            // The message names the two types and not the offending text, so one expected string
            // serves the whole table.
            EXPECT_EQ(e.Message, QStringLiteral("Could not convert variant of type (UnicodeString) into type (Double)"));
        }
    }
    // A number text that is all number reads the same both ways, the first comma as the decimal point.
    EXPECT_DOUBLE_EQ(VariantToFloat(Variant(" 3,7 ")), 3.7);
    EXPECT_DOUBLE_EQ(VariantToFloatStrict(Variant(" 3,7 ")), 3.7);
    EXPECT_DOUBLE_EQ(VariantToFloatStrict(Variant(2.5)), 2.5);
    // 9007199254740993 is 2^53 + 1, which no double can hold; a detour would return
    // 9007199254740992.
    EXPECT_EQ(VariantToInt64Rounded(Variant("9007199254740993")), 9007199254740993); // exact, not via a double
    // This is 2^64 - 1, the largest unsigned value, so the text cannot be read through a signed
    // 64-bit integer either.
    EXPECT_EQ(VariantToUInt64(Variant("18446744073709551615")), 18446744073709551615ull);
}

// The host boundary: a whole number text or a number within the type's range is taken, anything
// else raises the host errors (EConvertError for another kind, ERangeError past the range), which
// a member names once.
TEST(ConvertTest, HostNumbersTakeWholeNumbersWithinTheirRangeOnly)
{
    // Unlike the engine's own readers, this boundary takes "$FF" as 255 and refuses "12abc" and
    // the empty text, while Null still counts as 0. The colour range accepts a 32-bit value in its
    // signed and its unsigned form: -65536 and 4294901760 share one bit pattern, and each comes
    // back as given. A range error quotes the value when it came as text and leaves it bare when
    // it came as a number.
    const struct {
        Variant Value;
        const TdiHostRange *Range;
        const char *Expected; // the number, or the error's class and message
    } cases[] = {
        {Variant("7"), &kHostInteger, "7"},
        {Variant(" 12,5 "), &kHostInteger, "12"},
        {Variant("$FF"), &kHostByte, "255"},
        {Variant(2.5), &kHostInteger, "2"},
        {Variant(true), &kHostWord, "1"},
        {Variant::Null(), &kHostInteger, "0"},
        {Variant(qint64(4294901760)), &kHostColor, "4294901760"},
        {Variant(-65536), &kHostColor, "-65536"},
        {Variant("wide"), &kHostInteger, "EConvertError 'wide' is not a number"},
        {Variant("12abc"), &kHostInt64, "EConvertError '12abc' is not a number"},
        {Variant(""), &kHostInteger, "EConvertError '' is not a number"},
        {Variant(qint64(4294967296)), &kHostInteger, "ERangeError 4294967296 is out of range for Integer"},
        {Variant(qint64(4294967296)), &kHostColor, "ERangeError 4294967296 is out of range for TAlphaColor"},
        {Variant(qint64(-2147483649)), &kHostColor, "ERangeError -2147483649 is out of range for TAlphaColor"},
        {Variant(70000), &kHostWord, "ERangeError 70000 is out of range for Word"},
        {Variant(-5), &kHostWord, "ERangeError -5 is out of range for Word"},
        {Variant("4294967296"), &kHostInteger, "ERangeError '4294967296' is out of range for Integer"},
        {Variant(1e30), &kHostInt64, "ERangeError 1E30 is out of range for Int64"},
        {Variant(std::nan("")), &kHostInteger, "ERangeError NAN is out of range for Integer"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(VariantDebugText(c.Value).toStdString());
        QString got;
        // Result and error are folded into one string, so a row that should fail but returns a
        // number, or the reverse, shows up as a plain mismatch.
        try {
            got = QString::number(HostToOrdinal(c.Value, *c.Range));
        } catch (const Exception &e) {
            // Class name and message are joined with a space to match the table's form, as in
            // "EConvertError 'wide' is not a number".
            got = QLatin1String(e.ClassName()) + u' ' + e.Message;
        }
        EXPECT_EQ(got, QString::fromLatin1(c.Expected));
    }
    // Floats, characters, Booleans.
    EXPECT_DOUBLE_EQ(HostToFloat(Variant(" 3,7 ")), 3.7);
    // VariantToFloat would stop at the x and return 3.7; the host reader refuses the trailing
    // character.
    EXPECT_THROW(HostToFloat(Variant("3.7x")), EdiHostConvertError);
    // 1e300 is a valid double but far above the largest single, about 3.4e38, so it raises instead
    // of becoming infinity.
    EXPECT_THROW(HostToSingle(Variant(1e300)), EdiHostRangeError);
    EXPECT_EQ(HostToChar(Variant("z")), u'z');
    EXPECT_EQ(HostToChar(Variant("")), u'\0');
    // A number is taken as a character code, 65 being A, while text must hold at most one
    // character. The code has to fit 16 bits, which is why 70000 below is a range error.
    EXPECT_EQ(HostToChar(Variant(65)), u'A');
    EXPECT_THROW(HostToChar(Variant("zz")), EdiHostConvertError);
    EXPECT_THROW(HostToChar(Variant(70000)), EdiHostRangeError);
    EXPECT_TRUE(HostToBoolean(Variant(" True ")));
    // A word that is no truth value is refused and not read as False.
    EXPECT_THROW(HostToBoolean(Variant("no")), EdiHostConvertError);
    EXPECT_EQ(HostToUInt64(Variant("18446744073709551615")), 18446744073709551615ull);
    // Wrapping would turn -1 into 18446744073709551615, the very value accepted just above.
    EXPECT_THROW(HostToUInt64(Variant(-1)), EdiHostRangeError);

    // A member names a refusal once: the innermost member keeps its name.
    try {
        // The inner handler catches by non-const reference and rethrows with a bare throw, so the
        // name it adds travels on in the same exception object to the outer handler.
        try {
            HostToOrdinal(Variant("wide"), kHostInteger);
        } catch (EdiHostValueError &e) {
            e.NameMember(QStringLiteral("Width"));
            // This second call must leave the message alone; otherwise the text below would begin
            // with Outer.
            e.NameMember(QStringLiteral("Outer"));
            throw;
        }
    } catch (const EConvertError &e) {
        EXPECT_EQ(e.Message, QStringLiteral("Width: 'wide' is not a number"));
    }
}

// The words true and false match in any letter case with surrounding blanks ignored; other text is
// judged as a number. 0.4 and "0,4" count as false although they are not zero. 1e300 fits no
// integer type and 2^40 has 32 zero low bits, so a detour through a 32-bit integer would fail on
// the first and lose the second.
TEST(ConvertTest, TruthValues)
{
    struct Case { Variant Value; bool Expected; } cases[] = {
        {Variant(" true "), true}, {Variant("FALSE"), false}, {Variant("2"), true}, {Variant("0,4"), false},
        {Variant(1e300), true}, {Variant(0.4), false}, {Variant(qint64(1) << 40), true}, {Variant::Null(), false},
        {Variant(), false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(VariantToBoolean(c.Value), c.Expected) << VariantDebugText(c.Value).toStdString();
    // Text that is neither a truth word nor a number raises here, whereas the lenient numeric
    // readers would give 0.
    EXPECT_THROW(VariantToBoolean(Variant("yes")), EVariantTypeCastError);
}

TEST(ConvertTest, FloatsBeyondTheIntegerRangeOverflowInsteadOfWrapping)
{
    // The limit applies to the rounded value: 2147483647.5 rounds to the even 2147483648, one past
    // INT32_MAX. -2147483649.0 is one below INT32_MIN, and NaN has no integer value at all.
    for (const double d : {3e9, -2147483649.0, 2147483647.5, std::nan("")})
        EXPECT_THROW(VariantToInteger(Variant(d)), EVariantOverflowError) << d;
    EXPECT_THROW(VariantToInteger(Variant("3000000000")), EVariantOverflowError);
    // The fraction .4 rounds down to 2147483647, so a value slightly above the limit is still
    // accepted.
    EXPECT_EQ(VariantToInteger(Variant(2147483647.4)), INT32_MAX);
}

TEST(ConvertTest, NarrowingOutOfRangeRaisesAndIntegersStayExact)
{
    // The low 32 bits of 2^40 are zero, so plain truncation would return 0 without a sign of
    // trouble.
    EXPECT_THROW(VariantToInteger(Variant(qint64(1) << 40)), EVariantOverflowError);
    // Kept as 32 bits, 4000000000 would turn into -294967296.
    EXPECT_THROW(VariantToInteger(Variant(4000000000u)), EVariantOverflowError);
    // 2^63 is one more than the largest signed 64-bit value.
    EXPECT_THROW(VariantToInt64Rounded(Variant(quint64(1) << 63)), EVariantOverflowError);
    EXPECT_THROW(VariantToUInt64(Variant(-1)), EVariantOverflowError);
    // A double too large for 64 bits raises EInvalidOp, a different class from the overflow raised
    // for integer sources, so a caller has to handle both.
    EXPECT_THROW(VariantToInt64Rounded(Variant(1e19)), EInvalidOp);
    EXPECT_THROW(VariantToInteger(Variant::Array(0, 1)), EVariantError);
    // Above 2^53 a detour through double would lose the last digit.
    EXPECT_EQ(VariantToInt64Rounded(Variant(qint64(9007199254740993))), 9007199254740993);
    EXPECT_EQ(VariantToUInt64(Variant(quint64(18446744073709551615ull))), 18446744073709551615ull);
    EXPECT_EQ(VariantToInt64Rounded(Variant(true)), 1);
    // The two 64-bit readers differ on Booleans: the rounding one gives 1 for True and this one
    // -1. Swapping one for the other changes what a script sees.
    EXPECT_EQ(VariantToInt64(Variant(true)), -1);
}

// The exponent counts only when digits follow it: "7e" stays 7, while "  -2.5e1x" reads as -25 and
// drops the x. Leading blanks, a plus sign and a missing digit before the point are accepted.
TEST(ConvertTest, TextToFloatReadsLeniently)
{
    struct Case { const char *Text; double Expected; } cases[] = {
        {"3,7", 3.7}, {"1,234.5", 1.234}, {"12abc", 12}, {"abc", 0}, {"", 0}, {"  -2.5e1x", -25},
        {"+.5", 0.5}, {"7e", 7},
    };
    for (const Case &c : cases)
        EXPECT_DOUBLE_EQ(TextToFloat(QString::fromLatin1(c.Text)), c.Expected) << c.Text;
}

TEST(ConvertTest, Characters)
{
    // 321 is 0x141; the narrow reader keeps the low byte 0x41, which is A, and the wide reader
    // below keeps the whole code.
    EXPECT_EQ(VariantToChar(Variant(321)), u'A');
    EXPECT_EQ(VariantToWideChar(Variant(321)), char16_t(321));
    EXPECT_EQ(VariantToChar(Variant(qint64(65))), u'A'); // script integer constants are 64-bit
    EXPECT_EQ(VariantToChar(Variant("hello")), u'h');
    // Empty text has no first character, so it gives the null character and raises nothing.
    EXPECT_EQ(VariantToChar(Variant("")), u'\0');
}

TEST(ConvertTest, EnumerationsAndSets)
{
    // Qt's colour enumeration: color0 = 0, color1 = 1, black = 2, white = 3, ...
    const QMetaEnum e = QMetaEnum::fromType<Qt::GlobalColor>();
    EXPECT_EQ(VariantToEnumValue(Variant("BLACK"), &e), 2);
    // A name may be qualified with its enumeration. The qualifier is checked, so "Other.white"
    // fails below although white itself exists.
    EXPECT_EQ(VariantToEnumValue(Variant("GlobalColor.white"), &e), 3);
    EXPECT_THROW(VariantToEnumValue(Variant("Other.white"), &e), EConvertError);
    EXPECT_THROW(VariantToEnumValue(Variant("pink"), &e), EConvertError);
    // Without a meta-enum there is nothing to look the name up in; the result is a conversion
    // error and no null access.
    EXPECT_THROW(VariantToEnumValue(Variant("black"), nullptr), EConvertError);

    // Both bounds are inclusive, so this array has three items.
    Variant list = Variant::Array(0, 2);
    list.ArrayItemForWrite(0) = Variant(0);
    list.ArrayItemForWrite(1) = Variant(2);
    list.ArrayItemForWrite(2) = Variant(4);
    // Each item is an ordinal that sets one bit: 0, 2 and 4 give 1, 4 and 16, together 21. Numbers
    // need no meta-enum.
    EXPECT_EQ(VariantToSet(list, nullptr), 1 + 4 + 16);
    list.ArrayItemForWrite(2) = Variant(33);
    EXPECT_THROW(VariantToSet(list, nullptr), EConvertError); // no silent bit 1
    Variant names = Variant::Array(0, 1);
    names.ArrayItemForWrite(0) = Variant("color0");
    names.ArrayItemForWrite(1) = Variant("black");
    // color0 has the value 0 and black 2, so their bits are 1 and 4.
    EXPECT_EQ(VariantToSet(names, &e), 1 + 4);
    names.ArrayItemForWrite(1) = Variant("pink");
    EXPECT_THROW(VariantToSet(names, &e), EConvertError); // no silent bit 31
    // A lone number is taken as the finished mask, not as an ordinal: 6 stays 6 and does not
    // become 1 << 6.
    EXPECT_EQ(VariantToSet(Variant(6), nullptr), 6);
    // A flag type's names stand for their bits, so the mask is the flags' own value; a name of
    // several bits is no element.
    const QMetaEnum flags = QMetaEnum::fromType<Qt::Alignment>();
    names.ArrayItemForWrite(0) = Variant("AlignRight");
    names.ArrayItemForWrite(1) = Variant("alignhcenter");
    EXPECT_EQ(VariantToSet(names, &flags), int(Qt::AlignRight | Qt::AlignHCenter));
    // Ordinal 2 means bit 2, value 4, which is AlignHCenter. Read as a flag value it would be
    // AlignRight, and the mask would lack AlignHCenter.
    names.ArrayItemForWrite(1) = Variant(2); // a number is the ordinal
    EXPECT_EQ(VariantToSet(names, &flags), int(Qt::AlignRight | Qt::AlignHCenter));
    // AlignCenter joins the horizontal and the vertical centre flags, so it has two bits and is
    // refused as a set element.
    names.ArrayItemForWrite(1) = Variant("AlignCenter");
    EXPECT_THROW(VariantToSet(names, &flags), EConvertError);
}

// A 32-bit integer carries its type name, while a 64-bit one shows as the bare number. A reference
// shows its target's text without a type, and an array has no text form.
TEST(ConvertTest, DebugText)
{
    Variant target(QStringLiteral("secret"));
    struct Case { Variant Value; const char *Expected; } cases[] = {
        {Variant(5), "Integer:5"}, {Variant(qint64(5)), "5"}, {Variant::Null(), "Null"}, {Variant(), "Empty"},
        {Variant(true), "Boolean:True"}, {Variant(1.5), "Double:1.5"}, {Variant("ab"), "UnicodeString:ab"},
        {Variant::ByRef(&target), "secret"}, {Variant::Array(0, 1), "(unknown)"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(VariantDebugText(c.Value), QString::fromLatin1(c.Expected));
    // The second argument masks text, leaving its type and length. A reference is followed first,
    // so its target's text is masked too, while numbers stay readable.
    EXPECT_EQ(VariantDebugText(Variant("secret"), true), QStringLiteral("UnicodeString:<6 characters>"));
    EXPECT_EQ(VariantDebugText(Variant::ByRef(&target), true), QStringLiteral("UnicodeString:<6 characters>"));
    EXPECT_EQ(VariantDebugText(Variant(5), true), QStringLiteral("Integer:5"));
}

TEST(ConvertTest, ReferencesPointAtTheInnermostValue)
{
    Variant value(1);
    // A reference holds the address of its target and no copy, so value has to outlive both slot
    // and refToRef.
    Variant slot = VariantByRef(&value);
    Variant refToRef = VariantByRef(&slot);
    // Taking a reference to a reference passes over slot and points straight at value, so there is
    // no chain to follow when reading.
    EXPECT_EQ(refToRef.RefTarget(), &value);
    EXPECT_EQ(VariantToInteger(refToRef), 1);
}

TEST(ConvertTest, ObjectsResolveThroughTheLiveTable)
{
    auto *object = new TObject;
    const Variant v = ObjectToVariant(object);
    // A script holds an object as a 64-bit integer and no pointer, which is what lets a lookup
    // notice that the object is gone.
    EXPECT_EQ(v.VType(), varInt64);
    EXPECT_EQ(VariantToObject(v), object);
    // The handle must be read before Free, since the object may not be touched afterwards.
    const std::int64_t stale = object->Handle();
    TObject::Free(object);
    // The handle of a freed object resolves to null instead of to a dangling pointer; a number
    // that belongs to no object and Null do the same.
    EXPECT_EQ(VariantToObject(Variant(static_cast<long long>(stale))), nullptr);
    EXPECT_EQ(VariantToObject(Variant(12345)), nullptr);
    EXPECT_EQ(VariantToObject(Variant::Null()), nullptr);
}

TEST(ConvertTest, PackedPositions)
{
    struct Case { int Line, Col, Row0, Col0; } cases[] = {
        {5, 12, 4, 11}, {3, 7, 2, 6}, {1, 5000, 0, 4094}, {0x200000, 1, 0xFFFFE, 0},
    };
    for (const Case &c : cases) {
        const std::int32_t info = PackDebugInfo(c.Line, c.Col);
        // Column 4095 sets the top bit and makes info negative, so both readers must cope with a
        // negative packed value.
        EXPECT_EQ(DebugInfoRow(info), c.Row0);
        EXPECT_EQ(DebugInfoCol(info), c.Col0);
    }
    // Pins the layout itself: the line in the low bits plus the column times 2^20, here 12582917.
    EXPECT_EQ(PackDebugInfo(5, 12), 5 + 12 * 0x100000);
    TSimplifiedCode code;
    code.vDebugInfo = 3 + 7 * 0x100000;
    EXPECT_EQ(InstructionRow(&code), 2);
    EXPECT_EQ(InstructionCol(&code), 6);
    // Row 0 is a real first line, so a missing instruction is reported as -1.
    EXPECT_EQ(InstructionRow(nullptr), -1);
}

TEST(ConvertTest, ErrorsCarryTheirPrefixes)
{
    try {
        RaiseDefinitionError(QStringLiteral("x"));
    } catch (const EdiDefinitionError &e) {
        EXPECT_EQ(e.Message, QStringLiteral("Definition ERROR\r\nx"));
        EXPECT_STREQ(e.ClassName(), "EdiDefinitionError");
    }
    EXPECT_THROW(RaiseInternalError(QStringLiteral("y")), EdiInternalError);
    EXPECT_THROW(RaiseScriptInfoError(QStringLiteral("y")), EdiDirovaInfoError);
    // Message gains a heading and the position, while OriginalMessage keeps the bare text for
    // callers that build their own report.
    EdiDirovaerRuntime runtime(nullptr, 3, 4, QStringLiteral("boom"));
    EXPECT_EQ(runtime.Message, QStringLiteral("RUNTIME ERROR\r\nboom\r\nPosition: 3, 4"));
    EXPECT_EQ(runtime.OriginalMessage, QStringLiteral("boom"));
    EXPECT_EQ(runtime.Row, 3);

    TVarRec pointer;
    pointer.VType = TVarRec::vtPointer;
    try {
        // A raw pointer has no variant form; the message ends with the number of the refused type,
        // which is 5 for vtPointer.
        VarRecToVariant(pointer);
        FAIL();
    } catch (const EdiDirovaerFatal &e) {
        EXPECT_EQ(e.Message, QStringLiteral("Unsupported parameter type in array of const: 5"));
    }
    int owner = 0;
    // Code without an owner counts as unassigned: the two calls differ only in the data pointer.
    // The lambdas never read it, so the address of any local will do.
    EXPECT_FALSE(MethodAssigned(TGenericProc{[](void *, TdiVirtualMachine *) {}, nullptr}));
    EXPECT_TRUE(MethodAssigned(TGenericProc{[](void *, TdiVirtualMachine *) {}, &owner}));
}

} // namespace
