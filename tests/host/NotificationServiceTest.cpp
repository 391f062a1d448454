#include "HostServiceFixture.h"
#include "Vd.NotificationService.h"
#include "Vd.ScriptNotification.h"

#include "System.IniFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <optional>

namespace {

// Holds what one call reported. The optionals tell a callback that delivered an empty text from
// one that has not run, so Done also turns true on an empty error. The callbacks write here by
// reference, so it must outlive the call.
struct Outcome {
    bool success = false;
    std::optional<QString> json;
    std::optional<QString> error;
    bool Done() const { return success || json || error; }
};

class NotificationServiceTest : public RunnerServiceTest {
protected:
    TNotificationSuccess Success(Outcome &o) { return [&o] { o.success = true; }; }
    TNotificationError Error(Outcome &o) { return [&o](const QString &t) { o.error = t; }; }
    void Wait(const Outcome &o) { EXPECT_TRUE(WaitUntil([&] { return o.Done(); })); }
    // Gives " | firmGuid=F1 | projectGuid=P1", the tail expected on error texts.
    QString Suffix() const { return QString(" | firmGuid=") + kFirm + " | projectGuid=" + kProject; }
};

} // namespace

TEST_F(NotificationServiceTest, DeviceKeyFileIsMadeOnceAndKept)
{
    // Without a file the first GetDeviceId has to create one, whatever ran earlier.
    QFile::remove(DeviceKeyFilePath());
    const QString id = GetDeviceId();
    EXPECT_TRUE(QRegularExpression("^\\{[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\\}$").match(id).hasMatch())
        << id.toStdString();
    EXPECT_EQ(GetDeviceId(), id);
    // Reading the file directly shows that the identifier was stored, not just remembered by the
    // process.
    EXPECT_EQ(TMemIniFile(DeviceKeyFilePath()).ReadString("Device", "Id", ""), id);
}

TEST_F(NotificationServiceTest, TheDeviceKeyFileNeverWritesThroughALink)
{
    const QString path = DeviceKeyFilePath();
    const QString victim = QFileInfo(path).absolutePath() + "/victim.ini";
    QFile::remove(path);
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath())); // when run first, nothing made it yet
    {
        QFile f(victim);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[Other]\nKey=1\n");
    }
    // The link takes the key file's own name, which must be free, hence the removal above.
    ASSERT_TRUE(QFile::link(victim, path));
    const QString id = GetDeviceId();
    EXPECT_FALSE(id.isEmpty());
    // A regular file now stands in the link's place, and the target below keeps its exact bytes.
    EXPECT_FALSE(QFileInfo(path).isSymLink());
    EXPECT_EQ(TMemIniFile(path).ReadString("Device", "Id", ""), id);
    QFile f(victim);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), "[Other]\nKey=1\n");
    QFile::remove(victim);
}

TEST_F(NotificationServiceTest, DeviceTokenRegistration)
{
    Outcome empty;
    TNotificationService::RegisterDeviceToken("", Success(empty), Error(empty));
    TNotificationService::UnregisterDeviceToken("", Success(empty), Error(empty));
    // Draining gives a request time to show up before its absence is checked; an empty token ends
    // without a request and without either callback.
    DrainRequests();
    EXPECT_FALSE(empty.Done());
    EXPECT_TRUE(server.Requests().isEmpty());

    Outcome registered;
    TNotificationService::RegisterDeviceToken("push-1", Success(registered), Error(registered));
    Wait(registered);
    EXPECT_TRUE(registered.success);
    const auto sent = RequestsTo("Notification/RegisterDeviceToken");
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent[0].Body, QStringLiteral(R"({"deviceToken":"push-1","deviceId":"%1","appType":"APP"})")
                                .arg(GetDeviceId())
                                .toUtf8());

    Outcome removed;
    TNotificationService::UnregisterDeviceToken("push-1", Success(removed), Error(removed));
    Wait(removed);
    EXPECT_TRUE(removed.success);
    server.With([](TStandInData &d) { EXPECT_TRUE(d.DeviceTokens.isEmpty()); });
}

TEST_F(NotificationServiceTest, SendsToTheProjectWhenNoOneIsExcluded)
{
    // Blanks alone count as nobody excluded and choose SendToProject; "U1" chooses
    // SendToProjectExcept. RequestsTo compares whole paths, so one cannot pass for the other.
    struct Case {
        QString without;
        QString path;
    } cases[] = {{"   ", "Notification/SendToProject"}, {kProjectUser, "Notification/SendToProjectExcept"}};
    for (const Case &c : cases) {
        server.ClearLog();
        Outcome o;
        TNotificationService::SendToAllWithoutUsers(c.without, "Başlık", "Gövde", Success(o), Error(o));
        Wait(o);
        const auto sent = RequestsTo(c.path);
        ASSERT_EQ(sent.size(), 1) << c.path.toStdString();
        const auto body = TJSONObject::ParseObject(QString::fromUtf8(sent[0].Body));
        EXPECT_EQ(body->GetString("firmGuid"), kFirm);
        EXPECT_EQ(body->GetString("projectGuid"), kProject);
        EXPECT_EQ(body->GetString("title"), "Başlık");
    }
}

TEST_F(NotificationServiceTest, FailureTextsCarryTheProject)
{
    server.Script("POST", "Notification/SendToUser", {200, R"({"status":false})"});
    Outcome refused;
    TNotificationService::SendToUser("u", "t", "b", Success(refused), Error(refused));
    Wait(refused);
    EXPECT_EQ(refused.error, "Sunucu geçerli bir bildirim sonucu döndürmedi." + Suffix());

    // A body of two blanks counts as empty, so the text is built from the status code, 503.
    server.Script("POST", "Notification/SendToUser", {503, "  "});
    Outcome http;
    TNotificationService::SendToUser("u", "t", "b", Success(http), Error(http));
    Wait(http);
    EXPECT_EQ(http.error, "HTTP 503: Sunucu boş hata yanıtı döndürdü." + Suffix());
}

TEST_F(NotificationServiceTest, ListEncodesTheQueryAndNeedsData)
{
    Outcome listed;
    TNotificationService::GetNotifications(
        "", "a&b c", [&](const QString &json) { listed.json = json; }, Error(listed));
    Wait(listed);
    EXPECT_EQ(listed.json, "[]");
    const auto sent = RequestsTo("Notification/GetNotifications");
    ASSERT_EQ(sent.size(), 1);
    // The & in "a&b c" must become %26, or it would start a new parameter; the blank becomes %20.
    // An empty filterGuid is sent, not dropped.
    EXPECT_EQ(sent[0].Query, QString("firmGuid=") + kFirm + "&projectGuid=" + kProject + "&filterGuid=&filter=a%26b%20c");

    // A true status without data is an error as well, and the blank message gives way to the
    // default text.
    server.Script("GET", "Notification/GetNotifications", {200, R"({"status":true,"message":" "})"});
    Outcome noData;
    TNotificationService::GetNotifications("", "", [&](const QString &json) { noData.json = json; }, Error(noData));
    Wait(noData);
    EXPECT_EQ(noData.error, "Bildirimler alınamadı." + Suffix());
}

// The script object "Notification" speaks for this device: the shell's token while it lives,
// the device key file's identifier, and a registration only when there is a token.
TEST_F(NotificationServiceTest, ScriptNotificationObjectUsesTheDevice)
{
    const TVdScriptNotification notification;
    const QString id = GetDeviceId();
    const QString noToken = QStringLiteral(R"({"fcmToken":"","deviceId":"%1","platform":"windows"})").arg(id);
    EXPECT_EQ(notification.GetDeviceInfo(), noToken);
    EXPECT_EQ(notification.GetDeviceInfo(), noToken);
    notification.RegisterToken();
    DrainRequests();
    EXPECT_TRUE(server.Requests().isEmpty());

    DeviceTokenGetter = [] { return QStringLiteral("push-9"); };
    EXPECT_TRUE(notification.GetDeviceInfo().startsWith(R"({"fcmToken":"push-9",)"));
    notification.RegisterToken();
    // RegisterToken takes no callbacks, so its effect is awaited in the request log.
    EXPECT_TRUE(WaitUntil([&] { return !RequestsTo("Notification/RegisterDeviceToken").isEmpty(); }));
    // The getter outlives this test, so it is cleared here; the EXPECT checks above do not return
    // early and skip this.
    DeviceTokenGetter = nullptr;
}
