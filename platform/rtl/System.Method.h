#pragma once
// Method pointers and typed events.
//
// An event handler is a {Code, Data} pair, like a method pointer of the classic frameworks:
// Code is a plain function that receives Data as its first argument. Two handlers compare
// equal when both halves are equal, so a handler can be looked up, replaced and removed by
// value, and the script engine's event broker can bind a script routine by storing its own
// adapter function as Code and its adapter object as Data.
//
// C++ code binds a member function with TEvent<...>::Bind<&Class::Method>(object). The
// member function takes exactly the event's arguments. Calling an unassigned event does
// nothing.
//
// Each event signature has one named alias (TNotifyEvent, TKeyEvent, ...) declared as a
// Qt meta-type, so events can be published as Q_PROPERTYs and found by name.

#include "System.UITypes.h"

#include <QMetaType>
#include <QChar>

class TObject;

struct TMethod {
    void *Code = nullptr;
    void *Data = nullptr;

    bool operator==(const TMethod &) const = default;
};

template <typename... Args>
struct TEvent {
    using Fn = void (*)(void *data, Args... args);

    Fn Code = nullptr;
    void *Data = nullptr;

    TEvent() = default;
    TEvent(Fn code, void *data) : Code(code), Data(data) {}

    explicit operator bool() const { return Code != nullptr; }
    bool Assigned() const { return Code != nullptr; }
    bool operator==(const TEvent &other) const { return Code == other.Code && Data == other.Data; }

    void operator()(Args... args) const
    {
        if (Code)
            Code(Data, args...);
    }

    TMethod AsMethod() const { return {reinterpret_cast<void *>(Code), Data}; }
    static TEvent FromMethod(const TMethod &m) { return {reinterpret_cast<Fn>(m.Code), m.Data}; }

    // Binds a member function of an object: TNotifyEvent::Bind<&TMyForm::ButtonClick>(form).
    template <auto Method, typename Class>
    static TEvent Bind(Class *object)
    {
        return {&Thunk<Method, Class>, static_cast<void *>(object)};
    }

private:
    template <auto Method, typename Class>
    static void Thunk(void *data, Args... args)
    {
        (static_cast<Class *>(data)->*Method)(args...);
    }
};

// Each signature is a type of its own (not an alias), so the meta-type system, and through
// it the property system, knows it by its own name.
#define VD_EVENT_TYPE(Name, ...)                         \
    struct Name : TEvent<__VA_ARGS__> {                  \
        using TEvent::TEvent;                            \
        Name() = default;                                \
        Name(const TEvent &e) : TEvent(e) {}             \
    }

// The event signatures of the component layer.
VD_EVENT_TYPE(TNotifyEvent, TObject *);
VD_EVENT_TYPE(TMouseEvent, TObject *, TMouseButton, TShiftState, float, float);
VD_EVENT_TYPE(TMouseMoveEvent, TObject *, TShiftState, float, float);
VD_EVENT_TYPE(TKeyEvent, TObject *, Word &, QChar &, TShiftState);
VD_EVENT_TYPE(TCloseEvent, TObject *, TCloseAction &);
VD_EVENT_TYPE(TCloseQueryEvent, TObject *, bool &);

Q_DECLARE_METATYPE(TMethod)
Q_DECLARE_METATYPE(TNotifyEvent)
Q_DECLARE_METATYPE(TMouseEvent)
Q_DECLARE_METATYPE(TMouseMoveEvent)
Q_DECLARE_METATYPE(TKeyEvent)
Q_DECLARE_METATYPE(TCloseEvent)
Q_DECLARE_METATYPE(TCloseQueryEvent)

// Registers the event types by name with Qt's meta-type system (idempotent).
void RegisterEventTypes();
