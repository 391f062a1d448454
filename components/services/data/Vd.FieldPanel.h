#pragma once
// The field panel: binds a data entry panel to the current record of any data set by names
// alone. Texts that do not read clear their field; neither procedure raises for them. A control takes part when its component name equals a field name (case ignored) and
// it is an edit, memo, number box, check box, switch, date edit, combo box or pro edit; it is
// looked for depth-first under the panel, the panel itself included, the first match winning.
//
// FieldsToPanel copies the current record into the controls; PanelToFields copies the
// controls into the record and leaves it in edit state (the caller posts or cancels). A text
// that does not read as a value of its field leaves that field unchanged: PanelToFields writes
// every other field, then raises one error that names the fields it left.
//
// RegisterFieldPanel makes both global script procedures ("AQuery:TDataSet;
// APanel:TFmxObject", both optional); a call whose arguments are not a data set and a
// framework object does nothing.
//
// Main thread only.

#include "Data.DB.h"
#include "FMX.Types.h"

class TdiCustomScripter;

void FieldsToPanel(TDataSet *AQuery, TFmxObject *APanel);
void PanelToFields(TDataSet *AQuery, TFmxObject *APanel);

// The control under panel (or panel itself) that takes part for fieldName; nullptr for none.
TFmxObject *FindFieldControl(TFmxObject *panel, const QString &fieldName);

// Stores text into field as its kind reads it: blank clears the field (a required field gets
// the empty text); integers round halves to even. A text that does not read as a value of the
// field's kind (or an integer beyond the field's range) clears the field the same way and
// gives false; nothing raises.
bool SetFieldFromText(TField &field, const QString &text);

void RegisterFieldPanel(TdiCustomScripter *scripter);
