#include "FMX.Layouts.h"

TLayout::TLayout(TComponent *owner) : TControl(owner)
{
    SetHitTest(false);
    SetBounds(0, 0, 50, 50);
}
