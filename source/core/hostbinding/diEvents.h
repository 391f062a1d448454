#pragma once
// The event broker: script routines as handlers of host events.
//
// A host event is a Q_PROPERTY of a registered method type (TNotifyEvent, TMouseEvent, ...;
// a {code, data} pair). Binding a routine puts a dispatcher into the event: the event's code
// becomes the dispatcher class's event method and its data the dispatcher, which runs the
// routine through its scripter, optionally together with the handler the event had before
// (OldCall), before or after the routine.
//
// - Event adapters (one per method type, in the process-wide GlobalEventAdapters) say which
//   dispatcher class and which event method serve a method type. TdiEventDispatcherOf<Args...>
//   serves any TEvent<Args...>: it passes the event's arguments to the routine and writes
//   reference arguments back.
// - Each scripter owns one broker (TdiDirovaerEventBroker) with the dispatchers it installed.
//   A dispatcher is found again only through that list, so a handler of any other origin is
//   never taken for one.
// - Routine labels are "[id]Routine": id names the binding script in its scripter's own script
//   list (never a host address); the text read back from an event property is that label.

#include "diConvert.h"
#include "diConvertStrict.h"
#include "diVariant.h"

#include <System.Classes.h>
#include <System.Method.h>

#include <QMetaProperty>
#include <QMetaType>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <limits>
#include <memory>
#include <type_traits>
#include <vector>

class TdiDirova;
class TdiDirovaerEventBroker;
class TdiEventDispatcher;

enum TdiEventPlacement : std::uint8_t { epReplaceCall, epTopCall, epBottomCall };
enum TEventSetMode : std::uint8_t { esReplaceEvent, esAddEventOnTop, esAddEventOnBottom };
enum TEventUnsetMode : std::uint8_t { euReplaceNil, euOriginalEvent, euClearEvent, euPreviousEvent };

// What the broker needs of the scripter that runs the routines.
class IdiEventScripter {
public:
    virtual ~IdiEventScripter() = default;
    // The script that binds routines when none is named.
    virtual TdiDirova *CurrentEventScript() const = 0;
    // The id by which "[id]Routine" names script in this scripter's own list.
    virtual QString ScriptLabelId(TdiDirova *script) const = 0;
    // Runs "[id]Routine" with the event's arguments; vtVariant arguments receive what the
    // routine assigned to var parameters.
    virtual Variant ExecuteEventRoutine(const QString &label, const std::vector<TVarRec> &args) = 0;
};

// --- Adapters ------------------------------------------------------------------------------------

using TDispatcherClass = std::unique_ptr<TdiEventDispatcher> (*)();

struct TdiEventAdapter {
    QMetaType FRttiInfo;                     // the event's method type
    void *FMethodCode = nullptr;             // the dispatcher class's event method
    TDispatcherClass FDispatcherClass = nullptr;

    void Assign(const TdiEventAdapter &source) { *this = source; }
};

class TdiEventAdapters {
public:
    TdiEventAdapter *Add();
    int Count() const { return int(m_items.size()); }
    TdiEventAdapter *Items(int index) const { return m_items.at(std::size_t(index)).get(); }
    // The first adapter for that method type; nullptr when none.
    TdiEventAdapter *FindAdapter(QMetaType rttiInfo) const;
    // The adapter defined last for the property's method type; raises EdiDirovaerFatal when none.
    TdiEventAdapter *AdapterByPropInfo(const QMetaProperty &propInfo) const;
    // With check, an adapter already defined for the type is reused.
    TdiEventAdapter *DefineEventAdapter(QMetaType rttiInfo, TDispatcherClass dispatcherClass, void *methodCode,
                                        bool check);

private:
    std::vector<std::unique_ptr<TdiEventAdapter>> m_items;
};

TdiEventAdapters &GlobalEventAdapters();
TdiEventAdapter *RegisterEventAdapter(QMetaType rttiInfo, TDispatcherClass dispatcherClass, void *methodCode,
                                      bool check = true);
// The adapters of the run-time library's event types (TNotifyEvent, mouse, key and close events).
void RegisterStandardEventAdapters();

// --- Dispatchers ---------------------------------------------------------------------------------

// Tells a dispatcher that its component instance goes away.
class TdiDispatcherRemoveNotificator : public TComponent {
public:
    explicit TdiDispatcherRemoveNotificator(TdiEventDispatcher *dispatcher) : FDispatcher(dispatcher) {}
    TdiEventDispatcher *FDispatcher;

protected:
    void Notification(TComponent *component, TOperation operation) override;
};

inline bool MethodSet(const TMethod &m)
{
    return m.Code != nullptr && m.Data != nullptr;
}

class TdiEventDispatcher {
public:
    TdiEventDispatcher();
    virtual ~TdiEventDispatcher();
    TdiEventDispatcher(const TdiEventDispatcher &) = delete;
    TdiEventDispatcher &operator=(const TdiEventDispatcher &) = delete;

    TMethod BeforeCall;
    TMethod AfterCall;
    TMethod OldCall;
    IdiEventScripter *Scripter = nullptr;
    QString RoutineName;
    TMethod CustomCall; // free for derived dispatchers
    TdiEventAdapter *Adapter = nullptr;
    QMetaProperty PropInfo;
    TdiDirova *Script = nullptr;

    // The instance while it lives (nullptr once it is gone).
    QObject *Instance() const { return FInstance.data(); }
    void SetInstance(QObject *instance);
    TdiDirovaerEventBroker *EventBroker() const { return FBroker; }

    // False when the broker's OnExecuteEvent says the routine must not run.
    bool QueryExecute();
    // How a refusal of what a routine wrote to argument index of the event names it:
    // "OnKeyDown, Key".
    static QString ArgumentName(const QMetaProperty &event, std::size_t index);
    // Gives the event back: the dispatcher leaves the chain and is freed.
    bool Unset();

    // The script side of one firing: runs the bound routine with the event's arguments as
    // script values (vtVariant ones receive what the routine assigned to var parameters). The
    // typed event methods call it after QueryExecute and the before-call; a dispatcher for a
    // host's own event type overrides it to shape the arguments or wrap the run. A caller that
    // fires a dispatcher by itself asks QueryExecute first.
    virtual void Raise(const std::vector<TVarRec> &args) { RunRoutine(args); }

protected:
    // Runs the routine with the event's arguments (none for an empty routine name).
    void RunRoutine(const std::vector<TVarRec> &args);

private:
    friend class TdiDirovaerEventBroker;
    friend class TdiDispatcherRemoveNotificator;
    TdiDirovaerEventBroker *FBroker = nullptr;
    QPointer<QObject> FInstance;
    std::unique_ptr<TdiDispatcherRemoveNotificator> FNotificator;
    bool FIsComponent = false;
};

namespace dievents_detail {

template <typename T>
struct IsObjectList : std::false_type {};
template <typename T>
struct IsObjectList<std::vector<T *>> : std::is_base_of<TObject, T> {};

// An event's argument as the routine receives it: objects as references, a list of objects as
// an array of them, sets and enumerations as integers. A record (a rectangle, a gesture's
// information) is Null: the routine reads what it needs from the sender instead.
template <typename T>
Variant ToVariant(const T &value)
{
    using U = std::remove_cv_t<T>;
    if constexpr (std::is_same_v<U, bool>)
        return Variant(value);
    else if constexpr (std::is_same_v<U, QChar>)
        return Variant(QString(value));
    else if constexpr (std::is_same_v<U, QString>)
        return Variant(value);
    else if constexpr (std::is_same_v<U, TShiftState>)
        return Variant(int(value.Bits));
    else if constexpr (std::is_enum_v<U>)
        return Variant(int(value));
    else if constexpr (std::is_floating_point_v<U>)
        return Variant(double(value));
    else if constexpr (std::is_integral_v<U>)
        return Variant(static_cast<long long>(value));
    else if constexpr (std::is_pointer_v<U> && std::is_base_of_v<TObject, std::remove_pointer_t<U>>)
        return ObjectToVariant(value);
    else if constexpr (IsObjectList<U>::value) {
        Variant array = Variant::Array(0, std::int32_t(value.size()) - 1);
        for (std::size_t i = 0; i < value.size(); ++i)
            array.ArraySetItem(std::int32_t(i), ObjectToVariant(value[i]));
        return array;
    } else
        return Variant::Null();
}

// The elements of an enumeration an event passes by reference, from the first to the last; the
// type's own range for one not listed.
template <typename E>
constexpr TdiHostRange EnumRangeOf()
{
    using N = std::underlying_type_t<E>;
    return {std::int64_t(std::numeric_limits<N>::min()), std::int64_t(std::numeric_limits<N>::max()), "an enumeration"};
}
template <>
constexpr TdiHostRange EnumRangeOf<TCloseAction>()
{
    return {std::int64_t(TCloseAction::caNone), std::int64_t(TCloseAction::caMinimize), "TCloseAction"};
}

// An element of the enumeration: its ordinal, a whole number within the range.
std::int32_t EnumElementOf(const Variant &v, const TdiHostRange &range);

// What the routine wrote to a var parameter, taken as a host property takes a value: a text only
// when it is a number as a whole, a value only within the type's range, an enumeration only its
// elements; anything else raises.
template <typename T>
void FromVariant(const Variant &v, T &target)
{
    using U = std::remove_cv_t<T>;
    if constexpr (std::is_same_v<U, bool>)
        target = HostToBoolean(v);
    else if constexpr (std::is_same_v<U, QChar>)
        target = QChar(HostToChar(v));
    else if constexpr (std::is_same_v<U, QString>)
        target = VariantToText(v);
    else if constexpr (std::is_enum_v<U>)
        target = U(EnumElementOf(v, EnumRangeOf<U>()));
    else if constexpr (std::is_same_v<U, float>)
        target = HostToSingle(v);
    else if constexpr (std::is_floating_point_v<U>)
        target = U(HostToFloat(v));
    else if constexpr (std::is_integral_v<U>) {
        static constexpr TdiHostRange range{std::int64_t(std::numeric_limits<U>::min()),
                                            std::int64_t(std::min<std::uint64_t>(std::numeric_limits<U>::max(), INT64_MAX)),
                                            sizeof(U) == 2 && std::is_unsigned_v<U> ? "Word"
                                            : sizeof(U) == 1 && std::is_unsigned_v<U> ? "Byte"
                                            : sizeof(U) == 4 && std::is_signed_v<U> ? "Integer"
                                            : sizeof(U) == 4 ? "LongWord" : sizeof(U) == 8 ? "Int64"
                                            : sizeof(U) == 2 ? "Smallint" : "ShortInt"};
        target = U(HostToOrdinal(v, range));
    }
}

// Whether the routine's value for a var parameter converts (nothing is written).
template <typename A>
void CheckBack(const Variant &slot)
{
    if constexpr (std::is_lvalue_reference_v<A> && !std::is_const_v<std::remove_reference_t<A>>) {
        std::remove_cvref_t<A> probe{};
        FromVariant(slot, probe);
    } else {
        (void)slot;
    }
}

template <typename A>
TVarRec MakeArg(A arg, Variant &slot)
{
    slot = ToVariant(arg);
    return TVarRec::Var(&slot);
}

template <typename A>
void WriteBack(A arg, const Variant &slot)
{
    if constexpr (std::is_lvalue_reference_v<A> && !std::is_const_v<std::remove_reference_t<A>>)
        FromVariant(slot, arg);
    else
        (void)arg, (void)slot;
}

} // namespace dievents_detail

// The dispatcher of events of type TEvent<Args...>.
template <typename... Args>
class TdiEventDispatcherOf : public TdiEventDispatcher {
public:
    using Event = TEvent<Args...>;

    // The event method: the event's data is the dispatcher.
    static void Invoke(void *data, Args... args)
    {
        static_cast<TdiEventDispatcherOf *>(static_cast<TdiEventDispatcher *>(data))->Raise(args...);
    }
    static void *MethodCode() { return reinterpret_cast<void *>(&Invoke); }
    static std::unique_ptr<TdiEventDispatcher> Make() { return std::make_unique<TdiEventDispatcherOf>(); }

    using TdiEventDispatcher::Raise;
    void Raise(Args... args)
    {
        if (!QueryExecute())
            return;
        // The routine may unset this very dispatcher: what runs after it is copied first.
        const TMethod after = AfterCall;
        const QMetaProperty event = PropInfo;
        if (MethodSet(BeforeCall))
            Event::FromMethod(BeforeCall)(args...);
        std::vector<Variant> values(sizeof...(Args));
        std::vector<TVarRec> recs;
        recs.reserve(sizeof...(Args));
        std::size_t i = 0;
        (recs.push_back(dievents_detail::MakeArg<Args>(args, values[i++])), ...);
        Raise(recs);
        // The var parameters take what the routine wrote all or none: a value one refuses raises
        // as the routine's own error would, naming the parameter, and the host's variables keep
        // what they held.
        i = 0;
        try {
            (dievents_detail::CheckBack<Args>(values[i++]), ...);
        } catch (EdiHostValueError &e) {
            e.NameMember(ArgumentName(event, i - 1));
            throw;
        }
        i = 0;
        (dievents_detail::WriteBack<Args>(args, values[i++]), ...);
        if (MethodSet(after))
            Event::FromMethod(after)(args...);
    }
};

// Events without arguments.
class TGenericEventDispatcher : public TdiEventDispatcherOf<> {
public:
    void RaiseEvent() { Raise(); }
};

// Registers TdiEventDispatcherOf<Args...> for the method type registered under typeName (the
// name the type was declared with, which is the one its event properties carry).
template <typename... Args>
TdiEventAdapter *RegisterEventAdapterOf(const char *typeName, TEvent<Args...> * = nullptr, bool check = true)
{
    return RegisterEventAdapter(QMetaType::fromName(typeName), &TdiEventDispatcherOf<Args...>::Make,
                                TdiEventDispatcherOf<Args...>::MethodCode(), check);
}

// --- Broker --------------------------------------------------------------------------------------

class TdiDirovaerEventBroker {
public:
    using TExecuteEventProc = std::function<void(TdiEventDispatcher *dispatcher, bool &execute)>;
    using TSettingEventProc = std::function<void(TdiDirovaerEventBroker *sender, QObject *instance, const QString &propName,
                                                 const QString &routineName, IdiEventScripter *scripter,
                                                 TdiEventPlacement placement, bool &procede)>;
    using TSetEventProc = std::function<void(TdiEventDispatcher *dispatcher)>;
    using TUnsetEventProc = std::function<void(TdiEventDispatcher *dispatcher, bool &procede)>;

    explicit TdiDirovaerEventBroker(IdiEventScripter *scripter);
    ~TdiDirovaerEventBroker();
    TdiDirovaerEventBroker(const TdiDirovaerEventBroker &) = delete;
    TdiDirovaerEventBroker &operator=(const TdiDirovaerEventBroker &) = delete;

    IdiEventScripter *Scripter() const { return FScripter; }
    TdiEventAdapters &EventAdapters() const { return *FEventAdapters; }
    int DispatcherCount() const { return int(FDispatchers.size()); }
    TdiEventDispatcher *Dispatchers(int index) const { return FDispatchers.at(std::size_t(index)).get(); }

    TExecuteEventProc OnExecuteEvent;
    TSettingEventProc OnSettingEvent;
    TSetEventProc OnSetEvent;
    TUnsetEventProc OnUnsettingEvent;

    // The scripter's settings for event properties written by scripts.
    TEventSetMode EventSetMode = esReplaceEvent;
    TEventUnsetMode EventUnsetMode = euReplaceNil;

    TdiEventDispatcher *SetEvent(QObject *instance, const QString &propName, const QString &routineName,
                                 IdiEventScripter *scripter, TdiEventPlacement placement, TdiDirova *script = nullptr);
    bool UnsetEvent(QObject *instance, const QString &propName, const QString &routineName, IdiEventScripter *scripter);
    bool UnsetEvents(QObject *instance, const QString &propName);
    // The routine bound by scripter (any when nullptr), without its script id; empty when none.
    QString GetAssignedRoutineName(QObject *instance, const QString &propName, IdiEventScripter *scripter);
    // Every dispatcher whose instance still lives gives its event back.
    void UnsetAllEvents();

    TdiEventDispatcher *SetEventDispatcher(QObject *instance, const QMetaProperty &propInfo, const QString &routineName,
                                           IdiEventScripter *scripter, TdiEventPlacement placement, TdiDirova *script);
    bool UnsetEventDispatcher(QObject *instance, const QMetaProperty &propInfo, const QString &routineName,
                              IdiEventScripter *scripter);
    bool UnsetEventDispatchers(QObject *instance, const QMetaProperty &propInfo);

    static TMethod GetEventMethod(QObject *instance, const QMetaProperty &propInfo);
    static void SetEventMethod(QObject *instance, const QMetaProperty &propInfo, const TMethod &method);
    // The event property of that name (ASCII case ignored); invalid when the class has none.
    static QMetaProperty EventProperty(const QObject *instance, const QString &propName);

    // One of this broker's dispatchers when method is its event method; nullptr otherwise.
    TdiEventDispatcher *DispatcherOfMethod(const TMethod &method) const;
    bool MatchesDispatcher(const TMethod &method, const QString &routineName, IdiEventScripter *scripter) const;

    // Event properties as the broker's scripter shows them to scripts.
    void TranslateMethodGetter(QObject *instance, const QMetaProperty &propInfo, Variant &value);
    void TranslateMethodSetter(QObject *instance, const QMetaProperty &propInfo, const Variant &value);

private:
    friend class TdiEventDispatcher;
    bool UnsetMatching(QObject *instance, const QMetaProperty &propInfo,
                       const std::function<bool(const TMethod &)> &matches);
    void Free(TdiEventDispatcher *dispatcher);
    // A dispatcher of any live broker behind method; nullptr for a handler of other origin.
    static TdiEventDispatcher *ChainDispatcherOfMethod(const TMethod &method);
    static std::size_t ChainLimit();

    IdiEventScripter *FScripter;
    TdiEventAdapters *FEventAdapters;
    std::vector<std::unique_ptr<TdiEventDispatcher>> FDispatchers;
    bool FDestroying = false;
};

// The routine part of "[id]Routine" (the text unchanged when it has no id).
QString RoutineOfLabel(const QString &label);
