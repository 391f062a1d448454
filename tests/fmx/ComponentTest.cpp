// Components: ownership, names, free notification, the destroying state, class registration.

#include "System.Classes.h"
#include "System.Method.h"

#include <QMetaProperty>
#include <gtest/gtest.h>

namespace {

// Records its own destruction, and every notification it receives.
class TProbe : public TComponent {
    Q_OBJECT

public:
    // The base constructor has already attached the probe to its owner when SetName runs, so a
    // refused name throws out of this constructor. The freed list is borrowed and has to outlive
    // the probe.
    explicit TProbe(TComponent *owner = nullptr, QString name = {}, QStringList *freed = nullptr)
        : TComponent(owner), m_freed(freed)
    {
        SetName(name);
    }
    // This body runs before ~TComponent, so the name can still be read here, and a probe logs
    // itself before its base part is torn down.
    ~TProbe() override
    {
        if (m_freed)
            m_freed->append(GetName());
    }

    // Holds copies of what was true during the call. The component may be gone when the test
    // looks, so a note keeps no pointer to it.
    struct Note {
        QString name;
        TOperation op;
        bool destroying;
        QString className;
    };
    std::vector<Note> notes;

protected:
    void Notification(TComponent *c, TOperation op) override
    {
        TComponent::Notification(c, op);
        notes.push_back({c->GetName(), op, c->IsDestroying(), c->ClassName()});
    }

private:
    // Not owned. Null means the probe's death is not logged.
    QStringList *m_freed;
};

// Matches by name and leaves insertions out, so probes told apart by this count need different
// names within a test.
int CountRemovals(const TProbe &p, const QString &name)
{
    return int(std::count_if(p.notes.begin(), p.notes.end(),
                             [&](const TProbe::Note &n) { return n.name == name && n.op == TOperation::opRemove; }));
}

TEST(Component, FreeingTheOwnerFreesEachOwnedOnceAndNotifiesEachListenerOnce)
{
    QStringList freed;
    auto *owner = new TProbe(nullptr, "Owner", &freed);
    auto *a = new TProbe(owner, "A", &freed);
    auto *b = new TProbe(owner, "B", &freed);
    auto *c = new TProbe(owner, "C", &freed);
    auto *d = new TProbe(c, "D", &freed); // owned one level down
    // Lives on the stack and is given no freed list, so it outlasts the whole tree and never shows
    // up among the freed names.
    TProbe listener(nullptr, "Listener");
    for (TComponent *x : std::initializer_list<TComponent *>{owner, a, b, c, d})
        listener.FreeNotification(x);
    listener.FreeNotification(a); // asking twice still tells once

    TObject::Free(owner);

    // Sorted because this test checks that each probe dies once, not in which order. A double
    // destruction would show as a repeated name.
    freed.sort();
    EXPECT_EQ(freed, QStringList({"A", "B", "C", "D", "Owner"}));
    for (const char *name : {"Owner", "A", "B", "C", "D"}) {
        EXPECT_EQ(CountRemovals(listener, name), 1) << name;
    }
    // Checks all notes, not just removals, so a notification about a component that is not being
    // destroyed would fail here too.
    for (const TProbe::Note &n : listener.notes) {
        EXPECT_TRUE(n.destroying) << n.name.toStdString();
        EXPECT_EQ(n.className, "TProbe") << "told while the whole object still stands";
    }
    // These pointers dangle by now. They serve as addresses to look up and must not be
    // dereferenced.
    for (TObject *x : std::initializer_list<TObject *>{owner, a, b, c, d})
        EXPECT_FALSE(TLiveObjects::Contains(x));
}

TEST(Component, FreeingOneOwnedComponentTellsTheOwnerAndKeepsTheOrder)
{
    TProbe owner(nullptr, "Owner");
    // No pointer is kept because the owner on the stack frees A and C when it goes out of scope.
    new TProbe(&owner, "A");
    auto *b = new TProbe(&owner, "B");
    new TProbe(&owner, "C");
    ASSERT_EQ(owner.ComponentCount(), 3);
    EXPECT_EQ(b->ComponentIndex(), 1);

    TObject::Free(b);

    // C slides down from index 2 to index 1, which leaves 0 and 1 as the valid range. The two
    // throws below probe just past each end.
    ASSERT_EQ(owner.ComponentCount(), 2);
    EXPECT_EQ(owner.Components(0)->GetName(), "A");
    EXPECT_EQ(owner.Components(1)->GetName(), "C");
    EXPECT_EQ(CountRemovals(owner, "B"), 1);
    EXPECT_THROW(owner.Components(2), EListError);
    EXPECT_THROW(owner.Components(-1), EListError);
}

TEST(Component, AFreedListenerIsForgottenByWhatItWatched)
{
    auto *watched = new TProbe(nullptr, "Watched");
    auto *listener = new TProbe(nullptr, "Listener");
    TProbe other(nullptr, "Other");
    listener->FreeNotification(watched);
    other.FreeNotification(watched);
    // Dies before the component it watches. If its link stayed behind, freeing Watched would call
    // into a dead object.
    TObject::Free(listener);
    EXPECT_EQ(CountRemovals(other, "Listener"), 0) << "the links are one per pair";
    TObject::Free(watched); // must tell only the listener still alive
    EXPECT_EQ(CountRemovals(other, "Watched"), 1);
}

TEST(Component, PlainDeleteRunsTheSameSteps)
{
    QStringList freed;
    auto *owner = new TProbe(nullptr, "Owner", &freed);
    new TProbe(owner, "A", &freed);
    TProbe listener;
    listener.FreeNotification(owner);
    delete owner;
    // Compared unsorted, unlike the test of TObject::Free above. The owner logs its name in its
    // own destructor body, and A is freed afterwards by the base part.
    EXPECT_EQ(freed, QStringList({"Owner", "A"}));
    EXPECT_EQ(CountRemovals(listener, "Owner"), 1);
}

TEST(Component, NamesFollowTheIdentifierRulesWithExactErrorTexts)
{
    struct Case {
        QString name;
        QString error; // empty: accepted
    };
    // The refused texts carry two single quotes on each side of the name. The last case shows that
    // a letter outside ASCII is refused even in first place.
    const Case cases[] = {
        {"Button1", {}},
        {"_x9", {}},
        {"", {}},
        {"1abc", "''1abc'' is not a valid component name"},
        {"a b", "''a b'' is not a valid component name"},
        {"a-b", "''a-b'' is not a valid component name"},
        {QString::fromUtf8("Şekil"), QString::fromUtf8("''Şekil'' is not a valid component name")},
    };
    for (const Case &c : cases) {
        // A fresh component for each case, so its name is known to be empty before the attempt and
        // the check after a refusal means something.
        TComponent comp;
        try {
            comp.SetName(c.name);
            // Reached when SetName did not throw, so a case that expects an error fails here. A
            // good name that is refused fails in the handler, where the message is compared with
            // an empty text.
            EXPECT_TRUE(c.error.isEmpty()) << c.name.toStdString();
            EXPECT_EQ(comp.GetName(), c.name);
        } catch (const EComponentError &e) {
            EXPECT_EQ(e.Message, c.error);
            EXPECT_EQ(comp.GetName(), "") << "a refused name changes nothing";
        }
    }
}

TEST(Component, ADuplicateNameAmongTheOwnersComponentsIsRefused)
{
    TComponent form;
    auto *first = new TComponent(&form);
    first->SetName("Panel1");
    auto *second = new TComponent(&form);
    try {
        // Differs from Panel1 in case alone, so the comparison must ignore case. The message
        // quotes the name as it was asked for, not the one already there.
        second->SetName("panel1");
        FAIL() << "duplicate accepted";
    } catch (const EComponentError &e) {
        EXPECT_STREQ(e.ClassName(), "EComponentError");
        EXPECT_EQ(e.Message, "A component named panel1 already exists");
    }
    EXPECT_NO_THROW(first->SetName("PANEL1")) << "renaming to itself in another case";
    EXPECT_EQ(form.FindComponent("panel1"), first);
    // The second component is still unnamed at this point, yet an empty name must not find it.
    EXPECT_EQ(form.FindComponent(""), nullptr);
    EXPECT_EQ(form.FindComponent("Missing"), nullptr);

    // Unnamed components never clash; another owner has its own names.
    EXPECT_NO_THROW(new TComponent(&form));
    TComponent otherForm;
    auto *elsewhere = new TComponent(&otherForm);
    EXPECT_NO_THROW(elsewhere->SetName("Panel1"));
    // Moving a component to an owner that already has its name is refused too.
    EXPECT_THROW(form.InsertComponent(elsewhere), EComponentError);
    // The refused insertion leaves the old ownership whole, so the component is still freed by
    // otherForm, and once.
    EXPECT_EQ(elsewhere->Owner(), &otherForm);
}

TEST(Component, ClassesAreFoundByNameAndBuiltWithAnOwner)
{
    RegisterClass<TProbe>();
    RegisterClass<TProbe>(); // again: nothing happens
    // Registered as TProbe and looked up in lower case. The class found still reports its declared
    // spelling.
    const TComponentClass *cls = GetClass("tprobe");
    ASSERT_NE(cls, nullptr);
    EXPECT_EQ(cls->Name, "TProbe");
    TComponent owner;
    // Passes just the owner, so the probe's name and list take their defaults. The owner frees the
    // result.
    TComponent *made = cls->Create(&owner);
    EXPECT_EQ(made->ClassName(), "TProbe");
    EXPECT_EQ(made->Owner(), &owner);
    // For an unknown name GetClass returns null, while FindClass throws with the name in its
    // message.
    EXPECT_EQ(GetClass("TNothing"), nullptr);
    try {
        FindClass("TNothing");
        FAIL();
    } catch (const EClassNotFound &e) {
        EXPECT_EQ(e.Message, "Class TNothing not found");
    }
}

// A plain struct with no TObject base: an event can be bound to a member of such an object, which
// has to outlive the calls.
struct Receiver {
    QStringList calls;
    void Clicked(TObject *sender) { calls << (sender ? "sender" : "nil"); }
    void Other(TObject *) { calls << "other"; }
};

TEST(Events, MethodPointersCompareByCodeAndDataAndTravelAsProperties)
{
    Receiver r1, r2;
    const TNotifyEvent a = TNotifyEvent::Bind<&Receiver::Clicked>(&r1);
    EXPECT_TRUE(a == TNotifyEvent::Bind<&Receiver::Clicked>(&r1));
    EXPECT_FALSE(a == TNotifyEvent::Bind<&Receiver::Clicked>(&r2));
    EXPECT_FALSE(a == TNotifyEvent::Bind<&Receiver::Other>(&r1));
    // A round trip through the untyped method form must keep both halves, code and data, or the
    // comparison fails.
    EXPECT_TRUE(TNotifyEvent::FromMethod(a.AsMethod()) == a);

    TNotifyEvent none;
    EXPECT_FALSE(none);
    none(nullptr); // calling an unassigned event does nothing
    a(nullptr);
    // One entry proves that the unassigned event reached nobody and that a null sender is passed
    // on as it is.
    EXPECT_EQ(r1.calls, QStringList({"nil"}));

    // Lookup by name finds registered types, so both registrations come before the loop.
    RegisterEventTypes();
    RegisterUITypes();
    for (const char *name : {"TNotifyEvent", "TMouseEvent", "TMouseMoveEvent", "TKeyEvent", "TCloseEvent",
                             "TCloseQueryEvent", "TAlphaColor"})
        EXPECT_TRUE(QMetaType::fromName(name).isValid()) << name;
    EXPECT_NE(QMetaType::fromType<TAlphaColor>(), QMetaType::fromType<quint32>());
    // A colour is its own type, yet converts to and from the integer $AARRGGBB.
    EXPECT_EQ(QVariant::fromValue(TAlphaColor(0xFF102030)).value<quint32>(), 0xFF102030u);
    // The top bit is set here, so the value would turn negative if it passed through a signed
    // 32-bit integer.
    EXPECT_EQ(QVariant(quint32(0x80FF0000)).value<TAlphaColor>(), TAlphaColor(0x80FF0000));
}

} // namespace

#include "ComponentTest.moc"
