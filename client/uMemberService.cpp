/*
 * Fetches the member's profile and deletes the account through TApiClient. Both operations check
 * the status inside the reply as well as the request's own failure, and report each through the
 * same onError. A fetched profile also updates the session GUID in TAppSession, so GetProfile
 * changes shared state besides returning data.
 */
#include "uMemberService.h"

#include "Vd.ApiClient.h"
#include "Vd.ApiReply.h"
#include "Vd.AppSession.h"

namespace {

QString Field(const TJSONObject &o, const char *name)
{
    return o.GetString(QString::fromLatin1(name));
}

// A field the profile page shows: cut to the length a person is shown.
QString Shown(const TJSONObject &o, const char *name)
{
    return TApiReply::ShownText(Field(o, name));
}

// The GUIDs and the member id are taken over whole, because a shortened identifier would no longer
// match; texts meant for display go through ShownText.
TMemberProfile ReadProfile(const TJSONObject &o)
{
    TMemberProfile p;
    p.SessionGuid = Field(o, "sessionGuid");
    p.MemberProjectGuid = Field(o, "memberProjectGUID");
    p.MemberId = Field(o, "memberId");
    p.MemberStatus = Shown(o, "memberStatus");
    p.DisplayName = Shown(o, "displayName");
    p.UserName = Shown(o, "userName");
    p.Name = Shown(o, "name");
    p.Surname = Shown(o, "surname");
    // Trimmed before the cut, so that leading blanks do not use up the permitted length.
    p.MemberPoint = TApiReply::ShownText(Trim(Field(o, "memberPoint")));
    p.MemberBiography = Shown(o, "memberBiography");
    p.MemberWebsite = Shown(o, "memberWebsite");
    return p;
}

} // namespace

void TMemberService::GetProfile(TMemberProfileSuccess onSuccess, TMemberError onError)
{
    TApiClient::GetJson(
        QStringLiteral("Auth/GetMemberProfile"),
        [onSuccess, onError](TJSONValue *reply) {
            const TJSONObject *record = TApiReply::FirstDataRecord(reply);
            // A good status without a data record is also a failure, and this check is what makes
            // the dereference of record below valid.
            if (!TApiReply::Status(reply) || !record) {
                if (onError)
                    onError(TApiReply::MessageOr(reply, QStringLiteral("Profil bilgileri alınamadı.")));
                return;
            }
            const TMemberProfile profile = ReadProfile(*record);
            // Stored before onSuccess runs, so the callback can already rely on it.
            TAppSession::SetSessionGuid(profile.SessionGuid);
            if (onSuccess)
                onSuccess(profile);
        },
        [onError](const QString &body, int status) {
            if (onError)
                onError(TApiReply::FailureText(body, status,
                                               QStringLiteral("Profil bilgileri alınırken bir hata oluştu.")));
        });
}

void TMemberService::DeleteAccount(TMemberError onSuccess, TMemberError onError)
{
    TApiClient::DeleteJson(
        QStringLiteral("Profile"),
        [onSuccess, onError](TJSONValue *reply) {
            if (TApiReply::Status(reply)) {
                if (onSuccess)
                    onSuccess(TApiReply::MessageOr(reply, QStringLiteral("Hesabınız kalıcı olarak silindi.")));
            } else if (onError) {
                onError(TApiReply::MessageOr(reply, QStringLiteral("Hesap silinemedi. Lütfen daha sonra tekrar deneyin.")));
            }
        },
        [onError](const QString &, int status) {
            // The reply's body is ignored here. Status 0 gets the connection text and any other
            // status the fixed sentence.
            if (onError)
                onError(status == 0 ? TApiClient::ConnectFailedText()
                                    : QStringLiteral("Hesap silinemedi. Lütfen daha sonra tekrar deneyin."));
        });
}
