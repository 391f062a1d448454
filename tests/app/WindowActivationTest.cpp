// One click on the dimmed main window while a project's form is open, on a real X server with
// no window manager (ctest runs these under xvfb-run as MainWindowActivationUnderXvfb; the
// offscreen run skips them): the project comes forward once, and afterwards neither window
// takes the focus back.

#include "MainFormFixture.h"

#include "FMX.Forms.h"
#include "uShellOverlays.h"

#include <QGraphicsView>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QWindow>
#include <QtGui/qguiapplication_platform.h>
#include <xcb/xcb.h>

#include <cstdlib>

namespace {

xcb_connection_t *XConnection()
{
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

// One round trip to the X server, then what it sent is handled: a focus change asked for
// before has been made and its events delivered by the time enough of these have run.
void RoundTrip()
{
    xcb_connection_t *c = XConnection();
    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    QCoreApplication::processEvents();
}

QWindow *WindowOf(TCommonCustomForm &form)
{
    return form.View() ? form.View()->window()->windowHandle() : nullptr;
}

class WindowActivation : public MainFormTest {
protected:
    void SetUp() override
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            GTEST_SKIP() << "needs an X server (MainWindowActivationUnderXvfb)";
        MainFormTest::SetUp();
        QObject::connect(qGuiApp, &QGuiApplication::focusWindowChanged, &watcher, [this](QWindow *w) {
            if (w)
                focusChanges << w;
        });
    }

    // Waits (by round trips, at most 2000) until the X server has made `w` the focus window and
    // then until 50 round trips in a row bring no focus change: a window that keeps taking the
    // focus back shows up as changes that never stop.
    bool SettleOn(QWindow *w)
    {
        int quiet = 0;
        qsizetype seen = focusChanges.size();
        for (int i = 0; i < 2000 && quiet < 50; ++i) {
            RoundTrip();
            if (focusChanges.size() != seen || QGuiApplication::focusWindow() != w) {
                seen = focusChanges.size();
                quiet = 0;
            } else {
                ++quiet;
            }
        }
        return quiet >= 50;
    }

    QObject watcher;
    QList<QWindow *> focusChanges;
};

TEST_F(WindowActivation, OneClickOnTheDimmedMainWindowBringsTheProjectForwardOnce)
{
    Start();
    TForm project;
    project.SetClientSize(320, 240);
    struct Counter {
        int Activations = 0;
        void Activated(TObject *) { ++Activations; }
    } counter;
    int &projectActivations = counter.Activations;
    project.SetOnActivate(TNotifyEvent::Bind<&Counter::Activated>(&counter));
    project.Show();
    form->Overlays()->ShowProjectRunning();
    project.Activate();
    QWindow *mainWindow = WindowOf(*form);
    QWindow *projectWindow = WindowOf(project);
    ASSERT_TRUE(mainWindow && projectWindow);
    ASSERT_TRUE(SettleOn(projectWindow)) << "the project's window never settled in front";
    ASSERT_EQ(QGuiApplication::focusWindow(), projectWindow);

    // A click on the dimmed main window: the window system activates it (as Qt does for a press
    // on a window without the focus) and the press and release reach the dim.
    focusChanges.clear();
    projectActivations = 0;
    mainWindow->requestActivate();
    QWidget *viewport = form->View()->viewport();
    const QPointF at(40, 400);
    QMouseEvent press(QEvent::MouseButtonPress, at, viewport->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(viewport, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, viewport->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QCoreApplication::sendEvent(viewport, &release);

    ASSERT_TRUE(SettleOn(projectWindow)) << focusChanges.size() << " focus changes and counting";
    EXPECT_EQ(QGuiApplication::focusWindow(), projectWindow);
    EXPECT_EQ(projectActivations, 1);
    EXPECT_LE(focusChanges.count(mainWindow), 1) << "the main window took the focus again";
    EXPECT_EQ(focusChanges.count(projectWindow), 1);
    EXPECT_EQ(Application()->ActiveForm(), &project);

    // A window that is active already is not activated again: its activation from the window
    // system changes nothing.
    focusChanges.clear();
    projectActivations = 0;
    projectWindow->requestActivate();
    ASSERT_TRUE(SettleOn(projectWindow));
    EXPECT_TRUE(focusChanges.isEmpty());
    EXPECT_EQ(projectActivations, 0);

    form->Overlays()->HideProjectRunning();
}

} // namespace
