#pragma once
// Modality between the layer's forms, and keeping forms above the one that owns the screen.
//
// A form that is modal while shown holds the forms shown before it: they take no mouse or key
// input (a press on one brings the modal form forward) until it hides or goes. ShowModal makes
// its form modal for its run; a caller that must not wait makes the form modal before Show.
// Hiding ends it. Forms shown after a modal form (the dialogs it opens) stay usable.

class TCommonCustomForm;

void SetFormModalWhileShown(TCommonCustomForm *form, bool modal);
bool FormModalWhileShown(const TCommonCustomForm *form);
// The modal form shown last that holds `form`, or none.
TCommonCustomForm *ModalFormOver(const TCommonCustomForm *form);
// Brings the visible forms other than `below` forward, in the order they were last active, a
// modal form last, and activates the last of them: what a window does for the forms working
// above it.
void BringFormsAbove(TCommonCustomForm *below);
