// The event broker: script routines bound to host events, chaining, removal, and event
// properties as scripts read and write them.

#include "RttiTestSupport.h"

#include "diErrors.h"
#include "diEvents.h"

#include <gtest/gtest.h>

namespace {

// A scripter stand-in: it logs the routines it runs and answers the registry's questions; event
// properties written by scripts go to its broker, as the real scripter's do.
class TEventHost : public TRttiHost, public IdiEventScripter {
public:
    // The adapters must be registered before the first binding, because SetEvent refuses an event
    // whose type has none.
    TEventHost() : Broker(std::make_unique<TdiDirovaerEventBroker>(this)) { RegisterStandardEventAdapters(); }

    // The host owns its broker, so a test destroys a broker by letting its TEventHost go out of
    // scope.
    std::unique_ptr<TdiDirovaerEventBroker> Broker;
    // Borrowed and optional. Pointing several hosts and a THostHandler at one list shows the order
    // in which they run; the list must outlive them.
    QStringList *Log = nullptr;
    QStringList OwnLog;

    QStringList &Out() { return Log ? *Log : OwnLog; }

    TdiDirova *CurrentEventScript() const override { return nullptr; }
    // The fixed id is what appears as "[1]" in front of routine names in the logs and in values
    // read back.
    QString ScriptLabelId(TdiDirova *) const override { return QStringLiteral("1"); }
    // Stands in for running a script. It logs the label with the argument count, such as
    // "[1]Go/1", and plays two routines that change their arguments. Labels are compared by their
    // ending because they arrive with the script id in front.
    Variant ExecuteEventRoutine(const QString &label, const std::vector<TVarRec> &args) override
    {
        Out() << QStringLiteral("%1/%2").arg(label).arg(args.size());
        // args[0] is the sender and args[1] the var parameter. Writing through VVariant changes
        // the variant the broker passed, which is how the value gets back to the event's caller.
        if (label.endsWith(QStringLiteral("Refuse")) && args.size() == 2 && args[1].VVariant)
            *args[1].VVariant = Variant(false);
        if (label.endsWith(QStringLiteral("EatKey")) && args.size() == 4) {
            // The arguments are logged before two of them are overwritten, so the log shows what
            // the event passed in.
            Out() << VariantToText(*args[1].VVariant) + VariantToText(*args[2].VVariant) + VariantToText(*args[3].VVariant);
            *args[1].VVariant = Variant(0);
            *args[2].VVariant = Variant(QStringLiteral("z"));
        }
        return Variant();
    }
    bool TranslateMethodGetter(TdiVirtualMachine *, TObject *instance, const QMetaProperty &prop, Variant &value) override
    {
        // The registry hands over a TObject and the broker wants a QObject. The two are separate
        // bases of a host object, so only a dynamic_cast gets from one to the other.
        Broker->TranslateMethodGetter(dynamic_cast<QObject *>(instance), prop, value);
        return true;
    }
    bool TranslateMethodSetter(TdiVirtualMachine *, TObject *instance, const QMetaProperty &prop, const Variant &value) override
    {
        Broker->TranslateMethodSetter(dynamic_cast<QObject *>(instance), prop, value);
        return true;
    }
};

// A host handler that logs "host".
struct THostHandler {
    QStringList *Log;
    void Click(TObject *) { *Log << QStringLiteral("host"); }
    // The event stores the address of this handler, so the handler must live as long as an event
    // may call it. Two events made from the same handler compare equal, which the tests use to see
    // that it was given back.
    TNotifyEvent Event() { return TNotifyEvent::Bind<&THostHandler::Click>(this); }
};

// Gives the message of the error that run raises. The fixed text for no error makes a missing
// failure show up as a mismatch; exceptions outside the Exception family pass through.
QString FatalOf(const std::function<void()> &run)
{
    try {
        run();
    } catch (const Exception &e) {
        return e.Message;
    }
    return QStringLiteral("(no error)");
}

// The script statements "Button1.OnClick := <value>" and "x := Button1.OnClick".
void ScriptWrite(TdiClass *c, TObject *button, const QString &push)
{
    // push is the instruction text that supplies the assigned value, so the setter is called with
    // one argument. The write thus takes the path through TranslateMethodSetter, and the broker's
    // modes apply.
    TMemberCall(c->PropertyByName(u"OnClick")->Setter).Call(button, QStringLiteral("OnClick"), false, 1, push);
}

Variant ScriptRead(TdiClass *c, TObject *button)
{
    // Reading takes no arguments and comes back through TranslateMethodGetter.
    return TMemberCall(c->PropertyByName(u"OnClick")->Getter).Call(button, QStringLiteral("OnClick"), false, 0);
}

} // namespace

TEST(EventBrokerTest, ScriptBindsAFiresItAndReadsTheRoutineBack)
{
    TEventHost host;
    TTestButton button;
    TdiClass *c = host.Classes.AddClass(&TTestButton::staticMetaObject);

    ScriptWrite(c, &button, QStringLiteral(" PushString s=Button1Click\n"));
    button.OnClick(&button);
    // The click passes just its sender, hence the count of 1.
    EXPECT_EQ(host.OwnLog, QStringList{QStringLiteral("[1]Button1Click/1")});
    EXPECT_EQ(VariantToText(ScriptRead(c, &button)), QStringLiteral("[1]Button1Click"));
    // The lookup ignores the letter case of the event name and returns the routine without its
    // script id, unlike the value a script reads.
    EXPECT_EQ(host.Broker->GetAssignedRoutineName(&button, QStringLiteral("onclick"), &host), QStringLiteral("Button1Click"));

    // A host handler reads without its address; no handler reads as the empty text.
    QStringList log;
    THostHandler handler{&log};
    TTestButton other;
    other.OnClick = handler.Event();
    EXPECT_EQ(VariantToText(ScriptRead(c, &other)), QStringLiteral("@host"));
    other.OnClick = TNotifyEvent();
    EXPECT_EQ(VariantToText(ScriptRead(c, &other)), QString());

    // A var argument comes back from the routine.
    host.Broker->SetEvent(&button, QStringLiteral("OnCloseQuery"), QStringLiteral("Refuse"), &host, epReplaceCall);
    bool canClose = true;
    // The adapter copies the routine's False back into canClose after the call.
    button.OnCloseQuery(&button, canClose);
    EXPECT_FALSE(canClose);

    // Every argument reaches the routine; reference arguments come back.
    host.OwnLog.clear();
    host.Broker->SetEvent(&button, QStringLiteral("OnKeyDown"), QStringLiteral("EatKey"), &host, epReplaceCall);
    Word key = 13;
    QChar ch = u'a';
    button.OnKeyDown(&button, key, ch, TShiftState{TShiftStateItem(0)});
    // "13a1" is key 13, the character a and the shift state, whose item 0 reads as the mask 1.
    // EatKey then sets the first two to 0 and z, checked below.
    EXPECT_EQ(host.OwnLog, (QStringList{"[1]EatKey/4", "13a1"}));
    EXPECT_EQ(key, 0);
    EXPECT_EQ(ch, QChar(u'z'));
}

TEST(EventBrokerTest, PlacementOrdersTheRoutineAndThePreviousHandler)
{
    struct Case {
        TEventSetMode Mode;
        QStringList Expected;
    };
    const Case cases[] = {
        {esReplaceEvent, {"[1]Go/1"}},
        {esAddEventOnTop, {"[1]Go/1", "host"}},
        {esAddEventOnBottom, {"host", "[1]Go/1"}},
    };
    for (const Case &k : cases) {
        QStringList log;
        TEventHost host;
        host.Log = &log;
        THostHandler handler{&log};
        // Declared after the host, the button is destroyed before it, so the broker goes with a
        // binding whose instance no longer exists.
        TTestButton button;
        button.OnClick = handler.Event();
        // The mode takes effect when a binding is made, so it has to be set before the script
        // writes the event.
        host.Broker->EventSetMode = k.Mode;
        ScriptWrite(host.Classes.AddClass(&TTestButton::staticMetaObject), &button, QStringLiteral(" PushString s=Go\n"));
        button.OnClick(&button);
        EXPECT_EQ(log, k.Expected) << int(k.Mode);
    }
}

TEST(EventBrokerTest, UnsettingTheOlderBindingKeepsTheNewerChainedToTheFirstHandler)
{
    QStringList log;
    TEventHost host;
    host.Log = &log;
    THostHandler handler{&log};
    TTestButton button;
    button.OnClick = handler.Event();
    // Both bindings go on top, so a click would now run Newer, then Older, then the host handler.
    host.Broker->SetEvent(&button, QStringLiteral("OnClick"), QStringLiteral("Older"), &host, epTopCall);
    host.Broker->SetEvent(&button, QStringLiteral("OnClick"), QStringLiteral("Newer"), &host, epTopCall);

    // Older sits in the middle of the chain and cannot be removed by just resetting the event;
    // Newer has to be linked to the host handler instead. The name matches with its script id and
    // in any letter case.
    EXPECT_TRUE(host.Broker->UnsetEvent(&button, QStringLiteral("OnClick"), QStringLiteral("[1]older"), &host));
    button.OnClick(&button);
    EXPECT_EQ(log, (QStringList{"[1]Newer/1", "host"}));
    EXPECT_EQ(host.Broker->DispatcherCount(), 1);

    EXPECT_TRUE(host.Broker->UnsetEvent(&button, QStringLiteral("OnClick"), QStringLiteral("[1]Newer"), &host));
    // With the last binding gone the event holds the very handler it had at the start, not a
    // dispatcher that forwards to it.
    EXPECT_TRUE(button.OnClick == handler.Event());
    // Nothing is bound any more, and that is reported as false and not as an error.
    EXPECT_FALSE(host.Broker->UnsetEvents(&button, QStringLiteral("OnClick")));
}

TEST(EventBrokerTest, ClearingFollowsTheUnsetMode)
{
    // Different pushed values count as clearing, an empty text and the integer 0 among them.
    // DispatchersLeft tells apart modes that look alike from outside: euReplaceNil and
    // euClearEvent both leave the event silent, but the first drops both dispatchers and the
    // second keeps them.
    struct Case {
        TEventUnsetMode Mode;
        const char *Push;
        bool HostHandlerBack; // else no handler at all
        int DispatchersLeft;
    };
    const Case cases[] = {
        {euReplaceNil, " PushString s=''\n", false, 0},
        {euReplaceNil, " PushInteger v=0\n", false, 0},
        {euOriginalEvent, " PushInteger v=0\n", true, 0},
        {euClearEvent, " PushConst b=2\n", false, 2},
        {euPreviousEvent, " PushString s=''\n", false, 1}, // the newer leaves, the older runs again
    };
    for (const Case &k : cases) {
        QStringList log;
        TEventHost host;
        host.Log = &log;
        THostHandler handler{&log};
        TTestButton button;
        button.OnClick = handler.Event();
        TdiClass *c = host.Classes.AddClass(&TTestButton::staticMetaObject);
        ScriptWrite(c, &button, QStringLiteral(" PushString s=First\n"));
        ScriptWrite(c, &button, QStringLiteral(" PushString s=Second\n"));
        // Set after the two bindings, since the mode matters when the event is cleared.
        host.Broker->EventUnsetMode = k.Mode;
        ScriptWrite(c, &button, QString::fromLatin1(k.Push));
        EXPECT_EQ(host.Broker->DispatcherCount(), k.DispatchersLeft) << int(k.Mode);
        button.OnClick(&button);
        // First runs without the host handler because it was bound in the default mode, which
        // replaces what was there before.
        if (k.Mode == euPreviousEvent)
            EXPECT_EQ(log, QStringList{"[1]First/1"});
        else if (k.HostHandlerBack)
            EXPECT_EQ(log, QStringList{"host"}) << int(k.Mode);
        else
            EXPECT_TRUE(log.isEmpty()) << int(k.Mode) << k.Push; // nothing runs, no main block either
    }
}

TEST(EventBrokerTest, DestroyingTheBrokerGivesEventsBackAndForgetsFreedInstances)
{
    QStringList log;
    THostHandler handler{&log};
    TTestButton button;
    TRttiWidget widget; // a plain object, not a component
    button.OnClick = handler.Event();
    // Allocated by hand because it has to be freed in the middle of the test, while the broker
    // still holds a binding to it.
    auto *freed = new TTestButton;
    {
        TEventHost host;
        host.Log = &log;
        host.Broker->SetEvent(&button, QStringLiteral("OnClick"), QStringLiteral("Go"), &host, epReplaceCall);
        host.Broker->SetEvent(&widget, QStringLiteral("OnClick"), QStringLiteral("Go"), &host, epReplaceCall);
        host.Broker->SetEvent(freed, QStringLiteral("OnClick"), QStringLiteral("Go"), &host, epReplaceCall);
        TObject::Free(freed);
        // The third dispatcher outlives its instance but no longer points at it; it still counts
        // among the three.
        EXPECT_EQ(host.Broker->Dispatchers(2)->Instance(), nullptr);
        EXPECT_EQ(host.Broker->DispatcherCount(), 3);
        host.Broker->UnsetAllEvents(); // gives both live events back, raises nothing for the freed one
        // The one left belongs to the freed instance, which has no event to give back.
        EXPECT_EQ(host.Broker->DispatcherCount(), 1);
        // Binding anew gives the broker's destruction something to undo; otherwise the checks
        // after the block would pass on the earlier unsetting alone.
        host.Broker->SetEvent(&button, QStringLiteral("OnClick"), QStringLiteral("Again"), &host, epReplaceCall);
        host.Broker->SetEvent(&widget, QStringLiteral("OnClick"), QStringLiteral("Again"), &host, epReplaceCall);
        // A host that refuses unsetting is not asked while the broker goes.
        host.Broker->OnUnsettingEvent = [](TdiEventDispatcher *, bool &procede) { procede = false; };
        // A refused unsetting returns false and keeps the binding, so it is still in place when
        // the block ends.
        EXPECT_FALSE(host.Broker->UnsetEvents(&button, QStringLiteral("OnClick")));
    }
    // The broker is gone here, and the handler is back in spite of the refusal. The widget had no
    // handler before, so its event must be empty again.
    EXPECT_TRUE(button.OnClick == handler.Event());
    EXPECT_FALSE(widget.m_onClick.Assigned());
    button.OnClick(&button);
    EXPECT_EQ(log, QStringList{"host"});
}

// Two scripters bind one event: the chain passes from the newer binding to the older one, and
// either broker may go first without leaving a handler behind that points at a freed dispatcher.
TEST(EventBrokerTest, AChainThroughAnotherScriptersBindingIsMendedWhenOneGoes)
{
    QStringList log;
    THostHandler handler{&log};
    TTestButton button;
    button.OnClick = handler.Event();
    // Declared outside the block so that its binding outlives that of first, to which it is
    // chained.
    TEventHost second;
    second.Log = &log;
    {
        TEventHost first;
        first.Log = &log;
        first.Broker->SetEvent(&button, QStringLiteral("OnClick"), QStringLiteral("First"), &first, epTopCall);
        second.Broker->SetEvent(&button, QStringLiteral("OnClick"), QStringLiteral("Second"), &second, epTopCall);
        // The event itself now holds second's dispatcher, so the first broker must find its own
        // binding further down the chain.
        EXPECT_EQ(first.Broker->GetAssignedRoutineName(&button, QStringLiteral("OnClick"), &first), QStringLiteral("First"));
        button.OnClick(&button);
        EXPECT_EQ(log, (QStringList{"[1]Second/1", "[1]First/1", "host"}));
        log.clear();
    }
    // The binding of first is gone, so second must now call the host handler directly; its old
    // link would lead to a freed dispatcher.
    button.OnClick(&button);
    EXPECT_EQ(log, (QStringList{"[1]Second/1", "host"}));
    EXPECT_TRUE(second.Broker->UnsetEvents(&button, QStringLiteral("OnClick")));
    // The handler given back is the host's and not the one second found when it was bound, which
    // belonged to first.
    EXPECT_TRUE(button.OnClick == handler.Event());
}

TEST(EventBrokerTest, FailuresAndAdapters)
{
    TEventHost host;
    TTestButton button;
    const QString noInstance = QStringLiteral("Cannot set event without an instance and a published property name");
    const QString notPublished = QStringLiteral("Invalid property (event) information or property is not published");
    struct Case {
        std::function<void()> Run;
        QString Expected;
    };
    // The calls are kept as functions so that each runs inside FatalOf. They cover a missing
    // instance, an empty name, a property that is no bindable event, an event type without an
    // adapter, and an adapter for int, which is no procedure type.
    const Case cases[] = {
        {[&] { host.Broker->SetEvent(nullptr, "OnClick", "Go", &host, epReplaceCall); }, noInstance},
        {[&] { host.Broker->SetEvent(&button, "", "Go", &host, epReplaceCall); }, noInstance},
        {[&] { host.Broker->SetEvent(&button, "Name", "Go", &host, epReplaceCall); }, notPublished},
        {[&] { host.Broker->UnsetEvents(nullptr, "OnClick"); },
         QStringLiteral("Cannot unset events without an instance and a published property name")},
        {[&] { host.Broker->SetEvent(&button, "OnRaw", "Go", &host, epReplaceCall); },
         QStringLiteral("Event adapter not defined for 'OnRaw' property (TMethod)")},
        {[&] { TdiEventAdapters().DefineEventAdapter(QMetaType::fromType<int>(), &TdiEventDispatcherOf<>::Make, TdiEventDispatcherOf<>::MethodCode(), true); },
         QStringLiteral("Invalid procedure type information on DefineEventAdapter")},
    };
    for (const Case &k : cases)
        EXPECT_EQ(FatalOf(k.Run), k.Expected);
    EXPECT_EQ(host.Broker->DispatcherCount(), 0); // a failed binding leaves the event unchanged
    EXPECT_FALSE(button.OnClick.Assigned());

    // Without the check a second adapter for a type serves new bindings; with it, one is reused.
    TdiEventAdapters adapters;
    const QMetaType type = QMetaType::fromType<TNotifyEvent>();
    auto code = TdiEventDispatcherOf<TObject *>::MethodCode();
    // The last argument asks for the check: an adapter already defined for the type is returned
    // instead of a new one.
    TdiEventAdapter *first = adapters.DefineEventAdapter(type, &TdiEventDispatcherOf<TObject *>::Make, code, true);
    EXPECT_EQ(adapters.DefineEventAdapter(type, &TdiEventDispatcherOf<TObject *>::Make, code, true), first);
    TdiEventAdapter *second = adapters.DefineEventAdapter(type, &TdiEventDispatcherOf<TObject *>::Make, code, false);
    EXPECT_NE(second, first);
    // The two lookups differ once a type has two adapters: the one by property, which serves
    // bindings, gives the newest, and FindAdapter gives the oldest.
    EXPECT_EQ(adapters.AdapterByPropInfo(TdiDirovaerEventBroker::EventProperty(&button, "OnClick")), second);
    EXPECT_EQ(adapters.FindAdapter(type), first);
}
