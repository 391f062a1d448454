#include "FMX.Types.h"

#include "System.EventRaising.h"

#include <QCoreApplication>
#include <QDebug>
#include <QPointer>

#include <algorithm>
#include <iterator>

// ---------------------------------------------------------------------------------------------
// Exceptions from the event loop

namespace {

TExceptionHandler &EventExceptionHandler()
{
    static TExceptionHandler handler;
    return handler;
}

} // namespace

void SetEventExceptionHandler(TExceptionHandler handler)
{
    EventExceptionHandler() = std::move(handler);
}

void HandleEventException(const std::exception_ptr &error)
{
    if (const TExceptionHandler &handler = EventExceptionHandler()) {
        try {
            handler(error);
            return;
        } catch (...) {
            // a failing handler must not take the event loop down; fall through to the log
        }
    }
    LogException(error);
}

namespace {

// An error of a handler that a free sets off goes where the event loop's go.
[[maybe_unused]] const bool kHandlerErrorsReported = (SetHandlerErrorReport(&HandleEventException), true);

} // namespace

void LogException(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const Exception &e) {
        qWarning().noquote() << e.ClassName() << ":" << e.Message;
    } catch (const std::exception &e) {
        qWarning().noquote() << "exception:" << e.what();
    } catch (...) {
        qWarning() << "unknown exception in an event handler";
    }
}

// ---------------------------------------------------------------------------------------------
// TPosition, TBounds

void TPosition::SetPoint(QPointF p)
{
    if (p == m_point)
        return;
    m_point = p;
    if (m_onChange)
        m_onChange();
}

void TPosition::Assign(const TPersistent *source)
{
    if (auto *other = dynamic_cast<const TPosition *>(source)) {
        SetPoint(other->m_point);
        return;
    }
    TPersistent::Assign(source);
}

void TBounds::Set(float &field, float v)
{
    if (field == v)
        return;
    field = v;
    if (m_onChange)
        m_onChange();
}

void TBounds::SetBounds(float left, float top, float right, float bottom)
{
    if (left == m_left && top == m_top && right == m_right && bottom == m_bottom)
        return;
    m_left = left;
    m_top = top;
    m_right = right;
    m_bottom = bottom;
    if (m_onChange)
        m_onChange();
}

void TBounds::Assign(const TPersistent *source)
{
    if (auto *other = dynamic_cast<const TBounds *>(source)) {
        SetBounds(other->m_left, other->m_top, other->m_right, other->m_bottom);
        return;
    }
    TPersistent::Assign(source);
}

// ---------------------------------------------------------------------------------------------
// TFmxObject

TFmxObject::TFmxObject(TComponent *owner) : TComponent(owner) {}

namespace {

// A parent frees its children: a child raising an event into a script keeps its parents from
// being freed under it (System.EventRaising).
[[maybe_unused]] const bool kParentsRaiseWithChildren = (SetParentOnScreen([](const TObject *object) -> const TObject * {
                                            const auto *fmx = dynamic_cast<const TFmxObject *>(object);
                                            return fmx ? fmx->Parent() : nullptr;
                                        }),
                                        true);

} // namespace

TFmxObject::~TFmxObject()
{
    DeleteChildren();
    Detach();
}

void TFmxObject::BeforeDestruction()
{
    TComponent::BeforeDestruction();
    DeleteChildren();
    Detach();
}

void TFmxObject::Detach()
{
    if (m_parent)
        m_parent->RemoveObject(this);
}

TFmxObject *TFmxObject::Children(int index) const
{
    if (index < 0 || index >= ChildrenCount())
        throw EListError(QStringLiteral("List index out of bounds (%1)").arg(index));
    return m_children[std::size_t(index)];
}

TFmxChildrenList *TFmxObject::ChildrenList() const
{
    if (!m_childrenList)
        m_childrenList = MakeHeld<TFmxChildrenList>(this);
    return m_childrenList.get();
}

bool TFmxObject::IsChild(TFmxObject *child) const
{
    for (const TFmxObject *p = child ? child->m_parent : nullptr; p; p = p->m_parent)
        if (p == this)
            return true;
    return false;
}

int TFmxObject::Index() const
{
    if (!m_parent)
        return -1;
    const auto &list = m_parent->m_children;
    return int(std::find(list.begin(), list.end(), this) - list.begin());
}

void TFmxObject::SetIndex(int index)
{
    if (!m_parent)
        return;
    auto &list = m_parent->m_children;
    const int count = int(list.size());
    index = std::clamp(index, 0, count - 1);
    const int current = Index();
    if (current == index)
        return;
    list.erase(list.begin() + current);
    list.insert(list.begin() + index, this);
    for (int i = 0; i < count && m_parent->m_stacksChildren; ++i)
        list[std::size_t(i)]->StackIndexChanged(i);
    m_parent->ChildOrderChanged();
    if (TakesPartInAlign() || m_parent->PlacesEveryChild())
        m_parent->RealignForChild();
}

void TFmxObject::BringToFront()
{
    if (m_parent)
        SetIndex(m_parent->ChildrenCount() - 1);
}

void TFmxObject::SendToBack()
{
    SetIndex(0);
}

void TFmxObject::SetParent(TFmxObject *parent)
{
    if (parent == m_parent)
        return;
    if (parent)
        parent->AddObject(this);
    else
        m_parent->RemoveObject(this);
}

void TFmxObject::InsertObject(int index, TFmxObject *child)
{
    if (!child || IsDestroying() || child->IsDestroying())
        return;
    if (child->m_parent == this) {
        child->SetIndex(index);
        return;
    }
    for (const TFmxObject *p = this; p; p = p->m_parent)
        if (p == child)
            throw EInvalidOperation(QStringLiteral("An object cannot be its own parent or the parent of its parent"));
    if (child->m_parent)
        child->m_parent->RemoveObject(child);

    index = std::clamp(index, 0, ChildrenCount());
    m_children.insert(m_children.begin() + index, child);
    child->m_parent = this;
    child->AddToUpdate(m_updating - child->m_updating);
    for (int i = index; i < ChildrenCount() && m_stacksChildren; ++i)
        m_children[std::size_t(i)]->StackIndexChanged(i);
    child->ParentChanged();
    ChildrenChanged();
    if (child->TakesPartInAlign() || PlacesEveryChild())
        RealignForChild();
}

void TFmxObject::RemoveObject(TFmxObject *child)
{
    if (!child || child->m_parent != this)
        return;
    child->LeavingParent();
    // Searched from the end: children leave mostly from the last (DeleteChildren, a list
    // clearing), or else from the first (rows put in at the front, freed by their owner in the
    // order they came): either way the search is short.
    auto it = m_children.begin();
    if (*it != child)
        it = std::next(std::find(m_children.rbegin(), m_children.rend(), child)).base();
    const int index = int(it - m_children.begin());
    m_children.erase(it);
    child->m_parent = nullptr;
    child->AddToUpdate(-m_updating);
    for (int i = index; i < ChildrenCount() && m_stacksChildren; ++i)
        m_children[std::size_t(i)]->StackIndexChanged(i);
    child->ParentChanged();
    if (!IsDestroying()) {
        ChildrenChanged();
        if (child->TakesPartInAlign() || PlacesEveryChild()) {
            if (m_aligning)
                m_childLeftDuringPass = true;
            RealignForChild();
        }
    }
}

void TFmxObject::DeleteChildren()
{
    while (!m_children.empty())
        TObject::Free(m_children.back());
}

IRoot *TFmxObject::Root() const
{
    for (TFmxObject *p = const_cast<TFmxObject *>(this); p; p = p->m_parent)
        if (IRoot *root = p->AsRoot())
            return root;
    return nullptr;
}

void TFmxObject::BeginUpdate()
{
    AddToUpdate(1);
}

void TFmxObject::EndUpdate()
{
    if (m_updating > 0)
        AddToUpdate(-1);
}

// Moves the update count of this object and its subtree by delta. The parent realigns
// before its children leave the update, so every child realigns once, with its final size.
void TFmxObject::AddToUpdate(int delta)
{
    if (delta == 0)
        return;
    const bool wasUpdating = m_updating > 0;
    m_updating = std::max(0, m_updating + delta);
    if (wasUpdating && m_updating == 0 && m_needsRealign)
        Realign();
    for (TFmxObject *child : std::vector<TFmxObject *>(m_children))
        child->AddToUpdate(delta);
}

void TFmxObject::Realign()
{
    if (m_aligning || IsDestroying())
        return;
    if (IsUpdating()) {
        m_needsRealign = true;
        return;
    }
    RunPass();
}

void TFmxObject::RunPass()
{
    // A handler freeing or taking away a child the pass had placed has the others close the
    // gap at once; a few times at the most, as a handler may take one away on every pass.
    for (int pass = 0; pass < 4; ++pass) {
        m_needsRealign = false;
        m_childLeftDuringPass = false;
        {
            m_aligning = true;
            struct Reset {
                bool &flag;
                ~Reset() { flag = false; }
            } reset{m_aligning};
            s_childrenAligned += m_children.size();
            DoRealign();
        }
        if (!m_childLeftDuringPass || IsDestroying())
            return;
    }
    m_childLeftDuringPass = false;
}

namespace {

// The objects whose layout waits under a lazy form (the UI lives on the main thread), and
// whether a run of them is queued on the event loop.
std::vector<QPointer<TFmxObject>> s_heldLayouts;
bool s_heldLayoutsQueued = false;

void QueueHeldLayouts()
{
    if (s_heldLayoutsQueued || s_heldLayouts.empty() || !QCoreApplication::instance())
        return;
    s_heldLayoutsQueued = true;
    QMetaObject::invokeMethod(QCoreApplication::instance(), [] { GuardedCall([] { TFmxObject::RunHeldLayouts(); }); },
                              Qt::QueuedConnection);
}

} // namespace

void TFmxObject::RealignForChild()
{
    if (m_aligning || IsDestroying())
        return;
    if (IsUpdating()) {
        m_needsRealign = true;
        return;
    }
    const TFmxObject *top = this;
    while (top->m_parent)
        top = top->m_parent;
    if (!top->m_laysOutLazily || !PlacesChildrenOnly() || !QCoreApplication::instance()) {
        Realign();
        return;
    }
    m_needsRealign = true;
    if (m_layoutHeld)
        return;
    m_layoutHeld = true;
    s_heldLayouts.emplace_back(this);
    QueueHeldLayouts();
}

void TFmxObject::RunHeldLayouts()
{
    s_heldLayoutsQueued = false;
    // A pass may hold further layouts (a handler resizing a control): they run in the next
    // round, and what still waits after a few rounds on the next turn of the event loop.
    for (int round = 0; round < 4 && !s_heldLayouts.empty(); ++round) {
        std::vector<QPointer<TFmxObject>> held;
        held.swap(s_heldLayouts);
        std::size_t next = 0;
        // A handler's error leaves the pass: what was not yet run waits on.
        struct KeepTheRest {
            std::vector<QPointer<TFmxObject>> &held;
            std::size_t &next;
            ~KeepTheRest()
            {
                if (next < held.size()) {
                    s_heldLayouts.insert(s_heldLayouts.end(), held.begin() + std::ptrdiff_t(next), held.end());
                    QueueHeldLayouts();
                }
            }
        } keep{held, next};
        while (next < held.size()) {
            const QPointer<TFmxObject> object = held[next++];
            if (!object)
                continue;
            object->m_layoutHeld = false;
            if (!object->m_needsRealign || object->IsUpdating())
                continue;
            object->CatchUpParents();
            if (object)
                object->Realign();
        }
    }
    QueueHeldLayouts();
}

void TFmxObject::CatchUpLayout(const char *member) const
{
    const TFmxObject *waiting = m_parent;
    while (waiting && !waiting->m_needsRealign)
        waiting = waiting->m_parent;
    if (!waiting)
        return; // the common read: nothing waits on the way down
    auto *self = const_cast<TFmxObject *>(this);
    const QPointer<TFmxObject> alive(self);
    {
        const TRaisingEvent reading(self);
        CatchUpParents();
    }
    if (!alive)
        RaiseGoneDuringRead(member);
}

void TFmxObject::RaiseGoneDuringRead(const char *member)
{
    throw EInvalidPointer(QStringLiteral("%1: the value is not a live object").arg(QLatin1String(member)));
}

void TFmxObject::CatchUpParents() const
{
    TFmxObject *parent = m_parent;
    if (!parent)
        return;
    parent->CatchUpParents();
    if (!parent->m_needsRealign || parent->m_aligning || parent->IsDestroying())
        return;
    parent->RunPass();
}

// ---------------------------------------------------------------------------------------------
// TTimer

TTimer::TTimer(TComponent *owner) : TFmxObject(owner)
{
    QObject::connect(&m_timer, &QTimer::timeout, this, [this] { GuardedCall([this] { DoOnTimer(); }); });
}

void TTimer::SetInterval(int ms)
{
    if (ms == m_interval)
        return;
    m_interval = std::max(0, ms);
    UpdateTimer();
}

void TTimer::SetEnabled(bool enabled)
{
    if (enabled == m_enabled)
        return;
    m_enabled = enabled;
    UpdateTimer();
}

void TTimer::SetOnTimer(TNotifyEvent e)
{
    m_onTimer = e;
    UpdateTimer();
}

void TTimer::UpdateTimer()
{
    m_timer.stop();
    if (m_enabled && m_interval > 0 && m_onTimer)
        m_timer.start(m_interval);
}

void TTimer::DoOnTimer()
{
    m_onTimer(this);
}

// ---------------------------------------------------------------------------------------------
// TTouchManager

void TTouchManager::AddGesture(int ordinal)
{
    if (ordinal >= 0 && ordinal <= 6)
        m_gestures |= TInteractiveGesture(1 << ordinal);
}

void TTouchManager::Assign(const TPersistent *source)
{
    if (auto *other = dynamic_cast<const TTouchManager *>(source)) {
        m_gestures = other->m_gestures;
        return;
    }
    TPersistent::Assign(source);
}
