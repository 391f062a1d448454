/*
 * Counts detached threads and makes the application object's destructor wait until the count is
 * back at zero. Run raises the count, the thread lowers it through Finished, and AwaitWorkers,
 * which Run registers as a Qt post routine, raises the flag, calls the handlers and then blocks.
 * They share one WorkerState, whose lock guards all but the atomic flag.
 */
#include "Vd.Workers.h"

#include <QCoreApplication>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace {

struct WorkerState {
    std::mutex Lock;
    std::condition_variable Done;
    int Count = 0;
    QCoreApplication *AwaitedBy = nullptr; // the application whose destruction waits for us
    std::vector<std::function<void()>> ClosingHandlers;
    std::atomic<bool> Closing{false};
};

WorkerState &State()
{
    static WorkerState state;
    return state;
}

// Runs from the application object's destructor, before the object goes.
void AwaitWorkers()
{
    WorkerState &s = State();
    std::vector<std::function<void()>> handlers;
    {
        std::lock_guard lock(s.Lock);
        // The handlers are copied so that they run without the lock; one that called Pending or
        // AddClosingHandler would otherwise deadlock.
        handlers = s.ClosingHandlers;
    }
    s.Closing = true;
    for (const auto &h : handlers)
        h();
    std::unique_lock lock(s.Lock);
    s.Done.wait(lock, [&] { return s.Count == 0; });
    s.AwaitedBy = nullptr;
    s.Closing = false;
}

void Finished()
{
    WorkerState &s = State();
    std::lock_guard lock(s.Lock);
    if (--s.Count == 0)
        s.Done.notify_all();
}

} // namespace

bool TWorkers::Run(std::function<void()> work)
{
    WorkerState &s = State();
    {
        std::lock_guard lock(s.Lock);
        // Counted before the thread exists, so a closing application cannot see zero while a
        // thread is starting. If the start fails, the catch below takes the count back.
        ++s.Count;
        QCoreApplication *app = QCoreApplication::instance();
        // Registers the wait once for each application object, not once per worker.
        if (app && s.AwaitedBy != app) {
            qAddPostRoutine(&AwaitWorkers);
            s.AwaitedBy = app;
        }
    }
    try {
        std::thread([work = std::move(work)]() mutable {
            work();
            work = nullptr; // what the work captured goes before the count drops
            Finished();
        }).detach();
        return true;
    } catch (const std::system_error &) {
        Finished();
        return false;
    }
}

int TWorkers::Pending()
{
    WorkerState &s = State();
    std::lock_guard lock(s.Lock);
    return s.Count;
}

void TWorkers::PostToMain(std::function<void()> fn)
{
    QCoreApplication *app = QCoreApplication::instance();
    if (app)
        QMetaObject::invokeMethod(app, std::move(fn), Qt::QueuedConnection);
}

std::atomic<bool> &TWorkers::Closing()
{
    return State().Closing;
}

void TWorkers::AddClosingHandler(std::function<void()> handler)
{
    WorkerState &s = State();
    std::lock_guard lock(s.Lock);
    s.ClosingHandlers.push_back(std::move(handler));
}
