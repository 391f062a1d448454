#pragma once
// TvdComponentSetup: the object scripts know as "vdComponent". SetupComponent applies a JSON
// object of layout and styling values to one control in a single call: size, place, alignment
// and margins for any control; text, colours, border, corners and picture fit for the pro
// controls (changed in their own settings object, which re-applies the control); caption,
// prompt text, list layout and picture address for the pro kinds that have them.
//
// A key is found by its exact name, else as the first key equal to it ignoring ASCII case.
// Bad input is ignored: a non-control, text that is no JSON object, unknown keys; a number or
// colour that cannot be read keeps the current value. Colours are "#RRGGBB" (opaque) or
// "#AARRGGBB"; null, "null", "transparent" and "none" mean transparent where a colour may be.
//
// The pro controls are reached by their class names and published members (ProSettings,
// Caption, PromptText, vdSetImage), so this unit needs none of their headers. Stateless.

#include "System.Classes.h"

#include <QString>

class TvdComponentSetup : public TPersistent {
    Q_OBJECT

public:
    Q_INVOKABLE TvdComponentSetup() = default;

    Q_INVOKABLE void SetupComponent(TComponent *AComponent, const QString &AJSONProperties);
};
