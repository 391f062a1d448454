// Events of host objects handled by compiled Mirovan scripts: a script names a routine in an
// event property, the host fires the event, the routine runs; reading the property back, the
// set and unset modes, labels of foreign units, and the scripter's end.

#include "Languages.MRV.h"
#include "diErrors.h"
#include "diEvents.h"
#include "diScripter.h"
#include "diVirtualMachine.h"
#include "diVirtualMachines.h"

#include <System.Classes.h>
#include <System.Method.h>

#include <QStringList>
#include <gtest/gtest.h>

// A button with a click event and a close query (a var argument).
class TScriptButton : public TComponent {
    Q_OBJECT
    Q_PROPERTY(TNotifyEvent OnClick MEMBER OnClick)
    Q_PROPERTY(TCloseQueryEvent OnCloseQuery MEMBER OnCloseQuery)
public:
    using TComponent::TComponent;
    TNotifyEvent OnClick;
    TCloseQueryEvent OnCloseQuery;
    Q_INVOKABLE void Click() { if (OnClick.Assigned()) OnClick(this); }
};

namespace {

QStringList *g_log = nullptr; // what scripts show and host handlers do, in order

class TLoggingMachine : public TBaseScripterMachine {
public:
    using TBaseScripterMachine::TBaseScripterMachine;
    void ShowMessageHook(const QString &msg) override
    {
        if (g_log)
            *g_log << msg;
    }
};

// The handler the host put into the event before any script.
struct THostClick {
    void Click(TObject *) { *g_log << QStringLiteral("host"); }
    TNotifyEvent Event() { return TNotifyEvent::Bind<&THostClick::Click>(this); }
};

const char *const kRoutines =
    "void Button1Click(Sender) { if (Sender == Button1) ShowMessage('click'); else ShowMessage('stranger'); }\n"
    "void Other(Sender) { ShowMessage('other'); }\n"
    "void Button1CloseQuery(Sender; var CanClose) { CanClose = false; }\n";

// A scripter of one Mirovan unit "Main" that knows Button1.
class EventsTest : public ::testing::Test {
protected:
    EventsTest()
    {
        g_log = &Log;
        TdiCustomScripter::SetDefaultMachineClass(MachineClassOf<TLoggingMachine>);
        Scripter = std::make_unique<TdiCustomScripter>(TdiMRVScript::ScriptClass());
        Scripter->CurrentScript()->SetUnitName(QStringLiteral("Main"));
        Scripter->DefineClass(&TScriptButton::staticMetaObject);
        Button.SetName(QStringLiteral("Button1"));
        Scripter->AddObject(QStringLiteral("Button1"), &Button);
    }
    ~EventsTest() override { g_log = nullptr; }

    // Compiles the routines with main as the main block and runs it.
    void Run(const QString &main)
    {
        Scripter->SetSourceCode(QString::fromLatin1(kRoutines) + QStringLiteral("{\n") + main + QStringLiteral("\n}\n"));
        Scripter->Compile();
        Scripter->Execute();
    }
    QString Label(const QString &routine) const
    {
        return QStringLiteral("[%1]%2").arg(Scripter->ScriptLabelId(Scripter->CurrentScript()), routine);
    }
    // Clicks the button and answers what ran.
    QStringList Click()
    {
        Log.clear();
        Button.Click();
        return Log;
    }

    QStringList Log;
    TScriptButton Button;
    std::unique_ptr<TdiCustomScripter> Scripter;
};

TEST_F(EventsTest, AScriptBindsARoutineThatRunsWhenTheEventFiresAndReadsBackByName)
{
    Run(QStringLiteral("Button1.OnClick = 'Button1Click'; ShowMessage(Button1.OnClick);"));
    EXPECT_EQ(Log, QStringList{QStringLiteral("[1]Button1Click")}); // the unit's id here, no address
    EXPECT_EQ(Click(), QStringList{QStringLiteral("click")});        // the sender is the button
    EXPECT_EQ(Scripter->EventBroker().GetAssignedRoutineName(&Button, QStringLiteral("OnClick"), Scripter.get()),
              QStringLiteral("Button1Click"));

    // A var argument comes back from the routine.
    Run(QStringLiteral("Button1.OnCloseQuery = 'Button1CloseQuery';"));
    bool canClose = true;
    Button.OnCloseQuery(&Button, canClose);
    EXPECT_FALSE(canClose);

    // A host handler reads as neither a routine nor an address.
    THostClick host;
    Button.OnClick = host.Event();
    Log.clear();
    Run(QStringLiteral("ShowMessage(Button1.OnClick);"));
    EXPECT_EQ(Log, QStringList{QStringLiteral("@host")});
}

// Through the extended definition too; an event the script itself fires runs the routine in
// the middle of the main block, which then goes on.
TEST_F(EventsTest, AnEventFiredByTheRunningScriptRunsItsRoutineInBetween)
{
    Scripter->DefineClassByRTTI(&TScriptButton::staticMetaObject, QString(), kDefaultVisibilityFilter, false, roOverwrite);
    Run(QStringLiteral("Button1.OnClick = 'Button1Click'; ShowMessage(Button1.OnClick); Button1.Click(); ShowMessage('after');"));
    EXPECT_EQ(Log, (QStringList{"[1]Button1Click", "click", "after"}));
}

TEST_F(EventsTest, TheSetModePlacesTheRoutineBeforeOrAfterTheEarlierHandler)
{
    struct Case {
        TEventSetMode Mode;
        QStringList Ran;
    };
    const Case cases[] = {
        {esReplaceEvent, {"click"}},
        {esAddEventOnTop, {"click", "host"}},
        {esAddEventOnBottom, {"host", "click"}},
    };
    THostClick host;
    for (const Case &k : cases) {
        Button.OnClick = host.Event();
        Scripter->SetEventSetMode(k.Mode);
        Run(QStringLiteral("Button1.OnClick = 'Button1Click';"));
        EXPECT_EQ(Click(), k.Ran) << int(k.Mode);
        Scripter->EventBroker().UnsetAllEvents();
    }
}

TEST_F(EventsTest, UnsettingTheOlderBindingKeepsTheNewerChainedToTheFirstHandler)
{
    THostClick host;
    Button.OnClick = host.Event();
    Scripter->SetEventSetMode(esAddEventOnTop);
    Run(QStringLiteral("Button1.OnClick = 'Other'; Button1.OnClick = 'Button1Click';"));
    EXPECT_EQ(Click(), (QStringList{"click", "other", "host"}));

    EXPECT_TRUE(Scripter->EventBroker().UnsetEvent(&Button, QStringLiteral("OnClick"), Label(QStringLiteral("Other")),
                                                   Scripter.get()));
    EXPECT_EQ(Click(), (QStringList{"click", "host"}));
    EXPECT_TRUE(Scripter->EventBroker().UnsetEvent(&Button, QStringLiteral("OnClick"), QString(), Scripter.get()));
    EXPECT_TRUE(Button.OnClick == host.Event());
}

// Assigning '' or 0 clears the event as the unset mode says; nothing runs a main block.
TEST_F(EventsTest, ClearingFollowsTheUnsetMode)
{
    struct Case {
        TEventUnsetMode Mode;
        const char *Clear;
        QStringList Ran;
    };
    const Case cases[] = {
        {euReplaceNil, "''", {}},
        {euReplaceNil, "0", {}},
        {euOriginalEvent, "0", {"host"}},
        {euOriginalEvent, "''", {"host"}},
        {euClearEvent, "0", {}},
        {euPreviousEvent, "''", {"other", "host"}},
    };
    THostClick host;
    for (const Case &k : cases) {
        Button.OnClick = host.Event();
        Scripter->SetEventSetMode(esAddEventOnTop);
        Scripter->SetEventUnsetMode(k.Mode);
        Run(QStringLiteral("Button1.OnClick = 'Other'; Button1.OnClick = 'Button1Click'; Button1.OnClick = %1;")
                .arg(QString::fromLatin1(k.Clear)));
        EXPECT_EQ(Click(), k.Ran) << int(k.Mode) << k.Clear;
        if (k.Ran.isEmpty()) {
            EXPECT_FALSE(Button.OnClick.Assigned()) << int(k.Mode);
        }
        Scripter->EventBroker().UnsetAllEvents();
    }
}

TEST_F(EventsTest, ALabelOfAUnitThatIsNotOursIsRefused)
{
    for (const QString &label : {QStringLiteral("[999]Other"), QStringLiteral("[%1]Other").arg(Scripter->CurrentScript()->Handle())}) {
        Scripter->SetSourceCode(QString::fromLatin1(kRoutines) + QStringLiteral("{ Button1.OnClick = '%1'; }").arg(label));
        Scripter->Compile();
        EXPECT_THROW(Scripter->Execute(), Exception) << label.toStdString();
        EXPECT_FALSE(Button.OnClick.Assigned());
    }
    // Our own id is fine.
    Run(QStringLiteral("Button1.OnClick = '%1';").arg(Label(QStringLiteral("Other"))));
    EXPECT_EQ(Click(), QStringList{QStringLiteral("other")});
}

TEST_F(EventsTest, EventsAreGivenBackWhenTheScripterOrTheUnitGoes)
{
    THostClick host;
    Button.OnClick = host.Event();
    auto *freed = new TScriptButton;
    Scripter->AddObject(QStringLiteral("Button2"), freed);
    Run(QStringLiteral("Button1.OnClick = 'Button1Click'; Button2.OnClick = 'Other';"));
    TObject::Free(freed); // its dispatcher forgets it
    Scripter.reset();
    EXPECT_TRUE(Button.OnClick == host.Event());

    // A unit that leaves its scripter takes its bindings along.
    Scripter = std::make_unique<TdiCustomScripter>(TdiMRVScript::ScriptClass());
    Scripter->DefineClass(&TScriptButton::staticMetaObject);
    Scripter->AddObject(QStringLiteral("Button1"), &Button);
    TdiDirova *unit = Scripter->Scripts().Add();
    Scripter->SetCurrentScript(unit);
    Run(QStringLiteral("Button1.OnClick = 'Button1Click';"));
    Scripter->SetCurrentScript(Scripter->Scripts().Items(0));
    Scripter->Scripts().Delete(Scripter->Scripts().IndexOf(unit));
    EXPECT_TRUE(Button.OnClick == host.Event());
    EXPECT_EQ(Scripter->EventBroker().DispatcherCount(), 0);
}

// "Create" of a registered component class makes one with its owner; its events bind like any.
TEST_F(EventsTest, ComponentsMadeOrAddedByTheHostTakeRoutines)
{
    RegisterClass<TScriptButton>();
    auto *inner = new TScriptButton(&Button);
    inner->SetName(QStringLiteral("Inner"));
    Scripter->AddComponents(&Button);
    Run(QStringLiteral("b = TScriptButton.Create(Button1); b.Name = 'Made'; b.OnClick = 'Other'; Inner.OnClick = 'Other';"));
    auto *made = dynamic_cast<TScriptButton *>(Button.FindComponent(QStringLiteral("Made")));
    ASSERT_NE(made, nullptr);
    Log.clear();
    made->Click();
    inner->Click();
    EXPECT_EQ(Log, (QStringList{"other", "other"}));

    Scripter->SetSourceCode(QStringLiteral("{ b = TComponent.Create(Button1); }"));
    try {
        Scripter->Execute();
        FAIL() << "made a component of a class without a factory";
    } catch (const Exception &e) {
        EXPECT_TRUE(e.Message.contains(QStringLiteral("Class TComponent has no constructor that scripts can call")))
            << e.Message.toStdString();
    }
}

TEST_F(EventsTest, WithoutEventSupportEventsAreNotPublished)
{
    TdiCustomScripter plain(TdiMRVScript::ScriptClass());
    plain.SetEventSupport(false);
    plain.DefineClass(&TScriptButton::staticMetaObject);
    plain.AddObject(QStringLiteral("Button1"), &Button);
    plain.SetSourceCode(QStringLiteral("{ Button1.OnClick = 'Other'; }"));
    EXPECT_THROW(plain.Compile(), EdiCompileError);
    EXPECT_FALSE(Button.OnClick.Assigned());
}

} // namespace

#include "ScriptEventsTest.moc"
