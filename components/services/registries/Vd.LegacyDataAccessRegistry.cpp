#include "Vd.LegacyDataAccessRegistry.h"

#include "Data.MemTable.h"
#include "FireDAC.Comp.Client.h"
#include "Uni.h"
#include "Vd.FieldPanel.h"
#include "Vd.JsonQuery.h"
#include "System.Object.h"

#include "diConvert.h"
#include "diRttiDefine.h"
#include "diRegistryTable.h"
#include "diScripter.h"
#include "diVirtualMachine.h"

#include <QMetaEnum>

namespace {

using M = TdiVirtualMachine;

template <typename T>
T *Self(M *m)
{
    return dynamic_cast<T *>(m->CurrentObject());
}

void OpenOrExecuteProc(void *, M *m)
{
    auto *self = Self<TvdSQLiteQuery>(m);
    m->ReturnOutputArg(Variant(self ? self->OpenOrExecute() : false));
}

void ConnectProc(void *, M *m)
{
    if (auto *self = Self<TvdSQLServerConnection>(m))
        self->Connect();
}

// A parameter's value as a script gives it: a date stays a date (it goes to the engine as ISO
// text), anything else is the value it is.
void SetParamFromScript(TFDParam &param, const Variant &value)
{
    const Variant &v = value.Deref();
    if (v.BaseType() == varDate)
        param.SetAsDateTime(VarToDouble(v));
    else
        param.SetValue(VariantToQVariant(v));
}

Variant ParamToScript(const TFDParam &param)
{
    if (FieldFamily(param.DataType()) == TFieldFamily::DateTime && !param.IsNull())
        return Variant::Date(param.Value().toDouble());
    return ScrValueOf(nullptr, param.Value());
}

void ParamValueGetProc(void *, M *m)
{
    const auto *param = Self<TFDParam>(m);
    m->ReturnOutputArg(param ? ParamToScript(*param) : Variant::Null());
}

void ParamValueSetProc(void *, M *m)
{
    if (auto *param = Self<TFDParam>(m))
        SetParamFromScript(*param, m->GetInputArg(0));
}

void ParamValuesGetProc(void *, M *m)
{
    const auto *query = Self<TFDQuery>(m);
    m->ReturnOutputArg(query ? ParamToScript(*query->ParamByName(VariantToText(m->GetArrayIndex(0)))) : Variant::Null());
}

void ParamValuesSetProc(void *, M *m)
{
    if (auto *query = Self<TFDQuery>(m))
        SetParamFromScript(*query->ParamByName(VariantToText(m->GetArrayIndex(0))), m->GetInputArg(0));
}

const TdiMethodRow kSQLiteQueryMethods[] = {
    {u"OpenOrExecute", 0, tkVariant, &OpenOrExecuteProc, false, 0, nullptr},
};
const TdiMethodRow kConnectionMethods[] = {
    {u"Connect", 0, tkNone, &ConnectProc, false, 0, nullptr},
};

// The form constants, in the order of their enumerations.
const TdiConstantRow kFormConstants[] = {
    {u"ftNone", 0}, {u"ftItems", 1}, {u"ftProducts", 2}, {u"ftCustomers", 3}, {u"ftTasks", 4}, {u"ftEmployees", 5},
    {u"ftThreads", 6}, {u"ftTypes", 7}, {u"ftMembers", 8}, {u"ftGroups", 9}, {u"ftMasters", 10},
    {u"ftActivities", 11}, {u"ftThreadDetails", 12}, {u"ftBaseCustoms", 13}, {u"ftThreadsView", 14},
    {u"ftSurexams", 15},
    {u"fdtNone", 0}, {u"fdtSingle", 1}, {u"fdtBasket", 2}, {u"fdtGuide", 3}, {u"fdtBasketPopup", 4},
    {u"fdtBasketCheckList", 5}, {u"fdtBasketWithMaster", 6},
    {u"loDefault", 0}, {u"loProListView", 1}, {u"loAlListView", 2}, {u"loTmListView", 3},
    {u"froReadOnly", 0}, {u"froAddNew", 1}, {u"froAddNewDetail", 2}, {u"froUpdate", 3},
    {u"ffoNoFilter", 0}, {u"ffoDoFilter", 1}, {u"ffoDoFilterWithEmpty", 2},
};
static_assert(std::size(kFormConstants) == 34);

int g_handlerTag; // a handler needs data to count as assigned
void *const kData = &g_handlerTag;

} // namespace

void TVdLegacyDataAccessRegistry::RegisterTo(TdiCustomScripter *scripter)
{
    if (!scripter)
        return;
    const auto define = [scripter](TClass hostClass, const char16_t *name) {
        return scripter->DefineClassByRTTI(hostClass, RowText(name), kDefaultVisibilityFilter, false, roInclude);
    };
    define(&TOpenFormParams::staticMetaObject, u"TOpenFormParams");
    define(&TVDDataSource::staticMetaObject, u"TVDDataSource");
    define(&TvdSQLQuery::staticMetaObject, u"TvdSQLQuery");
    DefineMethodRows(*define(&TvdSQLiteQuery::staticMetaObject, u"TvdSQLiteQuery"), kSQLiteQueryMethods, kData);

    // The JSON data set's own script members (Post with its date argument,
    // a field's name) are the runtime's, defined with its type information.
    define(&TVdJsonQuery::staticMetaObject, u"TVdJSonQuery");

    define(&TPSelectedInfo::staticMetaObject, u"TPSelectedInfo");
    define(&TUniConnection::staticMetaObject, u"TUniConnection");
    DefineMethodRows(*define(&TvdSQLServerConnection::staticMetaObject, u"TvdSQLServerConnection"), kConnectionMethods,
                     kData);
    RegisterFieldPanel(scripter);
    define(&TUniQuery::staticMetaObject, u"TUniQuery");

    // The table in memory, and the lists every data set hands out: its definitions and fields.
    define(&TFDMemTable::staticMetaObject, u"TFDMemTable");
    define(&TFieldDefsList::staticMetaObject, u"TFieldDefs");
    define(&TFieldDefObject::staticMetaObject, u"TFieldDef");
    define(&TFields::staticMetaObject, u"TFields");
    // A SQLite query's parameters.
    define(&TFDParams::staticMetaObject, u"TFDParams");
    define(&TFDParam::staticMetaObject, u"TFDParam")
        ->DefineProp(QStringLiteral("Value"), tkVariant, TGenericProc{&ParamValueGetProc, kData},
                     TGenericProc{&ParamValueSetProc, kData});
    for (const char16_t *query : {u"TvdSQLiteQuery", u"TFDQuery"})
        if (TdiClass *c = scripter->Classes().ClassByName(RowText(query)))
            c->DefineProp(QStringLiteral("ParamValues"), tkVariant, TGenericProc{&ParamValuesGetProc, kData},
                          TGenericProc{&ParamValuesSetProc, kData}, nullptr, false, 1);
    scripter->AddEnumeration(QMetaEnum::fromType<Data::TFieldType>()); // ftString, ftInteger, ...

    TdiClass *system = scripter->SystemLibrary();
    AddConstantRows(*system, kFormConstants);
    // The selected-record register lives for the process: a script may use it, never free it.
    TLiveObjects::Hold(&SelectedInfo());
    system->AddObject(QStringLiteral("vdTemplateValues"), &SelectedInfo());
}
