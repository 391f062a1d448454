/*
 * Binds script routines to the event properties of host objects. An adapter gives the dispatcher
 * class and code pointer for an event type; the broker makes one dispatcher per binding and writes
 * a TMethod into the property whose Data is that dispatcher. The handler found there before is
 * kept in OldCall, so the bindings of one event form a chain from the newest down to the host's
 * own handler, possibly through dispatchers of several brokers. Unbinding walks that chain and
 * splices one link out. The adapter list and the list of live brokers are shared by the whole
 * process.
 */
#include "diEvents.h"

#include "diErrors.h"
#include "diRtti.h"

#include <System.EventRaising.h>
#include <System.SysUtils.h>

#include <cmath>
#include <cstring>

namespace {

const QString kNotPublished = QStringLiteral("Invalid property (event) information or property is not published");

bool SameMethod(const TMethod &a, const TMethod &b)
{
    // Dispatchers of one event type share their Code and differ only in Data, so both halves must
    // be compared.
    return a.Code == b.Code && a.Data == b.Data;
}

void CheckInstance(const QObject *instance, const QString &propName, const char *message)
{
    if (!instance || propName.isEmpty())
        RaiseScripterFatal(QString::fromLatin1(message));
}

QMetaProperty RequireEvent(const QObject *instance, const QString &propName)
{
    const QMetaProperty p = TdiDirovaerEventBroker::EventProperty(instance, propName);
    if (!p.isValid())
        RaiseScripterFatal(kNotPublished);
    return p;
}

bool BeingDestroyed(const QObject *instance)
{
    // A QObject that is not also a TObject, or a null pointer, counts as not being destroyed.
    auto *object = dynamic_cast<const TObject *>(instance);
    return object && object->IsDestroying();
}

// A value that clears an event: empty, Null, the empty text or the integer 0.
bool ClearsEvent(const Variant &value)
{
    const Variant &v = value.Deref();
    if (v.IsEmpty() || v.IsNull())
        return true;
    // Only integer types are tested for zero. A floating-point 0.0 is not a clearing value and
    // goes on to the setter as routine text.
    switch (v.BaseType()) {
    case varSmallint: case varInteger: case varByte: case varWord: case varShortInt: case varLongWord:
    case varInt64: case varUInt64:
        return v.RawInt64() == 0;
    default:
        break;
    }
    return v.IsText() && VariantToText(v).isEmpty();
}

// Every broker that lives: an event's chain may pass through dispatchers of several scripters.
std::vector<TdiDirovaerEventBroker *> &LiveBrokers()
{
    // A function-local static is built during the first broker's construction, so it outlives even
    // a broker with static storage, whose destructor still needs the list.
    static std::vector<TdiDirovaerEventBroker *> brokers;
    return brokers;
}

} // namespace

QString RoutineOfLabel(const QString &label)
{
    // "[12]DoClick" gives "DoClick" and a plain "DoClick" is answered as it is. "[12]" and an
    // unclosed "[12" both give an empty name, which RunRoutine treats as nothing to run.
    if (!label.startsWith(u'['))
        return label;
    const qsizetype close = label.indexOf(u']');
    return close < 0 ? QString() : label.mid(close + 1);
}

// --- Adapters ------------------------------------------------------------------------------------

TdiEventAdapter *TdiEventAdapters::Add()
{
    // Each adapter has its own allocation, so the pointers held by dispatchers stay valid when the
    // vector grows.
    m_items.push_back(std::make_unique<TdiEventAdapter>());
    return m_items.back().get();
}

TdiEventAdapter *TdiEventAdapters::FindAdapter(QMetaType rttiInfo) const
{
    for (const auto &a : m_items) {
        if (a->FRttiInfo == rttiInfo)
            return a.get();
    }
    return nullptr;
}

TdiEventAdapter *TdiEventAdapters::AdapterByPropInfo(const QMetaProperty &propInfo) const
{
    if (!propInfo.isValid())
        RaiseScripterFatal(kNotPublished);
    const QMetaType type = propInfo.metaType();
    if (IsMethodType(type)) {
        // Newest first, so an adapter added with check off takes precedence over earlier ones of
        // the same type.
        for (auto it = m_items.rbegin(); it != m_items.rend(); ++it) {
            if ((*it)->FRttiInfo == type)
                return it->get();
        }
    }
    RaiseScripterFatal(QStringLiteral("Event adapter not defined for '%1' property (%2)")
                           .arg(QString::fromLatin1(propInfo.name()), QString::fromLatin1(type.name())));
}

TdiEventAdapter *TdiEventAdapters::DefineEventAdapter(QMetaType rttiInfo, TDispatcherClass dispatcherClass,
                                                      void *methodCode, bool check)
{
    // The size must match because GetEventMethod and SetEventMethod copy the property value as the
    // raw bytes of a TMethod.
    if (!rttiInfo.isValid() || rttiInfo.sizeOf() != sizeof(TMethod))
        RaiseScripterFatal(QStringLiteral("Invalid procedure type information on DefineEventAdapter"));
    if (!dispatcherClass)
        RaiseScripterFatal(QStringLiteral("Invalid class reference on DefineEventAdapter"));
    if (!methodCode)
        RaiseScripterFatal(QStringLiteral("Invalid method pointer on DefineEventAdapter"));
    RegisterMethodType(rttiInfo);
    // With check on, an existing adapter of the type is rewritten in place and pointers to it stay
    // valid. With check off, or for a new type, an entry is appended.
    TdiEventAdapter *adapter = check ? FindAdapter(rttiInfo) : nullptr;
    if (!adapter)
        adapter = Add();
    adapter->FRttiInfo = rttiInfo;
    adapter->FDispatcherClass = dispatcherClass;
    adapter->FMethodCode = methodCode;
    return adapter;
}

namespace {

// The process's adapter list as it stands, without the standard adapters made first.
TdiEventAdapters &AdapterList()
{
    static TdiEventAdapters adapters; // kept for the process
    return adapters;
}

// The last parameter only lets the compiler deduce Args from the event type; the null pointer
// passed for it is not read.
template <typename... Args>
void AddStandardAdapter(TdiEventAdapters &adapters, const char *typeName, TEvent<Args...> * = nullptr)
{
    adapters.DefineEventAdapter(QMetaType::fromName(typeName), &TdiEventDispatcherOf<Args...>::Make,
                                TdiEventDispatcherOf<Args...>::MethodCode(), true);
}

} // namespace

// The standard adapters are the first of the list, made when the list is first asked for (a
// binding, a registration, the host's start): a scripter that binds no event does not register
// the event types with Qt's meta-type system.
TdiEventAdapters &GlobalEventAdapters()
{
    static TdiEventAdapters &adapters = []() -> TdiEventAdapters & {
        // The initializer works on the list directly, because calling GlobalEventAdapters or
        // RegisterEventAdapter from here would re-enter the static that is still being
        // initialized.
        TdiEventAdapters &list = AdapterList();
        // This must precede the adapters: QMetaType::fromName finds only registered names, and
        // DefineEventAdapter raises on an invalid type.
        RegisterEventTypes();
        AddStandardAdapter(list, "TNotifyEvent", static_cast<TNotifyEvent *>(nullptr));
        AddStandardAdapter(list, "TMouseEvent", static_cast<TMouseEvent *>(nullptr));
        AddStandardAdapter(list, "TMouseMoveEvent", static_cast<TMouseMoveEvent *>(nullptr));
        AddStandardAdapter(list, "TKeyEvent", static_cast<TKeyEvent *>(nullptr));
        AddStandardAdapter(list, "TCloseEvent", static_cast<TCloseEvent *>(nullptr));
        AddStandardAdapter(list, "TCloseQueryEvent", static_cast<TCloseQueryEvent *>(nullptr));
        return list;
    }();
    return adapters;
}

TdiEventAdapter *RegisterEventAdapter(QMetaType rttiInfo, TDispatcherClass dispatcherClass, void *methodCode, bool check)
{
    return GlobalEventAdapters().DefineEventAdapter(rttiInfo, dispatcherClass, methodCode, check);
}

void RegisterStandardEventAdapters()
{
    (void)GlobalEventAdapters();
}

// --- Dispatchers ---------------------------------------------------------------------------------

void TdiDispatcherRemoveNotificator::Notification(TComponent *component, TOperation operation)
{
    TComponent::Notification(component, operation);
    if (operation != TOperation::opRemove || !FDispatcher || component != FDispatcher->Instance())
        return;
    // Components tell their partners only while they are destroyed: the event goes with its
    // instance, so the dispatcher just forgets it.
    FDispatcher->FIsComponent = false;
    // With the instance already null, the SetInstance(nullptr) in the destructor returns at once
    // and does not call RemoveFreeNotification on the dying component.
    FDispatcher->FInstance = nullptr;
}

TdiEventDispatcher::TdiEventDispatcher() : FNotificator(std::make_unique<TdiDispatcherRemoveNotificator>(this)) {}

TdiEventDispatcher::~TdiEventDispatcher()
{
    // Withdraws the notificator from a living component before the member is destroyed, so that
    // the component does not keep a dangling partner.
    SetInstance(nullptr);
}

void TdiEventDispatcher::SetInstance(QObject *instance)
{
    // Setting the same instance again changes nothing, which also avoids a second FreeNotification
    // for the same partner.
    if (FInstance.data() == instance)
        return;
    if (FIsComponent) {
        if (auto *old = qobject_cast<TComponent *>(FInstance.data()))
            old->RemoveFreeNotification(FNotificator.get());
    }
    FInstance = instance;
    auto *component = qobject_cast<TComponent *>(instance);
    FIsComponent = component != nullptr;
    if (component)
        component->FreeNotification(FNotificator.get());
}

// The host's handler receives the flag by reference and may turn it off. Without a broker or a
// handler the answer is true.
bool TdiEventDispatcher::QueryExecute()
{
    bool execute = true;
    if (FBroker && FBroker->OnExecuteEvent)
        FBroker->OnExecuteEvent(this, execute);
    return execute;
}

// The parameter names of the event types whose routines write parameters back; any other
// parameter is named by its position.
QString TdiEventDispatcher::ArgumentName(const QMetaProperty &event, std::size_t index)
{
    static const struct {
        const char *Type;
        const char *Names;
    } kNames[] = {
        {"TKeyEvent", "Sender,Key,KeyChar,Shift"},
        {"TCloseEvent", "Sender,Action"},
        {"TCloseQueryEvent", "Sender,CanClose"},
        {"TGestureEvent", "Sender,EventInfo,Handled"},
        {"TMouseWheelEvent", "Sender,Shift,WheelDelta,Handled"},
        {"TCanFocusEvent", "Sender,ACanFocus"},
        {"TValidateTextEvent", "Sender,Text"},
    };
    const QByteArray type = event.isValid() ? QByteArray(event.metaType().name()) : QByteArray();
    // The position is the fallback, counted from 1. For a TCloseEvent property named OnClose,
    // index 1 gives "OnClose, Action", while index 2 is past the known names and gives "OnClose,
    // argument 3".
    QString param = QStringLiteral("argument %1").arg(index + 1);
    for (const auto &row : kNames) {
        if (type == row.Type) {
            const QList<QByteArray> names = QByteArray(row.Names).split(',');
            if (index < std::size_t(names.size()))
                param = QString::fromLatin1(names.at(qsizetype(index)));
        }
    }
    const QString name = event.isValid() ? QString::fromLatin1(event.name()) : QString();
    return name.isEmpty() ? param : name + QStringLiteral(", ") + param;
}

std::int32_t dievents_detail::EnumElementOf(const Variant &value, const TdiHostRange &range)
{
    const Variant &v = value.Deref();
    const bool whole = !(v.BaseType() == varSingle || v.BaseType() == varDouble || v.BaseType() == varCurrency) ||
                       HostToFloat(v) == std::nearbyint(HostToFloat(v));
    // Text that is not blank must parse as a whole number; this is checked first so that other
    // text gets the error naming the expected type.
    if (v.IsText() && !v.RawText().trimmed().isEmpty()) {
        qint64 number = 0;
        if (!TryStrToInt64(v.RawText(), number))
            RaiseHostKindError(v, QStringLiteral("a value of %1").arg(QLatin1String(range.Name)));
    }
    // A fraction is turned into an ordinal just above the range so that the next test refuses it:
    // with a range of 0 to 2, the value 1.5 becomes 3 and raises instead of being rounded to an
    // element.
    const std::int64_t ordinal = whole ? HostToOrdinal(v, kHostInt64) : range.High + 1;
    if (ordinal < range.Low || ordinal > range.High)
        throw EdiHostRangeError(QStringLiteral("%1 is not a value of %2").arg(HostValueText(v), QLatin1String(range.Name)));
    return std::int32_t(ordinal);
}

// A true result means the broker has freed this dispatcher, so the object must not be touched
// after the call.
bool TdiEventDispatcher::Unset()
{
    // This very dispatcher leaves, even when another one runs the same routine.
    return FBroker && FBroker->UnsetMatching(Instance(), PropInfo, [this](const TMethod &handler) {
               return handler.Data == static_cast<void *>(this);
           });
}

void TdiEventDispatcher::RunRoutine(const std::vector<TVarRec> &args)
{
    // A binding without a routine (an event cleared to nothing) runs nothing, never a main block.
    if (!Scripter || RoutineOfLabel(RoutineName).isEmpty())
        return;
    // The instance and what holds it raise for as long as the routine runs: a free the routine
    // asks of any of them waits until the host code that raised the event is done with it. An
    // instance the script has already let go of raises nothing into it.
    auto *sender = dynamic_cast<TObject *>(Instance());
    if (IsFreeDeferred(sender))
        return;
    // A named local keeps the mark until the routine returns or throws; an unnamed temporary would
    // end before the routine starts.
    const TRaisingEvent raising(sender);
    Scripter->ExecuteEventRoutine(RoutineName, args);
}

// --- Broker --------------------------------------------------------------------------------------

TdiDirovaerEventBroker::TdiDirovaerEventBroker(IdiEventScripter *scripter)
    : FScripter(scripter), FEventAdapters(&AdapterList()) // the standard adapters come with the first binding
{
    LiveBrokers().push_back(this);
}

TdiDirovaerEventBroker::~TdiDirovaerEventBroker()
{
    // The order matters: the flag comes first so that OnUnsettingEvent cannot refuse, and the
    // broker leaves the live list last because unsetting finds its dispatchers through that list.
    // Clearing FDispatchers drops those that had no living instance or were no longer in a chain.
    FDestroying = true;
    UnsetAllEvents();
    FDispatchers.clear();
    std::erase(LiveBrokers(), this);
}

// A null answer means the handler is not a dispatcher, such as the host's own code or an empty
// event, and this is where chain walks end.
TdiEventDispatcher *TdiDirovaerEventBroker::ChainDispatcherOfMethod(const TMethod &method)
{
    for (TdiDirovaerEventBroker *broker : LiveBrokers()) {
        if (TdiEventDispatcher *d = broker->DispatcherOfMethod(method))
            return d;
    }
    return nullptr;
}

// Two brokers with 3 and 1 dispatchers give 4. The walks loop while steps <= limit, so they can
// visit all 4 and still look at the handler below the last one.
std::size_t TdiDirovaerEventBroker::ChainLimit()
{
    std::size_t total = 0;
    for (const TdiDirovaerEventBroker *broker : LiveBrokers())
        total += broker->FDispatchers.size();
    return total;
}

QMetaProperty TdiDirovaerEventBroker::EventProperty(const QObject *instance, const QString &propName)
{
    if (!instance)
        return QMetaProperty();
    const QMetaProperty p = RttiFindProperty(instance->metaObject(), propName);
    return p.isValid() && IsMethodType(p.metaType()) ? p : QMetaProperty();
}

TMethod TdiDirovaerEventBroker::GetEventMethod(QObject *instance, const QMetaProperty &propInfo)
{
    TMethod m;
    if (!instance || !propInfo.isValid() || propInfo.metaType().sizeOf() != sizeof(TMethod))
        return m; // an unknown property reads as no handler
    const QVariant v = propInfo.read(instance);
    // If the read yields another type, nothing is copied and the result stays an empty handler.
    if (v.metaType() == propInfo.metaType())
        std::memcpy(&m, v.constData(), sizeof m);
    return m;
}

void TdiDirovaerEventBroker::SetEventMethod(QObject *instance, const QMetaProperty &propInfo, const TMethod &method)
{
    if (!instance || !propInfo.isValid() || propInfo.metaType().sizeOf() != sizeof(TMethod))
        return; // an unknown property ignores writes
    // The variant is built with the property's own type so that data() points to storage of
    // exactly the size checked above.
    QVariant v(propInfo.metaType());
    std::memcpy(v.data(), &method, sizeof method);
    propInfo.write(instance, v);
}

TdiEventDispatcher *TdiDirovaerEventBroker::DispatcherOfMethod(const TMethod &method) const
{
    if (!method.Data)
        return nullptr;
    for (const auto &d : FDispatchers) {
        // Data is only compared as an address and not dereferenced, since a host handler may carry
        // a pointer to anything.
        if (static_cast<void *>(d.get()) == method.Data && d->Adapter && d->Adapter->FMethodCode == method.Code)
            return d.get();
    }
    return nullptr;
}

bool TdiDirovaerEventBroker::MatchesDispatcher(const TMethod &method, const QString &routineName,
                                              IdiEventScripter *scripter) const
{
    TdiEventDispatcher *d = DispatcherOfMethod(method);
    // A null scripter and an empty routineName each match everything. A name is compared, ignoring
    // ASCII case, with the whole stored label, for example "[3]DoClick".
    return d && (!scripter || d->Scripter == scripter) && (routineName.isEmpty() || SameText(d->RoutineName, routineName));
}

TdiEventDispatcher *TdiDirovaerEventBroker::SetEvent(QObject *instance, const QString &propName, const QString &routineName,
                                                     IdiEventScripter *scripter, TdiEventPlacement placement,
                                                     TdiDirova *script)
{
    CheckInstance(instance, propName, "Cannot set event without an instance and a published property name");
    // The host is asked before the property is looked up, so it may be given a name that is not an
    // event. A refusal returns nullptr and leaves the event as it was.
    if (OnSettingEvent) {
        bool procede = true;
        OnSettingEvent(this, instance, propName, routineName, scripter, placement, procede);
        if (!procede)
            return nullptr;
    }
    return SetEventDispatcher(instance, RequireEvent(instance, propName), routineName, scripter, placement, script);
}

TdiEventDispatcher *TdiDirovaerEventBroker::SetEventDispatcher(QObject *instance, const QMetaProperty &propInfo,
                                                               const QString &routineName, IdiEventScripter *scripter,
                                                               TdiEventPlacement placement, TdiDirova *script)
{
    // Raises when the event type has no adapter, before a dispatcher exists or the property is
    // touched.
    TdiEventAdapter *adapter = GlobalEventAdapters().AdapterByPropInfo(propInfo);
    std::unique_ptr<TdiEventDispatcher> owned = adapter->FDispatcherClass();
    TdiEventDispatcher *d = owned.get();
    d->FBroker = this;
    d->Adapter = adapter;
    d->PropInfo = propInfo;
    d->Scripter = scripter;
    d->Script = script ? script : (scripter ? scripter->CurrentEventScript() : nullptr);
    // A routine that already carries a label keeps it. Otherwise script id 5 and "DoClick" give
    // "[5]DoClick", and without a scripter the id is 0.
    if (!routineName.isEmpty() && routineName.startsWith(u'['))
        d->RoutineName = routineName;
    else
        d->RoutineName = QStringLiteral("[%1]%2").arg(scripter ? scripter->ScriptLabelId(d->Script) : QStringLiteral("0"), routineName);
    // The present handler must be read before the property is overwritten below. OldCall keeps it
    // for every placement, including a replacing one, because unbinding restores from it;
    // AfterCall or BeforeCall is set only when the old handler is to stay in use.
    d->OldCall = GetEventMethod(instance, propInfo);
    if (placement == epTopCall)
        d->AfterCall = d->OldCall;
    else if (placement == epBottomCall)
        d->BeforeCall = d->OldCall;
    d->SetInstance(instance);
    FDispatchers.push_back(std::move(owned));
    // The dispatcher enters the list before the property points to it, so a chain lookup can
    // recognize the handler from the moment it is written. Moving the unique_ptr does not change
    // the address in d.
    SetEventMethod(instance, propInfo, TMethod{adapter->FMethodCode, static_cast<void *>(d)});
    if (OnSetEvent)
        OnSetEvent(d);
    return d;
}

bool TdiDirovaerEventBroker::UnsetEventDispatcher(QObject *instance, const QMetaProperty &propInfo,
                                                  const QString &routineName, IdiEventScripter *scripter)
{
    return UnsetMatching(instance, propInfo, [&](const TMethod &handler) {
        return MatchesDispatcher(handler, routineName, scripter);
    });
}

bool TdiDirovaerEventBroker::UnsetMatching(QObject *instance, const QMetaProperty &propInfo,
                                           const std::function<bool(const TMethod &)> &matches)
{
    // An instance on its way out keeps its handlers: its property is neither read nor written.
    if (!instance || BeingDestroyed(instance))
        return false;
    if (!propInfo.isValid())
        RaiseScripterFatal(kNotPublished);
    TdiEventDispatcher *previous = nullptr;
    TdiEventDispatcher *matched = nullptr;
    TMethod handler = GetEventMethod(instance, propInfo);
    // The chain passes through other scripters' dispatchers too (one of them may chain to
    // ours), but only ours match. At most one step per dispatcher: a chain never loops.
    const std::size_t limit = ChainLimit();
    for (std::size_t steps = 0; steps <= limit; ++steps) {
        TdiEventDispatcher *d = ChainDispatcherOfMethod(handler);
        if (!d)
            break;
        if (matches(handler)) {
            matched = d;
            break;
        }
        previous = d;
        // The walk follows OldCall because BeforeCall and AfterCall are empty for a replacing
        // binding.
        handler = d->OldCall;
    }
    if (!matched)
        return false;
    // A broker that goes away gives every event back: no handler may keep pointing at it.
    if (OnUnsettingEvent && !FDestroying) {
        bool procede = true;
        OnUnsettingEvent(matched, procede);
        if (!procede)
            return false;
    }
    // Copied out now, since the matched dispatcher is freed at the end.
    const TMethod old = matched->OldCall;
    if (previous) {
        // Suppose the property leads to C, C to B and B to host handler A. Removing B makes A the
        // OldCall of C, and whichever of C's two calls pointed at B is redirected to A too. Both
        // comparisons need C's former OldCall, so that field is changed last.
        if (SameMethod(previous->BeforeCall, previous->OldCall))
            previous->BeforeCall = old;
        if (SameMethod(previous->AfterCall, previous->OldCall))
            previous->AfterCall = old;
        previous->OldCall = old;
    } else {
        // The match was the handler in the property itself, so the one below it moves up into the
        // property.
        SetEventMethod(instance, propInfo, old);
    }
    Free(matched);
    return true;
}

bool TdiDirovaerEventBroker::UnsetEventDispatchers(QObject *instance, const QMetaProperty &propInfo)
{
    bool any = false;
    // Each success removes one dispatcher of this broker, so the loop ends. A refusal by
    // OnUnsettingEvent also ends it, with the remaining bindings still in place.
    while (UnsetEventDispatcher(instance, propInfo, QString(), nullptr))
        any = true;
    return any;
}

bool TdiDirovaerEventBroker::UnsetEvent(QObject *instance, const QString &propName, const QString &routineName,
                                        IdiEventScripter *scripter)
{
    CheckInstance(instance, propName, "Cannot unset event without an instance and a published property name");
    return UnsetEventDispatcher(instance, RequireEvent(instance, propName), routineName, scripter);
}

bool TdiDirovaerEventBroker::UnsetEvents(QObject *instance, const QString &propName)
{
    CheckInstance(instance, propName, "Cannot unset events without an instance and a published property name");
    return UnsetEventDispatchers(instance, RequireEvent(instance, propName));
}

QString TdiDirovaerEventBroker::GetAssignedRoutineName(QObject *instance, const QString &propName,
                                                       IdiEventScripter *scripter)
{
    const QMetaProperty p = EventProperty(instance, propName);
    if (!p.isValid())
        RaiseScripterFatal(kNotPublished);
    TMethod handler = GetEventMethod(instance, p);
    const std::size_t limit = ChainLimit();
    for (std::size_t steps = 0; steps <= limit; ++steps) {
        TdiEventDispatcher *d = ChainDispatcherOfMethod(handler);
        if (!d)
            break;
        // The newest matching binding decides, even below other scripters' dispatchers. The name
        // is returned without its label.
        if (MatchesDispatcher(handler, QString(), scripter))
            return RoutineOfLabel(d->RoutineName);
        handler = d->OldCall;
    }
    return QString();
}

void TdiDirovaerEventBroker::UnsetAllEvents()
{
    // Newest first; a dispatcher whose instance is gone (or going) has nothing to give back.
    for (std::size_t i = FDispatchers.size(); i-- > 0;) {
        // Going down by index stays valid although Unset may erase entry i, because only the
        // entries after it shift.
        TdiEventDispatcher *d = FDispatchers[i].get();
        if (d->Instance() && !BeingDestroyed(d->Instance()))
            d->Unset(); // frees d when it was still in its event's chain
    }
}

void TdiDirovaerEventBroker::Free(TdiEventDispatcher *dispatcher)
{
    for (auto it = FDispatchers.begin(); it != FDispatchers.end(); ++it) {
        if (it->get() == dispatcher) {
            // Ownership is taken out before the erase, so the dispatcher's destructor runs when
            // the list is already consistent. The return is needed because the erase invalidates
            // the iterator.
            std::unique_ptr<TdiEventDispatcher> gone = std::move(*it);
            FDispatchers.erase(it);
            return;
        }
    }
}

// --- Event properties as scripts see them --------------------------------------------------------

void TdiDirovaerEventBroker::TranslateMethodGetter(QObject *instance, const QMetaProperty &propInfo, Variant &value)
{
    const TMethod handler = GetEventMethod(instance, propInfo);
    // Only the handler on top is examined, not the chain, so a binding hidden under another one is
    // not reported.
    TdiEventDispatcher *d = DispatcherOfMethod(handler);
    if (d && d->Scripter == FScripter)
        value = Variant(d->RoutineName);
    else if (MethodSet(handler))
        value = Variant(QStringLiteral("@host")); // a host handler: named without its address
    else
        value = Variant(QString());
}

void TdiDirovaerEventBroker::TranslateMethodSetter(QObject *instance, const QMetaProperty &propInfo, const Variant &value)
{
    if (!instance)
        return;
    if (!ClearsEvent(value)) {
        // Indexed by EventSetMode, so the entries must stay in the order of that enumeration.
        static constexpr TdiEventPlacement kPlacement[] = {epReplaceCall, epTopCall, epBottomCall};
        SetEventDispatcher(instance, propInfo, VariantToText(value), FScripter, kPlacement[EventSetMode],
                           FScripter ? FScripter->CurrentEventScript() : nullptr);
        return;
    }
    switch (EventUnsetMode) {
    case euReplaceNil:
        // The event ends with no handler: this scripter's bindings leave, nothing takes their place.
        while (UnsetEventDispatcher(instance, propInfo, QString(), FScripter)) {
        }
        // Needed after the loop because each unbinding puts the older handler back, for instance
        // the host's own.
        SetEventMethod(instance, propInfo, TMethod());
        break;
    case euOriginalEvent:
        // Removes this broker's bindings for every scripter, not just the current one, so that the
        // handlers they covered return.
        UnsetEventDispatchers(instance, propInfo);
        break;
    case euClearEvent:
        // Only the property is emptied; the dispatchers stay in the broker's list until the broker
        // is destroyed.
        SetEventMethod(instance, propInfo, TMethod());
        break;
    case euPreviousEvent:
        // Takes away just the newest binding of this scripter, and the handler it covered takes
        // its place in the chain.
        UnsetEventDispatcher(instance, propInfo, QString(), FScripter);
        break;
    }
}
