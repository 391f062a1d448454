/*
 * Drives a form from a test by handing Qt hand-made mouse and key events, and records what its
 * controls report back. The events are delivered synchronously, mouse events to the view's
 * viewport and key events to the view, so handlers have run when a helper returns. A log gives out
 * notify events bound to itself; each firing appends one "what:name" line, so a test compares the
 * order of events with a list of strings.
 */
#pragma once
// Synthetic input for form tests: mouse clicks on the view and keys to the window.

#include "FMX.Forms.h"

#include <QCoreApplication>
#include <QGraphicsView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>

inline void SendMouse(TCommonCustomForm &form, QEvent::Type type, QPointF at, Qt::MouseButton button = Qt::LeftButton)
{
    QWidget *viewport = form.View()->viewport();
    // Qt reports the buttons as they are after the event: a release leaves none held, while a
    // press or double click already counts its own button.
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
    QMouseEvent event(type, at, viewport->mapToGlobal(at), button, held, Qt::NoModifier);
    QCoreApplication::sendEvent(viewport, &event);
}

inline void ClickAt(TCommonCustomForm &form, QPointF at)
{
    SendMouse(form, QEvent::MouseButtonPress, at);
    SendMouse(form, QEvent::MouseButtonRelease, at);
}

inline void PressKey(TCommonCustomForm &form, int key, Qt::KeyboardModifiers mods = Qt::NoModifier,
                     const QString &text = {})
{
    QPointer<QGraphicsView> view(form.View()); // a handler may free the form
    QKeyEvent down(QEvent::KeyPress, key, mods, text);
    QCoreApplication::sendEvent(view, &down);
    QKeyEvent up(QEvent::KeyRelease, key, mods, text);
    // The guard turns null if the view went while the press was handled; there is then nothing to
    // send the release to.
    if (view)
        QCoreApplication::sendEvent(view, &up);
}

// Collects the names of the senders of notify events, in order.
struct TEventLog {
    QStringList lines;
    void Add(const QString &what, TObject *sender)
    {
        // A sender that is null or no component has no name to log and shows as "?", for example
        // "click:?".
        auto *c = dynamic_cast<TComponent *>(sender);
        lines << what + ":" + (c ? c->GetName() : QStringLiteral("?"));
    }
    void Click(TObject *s) { Add("click", s); }
    void DblClick(TObject *s) { Add("dblclick", s); }
    void Resized(TObject *s) { Add("resize", s); }
    void Enter(TObject *s) { Add("enter", s); }
    void Exit(TObject *s) { Add("exit", s); }
    void Change(TObject *s) { Add("change", s); }
    void Tracking(TObject *s) { Add("tracking", s); }
    void Finish(TObject *s) { Add("finish", s); }
    void Timer(TObject *s) { Add("timer", s); }

    TNotifyEvent OnClick() { return TNotifyEvent::Bind<&TEventLog::Click>(this); }
    TNotifyEvent OnDblClick() { return TNotifyEvent::Bind<&TEventLog::DblClick>(this); }
    TNotifyEvent OnResize() { return TNotifyEvent::Bind<&TEventLog::Resized>(this); }
    TNotifyEvent OnEnter() { return TNotifyEvent::Bind<&TEventLog::Enter>(this); }
    TNotifyEvent OnExit() { return TNotifyEvent::Bind<&TEventLog::Exit>(this); }
    TNotifyEvent OnChange() { return TNotifyEvent::Bind<&TEventLog::Change>(this); }
    TNotifyEvent OnTracking() { return TNotifyEvent::Bind<&TEventLog::Tracking>(this); }
    TNotifyEvent OnFinish() { return TNotifyEvent::Bind<&TEventLog::Finish>(this); }
    TNotifyEvent OnTimer() { return TNotifyEvent::Bind<&TEventLog::Timer>(this); }
};
