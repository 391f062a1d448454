/*
 * Sends the join and leave requests and turns each answer into one message for the caller. Both
 * methods build a JSON body and hand it to Post with a path and three texts; Post sends it through
 * TApiClient::PostJson and picks the callback. A reply with a false status reaches onError just as
 * a failed request does, so callers have a single error path.
 */
#include "Vd.ProjectJoinService.h"

#include "Vd.ApiClient.h"
#include "Vd.ApiReply.h"

namespace {

// Callers fill these by position, so the order matters: Success and Refused go with a reply,
// Failed with a request that ended in the error callback.
struct Texts {
    const char *Success;
    const char *Refused;
    const char *Failed;
};

void Post(const QString &path, std::unique_ptr<TJSONObject> body, const Texts &texts,
          TProjectJoinSuccess onSuccess, TProjectJoinError onError)
{
    // Copied into QStrings so the lambdas own their texts and do not depend on the caller's
    // temporary struct.
    const QString success = QString::fromUtf8(texts.Success);
    const QString refused = QString::fromUtf8(texts.Refused);
    const QString failed = QString::fromUtf8(texts.Failed);
    TApiClient::PostJson(
        path, std::move(body),
        [=](TJSONValue *reply) {
            if (TApiReply::Status(reply)) {
                // Nested on purpose: joined to the status test, a success without a handler would
                // fall through to onError.
                if (onSuccess)
                    onSuccess(TApiReply::MessageOr(reply, success));
            } else if (onError) {
                onError(TApiReply::MessageOr(reply, refused));
            }
        },
        [=](const QString &body, int status) {
            if (onError)
                onError(TApiReply::FailureText(body, status, failed));
        });
}

} // namespace

void TProjectJoinService::JoinProject(const QString &firmAndProjectCode, const QString &deviceInfo,
                                      const QString &deviceKey, TProjectJoinSuccess onSuccess,
                                      TProjectJoinError onError)
{
    auto body = std::make_unique<TJSONObject>();
    body->AddPair(QStringLiteral("firmAndProjectCode"), firmAndProjectCode)
        .AddPair(QStringLiteral("deviceInfo"), deviceInfo)
        .AddPair(QStringLiteral("deviceKey"), deviceKey);
    Post(QStringLiteral("Params/JoinDeveloperProject"), std::move(body),
         {"Projeye başarıyla katıldın.", "Aktivasyon kodu geçersiz görünüyor.", "Projeye katılırken bir hata oluştu."},
         std::move(onSuccess), std::move(onError));
}

void TProjectJoinService::LeaveProject(const QString &firmGuid, const QString &projectGuid,
                                       TProjectJoinSuccess onSuccess, TProjectJoinError onError)
{
    auto body = std::make_unique<TJSONObject>();
    body->AddPair(QStringLiteral("firmGuid"), firmGuid).AddPair(QStringLiteral("projectGuid"), projectGuid);
    Post(QStringLiteral("Params/RemoveSelfFromProject"), std::move(body),
         {"Projeden ayrıldınız.", "Projeden ayrılırken bir hata oluştu.", "Projeden ayrılırken bir hata oluştu."},
         std::move(onSuccess), std::move(onError));
}
