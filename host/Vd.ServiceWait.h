#pragma once
// TVdServiceWait: the one way a script call on the main thread waits for a platform answer.
//
// The caller makes a wait, hands Finish to the service's callbacks and calls Run: the main
// thread's event loop keeps running (the window stays responsive and the service's own
// callbacks are delivered) until Finish is called, the time-out passes or the wait is cancelled.
// Nested waits (a script that asks for a service from inside another one's callback) each run
// their own loop and end in order.
//
// CancelAll ends every wait in progress at once: the project runner calls it when a close is
// asked for, so a script blocked on the platform does not hold the close back for half a minute.
// A callback that arrives after its wait ended only changes the caller's shared state.

#include <QList>
#include <memory>

class QEventLoop;

class TVdServiceWait : public std::enable_shared_from_this<TVdServiceWait> {
public:
    enum class TOutcome { Finished, TimedOut, Cancelled };

    static std::shared_ptr<TVdServiceWait> Create();

    // Marks the wait finished (any thread is not allowed: main thread only) and ends its loop.
    void Finish();
    bool IsFinished() const { return m_finished; }

    // Runs the event loop until Finish, the time-out (ms) or a cancel. Finish before Run
    // returns Finished at once, without running the loop.
    TOutcome Run(int timeoutMs);

    // Ends every wait now running; they return Cancelled (unless already finished).
    static void CancelAll();
    // The number of waits now running (nested ones included).
    static int ActiveCount();

private:
    TVdServiceWait() = default;

    bool m_finished = false;
    bool m_cancelled = false;
    QEventLoop *m_loop = nullptr;

    static QList<TVdServiceWait *> s_active;
};
