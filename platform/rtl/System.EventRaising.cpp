#include "System.EventRaising.h"

#include "System.Classes.h"
#include "System.Object.h"

#include <QObject>
#include <QPointer>
#include <QtGlobal>

#include <algorithm>
#include <exception>
#include <vector>

namespace {

class TDeferredFree;

struct TDeferred {
    TObject *Object = nullptr;
    QPointer<QObject> Alive;          // nulled when something else destroys the object first
    TDeferredFree *Carrier = nullptr; // set once the free is on its way
};

struct TRaisingState {
    // The raising objects as a stack: each event's marks lie above those of the events it runs
    // in. A handful of entries: a sender, its parents and owners, times the events nested.
    std::vector<const TObject *> Marks;
    std::vector<TDeferred> Deferred;
};

thread_local TRaisingState t_state;

TParentOnScreen g_parentOnScreen = nullptr;
THandlerErrorReport g_handlerErrorReport = nullptr;

// A chain of parents and owners longer than this is not one a form builds.
constexpr std::size_t kMaxMarksPerEvent = 256;

// Frees its object when it is deleted: by the event loop (deleteLater) or by FreeDeferredObjects.
class TDeferredFree final : public QObject {
public:
    ~TDeferredFree() override
    {
        std::vector<TDeferred> &deferred = t_state.Deferred;
        const auto it = std::find_if(deferred.begin(), deferred.end(),
                                     [this](const TDeferred &d) { return d.Carrier == this; });
        if (it == deferred.end())
            return;
        TObject *object = it->Object;
        const bool alive = !it->Alive.isNull();
        deferred.erase(it); // before the free: it may defer others
        if (!alive)
            return;
        ReportingHandlerErrors([object] { TObject::Free(object); });
    }
};

bool Marked(const TRaisingState &s, const TObject *object)
{
    return std::find(s.Marks.begin(), s.Marks.end(), object) != s.Marks.end();
}

// Sends the frees whose objects raise nothing any more on their way; forgets those of objects
// already gone.
void ScheduleReady(TRaisingState &s)
{
    std::erase_if(s.Deferred, [](const TDeferred &d) { return !d.Carrier && d.Alive.isNull(); });
    for (TDeferred &d : s.Deferred) {
        if (d.Carrier || Marked(s, d.Object))
            continue;
        d.Carrier = new TDeferredFree;
        d.Carrier->deleteLater();
    }
}

} // namespace

TRaisingEvent::TRaisingEvent(TObject *sender) : m_first(t_state.Marks.size())
{
    Hold(sender);
}

void TRaisingEvent::Hold(const TObject *object)
{
    std::vector<const TObject *> &marks = t_state.Marks;
    if (!object || std::find(marks.begin() + std::ptrdiff_t(m_first), marks.end(), object) != marks.end())
        return;
    const std::size_t start = marks.size();
    marks.push_back(object);
    // Breadth first through parents and owners; each object once per event.
    for (std::size_t i = start; i < marks.size() && marks.size() - m_first < kMaxMarksPerEvent; ++i) {
        const auto *component = dynamic_cast<const TComponent *>(marks[i]);
        if (!component)
            continue;
        const TObject *parent = g_parentOnScreen ? g_parentOnScreen(component) : nullptr;
        for (const TObject *holder : {parent, static_cast<const TObject *>(component->Owner())}) {
            if (holder && std::find(marks.begin() + std::ptrdiff_t(m_first), marks.end(), holder) == marks.end())
                marks.push_back(holder);
        }
    }
}

TRaisingEvent::~TRaisingEvent()
{
    TRaisingState &s = t_state;
    s.Marks.resize(m_first);
    if (!s.Deferred.empty()) [[unlikely]]
        ScheduleReady(s);
}

bool IsRaisingEvent(const TObject *object)
{
    return object && Marked(t_state, object);
}

bool DeferFreeWhileRaising(TObject *object)
{
    TRaisingState &s = t_state;
    if (!object || !Marked(s, object))
        return false;
    auto *q = dynamic_cast<QObject *>(object);
    if (!q)
        return false; // only what the event machinery reaches raises, and that is a QObject
    if (IsFreeDeferred(object))
        return true; // already waiting: one free
    // The object hears of its end while the script still sees it (a form runs OnDestroy); what
    // that runs may free it meanwhile, or have its free wait already.
    const QPointer<QObject> alive(q);
    object->BeforeDeferredFree();
    if (!alive || !TLiveObjects::Contains(object) || IsFreeDeferred(object))
        return true;
    s.Deferred.push_back({object, QPointer<QObject>(q), nullptr});
    TLiveObjects::Remove(object);
    return true;
}

void FreeQueued(TObject *object)
{
    if (object && !DeferFreeWhileRaising(object) && !IsFreeDeferred(object))
        TObject::Free(object);
}

bool IsFreeDeferred(const TObject *object)
{
    const std::vector<TDeferred> &deferred = t_state.Deferred;
    return object && std::any_of(deferred.begin(), deferred.end(), [object](const TDeferred &d) {
               return d.Object == object && !d.Alive.isNull();
           });
}

void FreeDeferredObjects()
{
    TRaisingState &s = t_state;
    ScheduleReady(s);
    // Each carrier takes its own entry out as it goes (and a free may add new ones).
    for (;;) {
        const auto it = std::find_if(s.Deferred.begin(), s.Deferred.end(),
                                     [](const TDeferred &d) { return d.Carrier != nullptr; });
        if (it == s.Deferred.end())
            break;
        delete it->Carrier;
    }
}

std::size_t DeferredFreeCount()
{
    return t_state.Deferred.size();
}

void SetHandlerErrorReport(THandlerErrorReport report)
{
    g_handlerErrorReport = report;
}

void ReportHandlerError(const std::exception_ptr &error) noexcept
{
    try {
        if (g_handlerErrorReport) {
            g_handlerErrorReport(error);
            return;
        }
        std::rethrow_exception(error);
    } catch (const Exception &e) {
        qWarning("%s: %s", e.ClassName(), qPrintable(e.Message));
    } catch (const std::exception &e) {
        qWarning("A handler failed: %s", e.what());
    } catch (...) {
        qWarning("A handler failed");
    }
}

void SetParentOnScreen(TParentOnScreen parentOf)
{
    g_parentOnScreen = parentOf;
}
