// Frees asked for while an object raises an event: they wait for the event and for what holds the
// object, the object leaves the live-object table at once, and nothing is freed twice.

#include "System.Classes.h"
#include "System.EventRaising.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

// A component that counts its destructions in a flag its test keeps.
struct TProbe : TComponent {
    explicit TProbe(TComponent *owner, bool *destroyed) : TComponent(owner), Destroyed(destroyed) {}
    ~TProbe() override { *Destroyed = true; }
    bool *Destroyed;
};

} // namespace

TEST(EventRaising, AFreeDuringTheEventWaitsAndTheObjectIsGoneForScriptsAtOnce)
{
    bool formGone = false, editGone = false;
    auto *form = new TProbe(nullptr, &formGone);
    auto *edit = new TProbe(form, &editGone);
    EXPECT_FALSE(DeferFreeWhileRaising(edit)) << "nothing raises: the caller frees at once";
    {
        const TRaisingEvent raising(edit);
        EXPECT_TRUE(IsRaisingEvent(edit));
        EXPECT_TRUE(IsRaisingEvent(form)) << "the owner would take the raising object along";
        ASSERT_TRUE(DeferFreeWhileRaising(edit));
        EXPECT_FALSE(TLiveObjects::Contains(edit));
        EXPECT_TRUE(IsFreeDeferred(edit));
        EXPECT_FALSE(editGone);
        FreeDeferredObjects(); // still raising: it keeps waiting
        EXPECT_FALSE(editGone);
        EXPECT_EQ(edit->Owner(), form); // the raising code still finds it whole
    }
    EXPECT_FALSE(IsRaisingEvent(form));
    FreeDeferredObjects();
    EXPECT_TRUE(editGone);
    EXPECT_EQ(form->ComponentCount(), 0);
    EXPECT_EQ(DeferredFreeCount(), 0u);
    TObject::Free(form);
}

// A child raising inside its form's event: the form's free waits for the outer event too, and
// an exception that unwinds the events takes their marks with it.
TEST(EventRaising, NestedEventsAndExceptionsUnwindTheMarks)
{
    bool formGone = false, editGone = false;
    auto *form = new TProbe(nullptr, &formGone);
    auto *edit = new TProbe(form, &editGone);
    try {
        const TRaisingEvent outer(form);
        {
            const TRaisingEvent inner(edit);
            ASSERT_TRUE(DeferFreeWhileRaising(form));
        }
        FreeDeferredObjects();
        EXPECT_FALSE(formGone) << "the form's own event has not returned";
        EXPECT_FALSE(IsRaisingEvent(edit));
        throw std::runtime_error("a handler raised");
    } catch (const std::runtime_error &) {
    }
    EXPECT_FALSE(IsRaisingEvent(form));
    FreeDeferredObjects();
    EXPECT_TRUE(formGone);
    EXPECT_TRUE(editGone);
}

// The owner frees the waiting object first (a project's release): the waiting free does nothing.
TEST(EventRaising, AnObjectFreedOnTheWayIsNotFreedAgain)
{
    bool formGone = false, editGone = false;
    auto *form = new TProbe(nullptr, &formGone);
    auto *edit = new TProbe(form, &editGone);
    {
        const TRaisingEvent raising(edit);
        ASSERT_TRUE(DeferFreeWhileRaising(edit));
    }
    TObject::Free(form);
    EXPECT_TRUE(editGone);
    EXPECT_FALSE(IsFreeDeferred(edit));
    FreeDeferredObjects(); // under the sanitizers: no second free
    EXPECT_EQ(DeferredFreeCount(), 0u);
}

// A queued free (a form's Release) come due: at once when nothing raises; while a control on
// the form raises, it waits like the script's Free; and whichever way the free was asked for
// first, the object is freed once.
TEST(EventRaising, AQueuedFreeComesDue)
{
    enum class TFirst { Nothing, ScriptFree, QueuedFree };
    const struct {
        const char *Name;
        TFirst AskedBefore;     // during the event, before the queued free comes due
        bool DueAfterTheEvent;  // the queue runs after the event returned, before the loop's turn
    } cases[] = {
        {"due inside the event", TFirst::Nothing, false},
        {"due twice inside the event", TFirst::QueuedFree, false},
        {"the script freed it first", TFirst::ScriptFree, false},
        {"due after the event, before the waiting free", TFirst::ScriptFree, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        bool formGone = false, editGone = false;
        auto *form = new TProbe(nullptr, &formGone);
        auto *edit = new TProbe(form, &editGone);
        {
            const TRaisingEvent raising(edit);
            if (c.AskedBefore == TFirst::ScriptFree) {
                ASSERT_TRUE(DeferFreeWhileRaising(form));
            }
            if (c.AskedBefore == TFirst::QueuedFree)
                FreeQueued(form);
            if (!c.DueAfterTheEvent)
                FreeQueued(form);
            EXPECT_FALSE(formGone) << "the edit's own code still runs on it";
            EXPECT_FALSE(TLiveObjects::Contains(form));
            EXPECT_TRUE(TLiveObjects::Contains(edit));
            EXPECT_EQ(DeferredFreeCount(), 1u);
        }
        if (c.DueAfterTheEvent)
            FreeQueued(form); // under the sanitizers: not freed here and again by the waiting free
        FreeDeferredObjects();
        EXPECT_TRUE(formGone);
        EXPECT_TRUE(editGone);
        EXPECT_EQ(DeferredFreeCount(), 0u);
    }

    bool gone = false;
    FreeQueued(new TProbe(nullptr, &gone));
    EXPECT_TRUE(gone) << "nothing raises: freed at once";
}

// A walk holds what it goes on using: the owner's DestroyComponents takes a held component out
// of the script's sight and frees it once the walk is over, the others at once.
TEST(EventRaising, AnOwnerDestroyingItsComponentsLeavesTheHeldOnesWaiting)
{
    bool formGone = false, heldGone = false, otherGone = false;
    auto *form = new TProbe(nullptr, &formGone);
    auto *held = new TProbe(form, &heldGone);
    auto *other = new TProbe(form, &otherGone);
    {
        TRaisingEvent walk(nullptr);
        walk.Hold(held);
        EXPECT_TRUE(IsRaisingEvent(held));
        EXPECT_TRUE(IsRaisingEvent(form));
        EXPECT_FALSE(IsRaisingEvent(other));
        form->DestroyComponents();
        EXPECT_TRUE(otherGone);
        EXPECT_FALSE(heldGone);
        EXPECT_FALSE(TLiveObjects::Contains(held));
        EXPECT_EQ(form->ComponentCount(), 0);
    }
    FreeDeferredObjects();
    EXPECT_TRUE(heldGone);
    TObject::Free(form);
    EXPECT_TRUE(formGone);
}

namespace {

// Tells others as it goes, whose handlers fail, and is freed once more by one of them.
struct TFailingGoer : TComponent {
    explicit TFailingGoer(bool *destroyed) : Destroyed(destroyed) {}
    ~TFailingGoer() override { *Destroyed = true; }
    void BeforeDestruction() override
    {
        TComponent::BeforeDestruction();
        TObject::Free(this); // a handler frees it again: nothing happens
        throw Exception(QStringLiteral("a handler failed"));
    }
    bool *Destroyed;
};

} // namespace

TEST(EventRaising, AFreeGoesOnPastAHandlerErrorAndIsNotRepeated)
{
    QStringList reported;
    static QStringList *sink = nullptr;
    sink = &reported;
    SetHandlerErrorReport([](const std::exception_ptr &error) {
        try {
            std::rethrow_exception(error);
        } catch (const Exception &e) {
            *sink << e.Message;
        }
    });
    bool gone = false;
    EXPECT_NO_THROW(TObject::Free(new TFailingGoer(&gone)));
    SetHandlerErrorReport(nullptr);
    EXPECT_TRUE(gone);
    EXPECT_EQ(reported, QStringList({"a handler failed"}));
}
