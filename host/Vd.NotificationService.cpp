/*
 * Sends push-notification requests to the platform and gives the installation its stored
 * identifier. Each request builds a JSON body or a query string, hands it to TApiClient and wraps
 * the caller's two callbacks: ResultCheck, or a lambda in GetNotifications, judges a reply that
 * arrived, and RequestFailure words a request that failed. The state lies outside the class: the
 * open project in the runner, the identifier in the device key file, the push token behind
 * DeviceTokenGetter. Static initialisation also ties the script notification object to these
 * functions.
 */
#include "Vd.NotificationService.h"

#include "System.IniFiles.h"
#include "System.JSON.h"
#include "Vd.ApiClient.h"
#include "Vd.OwnFile.h"
#include "Vd.ProjectRunner.h"
#include "Vd.ScriptNotification.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QUrl>
#include <QUuid>

TVdDeviceTokenFunc DeviceTokenGetter = nullptr;

namespace {

// The script object "Notification" reaches this device's push identity through these.
QString ScriptDeviceToken()
{
    // With no getter set, a script sees an empty token, which RegisterDeviceToken in turn ignores.
    return DeviceTokenGetter ? DeviceTokenGetter() : QString();
}

void ScriptRegisterToken(const QString &token)
{
    // Both callbacks are left empty, so a script that registers a token learns neither of success
    // nor of failure from here.
    TNotificationService::RegisterDeviceToken(token, {}, {});
}

// The lambda runs once, during static initialisation, so no caller has to install the hooks. The
// bool exists only to give that call a place, hence maybe_unused.
[[maybe_unused]] const bool g_scriptNotificationHooks = [] {
    TVdScriptNotification::DeviceTokenHook = &ScriptDeviceToken;
    TVdScriptNotification::DeviceIdHook = &GetDeviceId;
    TVdScriptNotification::RegisterTokenHook = &ScriptRegisterToken;
    return true;
}();

const QString kDeviceSection = QStringLiteral("Device");
const QString kDeviceKey = QStringLiteral("Id");

// " | firmGuid=<firm> | projectGuid=<project>" of the runner's open project, now.
QString ProjectSuffix()
{
    const TProjectRunner &runner = ProjectRunner();
    return QStringLiteral(" | firmGuid=") + runner.CurrentFirmGuid() + QStringLiteral(" | projectGuid=") +
           runner.CurrentProjectGuid();
}

// Turns the client's message and status into one text for onError. Message "timeout" with status
// 500 becomes "HTTP 500: timeout | firmGuid=... | projectGuid=...". The callback is captured by
// value because the calling method has returned by the time this runs.
TApiError RequestFailure(TNotificationError onError)
{
    return [onError](const QString &message, int status) {
        if (!onError)
            return;
        QString text = Trim(message);
        if (text.isEmpty())
            text = QStringLiteral("Sunucu boş hata yanıtı döndürdü.");
        onError(QStringLiteral("HTTP ") + QString::number(status) + QStringLiteral(": ") + text + ProjectSuffix());
    };
}

// A reply that refused: its message (or the fallback) with the open project.
void ReportRefusal(const TNotificationError &onError, const TJSONObject *reply, const QString &fallback)
{
    if (!onError)
        return;
    // A reply that is no JSON object arrives here as null and counts as one without a message. A
    // blank message gives way to the fallback; any other is passed on untrimmed.
    const QString message = reply ? reply->GetString(QStringLiteral("message")) : QString();
    onError((Trim(message).isEmpty() ? fallback : message) + ProjectSuffix());
}

// The common check of every post's reply.
TApiSuccess ResultCheck(TNotificationSuccess onSuccess, TNotificationError onError)
{
    // A request that got through can still be refused: success needs a JSON object whose "status"
    // reads as true. A null reply, another JSON type, a missing "status" or one that reads as
    // false all end in ReportRefusal, whose text carries no "HTTP" prefix.
    return [onSuccess, onError](TJSONValue *reply) {
        const TJSONObject *o = reply ? reply->AsObject() : nullptr;
        const TJSONValue *status = o ? o->GetValue(QStringLiteral("status")) : nullptr;
        if (status && status->AsBoolean(false)) {
            if (onSuccess)
                onSuccess();
            return;
        }
        ReportRefusal(onError, o, QStringLiteral("Sunucu geçerli bir bildirim sonucu döndürmedi."));
    };
}

std::unique_ptr<TJSONObject> ProjectBody()
{
    // The two identifiers are read when the body is built, so a project switch after the call does
    // not redirect a request already made.
    auto body = std::make_unique<TJSONObject>();
    const TProjectRunner &runner = ProjectRunner();
    body->AddPair(QStringLiteral("firmGuid"), runner.CurrentFirmGuid())
        .AddPair(QStringLiteral("projectGuid"), runner.CurrentProjectGuid());
    return body;
}

std::unique_ptr<TJSONObject> DeviceBody(const QString &deviceToken)
{
    auto body = std::make_unique<TJSONObject>();
    // GetDeviceId reads the key file here and may create it, so building this body can touch the
    // disk.
    body->AddPair(QStringLiteral("deviceToken"), deviceToken)
        .AddPair(QStringLiteral("deviceId"), GetDeviceId())
        .AddPair(QStringLiteral("appType"), QStringLiteral("APP"));
    return body;
}

QString Encoded(const QString &value)
{
    // Percent-encoding leaves ASCII only, so the Latin-1 conversion loses nothing. A filter "a&b"
    // becomes "a%26b" and cannot start a new query parameter.
    return QString::fromLatin1(QUrl::toPercentEncoding(value));
}

} // namespace

QString DeviceKeyFilePath()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation))
        .filePath(QStringLiteral("vandrel.device"));
}

QString GetDeviceId()
{
    const QString path = DeviceKeyFilePath();
    std::unique_ptr<TMemIniFile> ini;
    try {
        ini = std::make_unique<TMemIniFile>(path);
    } catch (const Exception &) {
        // The empty file name doubles as a mark for the check further down: an unreadable file is
        // not overwritten, so an identifier it may still hold survives. Until it can be read
        // again, each call returns a different identifier.
        ini = std::make_unique<TMemIniFile>(QString()); // unreadable: as if missing
    }
    // A stored value is taken as it stands, with no check of its form; only an empty or missing
    // one leads to a new identifier.
    QString id = ini->ReadString(kDeviceSection, kDeviceKey, QString());
    if (!id.isEmpty())
        return id;
    id = QUuid::createUuid().toString(QUuid::WithBraces).toUpper();
    if (ini->FileName().isEmpty())
        return id;
    ini->WriteString(kDeviceSection, kDeviceKey, id);
    try {
        // The folder comes first, since the claim and the write both need it to exist.
        QDir().mkpath(QFileInfo(path).absolutePath());
        // A new regular file: a link in its place goes, its target stays untouched.
        if (QString reason; !TOwnFile::Claim(path, &reason))
            throw Exception(reason);
        // Reached only after a successful claim; a refused one throws above and skips the write.
        ini->UpdateFile();
    } catch (const Exception &) {
        // Nowhere to keep it: this call still has an identifier, the next one tries again.
    }
    return id;
}

void TNotificationService::RegisterDeviceToken(const QString &deviceToken, TNotificationSuccess onSuccess,
                                               TNotificationError onError)
{
    if (deviceToken.isEmpty())
        return;
    TApiClient::PostJson(QStringLiteral("Notification/RegisterDeviceToken"), DeviceBody(deviceToken),
                         ResultCheck(onSuccess, onError), RequestFailure(onError));
}

void TNotificationService::UnregisterDeviceToken(const QString &deviceToken, TNotificationSuccess onSuccess,
                                                 TNotificationError onError)
{
    if (deviceToken.isEmpty())
        return;
    // The quiet post takes JSON text rather than an object, so the body is serialised here and the
    // temporary object is gone after this statement.
    TApiClient::PostJsonQuiet(QStringLiteral("Notification/UnregisterDeviceToken"), DeviceBody(deviceToken)->ToJSON(),
                              ResultCheck(onSuccess, onError), RequestFailure(onError));
}

void TNotificationService::GetNotifications(const QString &filterGuid, const QString &filter,
                                            TNotificationJsonSuccess onSuccess, TNotificationError onError)
{
    const TProjectRunner &runner = ProjectRunner();
    // All four values are encoded, the identifiers too, so none of them can break the query apart.
    const QString path = QStringLiteral("Notification/GetNotifications?firmGuid=") + Encoded(runner.CurrentFirmGuid()) +
                         QStringLiteral("&projectGuid=") + Encoded(runner.CurrentProjectGuid()) +
                         QStringLiteral("&filterGuid=") + Encoded(filterGuid) + QStringLiteral("&filter=") +
                         Encoded(filter);
    TApiClient::GetJson(
        path,
        [onSuccess, onError](TJSONValue *reply) {
            const TJSONObject *o = reply ? reply->AsObject() : nullptr;
            const TJSONValue *status = o ? o->GetValue(QStringLiteral("status")) : nullptr;
            const TJSONValue *data = o ? o->GetValue(QStringLiteral("data")) : nullptr;
            // Unlike the common check, this one also needs "data": a true status without it is
            // reported as a refusal. The callback gets the value as JSON text, for example "[]"
            // for an empty array, and so holds no pointer into the reply.
            if (status && status->AsBoolean(false) && data) {
                if (onSuccess)
                    onSuccess(data->ToJSON());
                return;
            }
            ReportRefusal(onError, o, QStringLiteral("Bildirimler alınamadı."));
        },
        RequestFailure(onError));
}

void TNotificationService::SendToUser(const QString &toUserGuid, const QString &title, const QString &body,
                                      TNotificationSuccess onSuccess, TNotificationError onError)
{
    auto request = ProjectBody();
    request->AddPair(QStringLiteral("toUserGuid"), toUserGuid)
        .AddPair(QStringLiteral("title"), title)
        .AddPair(QStringLiteral("body"), body);
    // The body is moved into the client and must not be used after this call.
    TApiClient::PostJson(QStringLiteral("Notification/SendToUser"), std::move(request),
                         ResultCheck(onSuccess, onError), RequestFailure(onError));
}

void TNotificationService::SendToProject(const QString &title, const QString &body, TNotificationSuccess onSuccess,
                                         TNotificationError onError)
{
    auto request = ProjectBody();
    request->AddPair(QStringLiteral("title"), title).AddPair(QStringLiteral("body"), body);
    TApiClient::PostJson(QStringLiteral("Notification/SendToProject"), std::move(request),
                         ResultCheck(onSuccess, onError), RequestFailure(onError));
}

void TNotificationService::SendToProjectExcept(const QString &excludedUserGuids, const QString &title,
                                               const QString &body, TNotificationSuccess onSuccess,
                                               TNotificationError onError)
{
    auto request = ProjectBody();
    // The list goes out as one string, exactly as given; it is neither split nor checked here.
    request->AddPair(QStringLiteral("excludedUserGuids"), excludedUserGuids)
        .AddPair(QStringLiteral("title"), title)
        .AddPair(QStringLiteral("body"), body);
    TApiClient::PostJson(QStringLiteral("Notification/SendToProjectExcept"), std::move(request),
                         ResultCheck(onSuccess, onError), RequestFailure(onError));
}

void TNotificationService::SendToAllWithoutUsers(const QString &withoutUsers, const QString &title,
                                                 const QString &body, TNotificationSuccess onSuccess,
                                                 TNotificationError onError)
{
    // Trim serves the test only: "  " goes to the whole project, while a list with text in it is
    // passed on with its spaces. The callbacks can be moved in both branches because just one of
    // them runs.
    if (!Trim(withoutUsers).isEmpty())
        SendToProjectExcept(withoutUsers, title, body, std::move(onSuccess), std::move(onError));
    else
        SendToProject(title, body, std::move(onSuccess), std::move(onError));
}
