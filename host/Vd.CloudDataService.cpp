/*
 * Builds the JSON requests for listing, saving, SQL queries and no-reply mail, posts them through
 * TApiClient, and turns each reply into a success text or a localized failure text. The reply
 * handlers check from the outside in: first that there is an object, then its status, then
 * whatever part of data the operation needs. No state is kept between calls; the lambdas hold
 * copies of the callbacks. A save has two extra steps: BuildSaveBody checks and rewrites the
 * records before anything is sent, and the first returned row can overrule a true status.
 */
#include "Vd.CloudDataService.h"

#include "System.JSON.h"
#include "System.SysUtils.Format.h"
#include "Vd.ApiClient.h"
#include "Vd.ApiReply.h"
#include "Vd.UiLan.h"

#include <array>
#include <cmath>

namespace {

// Data sources 1 to 11 are the legacy form-template kinds ftItems to ftActivities. Items keeps
// the platform's historical "listof".
constexpr std::array<const char *, 11> kListPaths = {
    "Items/listof",     "Products/listoff", "Customers/listoff", "Tasks/listoff",
    "Employees/listoff", "Threads/listoff", "Types/listoff",     "Members/listoff",
    "Groups/listoff",   "Masters/listoff",  "Activities/listoff"};

QString Localized(const char *bilingual)
{
    return Localize(QString::fromUtf8(bilingual));
}

// Localizing comes before formatting, so the arguments are never part of the bilingual text that
// is split: a '|' inside a JSON fragment cannot be mistaken for the mark between the two
// languages.
QString LocalizedFormat(const char *bilingual, std::initializer_list<TFormatArg> args)
{
    return Format(Localized(bilingual), args);
}

const TJSONObject *AsObject(const TJSONValue *reply)
{
    return reply ? reply->AsObject() : nullptr;
}

// A reply without a status member counts as failed, so a body of unknown shape is not reported as
// a success.
bool ReplyStatus(const TJSONObject &o)
{
    const TJSONValue *v = o.GetValue(QStringLiteral("status"));
    return v && v->AsBoolean(false);
}

QString ReplyMessage(const TJSONObject &o)
{
    return o.GetString(QStringLiteral("message"));
}

// Only the test is trimmed, not the result: spaces around a real message survive, while a text of
// nothing but blanks gives the fallback.
QString OrWhenBlank(const QString &text, const char *bilingual)
{
    return Trim(text).isEmpty() ? Localized(bilingual) : text;
}

// List and save: a request that did not complete passes its message as it is. A reply body
// reaches the script cut to a readable length (a server can answer megabytes).
QString RequestFailure(const QString &message, int status)
{
    // Below 1 there is no HTTP code to show. Status 500 with "busy" gives "HTTP 500: busy".
    return status < 1 ? message : Format(QStringLiteral("HTTP %d: %s"), {status, TApiReply::ShownText(message)});
}

// Query and mail: the same, with a text of their own for a blank message.
QString RequestFailureOr(const QString &message, int status, const char *blankBilingual)
{
    // The fallback serves only requests without an HTTP status; with one, the code is shown even
    // when the message is blank.
    return status < 1 ? OrWhenBlank(message, blankBilingual)
                      : Format(QStringLiteral("HTTP %d: %s"), {status, TApiReply::ShownText(message)});
}

// Adapts a one-text callback to the message-and-status callback that TApiClient calls. The text
// parameter is a plain function pointer, so it takes a free function or a lambda without captures;
// query and mail pass such a lambda to bind their own fallback. onError is captured by value
// because it runs after the calling method has returned.
TApiError ErrorRelay(TCloudListError onError, QString (*text)(const QString &, int))
{
    return [onError, text](const QString &message, int status) {
        if (onError)
            onError(text(message, status));
    };
}

// The deletion mark of one record: absent or null is 0, a whole number is itself, true and
// false are 1 and 0, a text must read as a whole number. Anything else is refused: a mark the
// script meant as "delete" must never turn silently into an update.
qint64 DeletionMark(const TJSONValue *v, int position)
{
    if (!v || v->IsNull())
        return 0;
    if (v->IsBoolean())
        return v->AsBoolean() ? 1 : 0;
    qint64 value = 0;
    if (v->IsNumber()) {
        // Below 9.0e15 a double holds every whole number exactly (the limit is 2^53, about
        // 9.007e15), so the cast changes nothing. 1.0 gives 1; 1.5, infinity and 1e16 fall through
        // to the error.
        const double d = v->AsDouble();
        if (std::isfinite(d) && d == std::trunc(d) && std::fabs(d) < 9.0e15)
            return qint64(d);
    } else if (v->IsString() && TryStrToInt64(v->Value(), value)) {
        return value;
    }
    const QString shown = v->IsObject() || v->IsArray() ? v->ToJSON() : v->Value();
    throw EConvertError(LocalizedFormat("Cloud data array item %d has a Rec_Deleted value that is not a number: %s"
                                        "|Cloud veri dizisinin %d. elemanındaki Rec_Deleted değeri sayı değil: %s",
                                        {position, shown}));
}

void ReplaceMember(TJSONObject &o, const QString &name, std::unique_ptr<TJSONValue> value)
{
    // The loop runs until no pair of that name is left, so a name repeated in the input ends up
    // once, with the new value, as the last pair of the object.
    while (o.RemovePair(name))
        ;
    o.AddPair(name, std::move(value));
}

} // namespace

QString TCloudDataService::ListPath(int dataSource)
{
    // Data sources count from 1 and the table from 0: number 2 reads entry 1, "Products/listoff".
    // The range test must come first because operator[] of std::array checks no bounds.
    if (dataSource < 1 || dataSource > int(kListPaths.size()))
        return {};
    return QString::fromLatin1(kListPaths[size_t(dataSource - 1)]);
}

// Cuts the list path at its slash, so "Items/listof" gives "Items/insertupdate" whatever the
// spelling of the list action. A new table entry therefore needs a slash right after its first
// part.
QString TCloudDataService::InsertUpdatePath(int dataSource)
{
    const QString list = ListPath(dataSource);
    return list.isEmpty() ? QString() : list.left(list.indexOf(QLatin1Char('/'))) + QStringLiteral("/insertupdate");
}

// Gives one array whichever form came in: a single object is wrapped, and an empty array stays
// empty. Any FirmGuid and ProjectGuid in the data give way to the arguments. It is all or nothing,
// since the first unusable record raises and the records already rewritten are discarded with the
// rest.
QString TCloudDataService::BuildSaveBody(const QString &json, const QString &firmGuid, const QString &projectGuid)
{
    std::unique_ptr<TJSONValue> parsed = TJSONValue::ParseJSONValue(json);
    if (!parsed)
        throw EConvertError(Localized("Cloud data to save is not valid JSON.|Kaydedilecek cloud verisi geçerli JSON değil."));
    std::unique_ptr<TJSONArray> records;
    if (parsed->IsArray()) {
        // IsArray has just proved the type that the cast relies on; release() passes the parsed
        // tree to records without copying it, so that it has one owner.
        records.reset(static_cast<TJSONArray *>(parsed.release()));
    } else if (parsed->IsObject()) {
        records = std::make_unique<TJSONArray>();
        records->Add(std::move(parsed));
    } else {
        throw EConvertError(Localized("Cloud data to save must be a JSON object or array."
                                      "|Kaydedilecek cloud verisi JSON nesnesi veya dizisi olmalı."));
    }
    for (int i = 0; i < records->Count(); ++i) {
        TJSONObject *record = records->Items(i)->AsObject();
        if (!record)
            throw EConvertError(LocalizedFormat("Cloud data array item %d is not a JSON object."
                                                "|Cloud veri dizisinin %d. elemanı JSON nesnesi değil.",
                                                {i + 1}));
        ReplaceMember(*record, QStringLiteral("FirmGuid"), std::make_unique<TJSONString>(firmGuid));
        ReplaceMember(*record, QStringLiteral("ProjectGuid"), std::make_unique<TJSONString>(projectGuid));
        // The mark must be read before ReplaceMember removes its pair; in the other order it would
        // be absent, read as 0, and every deletion would become an update. Positions in the
        // messages count from 1, hence i + 1.
        const qint64 deleted = DeletionMark(record->GetValue(QStringLiteral("Rec_Deleted")), i + 1);
        ReplaceMember(*record, QStringLiteral("Rec_Deleted"), std::make_unique<TJSONNumber>(deleted));
    }
    return records->ToJSON();
}

// For an unknown data source onError runs before this method returns, and no request is sent.
void TCloudDataService::FetchList(int dataSource, const QString &firmGuid, const QString &projectGuid,
                                  const QString &filterGuid, const QString &filterStr, TCloudListSuccess onSuccess,
                                  TCloudListError onError)
{
    const QString path = ListPath(dataSource);
    if (path.isEmpty()) {
        if (onError)
            onError(LocalizedFormat("This cloud datasource is not supported yet: %d"
                                    "|Bu cloud datasource henüz desteklenmiyor: %d",
                                    {dataSource}));
        return;
    }
    auto body = std::make_unique<TJSONObject>();
    body->AddPair(QStringLiteral("FirmGuid"), firmGuid)
        .AddPair(QStringLiteral("ProjectGuid"), projectGuid)
        .AddPair(QStringLiteral("FilterGuid"), filterGuid)
        .AddPair(QStringLiteral("FilterStr"), filterStr);
    // The reply is read only inside the callback, and the script receives text made from it, so no
    // pointer into the reply is kept.
    TApiClient::PostJson(
        path, std::move(body),
        [onSuccess, onError](TJSONValue *reply) {
            const TJSONObject *o = AsObject(reply);
            QString failure;
            // Each test relies on the one before it: *o is used only once o is known to exist, and
            // data is looked at only after a true status. A failed reply thus shows the service's
            // own message rather than a complaint about its data.
            if (!o) {
                failure = Localized("The cloud service did not return a valid JSON object."
                                    "|Cloud servisi geçerli bir JSON nesnesi döndürmedi.");
            } else if (!ReplyStatus(*o)) {
                failure = OrWhenBlank(ReplyMessage(*o), "The cloud query service returned a failed response."
                                                        "|Cloud sorgu servisi başarısız cevap döndürdü.");
            } else if (const TJSONValue *data = o->GetValue(QStringLiteral("data")); !data || !data->IsArray()) {
                failure = Localized("The cloud service data field is not a JSON array."
                                    "|Cloud servisinin data alanı bir JSON dizisi değil.");
            } else {
                if (onSuccess)
                    onSuccess(o->ToJSON()); // the whole envelope, as scripts expect it
                return;
            }
            if (onError)
                onError(failure);
        },
        ErrorRelay(onError, RequestFailure));
}

// The path is tested before the JSON, so an unknown data source is reported through onError even
// when the JSON is unusable too. When BuildSaveBody raises, neither callback runs.
void TCloudDataService::SaveData(int dataSource, const QString &firmGuid, const QString &projectGuid,
                                 const QString &json, TCloudSaveSuccess onSuccess, TCloudListError onError)
{
    const QString path = InsertUpdatePath(dataSource);
    if (path.isEmpty()) {
        if (onError)
            onError(LocalizedFormat("Insert/update is not supported for this cloud datasource: %d"
                                    "|Bu cloud datasource için insertupdate desteklenmiyor: %d",
                                    {dataSource}));
        return;
    }
    const QString body = BuildSaveBody(json, firmGuid, projectGuid); // raises for unusable data
    TApiClient::PostJsonText(
        path, body,
        [onSuccess, onError](TJSONValue *reply) {
            const TJSONObject *o = AsObject(reply);
            if (!o) {
                if (onError)
                    onError(Localized("The insert/update service did not return a valid JSON object."
                                      "|Insert/update servisi geçerli bir JSON nesnesi döndürmedi."));
                return;
            }
            if (!ReplyStatus(*o)) {
                if (onError)
                    onError(OrWhenBlank(ReplyMessage(*o), "The cloud save service returned a failed response."
                                                          "|Cloud kayıt servisi başarısız cevap döndürdü."));
                return;
            }
            QString resultGuid;
            const TJSONValue *data = o->GetValue(QStringLiteral("data"));
            // Each step down gives null when its level is absent or of another type. Without an
            // object in the first row the save counts as done, with an empty guid. Later rows are
            // not looked at, even when several records were sent.
            const TJSONArray *rows = data ? data->AsArray() : nullptr;
            const TJSONObject *row = rows && rows->Count() > 0 ? rows->Items(0)->AsObject() : nullptr;
            if (row) {
                // The first spelling present wins, even with an empty value; the break keeps a
                // later one from replacing it.
                for (const char *name : {"RESULT_GUID", "Result_GUID", "ResultGuid"}) {
                    if (const TJSONValue *v = row->GetValue(QString::fromLatin1(name))) {
                        resultGuid = v->Value();
                        break;
                    }
                }
                // Judged only when the row has it. "12" passes; "0", "-3" and a text that is no
                // number (taken as 0) make the save a failure despite the true status. The reason
                // comes from ERR, then from Description, then from the fixed text.
                if (const TJSONValue *id = row->GetValue(QStringLiteral("RESULT_ID"))) {
                    qint64 resultId = 0;
                    if (!TryStrToInt64(id->Value(), resultId))
                        resultId = 0;
                    if (resultId < 1) {
                        QString failure = row->GetString(QStringLiteral("ERR"));
                        if (Trim(failure).isEmpty())
                            failure = row->GetString(QStringLiteral("Description"));
                        if (onError)
                            onError(OrWhenBlank(failure, "Insert/update returned RESULT_ID=0."
                                                         "|Insert/update işlemi RESULT_ID=0 döndürdü."));
                        return;
                    }
                }
            }
            if (onSuccess)
                onSuccess(ReplyMessage(*o), resultGuid);
        },
        ErrorRelay(onError, RequestFailure));
}

// The data array holds one array per result set, and only the first is passed on, without the
// envelope that FetchList keeps: [[{"A":1}],[{"B":2}]] reaches the script as [{"A":1}].
void TCloudDataService::ExecuteQuery(const QString &firmGuid, const QString &projectGuid, const QString &queryText,
                                     TCloudListSuccess onSuccess, TCloudListError onError)
{
    auto body = std::make_unique<TJSONObject>();
    body->AddPair(QStringLiteral("firmGuid"), firmGuid)
        .AddPair(QStringLiteral("projectGuid"), projectGuid)
        .AddPair(QStringLiteral("queryText"), queryText);
    TApiClient::PostJson(
        QStringLiteral("Template/ExecuteQuery"), std::move(body),
        [onSuccess, onError](TJSONValue *reply) {
            const TJSONObject *o = AsObject(reply);
            QString failure;
            if (!o) {
                failure = Localized("The SQL query service did not return a valid JSON object."
                                    "|SQL sorgu servisi geçerli bir JSON nesnesi döndürmedi.");
            } else if (!ReplyStatus(*o)) {
                failure = OrWhenBlank(ReplyMessage(*o), "The SQL query service returned a failed response."
                                                        "|SQL sorgu servisi başarısız cevap döndürdü.");
            } else if (const TJSONValue *data = o->GetValue(QStringLiteral("data")); !data || !data->IsArray()) {
                failure = Localized("The SQL query response has no data array."
                                    "|SQL sorgu cevabında data dizisi bulunamadı.");
            } else if (data->AsArray()->Count() == 0) {
                // No result set at all is answered as an empty list, not as a failure. This branch
                // must stand before the next one, which reads item 0.
                if (onSuccess)
                    onSuccess(QStringLiteral("[]"));
                return;
            } else if (const TJSONValue *first = data->AsArray()->Items(0); !first->IsArray()) {
                failure = Localized("The first SQL result-set is not a JSON array."
                                    "|SQL sorgunun ilk result-set değeri JSON dizisi değil.");
            } else {
                if (onSuccess)
                    onSuccess(first->ToJSON());
                return;
            }
            if (onError)
                onError(failure);
        },
        ErrorRelay(onError, [](const QString &message, int status) {
            return RequestFailureOr(message, status, "The SQL query request failed.|SQL sorgu isteği başarısız oldu.");
        }));
}

// onSuccess has the type TCloudListError because it, too, takes a single text. It gets the
// service's message as it came, even a blank one; only the failure branch puts a fallback in its
// place.
void TCloudDataService::SendNoReplay(const QString &firmGuid, const QString &projectGuid, const QString &recipients,
                                     const QString &subject, const QString &bodyText, TCloudListError onSuccess,
                                     TCloudListError onError)
{
    auto body = std::make_unique<TJSONObject>();
    body->AddPair(QStringLiteral("firmGuid"), firmGuid)
        .AddPair(QStringLiteral("projectGuid"), projectGuid)
        .AddPair(QStringLiteral("recipients"), recipients)
        .AddPair(QStringLiteral("subject"), subject)
        .AddPair(QStringLiteral("bodyText"), bodyText);
    TApiClient::PostJson(
        QStringLiteral("Mail/SendNoReplay"), std::move(body),
        [onSuccess, onError](TJSONValue *reply) {
            const TJSONObject *o = AsObject(reply);
            if (!o) {
                if (onError)
                    onError(Localized("The mail service did not return a valid JSON object."
                                      "|E-posta servisi geçerli bir JSON nesnesi döndürmedi."));
            } else if (ReplyStatus(*o)) {
                if (onSuccess)
                    onSuccess(ReplyMessage(*o));
            } else if (onError) {
                onError(OrWhenBlank(ReplyMessage(*o), "The mail service returned a failed response."
                                                      "|E-posta servisi başarısız cevap döndürdü."));
            }
        },
        ErrorRelay(onError, [](const QString &message, int status) {
            return RequestFailureOr(message, status, "The mail request failed.|E-posta isteği başarısız oldu.");
        }));
}
