// Symbol tables: declarations, stack indexes, system types, live values and the encoding the
// compiled image carries.

#include "RegistryTestSupport.h"

#include "diErrors.h"
#include "diScriptInfo.h"

#include <gtest/gtest.h>

#include <deque>

namespace {

// The script unit as the symbol table sees it, with a hand-set machine state.
class FakeScript : public TdiScriptInfoHost {
public:
    TdiClasses *Classes = nullptr;
    bool Machine = false;
    // Counts the requests, not the initialisations: the test reads it to see how often the table
    // asked.
    int GlobalInits = 0;
    // Null means that the machine is running no routine.
    pSimplifiedCode Running = nullptr;
    // Slot of the running routine's first local; its arguments lie just below.
    int Base = 0;
    // Not resized by the tests, so the address of a slot held by a by-reference Variant stays
    // valid.
    std::vector<Variant> Stack = std::vector<Variant>(32);
    QStringList CompileErrors;

    TdiClasses *ScripterClasses() const override { return Classes; }
    void ReportCompileError(const QString &message) override
    {
        // Recorded before the throw, so a test can still check the text after the exception has
        // been caught.
        CompileErrors << message;
        throw EdiCompileError(message);
    }
    bool HasMachine() const override { return Machine; }
    void EnsureGlobalsInitialized() override
    {
        // The increment comes after the comparison, so the first request alone writes slot 1;
        // later ones just raise the counter and leave the value as it is.
        if (GlobalInits++ == 0)
            Stack[1] = Variant(QStringLiteral("initialised"));
    }
    pSimplifiedCode RunningRoutineEntry() const override { return Running; }
    int StackBase() const override { return Base; }
    Variant *StackSlot(int index) override
    {
        // An index outside the stack gives null rather than a reference past the end.
        return index >= 0 && index < int(Stack.size()) ? &Stack[std::size_t(index)] : nullptr;
    }
};

struct ScriptInfo : ::testing::Test {
    FakeScripter scripter;
    FakeScript script;
    TdiDirovaInfo info{&script};
    // A deque keeps its elements in place when it grows at the end. The table and FakeScript hold
    // pointers to these instructions, which a growing vector would leave dangling.
    std::deque<TSimplifiedCode> code;

    ScriptInfo() { script.Classes = &scripter.Classes; }

    pSimplifiedCode Prepare(const QString &name)
    {
        TSimplifiedCode &c = code.emplace_back();
        c.OpCode = inPrepare;
        // The name on the entry instruction is what tells the table which routine is running, so
        // the tests choose the running routine through this text.
        c.vString = name;
        return &c;
    }

    // Routine Foo(a, var b) with locals x, y.
    TdiRoutineInfo *Foo()
    {
        TdiRoutineInfo *r = info.DeclareRoutine("Foo", Prepare("Foo"), true);
        // The numbers are the source position and the argument position, with -1 for a local.
        // Declaring a and b also raises ArgCount to 2 and sets bit 1 of the by-reference mask for
        // b.
        r->DeclareVariable("a", 10, 0, moNone);
        r->DeclareVariable("b", 13, 1, moVar);
        r->DeclareVariable("x", 20, -1, moNone);
        r->DeclareVariable("y", 23, -1, moNone);
        return r;
    }
};

TEST_F(ScriptInfo, ArgumentsSitBelowTheFrameAndLocalsAboveIt)
{
    TdiRoutineInfo *r = Foo();
    EXPECT_EQ(r->ArgCount, 2);
    EXPECT_EQ(r->ByRefArgMask.LowBits(), 2u);
    EXPECT_EQ(r->LocalVarCount(), 2);
    EXPECT_FALSE(r->IsByRefArg(0));
    EXPECT_TRUE(r->IsByRefArg(1));
    const char *names[] = {"a", "b", "x", "y"};
    // The index is the position in the list minus ArgCount: a is 0 - 2 = -2, b is 1 - 2 = -1, x is
    // 2 - 2 = 0 and y is 3 - 2 = 1.
    const int indexes[] = {-2, -1, 0, 1};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(r->VariableByName(QString::fromLatin1(names[i]))->VarIndex(), indexes[i]) << names[i];

    // Two variables of one name: the later one is found.
    TdiVariableInfo *second = r->DeclareVariable("X", 30, -1, moNone);
    EXPECT_EQ(r->VariableByName(u"x"), second);
    EXPECT_EQ(r->Variables().IndexOf(u"nothing"), -1);

    // Globals take their position; a globals-table variable that is not Global counts against
    // the main routine.
    TdiRoutineInfo *main = info.DeclareRoutine("Main", Prepare("Main"), false);
    // Gives Main one argument, so that the subtraction for the non-global variable below has a
    // visible effect.
    main->DeclareVariable("input", 0, 0, moNone);
    info.MainRoutine = main;
    TdiVariableInfo *g0 = info.Globals().Add();
    g0->Global = true;
    TdiVariableInfo *g1 = info.Globals().Add();
    g1->Global = true;
    TdiVariableInfo *notGlobal = info.Globals().Add();
    EXPECT_EQ(g0->VarIndex(), 0);
    EXPECT_EQ(g1->VarIndex(), 1);
    EXPECT_EQ(notGlobal->VarIndex(), 1); // position 2 minus one argument
    EXPECT_EQ(notGlobal->Routine(), main);
    EXPECT_EQ(notGlobal->ScriptInfo(), &info);
    EXPECT_EQ(r->VariableByName(u"a")->ScriptInfo(), &info);
}

TEST_F(ScriptInfo, ByReferenceArgumentsBeyondThirtyTwoKeepTheirOwnBit)
{
    TdiRoutineInfo *r = info.DeclareRoutine("Wide", Prepare("Wide"), false);
    // Only argument 33 is by reference. Since 33 - 32 = 1, a 32-bit mask would mark argument 1
    // instead, which is why argument 1 is checked too.
    for (int i = 0; i < 34; ++i)
        r->DeclareVariable(QStringLiteral("a%1").arg(i), 0, i, i == 33 ? moVar : moNone);
    EXPECT_TRUE(r->IsByRefArg(33));
    EXPECT_FALSE(r->IsByRefArg(1));
    // A position the mask cannot hold is refused rather than folded onto another argument.
    try {
        r->DeclareVariable("far", 0, 300, moVar);
        FAIL() << "expected a ScriptInfo error";
    } catch (const EdiDirovaInfoError &e) {
        EXPECT_TRUE(e.Message.startsWith("ScriptInfo ERROR\r\nArgument 'far' of routine 'Wide'"));
    }
    // The refused declaration must leave the count alone; otherwise the stack index of every
    // variable in the routine would shift.
    EXPECT_EQ(r->ArgCount, 34);
}

TEST_F(ScriptInfo, DeclaredTypesGiveSystemTypes)
{
    // Registered first, because a class name gives a system type only if the registry knows it:
    // TBaseThing gives 7, TUnknown gives -1.
    scripter.Classes.AddClass(&TBaseThing::staticMetaObject);
    struct Case {
        const char *typeDecl;
        int expected;
    } cases[] = {{"Integer", 0},     {"INTEGER", 0},   {"TDateTime", 1112}, {"pchar", 10},   {"PWideChar", 10},
                 {"comp", 1212},     {"string", 17},   {"Boolean", 1},      {"Word", 709},   {"class", 8},
                 {"TBaseThing", 7},  {"TUnknown", -1}, {"", -1}};
    TdiRoutineInfo *r = info.DeclareRoutine("R", nullptr, false);
    for (const Case &c : cases) {
        // Every round adds another variable named v. Duplicate names are accepted, so the test
        // works on the returned pointer instead of looking the name up.
        TdiVariableInfo *v = r->DeclareVariable("v", 0, -1, moNone);
        v->TypeDecl = QString::fromLatin1(c.typeDecl);
        v->SetTypeFromString(v->TypeDecl);
        EXPECT_EQ(v->SystemType, c.expected) << c.typeDecl;
    }
    // An empty declaration with a declared class counts as a class.
    TdiVariableInfo *v = r->DeclareVariable("w", 0, -1, moNone);
    v->DeclaredClass = scripter.Classes.ClassByName(u"TBaseThing");
    v->UpdateSystemType();
    EXPECT_EQ(v->SystemType, 7);
    EXPECT_EQ(v->DeclaredClassName(), "TBaseThing");

    // The class is found ignoring case and reports its registered spelling, while the declared
    // text keeps the spelling it was given.
    r->SetResultTypeDecl("tbasething");
    EXPECT_EQ(r->ResultClassName(), "TBaseThing");
    // An unknown class name clears the resolved class but leaves the declared type text untouched.
    r->SetResultClassName("Nothing");
    EXPECT_EQ(r->ResultClass(), nullptr);
    EXPECT_EQ(r->ResultTypeDecl(), "tbasething");
}

TEST_F(ScriptInfo, MainRoutineNameResolvesAgainstTheRoutines)
{
    Foo();
    // The lookup ignores case, and the name read back is the routine's own spelling, because the
    // table holds the routine and not the text.
    info.SetMainRoutineName("FOO");
    ASSERT_NE(info.MainRoutine, nullptr);
    EXPECT_EQ(info.MainRoutineName(), "Foo");
    // An unknown name resets the main routine to null instead of keeping the previous one.
    info.SetMainRoutineName("Bar");
    EXPECT_EQ(info.MainRoutine, nullptr);
    EXPECT_EQ(info.MainRoutineName(), "");

    QStringList names;
    info.DeclareRoutine("#1Foo", nullptr, false);
    info.Routines().GetNames(names);
    EXPECT_EQ(names, QStringList({"Foo", "#1Foo"}));
    EXPECT_TRUE(info.RoutineByName(u"#1foo")->Internal());
    EXPECT_EQ(info.Routines().IndexOf(u"foo"), 0);
}

TEST_F(ScriptInfo, LocalValuesAreReadableOnlyWhileTheirRoutineRuns)
{
    TdiRoutineInfo *r = Foo();
    TdiVariableInfo *x = r->VariableByName(u"x");
    TdiVariableInfo *b = r->VariableByName(u"b");
    const QString idle = "ScriptInfo ERROR\r\nVariable 'x' is only available while routine 'Foo' is running";

    // Turns the outcome into text for one comparison. A missing exception shows up as "no error",
    // and an exception of another type passes through and fails the test.
    auto messageOf = [](auto &&action) -> QString {
        try {
            action();
        } catch (const EdiDirovaInfoError &e) {
            return e.Message;
        }
        return "no error";
    };

    // No machine, and a machine that runs nothing.
    EXPECT_EQ(messageOf([&] { (void)x->Value(); }), idle);
    // With a machine but no running entry, the error is the same as with no machine.
    script.Machine = true;
    EXPECT_EQ(messageOf([&] { (void)x->Value(); }), idle);
    EXPECT_EQ(messageOf([&] { x->SetValue(Variant(1)); }), idle);

    // Another routine runs.
    script.Running = Prepare("Other");
    EXPECT_EQ(messageOf([&] { (void)x->Value(); }),
              "ScriptInfo ERROR\r\nVariable 'x' of routine 'Foo' is not available during execution of routine 'Other'");
    EXPECT_EQ(messageOf([&] { x->SetValue(Variant(1)); }),
              "ScriptInfo ERROR\r\nVariable 'x' is not available during execution of routine 'Foo'");

    // Its own routine runs (the name compares ignoring case): slots around the frame base.
    script.Running = Prepare("FOO");
    // With the base at 10, x (index 0) lies in slot 10 and b (index -1) in slot 9. Slot 9 refers
    // to slot 5, so reading b gives the text stored there.
    script.Base = 10;
    script.Stack[10] = Variant(7);
    script.Stack[5] = Variant(QStringLiteral("target"));
    script.Stack[9] = Variant::ByRef(&script.Stack[5]); // b passed by reference
    EXPECT_EQ(x->Value().RawInt64(), 7);
    EXPECT_EQ(b->Value().RawText(), "target");
    x->SetValue(Variant(8));
    EXPECT_EQ(script.Stack[10].RawInt64(), 8);
    b->SetValue(Variant(9));
    EXPECT_EQ(script.Stack[9].RawInt64(), 9); // the slot itself is replaced
    EXPECT_EQ(script.Stack[5].RawText(), "target");
}

TEST_F(ScriptInfo, GlobalValuesInitialiseTheMachineFirst)
{
    TdiVariableInfo *g = info.Globals().Add();
    g->SetVarName("g");
    g->Global = true;
    // The second global sits at position 1 and so uses slot 1, the one FakeScript fills on its
    // first request. Reading "initialised" there proves that the request came before the read.
    info.Globals().Add()->Global = true;
    TdiVariableInfo *g1 = info.Globals().At(1);

    EXPECT_TRUE(g1->Value().IsEmpty()); // no machine: unassigned
    g1->SetValue(Variant(5));            // no machine: nothing happens
    EXPECT_EQ(script.GlobalInits, 0);

    script.Machine = true;
    EXPECT_EQ(g1->Value().RawText(), "initialised");
    EXPECT_EQ(g1->Value().RawText(), "initialised");
    // A write asks for initialisation too: two reads and this write make the three requests
    // counted below.
    g->SetValue(Variant(3));
    EXPECT_EQ(script.Stack[0].RawInt64(), 3);
    EXPECT_EQ(script.GlobalInits, 3); // asked every time; the machine runs it once
}

TEST_F(ScriptInfo, AssignCopiesTheDeclarationOnly)
{
    TdiRoutineInfo *r = Foo();
    // Any non-null pointer serves here; it lets the check below show that the prototype is not
    // copied. The private visibilities and the type of a are set for the same reason.
    r->Prototype = r;
    r->Visibility = rvPrivate;
    r->ExternalDll = "lib.so";
    r->SetResultTypeDecl("Integer");
    TdiVariableInfo *a = r->VariableByName(u"a");
    a->TypeDecl = "Integer";
    a->SystemType = 0;
    a->Visibility = vvPrivate;
    a->Global = true;

    TdiDirovaInfo other;
    TdiRoutineInfo *copy = other.Routines().Add();
    copy->Assign(*r);
    EXPECT_EQ(copy->Name(), "Foo");
    EXPECT_EQ(copy->ArgCount, 2);
    EXPECT_EQ(copy->ByRefArgMask, r->ByRefArgMask);
    // Both routines refer to the same instruction; the pointer is copied, not the instruction.
    EXPECT_EQ(copy->DeclarationInstruction, r->DeclarationInstruction);
    EXPECT_EQ(copy->ExternalDll, "lib.so");
    EXPECT_EQ(copy->ResultTypeDecl(), "Integer");
    EXPECT_EQ(copy->Prototype, nullptr);
    EXPECT_EQ(copy->Visibility, rvPublic);
    ASSERT_EQ(copy->Variables().Count(), 4);
    TdiVariableInfo *ac = copy->Variables().At(0);
    EXPECT_EQ(ac->VarName(), "a");
    EXPECT_EQ(ac->DeclarationSourcePos, 10);
    // Name, source position and the Global flag arrive in the copy, while type text, system type
    // and visibility stay at their defaults.
    EXPECT_TRUE(ac->Global);
    EXPECT_TRUE(ac->TypeDecl.isEmpty());
    EXPECT_EQ(ac->SystemType, -1);
    EXPECT_EQ(ac->Visibility, vvPublic);
    // Holds although type text and visibility differ, so those fields take no part in this
    // comparison.
    EXPECT_TRUE(ac->SameDeclaration(*a));
    EXPECT_EQ(copy->Variables().At(1)->Modifier, moVar);
    // The copied variable belongs to the table it was added to, not to the one it came from.
    EXPECT_EQ(ac->ScriptInfo(), &other);
}

TEST_F(ScriptInfo, RoutineEntriesAreRebuiltFromTheInstructions)
{
    TdiRoutineInfo *foo = Foo();
    // Cleared so that the pointer checked below can come only from the rebuild.
    foo->DeclarationInstruction = nullptr;
    // Global code, Main, Foo (named in other case), Bar (unknown so far).
    std::deque<TSimplifiedCode> list(6);
    list[0].OpCode = inGlobalPrepare;
    list[1].OpCode = inPrepare;
    list[1].vString = "Main";
    list[2].OpCode = inRet;
    list[3].OpCode = inPrepare;
    list[3].vString = "FOO";
    list[4].OpCode = inPrepare;
    list[4].vString = "Bar";
    list[5].OpCode = inRet;
    std::vector<TdiRoutineInfo *> routines;
    // Must iterate by reference, since the address of each element is what the table stores; a
    // copy would leave it pointing at a dead loop variable.
    for (TSimplifiedCode &c : list) {
        if (c.OpCode == inPrepare)
            routines.push_back(info.RebuildRoutineEntry(&c));
    }

    EXPECT_EQ(foo->DeclarationInstruction, &list[3]);
    // The existing routine is matched ignoring case and then takes the spelling of the
    // instruction.
    EXPECT_EQ(foo->Name(), "FOO");
    ASSERT_NE(info.RoutineByName(u"main"), nullptr);
    EXPECT_EQ(info.RoutineByName(u"main")->DeclarationInstruction, &list[1]);
    EXPECT_EQ(info.RoutineByName(u"bar")->DeclarationInstruction, &list[4]);
    // Foo was reused and entries were added for Main and Bar, which makes three.
    EXPECT_EQ(info.Routines().Count(), 3);
    // The routine of each entry.
    EXPECT_EQ(routines, (std::vector<TdiRoutineInfo *>{info.RoutineByName(u"main"), foo, info.RoutineByName(u"bar")}));
}

TEST_F(ScriptInfo, ExternalRoutinesAreRefused)
{
    TdiRoutineInfo *r = info.DeclareRoutine("Beep", nullptr, false);
    r->ExternalDll = "kernel32.dll";
    // The refusal goes through the host's ReportCompileError, which records the message and
    // throws, so both the exception and the text can be checked.
    EXPECT_THROW(r->PrepareExternalClass(), EdiCompileError);
    EXPECT_EQ(script.CompileErrors, QStringList({"Dll calls not allowed in this platform."}));
}

TEST_F(ScriptInfo, ClearEmptiesTheTable)
{
    Foo();
    // Points into the routine list, so clearing must reset it along with the list or it would
    // dangle.
    info.MainRoutine = info.RoutineByName(u"Foo");
    info.Globals().Add();
    info.FormResource = "object Form1: TForm end";
    info.ScriptClassName = "TForm1";
    info.Behavior = sbForm;
    info.UnitName = "Unit1";
    EXPECT_TRUE(info.IsForm());
    info.Clear();
    EXPECT_EQ(info.Routines().Count(), 0);
    EXPECT_EQ(info.Globals().Count(), 0);
    EXPECT_EQ(info.MainRoutine, nullptr);
    EXPECT_TRUE(info.FormResource.isEmpty() && info.ScriptClassName.isEmpty() && info.UnitName.isEmpty());
    EXPECT_EQ(info.Behavior, sbNormal);
}

TEST_F(ScriptInfo, LongVariableListsFindTheLastOfANameAsShortOnesDo)
{
    // Above a handful of variables the globals are looked up through an index.
    for (int count : {5, 60}) {
        TdiVariablesInfo &globals = info.Globals();
        globals.Clear();
        for (int i = 0; i < count; ++i) {
            TdiVariableInfo *v = globals.Add();
            // With 5 variables the names are v0 v1 v2 v3 v0, so the last v3 is at 3. With 60 the
            // last position is 59, and 59 % 4 = 3 makes it v3 again.
            v->SetVarName(QStringLiteral("v%1").arg(i % 4)); // v0..v3 repeat
            v->Global = true;
        }
        const int lastV3 = count == 5 ? 3 : 59;
        EXPECT_EQ(globals.IndexOf(u"V3"), lastV3) << count;
        EXPECT_EQ(globals.IndexOf(u"nothing"), -1);
        // Renaming the last v1 moves the answer to the one before it; new variables are found.
        const int lastV1 = globals.IndexOf(u"v1");
        // Renamed after lookups have already run, so an index built by them must notice the
        // change. With 60 variables the answer moves from 57 to 53; with 5 the sole v1 was at 1,
        // and nothing is left.
        globals.At(lastV1)->SetVarName("renamed");
        EXPECT_EQ(globals.IndexOf(u"v1"), lastV1 >= 4 ? lastV1 - 4 : -1) << count;
        EXPECT_EQ(globals.IndexOf(u"RENAMED"), lastV1);
        TdiVariableInfo *added = globals.Add();
        added->SetVarName("v1");
        added->Global = true;
        EXPECT_EQ(globals.FindByName(u"v1"), added);
        // The new variable follows count existing ones, so its zero-based position equals count.
        EXPECT_EQ(added->VarIndex(), count);
    }
}

} // namespace
