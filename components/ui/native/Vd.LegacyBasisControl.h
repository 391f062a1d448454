#pragma once
// TBasisControl: a bare control that remembers the form it belongs to and the last event
// reported to it through Event.
//
// The event kinds themselves (TBasisEvent, tbeOnClick = 0 ... tbeOnKeyDown = 39) are the
// vocabulary of the bridge's event binding and live beside it (Vd.VandrelRttiBridge.Events.h);
// scripts know them as the constants of the same names.

#include "FMX.Controls.h"
#include "FMX.Forms.h"
#include "Vd.VandrelRttiBridge.Events.h"

static_assert(int(tbeOnKeyDown) == 39 && int(tbeOnClick) == 0);

class TBasisControl : public TControl {
    Q_OBJECT
    Q_PROPERTY(TForm *OwnerForm READ OwnerForm)
    Q_PROPERTY(int LastBasisEvent READ LastBasisEventOrdinal)
    Q_PROPERTY(QString LastEventCode READ LastEventCode)

public:
    // OwnerForm is owner when owner is a framework form, nil otherwise.
    Q_INVOKABLE explicit TBasisControl(TComponent *owner = nullptr);

    TForm *OwnerForm() const { return FOwnerForm; }
    TBasisEvent LastBasisEvent() const { return FLastBasisEvent; }
    int LastBasisEventOrdinal() const { return int(FLastBasisEvent); }
    QString LastEventCode() const { return FLastEventCode; }

    // Remembers the kind and the text reported with it; nothing else.
    void Event(TBasisEvent basisEvent, const QString &xCode);
    Q_INVOKABLE void Event(int basisEvent, const QString &xCode) { Event(TBasisEvent(basisEvent), xCode); }

private:
    TForm *FOwnerForm = nullptr;
    TBasisEvent FLastBasisEvent = tbeOnClick;
    QString FLastEventCode;
};
