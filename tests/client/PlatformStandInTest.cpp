// The platform stand-in's data and routes, in-process, seeded from examples/platform: what the
// host and the shell will ask of the platform answers in the platform's shapes.

#include "ServiceTestFixture.h"

#include "System.JSON.h"
#include "uAuthService.h"

#include <QDir>
#include <QUrl>
#include <QUrlQuery>

namespace {

using Reply = TPlatformStandIn::Reply;

TPlatformStandIn::Options Seeded()
{
    TPlatformStandIn::Options o;
    o.Seed = TStandInData::LoadSeed(QStringLiteral(VD_TEST_SOURCE_DIR) + "/examples/platform");
    return o;
}

const QString kFirm = "0b7e4c1a-2d35-4f3e-9a61-7d1f2c3b4a01";
const QString kHello = "1c8f5d2b-3e46-4a4f-8b72-8e2a3d4c5b01";
const QString kDepotFirm = "0b7e4c1a-2d35-4f3e-9a61-7d1f2c3b4a02";
const QString kDepot = "1c8f5d2b-3e46-4a4f-8b72-8e2a3d4c5b05";

class PlatformStandIn : public testing::Test {
protected:
    void SetUp() override
    {
        TAppSession::ClearSession();
        TApiClient::TrustCurrentToken();
    }
    void TearDown() override
    {
        DrainRequests();
        TAppSession::ClearSession();
    }

    // One request through the API client: the reply's JSON text, or "error <status>: <body>".
    QString Call(const char *verb, const QString &path, const QString &body = {})
    {
        auto out = std::make_shared<std::optional<QString>>();
        const TApiSuccess ok = [out](TJSONValue *v) { *out = v ? v->ToString() : QString("nothing"); };
        const TApiError fail = [out](const QString &m, int s) {
            const auto parsed = TJSONValue::ParseJSONValue(m); // the body, with its escapes read
            *out = QString("error %1: %2").arg(s).arg(parsed ? parsed->ToString() : m);
        };
        if (QByteArray(verb) == "GET")
            TApiClient::GetJson(path, ok, fail);
        else
            TApiClient::PostJsonText(path, body, ok, fail);
        EXPECT_TRUE(WaitUntil([out] { return out->has_value(); }));
        return out->value_or(QString());
    }
    void SignIn(const QString &email, const QString &password)
    {
        auto done = std::make_shared<std::optional<QString>>();
        TAuthService::Login(email, password, [done](const QString &) { *done = "ok"; },
                            [done](const QString &m) { *done = m; });
        ASSERT_TRUE(WaitUntil([done] { return done->has_value(); }));
        ASSERT_EQ(done->value(), "ok");
    }
    QString LastMailText()
    {
        QString text;
        server.With([&](TPlatformStandIn::Data &d) {
            text = TJSONObject::ParseObject(QString::fromUtf8(d.Mail.last()))->GetString("bodyText");
        });
        return text;
    }

    TPlatformStandIn server{Seeded()};
    TApiBaseUrlTestOverride url{server.BaseUrl()};
};

QString Code(const QString &mailText)
{
    return mailText.right(5);
}

} // namespace

TEST_F(PlatformStandIn, RegistrationActivationAndRecoveryGoThroughMailedCodes)
{
    const auto post = [&](const char *path, const QString &body) { return Call("POST", path, body); };
    EXPECT_EQ(post("Auth/MemberRegister", R"({"displayName":"Ada","email":"ada@x.org","password":"secret1","inviterGuid":"App:Vandrel"})"),
              R"({"status":true,"message":"Kayıt başarılı. E-postanıza gönderilen doğrulama kodunu girin."})");
    EXPECT_EQ(post("Auth/MemberRegister", R"({"displayName":"Ada","email":"ADA@x.org","password":"secret1"})"),
              R"({"status":false,"message":"Bu e-posta adresi zaten kayıtlı."})");
    // Not activated yet: the platform says so instead of handing out a token.
    EXPECT_EQ(post("Auth/Login", R"({"user":"ada@x.org","password":"secret1"})"),
              R"({"status":false,"message":"Hesabınız henüz doğrulanmadı. E-postanıza gönderilen kodu girin."})");
    EXPECT_EQ(post("Auth/ValMemActCode", R"({"email":"ada@x.org","activationCode":"00000x"})"),
              R"({"status":false,"message":"Doğrulama kodu hatalı."})");
    EXPECT_EQ(post("Auth/ValMemActCode", QString(R"({"email":"ada@x.org","activationCode":"%1"})").arg(Code(LastMailText()))),
              R"({"status":true,"message":"Hesabınız doğrulandı. Giriş yapabilirsiniz."})");
    SignIn("ada@x.org", "secret1");

    // Recovery: the mailed code sets a new password and ends the old sessions.
    EXPECT_TRUE(post("Auth/RecoverPassword", R"({"email":"ada@x.org"})").startsWith(R"({"status":true)"));
    const QString change = QString(R"({"email":"ada@x.org","confirmCode":"%1","newPassword":"%2","reNewPassword":"%3"})");
    EXPECT_EQ(post("Auth/ChangePassword", change.arg(Code(LastMailText()), "newpass", "other")),
              R"({"status":false,"message":"Şifreler eşleşmiyor."})");
    EXPECT_EQ(post("Auth/ChangePassword", change.arg(Code(LastMailText()), "newpass", "newpass")),
              R"({"status":true,"message":"Şifreniz güncellendi."})");
    EXPECT_TRUE(Call("GET", "Auth/GetAccountType").startsWith("error 401: "));
    EXPECT_EQ(post("Auth/Login", R"({"user":"ada@x.org","password":"secret1"})"),
              "error 401: " R"({"status":false,"message":"E-posta veya şifre hatalı."})");
    TAppSession::ClearSession();
    SignIn("ada@x.org", "newpass");

    // Passwords are kept only as salted hashes.
    server.With([](TPlatformStandIn::Data &d) {
        for (const auto &m : d.Members) {
            EXPECT_TRUE(m.PasswordHash.startsWith("pbkdf2-sha256$")) << m.Email.toStdString();
            EXPECT_FALSE(m.PasswordHash.contains("newpass"));
        }
    });
}

TEST_F(PlatformStandIn, AProjectsModulesUserDataAndAssetsReachOnlyItsMembers)
{
    const QString module = QString(R"({"firmGuid":"%1","projectGuid":"%2","moduleName":"%3","paramName":"","client":"ZODORADUDI"})");
    // Without a session the platform refuses; a project the member is not in names the project.
    EXPECT_EQ(Call("POST", "Params/MemberListOfFirmProjectParams", module.arg(kFirm, kHello, "PROJECT.SCRIPT")),
              "error 401: " R"({"status":false,"message":"Oturum geçersiz."})");
    SignIn("demo@vandrel.app", "demo1234");
    EXPECT_EQ(Call("POST", "Params/MemberListOfFirmProjectParams", module.arg(kDepotFirm, kDepot, "PROJECT.SCRIPT")),
              R"({"status":false,"message":"Project ID is invalid for this member."})");

    const auto rowsOf = [&](const QString &firm, const QString &project, const char *name) {
        const auto reply = TJSONObject::ParseObject(Call("POST", "Params/MemberListOfFirmProjectParams", module.arg(firm, project, name)));
        QStringList out;
        for (int i = 0; reply && i < reply->GetValue("data")->AsArray()->Count(); ++i) {
            const TJSONObject *row = reply->GetValue("data")->AsArray()->Items(i)->AsObject();
            const QString guid = row->GetString("Param_GUID");
            out << row->GetString("Param_Name").replace(guid + "_", "{guid}_") + " " + row->GetString("Value_Str");
        }
        return out;
    };
    const auto rows = [&](const char *name) { return rowsOf(kFirm, kHello, name); };
    const auto recent = [&] { return Call("POST", "Projects/Mobile/MemberProjects", R"({"param":""})").count(R"("Is_Recent":true)"); };
    EXPECT_EQ(recent(), 1);
    EXPECT_EQ(rows("PROJECT.SCRIPT"), QStringList({"MAIN "}));
    EXPECT_EQ(rows("PROJECT.SCRIPT.UNIT"), QStringList({"{guid}_MainForm.dfm MRFormDesign", "{guid}_MainForm MRFormCode"}));
    EXPECT_EQ(recent(), 2); // fetching the entry script is opening the project

    // Once joined, the depot's own module parameters are the member's to read.
    EXPECT_TRUE(Call("POST", "Params/JoinDeveloperProject", R"({"firmAndProjectCode":"KZYLJ-DEPOT","deviceInfo":"","deviceKey":""})")
                    .startsWith(R"({"status":true)"));
    EXPECT_EQ(rowsOf(kDepotFirm, kDepot, "PROJECT.DATA.REMOTESERVICE"), QStringList({"Stok REST"}));

    const QString userData = QString("Params/ProjectUserData?firmGuid=%1&projectGuid=%2&dataId=%3");
    EXPECT_EQ(Call("GET", userData.arg(kFirm, kHello, "USERGUID")),
              R"({"status":true,"message":"","data":[{"RESULT_DATA":"7c1e8a5e-6b79-4d72-be05-b15d6a7e8f01","Member_Profile":1,"Display_Name":"Deniz Demir"}]})");
    EXPECT_EQ(Call("GET", userData.arg(kFirm, kHello, "Settings")),
              R"({"status":true,"message":"","data":[{"Theme":"light","Language":"tr"}]})");
    EXPECT_EQ(Call("GET", userData.arg(kDepotFirm, kHello, "USERGUID")),
              R"({"status":false,"message":"Member ID is invalid for this project."})");

    const auto assets = TJSONObject::ParseObject(
        Call("POST", "Assets/GetAssets", QString(R"({"firmGuid":"%1","projectGuid":"%2"})").arg(kFirm, kHello)));
    ASSERT_TRUE(assets);
    const TJSONObject *asset = assets->GetValue("data")->AsArray()->Items(0)->AsObject();
    EXPECT_EQ(asset->GetString("Asset_FileName"), "welcome.txt");
    EXPECT_EQ(asset->GetString("Asset_FileType"), "text/plain");
    THTTPClient files;
    EXPECT_EQ(files.Get(asset->GetString("Asset_Physical_Path")).ContentAsString(), "Vandrel stand-in asset: a welcome text.\n");
}

TEST_F(PlatformStandIn, CloudDataNotificationsMailAndCrashReportsAreKept)
{
    SignIn("demo@vandrel.app", "demo1234");
    const QString ids = QString(R"("firmGuid":"%1","projectGuid":"%2")").arg(kFirm, kHello);
    const QString list = QString(R"({"FirmGuid":"%1","ProjectGuid":"%2","FilterGuid":"","FilterStr":"%3"})");

    const QString saved = Call("POST", "Tasks/insertupdate",
                               QString(R"([{"Task":"Say","FirmGuid":"%1","ProjectGuid":"%2","Rec_Deleted":0}])").arg(kFirm, kHello));
    const auto result = TJSONObject::ParseObject(saved);
    ASSERT_TRUE(result) << saved.toStdString();
    const QString guid = result->GetValue("data")->AsArray()->Items(0)->AsObject()->GetString("RESULT_GUID");
    EXPECT_FALSE(guid.isEmpty());
    EXPECT_EQ(Call("POST", "Tasks/listoff", list.arg(kFirm, kHello, "say")),
              QString(R"({"status":true,"message":"","data":[{"Task":"Say","FirmGuid":"%1","ProjectGuid":"%2","Rec_Deleted":0,"GUID":"%3"}]})")
                  .arg(kFirm, kHello, guid));
    EXPECT_EQ(Call("POST", "Template/ExecuteQuery", "{" + ids + R"(,"queryText":"select * from Tasks"})"),
              QString(R"({"status":true,"message":"","data":[[{"Task":"Say","FirmGuid":"%1","ProjectGuid":"%2","Rec_Deleted":0,"GUID":"%3"}]]})")
                  .arg(kFirm, kHello, guid));
    EXPECT_TRUE(Call("POST", "Template/ExecuteQuery", "{" + ids + R"(,"queryText":"drop table Tasks"})").startsWith(R"({"status":false)"));

    // A notification to the project reaches its one member, the sender himself.
    EXPECT_EQ(Call("POST", "Notification/SendToProject", "{" + ids + R"(,"title":"Selam","body":"Toplantı 10:00"})"),
              R"({"status":true,"message":"Bildirim gönderildi (1)."})");
    const QString got = Call("GET", QString("Notification/GetNotifications?firmGuid=%1&projectGuid=%2&filterGuid=&filter=toplant").arg(kFirm, kHello));
    EXPECT_TRUE(got.contains(R"("Title":"Selam","Body":"Toplantı 10:00")")) << got.toStdString();

    EXPECT_EQ(Call("POST", "Mail/SendNoReplay", "{" + ids + R"(,"recipients":"a@b.c","subject":"S","bodyText":"B"})"),
              R"({"status":true,"message":"E-posta gönderildi."})");
    EXPECT_EQ(Call("POST", "Diagnostics/CrashReport", R"({"reportId":"r1","message":"boom"})"),
              R"({"status":true,"message":"Hata raporu alındı."})");
    server.With([](TPlatformStandIn::Data &d) {
        EXPECT_EQ(d.CrashReports.size(), 1);
        EXPECT_TRUE(d.Mail.last().contains(R"("subject":"S")"));
    });
}

TEST_F(PlatformStandIn, TheGooglePageHandsCodesOnlyToALoopbackListener)
{
    const QString page = server.GoogleAuthorizationEndpoint()
                         + "?client_id=c&response_type=code&code_challenge=abc&code_challenge_method=S256&state=s1"
                           "&redirect_uri=";
    THTTPClient browser;
    browser.FollowRedirects = false;
    const struct {
        const char *redirect;
        int status;
    } cases[] = {
        {"http%3A%2F%2F127.0.0.1%3A49281%2F", 302},
        {"https%3A%2F%2Fevil.example%2F", 400},
        {"http%3A%2F%2Flocalhost%3A49281%2F", 400},
        {"http%3A%2F%2F127.0.0.1%2F", 400},
        {"http%3A%2F%2F127.0.0.1%3A49281%2F%3Fcode%3Dplanted", 400},
    };
    for (const auto &c : cases) {
        const IHTTPResponse r = browser.Get(page + c.redirect);
        EXPECT_EQ(r.StatusCode, c.status) << c.redirect;
    }
    int codes = 0;
    server.With([&](TPlatformStandIn::Data &d) { codes = d.GoogleCodes.size(); });
    EXPECT_EQ(codes, 1);
    const QUrl location(browser.Get(page + cases[0].redirect).HeaderValue("Location"));
    EXPECT_EQ(location.toString(QUrl::RemoveQuery), "http://127.0.0.1:49281/");
    EXPECT_EQ(QUrlQuery(location).queryItemValue("state"), "s1");
    EXPECT_TRUE(QUrlQuery(location).queryItemValue("code").startsWith("code-"));
}
