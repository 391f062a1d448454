/*
 * Asks the server whether this build has to be updated and hands the verdict to a callback.
 * CheckForUpdate runs the request on a worker: a POST first, then one GET if the server refuses
 * the method. The reply passes a chain of checks, and an update is reported only when all of them
 * hold; otherwise the result is an empty TUpdateInfo. The result is then posted to the main
 * thread. Nothing is kept between checks.
 */
#include "uUpdateService.h"

#include "System.JSON.h"
#include "System.Net.HttpClient.h"
#include "Vd.ApiReply.h"
#include "Vd.AppConfig.h"
#include "Vd.UrlOpener.h"
#include "Vd.Workers.h"

#include <QDebug>
#include <QUrl>
#include <functional>
#include <memory>

namespace {

const QString kDefaultTitle = QStringLiteral("Harika! Yeni bir sürüm var");
const QString kDefaultMessage = QStringLiteral("Uygulamayı kullanmaya devam etmek için lütfen güncelleyin.");

void Log(const QString &line)
{
    qDebug("%s", qUtf8Printable(line));
}

bool IsHttps(const QString &url)
{
    return SameText(url.left(8), QStringLiteral("https://"));
}

QString UpdateUrl()
{
    return TAppConfig::ApiBaseUrl() + QStringLiteral("/Projects/VersControl");
}

// The verdict of one response; fallback is set when the server asks for the GET instead.
TUpdateInfo HandleUpdateResponse(const IHTTPResponse &resp, bool afterPost, bool &fallback)
{
    // Cleared on every call, so the value left by the POST does not survive the GET.
    fallback = false;
    switch (resp.StatusCode) {
    // The status of the empty response that RunCheck substitutes when the server closed the
    // connection without replying.
    case 0:
        Log(QStringLiteral("uUpdateService: yanit yok"));
        break;
    case 200:
        return TUpdateService::ParseUpdateReply(resp.Content);
    case 405:
        // Only a refused POST asks for the GET. A 405 to the GET leaves this false, so there is at
        // most one retry.
        fallback = afterPost;
        break;
    case 404:
        Log(QStringLiteral("uUpdateService: servis yayinda degil (404)"));
        break;
    default:
        Log(QStringLiteral("uUpdateService: HTTP %1").arg(resp.StatusCode));
        break;
    }
    // Every case except 200 ends here, with UpdateRequired false.
    return {};
}

TUpdateInfo RunCheck()
{
    try {
        THTTPClient client;
        client.ConnectionTimeout = TUpdateService::TimeoutMs;
        client.ResponseTimeout = TUpdateService::TimeoutMs;
        // Ties the request to the workers' closing flag, so a check under way need not hold up the
        // program's end until its time-out.
        client.CancelFlag = &TWorkers::Closing();
        TJSONObject body;
        body.AddPair(QStringLiteral("packageName"), TUpdateService::PackageName())
            .AddPair(QStringLiteral("platform"), TUpdateService::PlatformName())
            .AddPair(QStringLiteral("currentVersion"), TUpdateService::CurrentAppVersion());
        // A server that closed the connection without a reply gave no response at all.
        const auto answer = [](const std::function<IHTTPResponse()> &send) {
            try {
                return send();
            } catch (const ENetHTTPNoReply &) {
                return IHTTPResponse{};
            }
        };
        bool fallback = false;
        TUpdateInfo info = HandleUpdateResponse(answer([&] {
                                                    return client.Post(UpdateUrl(), body.ToJSON().toUtf8(),
                                                                       {{QStringLiteral("Content-Type"),
                                                                         QStringLiteral("application/json")}});
                                                }),
                                                true, fallback);
        // The GET carries the same three values in its query, and its verdict replaces the empty
        // one from the POST.
        if (fallback)
            info = HandleUpdateResponse(
                answer([&] { return client.Get(UpdateUrl() + QLatin1Char('?') + TUpdateService::BuildUpdateQuery()); }),
                false, fallback);
        return info;
    } catch (const Exception &e) {
        Log(QStringLiteral("uUpdateService: guncelleme kontrolu basarisiz: ") + e.Message);
    } catch (const std::exception &e) {
        Log(QStringLiteral("uUpdateService: guncelleme kontrolu basarisiz: ") + QString::fromUtf8(e.what()));
    }
    return {};
}

} // namespace

QString TUpdateService::CurrentAppVersion()
{
    return QString::fromLatin1(AppVersionConstant);
}

QString TUpdateService::PackageName()
{
    return QStringLiteral("app.vandrel.desktop");
}

QString TUpdateService::PlatformName()
{
    // Sent with the request and also compared with the reply's platform, so the server has to send
    // this same name back, in any letter case.
    return QStringLiteral("MacOS");
}

QString TUpdateService::DefaultStoreUrl()
{
    return QStringLiteral("https://www.vandrel.app/download");
}

QString TUpdateService::BuildUpdateQuery()
{
    const auto enc = [](const QString &v) { return QString::fromLatin1(QUrl::toPercentEncoding(v)); };
    // Gives "packageName=app.vandrel.desktop&platform=MacOS&currentVersion=1.0.24" for version
    // 1.0.24. The names match the JSON keys of the POST.
    return QStringLiteral("packageName=") + enc(PackageName()) + QStringLiteral("&platform=") + enc(PlatformName())
           + QStringLiteral("&currentVersion=") + enc(CurrentAppVersion());
}

// Goes through the reply from the outside in: JSON, object, status, data, platform, then the
// update flag. The first check that fails ends it with no update; one of them throws instead.
TUpdateInfo TUpdateService::ParseUpdateReply(const QByteArray &body)
{
    const QString received = QString::fromUtf8(body);
    QString text = received;
    qsizetype start = 0;
    // Skips byte order marks and white space in any order, so a carriage return, a line feed and a
    // mark before "{" give start = 3.
    while (start < text.size()
           && (text[start] == QChar(0xFEFF) || text[start] == u' ' || text[start] == u'\t' || text[start] == u'\n'
               || text[start] == u'\r'))
        ++start;
    text = text.mid(start);

    const std::unique_ptr<TJSONValue> value = TJSONValue::ParseJSONValue(text);
    if (!value) {
        Log(QStringLiteral("uUpdateService: yanit JSON degil"));
        return {};
    }
    const TJSONObject *root = value->AsObject();
    if (!root) // JSON, but not an object
        throw EConvertError(QStringLiteral("the reply is not a JSON object"));
    const TJSONValue *status = root->GetValue(QStringLiteral("status"));
    // A missing status, or one that cannot be read as a boolean, counts as false.
    if (!status || !status->AsBoolean(false)) {
        Log(QStringLiteral("uUpdateService: status false veya yok: ") + received.left(240));
        // Only the first 240 characters go to the log, so a long error page does not fill it.
        return {};
    }
    const TJSONValue *dataValue = root->GetValue(QStringLiteral("data"));
    const TJSONObject *data = dataValue ? dataValue->AsObject() : nullptr;
    if (!data) {
        Log(QStringLiteral("uUpdateService: data yok"));
        return {};
    }
    const QString platform = Trim(data->GetString(QStringLiteral("platform")));
    // A missing platform reads as empty and fails too, so another platform's update is not forced
    // on this one.
    if (!SameText(platform, PlatformName())) {
        Log(QStringLiteral("uUpdateService: platform uyusmadi, gonderilen=") + PlatformName()
            + QStringLiteral(" donen=") + platform);
        return {};
    }
    const TJSONValue *required = data->GetValue(QStringLiteral("isUpdateRequired"));
    // The ordinary answer for a current build, hence no log line.
    if (!required || !required->AsBoolean(false))
        return {};
    TUpdateInfo info;
    info.UpdateRequired = true;
    // Shown on the update screen: cut to what a person is shown.
    info.Title = TApiReply::ShownText(Trim(data->GetString(QStringLiteral("title"))));
    // Tested after trimming and cutting, so a title of blanks also gets the default text. The
    // message below follows the same rule.
    if (info.Title.isEmpty())
        info.Title = kDefaultTitle;
    info.Message = TApiReply::ShownText(Trim(data->GetString(QStringLiteral("message"))));
    if (info.Message.isEmpty())
        info.Message = kDefaultMessage;
    const QString store = Trim(data->GetString(QStringLiteral("storeUrl")));
    // An empty or non-https address is replaced by the default, so StoreUrl is https whenever an
    // update is required.
    info.StoreUrl = IsHttps(store) ? store : DefaultStoreUrl();
    return info;
}

void TUpdateService::CheckForUpdate(TUpdateResultProc onResult)
{
    if (!onResult)
        return;
    TWorkers::Run([onResult] {
        TUpdateInfo info;
        try {
            info = RunCheck();
        } catch (const Exception &e) {
            Log(QStringLiteral("uUpdateService: guncelleme kontrolu basarisiz: ") + e.Message);
            info = {};
        }
        // Reached after a failed check too, so the caller gets its answer either way. The result
        // is copied because this worker's variables are gone when the main thread runs the
        // callback.
        TWorkers::PostToMain([onResult, info] { onResult(info); });
    });
}

bool TUpdateService::OpenStoreUrl(const QString &url)
{
    const QString address = Trim(url);
    // The address is tested again because callers may pass any text; one that is not https never
    // reaches the browser.
    return IsHttps(address) && TUrlOpener::OpenInBrowser(address);
}
