#pragma once
// Tab navigation between the edits of a form, shared by the native edit and the pro edit.
//
// The edits of a parent are collected depth first in child order: every framework edit (a
// TEdit or a subclass, number boxes included) whose own Visible and Enabled flags are set, with
// every child searched in turn. Nothing here raises; a missing form or control does nothing.

#include <vector>

class TControl;
class TEdit;
class TFmxObject;

// Appends the edits inside parent to edits, in the order above.
void CollectEdits(const TFmxObject *parent, std::vector<TEdit *> &edits);

// Moves the focus from current to the next edit of its form (the previous one with backward),
// wrapping around and skipping edits that cannot take the focus. False with fewer than two
// edits, when current is not among them, or when no other edit took the focus.
bool MoveEditFocus(TEdit *current, bool backward);

// Focuses the first edit inside control that can take the focus, or control itself when it is an
// edit, holds none, or none could; false when nothing took the focus (also for nil).
bool FocusFirstEdit(TControl *control);
