#include "diRunWatch.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

using TSteady = std::chrono::steady_clock;

struct TWatchState {
    TdiRunWatch::TPrompt Prompt;
    int PeriodMs = TdiRunWatch::kDefaultPeriodMs;
    std::int64_t LastTurnMs = 0;
    bool Asking = false;
    std::thread::id PromptThread; // the thread that installed the prompt: the only one it asks on
    std::function<std::int64_t()> Clock;
};

TWatchState &State()
{
    static TWatchState state;
    return state;
}

bool OnPromptThread()
{
    return State().PromptThread == std::this_thread::get_id();
}

// The thread that follows the clock while a prompt is installed: it sleeps until a period after
// the loop's last turn, and asks the machines for a check when the loop has not turned since.
// Its clock is the system's own (the tests' clock seam moves only when read), and its check only
// makes a machine read the watch's clock sooner.
class TClockFollower {
public:
    void Watch(int periodMs, void (*check)())
    {
        {
            const std::lock_guard lock(m_mutex);
            m_periodMs = periodMs;
            m_check = check;
        }
        NoteTurn();
        if (!m_started) {
            m_started = true;
            std::thread([this] { Run(); }).detach();
        }
        m_wake.notify_all();
    }
    void Unwatch()
    {
        const std::lock_guard lock(m_mutex);
        m_periodMs = 0;
    }
    void NoteTurn() { m_lastTurn.store(TSteady::now().time_since_epoch().count(), std::memory_order_relaxed); }

private:
    void Run()
    {
        std::unique_lock lock(m_mutex);
        for (;;) {
            if (m_periodMs <= 0) {
                m_wake.wait(lock);
                continue;
            }
            const auto period = std::chrono::milliseconds(m_periodMs);
            const TSteady::time_point now = TSteady::now();
            TSteady::time_point next =
                TSteady::time_point(TSteady::duration(m_lastTurn.load(std::memory_order_relaxed))) + period;
            if (now >= next) {
                m_check();
                // Again a while later, for a check a machine took without asking (the loop
                // turned meanwhile, or another thread's machine took it).
                next = now + std::clamp(period / 10, std::chrono::milliseconds(20), std::chrono::milliseconds(250));
            }
            m_wake.wait_until(lock, next);
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_started = false; // the main thread's alone
    int m_periodMs = 0; // 0: no prompt, nothing to follow
    void (*m_check)() = nullptr;
    std::atomic<TSteady::rep> m_lastTurn{0};
};

// Never freed: the runner's own end (at the process's end) still unwatches it, and its thread
// waits without a prompt until the process ends.
TClockFollower &Follower()
{
    static TClockFollower *const follower = new TClockFollower;
    return *follower;
}

// What a sleep waits on: a stop wakes it at once, from any thread. Never freed either: a sleep
// on another thread may still wait when the process ends.
struct TStopSignal {
    std::mutex Mutex;
    std::condition_variable Woken;
};

TStopSignal &StopSignal()
{
    static TStopSignal *const signal = new TStopSignal;
    return *signal;
}

} // namespace

void TdiRunWatch::SetPrompt(TPrompt prompt, int periodMs)
{
    State().Prompt = std::move(prompt);
    State().PromptThread = std::this_thread::get_id();
    State().PeriodMs = periodMs > 0 ? periodMs : kDefaultPeriodMs;
    NoteLoopTurn();
    if (State().Prompt)
        FollowTheClock();
    else
        Follower().Unwatch();
}

void TdiRunWatch::FollowTheClock()
{
    Follower().Watch(State().PeriodMs, [] { s_attention.fetch_or(kCheck, std::memory_order_relaxed); });
}

bool TdiRunWatch::HasPrompt()
{
    return bool(State().Prompt);
}

int TdiRunWatch::PeriodMs()
{
    return State().PeriodMs;
}

void TdiRunWatch::NoteLoopTurn()
{
    State().LastTurnMs = NowMs();
    Follower().NoteTurn();
}

void TdiRunWatch::NoteRunStart()
{
    if (State().Prompt && OnPromptThread())
        NoteLoopTurn();
}

bool TdiRunWatch::Overdue()
{
    const TWatchState &s = State();
    return OnPromptThread() && s.Prompt && !s.Asking && NowMs() - s.LastTurnMs >= s.PeriodMs;
}

void TdiRunWatch::Stop()
{
    s_attention.fetch_or(kStopping, std::memory_order_relaxed);
    // Through the sleeps' lock, so that a sleep that has just found no stop is waiting by now
    // and hears it.
    { const std::lock_guard lock(StopSignal().Mutex); }
    StopSignal().Woken.notify_all();
}

void TdiRunWatch::EndStop()
{
    s_attention.fetch_and(~kStopping, std::memory_order_relaxed);
    NoteLoopTurn();
}

std::atomic<unsigned> TdiRunWatch::s_attention{0};

void TdiRunWatch::ThrowStopped()
{
    throw EdiScriptStopped();
}

bool TdiRunWatch::TakeCheck()
{
    if ((s_attention.load(std::memory_order_relaxed) & kCheck) == 0 || !OnPromptThread())
        return false;
    return (s_attention.fetch_and(~kCheck, std::memory_order_relaxed) & kCheck) != 0;
}

void TdiRunWatch::AskWhenDue()
{
    if (!Overdue())
        return;
    TWatchState &s = State();
    s.Asking = true;
    TAnswer answer = TAnswer::Wait;
    try {
        const TPrompt prompt = s.Prompt; // the prompt may replace itself
        answer = prompt();
    } catch (...) {
        s.Asking = false;
        throw;
    }
    s.Asking = false;
    NoteLoopTurn(); // "wait" gives the script another whole period
    if (answer == TAnswer::Stop)
        Stop();
}

int TdiRunWatch::Expired()
{
    ThrowIfStopping();
    if (OnPromptThread())
        s_attention.fetch_and(~kCheck, std::memory_order_relaxed); // the clock is read now
    AskWhenDue();
    ThrowIfStopping();
    return kStride;
}

bool TdiRunWatch::ExpiredQuietly()
{
    ThrowIfStopping();
    return Overdue();
}

void TdiRunWatch::Sleep(int milliseconds)
{
    if (milliseconds <= 0)
        return;
    // In slices, so that the question comes in time within a long wait; a stop wakes the wait
    // at once.
    constexpr auto kSlice = std::chrono::milliseconds(50);
    const TSteady::time_point end = TSteady::now() + std::chrono::milliseconds(milliseconds);
    TStopSignal &signal = StopSignal();
    while (!Stopping()) {
        const TSteady::time_point now = TSteady::now();
        if (now >= end)
            return;
        {
            std::unique_lock lock(signal.Mutex);
            if (signal.Woken.wait_until(lock, std::min<TSteady::time_point>(end, now + kSlice), [] { return Stopping(); }))
                return;
        }
        AskWhenDue();
    }
}

std::int64_t TdiRunWatch::NowMs()
{
    if (State().Clock)
        return State().Clock();
    return std::chrono::duration_cast<std::chrono::milliseconds>(TSteady::now().time_since_epoch()).count();
}

void TdiRunWatch::SetClock(std::function<std::int64_t()> clock)
{
    State().Clock = std::move(clock);
}
