#pragma once
// TdiRunWatch: the check that keeps a script which never gives the event loop back from freezing
// the program.
//
// Machines count down on their backward jumps and calls (TdiVirtualMachine::FWatchCountdown);
// when a count of kStride runs out the machine calls Expired, which starts the count again and
// reads the clock: no clock is read per instruction. When the event loop has not turned for the
// watch's period (the host notes every turn with NoteLoopTurn) and a host has installed the
// prompt, the prompt asks the member whether to stop the script or wait another period. The
// prompt runs inside the machine's call, in a nested event loop of its own: the machine's state
// is then that of a native call in progress, so the scripts the loop may run (a timer's handler)
// run as they would under any native call.
//
// A count measures turns, not time: a loop whose every turn waits in a native call (a sleep, a
// control added to a long aligned list) would run a count for minutes. So while a prompt is
// installed a thread of the watch follows the clock: once the loop has not turned for a period
// it asks for a check (Attention), which every machine sees at the return of its next native
// call, the check it makes there for a stop anyway; the machine then ends its count (TakeCheck),
// and its next backward jump or call reads the clock. A native call that itself waits long
// waits through Sleep, which asks when the period is over.
//
// Stopping (Stop, or the prompt's answer) makes every machine raise EdiScriptStopped at its next
// check: a backward jump or call once its count runs out, the return of any native call, the
// start of a run. EdiScriptStopped is no engine Exception, so no try statement of a script
// catches it, and the finally parts of try statements are skipped while it passes (a finally
// part could loop or wait for ever too). It stays in force until the host ends it (EndStop),
// once the project has closed. The prompt is asked only on the thread that installed it (the
// main thread); a machine on another thread keeps its own count and is only ever stopped.

#include <QString>
#include <atomic>
#include <cstdint>
#include <exception>
#include <functional>

// The script was stopped from outside (the member, a closing project): not catchable by scripts.
class EdiScriptStopped : public std::exception {
public:
    const char *what() const noexcept override { return "The script was stopped."; }
};

class TdiRunWatch {
public:
    enum class TAnswer { Wait, Stop };
    using TPrompt = std::function<TAnswer()>;

    // Backward jumps and calls between two reads of the clock: a fraction of a millisecond of
    // the tightest loop.
    static constexpr int kStride = 1 << 16;
    static constexpr int kDefaultPeriodMs = 5000;

    // The host's question to the member (nil: no question, scripts run as long as they like).
    static void SetPrompt(TPrompt prompt, int periodMs = kDefaultPeriodMs);
    static bool HasPrompt();
    static int PeriodMs();
    // The event loop turned (or the script waited for the member): the period starts again.
    static void NoteLoopTurn();
    // An outermost run starts on the prompt's thread (the event loop or the host hands the
    // thread over): the period starts again, so that what the host did before (a compile) is
    // not counted against the script.
    static void NoteRunStart();
    // True when a prompt is installed and the loop has not turned for a whole period.
    static bool Overdue();

    // Every machine stops at its next check, until EndStop.
    static void Stop();
    static void EndStop();
    // Inline: every return of a native call asks.
    static bool Stopping() { return (s_attention.load(std::memory_order_relaxed) & kStopping) != 0; }
    static void ThrowIfStopping()
    {
        if (Stopping()) [[unlikely]]
            ThrowStopped();
    }
    [[noreturn]] static void ThrowStopped();
    // A stop, or a check the watch asks for: one load, what a machine reads after every native
    // call. The machine then raises when stopping, and ends its count when TakeCheck says so.
    static bool Attention() { return s_attention.load(std::memory_order_relaxed) != 0; }
    // True once after the watch asked for a check (on the prompt's thread only).
    static bool TakeCheck();

    // A machine's count ran out (the machine's state is that of a native call in progress):
    // raises EdiScriptStopped when stopping, asks the prompt when overdue, and answers the
    // next count.
    static int Expired();
    // The same for code that cannot let other scripts run (the integer tier): never asks,
    // answers true when the prompt is due (the caller then goes where it may ask).
    static bool ExpiredQuietly();
    // A native call's wait of the given time: the question comes when the period is over (in
    // the call, as a message box of the call would), and a stop ends the wait at once (the
    // machine raises at the call's return).
    static void Sleep(int milliseconds);

    // Milliseconds of a monotonic clock (a seam for tests through SetClock).
    static std::int64_t NowMs();
    static void SetClock(std::function<std::int64_t()> clock);

private:
    static constexpr unsigned kStopping = 1;
    static constexpr unsigned kCheck = 2;
    // Asks the prompt when overdue; a "Durdur" stops.
    static void AskWhenDue();
    static void FollowTheClock();
    static std::atomic<unsigned> s_attention;
};
