/*
 * Collects the edits below a root into a flat list and moves the focus along it. Tab navigation
 * climbs to the topmost parent first, while focusing a control searches just the part below it.
 */
#include "Vd.EditFocusTraversal.h"

#include "FMX.Edit.h"

#include <algorithm>

void CollectEdits(const TFmxObject *parent, std::vector<TEdit *> &edits)
{
    if (!parent)
        return;
    for (TFmxObject *child : parent->ChildList()) {
        if (auto *edit = dynamic_cast<TEdit *>(child); edit && edit->GetVisible() && edit->GetEnabled())
            edits.push_back(edit);
        CollectEdits(child, edits);
    }
}

bool MoveEditFocus(TEdit *current, bool backward)
{
    if (!current)
        return false;
    const TFmxObject *top = current;
    while (top->Parent())
        top = top->Parent();
    std::vector<TEdit *> edits;
    CollectEdits(top, edits);
    const int count = int(edits.size());
    if (count < 2)
        return false;
    const auto found = std::find(edits.begin(), edits.end(), current);
    if (found == edits.end())
        return false;
    int index = int(found - edits.begin());
    const int step = backward ? -1 : 1;
    // At most count - 1 steps, so the round ends before it comes back to current.
    for (int tried = 0; tried < count - 1; ++tried) {
        // Adding count keeps the remainder from going negative: back from 0 among 3 edits gives (0
        // - 1 + 3) % 3 = 2.
        index = (index + step + count) % count;
        if (edits[index]->CanTakeFocus()) {
            edits[index]->SetFocus();
            return true;
        }
    }
    return false;
}

bool FocusFirstEdit(TControl *control)
{
    if (!control)
        return false;
    if (!dynamic_cast<TEdit *>(control)) {
        std::vector<TEdit *> edits;
        CollectEdits(control, edits);
        for (TEdit *edit : edits)
            if (edit->CanTakeFocus()) {
                edit->SetFocus();
                return true;
            }
    }
    if (!control->CanTakeFocus())
        return false;
    control->SetFocus();
    return true;
}
