#include "diRunWatch.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace {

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

} // namespace

void TdiRunWatch::SetPrompt(TPrompt prompt, int periodMs)
{
    State().Prompt = std::move(prompt);
    State().PromptThread = std::this_thread::get_id();
    State().PeriodMs = periodMs > 0 ? periodMs : kDefaultPeriodMs;
    NoteLoopTurn();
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
}

bool TdiRunWatch::Overdue()
{
    const TWatchState &s = State();
    return OnPromptThread() && s.Prompt && !s.Asking && NowMs() - s.LastTurnMs >= s.PeriodMs;
}

void TdiRunWatch::Stop()
{
    s_stopping.store(true, std::memory_order_relaxed);
}

void TdiRunWatch::EndStop()
{
    s_stopping.store(false, std::memory_order_relaxed);
    NoteLoopTurn();
}

std::atomic<bool> TdiRunWatch::s_stopping{false};

void TdiRunWatch::ThrowStopped()
{
    throw EdiScriptStopped();
}

int TdiRunWatch::Expired()
{
    ThrowIfStopping();
    if (Overdue()) {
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
        ThrowIfStopping();
    }
    return kStride;
}

bool TdiRunWatch::ExpiredQuietly()
{
    ThrowIfStopping();
    return Overdue();
}

std::int64_t TdiRunWatch::NowMs()
{
    if (State().Clock)
        return State().Clock();
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void TdiRunWatch::SetClock(std::function<std::int64_t()> clock)
{
    State().Clock = std::move(clock);
}
