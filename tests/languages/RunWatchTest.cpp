// The run watch: a script that keeps the event loop for a whole period is offered to the
// member, who stops it ("Durdur") or lets it go on for another period ("Bekle"). Stopping
// raises an error no handler of the script catches and runs no finally part; every shape of
// loop counts (the plain loop, the counting loop run pass after pass, the routines of integers
// the machine runs apart, recursion through calls), and the count costs no clock read per pass.

#include "DialectHost.h"

#include "Languages.Basic.h"
#include "Languages.MRV.h"
#include "Languages.MRVPascal.h"
#include "diRunWatch.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

// A prompt that answers from a list (the last answer repeats) and a clock that moves 100 ms at
// each read: with a period of 1 s the watch asks after ten reads, that is ten counts.
class RunWatchTest : public testing::Test {
protected:
    void SetUp() override
    {
        TdiRunWatch::SetClock([this] { return now += 100; });
        TdiRunWatch::SetPrompt(
            [this] {
                asked.append(now);
                const TdiRunWatch::TAnswer answer = answers.isEmpty() ? TdiRunWatch::TAnswer::Stop
                                                    : answers.size() == 1 ? answers.first()
                                                                          : answers.takeFirst();
                if (answer == TdiRunWatch::TAnswer::Stop)
                    TdiRunWatch::Stop();
                return answer;
            },
            1000);
    }
    void TearDown() override
    {
        TdiRunWatch::SetPrompt(nullptr);
        TdiRunWatch::SetClock(nullptr);
        TdiRunWatch::EndStop();
    }

    // Runs source to its end or its stop: "stopped" or the texts it showed.
    template <typename TScript, typename TMachine = TShowingMachine>
    QString Outcome(const QString &source)
    {
        TDialectHost<TScript, TMachine> host;
        try {
            host.Run(source);
        } catch (const EdiScriptStopped &) {
            return host.Shown.isEmpty() ? QStringLiteral("stopped") : host.Shown.join('|') + QStringLiteral("|stopped");
        } catch (const Exception &e) {
            return QStringLiteral("error: ") + e.Message;
        }
        return host.Shown.join('|');
    }

    std::int64_t now = 0;
    QList<std::int64_t> asked;
    QList<TdiRunWatch::TAnswer> answers;
};

struct TEndlessCase {
    const char *name;
    int dialect; // 0 Mirovan, 1 Pascal, 2 Basic
    const char *source;
};

const TEndlessCase kEndless[] = {
    {"while loop", 0, "var i; { i = 0; while (true) { i = i + 1; } }"},
    {"counting loop run pass after pass", 0,
     "var i, s; { s = 0; for i = 1 to 9000000000000000 s = s + (i + 1); }"},
    {"counting loop of an indexed store run pass after pass", 0,
     "var a, i, k; { a = VarArrayCreate([0, 3], 12); k = 2; for i = 1 to 9000000000000000 a[k] = i; }"},
    {"counting loop of a sum of elements run pass after pass", 0,
     "var a, i, k, s; { a = VarArrayCreate([0, 3], 12); a[1] = 0; k = 1; s = 0; "
     "for i = 9000000000000000 to 1 step -1 s = s + a[k]; }"},
    {"Pascal counting loop of an indexed store", 1,
     "var a, i, k; begin a := VarArrayCreate([0, 3], 12); k := 2; for i := 1 to 9000000000000000 do a[k] := i; end."},
    {"Basic counting loop of a sum of elements", 2,
     "Dim a, i, k, s\na = VarArrayCreate([0, 3], 12)\na[1] = 0\nk = 1\ns = 0\n"
     "For i = 1 To 9000000000000000\n  s = s + a[k]\nNext"},
    {"counting loop with a comparison", 0, "var i, s; { s = 0; for i = 1 to 9000000000000000 { if (i > 3) s = s + 1; } }"},
    {"calls in a loop", 0, "function F(x) { Result = x + 1; } var i; { i = 0; while (true) i = F(i); }"},
    {"loop inside a routine of integers", 0,
     "function Spin(n) { while (n >= 0) n = n + 1; Result = n; } { ShowMessage(Spin(1)); }"},
    {"recursion that loops", 0,
     "function Deep(n) { if (n > 50) Result = 0; else Result = Deep(n + 1) + 1; } { while (true) Deep(0); }"},
    {"a handler does not catch the stop", 0,
     "var i; { try while (true) i = i + 1; except ShowMessage('caught'); } ShowMessage('after'); }"},
    {"no finally part runs, nor its loop", 0,
     "var i; { try while (true) i = i + 1; finally ShowMessage('finally'); while (true) i = i + 1; } }"},
    {"a loop in a finally part is stopped too", 0,
     "var i; { try ShowMessage('in'); finally while (true) i = i + 1; } ShowMessage('after'); }"},
    {"repeat until", 1, "var i; begin i := 0; repeat i := i + 1; until False; end."},
    {"Pascal try except", 1,
     "var i; begin try while True do i := i + 1; except ShowMessage('caught'); end; ShowMessage('after'); end."},
    {"Basic do loop", 2, "Dim i\ni = 0\nDo While True\n  i = i + 1\nLoop"},
};

} // namespace

// Every endless shape is offered once its period is over and ends at "Durdur", with nothing
// the script shows after it.
TEST_F(RunWatchTest, EveryEndlessLoopIsStoppedAtDurdur)
{
    for (const TEndlessCase &c : kEndless) {
        SCOPED_TRACE(c.name);
        asked.clear();
        now = 0;
        TdiRunWatch::EndStop();
        const QString source = QString::fromUtf8(c.source);
        const QString outcome = c.dialect == 0   ? Outcome<TdiMRVScript>(source)
                                : c.dialect == 1 ? Outcome<TdiMRVPascalScript>(source)
                                                 : Outcome<TdiBasicScript>(source);
        const QString expected = QString::fromUtf8(c.source).contains("ShowMessage('in')") ? "in|stopped" : "stopped";
        EXPECT_EQ(outcome, expected) << c.source;
        ASSERT_EQ(asked.size(), 1) << c.source;
        EXPECT_GE(asked[0], 1000) << "asked before the period was over";
    }
}

// "Bekle" gives another whole period; a script that ends meanwhile ends as usual, with its
// result. Without a prompt nothing is asked.
TEST_F(RunWatchTest, BekleWaitsAnotherPeriodAndAFiniteScriptEnds)
{
    answers = {TdiRunWatch::TAnswer::Wait, TdiRunWatch::TAnswer::Wait, TdiRunWatch::TAnswer::Stop};
    EXPECT_EQ(Outcome<TdiMRVScript>("var i; { i = 0; while (true) i = i + 1; }"), "stopped");
    ASSERT_EQ(asked.size(), 3);
    EXPECT_GE(asked[1] - asked[0], 1000);
    EXPECT_GE(asked[2] - asked[1], 1000);

    TdiRunWatch::EndStop();
    asked.clear();
    answers = {TdiRunWatch::TAnswer::Wait};
    EXPECT_EQ(Outcome<TdiMRVScript>("var i, s; { s = 0; for i = 1 to 3000000 s = s + (i mod 3); ShowMessage(s); }"),
              "3000000");
    EXPECT_FALSE(asked.isEmpty()) << "the clock moved past the period: the member was asked";

    TdiRunWatch::SetPrompt(nullptr);
    asked.clear();
    EXPECT_EQ(Outcome<TdiMRVScript>("var i, s; { s = 0; for i = 1 to 3000000 s = s + 1; ShowMessage(s); }"), "3000000");
    EXPECT_TRUE(asked.isEmpty());
}

// A stop stays in force until the host ends it: no run starts meanwhile, and after it the
// machine runs again.
TEST_F(RunWatchTest, AStopHoldsUntilItEnds)
{
    TdiRunWatch::Stop();
    EXPECT_EQ(Outcome<TdiMRVScript>("{ ShowMessage('no'); }"), "stopped");
    TdiRunWatch::EndStop();
    EXPECT_EQ(Outcome<TdiMRVScript>("{ ShowMessage('yes'); }"), "yes");
}

namespace {

// Machines whose ShowMessage takes long: a native call that holds the thread for 2 ms, or
// one that waits a minute as the sleep hooks wait.
class THoldingMachine : public TShowingMachine {
public:
    using TShowingMachine::TShowingMachine;
    void ShowMessageHook(const QString &) override { std::this_thread::sleep_for(std::chrono::milliseconds(2)); }
};
class TSleepingMachine : public TShowingMachine {
public:
    using TShowingMachine::TShowingMachine;
    void ShowMessageHook(const QString &) override { TdiRunWatch::Sleep(60000); }
};

} // namespace

// A count measures turns, not time: a loop whose every turn waits in a native call, or one
// native call that waits long, is offered within the period (on the system's clock), not after
// a count of turns; "Durdur" ends a wait at once. A loop without native calls keeps to its count.
TEST_F(RunWatchTest, ALoopOfNativeCallsThatWaitIsAskedWithinThePeriod)
{
    constexpr int kPeriodMs = 300;
    QElapsedTimer running;
    QList<qint64> askedAfter;
    TdiRunWatch::SetClock(nullptr);
    TdiRunWatch::SetPrompt(
        [&] {
            askedAfter << running.elapsed();
            TdiRunWatch::Stop();
            return TdiRunWatch::TAnswer::Stop;
        },
        kPeriodMs);
    struct TCase {
        const char *name;
        QString (RunWatchTest::*outcome)(const QString &);
        const char *source;
    };
    const TCase cases[] = {
        {"a native call of 2 ms a turn", &RunWatchTest::Outcome<TdiMRVScript, THoldingMachine>,
         "{ while (true) ShowMessage('x'); }"},
        {"Pascal, the call inside a counting loop", &RunWatchTest::Outcome<TdiMRVPascalScript, THoldingMachine>,
         "var i; begin for i := 1 to 9000000000000000 do ShowMessage(i); end."},
        {"Basic, a call and a routine a turn", &RunWatchTest::Outcome<TdiBasicScript, THoldingMachine>,
         "Function F(x)\n  F = x + 1\nEnd Function\nDim i\ni = 0\nDo While True\n  ShowMessage(i)\n  i = F(i)\nLoop"},
        {"one wait of a minute", &RunWatchTest::Outcome<TdiMRVScript, TSleepingMachine>,
         "{ ShowMessage('x'); ShowMessage('after'); }"},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.name);
        askedAfter.clear();
        TdiRunWatch::EndStop();
        running.start();
        EXPECT_EQ((this->*c.outcome)(QString::fromUtf8(c.source)), "stopped");
        const qint64 ended = running.elapsed();
        ASSERT_EQ(askedAfter.size(), 1);
        EXPECT_GE(askedAfter[0], kPeriodMs - 10);
        EXPECT_LE(askedAfter[0], kPeriodMs + 500) << "asked after a count of turns, not the period";
        EXPECT_LE(ended - askedAfter[0], 200) << "the stop did not end the wait";
    }

    // What held the thread before the run (the host's compile) does not count against it: a
    // short run of waiting calls right after is not asked.
    TdiRunWatch::EndStop();
    askedAfter.clear();
    std::this_thread::sleep_for(std::chrono::milliseconds(kPeriodMs + 100));
    running.start();
    EXPECT_EQ((Outcome<TdiMRVScript, THoldingMachine>("{ ShowMessage(1); ShowMessage(2); ShowMessage(3); }")), "");
    EXPECT_TRUE(askedAfter.isEmpty()) << "asked for the time before the run";
}
