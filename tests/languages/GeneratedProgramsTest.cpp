// Random programs (ProgramGenerator.h) run as Mirovan, Pascal and Basic, each in the fast
// execution loop and stepped (a debugger hook set), and must show what the generator's own
// reference evaluator says they show. A failing program is reduced to the smallest one that still
// fails the same way, and printed.
//
// A fixed set of seeds runs with the suite. Open-ended: VD_GENERATED_SECONDS=<seconds> (and
// optionally VD_GENERATED_SEED=<first seed>) runs GeneratedPrograms.OpenEnded for that long;
// scripts/fuzz.sh programs [SECONDS] does so.

#include "DialectHost.h"
#include "ProgramGenerator.h"

#include "Languages.Basic.h"
#include "Languages.MRV.h"
#include "Languages.MRVPascal.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <random>
#include <sstream>

namespace {

struct RunResult {
    std::vector<std::string> shown;
    bool failed = false;
    std::string error;
};

// One dialect's scripter, kept for many programs.
template <typename TScript>
class Runner {
public:
    RunResult Run(const std::string &source, bool stepping)
    {
        RunResult r;
        TdiVirtualMachine *machine = nullptr;
        ShownTexts() = &m_host.Shown;
        m_host.Shown.clear();
        try {
            m_host.Scripter->SetSourceCode(QString::fromStdString(source));
            m_host.Scripter->Compile();
            machine = m_host.Unit().VirtualMachine();
            machine->OnExecHook = [](TdiVirtualMachine *) {};
            machine->SetCallExecHookEvent(stepping);
            m_host.Scripter->Execute();
        } catch (const Exception &e) {
            r.failed = true;
            r.error = e.Message.toStdString();
        }
        if (machine)
            machine->SetCallExecHookEvent(false);
        for (const QString &t : m_host.Shown)
            r.shown.push_back(t.toStdString());
        return r;
    }

private:
    TDialectHost<TScript> m_host;
};

// A dialect and an execution path.
struct Way {
    gen::Dialect dialect;
    bool stepping;
};

const char *DialectName(gen::Dialect d)
{
    switch (d) {
    case gen::Dialect::Mirovan: return "Mirovan";
    case gen::Dialect::Pascal: return "Pascal";
    case gen::Dialect::Basic: return "Basic";
    }
    return "";
}

std::string Describe(const std::vector<std::string> &shown, bool failed, const std::string &error)
{
    std::string s;
    for (const std::string &t : shown)
        s += (s.empty() ? "" : "|") + t;
    if (failed)
        s += " !! " + error;
    return s;
}

class Checker {
public:
    RunResult Run(const gen::Program &p, const Way &way)
    {
        const std::string source = gen::Print(p, way.dialect);
        switch (way.dialect) {
        case gen::Dialect::Mirovan: return m_mrv.Run(source, way.stepping);
        case gen::Dialect::Pascal: return m_pas.Run(source, way.stepping);
        case gen::Dialect::Basic: return m_bas.Run(source, way.stepping);
        }
        return {};
    }

    static bool Agrees(const gen::Outcome &expected, const RunResult &r)
    {
        return r.shown == expected.shown && r.failed == expected.failed &&
               (!r.failed || r.error.find(expected.error) != std::string::npos);
    }

    bool Fails(const gen::Program &p, const Way &way)
    {
        const gen::Outcome expected = gen::Evaluate(p);
        if (!expected.valid || (way.dialect == gen::Dialect::Basic && p.usesContinue))
            return false;
        return !Agrees(expected, Run(p, way));
    }

    // Runs p every way; on a difference, the reduced program and what it shows, else empty.
    std::string Check(const gen::Program &p)
    {
        const gen::Outcome expected = gen::Evaluate(p);
        for (const gen::Dialect d : {gen::Dialect::Mirovan, gen::Dialect::Pascal, gen::Dialect::Basic}) {
            if (d == gen::Dialect::Basic && p.usesContinue)
                continue; // Basic has no continue
            for (const bool stepping : {false, true}) {
                const Way way{d, stepping};
                if (Agrees(expected, Run(p, way)))
                    continue;
                const gen::Program small = gen::Reduce(p, [&](const gen::Program &c) { return Fails(c, way); });
                const gen::Outcome want = gen::Evaluate(small);
                const RunResult got = Run(small, way);
                std::ostringstream out;
                out << DialectName(d) << (stepping ? ", stepped" : ", fast loop") << ": the reduced program\n"
                    << gen::Print(small, d) << "shows   " << Describe(got.shown, got.failed, got.error) << "\n"
                    << "expected " << Describe(want.shown, want.failed, want.error) << "\n";
                if (d != gen::Dialect::Pascal)
                    out << "The same in Pascal:\n" << gen::Print(small, gen::Dialect::Pascal);
                return out.str();
            }
        }
        return {};
    }

private:
    Runner<TdiMRVScript> m_mrv;
    Runner<TdiMRVPascalScript> m_pas;
    Runner<TdiBasicScript> m_bas;
};

TEST(GeneratedPrograms, AgreeWithTheReference)
{
    Checker checker;
    int valid = 0;
    constexpr std::uint64_t kSeeds = 1000;
    for (std::uint64_t seed = 1; seed <= kSeeds; ++seed) {
        const gen::Program p = gen::Generate(seed);
        if (!gen::Evaluate(p).valid)
            continue;
        ++valid;
        const std::string failure = checker.Check(p);
        EXPECT_TRUE(failure.empty()) << "seed " << seed << ", " << failure;
    }
    // The generator keeps to programs the reference can run: most seeds give one.
    EXPECT_GT(valid, int(kSeeds / 2));
}

// The reference itself, on programs whose outcome is plain from the text.
TEST(GeneratedPrograms, ReferenceEvaluator)
{
    using gen::Expr;
    using gen::Stmt;
    auto lit = [](std::int64_t v) { Expr e; e.kind = Expr::IntLit; e.value = v; return e; };
    auto print = [&](std::int64_t v) { Stmt s; s.kind = Stmt::Print; s.e = lit(v); return s; };
    auto raise = [](const char *m) {
        Stmt s;
        s.kind = Stmt::Raise;
        s.e.kind = Expr::StrLit;
        s.e.type = gen::Type::Str;
        s.e.text = m;
        return s;
    };
    auto tryOf = [](Stmt::Kind k, gen::Block body, gen::Block handler) {
        Stmt s; s.kind = k; s.blocks = {std::move(body), std::move(handler)}; return s;
    };
    gen::Program p;
    p.globals = {"w0"};
    Stmt loop;
    loop.kind = Stmt::Repeat;
    loop.name = "w0";
    loop.count = 3;
    Stmt brk;
    brk.kind = Stmt::Break;
    brk.loop = Stmt::Repeat;
    // The repeat loop shows 1 and leaves by a break through a finally part (2); a raise is
    // caught (3); a raise in a try-finally runs the finally part (4) and ends the program.
    loop.blocks = {{tryOf(Stmt::TryFinally, {print(1), brk}, {print(2)}), print(99)}};
    p.main = {loop,
              tryOf(Stmt::TryExcept, {raise("one"), print(98)}, {print(3)}),
              tryOf(Stmt::TryFinally, {raise("two")}, {print(4)}), print(97)};
    const gen::Outcome o = gen::Evaluate(p);
    ASSERT_TRUE(o.valid);
    EXPECT_EQ(o.shown, (std::vector<std::string>{"1", "2", "3", "4"}));
    EXPECT_TRUE(o.failed);
    EXPECT_EQ(o.error, "two");

    // Reading a variable before it is set is outside the grammar's programs.
    gen::Program unset;
    unset.globals = {"g0"};
    Stmt show;
    show.kind = Stmt::Print;
    show.e.kind = Expr::Var;
    show.e.text = "g0";
    unset.main = {show};
    EXPECT_FALSE(gen::Evaluate(unset).valid);
}

// Open-ended: as many programs as fit in VD_GENERATED_SECONDS.
TEST(GeneratedPrograms, OpenEnded)
{
    const int seconds = qEnvironmentVariableIntValue("VD_GENERATED_SECONDS");
    if (seconds <= 0)
        GTEST_SKIP() << "set VD_GENERATED_SECONDS to run";
    std::uint64_t seed = qEnvironmentVariableIsSet("VD_GENERATED_SEED")
                             ? qEnvironmentVariable("VD_GENERATED_SEED").toULongLong()
                             : std::random_device()() * 1000003ULL;
    const std::uint64_t first = seed;
    Checker checker;
    long clean = 0, refused = 0, failed = 0;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < end && failed < 5) {
        const gen::Program p = gen::Generate(seed);
        if (!gen::Evaluate(p).valid) {
            ++refused;
        } else {
            const std::string failure = checker.Check(p);
            if (failure.empty()) {
                ++clean;
            } else {
                ++failed;
                ADD_FAILURE() << "seed " << seed << ", " << failure;
            }
        }
        ++seed;
    }
    std::printf("Generated programs: %ld ran clean, %ld failed, %ld refused by the reference (seeds %llu .. %llu)\n",
                clean, failed, refused, static_cast<unsigned long long>(first),
                static_cast<unsigned long long>(seed - 1));
    std::fflush(stdout);
}

} // namespace
