// Forms: showing, closing, modal runs, deferred freeing, the active form; timers; animations.

#include "FMX.Ani.h"
#include "FMX.Objects.h"
#include "FMX.StdCtrls.h"
#include "FmxInput.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// Runs the event loop until done() holds or two seconds pass.
template <typename F>
bool ProcessUntil(F done)
{
    // Each pass handles pending events for at most 5 ms and does not wait for new ones, so the
    // loop polls. The condition is asked once more after the time limit: one that became true in
    // the last pass still counts, and a time-out shows as false.
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < 2000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return done();
}

// Answers a form's close events with preset decisions and writes down the order of the calls. Both
// decisions are read when the event fires, so a test can change them between two closes of the
// same form.
struct CloseHandlers {
    bool allow = true;
    TCloseAction action = TCloseAction::caHide;
    QStringList calls;
    void Query(TObject *, bool &canClose)
    {
        calls << "query";
        canClose = allow;
    }
    void Close(TObject *, TCloseAction &a)
    {
        calls << "close";
        a = action;
    }
    void Show(TObject *) { calls << "show"; }
    void Hide(TObject *) { calls << "hide"; }
    void Activate(TObject *) { calls << "activate"; }
    void Deactivate(TObject *) { calls << "deactivate"; }

    void Attach(TCommonCustomForm &f)
    {
        f.SetOnCloseQuery(TCloseQueryEvent::Bind<&CloseHandlers::Query>(this));
        f.SetOnClose(TCloseEvent::Bind<&CloseHandlers::Close>(this));
        f.SetOnShow(TNotifyEvent::Bind<&CloseHandlers::Show>(this));
        f.SetOnHide(TNotifyEvent::Bind<&CloseHandlers::Hide>(this));
        f.SetOnActivate(TNotifyEvent::Bind<&CloseHandlers::Activate>(this));
        f.SetOnDeactivate(TNotifyEvent::Bind<&CloseHandlers::Deactivate>(this));
    }
};

TEST(Form, CloseAsksFirstAndThenHidesOrFreesLater)
{
    CloseHandlers h;
    auto *form = new TForm;
    QPointer<TForm> alive(form);
    h.Attach(*form);
    form->Show();
    EXPECT_TRUE(form->GetVisible());

    // A refused query ends the close there: no close event follows and the form stays visible.
    h.allow = false;
    form->Close();
    EXPECT_TRUE(form->GetVisible());

    h.allow = true;
    form->Close();
    EXPECT_FALSE(form->GetVisible());
    // Showing gives "show" and "activate", the refused close adds one "query", and the allowed one
    // adds "query", "close", "hide" and "deactivate". The form is hidden before it is deactivated.
    EXPECT_EQ(h.calls, QStringList({"show", "activate", "query", "query", "close", "hide", "deactivate"}));

    h.calls.clear();
    // The close event's action decides what becomes of the form. With caFree it still exists when
    // Close returns, and the event loop has to run before the guard turns null.
    h.action = TCloseAction::caFree;
    form->Show();
    form->Close();
    EXPECT_TRUE(alive) << "freed only once the current event is done";
    EXPECT_TRUE(ProcessUntil([&] { return alive.isNull(); }));
}

// Closes the view itself instead of calling the form's Close, and expects the same query to be
// asked and its refusal to be respected.
TEST(Form, TheWindowsCloseButtonGoesThroughTheSameQuestions)
{
    CloseHandlers h;
    TForm form;
    h.Attach(form);
    form.Show();
    h.allow = false;
    form.View()->close();
    EXPECT_TRUE(form.GetVisible());
    EXPECT_TRUE(h.calls.contains("query"));
}

TEST(Form, ShowModalReturnsTheResultOfTheButtonThatEndedIt)
{
    TForm dialog;
    auto *ok = new TButton(&dialog);
    ok->SetParent(&dialog);
    ok->SetModalResult(mrOk);
    // Queued before ShowModal, because that call returns only when the run has ended. The zero
    // delay lets the click happen as soon as the modal run handles events.
    QTimer::singleShot(0, [ok] { ok->Click(); });
    EXPECT_EQ(dialog.ShowModal(), mrOk);
    EXPECT_FALSE(dialog.GetVisible());

    // The same dialog runs a second time, so this also shows that mrOk from the first run does not
    // carry over.
    QTimer::singleShot(0, [&] { dialog.Close(); });
    EXPECT_EQ(dialog.ShowModal(), mrCancel) << "closing a modal form cancels it";
}

TEST(Form, AModalRunThatMayNotCloseGoesOn)
{
    CloseHandlers h;
    TForm dialog;
    h.Attach(dialog);
    h.allow = false;
    int attempts = 0;
    // The first attempt sets mrNo while closing is refused, so the run must go on and discard that
    // result; it then queues the second, which allows closing and sets mrYes. The permission is
    // set before the result, so the query already sees the new answer. The function refers to
    // itself by reference and has to live until ShowModal returns.
    std::function<void()> attempt = [&] {
        ++attempts;
        h.allow = attempts >= 2;
        dialog.SetModalResult(attempts >= 2 ? mrYes : mrNo);
        if (attempts < 2)
            QTimer::singleShot(0, attempt);
    };
    QTimer::singleShot(0, attempt);
    EXPECT_EQ(dialog.ShowModal(), mrYes);
    EXPECT_EQ(attempts, 2);
}

TEST(Form, AFormFreedDuringItsModalRunEndsTheRun)
{
    auto *dialog = new TForm;
    // The form is freed while its own ShowModal is still on the call stack. The call must still
    // return, with mrCancel since no result was chosen, and the pointer may not be used
    // afterwards.
    QTimer::singleShot(0, [dialog] { TObject::Free(dialog); });
    EXPECT_EQ(dialog->ShowModal(), mrCancel);
}

TEST(Form, TheLayerTracksTheActiveForm)
{
    CloseHandlers ha, hb;
    TForm a, b;
    ha.Attach(a);
    hb.Attach(b);
    a.Show();
    b.Show();
    EXPECT_EQ(Application()->ActiveForm(), &b);
    EXPECT_TRUE(b.GetActive());
    // Showing the second form is what deactivates the first, although the first stays visible.
    EXPECT_EQ(ha.calls, QStringList({"show", "activate", "deactivate"}));

    b.Hide();
    EXPECT_EQ(Application()->ActiveForm(), &a) << "the form shown before comes back";
    a.Hide();
    EXPECT_EQ(Application()->ActiveForm(), nullptr);
}

TEST(Form, OwnedControlsGoWithTheFormAndLeaveNoFocusBehind)
{
    auto *form = new TForm;
    auto *button = new TButton(form);
    button->SetParent(form);
    form->Show();
    button->SetFocus();
    // Freed while it has the focus: the form must drop its reference, or GetFocused would give out
    // a dangling pointer.
    TObject::Free(button);
    EXPECT_EQ(form->GetFocused(), nullptr);
    auto *label = new TLabel(form);
    label->SetParent(form);
    TObject::Free(form);
    // The label's memory is gone by now, so the test looks up its address among the live objects
    // and does not read the label itself.
    EXPECT_FALSE(TLiveObjects::Contains(label));
}

TEST(Timer, FiresWhileEnabledWithAHandler)
{
    TEventLog log;
    TTimer timer;
    timer.SetName("Tick");
    timer.SetInterval(1);
    timer.SetOnTimer(log.OnTimer());
    EXPECT_TRUE(ProcessUntil([&] { return !log.lines.isEmpty(); }));
    EXPECT_EQ(log.lines.first(), "timer:Tick");
    timer.SetEnabled(false);
    // Cleared after the timer is switched off, so a line that appears from here on could only come
    // from a disabled timer.
    log.lines.clear();
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_TRUE(log.lines.isEmpty());
}

struct Thrower {
    void Fire(TObject *) { throw EConvertError("boom"); }
};

// Qt does not support exceptions thrown through its event loop, so one from a timer's handler has
// to be caught before it gets there and passed to the application's exception callback.
TEST(Timer, AnExceptionInAHandlerReachesTheApplicationNotQt)
{
    QStringList caught;
    // Rethrowing is the way to get at the object behind an exception_ptr. It is caught by
    // reference, so ClassName still gives the thrown type, EConvertError, and not the base class.
    Application()->SetOnException([&](const std::exception_ptr &e) {
        try {
            std::rethrow_exception(e);
        } catch (const Exception &ex) {
            caught << QString::fromLatin1(ex.ClassName()) + ": " + ex.Message;
        }
    });
    Thrower thrower;
    TTimer timer;
    timer.SetInterval(1);
    timer.SetOnTimer(TNotifyEvent::Bind<&Thrower::Fire>(&thrower));
    EXPECT_TRUE(ProcessUntil([&] { return !caught.isEmpty(); }));
    timer.SetEnabled(false);
    // The callback refers to a local list, so it is taken off the application before the test
    // ends. The timer is stopped first, so no further exception arrives without a callback.
    Application()->SetOnException({});
    EXPECT_EQ(caught.first(), "EConvertError: boom");
}

TEST(Animation, FloatAnimationDrivesAPropertyPath)
{
    struct Case {
        QString path;
        bool autoReverse, inverse;
        float expectY, expectOpacity;
    };
    const Case cases[] = {
        {"Position.Y", false, false, 80, 1},
        {"position.y", false, false, 80, 1}, // names ignore case
        {"Position.Y", true, false, 10, 1},  // there and back
        {"Position.Y", false, true, 10, 1},  // backwards
        {"Opacity", false, false, 0, 0.5f},
    };
    for (const Case &c : cases) {
        TRectangle rect;
        // Y begins at 0, outside the animated range of 10 to 80. A final 10 in the reversed cases
        // therefore proves that the animation ran, and the 0 in the opacity case that Y was left
        // alone.
        rect.Position()->SetY(0);
        TEventLog log;
        auto *ani = new TFloatAnimation(&rect);
        ani->SetName("Ani");
        ani->SetParent(&rect);
        ani->SetPropertyName(c.path);
        ani->SetStartValue(c.path == "Opacity" ? 1 : 10);
        ani->SetStopValue(c.path == "Opacity" ? 0.5f : 80);
        ani->SetAutoReverse(c.autoReverse);
        ani->SetInverse(c.inverse);
        ani->SetOnFinish(log.OnFinish());
        ani->Start();
        // The animation has finished by the time Start returns. A plain run ends at 80, one with
        // auto-reverse goes on back to 10, and an inverse run goes from 80 to 10. Each logs a
        // single finish.
        EXPECT_FALSE(ani->GetRunning());
        EXPECT_FLOAT_EQ(rect.Position()->GetY(), c.expectY) << c.path.toStdString();
        EXPECT_FLOAT_EQ(rect.GetOpacity(), c.expectOpacity) << c.path.toStdString();
        EXPECT_EQ(log.lines, QStringList({"finish:Ani"}));
    }
}

TEST(Animation, ABadPathDoesNothingAndTheAnimatorCleansUp)
{
    TRectangle rect;
    auto *ani = new TFloatAnimation(&rect);
    ani->SetParent(&rect);
    ani->SetPropertyName("Position.Nope");
    ani->SetStopValue(5);
    ani->Start();
    EXPECT_FALSE(ani->GetRunning());

    // The count already includes the animation added above. Width reaches 120 at once, but the
    // count may need the event loop to get back to this number, so it is awaited.
    const int before = rect.ChildrenCount();
    TAnimator::AnimateFloat(&rect, "Width", 120);
    EXPECT_FLOAT_EQ(rect.GetWidth(), 120);
    EXPECT_TRUE(ProcessUntil([&] { return rect.ChildrenCount() == before; }));
}

TEST(Animation, RunsOverTimeWhenNotFinishingAtOnce)
{
    // The switch is static and so shared by the tests in this process; it has to be set back to
    // true before the test ends, or later animation tests would no longer finish within Start.
    TAnimation::SetFinishAtOnce(false);
    TRectangle rect;
    TEventLog log;
    auto *ani = new TFloatAnimation(&rect);
    ani->SetName("Ani");
    ani->SetParent(&rect);
    ani->SetPropertyName("Opacity");
    ani->SetStartValue(0);
    ani->SetStopValue(1);
    ani->SetDuration(0.03f);
    ani->SetOnFinish(log.OnFinish());
    ani->Start();
    EXPECT_TRUE(ani->GetRunning());
    EXPECT_TRUE(ProcessUntil([&] { return !ani->GetRunning(); }));
    TAnimation::SetFinishAtOnce(true);
    EXPECT_FLOAT_EQ(rect.GetOpacity(), 1);
    EXPECT_EQ(log.lines, QStringList({"finish:Ani"}));
}

} // namespace

namespace {

// Frees whatever object fired the event, from inside that event. The handler is a separate object,
// so its count can still be read when the sender is gone.
struct FreeSender {
    int calls = 0;
    void Fire(TObject *sender)
    {
        ++calls;
        TObject::Free(sender);
    }
};

TEST(Timer, AHandlerMayFreeItsOwnTimer)
{
    FreeSender handler;
    auto *timer = new TTimer;
    QPointer<TTimer> alive(timer);
    timer->SetInterval(1);
    timer->SetOnTimer(TNotifyEvent::Bind<&FreeSender::Fire>(&handler));
    EXPECT_TRUE(ProcessUntil([&] { return alive.isNull(); }));
    // Gives a tick still on its way the chance to arrive; the count staying at 1 shows that none
    // did.
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_EQ(handler.calls, 1);
}

} // namespace

namespace {

TEST(Animation, AHandlerMayFreeARunningAnimation)
{
    TAnimation::SetFinishAtOnce(false);
    TRectangle rect;
    FreeSender handler;
    auto *ani = new TFloatAnimation(&rect);
    QPointer<TFloatAnimation> alive(ani);
    ani->SetParent(&rect);
    ani->SetPropertyName("Opacity");
    ani->SetStopValue(0);
    ani->SetDuration(1);
    // The process event fires while the animation is under way, so the animation is freed in the
    // middle of its own step and must not be touched after the handler returns.
    ani->SetOnProcess(TNotifyEvent::Bind<&FreeSender::Fire>(&handler));
    ani->Start();
    EXPECT_TRUE(ProcessUntil([&] { return alive.isNull(); }));
    TAnimation::SetFinishAtOnce(true);
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_EQ(handler.calls, 1);
}

} // namespace

namespace {

struct FreeOnKey {
    void OnKey(TObject *sender, Word &, QChar &, TShiftState) { TObject::Free(sender); }
};

TEST(Form, AKeyHandlerMayFreeItsForm)
{
    auto *form = new TForm;
    QPointer<TForm> alive(form);
    FreeOnKey handler;
    form->SetOnKeyDown(TKeyEvent::Bind<&FreeOnKey::OnKey>(&handler));
    form->Show();
    // Fetched before the key is sent, as the form can't be asked for its view once it is freed.
    // The form goes at once, but the view is still handling the key event and goes later.
    QPointer<QGraphicsView> view(form->View());
    PressKey(*form, Qt::Key_Escape);
    EXPECT_TRUE(alive.isNull());
    EXPECT_TRUE(ProcessUntil([&] { return view.isNull(); })) << "the window goes once its event is done";
}

} // namespace

namespace {

struct FreeOnClose {
    void OnClose(TObject *sender, TCloseAction &) { TObject::Free(sender); }
};

TEST(Form, ACloseHandlerMayFreeItsFormAlsoWhenModal)
{
    FreeOnClose handler;
    auto *form = new TForm;
    QPointer<TForm> alive(form);
    form->SetOnClose(TCloseEvent::Bind<&FreeOnClose::OnClose>(&handler));
    form->Show();
    // The handler frees the form directly instead of asking for caFree, so it is already gone when
    // Close returns, with no event loop run in between.
    form->Close();
    EXPECT_TRUE(alive.isNull());

    auto *dialog = new TForm;
    dialog->SetOnClose(TCloseEvent::Bind<&FreeOnClose::OnClose>(&handler));
    // Here a result is chosen before the close handler frees the form, so ShowModal must return
    // mrOk from somewhere other than the form. Freed without a chosen result, the run gives
    // mrCancel, as tested above.
    QTimer::singleShot(0, [dialog] { dialog->SetModalResult(mrOk); });
    EXPECT_EQ(dialog->ShowModal(), mrOk) << "the result chosen stands though the form is gone";
}

} // namespace
