/*
 * Copies values between the current record of a data set and the controls of a panel, pairing them
 * by field name. Both directions loop over the fields, look up the control with FindIn, and
 * convert according to the control's class and the field's type. On the way back most values pass
 * through SetFieldFromText, which tries StoreText and clears the field when the text does not
 * read. The same two procedures are offered to scripts through PanelProc, which checks the
 * argument types first.
 */
#include "Vd.FieldPanel.h"

#include "Vd.VandrelRttiBridge.h"

#include "FMX.DateTimeCtrls.h"
#include "FMX.Edit.h"
#include "FMX.ListBox.h"
#include "FMX.Memo.h"
#include "FMX.NumberBox.h"
#include "FMX.StdCtrls.h"
#include "System.DateUtils.Format.h"
#include "System.SysUtils.h"

#include "diRegistryTable.h"
#include "diScripter.h"
#include "diVirtualMachine.h"

#include <cmath>
#include <limits>

namespace {

// The pro edit lives in the UI library above this one: it is known by its class name and its
// Text property.
bool IsProEdit(const TFmxObject *object)
{
    return object->inherits("TVdProEdit");
}

bool IsFieldPanelControl(const TFmxObject *object)
{
    return dynamic_cast<const TEdit *>(object) || dynamic_cast<const TMemo *>(object)
           || dynamic_cast<const TCheckBox *>(object) || dynamic_cast<const TSwitch *>(object)
           || dynamic_cast<const TDateEdit *>(object) || dynamic_cast<const TComboBox *>(object) || IsProEdit(object);
}

bool IsIntegerField(TFieldType type)
{
    switch (type) {
    case TFieldType::ftSmallint: case TFieldType::ftInteger: case TFieldType::ftWord: case TFieldType::ftAutoInc:
    case TFieldType::ftLargeint: case TFieldType::ftLongWord: case TFieldType::ftShortint: case TFieldType::ftByte:
        return true;
    default:
        return false;
    }
}

bool IsFloatField(TFieldType type)
{
    switch (type) {
    case TFieldType::ftFloat: case TFieldType::ftCurrency: case TFieldType::ftBCD: case TFieldType::ftFMTBcd:
    case TFieldType::ftExtended: case TFieldType::ftSingle:
        return true;
    default:
        return false;
    }
}

bool IsDateTimeField(TFieldType type)
{
    return type == TFieldType::ftDate || type == TFieldType::ftTime || type == TFieldType::ftDateTime;
}

bool TextToBoolean(const QString &text)
{
    // Any other text is false, "yes" and "on" included, so reading a Boolean cannot fail.
    const QString t = Trim(text);
    return t == u"1" || SameText(t, QStringLiteral("true")) || SameText(t, QStringLiteral("T"));
}

bool TryTextToFloat(const QString &text, double &value)
{
    // The current format settings go first and the invariant ones are the fallback. Where the
    // decimal sign is a comma, "1,5" reads at the first try and "1.5" can still read at the
    // second.
    const QString t = Trim(text);
    return TryStrToFloat(t, value) || TryStrToFloat(t, value, TFormatSettings::Invariant());
}

bool TryTextToDateTime(const QString &text, TDateTime &value)
{
    const QString t = Trim(text);
    return TryStrToDateTime(t, value) || TryStrToDate(t, value) || TryISO8601ToDate(t, value);
}

void ClearFieldValue(TField &field)
{
    // A required field may not be null, so a required text field gets the empty text; a required
    // field of another kind is still set to null.
    if (field.Required() && field.Family() == TFieldFamily::Text)
        field.SetAsString(QString());
    else
        field.Clear();
}

// Rounds to the nearest integer, halves to even; false when the result has no integer form
// in the field.
bool SetFieldInteger(TField &field, double value)
{
    const double rounded = std::nearbyint(value); // the default rounding mode: halves to even
    const bool large = field.DataType() == TFieldType::ftLargeint;
    // The low bound is allowed and the high one is not, because the high bound is one past the
    // largest integer: 2147483648 for 32 bits, 2 to the power 63 for 64. So 2147483647.4 rounds to
    // 2147483647 and passes, while 2147483647.5 rounds to 2147483648 and is refused. The test must
    // come before the cast, which is undefined for a value outside the range.
    const double low = large ? -9.2233720368547758e18 : double(std::numeric_limits<std::int32_t>::min());
    const double high = large ? 9.2233720368547758e18 : double(std::numeric_limits<std::int32_t>::max()) + 1;
    if (!std::isfinite(rounded) || rounded < low || rounded >= high)
        return false;
    if (large)
        field.SetAsLargeInt(qint64(rounded));
    else
        field.SetAsInteger(int(rounded));
    return true;
}

bool SetFieldInteger(TField &field, qint64 value)
{
    // Whole numbers stay out of double, which is exact only up to 2 to the power 53:
    // 9007199254740993 would come back as 9007199254740992.
    if (field.DataType() != TFieldType::ftLargeint
        && (value < std::numeric_limits<std::int32_t>::min() || value > std::numeric_limits<std::int32_t>::max()))
        return false;
    field.SetAsLargeInt(value);
    return true;
}

QString GetControlText(const TFmxObject *control)
{
    if (const auto *edit = dynamic_cast<const TEdit *>(control))
        return edit->GetText();
    if (const auto *memo = dynamic_cast<const TMemo *>(control))
        return memo->GetText();
    return control->property("Text").toString();
}

void SetControlText(TFmxObject *control, const QString &text)
{
    if (auto *edit = dynamic_cast<TEdit *>(control))
        edit->SetText(text);
    else if (auto *memo = dynamic_cast<TMemo *>(control))
        memo->SetText(text);
    else
        control->setProperty("Text", text);
}

QString FieldText(const TField &field)
{
    return field.IsNull() ? QString() : field.AsString();
}

void FieldToControl(const TField &field, TFmxObject *control)
{
    if (auto *box = dynamic_cast<TNumberBox *>(control)) {
        box->SetValue(field.IsNull() ? 0.0 : field.AsFloat());
    } else if (auto *check = dynamic_cast<TCheckBox *>(control)) {
        check->SetIsChecked(TextToBoolean(FieldText(field)));
    } else if (auto *toggle = dynamic_cast<TSwitch *>(control)) {
        toggle->SetIsChecked(TextToBoolean(FieldText(field)));
    } else if (auto *date = dynamic_cast<TDateEdit *>(control)) {
        if (field.IsNull()) {
            date->SetIsEmpty(true);
        } else {
            date->SetIsEmpty(false);
            date->SetDate(field.AsDateTime());
        }
    } else if (auto *combo = dynamic_cast<TComboBox *>(control)) {
        // The selection is removed first, so a null or a text that is not in the list leaves
        // nothing selected instead of the previous record's item. The first item that matches
        // without regard to case wins.
        combo->SetItemIndex(-1);
        if (!field.IsNull()) {
            const QString text = field.AsString();
            for (int i = 0; i < combo->Count(); ++i) {
                if (combo->Items().Strings(i).compare(text, Qt::CaseInsensitive) == 0) {
                    combo->SetItemIndex(i);
                    break;
                }
            }
        }
    } else {
        SetControlText(control, FieldText(field));
    }
}

// False when the control's text did not read as a value of the field (the field unchanged).
bool ControlToField(TField &field, TFmxObject *control, QString &text)
{
    const TFieldType type = field.DataType();
    if (auto *box = dynamic_cast<TNumberBox *>(control)) {
        // An integer field takes the box's numeric value, rounded, not its displayed text. A
        // refusal here leaves the field untouched, unlike SetFieldFromText, so the caller does the
        // clearing.
        if (IsIntegerField(type)) {
            text = box->GetText();
            return SetFieldInteger(field, box->GetValue());
        }
        if (type == TFieldType::ftBoolean)
            field.SetAsBoolean(box->GetValue() != 0);
        else if (IsFloatField(type))
            field.SetAsFloat(box->GetValue());
        else
            return SetFieldFromText(field, text = box->GetText());
        return true;
    }
    if (dynamic_cast<TCheckBox *>(control) || dynamic_cast<TSwitch *>(control)) {
        const auto *check = dynamic_cast<TCheckBox *>(control);
        const bool checked = check ? check->GetIsChecked() : static_cast<TSwitch *>(control)->GetIsChecked();
        // Other field kinds get "1" or "0" as text, converted to the field's type; FieldToControl
        // reads "1" back as checked through TextToBoolean.
        if (type == TFieldType::ftBoolean)
            field.SetAsBoolean(checked);
        else
            return SetFieldFromText(field, text = checked ? QStringLiteral("1") : QStringLiteral("0"));
        return true;
    }
    if (auto *date = dynamic_cast<TDateEdit *>(control)) {
        if (date->GetIsEmpty())
            ClearFieldValue(field);
        else
            field.SetAsDateTime(date->GetDate());
        return true;
    }
    if (auto *combo = dynamic_cast<TComboBox *>(control))
        return SetFieldFromText(field, text = combo->GetText());
    return SetFieldFromText(field, text = GetControlText(control));
}

TFmxObject *FindIn(TFmxObject *object, const QString &fieldName)
{
    // The name alone is not enough: a layout or label named like the field is passed over and its
    // children are still searched.
    if (IsFieldPanelControl(object) && SameText(object->GetName(), fieldName))
        return object;
    for (TFmxObject *child : object->ChildList())
        if (TFmxObject *found = FindIn(child, fieldName))
            return found;
    return nullptr;
}

// --- Script procedures ---------------------------------------------------------------------------

template <void (*Procedure)(TDataSet *, TFmxObject *)>
void PanelProc(void *, TdiVirtualMachine *m)
{
    // A missing or wrong argument becomes a null pointer in these casts, and the call then does
    // nothing.
    auto *query = dynamic_cast<TDataSet *>(TVandrelRttiBridge::InputObject(m, 0));
    auto *panel = dynamic_cast<TFmxObject *>(TVandrelRttiBridge::InputObject(m, 1));
    if (query && panel)
        Procedure(query, panel);
}

constexpr const char16_t *kHints = u"AQuery:TDataSet; APanel:TFmxObject";

const TdiMethodRow kProcedures[] = {
    {u"FieldsToPanel", 2, tkNone, &PanelProc<&FieldsToPanel>, false, 2, kHints},
    {u"PanelToFields", 2, tkNone, &PanelProc<&PanelToFields>, false, 2, kHints},
};

int g_plain = 0; // data makes a handler assigned

} // namespace

TFmxObject *FindFieldControl(TFmxObject *panel, const QString &fieldName)
{
    return panel ? FindIn(panel, fieldName) : nullptr;
}

namespace {

// SetFieldFromText without its clearing: false leaves the field as it was.
bool StoreText(TField &field, const QString &text)
{
    // The trimmed text decides whether the value is blank and is what numbers, dates and Booleans
    // are read from. Blank counts as success, so the caller does not clear a second time.
    const QString trimmed = Trim(text);
    if (trimmed.isEmpty()) {
        ClearFieldValue(field);
        return true;
    }
    const TFieldType type = field.DataType();
    if (IsIntegerField(type)) {
        // Whole numbers are tried first to keep all their digits; only a text that is not one goes
        // through double. "12.5" therefore ends as 12 and "13.5" as 14, since halves go to the
        // even neighbour. A whole number beyond the field's range returns false at once.
        qint64 whole = 0;
        if (TryStrToInt64(trimmed, whole))
            return SetFieldInteger(field, whole);
        double value = 0;
        return TryTextToFloat(trimmed, value) && SetFieldInteger(field, value);
    }
    if (type == TFieldType::ftBoolean) {
        field.SetAsBoolean(TextToBoolean(trimmed));
        return true;
    }
    if (IsDateTimeField(type)) {
        TDateTime value = 0;
        if (!TryTextToDateTime(trimmed, value))
            return false;
        field.SetAsDateTime(value);
        return true;
    }
    if (IsFloatField(type)) {
        double value = 0;
        if (!TryTextToFloat(trimmed, value))
            return false;
        field.SetAsFloat(value);
        return true;
    }
    // Text fields keep the untrimmed text, with its leading and trailing spaces.
    field.SetAsString(text);
    return true;
}

} // namespace

bool SetFieldFromText(TField &field, const QString &text)
{
    if (StoreText(field, text))
        return true;
    ClearFieldValue(field);
    return false;
}

void FieldsToPanel(TDataSet *AQuery, TFmxObject *APanel)
{
    if (!AQuery || !APanel)
        return;
    // Null arguments return quietly above, but a closed or empty query raises, because there is no
    // current record to show.
    if (!AQuery->Active() || AQuery->IsEmpty())
        throw Exception(QStringLiteral("FieldsToPanel needs an open query on a row."));
    for (int i = 0; i < AQuery->FieldCount(); ++i) {
        const TField &field = *AQuery->Fields(i);
        if (TFmxObject *control = FindIn(APanel, field.FieldName()))
            FieldToControl(field, control);
    }
}

void PanelToFields(TDataSet *AQuery, TFmxObject *APanel)
{
    if (!AQuery || !APanel)
        return;
    if (!AQuery->Active())
        throw Exception(QStringLiteral("PanelToFields needs an open query."));
    // A record already being edited or inserted stays in its state, so values entered so far are
    // kept.
    if (AQuery->State() == TDataSetState::dsBrowse)
        AQuery->Edit();
    for (int i = 0; i < AQuery->FieldCount(); ++i) {
        TField &field = *AQuery->Fields(i);
        // Read-only fields are skipped before the lookup, so their controls can show a value
        // without it being written back.
        if (field.ReadOnly())
            continue;
        TFmxObject *control = FindIn(APanel, field.FieldName());
        QString text;
        // A text that is not a value of the field's kind clears the field; nothing raises.
        if (control && !ControlToField(field, control, text))
            ClearFieldValue(field);
    }
}

void RegisterFieldPanel(TdiCustomScripter *scripter)
{
    // The data pointer only has to be non-null for the handlers to count as assigned; PanelProc
    // ignores it.
    if (scripter)
        scripter->DefineMethods(kProcedures, &g_plain);
}
