/*
 * Resolves the form once, at construction, and keeps no event history: each report overwrites the
 * last.
 */
#include "Vd.LegacyBasisControl.h"


TBasisControl::TBasisControl(TComponent *owner) : TControl(owner), FOwnerForm(dynamic_cast<TForm *>(owner)) {}

void TBasisControl::Event(TBasisEvent basisEvent, const QString &xCode)
{
    FLastBasisEvent = basisEvent;
    FLastEventCode = xCode;
}
