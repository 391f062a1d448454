// The bridge's global routines, its string-list members and the late-bound calls, run from
// scripts on a fresh scripter.

#include "EngineTexts.h"
#include "Vd.ScriptRegistry.Classes.h"
#include "Vd.VandrelRttiBridge.Forms.h"
#include "Vd.JsonQuery.h"
#include "Vd.VandrelRttiBridge.h"

#include "Data.DB.h"
#include "FMX.Forms.h"
#include "FMX.ScriptForm.h"
#include "FMX.Types.h"
#include "System.UITypes.h"
#include "diConvert.h"
#include "diVirtualMachine.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

// An object with a property of each kind the late-bound write converts to, and methods of
// each visibility.
class TLateBoundProbe : public TComponent {
    Q_OBJECT
    Q_PROPERTY(TAlphaColor Color READ GetColor WRITE SetColor)
    Q_PROPERTY(Fmx::TAlignLayout Align READ GetAlign WRITE SetAlign)
    Q_PROPERTY(QString Text MEMBER m_text)
    Q_PROPERTY(int Count MEMBER m_count)
    Q_PROPERTY(bool Active MEMBER m_active)
    Q_PROPERTY(double Ratio MEMBER m_ratio)

public:
    using TComponent::TComponent;
    TAlphaColor GetColor() const { return m_color; }
    void SetColor(TAlphaColor c) { m_color = c; }
    TAlignLayout GetAlign() const { return m_align; }
    void SetAlign(TAlignLayout a) { m_align = a; }

    Q_INVOKABLE void Ping() { ++Pings; }
    Q_INVOKABLE void Release() { ++Pings; }
    Q_INVOKABLE void Takes(int n) { Pings += n; }

    // Ping, Release, Takes and Secret all add to this one counter, so a call that should have been
    // refused but ran anyway shows up as a changed count.
    int Pings = 0;
    TAlphaColor m_color;
    TAlignLayout m_align = TAlignLayout::None;
    // Text, Count, Active and Ratio are MEMBER properties: Qt writes these fields directly,
    // without a setter, and the tests read them back here.
    QString m_text;
    int m_count = 0;
    bool m_active = false;
    double m_ratio = 0;

protected:
    // Q_INVOKABLE puts a protected method into the meta-object too, so a lookup by name alone
    // would find Secret; refusing it takes a look at the method's access.
    Q_INVOKABLE void Secret() { ++Pings; }
};

// Inherits Ping and Count unchanged. The same names work on a TLateBoundProbe, so a refusal on
// this class comes from its ScriptHidden class info and not from a missing member.
class THiddenProbe : public TLateBoundProbe {
    Q_OBJECT
    Q_CLASSINFO("ScriptHidden", "true")
public:
    using TLateBoundProbe::TLateBoundProbe;
};

namespace {

void ProbeProc(void *data, TdiVirtualMachine *machine)
{
    // data is the pointer registered beside the procedure, so it must point to a QVariantList;
    // SetUp passes the fixture's probed.
    static_cast<QVariantList *>(data)->append(VariantToQVariant(machine->GetInputArg(0)));
}

class BridgeProcedures : public testing::Test {
protected:
    void SetUp() override
    {
        TVandrelRttiBridge::DefineRuntimeGlobals(scripter);
        TVandrelRttiBridge::DefineRttiRoutines(scripter);
        scripter.DefineMethod(QStringLiteral("Probe"), 1, tkNone, nullptr, TGenericProc{&ProbeProc, &probed});
    }
    // googletest calls this even when an ASSERT ended the test early, and the fixture's scripter
    // and dialogs still exist at this point.
    void TearDown() override { TVandrelRttiBridge::ReleaseAll(); }

    void Run(const QString &body, const QString &vars = QString())
    {
        TdiDirova *unit = scripter.AddScriptOf(slMRVPascal, vars + QStringLiteral("\nbegin\n") + body + QStringLiteral("\nend."));
        // Compile and Execute are given no unit, so the new one is made current first. Each Run
        // adds another unit to the same scripter: classes and objects defined earlier stay usable,
        // and probed keeps growing across runs.
        scripter.SetCurrentScript(unit);
        scripter.Compile();
        scripter.Execute();
    }
    // The message a failing script stops with.
    QString Failure(const QString &body)
    {
        // Run compiles and executes, so both a compile error and a run error end up here as text.
        try {
            Run(body);
        } catch (const Exception &e) {
            return e.Message;
        }
        // An empty text means the script ran to its end; the callers look for a message, so their
        // expectation then fails.
        return QString();
    }

    // Declared before the scripter, so it is built first and destroyed after it.
    TAnsweringDialogs dialogs;
    TVdScripter scripter;
    QVariantList probed;
};

} // namespace

TEST_F(BridgeProcedures, GlobalRoutinesForwardToTheirHooksAndAllowMissingArguments)
{
    // The three hooks write to one list with a prefix each, so the comparison checks the order of
    // the calls as well as their arguments.
    QStringList seen;
    TVandrelRttiBridge::ScriptLogHook = [&](const QString &t) { seen << "log:" + t; };
    TVandrelRttiBridge::RunStressTestHook = [&](const QString &t, int n) { seen << QStringLiteral("stress:%1:%2").arg(t).arg(n); };
    TVandrelRttiBridge::AskAndCallHook = [&](const QString &a, const QString &y, const QString &n) {
        seen << "ask:" + a + y + n;
    };
    // VandrelLog without an argument reaches its hook as an empty text, and the stress test
    // without a count as 0. VandrelRunUnit and VandrelSleep leave nothing in seen; an exception
    // from either would leave Run and fail the test.
    Run(QStringLiteral("VandrelLog('a'); VandrelLog; VandrelRunStressTest('U1');\n"
                       "VandrelAskAndCall('q', 'Y', 'N'); VandrelRunUnit('X'); VandrelSleep(5);\n"
                       "ShowMessage('m'); TaskDialogMessage('t'); Probe(VandrelPlatformIsMobile);"));
    EXPECT_EQ(seen, QStringList({"log:a", "log:", "stress:U1:0", "ask:qYN"}));
    EXPECT_EQ(dialogs.Shown, QStringList({"m", "t"}));
    EXPECT_EQ(probed, QVariantList({false}));
}

TEST_F(BridgeProcedures, HexToColorReadsThreePairsAsAnOpaqueColour)
{
    // The text is cut into pairs after an optional # or $, and the alpha is FF whatever the text
    // says. For "#80FF0000" the pairs 80, FF and 00 become red, green and blue, giving FF80FF00.
    // In "+1-2 3" the pairs are "+1", "-2" and " 3": a sign or a blank makes a pair unreadable, so
    // all three are 0.
    const struct {
        const char *text;
        std::uint32_t color;
    } cases[] = {
        {"#12AB3C", 0xFF12AB3C}, {"12AB3C", 0xFF12AB3C}, {"$12ab3c", 0xFF12AB3C},
        {"ABC", 0xFFAB0000},      // the short pair counts as missing
        {"#80FF0000", 0xFF80FF00}, // an alpha in the text is not used
        {"zz1234", 0xFF001234},    // an unreadable pair is 0
        {"", 0xFF000000},          {"+1-2 3", 0xFF000000},
    };
    for (const auto &c : cases)
        EXPECT_EQ(std::uint32_t(TVandrelRttiBridge::HexToColor(QString::fromLatin1(c.text))), c.color) << c.text;
    Run(QStringLiteral("Probe(VdHexToColor('#FF0000'));"));
    // The colour is compared as a signed 32-bit number: FFFF0000 is -65536. value(0) gives an
    // invalid variant instead of asserting when the script probed nothing.
    EXPECT_EQ(probed.value(0).toInt(), std::int32_t(0xFFFF0000));
}

TEST_F(BridgeProcedures, DataSetFromJsonMakesOneRowPerObject)
{
    // The script drops the results of its calls, so the hook is how the test gets hold of the data
    // sets, in the order they were made.
    QList<TObject *> made;
    TVandrelRttiBridge::ObjectCreatedHook = [&](TObject *o) { made << o; };
    Run(QStringLiteral("VandrelDataSetFromJSON('{\"a\":1, \"b\":\"x\"}');\n"
                       "VandrelDataSetFromJSON(' [{\"a\":1}, {\"a\":2.5, \"c\":true}] ');"));
    ASSERT_EQ(made.size(), 2);
    auto *one = dynamic_cast<TDataSet *>(made.at(0));
    auto *two = dynamic_cast<TDataSet *>(made.at(1));
    // dynamic_cast gives null for another type, so this has to hold before the fields are read.
    ASSERT_TRUE(one && two);
    // The script gets the data library's JSON data set, with its JSON members.
    EXPECT_TRUE(dynamic_cast<TVdJsonQuery *>(one) && dynamic_cast<TVdJsonQuery *>(two));
    EXPECT_EQ(one->RecordCount(), 1);
    EXPECT_EQ(one->FieldByName(QStringLiteral("b"))->Value().toString(), "x");
    EXPECT_EQ(two->RecordCount(), 2);
    // Column a holds 1 and 2.5; reading 1 shows that the data set stands on its first row after
    // loading.
    EXPECT_DOUBLE_EQ(two->FieldByName(QStringLiteral("a"))->Value().toDouble(), 1.0);
    for (TObject *o : made)
        TObject::Free(o);
}

TEST_F(BridgeProcedures, NotificationsWithoutTheRunnerFailAndKeepTheirText)
{
    // Both routines must be defined before the first Run compiles a call to them. That run fails
    // to send and stores the error text, which the second run reads back.
    scripter.DefineMethod(QStringLiteral("SendNotification"), 3, tkVariant, nullptr,
                          TGenericProc{&TVandrelRttiBridge::SendNotificationProc, TVandrelRttiBridge::ProcData()});
    scripter.DefineMethod(QStringLiteral("GetLastNotificationError"), 0, tkString, nullptr,
                          TGenericProc{&TVandrelRttiBridge::GetLastNotificationErrorProc, TVandrelRttiBridge::ProcData()});
    Run(QStringLiteral("Probe(SendNotification('t', 'b', 'u'));"));
    // A runner that opens later but answers blank leaves the stored text in place.
    TVandrelRttiBridge::LastNotificationErrorHook = [] { return QStringLiteral("  "); };
    Run(QStringLiteral("Probe(GetLastNotificationError);"));
    ASSERT_EQ(probed.size(), 2);
    EXPECT_EQ(probed.at(0), QVariant(false));
    EXPECT_TRUE(probed.at(1).toString().startsWith(QStringLiteral("Bildirim alt sistemi")));
}

TEST_F(BridgeProcedures, StringListMembersReadArgumentsAndIndexesFromTheirSlots)
{
    scripter.DefineClass(nullptr, QStringLiteral("TStringList"));
    TVdScriptClassRegistry::DefineMemberBlock(scripter, TVdScriptClassRegistry::StringListMembers(u"TStringList"), nullptr);
    auto *list = new TStringList;
    scripter.AddObject(QStringLiteral("L"), list);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("lines.txt"));
    // The list goes from b,a to c,a; the write to index 5 is ignored, and reads at -1 and 2 give
    // an empty text instead of an error. IndexOf('a') is 1. Insert makes z,c,a, Delete(1) leaves
    // z,a, and sorting gives a,z, hence the text "a\nz\n". Clear leaves 0 lines, loading the file
    // brings back 2, and Sorted is still True.
    Run(QStringLiteral("L.Add('b'); L.Add('a'); L.Strings[0] := 'c'; L.Strings[5] := 'x';\n"
                       "Probe(L.Count); Probe(L.Strings[-1]); Probe(L.Strings[2]); Probe(L.Strings[0]);\n"
                       "Probe(L.IndexOf('a')); L.Insert(0, 'z'); L.Delete(1); L.Sorted := True;\n"
                       "Probe(L.Text); L.SaveToFile('%1'); L.Clear; Probe(L.Count);\n"
                       "L.LoadFromFile('%1'); Probe(L.Count); Probe(L.Sorted);")
            .arg(path));
    EXPECT_EQ(probed, QVariantList({2, QString(), QString(), "c", 1, "a\nz\n", 0, 2, true}));
    delete list;
}

TEST_F(BridgeProcedures, LateBoundWritesConvertToThePropertyType)
{
    scripter.DefineClass(&TLateBoundProbe::staticMetaObject);
    auto *probe = new TLateBoundProbe(nullptr);
    scripter.AddObject(QStringLiteral("P"), probe);
    // Six digits give an opaque colour, while eight keep their alpha, unlike HexToColor. A number
    // is taken as the whole value, so 255 is blue with alpha 0.
    const struct {
        const char *script;
        std::uint32_t color;
    } colours[] = {
        {"'#FF0000'", 0xFFFF0000}, {"'#80FF0000'", 0x80FF0000}, {"'$FF00FF00'", 0xFF00FF00}, {"255", 0x000000FF},
    };
    for (const auto &c : colours) {
        Run(QStringLiteral("vdRTSetProperty(P, 'color', %1);").arg(QString::fromLatin1(c.script)));
        EXPECT_EQ(probe->GetColor().Value, c.color) << c.script;
    }
    // Align accepts a name or an ordinal; the later write of 1 wins and leaves Top. The first
    // probed value is Align, the second is Count, converted from the text '7'.
    Run(QStringLiteral("vdRTSetProperty(P, 'Align', 'Client'); Probe(vdRTGetProperty(P, 'Align'));\n"
                       "vdRTSetProperty(P, 'Align', 1); vdRTSetProperty(P, 'Text', 42);\n"
                       "vdRTSetProperty(P, 'Count', '7'); vdRTSetProperty(P, 'Active', True);\n"
                       "vdRTSetProperty(P, 'Ratio', 0.5); Probe(vdRTGetProperty(P, 'Count'));"));
    EXPECT_EQ(probed.value(1).toInt(), 7);
    EXPECT_EQ(probe->GetAlign(), TAlignLayout::Top);
    EXPECT_EQ(probe->m_text, "42");
    EXPECT_TRUE(probe->m_active);
    EXPECT_DOUBLE_EQ(probe->m_ratio, 0.5);
    EXPECT_TRUE(Failure(QStringLiteral("vdRTGetProperty(P, 'X');")).contains(QStringLiteral("RTTI property not found: X")));
    // Every QObject has objectName, yet the late-bound write answers as if the property did not
    // exist.
    EXPECT_TRUE(Failure(QStringLiteral("vdRTSetProperty(P, 'objectName', 'x');")).contains(QStringLiteral("RTTI property not found")));
    EXPECT_TRUE(Failure(QStringLiteral("vdRTSetProperty(P, 'Count', 'seven');")).size() > 0);
    // A text that is no number, or a number the property cannot hold, is refused; nothing changes.
    EXPECT_TRUE(Failure(QStringLiteral("vdRTSetProperty(P, 'Ratio', '0.75abc');"))
                    .contains(QStringLiteral("Ratio: '0.75abc' is not a number")));
    // 3000000000 is above 2147483647, the largest value a 32-bit int holds.
    EXPECT_TRUE(Failure(QStringLiteral("vdRTSetProperty(P, 'Count', 3000000000);"))
                    .contains(QStringLiteral("Count: 3000000000 is out of range for Integer")));
    EXPECT_DOUBLE_EQ(probe->m_ratio, 0.5);
    // Blanks around the number are dropped and a comma counts as the decimal separator. Count
    // still reads 7, so the refused writes did not touch it.
    Run(QStringLiteral("vdRTSetProperty(P, 'Ratio', ' 0,25 '); Probe(vdRTGetProperty(P, 'Count'));"));
    EXPECT_DOUBLE_EQ(probe->m_ratio, 0.25);
    EXPECT_EQ(probed.last().toInt(), 7);
    delete probe;
}

TEST_F(BridgeProcedures, LateBoundCallsReachOnlyPublicScriptMembersOfVisibleObjects)
{
    scripter.DefineClass(&TLateBoundProbe::staticMetaObject);
    auto *probe = new TLateBoundProbe(nullptr);
    auto *hidden = new THiddenProbe(nullptr);
    scripter.AddObject(QStringLiteral("P"), probe);
    scripter.AddObject(QStringLiteral("H"), hidden);
    // Method names match in any case, and a call on nil does nothing and raises no error, so the
    // counter ends at 1.
    Run(QStringLiteral("vdRTMethod(P, 'ping'); vdRTMethod(nil, 'Ping');"));
    EXPECT_EQ(probe->Pings, 1);
    // Release has the same shape as Ping and is refused for its name, and deleteLater is a public
    // slot of QObject. Takes is found, but is called without its argument, so it fails with a
    // different message.
    const struct {
        const char *script, *message;
    } refused[] = {
        {"vdRTMethod(P, 'Secret');", "RTTI method not found: Secret"},   // protected
        {"vdRTMethod(P, 'Release');", "RTTI method not found: Release"}, // frees the object
        {"vdRTMethod(P, 'deleteLater');", "RTTI method not found: deleteLater"},
        {"vdRTMethod(P, 'Nothing');", "RTTI method not found: Nothing"},
        {"vdRTMethod(H, 'Ping');", "RTTI method not found: Ping"}, // hidden from scripts
        {"vdRTGetProperty(H, 'Count');", "RTTI property not found: Count"},
        {"vdRTMethod(P, 'Takes');", "Parameter count mismatch"},
    };
    for (const auto &r : refused)
        EXPECT_TRUE(Failure(QString::fromLatin1(r.script)).contains(QString::fromLatin1(r.message))) << r.script;
    EXPECT_EQ(probe->Pings, 1);
    EXPECT_EQ(hidden->Pings, 0);
    delete hidden;
    delete probe;
}

TEST_F(BridgeProcedures, LateBoundShowOfAFormGoesThroughTheFormMembers)
{
    int shown = 0;
    TVandrelRttiBridge::ScriptFormShownHook = [&shown] { ++shown; };
    auto *form = new TScriptForm(nullptr);
    scripter.AddObject(QStringLiteral("F"), form);
    Run(QStringLiteral("vdRTMethod(F, 'show');"));
    EXPECT_TRUE(form->GetVisible());
    EXPECT_EQ(shown, 1);
    EXPECT_TRUE(TVdFormBridge::HasOpenScriptForm()); // on the navigation stack
    Run(QStringLiteral("vdRTMethod(F, 'VdHide');"));
    EXPECT_FALSE(form->GetVisible());
    // Showing the form put it on the navigation stack, so the history is cleared before the form
    // is freed and no entry can outlast it.
    TVdFormBridge::ClearFormNavHistory();
    TObject::Free(form);
}

TEST(BridgeFontStyle, MaskFromNumberOrOrdinals)
{
    // A plain number is already the mask and comes back unchanged.
    EXPECT_EQ(TVandrelRttiBridge::FontStyleMaskOf(Variant(5)), 5);
    // The bounds are inclusive, so this array has two items. Each item is a bit position: 1 and 3
    // give 2 and 8, a mask of 10.
    Variant ordinals = Variant::Array(0, 1);
    ordinals.ArrayItemForWrite(0) = Variant(1);
    ordinals.ArrayItemForWrite(1) = Variant(3);
    EXPECT_EQ(TVandrelRttiBridge::FontStyleMaskOf(ordinals), 2 | 8);
}

#include "BridgeProceduresTest.moc"
