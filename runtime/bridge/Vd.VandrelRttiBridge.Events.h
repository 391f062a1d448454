#pragma once
// Event binding: scripts react to events of their controls, forms and services in two ways.
//
// 1. "AddNewEvent(AControl, AEventType, AProcName)" on a script form binds one event kind of a
//    control to a script routine (or to a short piece of inline code) through a small component
//    the form owns, TVdScriptEventSlot. Before the routine runs, the slot stores the event's
//    details (sender, row, column, key, mouse position, keyboard bounds, MQTT message ...) in the
//    form's TVdFormEventState, where scripts read them as form properties (VdSender,
//    vdSenderRow, vdSenderCol ...).
// 2. Event properties a script assigns a routine to (or a form design binds) run through the
//    engine's event dispatchers; TVdNotifyEventDispatcher and TVdMouseEventDispatcher serve
//    TNotifyEvent, TMouseEvent and TMouseMoveEvent (the script registry installs them once
//    per process); the wheel, can-focus and text-validation events run through the engine's
//    own dispatcher for their signature, which writes var parameters back.
//
// A slot lives as long as its form and gives its event back when it goes, so a control that
// outlives the form never calls into a freed slot. A slot reaches its script only while the
// script unit lives.

#include "FMX.Forms.h"
#include "FMX.Grid.h"
#include "FMX.Platform.Device.h"
#include "System.Sensors.Components.h"

#include "diEvents.h"

#include <QHash>
#include <QMetaProperty>
#include <QPointer>

#include <functional>

class TdiDirova;
class TdiVirtualMachine;
class TListViewItem;
class TBitmap;

// The event kinds "AddNewEvent" takes (its second argument).
enum TBasisEvent : int {
    tbeOnClick, tbeOnEnter, tbeOnExit, tbeOnItemClick, tbeOnChange, tbeOnChangeTracking, tbeOnGetQRCode,
    tbeOnTimer, tbeOnFormResize, tbeOnFormActivate, tbeOnFormClose, tbeOnFormCloseQuery, tbeOnFormDeactivate,
    tbeOnFormHide, tbeOnFormShow, tbeOnFormKeyDown, tbeOnFormKeyUp, tbeOnFormBackground, tbeOnFormTerminate,
    tbeOnMotionSensorChoosing, tbeOnMotionSensorStateChanged, tbeOnMQTTStatusChanged, tbeOnMQTTPublishReceived,
    tbeOnVirtualKeyboardShown, tbeOnVirtualKeyboardHidden, tbeOnGridCellClick, tbeOnGesture, tbeOnMouseDown,
    tbeOnMouseMove, tbeOnMouseUp, tbeOnProGridCellClick, tbeOnProGridCellDblClick, tbeOnMQTTClientConnected,
    tbeOnMQTTClientDisconnected, tbeOnMQTTClientMessage, tbeOnProWebBrowserBeforeNavigate,
    tbeOnProWebBrowserNavigateComplete, tbeOnTap, tbeOnKeyUp, tbeOnKeyDown
};
// Kinds outside the enumeration that "AddNewEvent" also takes.
constexpr int kEventRunNow = 40;        // no binding: the routine runs at once
constexpr int kEventWebLoadFinished = 41;
constexpr int kEventSwitchChanged = 100;

// Event types of controls the component library brings: the MQTT client's message (sender,
// topic, payload, sender client id) and the QR code control's picture.
VD_EVENT_TYPE(TVDOnMessage, TObject *, const QString &, const QString &, const QString &);
VD_EVENT_TYPE(TGetQRCodeEvent, TObject *, TBitmap *);
Q_DECLARE_METATYPE(TVDOnMessage)
Q_DECLARE_METATYPE(TGetQRCodeEvent)
// Registers these and the grid's cell click with the meta-type system (idempotent).
void RegisterScriptEventTypes();

// The details of the last events of a form, read by its scripts.
class TVdFormEventState : public TComponent {
    Q_OBJECT

public:
    static constexpr const char16_t *kName = u"__VdEventState";

    explicit TVdFormEventState(TComponent *owner = nullptr);

    // Named values; names ignore ASCII case. Null for a name never set.
    Variant GetValue(const QString &name) const;
    void SetValue(const QString &name, const Variant &value);

    // The sender of the last event while it lives, else nil.
    TObject *Sender() const;
    void SetSender(TObject *sender) { VdSender = sender; }

    TObjectRef<TObject> VdSender; // not a later object at its address
    int VdSenderRow = -1;
    QChar VdSenderKeyChar;

private:
    QHash<QString, Variant> FValues;
};

class TVdScriptEventSlot : public TComponent {
    Q_OBJECT

public:
    TVdScriptEventSlot(TComponent *owner, TdiVirtualMachine *machine, TCommonCustomForm *form, const QString &procName,
                       bool isGridRowClick, TObject *boundControl);
    ~TVdScriptEventSlot() override;

    // Puts method into instance's event property and remembers it, to give it back later.
    void BindTo(QObject *instance, const QMetaProperty &property, const TMethod &method);
    // The same for the form's keyboard events, which are not properties.
    void BindKeyboard(TCommonCustomForm *form, bool shown);
    // Listens to the application's events: kind 17 entered background, 18 will terminate.
    void StartApplicationEventNotifications(int kind);

    // The handlers, one per event signature.
    void Notify(TObject *sender);
    void NotifyMouseMove(TObject *sender, TShiftState shift, float x, float y);
    void NotifyMouseButtonEvent(TObject *sender, TMouseButton button, TShiftState shift, float x, float y);
    void NotifyKeyEvent(TObject *sender, Word &key, QChar &keyChar, TShiftState shift);
    void NotifyFormClose(TObject *sender, TCloseAction &action);
    void NotifyFormCloseQuery(TObject *sender, bool &canClose);
    void NotifyCellClick(TColumn *column, int row);
    void NotifyGesture(TObject *sender, const TGestureEventInfo &info, bool &handled);
    void NotifyItemClick(TObject *sender, TListViewItem *item);
    void NotifyQRCode(TObject *sender, TBitmap *bitmap);
    void NotifyMQTTMessage(TObject *sender, const QString &topic, const QString &payload, const QString &clientId);
    void NotifyVirtualKeyboard(TObject *sender, bool visible, const TRectF &bounds);
    void NotifySensorChoosing(TObject *sender, const TSensorArray &sensors, int &chosen);
    void ApplicationEventMessage(TApplicationEvent event);

    // Runs the routine (or the inline code) for an event: with (sender, column, row) when a row
    // is known and the routine takes three parameters, with (sender) when it takes one, else
    // without arguments.
    void RunSlotRoutine(TObject *sender, int column, int row);

    TdiVirtualMachine *FMachine;
    QPointer<TCommonCustomForm> FForm;
    QString FProcName;
    bool FIsGridRowClick;
    TObject *FBoundControl;
    int FApplicationEventKind = 0;

private:
    TVdFormEventState *State();
    TdiDirova *LiveScript() const;
    void RunInlineCode(const QString &text);

    TdiDirova *FScript = nullptr; // the calling machine's unit, used only while it lives
    int FSubscription = 0;
    QPointer<QObject> FBoundInstance;
    QMetaProperty FBoundProperty;
    TMethod FBoundMethod;
    int FKeyboardBinding = 0; // 1 shown, 2 hidden
};

class TVdEventBridge {
public:
    TVdEventBridge() = delete;

    // The form's event state; made (owned by the form) when missing and create is set.
    static TVdFormEventState *GetFormEventState(TCommonCustomForm *form, bool create);
    // Stores the keyboard's visibility and bounds in the form's state.
    static void PublishVirtualKeyboard(TCommonCustomForm *form, bool visible, const TRectF &bounds);
    // Inline code: the text holds "(", ";" or "=", or begins with "begin" (any case).
    static bool IsInlineCode(const QString &text);
    // Letters A-Z, a-z, digits and underscores only.
    static bool IsPlainRoutineName(const QString &text);

    // Where the QR code control's picture goes; empty: the system globals' shared bitmap.
    static inline std::function<void(TBitmap *)> QRCodeBitmapSink;
    // The script's keyboard-shown (shown True) and keyboard-hidden handlers of a form; empty:
    // the form's own two events. The keyboard pan service puts itself between them.
    static inline std::function<TVirtualKeyboardEvent(TCommonCustomForm *, bool shown)> KeyboardHandlerGetter;
    static inline std::function<void(TCommonCustomForm *, bool shown, TVirtualKeyboardEvent)> KeyboardHandlerSetter;

    // Native procedures of the script form class.
    static void AddNewEventProc(void *, TdiVirtualMachine *machine);
    static void VdSenderGetProc(void *, TdiVirtualMachine *machine);
    static void VdSenderSetProc(void *, TdiVirtualMachine *machine);
    static void VdSenderRowGetProc(void *, TdiVirtualMachine *machine);
    static void VdSenderKeyCharGetProc(void *, TdiVirtualMachine *machine);
    static void VdWidthGetProc(void *, TdiVirtualMachine *machine);
    static void LegacyFormValueGetProc(void *, TdiVirtualMachine *machine);
    static void LegacyFormValueSetProc(void *, TdiVirtualMachine *machine);
};

// --- Dispatchers of event properties a script assigns ----------------------------------------

// TNotifyEvent: runs the routine with (Sender) between the before and after calls; the event
// broker's permission is not asked.
class TVdNotifyEventDispatcher : public TdiEventDispatcher {
public:
    static std::unique_ptr<TdiEventDispatcher> Make();
    static void Invoke(void *data, TObject *sender);
    // The event method the adapter installs (Invoke).
    static void *MethodCode() { return reinterpret_cast<void *>(&Invoke); }
    void HandleTNotifyEvent(TObject *sender);
};

// TMouseEvent and TMouseMoveEvent: only with the broker's permission; the button and the shift
// state reach the routine as integers.
class TVdMouseEventDispatcher : public TdiEventDispatcher {
public:
    static std::unique_ptr<TdiEventDispatcher> Make();
    static void InvokeMouse(void *data, TObject *sender, TMouseButton button, TShiftState shift, float x, float y);
    static void InvokeMouseMove(void *data, TObject *sender, TShiftState shift, float x, float y);
    static void *MouseMethodCode() { return reinterpret_cast<void *>(&InvokeMouse); }
    static void *MouseMoveMethodCode() { return reinterpret_cast<void *>(&InvokeMouseMove); }
    void HandleTMouseEvent(TObject *sender, TMouseButton button, TShiftState shift, float x, float y);
    void HandleTMouseMoveEvent(TObject *sender, TShiftState shift, float x, float y);
};
