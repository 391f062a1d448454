// The maths library "Math": its routines through the real engine, its registration data, the
// money functions' consistency, floating-point control and which library a shared name reaches.

#include "LegacyScripts.h"

#include "System.Math.h"

#include "diScripter.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// A method's parameters as "Name:Type=Default;..." (what its hint text registered).
QString Signature(const TdiMethod *m)
{
    // Two integer parameters A and B give "A:Integer;B:Integer", and a method without parameters
    // gives empty text.
    QStringList items;
    for (int i = 0; i < m->ArgCount(); ++i) {
        const auto &def = m->ArgDefs().Items(i);
        QString item = def.Name + QLatin1Char(':') + def.DataTypeName;
        // The default is added as its registered text, so a named constant appears by name and not
        // by value.
        if (!def.DefaultValueText.isEmpty())
            item += QLatin1Char('=') + def.DefaultValueText;
        items << item;
    }
    return items.join(QLatin1Char(';'));
}

// A hint text without its blanks.
QString Compact(const char *hints)
{
    // Signature writes no blanks, while the hint texts have them after colons and around equal
    // signs.
    return QString::fromLatin1(hints).remove(QLatin1Char(' '));
}

} // namespace

TEST(MathLibrary, ScriptsReachRoutinesAndConstantsByBareName)
{
    // Min, Max and Sign receive integers here, so 2.5 arrives as 2 and -0.4 as 0. That explains 2,
    // 2 and 0 in the expected list.
    const TLegacyRun run = RunPascal(R"(
var q, r, s, c, m, e;
begin
  ShowMessage(RoundTo(2.5, 0));
  ShowMessage(RoundTo(3.5, 0));
  ShowMessage(RoundTo(1234, 2));
  ShowMessage(SimpleRoundTo(2.5, 0));
  ShowMessage(SimpleRoundTo(-2.5, 0));
  ShowMessage(SimpleRoundTo(1.2345));
  ShowMessage(Min(2.5, 3));
  ShowMessage(Max(2.5, 1));
  ShowMessage(Sign(-0.4));
  ShowMessage(DegNormalize(-90));
  ShowMessage(DegNormalize(720));
  ShowMessage(IsNan(Power(-8, 1/3)));
  ShowMessage(Power(0, 0));
  ShowMessage(Power(-2, 3));
  ShowMessage(FutureValue(0.1, 2, -100, 0, 0));
  DivMod(7, 2, q, r);
  ShowMessage(IntToStr(q) + ' ' + IntToStr(r));
  ShowMessage(SameValue(1, 1 + 1e-13));
  ShowMessage(SameValue(1, 1.01, 0.001));
  ShowMessage(IsZero(1e-13));
  ShowMessage(CompareValue(1, 2));
  ShowMessage(IfThen(True, 7));
  ShowMessage(IfThen(False, 7));
  ShowMessage(ArcCot(0) * 2 = ArcCos(-1));
  ShowMessage(IsInfinite(ArcSec(0)));
  ShowMessage(IsInfinite(ArcCotH(1)));
  ShowMessage(MaxExtended80 = Infinity);
  ShowMessage(MinExtended80);
  ShowMessage(InRange(5, 1, 4));
  ShowMessage(EnsureRange(9, 1, 4));
  ShowMessage(IntPower(2, -2));
  SinCos(0, s, c);
  ShowMessage(FloatToStr(s) + ' ' + FloatToStr(c));
  Frexp(8, m, e);
  ShowMessage(FloatToStr(m) + ' ' + IntToStr(e));
  ShowMessage('[' + VarToStr(GetFPURoundMode) + ']');
  ShowMessage(exAllArithmeticExceptions);
end.
)");
    ASSERT_TRUE(run.Error.isEmpty()) << qPrintable(run.Error);
    // RoundTo takes halves to the even neighbour and SimpleRoundTo away from zero: 2.5 gives 2 and
    // 3. RoundTo(1234, 2) rounds to hundreds, and SimpleRoundTo keeps two decimals by default.
    // FutureValue is 100 * 1.1 + 100 = 210. The 80-bit limits lie outside the range of a double,
    // so the largest reads as infinity and the smallest as 0. Frexp splits 8 into 0.5 * 2^4. The
    // 63 at the end has the six lowest bits set, one per arithmetic exception.
    const QStringList expected = {
        "2", "4", "1200", "3", "-3", "1.23", "2", "2", "0", "270", "0", "True", "1", "-8", "210", "3 1", "True",
        "False", "True", "-1", "7", "0", "True", "True", "True", "True", "0", "False", "4", "0.25", "0 1", "0.5 4", "[]", "63",
    };
    EXPECT_EQ(run.Shown, expected);
}

TEST(MathLibrary, RandomRangeStaysBetweenItsBounds)
{
    // The bounds are passed in reverse: the smaller one is included and the larger is not, so 1 to
    // 4 can occur. Equal bounds give that value back.
    const TLegacyRun run = RunPascal(R"(
var i, ok;
begin
  ok := True;
  for i := 1 to 200 do
    if not InRange(RandomRange(5, 1), 1, 4) then ok := False;
  ShowMessage(ok);
  ShowMessage(RandomRange(3, 3));
end.
)");
    ASSERT_TRUE(run.Error.isEmpty()) << qPrintable(run.Error);
    EXPECT_EQ(run.Shown, QStringList({"True", "3"}));
}

TEST(MathLibrary, DomainErrorsReachTheScript)
{
    // 70000 divided by 1 does not fit the 16-bit result, hence the overflow. The money functions
    // are checked for their own name in the message, which tells a script author which call
    // failed.
    const struct {
        const char *Call;
        const char *Message;
    } cases[] = {
        {"RoundTo(1, 21)", "Argument out of range"},
        {"FutureValue(-1, 2, -100, 0, 0)", "FutureValue"},
        {"PeriodPayment(0.1, 0, 2, 100, 0, 0)", "PeriodPayment"},
        {"SLNDepreciation(100, 10, 0)", "SLNDepreciation"},
        {"DivMod(70000, 1, q, r)", "Integer overflow"},
        {"DivMod(7, 0, q, r)", "Division by zero"},
    };
    for (const auto &c : cases) {
        // A unit per call, with a message after it: if the call did not raise, 'survived' would be
        // shown and the second check would fail.
        const TLegacyRun run = RunPascal(QStringLiteral("var q, r;\nbegin\n  %1;\n  ShowMessage('survived');\nend.")
                                             .arg(QLatin1String(c.Call)));
        EXPECT_TRUE(run.Error.contains(QLatin1String(c.Message))) << c.Call << ": " << qPrintable(run.Error);
        EXPECT_TRUE(run.Shown.isEmpty()) << c.Call;
    }
    // An overflowing DivMod stores nothing.
    const TLegacyRun kept = RunPascal("var q, r;\nbegin\n  q := 5;\n  try DivMod(70000, 1, q, r); except end;\n"
                                      "  ShowMessage(q);\nend.");
    // q still holds the 5 it was given before the failing call, so the overflow is detected before
    // any result is written.
    EXPECT_EQ(kept.Shown, QStringList({"5"})) << qPrintable(kept.Error);
}

TEST(MathLibrary, UnmaskingExceptionsNeverReachesTheProcessor)
{
    // With mask 0 nothing is masked as far as the script can tell. The division is still caught as
    // an ordinary script exception, and Sqrt(-1) passes without raising. The mask reads back as 0,
    // then as 63 once the old value is restored.
    const TLegacyRun run = RunPascal(R"(
var old, x;
begin
  old := SetExceptionMask(0);
  try
    x := 1 / 0;
  except
    ShowMessage('caught');
  end;
  x := Sqrt(-1);
  ShowMessage(GetExceptionMask);
  SetExceptionMask(old);
  ShowMessage(GetExceptionMask);
end.
)");
    ASSERT_TRUE(run.Error.isEmpty()) << qPrintable(run.Error);
    EXPECT_EQ(run.Shown, QStringList({"caught", "0", "63"}));
}

TEST(MathLibrary, PendingFlagsRaiseOnlyWhenAsked)
{
    using namespace SystemMath;
    // Earlier calculations may have left flags pending, so the test starts from none.
    SetExceptions(0);
    // volatile keeps the compiler from working out the division beforehand; it has to happen at
    // run time to set the flag.
    volatile double zero = 0;
    volatile double inf = 1 / zero; // sets the zero-divide flag, masked
    (void)inf;
    EXPECT_TRUE(GetExceptions() & (1 << 2));
    EXPECT_NO_THROW(RaiseExceptions(1 << 3)); // overflow is not pending
    // Bit 2 is the zero-divide flag. Raising it also clears it, which the next check relies on.
    EXPECT_THROW(RaiseExceptions(1 << 2), EZeroDivide);
    EXPECT_FALSE(GetExceptions() & (1 << 2)); // reported once
    SetExceptions(1 << 0);
    // With false as the first argument, the pending flag is dropped without being raised.
    EXPECT_NO_THROW(ClearExceptions(false, 63));
    EXPECT_EQ(GetExceptions(), 0);

    const int before = GetRoundMode();
    // SetRoundMode answers the mode it replaces. The mode stays in force for later calculations,
    // so the test puts the old one back at the end.
    EXPECT_EQ(SetRoundMode(3), before);
    EXPECT_EQ(RoundTo(2.5, 0), 2); // RoundTo rounds to nearest whatever the mode
    EXPECT_EQ(SetRoundMode(before), 3);
}

TEST(MathLibrary, MoneyFunctionsSolveTheSameEquation)
{
    using namespace SystemMath;
    for (TPaymentTime time : {ptEndOfPeriod, ptStartOfPeriod}) {
        // A rate of 0 needs its own case, since the annuity formula divides by the rate, and 1e-5
        // is close enough to zero to lose precision in the plain formula.
        for (double rate : {0.05, 0.0, 1e-5}) {
            SCOPED_TRACE(testing::Message() << "rate " << rate << " time " << time);
            // A loan of 1000 over ten periods. Money received is positive and money paid negative,
            // so at rate 0 the payment is -100. The functions below each solve for another unknown
            // and must return the figures put in here.
            const double payment = Payment(rate, 10, 1000, 0, time);
            EXPECT_NEAR(PresentValue(rate, 10, payment, 0, time), 1000, 1e-6);
            EXPECT_NEAR(FutureValue(rate, 10, payment, 1000, time), 0, 1e-6);
            EXPECT_NEAR(NumberOfPeriods(rate, payment, 1000, 0, time), 10, 1e-6);
            double principal = 0;
            for (int period = 1; period <= 10; ++period) {
                const double part = PeriodPayment(rate, period, 10, 1000, 0, time);
                // A payment is the sum of its principal and interest parts, in any period.
                EXPECT_NEAR(part + InterestPayment(rate, period, 10, 1000, 0, time), payment, 1e-9);
                principal += part;
            }
            // Near zero the annuity factor is a series: the schedule agrees to within its error.
            EXPECT_NEAR(principal, -1000, 1e-5);
            // At rate 0 the search for the rate is left out.
            if (rate != 0) {
                EXPECT_NEAR(InterestRate(10, payment, 1000, 0, time), rate, 1e-9);
            }
        }
    }
    // With no periods there is no rate to solve for.
    EXPECT_THROW(InterestRate(0, -100, 1000, 0, ptEndOfPeriod), EInvalidArgument);
    EXPECT_THROW(NumberOfPeriods(0.1, 0, 1000, 0, ptEndOfPeriod), EInvalidArgument); // never paid back
}

TEST(MathLibrary, DepreciationFollowsItsSchedule)
{
    using namespace SystemMath;
    // (1000 - 100) / 9 = 100 for each period.
    EXPECT_DOUBLE_EQ(SLNDepreciation(1000, 100, 9), 100);
    double syd = 0;
    for (int period = 1; period <= 4; ++period)
        syd += SYDDepreciation(1000, 100, 4, period);
    // The years' digits add up to 10, so the periods take 4/10, 3/10, 2/10 and 1/10 of 900: 360,
    // 270, 180 and 90. Together they write off exactly cost less salvage, and a period past the
    // life gives 0.
    EXPECT_DOUBLE_EQ(syd, 900);
    EXPECT_EQ(SYDDepreciation(1000, 100, 4, 5), 0);
    // Twice the straight-line rate is 2/5: 1000 * 2/5 = 400, then 600 * 2/5 = 240 on what is left.
    EXPECT_DOUBLE_EQ(DoubleDecliningBalance(1000, 100, 5, 1), 400);
    EXPECT_DOUBLE_EQ(DoubleDecliningBalance(1000, 100, 5, 2), 240);
    EXPECT_DOUBLE_EQ(DoubleDecliningBalance(1000, 900, 5, 1), 100); // capped at book value less salvage
    // 1000 * 2/2 would write off the full 1000, so the salvage value limits it to 900.
    EXPECT_DOUBLE_EQ(DoubleDecliningBalance(1000, 100, 2, 1), 900);
    EXPECT_EQ(DoubleDecliningBalance(100, 100, 5, 1), 0);
}

TEST(MathLibrary, RegistrationDataMatchesTheDeclarations)
{
    TAnsweringDialogs dialogs;
    TVdScripter scripter;
    scripter.AddLibrary(LibraryClassOf<TdiMathLibrary>(), true);
    TdiClass *math = scripter.ClassByName(u"TdiMathLibrary");
    ASSERT_NE(math, nullptr);
    // The library brings its exception class along, so scripts can name it in a handler.
    ASSERT_NE(scripter.ClassByName(u"EInvalidArgument"), nullptr);

    // Expected argument count, number of defaults, result type and hint text per routine. A change
    // to a declaration has to be repeated here.
    const struct {
        const char16_t *Name;
        int Args;
        int Defaults;
        TdiTypeKind Result;
        const char *Hints;
    } rows[] = {
        {u"ArcTan2", 2, 0, tkVariant, "Y: Extended; X: Extended"},
        {u"SinCos", 3, 0, tkNone, "Theta: Single; Sin: Single; Cos: Single"},
        {u"Ceil", 1, 0, tkInteger, "X: Single"},
        {u"Sign", 1, 0, tkEnumeration, "AValue: Integer"},
        {u"CompareValue", 3, 1, tkVariant, "A: Extended; B: Extended; Epsilon: Extended = 0"},
        {u"ClearExceptions", 2, 2, tkNone,
         "RaisePending: Boolean = True; ExceptionFlags: TArithmeticExceptions = DefaultExceptionFlags"},
        {u"GetExceptionMask", 0, 0, tkInteger, ""},
        {u"RaiseExceptions", 1, 1, tkNone, "ExceptionFlags: TArithmeticExceptions = DefaultExceptionFlags"},
    };
    for (const auto &row : rows) {
        TdiMethod *m = math->MethodByName(QString::fromUtf16(row.Name));
        ASSERT_NE(m, nullptr) << QString::fromUtf16(row.Name).toStdString();
        EXPECT_EQ(m->ArgCount(), row.Args);
        // Counts the parameters that have a default: one of CompareValue's three, both of
        // ClearExceptions' two.
        EXPECT_EQ(m->DefArgCount, row.Defaults);
        EXPECT_EQ(m->ResultDataType, row.Result);
        EXPECT_EQ(Signature(m), Compact(row.Hints));
    }
    // Parameters are numbered from 0. In DivMod(7, 2, q, r) the results q and r are therefore 2
    // and 3, and 1 is the divisor, which is passed by value.
    EXPECT_TRUE(math->MethodByName(QStringLiteral("DivMod"))->IsByRefArg(2));
    EXPECT_TRUE(math->MethodByName(QStringLiteral("DivMod"))->IsByRefArg(3));
    EXPECT_FALSE(math->MethodByName(QStringLiteral("DivMod"))->IsByRefArg(1));
}

// The legacy routines sit on the scripter's own global object, which a bare name reaches before
// any library: Round and UpperCase are theirs, not the standard library's. The maths library,
// added last, answers its own names.
TEST(MathLibrary, SharedNamesFollowTheLibraryOrder)
{
    TAnsweringDialogs dialogs;
    TVdScripter scripter;
    RegisterLegacyApi(scripter);
    TdiMethod *method = nullptr;
    // A found name answers an index of 0 or more and fills in method. Its signature then tells
    // which library the name came from.
    ASSERT_GE(scripter.FindGlobalMethod(u"Round", method), 0);
    EXPECT_EQ(Signature(method), "X:Extended");
    ASSERT_GE(scripter.FindGlobalMethod(u"UpperCase", method), 0);
    EXPECT_EQ(Signature(method), "S:String");
    ASSERT_GE(scripter.FindGlobalMethod(u"Min", method), 0);
    EXPECT_EQ(Signature(method), "A:Integer;B:Integer");
    ASSERT_GE(scripter.FindGlobalMethod(u"Sqr", method), 0); // the standard library's own
    EXPECT_EQ(Signature(method), "X:Real");

    const TLegacyRun run = RunPascalIn(scripter, dialogs, "begin\n  ShowMessage(Round(2.5));\n"
                                                          "  ShowMessage(Round(-2.5));\n  ShowMessage(Sqr(3));\nend.");
    ASSERT_TRUE(run.Error.isEmpty()) << qPrintable(run.Error);
    // Round(2.5) and Round(-2.5) go to the even neighbour, which confirms that the call reaches
    // the same routine the lookup found.
    EXPECT_EQ(run.Shown, QStringList({"2", "-2", "9"}));
}

TEST(MathLibrary, ScriptersOutsideTheRuntimeLoadItByName)
{
    TAnsweringDialogs dialogs;
    TVdScripter scripter;
    // Neither a registration nor a uses clause here, so Hypot is unknown and the unit ends with an
    // error.
    const TLegacyRun without = RunPascalIn(scripter, dialogs, "begin\n  ShowMessage(Hypot(3, 4));\nend.");
    EXPECT_FALSE(without.Error.isEmpty());

    // A second collector and scripter, so that nothing from the failed unit carries over.
    TAnsweringDialogs dialogs2;
    TVdScripter explicitScripter;
    // The uses clause finds the library by its name "Math" without an AddLibrary call; 3 and 4
    // give the hypotenuse 5.
    const TLegacyRun with = RunPascalIn(explicitScripter, dialogs2, "uses Math;\nbegin\n  ShowMessage(Hypot(3, 4));\nend.");
    ASSERT_TRUE(with.Error.isEmpty()) << qPrintable(with.Error);
    EXPECT_EQ(with.Shown, QStringList({"5"}));
}
