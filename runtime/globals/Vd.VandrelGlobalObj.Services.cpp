// The global object's bridge to the open project's platform services: each method reads its
// arguments, calls one of the system globals' handler slots and turns the answer into a script
// result or a script error. Outside an open project the slots are empty: the reading methods
// then raise their not-connected text, the others answer False or 0 or do nothing.

#include "Vd.VandrelGlobalObj.Methods.h"

#include "Vd.JsonQuery.h"
#include "Vd.LegacyDataAccess.h"
#include "Vd.ScriptArgs.h"
#include "Vd.SystemGlobals.h"
#include "Vd.UiLan.h"
#include "Vd.VandrelGlobalObj.h"

#include "FMX.Forms.h"
#include "diConvert.h"
#include "diVirtualMachine.h"

namespace {

using M = TdiVirtualMachine;
using namespace VdArgs;
using namespace VdGlobalObjScript;

// The bilingual texts: localized just before they are raised or stored.
const char16_t *const kCloudQueryNotConnected =
    u"DBCloudQueryWith: The cloud data service is not connected.|DBCloudQueryWith: Cloud veri servisi bağlı değil.";
const char16_t *const kCloudSqlNotConnected =
    u"DBCloudSQLSelectWith: The SQL query service is not connected.|DBCloudSQLSelectWith: SQL sorgu servisi bağlı değil.";
const char16_t *const kCloudPostQueryNotConnected =
    u"DBCloudPostQuery: The cloud save service is not connected.|DBCloudPostQuery: Cloud kayıt servisi bağlı değil.";
const char16_t *const kCloudPostQueryWrongObject =
    u"DBCloudPostQuery: DataObject must be a TVdJsonQuery.|DBCloudPostQuery: DataObject geçerli bir TVdJsonQuery olmalı.";
const char16_t *const kCloudPostJsonNotConnected =
    u"DBCloudPostJSON: The cloud save service is not connected.|DBCloudPostJSON: Cloud kayıt servisi bağlı değil.";
const char16_t *const kCloudSaveFailed =
    u"Cloud save failed; the service returned no error detail.|Cloud kayıt işlemi başarısız oldu; servis hata ayrıntısı döndürmedi.";
const char16_t *const kUserDataNotConnected =
    u"GetProjectUserData: The project user service is not connected.|GetProjectUserData: Proje kullanıcı servisi bağlı değil.";
const char16_t *const kNotificationsNotConnected =
    u"GetNotifications: The notification service is not connected.|GetNotifications: Bildirim servisi bağlı değil.";

QString Localized(const char16_t *text)
{
    return Localize(QString::fromUtf16(text));
}

// The handlers wait for the platform pumping events, so a project close can empty or refill a
// slot while its handler runs: every call goes through a copy of the slot.
template <typename Handler>
Handler Slot(const Handler &slot, const char16_t *notConnected)
{
    if (!slot)
        throw Exception(Localized(notConnected));
    return slot;
}

// The rows of a reading method's answer, or its name and the handler's message as an error.
TVdJsonQuery *QueryFromResult(const TVdCloudQueryResult &result, const char *method)
{
    if (!result.Success)
        throw Exception(QString::fromLatin1(method) + QStringLiteral(": ") + result.ErrorMessage);
    return TVdJsonQuery::CreateFromJSON(result.Json);
}

// --- Cloud data --------------------------------------------------------------------------------------

void DBCloudQueryWithProc(void *, M *m)
{
    if (!Self(m))
        return;
    const int source = Int(m, 0);
    const auto handler = Slot(TVdSystemGlobals::CloudQueryHandler, kCloudQueryNotConnected);
    ReturnTracked(m, QueryFromResult(handler(source, Str(m, 1), Str(m, 2)), "DBCloudQueryWith"));
}

void DBCloudSQLSelectWithProc(void *, M *m)
{
    TVandrelGlobalObj *self = Self(m);
    if (!self)
        return;
    const auto handler = Slot(TVdSystemGlobals::CloudSqlHandler, kCloudSqlNotConnected);
    const TVdCloudQueryResult result = handler(Str(m, 0));
    self->SetDBLastError(result.Success ? QString() : result.ErrorMessage);
    ReturnTracked(m, QueryFromResult(result, "DBCloudSQLSelectWith"));
}

// A save's answer: True with the reply kept, or False with the failure text in DBLastError.
bool TakeSaveResult(TVandrelGlobalObj &self, const TVdCloudQueryResult &result)
{
    if (result.Success) {
        self.SetDBLastError(QString());
        self.SetGlobalResult(result.Json);
        self.setProperty("LastResultGUID", result.ResultGuid);
        return true;
    }
    self.SetDBLastError(Trim(result.ErrorMessage).isEmpty() ? Localized(kCloudSaveFailed) : result.ErrorMessage);
    return false;
}

void DBCloudPostQueryProc(void *, M *m)
{
    TVandrelGlobalObj *self = Self(m);
    if (!self)
        return;
    const auto handler = Slot(TVdSystemGlobals::CloudPostHandler, kCloudPostQueryNotConnected);
    auto *data = dynamic_cast<TVdJsonQuery *>(Obj(m, 1));
    if (!data)
        throw EArgumentException(Localized(kCloudPostQueryWrongObject));
    m->ReturnOutputArg(Variant(TakeSaveResult(*self, handler(Int(m, 0), data->GetJSONString()))));
}

void DBCloudPostJSONProc(void *, M *m)
{
    TVandrelGlobalObj *self = Self(m);
    if (!self)
        return;
    const int source = Int(m, 0);
    const auto handler = Slot(TVdSystemGlobals::CloudPostHandler, kCloudPostJsonNotConnected);
    m->ReturnOutputArg(Variant(TakeSaveResult(*self, handler(source, Str(m, 1)))));
}

// --- Project user data, notifications, mail --------------------------------------------------------------

void GetProjectUserDataProc(void *, M *m)
{
    const auto handler = Slot(TVdSystemGlobals::ProjectUserDataHandler, kUserDataNotConnected);
    QString dataId = Trim(Str(m, 0));
    if (dataId.isEmpty())
        dataId = TVdSystemGlobals::CurrentUserGuid();
    if (dataId.isEmpty())
        throw Exception(QStringLiteral("GetProjectUserData: dataId boş olamaz. Tek kullanıcı için Vandrel.AppUserGuid, "
                                       "tüm kullanıcılar için AllUsersGUID kullanın."));
    ReturnTracked(m, QueryFromResult(handler(dataId), "GetProjectUserData"));
}

void GetNotificationsProc(void *, M *m)
{
    const auto handler = Slot(TVdSystemGlobals::NotificationsHandler, kNotificationsNotConnected);
    ReturnTracked(m, QueryFromResult(handler(Str(m, 0), Str(m, 1)), "GetNotifications"));
}

void SendMailNoReplayProc(void *, M *m)
{
    const auto handler = TVdSystemGlobals::SendMailHandler;
    m->ReturnOutputArg(Variant(handler ? handler(Str(m, 0), Str(m, 1), Str(m, 2)) : false));
}

// --- Legacy form operations ---------------------------------------------------------------------------------

void RunOpenFormProc(void *, M *m)
{
    TObject *object = Obj(m, 0);
    auto *params = dynamic_cast<TOpenFormParams *>(object);
    if (object && !params)
        throw EInvalidCast(QStringLiteral("Invalid class typecast"));
    const auto handler = TVdSystemGlobals::OpenFormHandler;
    m->ReturnOutputArg(Variant(handler && params ? handler(params) : 0));
}

void OpenFormProc(void *, M *m)
{
    TOpenFormParams params;
    params.SetOpenFormTemplate(Int(m, 0));
    params.SetOpenDisplayType(Int(m, 1));
    params.SetRecordOption(Int(m, 2));
    params.SetFilterOption(Int(m, 3));
    const auto handler = TVdSystemGlobals::OpenFormHandler;
    m->ReturnOutputArg(Variant(handler ? handler(&params) : 0));
}

void SaveAsProjectProc(void *, M *m)
{
    if (const auto handler = TVdSystemGlobals::SaveProjectHandler)
        handler(Str(m, 0));
}

// An object as a form: nil stays nil, any other object raises the invalid-cast error.
TCommonCustomForm *AsForm(TObject *object)
{
    auto *form = dynamic_cast<TCommonCustomForm *>(object);
    if (object && !form)
        throw EInvalidCast(QStringLiteral("Invalid class typecast"));
    return form;
}

// The user profile panel on the given form, or else on the object called on (which, being the
// global object, is no form and raises).
void CallUserProfileProc(void *, M *m)
{
    TCommonCustomForm *form = AsForm(Obj(m, 0));
    if (!form)
        form = AsForm(m->CurrentObject());
    const TVandrelGlobalObj *global = TVdSystemGlobals::GlobalObject();
    if (form && global && TVdSystemGlobals::ShowUserProfilePanel)
        TVdSystemGlobals::ShowUserProfilePanel(form, global->AppUserDisplayName(), global->AppUserGUID());
}

void ReloadFormDataProc(void *, M *)
{
    if (const auto handler = TVdSystemGlobals::ReloadFormDataHandler)
        handler();
}

void GetFormVariableProc(void *, M *m)
{
    m->ReturnOutputArg(Variant(TVdLegacyDataAccessRegistry::SelectedValue(Int(m, 0), Str(m, 1))));
}

const TdiMethodRow kServiceRows[] = {
    {u"GetProjectUserData", 1, tkClass, &GetProjectUserDataProc, false, 1, u"xDataID:String",
     &TVdJsonQuery::staticMetaObject},
    {u"GetNotifications", 2, tkClass, &GetNotificationsProc, false, 2, u"FilterGuid:String; Filter:String",
     &TVdJsonQuery::staticMetaObject},
    {u"RunOpenForm", 1, tkInteger, &RunOpenFormProc, false, 1, u"OpenFormParams:TOpenFormParams"},
    {u"OpenForm", 4, tkInteger, &OpenFormProc, false, 4,
     u"FormName:Integer; OpenStyle:Integer; Recording:Integer; FilterOption:Integer"},
    {u"SaveAsProject", 1, tkNone, &SaveAsProjectProc, false, 1, u"AFileName:String"},
    {u"CallUserProfile", 1, tkNone, &CallUserProfileProc, false, 1, u"OnForm:TForm"},
    {u"SendMailNoReplay", 3, tkVariant, &SendMailNoReplayProc, false, 3, u"TitleStr:String; BodyStr:String; UserGUID:String"},
    {u"GetFormVariable", 2, tkString, &GetFormVariableProc, false, 2, u"SourceForm:Integer; VarName:String"},
    {u"ReloadFormData", 0, tkNone, &ReloadFormDataProc, false, 0, nullptr},
    {u"DBCloudSQLSelectWith", 1, tkClass, &DBCloudSQLSelectWithProc, false, 1, u"SQLStr:String",
     &TVdJsonQuery::staticMetaObject},
    {u"DBCloudQueryWith", 3, tkClass, &DBCloudQueryWithProc, false, 3,
     u"CloudDataSource:Integer; Filter_GUID:String; FilterStr:String", &TVdJsonQuery::staticMetaObject},
    {u"DBCloudPostQuery", 2, tkVariant, &DBCloudPostQueryProc, false, 2, u"CloudDataSource:Integer; DataObject:TVdJsonQuery"},
    {u"DBCloudPostJSON", 2, tkVariant, &DBCloudPostJSONProc, false, 2, u"CloudDataSource:Integer; DataJSON:String"},
};

} // namespace

std::span<const TdiMethodRow> VdGlobalObjServiceRows()
{
    return kServiceRows;
}
