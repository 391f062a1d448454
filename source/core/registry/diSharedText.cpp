// The process-wide table of shared registry texts.

#include "diSharedText.h"

#include <QHashFunctions>

#include <mutex>
#include <unordered_set>

namespace {

struct TextHash {
    std::size_t operator()(const QString &text) const noexcept { return qHash(text); }
};

} // namespace

const QString &TdiSharedText::Empty()
{
    static const QString empty;
    return empty;
}

const QString *TdiSharedText::Intern(const QString &text)
{
    // A registration stamps one library's name on every member it defines: the last text this
    // thread interned answers most calls without the lock.
    thread_local const QString *last = nullptr;
    if (last && *last == text)
        return last;
    // Registrations run on several threads; the set's nodes never move, so the pointers handed
    // out stay valid while further texts are added.
    static std::mutex lock;
    static auto *texts = new std::unordered_set<QString, TextHash>; // lives as long as the process
    const std::lock_guard<std::mutex> guard(lock);
    last = &*texts->insert(text).first;
    return last;
}
