// The symbol table's encoding inside the compiled image: round trip, property order, empty
// texts left out, malformed input refused.

#include "RegistryTestSupport.h"

#include "diScriptInfo.h"

#include <gtest/gtest.h>

namespace {

// Supplies a class registry and nothing else: class names in a table can be resolved through it,
// while the machine queries answer that no script runs. A compile error is thrown under a type of
// its own, so it fails whichever test meets it.
class ClassesOnly : public TdiScriptInfoHost {
public:
    // Borrowed from the fixture's scripter, not owned; it stays null until the fixture's
    // constructor body sets it.
    TdiClasses *Classes = nullptr;
    TdiClasses *ScripterClasses() const override { return Classes; }
    void ReportCompileError(const QString &message) override { throw EdiCompileErrorStandIn(message); }
    bool HasMachine() const override { return false; }
    void EnsureGlobalsInitialized() override {}
    pSimplifiedCode RunningRoutineEntry() const override { return nullptr; }
    int StackBase() const override { return 0; }
    Variant *StackSlot(int) override { return nullptr; }

    // ReportCompileError above can name this type before its declaration because member function
    // bodies are compiled once the class is complete.
    struct EdiCompileErrorStandIn : Exception {
        using Exception::Exception;
    };
};

// Every field the encoding carries, as text, for comparing two tables.
QString Describe(const TdiDirovaInfo &t)
{
    QString s;
    auto var = [&](const TdiVariableInfo &v) {
        // Each arg call fills the lowest-numbered marker still open, so the calls must follow the
        // numbering of the text.
        s += QStringLiteral("  var %1 pos=%2 arg=%3 mod=%4 class=%5 global=%6 type=%7 sys=%8 vis=%9\n")
                 .arg(v.VarName())
                 .arg(v.DeclarationSourcePos)
                 .arg(v.ArgIndex)
                 .arg(int(v.Modifier))
                 .arg(v.DeclaredClassName())
                 .arg(int(v.Global))
                 .arg(v.TypeDecl)
                 .arg(v.SystemType)
                 .arg(int(v.Visibility));
    };
    for (const auto &r : t.Routines()) {
        // The call with four strings fills %8 to %11 in one step, which leaves %12 for the
        // visibility. A new field needs both its marker and its call in the same place.
        s += QStringLiteral("routine %1 fn=%2 args=%3 mask=%4/%5 result=%6 cc=%7 dll=%8 ext=%9 type=%10 class=%11 vis=%12\n")
                 .arg(r->Name())
                 .arg(int(r->IsFunction))
                 .arg(r->ArgCount)
                 .arg(r->ByRefArgMask.LowBits())
                 .arg(r->ByRefArgMask.Word(3))
                 .arg(r->ResultIndex)
                 .arg(int(r->CallingConvention))
                 .arg(r->ExternalDll, r->ExternalName, r->ResultTypeDecl(), r->ResultClassName())
                 .arg(int(r->Visibility));
        for (const auto &v : r->Variables())
            var(*v);
    }
    s += "globals\n";
    for (const auto &v : t.Globals())
        var(*v);
    s += QStringLiteral("main=%1 class=%2 form=%3 behavior=%4 unit=%5")
             .arg(t.MainRoutineName(), t.ScriptClassName, t.FormResource)
             .arg(int(t.Behavior))
             .arg(t.UnitName);
    return s;
}

struct ScriptInfoStream : ::testing::Test {
    // Declared before the table so that it is destroyed after it: the table's routines and
    // variables point at classes in this registry.
    FakeScripter scripter;
    ClassesOnly host;
    TdiDirovaInfo info{&host};

    ScriptInfoStream()
    {
        // Has to precede the declarations below, because the table asks the host for the registry
        // when a type text names a class.
        host.Classes = &scripter.Classes;
        scripter.Classes.AddClass(&TBaseThing::staticMetaObject);

        TdiRoutineInfo *main = info.DeclareRoutine("Main", nullptr, false);
        TdiRoutineInfo *f = info.DeclareRoutine("Compute", nullptr, true);
        // Arguments take their positions 0 and 1, and the local x takes -1. Visibility, calling
        // convention and result index get explicit values so that the comparison has something to
        // lose.
        f->DeclareVariable("a", 11, 0, moConst);
        f->DeclareVariable("b", 14, 1, moVar);
        TdiVariableInfo *x = f->DeclareVariable("x", 30, -1, moNone);
        x->TypeDecl = "TBaseThing";
        x->SetTypeFromString(x->TypeDecl);
        x->Visibility = vvPrivate;
        f->ResultIndex = 2;
        f->CallingConvention = ccStdCall;
        f->SetResultTypeDecl("TBaseThing");
        f->Visibility = rvPrivate;
        TdiRoutineInfo *wide = info.DeclareRoutine("Wide", nullptr, false);
        // Forty arguments put one by-reference bit, 39, beyond the first 32, so a stream that kept
        // just 32 bits of the mask would lose it.
        for (int i = 0; i < 40; ++i)
            wide->DeclareVariable(QStringLiteral("p%1").arg(i), 0, i, (i == 2 || i == 39) ? moVar : moNone);
        TdiRoutineInfo *ext = info.DeclareRoutine("Beep", nullptr, false);
        ext->ExternalDll = "user32.dll";
        ext->ExternalName = "MessageBeep";
        TdiVariableInfo *g = info.Globals().Add();
        g->SetVarName("Gloria");
        g->Global = true;
        // The type text must be set before UpdateSystemType, which derives the system type from
        // it.
        g->TypeDecl = "Integer";
        g->UpdateSystemType();
        info.MainRoutine = main;
        info.ScriptClassName = "TForm1";
        // The text mixes line breaks, quotes, non-ASCII letters and an emoji that takes two UTF-16
        // units in a QString, so a narrower text encoding would show up in the comparison.
        info.FormResource = QString::fromUtf8("object Form1: TForm\n  Caption = 'Şirket ağı 😀'\nend");
        info.Behavior = sbForm;
        info.UnitName = "Unit1";
    }
};

TEST_F(ScriptInfoStream, RoundTripsEveryPublishedProperty)
{
    const QByteArray bytes = info.SaveToBytes();
    TdiDirovaInfo loaded(&host);
    loaded.LoadFromBytes(bytes);
    EXPECT_EQ(Describe(loaded), Describe(info));
    // Compares pointers: the main routine must be linked to the loaded table's own routine, not to
    // the one in the table that was saved.
    EXPECT_EQ(loaded.MainRoutine, loaded.RoutineByName(u"Main"));
    EXPECT_EQ(loaded.RoutineByName(u"Compute")->ResultClass(), scripter.Classes.ClassByName(u"TBaseThing"));
    // 39 and 7 belong together, since 39 - 32 = 7: a mask folded onto 32 bits would report
    // argument 7 as by reference.
    EXPECT_TRUE(loaded.RoutineByName(u"Wide")->IsByRefArg(39));
    EXPECT_FALSE(loaded.RoutineByName(u"Wide")->IsByRefArg(7));
    // Saving again must give identical bytes, which also covers anything written that Describe
    // does not print.
    EXPECT_EQ(loaded.SaveToBytes(), bytes);

    // An empty table round-trips too, and absent properties keep their values.
    TdiDirovaInfo empty;
    TdiDirovaInfo target;
    // The empty table's unit name is not written, so loading finds nothing to replace this text
    // with.
    target.UnitName = "Kept";
    target.LoadFromBytes(empty.SaveToBytes());
    EXPECT_EQ(target.UnitName, "Kept");
    EXPECT_EQ(target.Routines().Count(), 0);
}

TEST_F(ScriptInfoStream, WritesPropertiesInOrderAndLeavesEmptyTextsOut)
{
    const QByteArray bytes = info.SaveToBytes();
    const char *order[] = {"Routines", "Globals", "MainRoutineName", "ScriptClassName", "FormResource", "Behavior",
                           "UnitName"};
    // Starting at -1 makes a missing name fail as well: indexOf then returns -1, which is not
    // greater than any earlier position.
    qsizetype last = -1;
    for (const char *name : order) {
        const qsizetype at = bytes.indexOf(QByteArray(name));
        EXPECT_GT(at, last) << name;
        last = at;
    }
    // The routine without a library leaves ExternalDll out: it appears once, for Beep.
    EXPECT_EQ(bytes.count("ExternalDll"), 1);
    // Ordinals and Booleans are written even at their defaults: one per routine.
    EXPECT_EQ(bytes.count("IsFunction"), 4);

    TdiDirovaInfo bare;
    const QByteArray empty = bare.SaveToBytes();
    EXPECT_FALSE(empty.contains("UnitName"));
    EXPECT_FALSE(empty.contains("MainRoutineName"));
    EXPECT_TRUE(empty.contains("Behavior"));
}

TEST_F(ScriptInfoStream, RefusesMalformedInput)
{
    // Every truncation fails cleanly (on a small table holding each kind of value).
    TdiDirovaInfo small(&host);
    TdiRoutineInfo *r = small.DeclareRoutine("R", nullptr, true);
    r->DeclareVariable("v", 1, 0, moVar);
    small.Globals().Add()->SetVarName("g");
    small.MainRoutine = r;
    small.UnitName = "U";
    const QByteArray bytes = small.SaveToBytes();
    // Runs from no bytes at all up to one byte short; the full length is left out because it is
    // valid. Each prefix gets a fresh table, so no partly loaded state carries over.
    for (qsizetype n = 0; n < bytes.size(); ++n) {
        TdiDirovaInfo t;
        EXPECT_THROW(t.LoadFromBytes(bytes.left(n)), EReadError) << n;
    }
    // The lengths are given explicitly because the data holds zero bytes, at which a plain C
    // string would end. The literals are split because a hex escape takes every hex digit after
    // it: \x03 followed directly by Foo would swallow the F.
    struct Case {
        const char *what;
        QByteArray bytes;
    } cases[] = {
        {"signature", QByteArray("XDSI\x01\x00", 6)},
        {"version", QByteArray("VDSI\x02\x00", 6)},
        {"unknown property", QByteArray("VDSI\x01\x03" "Foo\x01\x00\x00\x00\x00\x00", 15)},
        {"wrong kind", QByteArray("VDSI\x01\x08" "UnitName\x01\x00\x00\x00\x00\x00", 20)},
        {"unknown element", QByteArray("VDSI\x01\x08" "Behavior\x05\x06" "sbNone\x00", 23)},
        {"text past the end", QByteArray("VDSI\x01\x08" "UnitName\x02\xff\xff\xff\x7f\x41\x00\x00", 22)},
        {"trailing data", QByteArray("VDSI\x01\x00\x00", 7)},
    };
    for (const Case &c : cases) {
        TdiDirovaInfo t;
        EXPECT_THROW(t.LoadFromBytes(c.bytes), EReadError) << c.what;
    }
}

} // namespace
