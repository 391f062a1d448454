/*
 * Connects script routines to the events of a form's controls and runs them when those events
 * fire. AddNewEventProc checks the request, PlanBinding picks the property and handler, and a
 * TVdScriptEventSlot owned by the form is attached to the event. When it fires, the slot stores
 * the event's data in the form's TVdFormEventState and then calls RunSlotRoutine, so that the
 * script can read the data through the property getters. That order matters: data stored after the
 * run would reach the script one event late. The dispatchers at the end hand events to routines
 * directly, as arguments.
 */
#include "Vd.VandrelRttiBridge.Events.h"

#include "Vd.Scripter.h"
#include "Vd.SystemGlobals.h"
#include "Vd.VandrelRttiBridge.Forms.h"
#include "Vd.VandrelRttiBridge.h"

#include "Data.DB.h"
#include "FMX.Edit.h"
#include "FMX.Layouts.h"
#include "FMX.ListView.h"
#include "FMX.MediaLibrary.Actions.h"
#include "FMX.WebBrowser.h"
#include "Ux.Grid.h"
#include "Ux.HTMLText.h"
#include "Ux.PageControl.h"

#include "diConvert.h"
#include "diDirova.h"
#include "diRtti.h"
#include "diScripter.h"
#include "diVirtualMachine.h"

#include "System.SysUtils.h"

#include <cmath>

namespace {

// Touches only a to z, so the result does not depend on the locale. The state's values are stored
// under such keys, which is why "vdCanClose" and "VDCANCLOSE" name the same entry.
QString UpperAscii(const QString &name)
{
    QString key = name;
    for (QChar &c : key)
        if (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
            c = QChar(c.unicode() - 'a' + 'A');
    return key;
}

// A routine name as scripts write it in a call text: blanks and line breaks anywhere go.
QString ReduceRoutineName(const QString &text)
{
    // For example " Save \n All " becomes "SaveAll". Inline code must not pass through here, since
    // its blanks separate words.
    QString reduced = Trim(text);
    reduced.remove(QLatin1Char('\r'));
    reduced.remove(QLatin1Char('\n'));
    reduced.remove(QLatin1Char('\t'));
    reduced.remove(QLatin1Char(' '));
    return reduced;
}

// A plain text replacement, so a pattern that does not mention %2 simply ignores the property.
QString Fill(QString pattern, const QString &className, const QString &property = QString())
{
    pattern.replace(QLatin1String("%1"), className);
    pattern.replace(QLatin1String("%2"), property);
    return pattern;
}

QString ClassNameOf(TObject *object)
{
    return object ? object->ClassName() : QString();
}

// The handler each kind installs.
enum class THandler { Notify, MouseMove, MouseButton, Key, FormClose, FormCloseQuery, CellClick, Gesture,
                      SensorChoosing, MQTTMessage };

// One row ties an event kind to a property, the exact type it must have and the handler that fits
// it. HitTest asks for the control's hit testing to be switched on after binding; GridRow makes
// the slot read the clicked cell from the grid.
struct TEventRow {
    int Kind;
    const char *Property;
    const char *Type; // the event type the property must have; nullptr: any
    THandler Handler;
    const char *Error; // %1 the class name, %2 the property name
    bool HitTest = false;
    bool GridRow = false;
};

constexpr const char *kNoNotify = "AddNewEvent: %1 sinifinda %2 (TNotifyEvent) property'si yok";
constexpr const char *kNoMouse = "AddNewEvent: %1 sinifinda %2 (TMouseEvent) property'si yok";
constexpr const char *kNoKey = "AddNewEvent: %1 sinifinda %2 (TKeyEvent) property'si yok";

// The kinds bound to one event property; the others are special below.
const TEventRow kEventRows[] = {
    {tbeOnClick, "OnClick", "TNotifyEvent", THandler::Notify, kNoNotify, true},
    {tbeOnEnter, "OnEnter", "TNotifyEvent", THandler::Notify, kNoNotify},
    {tbeOnExit, "OnExit", "TNotifyEvent", THandler::Notify, kNoNotify},
    {tbeOnChange, "OnChange", "TNotifyEvent", THandler::Notify, kNoNotify},
    {tbeOnChangeTracking, "OnChangeTracking", "TNotifyEvent", THandler::Notify, kNoNotify},
    {tbeOnTimer, "OnTimer", "TNotifyEvent", THandler::Notify, kNoNotify},
    {tbeOnFormResize, "OnResize", "TNotifyEvent", THandler::Notify, kNoNotify},
    {tbeOnFormActivate, "OnActivate", "TNotifyEvent", THandler::Notify, kNoNotify},
    {tbeOnFormClose, "OnClose", "TCloseEvent", THandler::FormClose,
     "AddNewEvent: %1 sinifinda OnClose (TCloseEvent) property'si yok"},
    {tbeOnFormCloseQuery, "OnCloseQuery", "TCloseQueryEvent", THandler::FormCloseQuery,
     "AddNewEvent: %1 sinifinda OnCloseQuery (TCloseQueryEvent) property'si yok"},
    {tbeOnFormDeactivate, "OnDeactivate", "TNotifyEvent", THandler::Notify, kNoNotify},
    {tbeOnFormHide, "OnHide", "TNotifyEvent", THandler::Notify, kNoNotify},
    {tbeOnFormShow, "OnShow", "TNotifyEvent", THandler::Notify, kNoNotify},
    {tbeOnFormKeyDown, "OnKeyDown", "TKeyEvent", THandler::Key, kNoKey},
    {tbeOnFormKeyUp, "OnKeyUp", "TKeyEvent", THandler::Key, kNoKey},
    {tbeOnMotionSensorChoosing, "OnSensorChoosing", "TSensorChoosingEvent", THandler::SensorChoosing,
     "AddNewEvent: %1 sinifinda OnSensorChoosing property'si yok"},
    {tbeOnMotionSensorStateChanged, "OnStateChanged", "TNotifyEvent", THandler::Notify, kNoNotify},
    {tbeOnMQTTStatusChanged, "OnStatusChanged", "TNotifyEvent", THandler::Notify, kNoNotify},
    {tbeOnMQTTPublishReceived, "OnPublishReceived", "TNotifyEvent", THandler::Notify, kNoNotify},
    {tbeOnGridCellClick, "OnCellClick", "TCellClick", THandler::CellClick,
     "AddNewEvent: %1 sinifinda OnCellClick (TCellClick) property'si yok"},
    {tbeOnGesture, "OnGesture", "TGestureEvent", THandler::Gesture,
     "AddNewEvent: %1 sinifinda OnGesture (TGestureEvent) property'si yok"},
    {tbeOnMouseDown, "OnMouseDown", "TMouseEvent", THandler::MouseButton, kNoMouse},
    {tbeOnMouseMove, "OnMouseMove", "TMouseMoveEvent", THandler::MouseMove,
     "AddNewEvent: %1 sinifinda OnMouseMove (TMouseMoveEvent) property'si yok"},
    {tbeOnMouseUp, "OnMouseUp", "TMouseEvent", THandler::MouseButton, kNoMouse},
    {tbeOnProGridCellClick, "OnCellClick", "TNotifyEvent", THandler::Notify, kNoNotify, false, true},
    {tbeOnProGridCellDblClick, "OnCellDblClick", "TNotifyEvent", THandler::Notify, kNoNotify, false, true},
    {tbeOnMQTTClientConnected, "OnConnected", "TNotifyEvent", THandler::Notify, kNoNotify},
    {tbeOnMQTTClientDisconnected, "OnDisconnected", "TNotifyEvent", THandler::Notify, kNoNotify},
    {tbeOnMQTTClientMessage, "OnMessage", "TVDOnMessage", THandler::MQTTMessage,
     "AddNewEvent: %1 sinifinda OnMessage (TVDOnMessage) property'si yok"},
    {tbeOnProWebBrowserBeforeNavigate, "OnBeforeNavigate", "TNotifyEvent", THandler::Notify,
     "AddNewEvent: %1 sinifinda OnBeforeNavigate property'si yok"},
    {tbeOnTap, "OnTap", "TNotifyEvent", THandler::Notify, kNoNotify, true},
    {tbeOnKeyUp, "OnKeyUp", "TKeyEvent", THandler::Key, kNoKey},
    {tbeOnKeyDown, "OnKeyDown", "TKeyEvent", THandler::Key, kNoKey},
    {kEventSwitchChanged, "OnSwitch", "TNotifyEvent", THandler::Notify, kNoNotify},
};

// Null means that the kind has no row. PlanBinding then reports false and nothing is bound.
const TEventRow *RowOfKind(int kind)
{
    for (const TEventRow &row : kEventRows)
        if (row.Kind == kind)
            return &row;
    return nullptr;
}

// The control's event property of that name and type; invalid when it has none.
QMetaProperty EventPropertyOf(QObject *control, const char *name, const char *type)
{
    // The type is compared by its registered name, letter for letter, so the names used in
    // kEventRows must match those the meta-type system knows. RegisterScriptEventTypes registers
    // several of them and so has to run before this.
    const QMetaProperty p = TdiDirovaerEventBroker::EventProperty(control, QString::fromLatin1(name));
    if (!p.isValid() || (type && qstrcmp(p.metaType().name(), type) != 0))
        return {};
    return p;
}

// A TMethod no longer carries its signature, so the handler chosen here must fit the type that was
// checked on the property. A new THandler value needs a case here and rows whose Type agrees with
// it.
TMethod HandlerMethod(THandler handler, TVdScriptEventSlot *slot)
{
    using S = TVdScriptEventSlot;
    switch (handler) {
    case THandler::Notify: return TNotifyEvent::Bind<&S::Notify>(slot).AsMethod();
    case THandler::MouseMove: return TMouseMoveEvent::Bind<&S::NotifyMouseMove>(slot).AsMethod();
    case THandler::MouseButton: return TMouseEvent::Bind<&S::NotifyMouseButtonEvent>(slot).AsMethod();
    case THandler::Key: return TKeyEvent::Bind<&S::NotifyKeyEvent>(slot).AsMethod();
    case THandler::FormClose: return TCloseEvent::Bind<&S::NotifyFormClose>(slot).AsMethod();
    case THandler::FormCloseQuery: return TCloseQueryEvent::Bind<&S::NotifyFormCloseQuery>(slot).AsMethod();
    case THandler::CellClick: return TCellClick::Bind<&S::NotifyCellClick>(slot).AsMethod();
    case THandler::Gesture: return TGestureEvent::Bind<&S::NotifyGesture>(slot).AsMethod();
    case THandler::SensorChoosing: return TSensorChoosingEvent::Bind<&S::NotifySensorChoosing>(slot).AsMethod();
    case THandler::MQTTMessage: return TVDOnMessage::Bind<&S::NotifyMQTTMessage>(slot).AsMethod();
    }
    return {};
}

// What one binding will do: the property and handler, found before any slot is made.
struct TBinding {
    // Stays invalid for bindings that use no event property: application events, keyboard events
    // and the immediate run.
    QMetaProperty Property;
    THandler Handler = THandler::Notify;
    TMethod Special;          // a handler of another signature (item click, QR code)
    bool Keyboard = false;    // the form's keyboard event (shown when KeyboardShown)
    bool KeyboardShown = false;
    bool Application = false; // the application's events
    bool RunNow = false;
    bool HitTest = false;
    bool GridRow = false;
    // Set only for tbeOnGridCellClick, whose event passes a column and a row but no sender; the
    // slot uses it as the sender instead.
    TObject *BoundControl = nullptr;
    int SpecialKind = 0;      // 1 item click, 2 QR code
};

// Does not return, which is why the callers below carry on without a return after it.
[[noreturn]] void BindingError(const char *pattern, TObject *control, const char *property = "")
{
    throw Exception(Fill(QString::fromLatin1(pattern), ClassNameOf(control), QString::fromLatin1(property)));
}

// Decides the binding of kind on control; false for a kind that binds nothing. Raises the
// kind's message when the control lacks the event.
bool PlanBinding(int kind, TObject *control, TBinding &plan)
{
    // Properties can be looked up only on a QObject. For a control that is none this is null, and
    // the kinds that need a property then raise their message.
    auto *object = dynamic_cast<QObject *>(control);
    switch (kind) {
    case tbeOnItemClick: {
        // An item event is preferred because it tells which item was clicked. A control whose
        // OnItemClick is a plain TNotifyEvent is bound as well, with the default Notify handler.
        if (object && (plan.Property = EventPropertyOf(object, "OnItemClick", "TListViewItemEvent")).isValid()) {
            plan.SpecialKind = 1;
            return true;
        }
        if (!object || !(plan.Property = EventPropertyOf(object, "OnItemClick", "TNotifyEvent")).isValid())
            BindingError(kNoNotify, control, "OnItemClick");
        return true;
    }
    case tbeOnGetQRCode:
        if (!object || !(plan.Property = EventPropertyOf(object, "OnGetQRCode", "TGetQRCodeEvent")).isValid())
            BindingError("AddNewEvent: %1 sinifinda OnGetQRCode property'si yok", control);
        plan.SpecialKind = 2;
        return true;
    case tbeOnFormBackground:
    case tbeOnFormTerminate:
        // No property is looked for here, as the notification comes from the application and not
        // from the control.
        plan.Application = true;
        return true;
    case tbeOnVirtualKeyboardShown:
    case tbeOnVirtualKeyboardHidden:
        if (!dynamic_cast<TCommonCustomForm *>(control))
            BindingError("AddNewEvent: %1 sanal klavye olayi icin TForm olmali", control);
        plan.Keyboard = true;
        plan.KeyboardShown = kind == tbeOnVirtualKeyboardShown;
        return true;
    case tbeOnProWebBrowserNavigateComplete:
    case kEventWebLoadFinished: {
        // Either kind accepts both events and differs only in which one it tries first. A browser
        // that has just OnNavigateComplete can therefore still be bound with
        // kEventWebLoadFinished.
        const char *first = kind == kEventWebLoadFinished ? "OnDidFinishLoad" : "OnNavigateComplete";
        const char *second = kind == kEventWebLoadFinished ? "OnNavigateComplete" : "OnDidFinishLoad";
        if (object && !(plan.Property = EventPropertyOf(object, first, "TNotifyEvent")).isValid())
            plan.Property = EventPropertyOf(object, second, "TNotifyEvent");
        if (!plan.Property.isValid())
            BindingError("AddNewEvent: %1 sinifinda desteklenen web yukleme olayi yok", control);
        return true;
    }
    case kEventRunNow:
        plan.RunNow = true;
        return true;
    default:
        break;
    }
    const TEventRow *row = RowOfKind(kind);
    if (!row)
        return false;
    // The remaining kinds follow their table row. The error names the class and the property, so a
    // wrong pairing shows up when the script binds it and not when the event should fire.
    if (!object || !(plan.Property = EventPropertyOf(object, row->Property, row->Type)).isValid())
        BindingError(row->Error, control, row->Property);
    plan.Handler = row->Handler;
    plan.HitTest = row->HitTest;
    plan.GridRow = row->GridRow;
    if (kind == tbeOnGridCellClick)
        plan.BoundControl = control;
    return true;
}

TCommonCustomForm *CurrentForm(TdiVirtualMachine *machine)
{
    return machine ? TVdFormBridge::LiveForm(machine->CurrentObject()) : nullptr;
}

// The pro grid's last clicked cell, read from its published properties.
bool SelectedCell(TObject *sender, int &column, int &row)
{
    auto *object = dynamic_cast<QObject *>(sender);
    if (!object)
        return false;
    // Both properties have to exist. On false neither output is written, and the caller keeps the
    // -1 it started with.
    const QVariant r = object->property("SelectedRow");
    const QVariant c = object->property("SelectedCol");
    if (!r.isValid() || !c.isValid())
        return false;
    row = r.toInt();
    column = c.toInt();
    return true;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Event types

namespace {

// The engine's dispatcher for an event type E (a TEvent<Args...>), made from E's own parameter
// list: the routine gets the event's arguments (the first as many as it declares) and what it
// assigns to var parameters is written back.
template <typename E, typename... Args>
void AddScriptEventAdapterOf(TEvent<Args...> *)
{
    // The unnamed pointer parameter is there only to let the compiler work out Args from E; a null
    // is passed and it is not dereferenced.
    RegisterEventAdapter(QMetaType::fromType<E>(), &TdiEventDispatcherOf<Args...>::Make,
                         TdiEventDispatcherOf<Args...>::MethodCode(), true);
}

// Expands to one registration call for each listed type, in the order of the list.
template <typename... E>
void AddScriptEventAdapters()
{
    (AddScriptEventAdapterOf<E>(static_cast<E *>(nullptr)), ...);
}

} // namespace

void RegisterScriptEventTypes()
{
    // The initialiser of a function-level static runs once, so later calls cost nothing and
    // register nothing twice.
    static const bool done = [] {
        qRegisterMetaType<TCellClick>("TCellClick");
        qRegisterMetaType<TVDOnMessage>("TVDOnMessage");
        qRegisterMetaType<TGetQRCodeEvent>("TGetQRCodeEvent");
        // Every event type the libraries publish beside the run-time library's own (which the
        // engine serves from the start), so that any event property takes a routine by name.
        // The registry's event test binds every writable event property of every class: a type
        // missing here fails it. OnCalcContentBounds (TOnCalcContentBoundsEvent) is left out on
        // purpose: its routine could not change the record it is given, which is all the event
        // is for.
        AddScriptEventAdapters<TMouseWheelEvent, TCanFocusEvent, TValidateTextEvent, TListViewItemEvent, TCellClick,
                               TGestureEvent, TPaintEvent, TVDOnMessage, TGetQRCodeEvent, TSensorChoosingEvent,
                               TOnDidFinishTaking, TWebBrowserShouldStartLoadWithRequest, TSafeAreaChangedEvent,
                               TVirtualKeyboardEvent, TDataSetNotifyEvent, TDataChangeEvent, TUxPageChangeEvent,
                               TUxPageBeforeChangeEvent, TUxGridCellEvent, TUxAnchorClickEvent>();
        // Read, its property gives the handler it holds (or the empty text) like any other.
        RegisterMethodType(QMetaType::fromType<TOnCalcContentBoundsEvent>());
        return true;
    }();
    (void)done;
}

// ---------------------------------------------------------------------------------------------
// TVdFormEventState

TVdFormEventState::TVdFormEventState(TComponent *owner) : TComponent(owner)
{
    // A form may close until a routine says otherwise, and the keyboard counts as hidden with
    // empty bounds, so a script that reads these before the first event gets usable values and no
    // Null.
    SetValue(QStringLiteral("VDCANCLOSE"), Variant(true));
    SetValue(QStringLiteral("VDVKVISIBLE"), Variant(false));
    for (const char *name : {"VDVKBOUNDSLEFT", "VDVKBOUNDSRIGHT", "VDVKBOUNDSWIDTH", "VDVKBOUNDSHEIGHT"})
        SetValue(QString::fromLatin1(name), Variant(0));
}

Variant TVdFormEventState::GetValue(const QString &name) const
{
    // A name that has not been set gives Null, which lets a reader tell it from a stored 0 or
    // empty text.
    const auto it = FValues.constFind(UpperAscii(name));
    return it == FValues.constEnd() ? Variant::Null() : it.value();
}

void TVdFormEventState::SetValue(const QString &name, const Variant &value)
{
    FValues.insert(UpperAscii(name), value);
}

TObject *TVdFormEventState::Sender() const
{
    return VdSender.Get();
}

// ---------------------------------------------------------------------------------------------
// TVdScriptEventSlot

TVdScriptEventSlot::TVdScriptEventSlot(TComponent *owner, TdiVirtualMachine *machine, TCommonCustomForm *form,
                                       const QString &procName, bool isGridRowClick, TObject *boundControl)
    : TComponent(owner), FMachine(machine), FForm(form), FProcName(procName), FIsGridRowClick(isGridRowClick),
      FBoundControl(boundControl)
{
    // Stays null when the machine runs no TdiDirova script; LiveScript then reports none and the
    // slot's routine does not run.
    FScript = machine ? dynamic_cast<TdiDirova *>(machine->Script()) : nullptr;
}

TVdScriptEventSlot::~TVdScriptEventSlot()
{
    // The subscription holds a callback with this slot's address, so it has to end before the slot
    // does.
    if (FApplicationEventKind != 0)
        UnsubscribeApplicationEvents(FSubscription);
    // The event goes back to nothing, unless someone put another handler there since.
    auto *bound = dynamic_cast<TObject *>(FBoundInstance.data());
    // A control that is already being destroyed is left alone, since its event goes away with it.
    if (bound && !bound->IsDestroying()) {
        if (FKeyboardBinding != 0) {
            auto *form = static_cast<TCommonCustomForm *>(FBoundInstance.data());
            // Builds the same event value that BindKeyboard installed. Comparing with it tells
            // whether the form still points at this slot or at a handler set later, which must
            // stay.
            const auto mine = TVirtualKeyboardEvent::Bind<&TVdScriptEventSlot::NotifyVirtualKeyboard>(this);
            const bool shown = FKeyboardBinding == 1;
            // The two hooks, when both are set, replace the form's own event for reading and
            // clearing, just as BindKeyboard prefers the setter when it installs the handler.
            if (TVdEventBridge::KeyboardHandlerGetter && TVdEventBridge::KeyboardHandlerSetter) {
                if (TVdEventBridge::KeyboardHandlerGetter(form, shown) == mine)
                    TVdEventBridge::KeyboardHandlerSetter(form, shown, {});
            } else if (shown && form->GetOnVirtualKeyboardShown() == mine) {
                form->SetOnVirtualKeyboardShown({});
            } else if (!shown && form->GetOnVirtualKeyboardHidden() == mine) {
                form->SetOnVirtualKeyboardHidden({});
            }
        } else if (FBoundProperty.isValid() &&
                   TdiDirovaerEventBroker::GetEventMethod(FBoundInstance.data(), FBoundProperty) == FBoundMethod) {
            TdiDirovaerEventBroker::SetEventMethod(FBoundInstance.data(), FBoundProperty, TMethod{});
        }
    }
}

// Besides setting the event, it keeps the instance, property and method, because the destructor
// compares all three with what is there before it clears anything.
void TVdScriptEventSlot::BindTo(QObject *instance, const QMetaProperty &property, const TMethod &method)
{
    TdiDirovaerEventBroker::SetEventMethod(instance, property, method);
    FBoundInstance = instance;
    FBoundProperty = property;
    FBoundMethod = method;
}

void TVdScriptEventSlot::BindKeyboard(TCommonCustomForm *form, bool shown)
{
    const auto handler = TVirtualKeyboardEvent::Bind<&TVdScriptEventSlot::NotifyVirtualKeyboard>(this);
    if (TVdEventBridge::KeyboardHandlerSetter)
        TVdEventBridge::KeyboardHandlerSetter(form, shown, handler);
    else if (shown)
        form->SetOnVirtualKeyboardShown(handler);
    else
        form->SetOnVirtualKeyboardHidden(handler);
    FBoundInstance = form;
    // 1 stands for the shown event and 2 for the hidden one. 0 means no keyboard binding, and the
    // destructor then looks at the bound property instead.
    FKeyboardBinding = shown ? 1 : 2;
}

void TVdScriptEventSlot::StartApplicationEventNotifications(int kind)
{
    FApplicationEventKind = kind;
    // The callback captures the slot itself, so the subscription may not outlive it. The
    // destructor takes a kind other than 0 as the sign that there is one to end.
    FSubscription = SubscribeApplicationEvents([this](TApplicationEvent event) { ApplicationEventMessage(event); });
}

// Makes the state if the form has none yet. It gives null when the form is gone or being
// destroyed, so each caller tests the result.
TVdFormEventState *TVdScriptEventSlot::State()
{
    return TVdEventBridge::GetFormEventState(FForm.data(), true);
}

TdiDirova *TVdScriptEventSlot::LiveScript() const
{
    // The script pointer is looked up in the list of live objects before it is handed out, since a
    // plain pointer does not notice that its script was freed.
    return FMachine && FScript && TLiveObjects::Contains(FScript) ? FScript : nullptr;
}

void TVdScriptEventSlot::Notify(TObject *sender)
{
    int column = -1;
    int row = -1;
    if (TVdFormEventState *state = State()) {
        state->SetSender(sender);
        // Only slots made for a grid kind look for a cell. For a click on column 2 of row 5 the
        // state holds row 5 and column 2, and the routine can receive both as arguments.
        if (FIsGridRowClick && SelectedCell(sender, column, row)) {
            state->VdSenderRow = row;
            state->SetValue(QStringLiteral("vdSenderCol"), Variant(column));
        } else {
            column = row = -1;
            // Clears the row of an earlier grid click so that this event does not seem to have
            // one. The stored column is not reset, so it means something only while the row is 0
            // or more.
            state->VdSenderRow = -1;
        }
    }
    RunSlotRoutine(sender, column, row);
}

void TVdScriptEventSlot::NotifyMouseMove(TObject *sender, TShiftState, float x, float y)
{
    if (TVdFormEventState *state = State()) {
        state->SetSender(sender);
        state->SetValue(QStringLiteral("vdSenderMousePosX"), Variant(double(x)));
        state->SetValue(QStringLiteral("vdSenderMousePosY"), Variant(double(y)));
    }
    // The null sender means that the routine is called without arguments; it reads the sender and
    // the position from the state stored above.
    RunSlotRoutine(nullptr, -1, -1);
}

void TVdScriptEventSlot::NotifyMouseButtonEvent(TObject *sender, TMouseButton, TShiftState shift, float x, float y)
{
    // The button is dropped on the way, so press, release and move look the same to the script
    // apart from the routine that each is bound to.
    NotifyMouseMove(sender, shift, x, y);
}

void TVdScriptEventSlot::NotifyKeyEvent(TObject *sender, Word &key, QChar &keyChar, TShiftState shift)
{
    if (key == TVdFormBridge::kHardwareBackKey && FForm) {
        // key is a var parameter, and setting it to 0 marks the press as used up. The bound
        // routine still runs afterwards and then finds 0 in vdSenderKey.
        key = 0;
        TVdFormBridge::HandleBackNavigation(FForm.data());
    }
    if (TVdFormEventState *state = State()) {
        state->SetSender(sender);
        state->SetValue(QStringLiteral("vdSenderKey"), Variant(int(key)));
        state->VdSenderKeyChar = keyChar;
        // The modifiers are added up as bits: Shift is 1, Alt is 2 and Ctrl is 4, so Shift with
        // Ctrl gives 5.
        state->SetValue(QStringLiteral("vdSenderKeyShift"),
                        Variant(int((shift.Has(int(TShiftStateItem::ssShift)) ? 1 : 0) | (shift.Has(int(TShiftStateItem::ssAlt)) ? 2 : 0) |
                                    (shift.Has(int(TShiftStateItem::ssCtrl)) ? 4 : 0))));
    }
    RunSlotRoutine(nullptr, -1, -1);
}

void TVdScriptEventSlot::NotifyFormClose(TObject *sender, TCloseAction &action)
{
    if (TVdFormEventState *state = State())
        state->SetSender(sender);
    RunSlotRoutine(nullptr, -1, -1);
    // Runs after the script's routine and has the last word on the close action. It is given only
    // the arguments and no member of the slot, which the routine may have brought to an end along
    // with the form.
    TVdFormBridge::ScriptFormCloseProc(sender, action);
}

void TVdScriptEventSlot::NotifyFormCloseQuery(TObject *sender, bool &canClose)
{
    TVdFormEventState *state = State();
    if (state) {
        state->SetSender(sender);
        // Set back to true before each question, otherwise a refusal from an earlier attempt would
        // hold for good.
        state->SetValue(QStringLiteral("vdCanClose"), Variant(true));
    }
    // A copy on the stack, because the member FForm disappears with the slot if the routine frees
    // the form.
    QPointer<TCommonCustomForm> form = FForm;
    RunSlotRoutine(nullptr, -1, -1);
    // The routine may have freed the form (and this slot with it): ask only a state that lives.
    state = form ? TVdEventBridge::GetFormEventState(form.data(), false) : nullptr;
    // Both false and 0 refuse the close. If the form or its state is gone, canClose keeps the
    // value it came in with.
    if (state)
        canClose = VariantToInteger(state->GetValue(QStringLiteral("vdCanClose"))) != 0;
}

void TVdScriptEventSlot::NotifyCellClick(TColumn *column, int row)
{
    int index = -1;
    if (auto *grid = dynamic_cast<TStringGrid *>(FBoundControl); grid && TLiveObjects::Contains(grid)) {
        // Finds the column's position in the grid that was bound, and stays -1 when the column is
        // not one of them.
        for (int i = 0; i < grid->ColumnCount() && index < 0; ++i)
            if (grid->Columns(i) == column)
                index = i;
    } else if (column) {
        index = column->Index();
    }
    if (TVdFormEventState *state = State()) {
        // The event brings no sender, so the control remembered at binding takes that place.
        state->SetSender(FBoundControl);
        state->VdSenderRow = row;
        state->SetValue(QStringLiteral("vdSenderCol"), Variant(index));
    }
    RunSlotRoutine(nullptr, -1, -1);
}

void TVdScriptEventSlot::NotifyGesture(TObject *sender, const TGestureEventInfo &info, bool &)
{
    if (TVdFormEventState *state = State()) {
        state->SetSender(sender);
        // Gestures on the form itself and on its controls are kept under different names, each
        // with its identifier under the same name plus "_GestureID". Both are stored before the
        // routine runs.
        const QString name = sender == FForm.data() ? QStringLiteral("vdFormGestureEvent")
                                                    : QStringLiteral("vdObjectGestureEvent");
        state->SetValue(name, Variant(true));
        state->SetValue(name + QStringLiteral("_GestureID"), Variant(info.GestureID));
    }
    RunSlotRoutine(nullptr, -1, -1);
}

void TVdScriptEventSlot::NotifyItemClick(TObject *sender, TListViewItem *item)
{
    // An event without an item counts as row -1.
    const int index = item ? item->Index() : -1;
    if (TVdFormEventState *state = State()) {
        state->SetSender(sender);
        state->VdSenderRow = index;
    }
    // The list's selection is moved first, so that a routine asking the list for its current item
    // gets the one just clicked.
    if (auto *list = dynamic_cast<TListView *>(sender))
        list->SetItemIndex(index);
    RunSlotRoutine(nullptr, -1, -1);
}

void TVdScriptEventSlot::NotifyQRCode(TObject *sender, TBitmap *bitmap)
{
    // The picture is put in place before Notify, so the routine already finds it there. A sink
    // that has been set receives it instead of the global bitmap.
    if (TVdEventBridge::QRCodeBitmapSink)
        TVdEventBridge::QRCodeBitmapSink(bitmap);
    else
        TVdSystemGlobals::AssignGlobalBitmap(bitmap);
    Notify(sender);
}

void TVdScriptEventSlot::NotifyMQTTMessage(TObject *sender, const QString &topic, const QString &payload,
                                           const QString &clientId)
{
    if (TVdFormEventState *state = State()) {
        state->SetSender(sender);
        state->SetValue(QStringLiteral("vdTopic"), Variant(topic));
        state->SetValue(QStringLiteral("vdPayload"), Variant(payload));
        state->SetValue(QStringLiteral("vdSenderClientID"), Variant(clientId));
    }
    RunSlotRoutine(nullptr, -1, -1);
}

void TVdScriptEventSlot::NotifyVirtualKeyboard(TObject *sender, bool visible, const TRectF &bounds)
{
    if (TVdFormEventState *state = State())
        state->SetSender(sender);
    // The visibility and the bounds are stored before the run, so the routine sees the keyboard as
    // it is now. Unlike the mouse and key handlers, this one passes the sender on, and a routine
    // with one parameter receives it.
    TVdEventBridge::PublishVirtualKeyboard(FForm.data(), visible, bounds);
    RunSlotRoutine(sender, -1, -1);
}

// The list of sensors and the chosen index are not passed to the script, and the index keeps the
// value it had.
void TVdScriptEventSlot::NotifySensorChoosing(TObject *sender, const TSensorArray &, int &)
{
    Notify(sender);
}

// Each subscribed slot hears all application events, so the one that matches its kind is picked
// out here. The form serves as the sender.
void TVdScriptEventSlot::ApplicationEventMessage(TApplicationEvent event)
{
    if ((FApplicationEventKind == tbeOnFormBackground && event == TApplicationEvent::EnteredBackground) ||
        (FApplicationEventKind == tbeOnFormTerminate && event == TApplicationEvent::WillTerminate))
        Notify(FForm.data());
}

void TVdScriptEventSlot::RunSlotRoutine(TObject *sender, int column, int row)
{
    // With the script gone there is nothing left to run, and the event passes without an error.
    TdiDirova *script = LiveScript();
    if (!script)
        return;
    if (const TdiRoutineInfo *routine = script->ScriptInfo().RoutineByName(FProcName)) {
        std::vector<Variant> args;
        // The routine's own parameter count decides what it gets. For column 2 and row 5, one with
        // three parameters receives the sender, 2 and 5, one with a single parameter receives the
        // sender, and any other count is called without arguments.
        if (sender && row >= 0 && routine->ArgCount == 3)
            args = {ObjectToVariant(sender), Variant(column), Variant(row)};
        else if (sender && routine->ArgCount == 1)
            args = {ObjectToVariant(sender)};
        // The routine may free the form and this slot with it, so no member may be used after this
        // call.
        FMachine->ExecuteSubroutineByName(routine->Name(), args);
        return;
    }
    // A routine that no longer exists is silent; only text that is code runs as code.
    const QString text = Trim(FProcName);
    // Both tests are needed: a missing routine called "beginEdit" counts as code for IsInlineCode
    // because of how it starts, yet it is just a name and must stay silent.
    if (TVdEventBridge::IsPlainRoutineName(text) || !TVdEventBridge::IsInlineCode(text))
        return;
    RunInlineCode(text);
}

void TVdScriptEventSlot::RunInlineCode(const QString &text)
{
    // Adds a semicolon only where the text does not already end in one or in a closing brace:
    // "Save()" becomes "Save();" and "if (a) { b(); }" stays as it is.
    const auto terminated = [&text] {
        return text.endsWith(QLatin1Char(';')) || text.endsWith(QLatin1Char('}')) ? text : text + QLatin1Char(';');
    };
    // While the machine is busy the text runs inside the current routine. Only an idle machine
    // takes the longer way below, with a unit of its own.
    if (FMachine->Running()) {
        // Compiled inside the running routine, in its unit's dialect: a Basic statement ends
        // with its line, the others with a semicolon.
        const auto *running = dynamic_cast<const TdiDirova *>(FMachine->Script());
        FMachine->InProcessExecute(running && TVdScripter::LanguageOf(running) == slBasic ? text : terminated());
        return;
    }
    const QString code = terminated();
    // Inline event code is written in Mirovan, whatever the dialect of the unit that bound it.
    TdiCustomScripter *scripter = FScript->Scripter();
    TdiDirova *unit = scripter->AddScriptOfClass(TVdScripter::ScriptClassOf(slMirovan),
                                                 QStringLiteral("{\n") + code + QStringLiteral("\n}"));
    // Takes the temporary unit out again on every way out, an exception from Compile or Execute
    // included. The index is looked up at that moment because other scripts may have come or gone
    // during the run.
    struct TDropUnit {
        TdiCustomScripter *scripter;
        TdiDirova *unit;
        ~TDropUnit()
        {
            const int index = scripter->Scripts().IndexOf(unit);
            if (index >= 0)
                scripter->Scripts().Delete(index);
        }
    } drop{scripter, unit};
    // Makes the form known to the unit under its own name, so the code can refer to it; a form
    // without a name cannot be offered.
    if (FForm && !FForm->GetName().isEmpty())
        unit->AddObject(FForm->GetName(), FForm.data());
    TdiDirova *previous = scripter->CurrentScript();
    scripter->SetCurrentScript(unit);
    // Declared after drop and therefore destroyed before it: the previous script is current again
    // by the time the temporary unit is deleted. Swapping the two would leave a deleted unit as
    // the current script for a moment.
    struct TRestore {
        TdiCustomScripter *scripter;
        TdiDirova *previous;
        ~TRestore() { scripter->SetCurrentScript(previous); }
    } restore{scripter, previous};
    unit->Compile();
    unit->VirtualMachine()->Execute();
}

// ---------------------------------------------------------------------------------------------
// TVdEventBridge

TVdFormEventState *TVdEventBridge::GetFormEventState(TCommonCustomForm *form, bool create)
{
    // A form on its way out gets no state, since a component added now would join an owner that is
    // already taking itself apart.
    if (!form || form->IsDestroying())
        return nullptr;
    const QString name = QString::fromUtf16(TVdFormEventState::kName);
    if (auto *state = dynamic_cast<TVdFormEventState *>(form->FindComponent(name)))
        return state;
    // A component of another type that already uses the name gives null as well, so no second
    // component is made under it.
    if (!create || form->FindComponent(name))
        return nullptr;
    auto *state = new TVdFormEventState(form);
    state->SetName(name);
    state->VdSenderRow = -1;
    return state;
}

void TVdEventBridge::PublishVirtualKeyboard(TCommonCustomForm *form, bool visible, const TRectF &bounds)
{
    TVdFormEventState *state = GetFormEventState(form, true);
    if (!state)
        return;
    // Rounds to the nearest whole number, and halves to the even one under the default rounding
    // mode: 10.5 gives 10 and 11.5 gives 12.
    auto whole = [](float v) { return Variant(int(std::nearbyint(v))); };
    state->SetValue(QStringLiteral("vdVKVisible"), Variant(visible));
    state->SetValue(QStringLiteral("vdVKBoundsLeft"), whole(bounds.Left));
    state->SetValue(QStringLiteral("vdVKBoundsRight"), whole(bounds.Right));
    // The width is rounded by itself and not taken from the rounded edges. Edges at 10.4 and 20.6
    // are stored as 10 and 21, but the width as 10.
    state->SetValue(QStringLiteral("vdVKBoundsWidth"), whole(bounds.Width()));
    state->SetValue(QStringLiteral("vdVKBoundsHeight"), whole(bounds.Height()));
}

// A guess from the characters: a bracket, a semicolon, an equals sign or a leading "begin" makes
// it code. "Save()" is code and "Save" is a routine name.
bool TVdEventBridge::IsInlineCode(const QString &text)
{
    const QString t = Trim(text);
    return t.contains(QLatin1Char('(')) || t.contains(QLatin1Char(';')) || t.contains(QLatin1Char('=')) ||
           t.startsWith(QLatin1String("begin"), Qt::CaseInsensitive);
}

// Blanks count against the name, so the text should be trimmed beforehand. A leading digit is
// accepted.
bool TVdEventBridge::IsPlainRoutineName(const QString &text)
{
    if (text.isEmpty())
        return false;
    for (QChar c : text)
        if (!((c >= QLatin1Char('A') && c <= QLatin1Char('Z')) || (c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
              (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('_')))
            return false;
    return true;
}

void TVdEventBridge::AddNewEventProc(void *, TdiVirtualMachine *machine)
{
    // Must come before PlanBinding, which compares event types by the names registered here.
    RegisterScriptEventTypes();
    TCommonCustomForm *form = CurrentForm(machine);
    TObject *control = TVandrelRttiBridge::InputObject(machine, 0);
    const int kind = machine->InputArgCount() > 1 ? machine->GetInputArgAsHostInteger(1) : -1;
    QString procName = machine->InputArgCount() > 2 ? TVandrelRttiBridge::InputString(machine, 2) : QString();
    const bool inlineCode = IsInlineCode(procName);
    // Only a name is stripped of its blanks; code keeps its text as written.
    if (!inlineCode)
        procName = ReduceRoutineName(procName);
    // An incomplete call is passed over without an error, while an unknown routine name raises one
    // below.
    if (!form || !control || Trim(procName).isEmpty())
        return;
    auto *script = dynamic_cast<TdiDirova *>(machine->Script());
    const bool found = script && script->ScriptInfo().RoutineByName(procName);
    if (!found && !inlineCode)
        throw Exception(QStringLiteral("AddNewEvent: '%1' adinda bir prosedur script icinde tanimli degil. "
                                       "Once 'void %1 { ... }' ile tanimlayin.")
                            .arg(procName));

    TBinding plan;
    if (!PlanBinding(kind, control, plan))
        return; // a kind without a row binds nothing

    // The form owns the slot, so nothing here deletes it. Binding the same event again adds a
    // second slot whose handler replaces the first; the older one stays until its owner goes, and
    // its destructor leaves the newer handler in place.
    auto *slot = new TVdScriptEventSlot(form, machine, form, procName, plan.GridRow, plan.BoundControl);
    auto *object = dynamic_cast<QObject *>(control);
    if (plan.RunNow) {
        // Nothing is attached to the control: the routine runs once, within this very call, with
        // the control as its sender.
        slot->Notify(control);
    } else if (plan.Application) {
        slot->StartApplicationEventNotifications(kind);
    } else if (plan.Keyboard) {
        // PlanBinding has already refused any control that is not a form, so the cast gives one
        // here.
        slot->BindKeyboard(static_cast<TCommonCustomForm *>(dynamic_cast<TCommonCustomForm *>(control)), plan.KeyboardShown);
    } else if (plan.SpecialKind == 1) {
        slot->BindTo(object, plan.Property, TListViewItemEvent::Bind<&TVdScriptEventSlot::NotifyItemClick>(slot).AsMethod());
    } else if (plan.SpecialKind == 2) {
        slot->BindTo(object, plan.Property, TGetQRCodeEvent::Bind<&TVdScriptEventSlot::NotifyQRCode>(slot).AsMethod());
    } else {
        slot->BindTo(object, plan.Property, HandlerMethod(plan.Handler, slot));
    }
    // Some controls take no clicks by default, and their click or tap event would then not fire.
    // The cast passes over objects that are not visual.
    if (plan.HitTest)
        if (auto *c = dynamic_cast<TControl *>(control))
            c->SetHitTest(true);
}

void TVdEventBridge::VdSenderGetProc(void *, TdiVirtualMachine *machine)
{
    // Reading does not create a state: before the first event the script simply gets nil.
    TVdFormEventState *state = GetFormEventState(CurrentForm(machine), false);
    TObject *sender = state ? state->Sender() : nullptr;
    machine->ReturnOutputArg(ObjectToVariant(sender)); // nil is the reference 0
}

void TVdEventBridge::VdSenderSetProc(void *, TdiVirtualMachine *machine)
{
    // Writing does create the state, so a script can set the sender before any event has fired.
    if (TVdFormEventState *state = GetFormEventState(CurrentForm(machine), true))
        state->SetSender(TVandrelRttiBridge::InputObject(machine, 0));
}

void TVdEventBridge::VdSenderRowGetProc(void *, TdiVirtualMachine *machine)
{
    TVdFormEventState *state = GetFormEventState(CurrentForm(machine), false);
    // -1 stands for no row, both without a state and after an event that had none.
    machine->ReturnOutputArg(Variant(state ? state->VdSenderRow : -1));
}

void TVdEventBridge::VdSenderKeyCharGetProc(void *, TdiVirtualMachine *machine)
{
    TVdFormEventState *state = GetFormEventState(CurrentForm(machine), false);
    // The character is returned as its UTF-16 number, 65 for 'A', and 0 stands for none.
    machine->ReturnOutputArg(Variant(state ? int(state->VdSenderKeyChar.unicode()) : 0));
}

void TVdEventBridge::VdWidthGetProc(void *, TdiVirtualMachine *machine)
{
    TCommonCustomForm *form = CurrentForm(machine);
    machine->ReturnOutputArg(Variant(form ? double(form->GetClientWidth()) : 0.0));
}

// One getter serves a whole group of properties, with the name of the property being read as the
// key. It creates the state when needed, so the defaults from the constructor, such as true for
// VDCANCLOSE, are there from the first read.
void TVdEventBridge::LegacyFormValueGetProc(void *, TdiVirtualMachine *machine)
{
    TVdFormEventState *state = GetFormEventState(CurrentForm(machine), true);
    machine->ReturnOutputArg(state ? state->GetValue(machine->CurrentPropertyName()) : Variant::Null());
}

// Stores under the same key as the getter uses, so an assigned value and one left by an event
// overwrite each other.
void TVdEventBridge::LegacyFormValueSetProc(void *, TdiVirtualMachine *machine)
{
    if (TVdFormEventState *state = GetFormEventState(CurrentForm(machine), true))
        state->SetValue(machine->CurrentPropertyName(), machine->GetInputArg(0));
}

// ---------------------------------------------------------------------------------------------
// Dispatchers

std::unique_ptr<TdiEventDispatcher> TVdNotifyEventDispatcher::Make()
{
    return std::make_unique<TVdNotifyEventDispatcher>();
}

void TVdNotifyEventDispatcher::Invoke(void *data, TObject *sender)
{
    // The pointer is taken back to the base type first and only then to the derived one: a void
    // pointer must be turned back into the very type it was made from, or the address could be
    // off.
    static_cast<TVdNotifyEventDispatcher *>(static_cast<TdiEventDispatcher *>(data))->HandleTNotifyEvent(sender);
}

void TVdNotifyEventDispatcher::HandleTNotifyEvent(TObject *sender)
{
    // The routine may give this very dispatcher back: what runs after it is copied first.
    const TMethod after = AfterCall;
    // The order is BeforeCall, the script's routine, then AfterCall. Each step is skipped when it
    // is not set.
    if (MethodSet(BeforeCall))
        TNotifyEvent::FromMethod(BeforeCall)(sender);
    if (Scripter && !RoutineName.isEmpty()) {
        // Kept in a named variable because the argument record is given its address, which has to
        // stay valid until RunRoutine returns.
        Variant senderValue = ObjectToVariant(sender);
        RunRoutine({TVarRec::Var(&senderValue)});
    }
    if (MethodSet(after))
        TNotifyEvent::FromMethod(after)(sender);
}

std::unique_ptr<TdiEventDispatcher> TVdMouseEventDispatcher::Make()
{
    return std::make_unique<TVdMouseEventDispatcher>();
}

void TVdMouseEventDispatcher::InvokeMouse(void *data, TObject *sender, TMouseButton button, TShiftState shift, float x,
                                          float y)
{
    static_cast<TVdMouseEventDispatcher *>(static_cast<TdiEventDispatcher *>(data))
        ->HandleTMouseEvent(sender, button, shift, x, y);
}

void TVdMouseEventDispatcher::InvokeMouseMove(void *data, TObject *sender, TShiftState shift, float x, float y)
{
    static_cast<TVdMouseEventDispatcher *>(static_cast<TdiEventDispatcher *>(data))
        ->HandleTMouseMoveEvent(sender, shift, x, y);
}

void TVdMouseEventDispatcher::HandleTMouseEvent(TObject *sender, TMouseButton button, TShiftState shift, float x, float y)
{
    // A refusal here drops the whole event, the calls before and after included.
    if (!QueryExecute())
        return;
    // Copied now because the routine may release this dispatcher, after which its member could no
    // longer be read.
    const TMethod after = AfterCall;
    if (MethodSet(BeforeCall))
        TMouseEvent::FromMethod(BeforeCall)(sender, button, shift, x, y);
    if (Scripter && !RoutineName.isEmpty()) {
        // The routine receives the sender, the button's number, the modifier bits and the
        // position, in the order of the event's own parameters. The array must outlive the call,
        // as the records below point into it.
        Variant values[] = {ObjectToVariant(sender), Variant(int(button)), Variant(int(shift.Bits)), Variant(double(x)),
                            Variant(double(y))};
        RunRoutine({TVarRec::Var(&values[0]), TVarRec::Var(&values[1]), TVarRec::Var(&values[2]),
                    TVarRec::Var(&values[3]), TVarRec::Var(&values[4])});
    }
    if (MethodSet(after))
        TMouseEvent::FromMethod(after)(sender, button, shift, x, y);
}

void TVdMouseEventDispatcher::HandleTMouseMoveEvent(TObject *sender, TShiftState shift, float x, float y)
{
    if (!QueryExecute())
        return;
    // Read ahead of the run for the same reason as in HandleTMouseEvent.
    const TMethod after = AfterCall;
    if (MethodSet(BeforeCall))
        TMouseMoveEvent::FromMethod(BeforeCall)(sender, shift, x, y);
    if (Scripter && !RoutineName.isEmpty()) {
        // A move has no button, so there are four values and the modifier bits come second. A
        // routine written for mouse presses would find its parameters shifted by one.
        Variant values[] = {ObjectToVariant(sender), Variant(int(shift.Bits)), Variant(double(x)), Variant(double(y))};
        RunRoutine({TVarRec::Var(&values[0]), TVarRec::Var(&values[1]), TVarRec::Var(&values[2]),
                    TVarRec::Var(&values[3])});
    }
    if (MethodSet(after))
        TMouseMoveEvent::FromMethod(after)(sender, shift, x, y);
}
