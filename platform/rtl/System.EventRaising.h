#pragma once
// Objects raising an event into a script, and the frees that wait for them.
//
// A script's handler may free the object that raises its event, or the form that object sits
// on, while the host code that raised the event is still on the stack and goes on using the
// object once the handler returns (an edit's text setter, a layout pass, a form's close). So
// while an object raises an event it is marked raising, and so is everything whose freeing
// would take it along: its parents on screen and its owners, up to the form and beyond.
//
// The script's Free of a marked object does not destroy it. The object leaves the live-object
// table at once, so the script meets it as gone (its number resolves to nothing, no event of
// it reaches a script any more), while the host code still running on it finds it whole. It is
// freed once the last event it is marked for has returned and the host code has finished: on
// the event loop's next turn (a deferred delete, which a nested loop started before it does not
// run early), or when FreeDeferredObjects is called (the project's close, the run's end).
// Something else freeing it on the way (its owner, its parent) is noticed; nothing is freed twice.
//
// A free queued for later (a form's Release, a close whose action frees, a helper that frees
// itself when idle) comes due when a loop runs its queue, and a handler that lets the loop run
// (ProcessMessages, a modal form) runs it in the middle of its event. Such a free goes through
// FreeQueued and waits in the same way when its object raises.
//
// A walk that calls out to handlers (a data set telling its sources, a grid link loading its
// rows) holds what it walks in the same way: it marks the objects it goes on using afterwards, so
// a handler's free of any of them waits until the walk is over.
//
// An error of a handler raised while an object is freed (its free tells others, who raise their
// events) cannot reach the code that freed it: the free goes on, and the error goes to the
// handler-error report (the visual layer installs the global exception handler there).
//
// Marks are kept per thread; events reach scripts on the main thread.

#include <cstddef>
#include <exception>

class TObject;

// Marks sender and what holds it as raising for the scope's life (nested events nest; an
// exception unwinding the scope takes the marks away as well). A null sender marks nothing.
class TRaisingEvent {
public:
    explicit TRaisingEvent(TObject *sender);
    ~TRaisingEvent();
    TRaisingEvent(const TRaisingEvent &) = delete;
    TRaisingEvent &operator=(const TRaisingEvent &) = delete;

    // Marks one more object (and what holds it) for the scope's life; only while this scope is
    // the innermost one. A null object marks nothing.
    void Hold(const TObject *object);

private:
    std::size_t m_first; // where this event's marks start in the thread's list
};

// True while object (or something it holds) raises an event.
bool IsRaisingEvent(const TObject *object);

// The script's free of an object it may free: when the object is raising, it leaves the
// live-object table now, its free waits as described above, and the answer is true; false
// when the caller is to free it now.
bool DeferFreeWhileRaising(TObject *object);

// A queued free come due: waits as above while the object raises, else frees it now. An object
// whose free already waits is not freed again.
void FreeQueued(TObject *object);

// True for an object whose free waits: the script has let go of it.
bool IsFreeDeferred(const TObject *object);

// Carries out every waiting free whose events have returned; frees that still wait for an event
// follow when it returns.
void FreeDeferredObjects();

// The frees that wait (for tests and the run log).
std::size_t DeferredFreeCount();

// Where an error of a handler raised during a free goes; without a report installed it is
// logged. Never raises.
using THandlerErrorReport = void (*)(const std::exception_ptr &error);
void SetHandlerErrorReport(THandlerErrorReport report);
void ReportHandlerError(const std::exception_ptr &error) noexcept;

// Runs f; an error it raises goes to ReportHandlerError and the caller goes on (a free telling
// others of its end, whose handlers may raise).
template <typename F>
void ReportingHandlerErrors(F &&f) noexcept
{
    try {
        f();
    } catch (...) {
        ReportHandlerError(std::current_exception());
    }
}

// How the parent on screen of an object is found, for the marks (the visual layer installs it:
// freeing a parent frees its children). Owners are found without it.
using TParentOnScreen = const TObject *(*)(const TObject *object);
void SetParentOnScreen(TParentOnScreen parentOf);
