// The scripter façade and the script unit's life cycle: construction, the guards while a unit
// runs, the error routes and their events, routine labels and per-unit objects.

#include "TinyGrammar.h"

#include "diErrors.h"
#include "diRttiDefine.h"

#include <gtest/gtest.h>

// A record scripts receive from the host, with an enumeration.
struct TScripterPoint {
    // Gives the struct a static meta-object without making it a QObject, which is what
    // registration by RTTI reads. Its moc output is compiled in through the include at the end.
    Q_GADGET
    Q_PROPERTY(int X MEMBER X)
public:
    // shDark has the value 1, which the record test below uses in its arithmetic.
    enum TShade { shLight, shDark };
    Q_ENUM(TShade)
    int X = 0;
    Q_INVOKABLE int Twice() const { return 2 * X; }
    bool operator==(const TScripterPoint &) const = default;
};

namespace {

// A handler made of a test's lambda.
struct Handler {
    std::function<void(TdiVirtualMachine &)> Body;
    // The result holds a raw pointer to this handler, so the handler must neither move nor be
    // destroyed while a script can still call the routine.
    TGenericProc Proc()
    {
        TGenericProc proc;
        proc.Data = this;
        // A lambda without captures converts to a plain function pointer; the handler comes back
        // through the data argument.
        proc.Code = [](void *data, TdiVirtualMachine *machine) { static_cast<Handler *>(data)->Body(*machine); };
        return proc;
    }
};

class ScripterTest : public ::testing::Test {
protected:
    // Must stay ahead of the reference below, which is bound to the scripter this host owns. Once
    // a test resets host.Scripter, that reference may no longer be used.
    TTinyHost host;
    TdiCustomScripter &scripter = *host.Scripter;

    // Runs source with a host routine During() whose body is during.
    void RunWith(std::function<void(TdiVirtualMachine &)> during, const QString &source = QStringLiteral("During()"))
    {
        m_during.Body = std::move(during);
        // Declared without arguments or a result type; a body can still hand back a value through
        // ReturnOutputArg.
        scripter.DefineMethod(QStringLiteral("During"), 0, tkNone, nullptr, m_during.Proc());
        host.Run(source);
    }
    // A member rather than a local of RunWith, because the routine stays registered after RunWith
    // returns and a later Execute calls it again.
    Handler m_during;
};

TEST_F(ScripterTest, ANewScripterHasOneCurrentUnitAndTheBooleanConstants)
{
    TdiCustomScripter fresh(TTinyScript::ScriptClass());
    EXPECT_EQ(fresh.Scripts().Count(), 1);
    EXPECT_EQ(fresh.CurrentScript(), fresh.Scripts().Items(0));
    // Shows that the first unit is made from the script class passed to the constructor, not from
    // a general base class.
    EXPECT_NE(dynamic_cast<TTinyScript *>(fresh.CurrentScript()), nullptr);
    EXPECT_EQ(TdiCustomScripter::ProductVersion(), QStringLiteral("8.1"));
    EXPECT_NE(fresh.SystemLibrary(), nullptr);
    TdiClass *component = fresh.ClassByName(u"TComponent");
    ASSERT_NE(component, nullptr);
    TdiMethod *create = component->ClassMethodByName(u"Create");
    ASSERT_NE(create, nullptr);
    EXPECT_EQ(create->ArgCount(), 1);
    host.Run(QStringLiteral("Print(True); Print(False)"));
    EXPECT_EQ(host.Printed, (QStringList{QStringLiteral("True"), QStringLiteral("False")}));
}

TEST_F(ScripterTest, ASourceChangeWhileRunningIsRolledBackAndRefused)
{
    QString message;
    const QString source = QStringLiteral("During(); Print(1)");
    RunWith(
        [&](TdiVirtualMachine &) {
            // Caught inside the handler so that the script goes on: the 1 printed afterwards shows
            // that the old program kept running.
            try {
                scripter.SetSourceCode(QStringLiteral("Print(2)"));
            } catch (const EdiDirovaerFatal &e) {
                message = e.Message;
            }
        },
        source);
    EXPECT_EQ(message, QStringLiteral("Cannot change script source code while script is running."));
    // The old text is back; the source reads with a line break added at its end.
    EXPECT_EQ(scripter.SourceCode(), source + u'\n');
    EXPECT_EQ(host.Printed, QStringList{QStringLiteral("1")});
    // After the run the same change is taken and clears the compiled code.
    scripter.SetSourceCode(QStringLiteral("Print(2)"));
    EXPECT_FALSE(scripter.Compiled());
}

TEST_F(ScripterTest, ClearingCompilingAndCompiledAreRefusedWhileRunning)
{
    QStringList messages;
    RunWith([&](TdiVirtualMachine &) {
        // Each lambda has its own type, so std::function is needed to hold them in one array.
        // Every refusal is caught separately, so the next attempt still runs.
        const std::function<void()> attempts[] = {
            [&] { host.Unit().Clear(); },
            [&] { host.Unit().Compile(); },
            [&] { scripter.SetCompiled(false); },
        };
        for (const auto &attempt : attempts) {
            try {
                attempt();
            } catch (const EdiDirovaerFatal &e) {
                messages << e.Message;
            }
        }
    });
    EXPECT_EQ(messages, (QStringList{QStringLiteral("Cannot clear script while script is running."),
                                     QStringLiteral("Cannot compile script while script is running."),
                                     QStringLiteral("Cannot change compiled property while script is running.")}));
    // The refused calls must not have dropped the compiled code on the way to their exceptions.
    EXPECT_TRUE(scripter.Compiled());
}

TEST_F(ScripterTest, RunningChangedFiresOnceWhenTheFirstStartsAndTheLastStops)
{
    QList<bool> states;
    // Stores the state as seen inside the event, so the list shows both how often it fired and
    // that the state had already changed.
    scripter.OnRunningChanged = [&](TObject *) { states << scripter.Running(); };
    TdiDirova *other = scripter.Scripts().Add();
    other->SetSourceText(QStringLiteral("Print(2)"));
    // Runs the other unit while the first is still inside During(), which is why "2" is printed
    // before "1".
    RunWith([&](TdiVirtualMachine &) { scripter.ExecuteSubroutine(QStringLiteral("[%1]#main").arg(scripter.ScriptLabelId(other))); },
            QStringLiteral("During(); Print(1)"));
    // Another unit's run inside During() changes nothing the host sees.
    EXPECT_EQ(states, (QList<bool>{true, false}));
    EXPECT_EQ(host.Printed, (QStringList{QStringLiteral("2"), QStringLiteral("1")}));
}

// An error handler may make an error silent; the failure still reaches the caller.
TEST_F(ScripterTest, SilencedErrorsAreStillFailures)
{
    // The message is passed by reference, so the prefix added here reaches the exception text.
    // Clearing show turns the error into an EAbort, which a caller can tell from an error to be
    // displayed.
    scripter.OnCompileError = [](TObject *, QString &msg, int row, int col, bool &show) {
        msg = QStringLiteral("[%1:%2] ").arg(row).arg(col) + msg;
        show = false;
    };
    scripter.SetSourceCode(QStringLiteral("s := := 1"));
    try {
        scripter.Compile();
        FAIL() << "a silenced compile error passed as success";
    } catch (const EAbort &e) {
        EXPECT_EQ(e.Message, QStringLiteral("[1:6] Unit Main: Syntax error"));
    }
    EXPECT_FALSE(scripter.Compiled());

    scripter.OnCompileError = nullptr;
    scripter.OnRuntimeError = [](TObject *, QString &, int, int, bool &show) { show = false; };
    scripter.SetSourceCode(QStringLiteral("x := 0; x.Add(1, 2)"));
    EXPECT_THROW(scripter.Execute(), EAbort);
    // The failed run must still reset the running state, or later source changes would be refused.
    EXPECT_FALSE(scripter.Running());
}

TEST_F(ScripterTest, RuntimeErrorsOfUnnamedUnitsKeepTheirMessage)
{
    // With an empty unit name the message below carries no "Unit ...:" prefix, unlike the compile
    // error of unit Main above.
    host.Unit().SetUnitName(QString());
    QString seen;
    scripter.OnRuntimeError = [&](TObject *, QString &msg, int, int, bool &) { seen = msg; };
    EXPECT_THROW(host.Run(QStringLiteral("x := 0; x.Add(1, 2)")), EdiDirovaerRuntime);
    EXPECT_EQ(seen, QStringLiteral("Object required to access method: 'Add'.\r\nSource position: 1,9"));
}

// "[n]name" runs name on the unit whose label id is n, which must be one of ours; ids are
// numbers of this scripter, never addresses, and die with their unit.
TEST_F(ScripterTest, RoutineLabelsNameOnlyThisScriptersUnits)
{
    TdiDirova *other = scripter.Scripts().Add();
    other->SetSourceText(QStringLiteral("Print('other')"));
    host.Run(QStringLiteral("Print('main')"));

    const QString id = scripter.ScriptLabelId(other);
    EXPECT_EQ(scripter.ScriptLabelId(other), id); // stable
    EXPECT_NE(scripter.ScriptLabelId(&host.Unit()), id);
    scripter.ExecuteSubroutine(QStringLiteral("[%1]#main").arg(id));
    EXPECT_EQ(host.Printed, (QStringList{QStringLiteral("main"), QStringLiteral("other")}));
    EXPECT_EQ(scripter.CurrentScript(), &host.Unit()); // restored after the call

    // Label 0 is the one number that is not refused: the call returns an empty value and runs
    // nothing. It is also what ScriptLabelId gives for null or for another scripter's unit.
    EXPECT_TRUE(scripter.ExecuteSubroutine(QStringLiteral("[0]#main")).IsEmpty());
    TTinyHost stranger; // a unit of another scripter has no id here
    EXPECT_EQ(scripter.ScriptLabelId(&stranger.Unit()), QStringLiteral("0"));
    EXPECT_EQ(scripter.ScriptLabelId(nullptr), QStringLiteral("0"));
    // The unit's object handle is a number as well, but it does not serve as a label.
    EXPECT_THROW(scripter.ExecuteSubroutine(QStringLiteral("[%1]#main").arg(other->Handle())), EdiDirovaerFatal);
    EXPECT_THROW(scripter.ExecuteSubroutine(QStringLiteral("[12345]#main")), EdiDirovaerFatal);
    // Text that is no number fails in the conversion, before a unit is looked for, hence the
    // different exception type.
    EXPECT_THROW(scripter.ExecuteSubroutine(QStringLiteral("[abc]#main")), EConvertError);

    // A removed unit's id names nothing, and a new unit gets a new id.
    scripter.Scripts().Delete(scripter.Scripts().IndexOf(other));
    EXPECT_THROW(scripter.ExecuteSubroutine(QStringLiteral("[%1]#main").arg(id)), EdiDirovaerFatal);
    EXPECT_NE(scripter.ScriptLabelId(scripter.Scripts().Add()), id);
    // Still the two lines from the start, so none of the calls since then ran a unit.
    EXPECT_EQ(host.Printed.size(), 2);
}

TEST_F(ScripterTest, SavingCodeCompilesTheUnitItSaves)
{
    TdiDirova *other = scripter.Scripts().Add();
    other->SetSourceText(QStringLiteral("Print(1)"));
    // The current unit gets text that cannot compile, so saving the other one would throw if it
    // compiled the current unit instead.
    scripter.SetSourceCode(QStringLiteral("this is no program"));
    EXPECT_NO_THROW(other->SaveCodeToStream());
    EXPECT_TRUE(other->Compiled());
    EXPECT_FALSE(host.Unit().Compiled());
}

TEST_F(ScripterTest, EachUnitHasItsOwnInternalClass)
{
    TdiDirova *other = scripter.Scripts().Add();
    ASSERT_NE(host.Unit().InternalClass(), other->InternalClass());
    EXPECT_TRUE(host.Unit().InternalClass()->Name().startsWith(QStringLiteral("TdiInternalObject")));
    EXPECT_NE(host.Unit().InternalClass()->Name(), other->InternalClass()->Name());
    TTestWidget gadget;
    // The object is published as a property of this unit's internal class, which keeps the name
    // out of the other unit.
    host.Unit().AddObject(QStringLiteral("Gadget"), &gadget);
    EXPECT_NE(host.Unit().InternalClass()->PropertyByName(u"Gadget"), nullptr);
    EXPECT_EQ(other->InternalClass()->PropertyByName(u"Gadget"), nullptr);
    host.Unit().RemoveObject(QStringLiteral("Gadget"));
    EXPECT_EQ(host.Unit().InternalClass()->PropertyByName(u"Gadget"), nullptr);

    // Freeing a unit takes its internal class out of the registry.
    const QString name = other->InternalClass()->Name();
    scripter.Scripts().Delete(scripter.Scripts().IndexOf(other));
    EXPECT_EQ(scripter.ClassByName(name), nullptr);
}

TEST_F(ScripterTest, EventHandlerNamesDropALeadingOn)
{
    // The prefix is matched by letters and ignoring case, not by word: "Online" loses its first
    // two letters and becomes "line", while "Click" has nothing to drop.
    const struct {
        const char *prop;
        const char *name;
    } rows[] = {{"OnClick", "Button1Click"}, {"Click", "Button1Click"}, {"Online", "Button1line"}, {"onenter", "Button1enter"}};
    for (const auto &row : rows)
        EXPECT_EQ(TdiCustomScripter::BuildEventHandlerName(QStringLiteral("Button1"), QString::fromLatin1(row.prop)),
                  QString::fromLatin1(row.name));
}

TEST_F(ScripterTest, RegistrationRefusesTheObsoleteFunctionForm)
{
    try {
        scripter.AddFunction(QStringLiteral("F"), nullptr);
        FAIL();
    } catch (const EdiDefinitionError &e) {
        EXPECT_EQ(e.Message, QStringLiteral("Definition ERROR\r\nUse SetProc instead"));
    }
}

// Records reach scripts as wrappers the scripter owns: a script's Free frees one, the scripter
// frees the rest, each exactly once.
TEST_F(ScripterTest, RecordWrappersBelongToTheScripter)
{
    // The record and its enumeration must be registered before the script compiles, as it uses the
    // members X and Twice and the constant shDark.
    scripter.DefineRecordByRTTI(QMetaType::fromType<TScripterPoint>());
    scripter.AddEnumeration(QMetaEnum::fromType<TScripterPoint::TShade>());
    std::vector<std::int64_t> made;
    RunWith(
        [&](TdiVirtualMachine &m) {
            const Variant point = ScrValueOf(&scripter, QVariant::fromValue(TScripterPoint{5}));
            // Keeps the handle, not the pointer, so that the object can be looked up after it may
            // have been freed.
            made.push_back(VariantToObject(point)->Handle());
            m.ReturnOutputArg(point);
        },
        QStringLiteral("p := During; q := During; p.X := 7 + shDark; Print(p.Twice()); Print(q.X); p.Free()"));
    // p.X becomes 7 + 1 = 8 and Twice gives 16. q still reads 5, because each During() call wraps
    // a record of its own.
    EXPECT_EQ(host.Printed, (QStringList{QStringLiteral("16"), QStringLiteral("5")}));
    ASSERT_EQ(made.size(), 2u);
    EXPECT_EQ(TLiveObjects::Find(made[0]), nullptr);
    EXPECT_NE(TLiveObjects::Find(made[1]), nullptr);
    EXPECT_EQ(scripter.RecordWrappers()->Count(), 1);
    // Destroying the scripter must free q's wrapper, the one the script left alive.
    host.Scripter.reset();
    EXPECT_EQ(TLiveObjects::Find(made[1]), nullptr);
}

// Pausing and halting concern every unit's machine; pausing while nothing runs calls no hook.
TEST_F(ScripterTest, PauseAndHaltReachEveryUnit)
{
    // Together with the unit the scripter starts with, these make the three flags compared below.
    scripter.Scripts().Add();
    scripter.Scripts().Add();
    int hooks = 0;
    scripter.OnSingleDebugHook = [&](TObject *) { ++hooks; };
    auto paused = [&] {
        QList<bool> flags;
        for (int i = 0; i < scripter.Scripts().Count(); ++i)
            flags << scripter.Scripts().Items(i)->VirtualMachine()->Paused();
        return flags;
    };
    scripter.SetPaused(true);
    EXPECT_EQ(paused(), (QList<bool>{true, true, true}));
    EXPECT_EQ(hooks, 0);
    scripter.Halt(); // a halt ends every pause
    EXPECT_EQ(paused(), (QList<bool>{false, false, false}));
}

TEST_F(ScripterTest, HaltStopsTheRunAfterTheHandlerReturns)
{
    // The halt takes effect once the handler is back: Print(1) has run by then, and Print(2) is
    // not reached.
    RunWith([&](TdiVirtualMachine &) { scripter.Halt(); }, QStringLiteral("Print(1); During(); Print(2)"));
    EXPECT_EQ(host.Printed, QStringList{QStringLiteral("1")});
    // The same source runs again and During() halts it again, so this run adds one more "1" and no
    // "2".
    scripter.Execute(); // the next run starts normally
    EXPECT_EQ(host.Printed, (QStringList{QStringLiteral("1"), QStringLiteral("1")}));
}

} // namespace

#include "ScripterTest.moc"
