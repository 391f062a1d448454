#pragma once
// The vocabulary of event binding: TBasisEvent names the kinds of event that a script's
// AddNewEvent(AControl, AEventType, AProcName) binds to a routine (the bridge binds each kind by
// property name, so a kind names a property of controls it does not know), and the legacy
// registry publishes the names as script constants with these ordinals.
//
// TBasisControl is a bare control that remembers the form it belongs to and the last event
// reported to it through Event.

#include "FMX.Controls.h"
#include "FMX.Forms.h"

namespace VdBasis {
Q_NAMESPACE
enum class TBasisEvent {
    tbeOnClick, tbeOnEnter, tbeOnExit, tbeOnItemClick, tbeOnChange, tbeOnChangeTracking, tbeOnGetQRCode,
    tbeOnTimer, tbeOnFormResize, tbeOnFormActivate, tbeOnFormClose, tbeOnFormCloseQuery, tbeOnFormDeactivate,
    tbeOnFormHide, tbeOnFormShow, tbeOnFormKeyDown, tbeOnFormKeyUp, tbeOnFormBackground, tbeOnFormTerminate,
    tbeOnMotionSensorChoosing, tbeOnMotionSensorStateChanged, tbeOnMQTTStatusChanged, tbeOnMQTTPublishReceived,
    tbeOnVirtualKeyboardShown, tbeOnVirtualKeyboardHidden, tbeOnGridCellClick, tbeOnGesture, tbeOnMouseDown,
    tbeOnMouseMove, tbeOnMouseUp, tbeOnProGridCellClick, tbeOnProGridCellDblClick, tbeOnMQTTClientConnected,
    tbeOnMQTTClientDisconnected, tbeOnMQTTClientMessage, tbeOnProWebBrowserBeforeNavigate,
    tbeOnProWebBrowserNavigateComplete, tbeOnTap, tbeOnKeyUp, tbeOnKeyDown
};
Q_ENUM_NS(TBasisEvent)
} // namespace VdBasis
using VdBasis::TBasisEvent;

static_assert(int(TBasisEvent::tbeOnKeyDown) == 39);

class TBasisControl : public TControl {
    Q_OBJECT
    Q_PROPERTY(TForm *OwnerForm READ OwnerForm)
    Q_PROPERTY(VdBasis::TBasisEvent LastBasisEvent READ LastBasisEvent)
    Q_PROPERTY(QString LastEventCode READ LastEventCode)

public:
    // OwnerForm is owner when owner is a framework form, nil otherwise.
    explicit TBasisControl(TComponent *owner = nullptr);

    TForm *OwnerForm() const { return FOwnerForm; }
    TBasisEvent LastBasisEvent() const { return FLastBasisEvent; }
    QString LastEventCode() const { return FLastEventCode; }

    // Remembers the kind and the text reported with it; nothing else.
    Q_INVOKABLE void Event(VdBasis::TBasisEvent basisEvent, const QString &xCode);

private:
    TForm *FOwnerForm = nullptr;
    TBasisEvent FLastBasisEvent = TBasisEvent::tbeOnClick;
    QString FLastEventCode;
};
