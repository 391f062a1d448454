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

#include <gtest/gtest.h>

// A gauge with properties of the plain kinds, a read-only one, and a peer it can free.
class TGauge : public QObject, public TObject {
    Q_OBJECT
    Q_PROPERTY(int Level READ GetLevel WRITE SetLevel)
    Q_PROPERTY(qint64 Total MEMBER Total)
    Q_PROPERTY(double Ratio MEMBER Ratio)
    Q_PROPERTY(QString Label MEMBER Label)
    Q_PROPERTY(bool Armed MEMBER Armed)
    Q_PROPERTY(int Peak READ GetPeak)
public:
    QString ClassName() const override { return QStringLiteral("TGauge"); }
    int GetLevel() const { return Level; }
    void SetLevel(int v)
    {
        Level = v;
        Peak = std::max(Peak, v);
    }
    int GetPeak() const { return Peak; }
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

// The texts shown and the error, if any, of a run of source (one step at a time when stepping).
template <typename TScript>
QString GaugeOutcome(const QString &source, bool stepping)
{
    TGaugeHost<TScript> h;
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
    }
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
        {"{ G.Level = 3; G.Level = 4294967296; }", " !! Overflow while converting variant of type (Int64) into type (Integer)"},
        {"{ G.Level = 'abc'; }", " !! Could not convert variant of type (UnicodeString) into type (Int64)"},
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

} // namespace

#include "HostPropertyTest.moc"
