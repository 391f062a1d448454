// Properties of host objects the host added by name, as component properties reach scripts:
// the object read straight from where its getter reads it, a property access that keeps what it
// looked up for the next pass, and the cases that must still take the handlers' way (a freed
// object, another class through the same instruction, values the short way does not take).
// Each program runs in the execution loop and one step at a time, with the same outcome.

#include "DialectHost.h"

#include "Languages.Basic.h"
#include "Languages.MRV.h"
#include "Languages.MRVPascal.h"
#include "diConvert.h"
#include "diRunWatch.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

// A gauge with properties of the plain kinds, a read-only one, and a peer it can free; integer
// properties whose getter or setter raises, and one whose reads and writes stop the run.
class TGauge : public QObject, public TObject {
    Q_OBJECT
    Q_PROPERTY(int Level READ GetLevel WRITE SetLevel)
    Q_PROPERTY(qint64 Total MEMBER Total)
    Q_PROPERTY(double Ratio MEMBER Ratio)
    Q_PROPERTY(QString Label MEMBER Label)
    Q_PROPERTY(bool Armed MEMBER Armed)
    Q_PROPERTY(int Peak READ GetPeak)
    Q_PROPERTY(int Limit READ GetLimit WRITE SetLimit)
    Q_PROPERTY(qint64 Fuse READ GetFuse)
    Q_PROPERTY(qint64 Ticks READ GetTicks WRITE SetTicks)
public:
    QString ClassName() const override { return QStringLiteral("TGauge"); }
    int GetLevel() const { return Level; }
    void SetLevel(int v)
    {
        Level = v;
        Peak = std::max(Peak, v);
    }
    int GetPeak() const { return Peak; }
    int GetLimit() const { return Limit; }
    void SetLimit(int v)
    {
        if (v > 3)
            throw Exception(QStringLiteral("Limit %1 is above 3").arg(v));
        Limit = v;
    }
    qint64 GetFuse() const
    {
        if (Armed)
            throw Exception(QStringLiteral("The fuse is armed"));
        return Level;
    }
    // The run stops at the StopAtRead-th read, or once StopAtValue is written.
    qint64 GetTicks()
    {
        if (++Reads == StopAtRead)
            TdiRunWatch::Stop();
        return Ticks;
    }
    void SetTicks(qint64 v)
    {
        Ticks = v;
        if (v == StopAtValue)
            TdiRunWatch::Stop();
    }
    Q_INVOKABLE void FreePeer()
    {
        delete Peer;
        Peer = nullptr;
    }

    int Level = 0;
    int Peak = 0;
    qint64 Total = 0;
    double Ratio = 0;
    QString Label;
    bool Armed = false;
    int Limit = 0;
    qint64 Ticks = 0;
    int Reads = 0;
    int StopAtRead = -1;
    qint64 StopAtValue = -1;
    TGauge *Peer = nullptr;
};

// A class whose Level is a text: the same member name on another class.
class TTag : public QObject, public TObject {
    Q_OBJECT
    Q_PROPERTY(QString Level MEMBER Level)
public:
    QString ClassName() const override { return QStringLiteral("TTag"); }
    QString Level = QStringLiteral("t");
};

namespace {

// The gauge G (with a peer P on the heap, also added by name) and the tag T of one run.
template <typename TScript>
struct TGaugeHost {
    TDialectHost<TScript> host;
    TGauge gauge;
    TTag tag;
    TGauge *peer = new TGauge;

    TGaugeHost()
    {
        host.Scripter->DefineClassByRTTI(&TGauge::staticMetaObject);
        host.Scripter->DefineClassByRTTI(&TTag::staticMetaObject);
        gauge.Peer = peer;
        host.Scripter->AddObject(QStringLiteral("G"), &gauge);
        host.Scripter->AddObject(QStringLiteral("P"), peer);
        host.Scripter->AddObject(QStringLiteral("T"), &tag);
    }
    ~TGaugeHost() { delete gauge.Peer; }
};

// The texts shown and the error, if any, of a run of source (one step at a time when stepping);
// prepare sets up the gauge first.
template <typename TScript>
QString GaugeOutcome(const QString &source, bool stepping, const std::function<void(TGauge &)> &prepare = {})
{
    TGaugeHost<TScript> h;
    if (prepare)
        prepare(h.gauge);
    QString text;
    try {
        h.host.Scripter->SetSourceCode(source);
        h.host.Scripter->Compile();
        if (stepping) {
            TdiVirtualMachine *machine = h.host.Unit().VirtualMachine();
            machine->OnExecHook = [](TdiVirtualMachine *) {};
            machine->SetCallExecHookEvent(true);
        }
        h.host.Scripter->Execute();
        text = h.host.Shown.join(QLatin1Char('|'));
    } catch (const Exception &e) {
        // The message alone: without the unit's prefix, the instruction and the position.
        const auto *runtime = dynamic_cast<const EdiDirovaerRuntime *>(&e);
        QString message = (runtime ? runtime->OriginalMessage : e.Message).section(QStringLiteral("\r\n"), 0, 0).section(QStringLiteral(" when evaluating"), 0, 0);
        for (const QString &prefix : {QStringLiteral("File library Main: "), QStringLiteral("Unit Main: ")})
            if (message.startsWith(prefix))
                message = message.mid(prefix.size());
        text = h.host.Shown.join(QLatin1Char('|')) + QStringLiteral(" !! ") + message;
    } catch (const EdiScriptStopped &) {
        text = h.host.Shown.join(QLatin1Char('|')) + QStringLiteral(" !! stopped");
    }
    TdiRunWatch::EndStop();
    return text;
}

template <typename TScript>
void ExpectGaugeOutcome(const char *program, const char *expected)
{
    const QString source = QString::fromUtf8(program);
    EXPECT_EQ(GaugeOutcome<TScript>(source, false), QString::fromUtf8(expected)) << program;
    EXPECT_EQ(GaugeOutcome<TScript>(source, true), QString::fromUtf8(expected)) << program << " (stepping)";
}

TEST(HostProperty, PlainPropertiesReadAndWrittenInALoop)
{
    const struct {
        const char *program;
        const char *expected;
    } rows[] = {
        // Each kind through the same two instructions many times; the setter runs each time.
        {"var i; { for i = 1 to 50 G.Level = G.Level + 2; ShowMessage(G.Level); ShowMessage(G.Peak); }", "100|100"},
        {"var i; { for i = 1 to 50 G.Total = G.Total + 100000000; ShowMessage(G.Total); }", "5000000000"},
        {"var i; { for i = 1 to 4 G.Ratio = G.Ratio + 1; ShowMessage(G.Ratio / 8); }", "0.5"},
        {"var i; { for i = 1 to 3 G.Label = G.Label + IntToStr(i); ShowMessage(G.Label); }", "123"},
        {"var i; { for i = 1 to 3 G.Armed = not G.Armed; ShowMessage(G.Armed); }", "True"},
        // Values the short way does not take convert as before, or fail as before.
        {"{ G.Level = '12'; G.Level = G.Level + 1; ShowMessage(G.Level); }", "13"},
        {"{ G.Level = 2.5; ShowMessage(G.Level); G.Total = 7.5; ShowMessage(G.Total); }", "2|8"},
        {"{ G.Level = 3; G.Level = 4294967296; }", " !! Level: 4294967296 is out of range for Integer"},
        {"{ G.Level = 'abc'; }", " !! Level: 'abc' is not a number"},
        {"var o; { o = G; o.Peak = 1; }", " !! Property 'Peak' cannot be written."},
        // The same instruction on objects of two classes whose Level differs in kind.
        {"var o, i; { for i = 1 to 4 { if (i mod 2 == 0) o = G; else o = T; o.Level = o.Level + '1'; }"
         " ShowMessage(G.Level); ShowMessage(T.Level); }",
         "2|t11"},
    };
    for (const auto &row : rows)
        ExpectGaugeOutcome<TdiMRVScript>(row.program, row.expected);
}

TEST(HostProperty, AFreedObjectAddedByNameReadsAsNil)
{
    // P is read in the loop, freed by a host call in the middle of it, and then reads as nil: its
    // property fails as on a nil object, whichever way the loop reads it.
    ExpectGaugeOutcome<TdiMRVScript>("var i; { for i = 1 to 6 { if (i == 4) G.FreePeer(); ShowMessage(P == nil); P.Level = i; } }",
                                "False|False|False|True !! Cannot access 'Level' of a nil object");
    ExpectGaugeOutcome<TdiMRVScript>("var i, o; { for i = 1 to 3 { o = P; ShowMessage(o.Level); } G.FreePeer(); o = P; ShowMessage(o == nil); }",
                                "0|0|0|True");
}

TEST(HostProperty, EveryDialectTakesTheSameWay)
{
    ExpectGaugeOutcome<TdiMRVPascalScript>("var i; begin for i := 1 to 10 do G.Level := G.Level + 3; ShowMessage(G.Level); end.", "30");
    ExpectGaugeOutcome<TdiBasicScript>("Dim i\nFor i = 1 To 10\n  G.Level = G.Level + 3\nNext\nShowMessage(G.Level)\n", "30");
}

// Integer properties of an object added by name are read and written in the loop without their
// handlers: what their getters and setters raise, values that do not fit, an object freed in
// the middle and a write of another kind end as the handlers end them, in each dialect, in the
// loop (also inside a try, which runs its part apart) and one step at a time.
TEST(HostProperty, IntegerPropertiesEndAsTheirHandlersWould)
{
    const struct {
        const char *mrv, *pas, *bas;
        const char *expected;
    } rows[] = {
        // The setter raises on the fourth pass; inside a try the loop goes on after the handler.
        {"var i; { for i = 1 to 6 { G.Limit = G.Limit + 1; ShowMessage(G.Limit); } }",
         "var i; begin for i := 1 to 6 do begin G.Limit := G.Limit + 1; ShowMessage(G.Limit); end; end.",
         "Dim i\nFor i = 1 To 6\n  G.Limit = G.Limit + 1\n  ShowMessage(G.Limit)\nNext\n",
         "1|2|3 !! Limit 4 is above 3"},
        {"var i; { try for i = 1 to 6 G.Limit = G.Limit + 1; except ShowMessage(LastExceptionMessage); }"
         " ShowMessage(G.Limit); G.Limit = G.Limit - 2; ShowMessage(G.Limit); }",
         "var i; begin try for i := 1 to 6 do G.Limit := G.Limit + 1; except ShowMessage(LastExceptionMessage); end;"
         " ShowMessage(G.Limit); G.Limit := G.Limit - 2; ShowMessage(G.Limit); end.",
         "Dim i\nTry\n  For i = 1 To 6\n    G.Limit = G.Limit + 1\n  Next\nCatch\n  ShowMessage(LastExceptionMessage)\nEnd Try\n"
         "ShowMessage(G.Limit)\nG.Limit = G.Limit - 2\nShowMessage(G.Limit)\n",
         "Limit 4 is above 3|3|1"},
        // The getter raises once the gauge is armed.
        {"var i; { G.Level = 10; for i = 1 to 5 { if (i == 3) G.Armed = true; ShowMessage(G.Fuse + i); } }",
         "var i; begin G.Level := 10; for i := 1 to 5 do begin if i = 3 then G.Armed := true; ShowMessage(G.Fuse + i); end; end.",
         "Dim i\nG.Level = 10\nFor i = 1 To 5\n  If i = 3 Then G.Armed = True\n  ShowMessage(G.Fuse + i)\nNext\n",
         "11|12 !! The fuse is armed"},
        // An Integer property past its range: the handler's conversion raises.
        {"{ G.Level = 2147483647; ShowMessage(G.Level); G.Level = G.Level + 1; }",
         "begin G.Level := 2147483647; ShowMessage(G.Level); G.Level := G.Level + 1; end.",
         "G.Level = 2147483647\nShowMessage(G.Level)\nG.Level = G.Level + 1\n",
         "2147483647 !! Level: 2147483648 is out of range for Integer"},
        {"{ G.Level = -2147483648; G.Total = G.Level - 1; ShowMessage(G.Total); }",
         "begin G.Level := -2147483648; G.Total := G.Level - 1; ShowMessage(G.Total); end.",
         "G.Level = -2147483648\nG.Total = G.Level - 1\nShowMessage(G.Total)\n",
         "-2147483649"},
        // "+ K" and "- K" after a read: an overflow, a result that goes on to something else.
        {"var i; { G.Total = 9223372036854775806; for i = 1 to 3 { G.Total = G.Total + 1; ShowMessage(G.Total - 9223372036854775800); } }",
         "var i; begin G.Total := 9223372036854775806; for i := 1 to 3 do begin G.Total := G.Total + 1;"
         " ShowMessage(G.Total - 9223372036854775800); end; end.",
         "Dim i\nG.Total = 9223372036854775806\nFor i = 1 To 3\n  G.Total = G.Total + 1\n"
         "  ShowMessage(G.Total - 9223372036854775800)\nNext\n",
         "7 !! Total: 9223372036854775808 is out of range for Int64"},
        {"var i; { for i = 1 to 2 { ShowMessage(G.Total - 2 + i * 10); ShowMessage(G.Level + 1 > i); } G.Label = '7'; ShowMessage(G.Label + 1); }",
         "var i; begin for i := 1 to 2 do begin ShowMessage(G.Total - 2 + i * 10); ShowMessage(G.Level + 1 > i); end;"
         " G.Label := '7'; ShowMessage(G.Label + 1); end.",
         "Dim i\nFor i = 1 To 2\n  ShowMessage(G.Total - 2 + i * 10)\n  ShowMessage(G.Level + 1 > i)\nNext\n"
         "G.Label = \"7\"\nShowMessage(G.Label + 1)\n",
         "8|False|18|False|8"},
        // Text and integers written in turn through the same instruction.
        {"var i, v; { for i = 1 to 4 { if (i mod 2 == 0) v = IntToStr(i * 10); else v = i; G.Total = v; ShowMessage(G.Total + 1); } }",
         "var i, v; begin for i := 1 to 4 do begin if i mod 2 = 0 then v := IntToStr(i * 10) else v := i; G.Total := v;"
         " ShowMessage(G.Total + 1); end; end.",
         "Dim i, v\nFor i = 1 To 4\n  If i Mod 2 = 0 Then\n    v = IntToStr(i * 10)\n  Else\n    v = i\n  End If\n  G.Total = v\n"
         "  ShowMessage(G.Total + 1)\nNext\n",
         "2|21|4|41"},
        // The peer is freed in the middle of a loop that reads it by name.
        {"var i; { for i = 1 to 4 { if (i == 3) G.FreePeer(); ShowMessage(P.Total + i); } }",
         "var i; begin for i := 1 to 4 do begin if i = 3 then G.FreePeer(); ShowMessage(P.Total + i); end; end.",
         "Dim i\nFor i = 1 To 4\n  If i = 3 Then G.FreePeer()\n  ShowMessage(P.Total + i)\nNext\n",
         "1|2 !! Cannot access 'Total' of a nil object"},
    };
    for (const auto &row : rows) {
        ExpectGaugeOutcome<TdiMRVScript>(row.mrv, row.expected);
        ExpectGaugeOutcome<TdiMRVPascalScript>(row.pas, row.expected);
        ExpectGaugeOutcome<TdiBasicScript>(row.bas, row.expected);
    }
}

// A stop asked for while a property's getter or setter runs ends the run right after it, as after
// any other host call (one step at a time the run ends at the next check instead).
TEST(HostProperty, AStopDuringAPropertyAccessEndsTheRunAfterIt)
{
    const char *program = "var i; { for i = 1 to 10 { G.Ticks = G.Ticks + 1; ShowMessage(G.Ticks); } }";
    EXPECT_EQ(GaugeOutcome<TdiMRVScript>(program, false, [](TGauge &g) { g.StopAtValue = 3; }), "1|2 !! stopped");
    EXPECT_EQ(GaugeOutcome<TdiMRVScript>(program, false, [](TGauge &g) { g.StopAtRead = 4; }), "1 !! stopped");
    EXPECT_EQ(GaugeOutcome<TdiMRVPascalScript>(
                  "var i; begin for i := 1 to 10 do begin G.Ticks := G.Ticks + 1; ShowMessage(G.Ticks); end; end.", false,
                  [](TGauge &g) { g.StopAtValue = 2; }),
              "1 !! stopped");
    EXPECT_EQ(GaugeOutcome<TdiBasicScript>("Dim i\nFor i = 1 To 10\n  G.Ticks = G.Ticks + 1\n  ShowMessage(G.Ticks)\nNext\n",
                                           false, [](TGauge &g) { g.StopAtRead = 3; }),
              "1 !! stopped");
}

// "G.Level := G.Level + 1" runs from the object's read to the sum as one group and the write as
// another: a breakpoint on any later part of either takes the group apart while it is set, is
// hit on every pass, and the group is whole again once the breakpoint is gone.
TEST(HostProperty, ABreakpointOnAPartOfAPropertyGroupIsHitEveryPass)
{
    TGaugeHost<TdiMRVPascalScript> h;
    h.host.Scripter->SetSourceCode(
        QStringLiteral("var i;\nbegin\n  for i := 1 to 4 do\n    G.Level := G.Level + 1;\n  ShowMessage(G.Level);\nend."));
    h.host.Scripter->Compile();
    h.host.Scripter->SolveAbsoluteAddressing();
    TdiVirtualMachine &m = *h.host.Scripter->CurrentMachine();
    int pauses = 0;
    h.host.Scripter->OnDebugHook = [&](TObject *) {
        ++pauses;
        m.SetPaused(false);
    };
    const auto run = [&] {
        h.host.Shown.clear();
        h.host.Scripter->Execute();
        return h.host.Shown.join(QLatin1Char('|'));
    };
    std::vector<pSimplifiedCode> line;
    for (pSimplifiedCode code = h.host.Scripter->CurrentScript()->FirstInstruction(); code; code = code->Next)
        if (InstructionRow(code) + 1 == 4)
            line.push_back(code);
    // The read's call, its push, the property's call, its push, the constant, the operator; the
    // write's call, its push, the property's call.
    ASSERT_EQ(line.size(), 9u);
    ASSERT_EQ(line[0]->OpCode, inCallProc);
    ASSERT_EQ(line[6]->OpCode, inCallProc);
    const std::uint8_t read = line[0]->Fused, write = line[6]->Fused;
    EXPECT_NE(read, 0);
    EXPECT_NE(write, 0);
    int level = 0;
    for (std::size_t part = 1; part < line.size(); ++part) {
        if (part == 6)
            continue; // the write's first part: the group itself starts there
        pauses = 0;
        EXPECT_FALSE(m.DebugToggleBreakPoint(line[part])) << part;
        EXPECT_EQ((part < 6 ? line[0] : line[6])->Fused, 0) << part;
        level += 4;
        EXPECT_EQ(run(), QString::number(level)) << part;
        EXPECT_EQ(pauses, 4) << part;
        EXPECT_TRUE(m.DebugToggleBreakPoint(line[part])) << part;
        EXPECT_EQ(line[0]->Fused, read) << part;
        EXPECT_EQ(line[6]->Fused, write) << part;
        level += 4;
        EXPECT_EQ(run(), QString::number(level)) << part;
        EXPECT_EQ(pauses, 4) << part;
    }
}

} // namespace

#include "HostPropertyTest.moc"
