// Units of tens of thousands of routines: every routine of a used unit is called from another
// unit, whatever its position among the unit's routines (stored images included), in the same
// time whatever that position, and a unit of many routines leaves its scripter in time in
// proportion to them.

#include "DialectHost.h"
#include "SanitizerBuild.h"
#include "Languages.Basic.h"
#include "Languages.MRV.h"
#include "Languages.MRVPascal.h"

#include "diClasses.h"
#include "diLibrary.h"

#include <gtest/gtest.h>

#include <ctime>
#include <vector>

namespace {

using TLargeUnitsPascalHost = TDialectHost<TdiMRVPascalScript>;

struct TLargeUnitDialect {
    const char *Name;
    TdiScriptClass (*ScriptClass)();
    const char *Routine; // a routine F<i>(a) answering a + i: %1 is i
    const char *Head;    // a main block that uses the unit Big, shows each call (%1) and ends
    const char *Show;
    const char *Tail;

    QString Main(const QStringList &calls) const
    {
        QString s = QString::fromLatin1(Head);
        for (const QString &call : calls)
            s += QString::fromLatin1(Show).arg(call);
        return s + QString::fromLatin1(Tail);
    }
};

const TLargeUnitDialect kLargeUnitDialects[] = {
    {"Mirovan", &TdiMRVScript::ScriptClass, "function F%1(a)\n{\n  Result = a + %1;\n}\n", "uses Big;\n{\n",
     "  ShowMessage(%1);\n", "}\n"},
    {"Pascal", &TdiMRVPascalScript::ScriptClass, "function F%1(a);\nbegin\n  Result := a + %1;\nend;\n",
     "uses Big;\nbegin\n", "  ShowMessage(%1);\n", "end.\n"},
    {"Basic", &TdiBasicScript::ScriptClass, "Function F%1(a)\n  F%1 = a + %1\nEnd Function\n", "Imports Big\n",
     "ShowMessage(%1)\n", ""},
};

QString LargeUnitSource(const TLargeUnitDialect &dialect, int routines)
{
    QString s;
    s.reserve(qsizetype(routines) * 48);
    for (int i = 0; i < routines; ++i)
        s += QString::fromLatin1(dialect.Routine).arg(i);
    return s;
}

// A scripter whose Main (of one dialect) uses the unit Big of `routines` routines (of another).
struct TLargeUnitHost {
    TLargeUnitHost(const TLargeUnitDialect &main, const TLargeUnitDialect &big, int routines)
        : Host(std::make_unique<TLargeUnitsPascalHost>())
    {
        TdiCustomScripter &scripter = *Host->Scripter;
        Big = scripter.AddScriptOfClass(big.ScriptClass(), LargeUnitSource(big, routines));
        Big->SetUnitName(QStringLiteral("Big"));
        Main = scripter.AddScriptOfClass(main.ScriptClass(), QString());
        Main->SetUnitName(QStringLiteral("Caller"));
        scripter.SetCurrentScript(Main);
    }

    std::unique_ptr<TLargeUnitsPascalHost> Host;
    TdiDirova *Big = nullptr;
    TdiDirova *Main = nullptr;
};

} // namespace

// Routines at every side of the positions the member binding once held in 15 bits (32,767 the
// last that fit): the first, the middle and the last routine of units of each size, the unit in
// one dialect and its caller in another.
TEST(LargeUnits, EveryRoutineOfAUsedUnitIsCalledWhateverItsPosition)
{
    const struct {
        int Routines;
        int Big; // the used unit's dialect (kLargeUnitDialects)
        int Main;
        std::vector<int> More; // further routines called
    } cases[] = {{32767, 0, 1, {}},
                 {32768, 1, 2, {32767}},
                 {32769, 2, 0, {32767}},
                 {70000, 1, 0, {32767, 32768, 65535, 65536}}};
    for (const auto &c : cases) {
        const TLargeUnitDialect &big = kLargeUnitDialects[c.Big];
        const TLargeUnitDialect &main = kLargeUnitDialects[c.Main];
        SCOPED_TRACE(QStringLiteral("%1 routines in %2, called from %3").arg(c.Routines).arg(big.Name, main.Name).toStdString());
        TLargeUnitHost host(main, big, c.Routines);
        std::vector<int> called = {0, c.Routines / 2, c.Routines - 1};
        called.insert(called.end(), c.More.begin(), c.More.end());
        QStringList calls;
        QStringList expected;
        for (std::size_t k = 0; k < called.size(); ++k) {
            // By the routine's name alone and qualified by its unit's.
            calls << QStringLiteral("%1F%2(%3)").arg(k % 2 ? QStringLiteral("Big.") : QString()).arg(called[k]).arg(k);
            expected << QString::number(called[k] + int(k));
        }
        EXPECT_EQ(host.Host->Run(main.Main(calls)), expected);
    }
}

// Past the last routine there is none to call, and the last one counts its arguments as any
// routine does.
TEST(LargeUnits, TheLastRoutineOfALargeUnitIsCheckedAsAnyOther)
{
    TLargeUnitHost host(kLargeUnitDialects[0], kLargeUnitDialects[1], 33000);
    for (const TLargeUnitDialect &main : kLargeUnitDialects) {
        SCOPED_TRACE(main.Name);
        // A caller of each dialect beside the one unit.
        TdiDirova *caller = host.Host->Scripter->AddScriptOfClass(main.ScriptClass(), QString());
        caller->SetUnitName(QStringLiteral("Caller") + QLatin1String(main.Name));
        host.Host->Scripter->SetCurrentScript(caller);
        const QString beyond = host.Host->RunErrorOf(main.Main({QStringLiteral("F33000(1)")}));
        EXPECT_TRUE(beyond.contains(QStringLiteral("F33000"))) << beyond.toStdString();
        const QString extra = host.Host->RunErrorOf(main.Main({QStringLiteral("F32999(1, 2)")}));
        EXPECT_TRUE(extra.contains(QStringLiteral("Too many parameters for method 'F32999'"))) << extra.toStdString();
        EXPECT_EQ(host.Host->Run(main.Main({QStringLiteral("F32999(1)")})), QStringList{QStringLiteral("33000")});
    }
}

// A unit's routine called on the unit held in a variable is found by its name when the call runs;
// a stored image of the caller binds its calls again by position and name.
TEST(LargeUnits, LateCallsAndStoredImagesReachRoutinesBeyondTheFirst32768)
{
    const TLargeUnitDialect &pascal = kLargeUnitDialects[1];
    TLargeUnitHost host(kLargeUnitDialects[0], pascal, 33000);
    const QString main = QStringLiteral("uses Big;\nvar o;\n{\n  o = Big;\n  ShowMessage(o.F32999(1));\n"
                                        "  ShowMessage(o.F3(1));\n  ShowMessage(F32998(1));\n}\n");
    const QStringList expected = {QStringLiteral("33000"), QStringLiteral("4"), QStringLiteral("32999")};
    EXPECT_EQ(host.Host->Run(main), expected);
    const QByteArray image = host.Main->SaveCodeToStream();
    host.Main->LoadCodeFromStream(image);
    host.Host->Shown.clear();
    host.Host->Scripter->Execute();
    EXPECT_EQ(host.Host->Shown, expected);
    // The unit's instance has no routine of a name it lacks.
    EXPECT_TRUE(host.Host->RunErrorOf(QStringLiteral("uses Big;\nvar o;\n{\n  o = Big;\n  o.F33000(1);\n}\n"))
                    .contains(QStringLiteral("Unknown method: 'F33000'")));
}

namespace {

double ThreadSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// The processor time of closing a scripter whose Main used a unit of `routines` routines: the
// unit leaves as a library (its routines leave its class) and every unit is freed. The fastest
// of `tries`.
double CloseSeconds(int routines, int tries)
{
    double best = 1e9;
    for (int t = 0; t < tries; ++t) {
        TLargeUnitHost host(kLargeUnitDialects[1], kLargeUnitDialects[1], routines);
        const QString last = QStringLiteral("F%1(1)").arg(routines - 1);
        EXPECT_EQ(host.Host->Run(kLargeUnitDialects[1].Main({last})), QStringList{QString::number(routines)});
        const double start = ThreadSeconds();
        host.Big->Clear();
        host.Host.reset();
        best = std::min(best, ThreadSeconds() - start);
    }
    return best;
}

} // namespace

// Ten times the routines close in ten to twenty times the time (the larger unit's memory is
// colder): one by one, each routine leaving its class moved every routine after it, and ten
// times the routines took a hundred times as long.
TEST(LargeUnits, AUnitOfManyRoutinesClosesInTimeInProportionToThem)
{
    const double small = CloseSeconds(4000, 3);
    const double large = CloseSeconds(40000, 1);
    EXPECT_LT(large, 50 * std::max(small, 1e-4)) << "4,000 routines " << small << " s, 40,000 " << large << " s";
}

namespace {

// A unit of routines F<i>(a) answering a + i, written last routine first.
QString ReversedUnitSource(int routines)
{
    QString s;
    s.reserve(qsizetype(routines) * 48);
    for (int i = routines - 1; i >= 0; --i)
        s += QString::fromLatin1(kLargeUnitDialects[1].Routine).arg(i);
    return s;
}

// The processor time of the caller's main block calling `call` `calls` times (its sum shown),
// the faster of two runs (the first also binds the used unit); the texts it showed.
double CallsSeconds(TLargeUnitHost &host, const QString &call, int calls, QStringList &shown)
{
    TdiCustomScripter &scripter = *host.Host->Scripter;
    scripter.SetSourceCode(QStringLiteral("uses Big;\nvar i, s, o;\nbegin\n  o := Big;\n  s := 0;\n"
                                          "  for i := 1 to %1 do\n    s := s + %2;\n  ShowMessage(s);\nend.\n")
                               .arg(calls)
                               .arg(call));
    scripter.Compile();
    double best = 1e9;
    for (int run = 0; run < 2; ++run) {
        host.Host->Shown.clear();
        const double start = ThreadSeconds();
        scripter.Execute();
        best = std::min(best, ThreadSeconds() - start);
    }
    shown = host.Host->Shown;
    return best;
}

} // namespace

// A call into another unit finds the routine by its name through the unit's table: the last
// routine of a large unit is called as fast as the first, by its name alone, qualified by its
// unit's or on the unit held in a variable, also once the unit is compiled again with its
// routines in another order and once it is loaded from its image. Each such call once looked
// through the unit's code from its start: a thousand times as long for the last routine.
TEST(LargeUnits, ARoutineOfAUsedUnitIsCalledInTheSameTimeWhateverItsPlace)
{
    const int routines = kAddressSanitizerBuild ? 8000 : 40000;
    const int calls = 300;
    const int last = routines - 1;
    TLargeUnitHost host(kLargeUnitDialects[1], kLargeUnitDialects[1], routines);
    const auto expectSameTime = [&](const char *form) {
        SCOPED_TRACE(form);
        QStringList firstShown, lastShown;
        const double first = CallsSeconds(host, QString::fromLatin1(form).arg(0), calls, firstShown);
        const double lastTime = CallsSeconds(host, QString::fromLatin1(form).arg(last), calls, lastShown);
        // 1 + ... + calls, plus the routine's number for each call
        const qint64 sum = qint64(calls) * (calls + 1) / 2;
        EXPECT_EQ(firstShown, QStringList{QString::number(sum)});
        EXPECT_EQ(lastShown, QStringList{QString::number(sum + qint64(calls) * last)});
        EXPECT_LT(lastTime, 20 * std::max(first, 2e-3)) << "F0 " << first << " s, F" << last << " " << lastTime << " s";
    };
    for (const char *form : {"F%1(i)", "Big.F%1(i)", "o.F%1(i)"})
        expectSameTime(form);

    host.Big->SetSourceText(ReversedUnitSource(routines));
    host.Big->Compile();
    expectSameTime("F%1(i)");

    host.Big->LoadCodeFromStream(host.Big->SaveCodeToStream());
    expectSameTime("Big.F%1(i)");
}
