/*
 * Turns a form kind and a variable name into a property name, then reads that property from one
 * shared register through Qt's meta-object system. SelectedValue sees whatever was last written
 * through SelectedInfo. The form-opening accessors keep weak pointers and take no ownership.
 */
#include "Vd.LegacyDataAccess.h"

#include "System.SysUtils.h"

#include <QVariant>

TPSelectedInfo &TVdLegacyDataAccessRegistry::SelectedInfo()
{
    // Built on the first call; every caller gets a reference to this same object.
    static TPSelectedInfo info;
    return info;
}

QString TVdLegacyDataAccessRegistry::SelectedValue(int formTemplate, const QString &variableName)
{
    // The record kind behind each form kind; forms without records of their own have none.
    static const char *const kKinds[] = {nullptr,  "Item",   "Product", "Customer", "Task",     "Employee",
                                         nullptr,  "Type",   "Member",  "Group",    "Master",   "Activity",
                                         nullptr,  nullptr,  nullptr,   "Surexam"};
    // The index is the TFormTemplate ordinal, so the table must follow that enumeration's order.
    if (formTemplate < 0 || formTemplate >= int(std::size(kKinds)) || !kKinds[formTemplate])
        return {};
    const QString name = UpperCase(Trim(variableName));
    const char *part = name.endsWith(QLatin1String("GUID"))   ? "GUID"
                       : name.endsWith(QLatin1String("CODE")) ? "Code"
                       : name.endsWith(QLatin1String("NAME")) ? "Name"
                                                              : nullptr;
    if (!part)
        return {};
    // Kind 3 with " custcode " gives "Rec_Customer_Code"; the spelling must match the Q_PROPERTY
    // name exactly, or the result is empty.
    const QByteArray property = QByteArray("Rec_") + kKinds[formTemplate] + '_' + part;
    return SelectedInfo().property(property.constData()).toString();
}

TVdJsonQuery *TOpenFormParams::CustomDataSource() const
{
    // Gives nullptr once the object is destroyed.
    return qobject_cast<TVdJsonQuery *>(FCustomDataSource.data());
}

void TOpenFormParams::SetCustomDataSource(TVdJsonQuery *v)
{
    FCustomDataSource = v;
}

TCommonCustomForm *TOpenFormParams::OwnerForm() const
{
    return qobject_cast<TCommonCustomForm *>(FOwnerForm.data());
}

void TOpenFormParams::SetOwnerForm(TCommonCustomForm *v)
{
    FOwnerForm = v;
}
