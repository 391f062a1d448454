/*
 * Requests a project's parameter rows through TApiClient and turns them into a TVdProject, a
 * single parameter or a user data record. BuildProject and FetchParam both go through FetchModule,
 * whose reply ReadModuleReply parses into TParamRow values; deleted rows stay in that list and are
 * dropped afterwards with Live. BuildProject chains two such requests, picking the entry source
 * with FindMainSource before AssembleUnits merges the unit rows. User data takes its own path, and
 * its failures share g_lastUserDataErrorRaw, which FetchProjectUserData clears before the request
 * and IsIdentityError reads afterwards.
 */
#include "Vd.ProjectScriptService.h"

#include "System.JSON.h"
#include "System.SysUtils.Format.h"
#include "System.SysUtils.h"
#include "Vd.ApiClient.h"
#include "Vd.ApiReply.h"
#include "Vd.UiLan.h"

#include <QHash>
#include <QUrl>

namespace {

const QString kScriptModule = QStringLiteral("PROJECT.SCRIPT");
const QString kUnitModule = QStringLiteral("PROJECT.SCRIPT.UNIT");

// Process-wide, main thread only.
QString g_lastUserDataErrorRaw;

QString ConnectFailed()
{
    return Localize(QStringLiteral(
        "Could not connect to the server. Check your connection.|Sunucuya bağlanılamadı. Bağlantınızı kontrol edin."));
}

// A request that did not complete: the client's own reason (a reply too large to take) or no
// connection.
QString Unanswered(const QString &message)
{
    // The case is recognised by exact text, so the client must hand this message over unaltered.
    // The same text then follows the bar, where the other strings keep their Turkish half.
    if (message == TApiClient::ReplyTooLargeText())
        return Localize(QStringLiteral("The server's reply is too large; the request could not be completed.|")
                        + TApiClient::ReplyTooLargeText());
    return ConnectFailed();
}

QString UserDataFailed()
{
    return Localize(QStringLiteral("Could not load project user data.|Proje kullanıcı bilgisi alınamadı."));
}

// The six unit kinds; the kind decides only which of a unit's two texts a row fills.
bool IsUnitKind(const QString &kind)
{
    static const char *const kinds[] = {"MRFormDesign", "MRFormCode", "Mirovan", "MRLibrary", "MRClass", "MRClassCode"};
    // The kind is compared without regard to case but is not trimmed. A row with an unknown kind
    // is skipped by AssembleUnits without failing the build.
    for (const char *k : kinds)
        if (SameText(kind, QLatin1String(k)))
            return true;
    return false;
}

bool IsFormDesign(const QString &kind)
{
    return SameText(kind, QLatin1String("MRFormDesign"));
}

TParamRow ReadRow(const TJSONValue *element)
{
    TParamRow row;
    // An element that is not an object still yields a row, with default values, so the list stays
    // as long as the array. Its empty ValueText makes FindMainSource and AssembleUnits pass over
    // it.
    const TJSONObject *o = element ? element->AsObject() : nullptr;
    if (!o)
        return row;
    auto text = [o](const char *name) { return o->GetString(QLatin1String(name)); };
    auto number = [o](const char *name) {
        const TJSONValue *v = o->GetValue(QLatin1String(name));
        if (v && v->IsBoolean()) // a deletion flag written as true stays a deletion
            return v->AsBoolean() ? 1 : 0;
        // A missing number reads as 0, so a row without "Rec_Deleted" counts as live.
        return v ? v->AsInt(0) : 0;
    };
    row.ParamGuid = text("Param_GUID");
    row.ParamName = text("Param_Name");
    row.ValueStr = text("Value_Str");
    row.ValueText = text("Value_Text");
    row.ValueInteger = number("Value_Integer");
    row.ValueDate = text("Value_Date");
    row.RecDeleted = number("Rec_Deleted");
    return row;
}

bool Live(const TParamRow &row)
{
    return row.RecDeleted == 0;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Module rows

bool TProjectScriptService::ReadModuleReply(const TJSONValue *reply, const QString &moduleName,
                                            QList<TParamRow> &rows, QString &error)
{
    const TJSONObject *o = reply ? reply->AsObject() : nullptr;
    const TJSONValue *status = o ? o->GetValue(QStringLiteral("status")) : nullptr;
    const TJSONValue *data = o ? o->GetValue(QStringLiteral("data")) : nullptr;
    // Success needs both a true status and an array; an empty array is a success with no rows. The
    // caller's list is changed only in this branch, so a failed reply leaves it as it was.
    if (status && status->AsBoolean(false) && data && data->IsArray()) {
        const TJSONArray *items = data->AsArray();
        rows.clear();
        rows.reserve(items->Count());
        for (int i = 0; i < items->Count(); ++i)
            rows.append(ReadRow(items->Items(i)));
        return true;
    }
    error = TApiReply::ShownText(o ? o->GetString(QStringLiteral("message")) : QString());
    // The language is chosen before the module name is added, which is why both halves end at the
    // open parenthesis: "Could not load project script parameters (" becomes "...
    // (PROJECT.SCRIPT).".
    if (error.isEmpty())
        error = Localize(QStringLiteral("Could not load project script parameters (|Proje script parametreleri alınamadı ("))
                + moduleName + QStringLiteral(").");
    return false;
}

void TProjectScriptService::FetchModule(const QString &firmGuid, const QString &projectGuid, const QString &moduleName,
                                        const QString &client, TParamRowsSuccess onSuccess, TProjectParamError onError)
{
    // The parameter name goes out empty even for FetchParam, which picks its row out of the reply
    // itself.
    auto body = std::make_unique<TJSONObject>();
    body->AddPair(QStringLiteral("firmGuid"), firmGuid)
        .AddPair(QStringLiteral("projectGuid"), projectGuid)
        .AddPair(QStringLiteral("moduleName"), moduleName)
        .AddPair(QStringLiteral("paramName"), QString())
        .AddPair(QStringLiteral("client"), client);
    // The lambdas hold copies of the module name and the callbacks because they run after this
    // method has returned.
    TApiClient::PostJson(
        QStringLiteral("Params/MemberListOfFirmProjectParams"), std::move(body),
        [moduleName, onSuccess, onError](TJSONValue *reply) {
            QList<TParamRow> rows;
            QString error;
            if (ReadModuleReply(reply, moduleName, rows, error)) {
                if (onSuccess)
                    onSuccess(rows);
            } else if (onError) {
                onError(error);
            }
        },
        [moduleName, onError](const QString &message, int status) {
            if (!onError)
                return;
            // With status 0 the message is the client's own text. With another status it is
            // treated as the server's reply body, so it is parsed for a "message" member, and the
            // general text is used when that gives nothing to show.
            if (status == 0)
                return onError(Unanswered(message));
            const auto o = TJSONObject::ParseObject(message);
            const QString text = TApiReply::ShownText(o ? o->GetString(QStringLiteral("message")) : QString());
            onError(!text.isEmpty() ? text
                                    : Localize(QStringLiteral("An error occurred while loading project script parameters "
                                                              "(|Proje script parametreleri alınırken bir hata oluştu ("))
                                          + moduleName + QStringLiteral(")."));
        });
}

// ---------------------------------------------------------------------------------------------
// Building the project

QString TProjectScriptService::FindMainSource(const QList<TParamRow> &rows)
{
    // An entry row with blank text does not count: with a blank "MAIN" and a filled "Start", the
    // second loop returns the source of "Start". Trimming serves the tests alone; the source is
    // returned exactly as stored.
    for (const TParamRow &r : rows)
        if (Live(r) && SameText(Trim(r.ParamName), QLatin1String("MAIN")) && !Trim(r.ValueText).isEmpty())
            return r.ValueText;
    // A project whose entry row carries another name still opens with its first script.
    for (const TParamRow &r : rows)
        if (Live(r) && !Trim(r.ValueText).isEmpty())
            return r.ValueText;
    return {};
}

QString TProjectScriptService::DeriveUnitName(const TParamRow &row)
{
    QString name = Trim(row.ParamName);
    const QString prefix = Trim(row.ParamGuid) + QLatin1Char('_');
    // Without a GUID the prefix is just "_", of length 1, and must not be stripped, or "_Tools"
    // would lose its underscore. With GUID "A1", the name "a1_Orders" becomes "Orders".
    if (prefix.size() > 1 && name.startsWith(prefix, Qt::CaseInsensitive))
        name.remove(0, prefix.size());
    // Dropping the suffix gives a design the same name as its code row, which is how AssembleUnits
    // pairs them: "Orders.dfm" and "Orders" both give "Orders". A design named just ".dfm" ends up
    // empty and is skipped there.
    if (IsFormDesign(row.ValueStr) && name.endsWith(QLatin1String(".dfm"), Qt::CaseInsensitive))
        name.chop(4);
    return name;
}

bool TProjectScriptService::AssembleUnits(const QString &mainSource, const QList<TParamRow> &unitRows,
                                          QList<TVdScriptUnit> &units, QString &error)
{
    units.clear();
    // The entry script must stay at index 0, since the project is delivered with "Main" first. Its
    // source is taken as given; BuildProject has already refused an empty one.
    units.append({QStringLiteral("Main"), mainSource, QString()});
    QHash<QString, qsizetype> byName; // exact name → position in units
    QHash<QString, QString> byFoldedName; // lower-cased name → the first spelling met
    // Reserves the entry's name, so a unit row called "MAIN" fails the build as a clash with
    // "Main".
    byFoldedName.insert(QStringLiteral("main"), QStringLiteral("Main"));
    for (const TParamRow &row : unitRows) {
        if (!Live(row) || Trim(row.ValueText).isEmpty() || !IsUnitKind(row.ValueStr))
            continue;
        const QString name = DeriveUnitName(row);
        if (name.isEmpty())
            continue;
        // An exact match means the unit already has an entry, and this row adds its text to it.
        // Only a new spelling goes through the clash check: after "Orders", a row named "orders"
        // ends the build with both names in the error.
        auto at = byName.constFind(name);
        if (at == byName.constEnd()) {
            // The engine finds units ignoring letter case: a second spelling would shadow the first.
            const QString folded = LowerCase(name);
            const QString seen = byFoldedName.value(folded);
            if (!seen.isEmpty() && seen != name) {
                error = Format(Localize(QStringLiteral(
                                   "The project has two units whose names differ only in letter case: '%s' and '%s'. "
                                   "Rename one of them.|Projede adları yalnızca büyük/küçük harfle ayrılan iki unit "
                                   "var: '%s' ve '%s'. Birini yeniden adlandırın.")),
                               {seen, name});
                // The list may be partly filled at this point, so a caller must discard it on
                // false, as BuildProject does with its local project.
                return false;
            }
            byFoldedName.insert(folded, name);
            // The size is read before the append, so it is the index the new unit is about to
            // take. Swapping the two statements would make every stored position one too high.
            at = byName.insert(name, units.size());
            units.append({name, QString(), QString()});
        }
        // The unit is reached by index, which stays valid while the list grows. When two rows of
        // one name fill the same text, the later row replaces the earlier.
        TVdScriptUnit &unit = units[*at];
        (IsFormDesign(row.ValueStr) ? unit.DesignResource : unit.SourceCode) = row.ValueText;
    }
    return true;
}

void TProjectScriptService::BuildProject(const QString &firmGuid, const QString &projectGuid,
                                         const QString &projectName, TProjectBuildSuccess onSuccess,
                                         TProjectParamError onError)
{
    const QString client = QLatin1String(ClientName);
    // Everything is captured by copy because both replies arrive after this call has returned, and
    // the inner lambda outlives the outer one. Both requests get the same onError, and a failure
    // of the first means the second is never sent.
    FetchModule(
        firmGuid, projectGuid, kScriptModule, client,
        [=](const QList<TParamRow> &scriptRows) {
            const QString mainSource = FindMainSource(scriptRows);
            if (mainSource.isEmpty()) {
                if (onError)
                    onError(Localize(QStringLiteral(
                        "This project has no MAIN script.|Bu projenin ana scripti (MAIN) bulunamadı.")));
                return;
            }
            // The units are requested only once an entry source is known, so a project without one
            // costs a single request.
            FetchModule(
                firmGuid, projectGuid, kUnitModule, client,
                [=](const QList<TParamRow> &unitRows) {
                    TVdProject project;
                    QString error;
                    if (!AssembleUnits(mainSource, unitRows, project.Units, error)) {
                        if (onError)
                            onError(error);
                        return;
                    }
                    project.Guid = projectGuid;
                    project.FirmGuid = firmGuid;
                    project.Name = projectName;
                    if (onSuccess)
                        onSuccess(project);
                },
                onError);
        },
        onError);
}

// ---------------------------------------------------------------------------------------------
// One parameter

void TProjectScriptService::FetchParam(const QString &firmGuid, const QString &projectGuid, const QString &moduleName,
                                       const QString &paramName, TProjectParamSuccess onSuccess,
                                       TProjectParamError onError)
{
    // The whole module is fetched for one lookup, so several lookups in the same module cost a
    // full request each.
    FetchModule(
        firmGuid, projectGuid, moduleName, QLatin1String(ClientName),
        [paramName, onSuccess](const QList<TParamRow> &rows) {
            TVdProjectParam result;
            for (const TParamRow &r : rows)
                if (Live(r) && SameText(Trim(r.ParamName), paramName)) {
                    result = {true, r.ValueStr, r.ValueText, r.ValueInteger, r.ValueDate};
                    break;
                }
            if (onSuccess)
                onSuccess(result);
        },
        onError);
}

// ---------------------------------------------------------------------------------------------
// Project user data

QString TProjectScriptService::LastUserDataErrorRaw()
{
    return g_lastUserDataErrorRaw;
}

QString TProjectScriptService::AccessDeniedMessage()
{
    return Localize(QStringLiteral("This project is not available right now. Refresh the list and try again.|"
                                   "Bu projeye şu an erişilemiyor. Listeyi yenileyip tekrar deneyin."));
}

bool TProjectScriptService::IsIdentityText(const QString &text)
{
    const QString t = UpperCase(text);
    auto has = [&t](const char *s) { return t.contains(QLatin1String(s)); };
    // A mention of a member id is enough, while a firm or project id also needs "INVALID"
    // somewhere in the text. "Firm ID 7 is invalid" matches; "Firm ID is required" does not.
    return has("MEMBER ID") || has("PROJECT ID IS INVALID") || (has("FIRM ID") && has("INVALID"))
           || (has("PROJECT ID") && has("INVALID"));
}

bool TProjectScriptService::IsIdentityError(const QString &message)
{
    // The message may already be a translated text that no longer names the id, so the raw failure
    // is searched too. The answer therefore depends on the latest user data request and can change
    // once a new one starts.
    return IsIdentityText(message) || IsIdentityText(g_lastUserDataErrorRaw);
}

QString TProjectScriptService::TranslateUserDataError(const QString &message, int status)
{
    // Recorded before anything is interpreted, so each outcome below, a lost connection included,
    // leaves its raw text behind, cut to MaxLoggedChars.
    g_lastUserDataErrorRaw = message.left(TApiReply::MaxLoggedChars);
    if (status == 0)
        return Unanswered(message);
    const auto o = TJSONObject::ParseObject(message);
    QString text = o ? o->GetString(QStringLiteral("message")) : QString();
    if (Trim(text).isEmpty())
        text = message;
    // The whole body is searched as well, because the id may be named in a member other than
    // "message".
    if (IsIdentityText(text) || IsIdentityText(message))
        return AccessDeniedMessage();
    // A leading brace means the text is the JSON body itself, which is not for the user. For
    // example, {"code":5} has no message, so text falls back to the body and the general failure
    // text is returned.
    if (!Trim(text).isEmpty() && !Trim(text).startsWith(QLatin1Char('{')))
        return TApiReply::ShownText(text);
    return UserDataFailed();
}

void TProjectScriptService::FetchProjectUserData(const QString &firmGuid, const QString &projectGuid,
                                                 const QString &dataId, TProjectUserDataSuccess onSuccess,
                                                 TProjectParamError onError)
{
    // Encoding keeps a value inside its own query parameter: "a&b" is sent as "a%26b" instead of
    // starting a new one. The encoded bytes are plain ASCII, so the Latin-1 conversion loses
    // nothing.
    auto enc = [](const QString &s) { return QString::fromLatin1(QUrl::toPercentEncoding(s)); };
    // Must happen before the request, or IsIdentityError could match the failure of an earlier
    // one.
    g_lastUserDataErrorRaw.clear();
    TApiClient::GetJson(
        QStringLiteral("Params/ProjectUserData?firmGuid=") + enc(firmGuid) + QStringLiteral("&projectGuid=")
            + enc(projectGuid) + QStringLiteral("&dataId=") + enc(dataId),
        [onSuccess, onError](TJSONValue *reply) {
            const TJSONObject *o = reply ? reply->AsObject() : nullptr;
            const TJSONValue *status = o ? o->GetValue(QStringLiteral("status")) : nullptr;
            const TJSONValue *data = o ? o->GetValue(QStringLiteral("data")) : nullptr;
            // Unlike a module reply, the data need not be an array; whatever value is there is
            // passed on as JSON text.
            if (status && status->AsBoolean(false) && data) {
                if (onSuccess)
                    onSuccess(data->ToJSON());
                return;
            }
            // Has to be stored before the IsIdentityError call below, which searches this text
            // along with the message.
            if (o)
                g_lastUserDataErrorRaw = o->ToJSON();
            QString message = o ? o->GetString(QStringLiteral("message")) : QString();
            if (message.isEmpty())
                message = UserDataFailed();
            if (IsIdentityError(message))
                message = AccessDeniedMessage();
            if (onError)
                onError(TApiReply::ShownText(message));
        },
        [onError](const QString &message, int status) {
            // Translated even when no error callback was given, because the call also records the
            // raw failure for LastUserDataErrorRaw.
            const QString text = TranslateUserDataError(message, status);
            if (onError)
                onError(text);
        });
}
