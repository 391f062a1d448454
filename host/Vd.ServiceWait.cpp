/*
 * Blocks a main-thread caller in a nested Qt event loop until Finish, a timer or CancelAll quits
 * it. Run keeps the wait in s_active while its loop executes, which is how CancelAll reaches the
 * running waits, nested ones included.
 */
#include "Vd.ServiceWait.h"

#include <QEventLoop>
#include <QTimer>

QList<TVdServiceWait *> TVdServiceWait::s_active;

std::shared_ptr<TVdServiceWait> TVdServiceWait::Create()
{
    return std::shared_ptr<TVdServiceWait>(new TVdServiceWait);
}

void TVdServiceWait::Finish()
{
    m_finished = true;
    if (m_loop)
        m_loop->quit();
}

TVdServiceWait::TOutcome TVdServiceWait::Run(int timeoutMs)
{
    if (m_finished)
        return TOutcome::Finished;
    // The callbacks hold their own reference; this one keeps the wait alive while its loop runs.
    const std::shared_ptr<TVdServiceWait> self = shared_from_this();
    QEventLoop loop;
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
    deadline.start(timeoutMs > 0 ? timeoutMs : 0);
    m_loop = &loop;
    s_active.append(this);
    loop.exec(QEventLoop::AllEvents);
    s_active.removeOne(this);
    // The loop is a local of Run, so the pointer is cleared before returning; a late Finish then
    // sets only the flag instead of touching a destroyed loop.
    m_loop = nullptr;
    if (m_finished)
        return TOutcome::Finished;
    return m_cancelled ? TOutcome::Cancelled : TOutcome::TimedOut;
}

void TVdServiceWait::CancelAll()
{
    for (TVdServiceWait *wait : std::as_const(s_active)) {
        wait->m_cancelled = true;
        if (wait->m_loop)
            wait->m_loop->quit();
    }
}

int TVdServiceWait::ActiveCount()
{
    return int(s_active.size());
}
