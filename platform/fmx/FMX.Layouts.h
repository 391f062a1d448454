#pragma once
// TLayout: an invisible container that only places its children.

#include "FMX.Controls.h"

class TLayout : public TControl {
    Q_OBJECT

public:
    explicit TLayout(TComponent *owner = nullptr);
};
