/*
 * Fetches the member's project list and changes a project's favorite mark through the API client.
 * GetMemberProjects checks the reply's status and its data array, keeps the rows that pass
 * IsProject and has ReadMemberProject convert them, using the small readers above it for missing
 * or oddly typed fields. Both requests answer through callbacks, and an empty callback is skipped.
 * No state is kept here between calls.
 */
#include "Vd.ProjectService.h"

#include "Vd.ApiClient.h"
#include "Vd.ApiReply.h"

#include <QDateTime>

namespace {

// The first of the names that is present with a value wins; present but empty ends the search.
QString FirstOf(const TJSONObject &o, std::initializer_list<const char *> names)
{
    for (const char *name : names) {
        const TJSONValue *v = o.GetValue(QString::fromLatin1(name));
        // Null, objects and arrays count as absent: RESULT_DATA null with User_GUID "u1" gives
        // "u1", while RESULT_DATA "" gives an empty text.
        if (v && !v->IsNull() && !v->IsObject() && !v->IsArray())
            return v->Value();
    }
    return {};
}

// A text the shell shows: cut to the length a person is shown (not logged: a list may hold
// thousands).
QString Shown(const TJSONObject &o, std::initializer_list<const char *> names)
{
    return TApiReply::ShownText(FirstOf(o, names), false);
}

bool Flag(const TJSONObject &o, const char *name)
{
    const TJSONValue *v = o.GetValue(QString::fromLatin1(name));
    if (!v)
        return false;
    // Numbers are tested apart, so 1 and true both set the flag.
    return v->IsNumber() ? v->AsInt64() != 0 : v->AsBoolean(false);
}

TDateTime ReadLocalDate(const QString &text)
{
    const QString s = Trim(text);
    if (s.isEmpty())
        return 0;
    // A text that does not parse gives 0, the same as an empty one, so a bad date does not cost
    // the member the whole row.
    QDateTime dt = QDateTime::fromString(s, Qt::ISODateWithMs);
    if (!dt.isValid())
        return 0;
    // A text with an offset or Z is converted, one without is already taken as local. On a clock
    // at UTC+3, 22:30Z becomes 01:30 of the next day.
    if (dt.timeSpec() != Qt::LocalTime)
        dt = dt.toLocalTime();
    return QDateTimeToDateTime(dt);
}

} // namespace

bool TProjectService::IsProject(const TJSONObject &o)
{
    const TJSONValue *id = o.GetValue(QStringLiteral("Project_GUID"));
    // A numeric id or one of blanks is refused. ReadMemberProject does not check the id itself, so
    // this test has to come first.
    return id && id->IsString() && !Trim(id->Value()).isEmpty();
}

TMemberProject TProjectService::ReadMemberProject(const TJSONObject &o)
{
    TMemberProject p;
    // Ids and links are read with FirstOf and stay whole, since a shortened one would no longer
    // match; texts for display go through Shown.
    p.FirmGuid = FirstOf(o, {"Firm_GUID"});
    p.ProjectGuid = FirstOf(o, {"Project_GUID"});
    p.FirmActivationCode = Shown(o, {"Firm_Activation_Code"});
    p.ProjectActivationCode = Shown(o, {"Project_Activation_Code"});
    p.ProjectName = Shown(o, {"Project_Name"});
    // A second lookup rather than two names in one call: FirstOf would stop at an empty
    // Project_Name and never reach the title.
    if (Trim(p.ProjectName).isEmpty())
        p.ProjectName = Shown(o, {"Project_Title"});
    p.ProjectMetaFileLink = FirstOf(o, {"ProjectMetaFile_LINK"});
    p.ProjectIconLink = FirstOf(o, {"ProjectIcon_LINK", "ProjectIconLink"});
    p.UserGuid = FirstOf(o, {"RESULT_DATA", "User_GUID", "Member_GUID", "userGuid", "memberGuid"});
    // Without this field the struct's own default stays.
    if (const TJSONValue *v = o.GetValue(QStringLiteral("Member_Profile")))
        p.MemberProfile = v->AsInt(0);
    p.Favorite = Flag(o, "Is_Favorite");
    p.Recent = Flag(o, "Is_Recent");
    p.LastAccess = ReadLocalDate(FirstOf(o, {"Last_Access_Date"}));
    return p;
}

void TProjectService::GetMemberProjects(TMemberProjectsSuccess onSuccess, TProjectError onError)
{
    auto body = std::make_unique<TJSONObject>();
    body->AddPair(QStringLiteral("param"), QString());
    TApiClient::PostJson(
        QStringLiteral("Projects/Mobile/MemberProjects"), std::move(body),
        [onSuccess, onError](TJSONValue *reply) {
            // A reply that is null, is no object or has no data array leaves rows null and ends in
            // the error branch, even when its status is true. An empty array is a success with an
            // empty list.
            const TJSONValue *data = reply && reply->IsObject() ? reply->AsObject()->GetValue(QStringLiteral("data")) : nullptr;
            const TJSONArray *rows = data ? data->AsArray() : nullptr;
            if (!TApiReply::Status(reply) || !rows) {
                if (onError)
                    onError(TApiReply::MessageOr(reply, QStringLiteral("Proje listesi alınamadı.")));
                return;
            }
            QList<TMemberProject> projects;
            projects.reserve(rows->Count());
            // An element that is not an object (a number, a text, null), or an object without a
            // project id, is no project: it is skipped rather than shown as a card that opens
            // nothing.
            for (int i = 0; i < rows->Count(); ++i)
                if (const TJSONObject *o = rows->Items(i)->AsObject(); o && IsProject(*o))
                    projects.append(ReadMemberProject(*o));
            if (onSuccess)
                onSuccess(projects);
        },
        [onError](const QString &body, int status) {
            if (onError)
                onError(TApiReply::FailureText(body, status, QStringLiteral("Proje listesi alınırken bir hata oluştu.")));
        });
}

void TProjectService::ToggleFavorite(const QString &projectGuid, bool isFavorite, TProjectSuccess onSuccess,
                                     TProjectError onError)
{
    auto body = std::make_unique<TJSONObject>();
    body->AddPair(QStringLiteral("projectGuid"), projectGuid).AddPair(QStringLiteral("isFavorite"), isFavorite);
    TApiClient::PostJson(
        QStringLiteral("Projects/ToggleFavorite"), std::move(body),
        [onSuccess, onError](TJSONValue *reply) {
            // onSuccess carries no value, so the caller must itself remember which project and
            // which state it asked for.
            if (TApiReply::Status(reply)) {
                if (onSuccess)
                    onSuccess();
            } else if (onError) {
                onError(TApiReply::MessageOr(reply, QStringLiteral("Favori güncellenemedi.")));
            }
        },
        [onError](const QString &body, int status) {
            if (onError)
                onError(TApiReply::FailureText(body, status, QStringLiteral("Favori güncellenirken bir hata oluştu.")));
        });
}
