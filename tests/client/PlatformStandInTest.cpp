// The platform stand-in's data and routes, in-process, seeded from examples/platform: what the
// host and the shell will ask of the platform answers in the platform's shapes.

#include "ServiceTestFixture.h"

#include "System.JSON.h"
#include "uAuthService.h"

#include <QDir>
#include <QRegularExpression>
#include <QUrl>
#include <QUrlQuery>
#include <mutex>

namespace {

using Reply = TPlatformStandIn::Reply;

// Builds options filled with the example platform's accounts and projects. The path starts at the
// source folder compiled in as VD_TEST_SOURCE_DIR, so the tests do not depend on the working
// directory.
TPlatformStandIn::Options Seeded()
{
    TPlatformStandIn::Options o;
    o.Seed = TStandInData::LoadSeed(QStringLiteral(VD_TEST_SOURCE_DIR) + "/examples/platform");
    return o;
}

// What the stand-in printed of the mail it "sent".
struct MailLines {
    // Hold this while touching Lines: the MailLog callback appends under it and the mailed-code
    // test reads under it.
    std::mutex Lock;
    QStringList Lines;
};

// These four must match the GUIDs in the seed. The demo account belongs to kHello under kFirm from
// the start, and gets into kDepot under kDepotFirm only by joining with its code.
const QString kFirm = "0b7e4c1a-2d35-4f3e-9a61-7d1f2c3b4a01";
const QString kHello = "1c8f5d2b-3e46-4a4f-8b72-8e2a3d4c5b01";
const QString kDepotFirm = "0b7e4c1a-2d35-4f3e-9a61-7d1f2c3b4a02";
const QString kDepot = "1c8f5d2b-3e46-4a4f-8b72-8e2a3d4c5b05";

class PlatformStandIn : public testing::Test {
protected:
    void SetUp() override
    {
        // The session and the token trust are static and shared by the whole test run, so each
        // test resets them before its first request.
        TAppSession::ClearSession();
        TApiClient::TrustCurrentToken();
    }
    void TearDown() override
    {
        // Drain first, while the server member still exists to answer running requests. Clearing
        // the session before that would let a late result, such as a login, fill it again.
        DrainRequests();
        TAppSession::ClearSession();
    }

    // One request through the API client: the reply's JSON text, or "error <status>: <body>".
    QString Call(const char *verb, const QString &path, const QString &body = {})
    {
        // Shared with the callbacks instead of captured by reference: if the wait below times out,
        // Call returns while the request still holds them, and a late reply must not write to a
        // dead local.
        auto out = std::make_shared<std::optional<QString>>();
        const TApiSuccess ok = [out](TJSONValue *v) { *out = v ? v->ToString() : QString("nothing"); };
        const TApiError fail = [out](const QString &m, int s) {
            const auto parsed = TJSONValue::ParseJSONValue(m); // the body, with its escapes read
            *out = QString("error %1: %2").arg(s).arg(parsed ? parsed->ToString() : m);
        };
        // Any verb other than GET is sent as a POST, and a GET ignores the body argument.
        if (QByteArray(verb) == "GET")
            TApiClient::GetJson(path, ok, fail);
        else
            TApiClient::PostJsonText(path, body, ok, fail);
        // Results are delivered through the main thread's event queue, which WaitUntil keeps
        // running; a plain blocking wait would never see one. A time-out is recorded with EXPECT,
        // since ASSERT cannot be used in a function that returns a value, and the caller then gets
        // an empty string.
        EXPECT_TRUE(WaitUntil([out] { return out->has_value(); }));
        return out->value_or(QString());
    }
    // Signs in through the real login service, leaving a session that later calls to Call use. The
    // ASSERTs return only from this helper, so after a failed login the test itself carries on and
    // its later checks fail too.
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

    std::shared_ptr<MailLines> mailLog = std::make_shared<MailLines>();
    // The lambda is called on the spot, so the options, including the mail callback, are complete
    // before the server is constructed. The callback holds its own share of the log.
    TPlatformStandIn server{[log = mailLog] {
        TPlatformStandIn::Options o = Seeded();
        o.MailLog = [log](const QString &line) {
            std::lock_guard lock(log->Lock);
            log->Lines << line;
        };
        return o;
    }()};
    TApiBaseUrlTestOverride url{server.BaseUrl()};
};

// Takes the code from the end of a mail: a text ending in ": 40712" gives "40712". This relies on
// codes of five characters with nothing after them, not even a full stop.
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
    // The same address in other letter case counts as the same member, so the second registration
    // is refused.
    EXPECT_EQ(post("Auth/MemberRegister", R"({"displayName":"Ada","email":"ADA@x.org","password":"secret1"})"),
              R"({"status":false,"message":"Bu e-posta adresi zaten kayıtlı."})");
    // Not activated yet: the platform says so instead of handing out a token.
    EXPECT_EQ(post("Auth/Login", R"({"user":"ada@x.org","password":"secret1"})"),
              R"({"status":false,"message":"Hesabınız henüz doğrulanmadı. E-postanıza gönderilen kodu girin."})");
    // Six characters can never equal a five-character code, whereas a made-up five-digit one might
    // match by chance. The failed try does not spend the code, which is accepted next.
    EXPECT_EQ(post("Auth/ValMemActCode", R"({"email":"ada@x.org","activationCode":"00000x"})"),
              R"({"status":false,"message":"Doğrulama kodu hatalı."})");
    EXPECT_EQ(post("Auth/ValMemActCode", QString(R"({"email":"ada@x.org","activationCode":"%1"})").arg(Code(LastMailText()))),
              R"({"status":true,"message":"Hesabınız doğrulandı. Giriş yapabilirsiniz."})");
    // This session is kept through the password change on purpose: the 401 from GetAccountType
    // further down shows that the change ended it.
    SignIn("ada@x.org", "secret1");

    // Recovery: the mailed code sets a new password and ends the old sessions.
    EXPECT_TRUE(post("Auth/RecoverPassword", R"({"email":"ada@x.org"})").startsWith(R"({"status":true)"));
    const QString change = QString(R"({"email":"ada@x.org","confirmCode":"%1","newPassword":"%2","reNewPassword":"%3"})");
    EXPECT_EQ(post("Auth/ChangePassword", change.arg(Code(LastMailText()), "newpass", "other")),
              R"({"status":false,"message":"Şifreler eşleşmiyor."})");
    // No mail was sent since the mismatch above, so this is the same code again: passwords that
    // differ do not use it up.
    EXPECT_EQ(post("Auth/ChangePassword", change.arg(Code(LastMailText()), "newpass", "newpass")),
              R"({"status":true,"message":"Şifreniz güncellendi."})");
    EXPECT_TRUE(Call("GET", "Auth/GetAccountType").startsWith("error 401: "));
    // A wrong password is an HTTP 401, while the unverified account above got a normal reply with
    // status false. Callers have to handle both forms of refusal.
    EXPECT_EQ(post("Auth/Login", R"({"user":"ada@x.org","password":"secret1"})"),
              "error 401: " R"({"status":false,"message":"E-posta veya şifre hatalı."})");
    TAppSession::ClearSession();
    SignIn("ada@x.org", "newpass");

    // Passwords are kept only as salted hashes.
    server.With([](TPlatformStandIn::Data &d) {
        // The loop covers the seed's members as well as the one registered here, so accounts
        // loaded from the seed must be hashed too.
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

    // Turns a parameter list into "name value" strings. Names can start with the row's own GUID,
    // which is replaced by "{guid}" to keep the expectations readable: "<guid>_MainForm" with
    // value MRFormCode becomes "{guid}_MainForm MRFormCode". An empty value leaves a trailing
    // space, as in "MAIN ". A reply that does not parse gives an empty list.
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
    // Counts matches in the raw JSON text, so it relies on the reply being printed without spaces
    // around the colon.
    const auto recent = [&] { return Call("POST", "Projects/Mobile/MemberProjects", R"({"param":""})").count(R"("Is_Recent":true)"); };
    // Has to be read before the first successful fetch of PROJECT.SCRIPT, because that fetch
    // changes the count from 1 to 2.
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
    // The member belongs to kHello and has by now joined the depot too, so the refusal comes from
    // pairing the project with the wrong firm.
    EXPECT_EQ(Call("GET", userData.arg(kDepotFirm, kHello, "USERGUID")),
              R"({"status":false,"message":"Member ID is invalid for this project."})");

    const auto assets = TJSONObject::ParseObject(
        Call("POST", "Assets/GetAssets", QString(R"({"firmGuid":"%1","projectGuid":"%2"})").arg(kFirm, kHello)));
    ASSERT_TRUE(assets);
    // Points into the tree that assets holds, so it is valid only as long as assets is.
    const TJSONObject *asset = assets->GetValue("data")->AsArray()->Items(0)->AsObject();
    EXPECT_EQ(asset->GetString("Asset_FileName"), "welcome.txt");
    EXPECT_EQ(asset->GetString("Asset_FileType"), "text/plain");
    // A bare HTTP client without the session's token: the asset's path is a complete address that
    // can be fetched without signing in.
    THTTPClient files;
    EXPECT_EQ(files.Get(asset->GetString("Asset_Physical_Path")).ContentAsString(), "Vandrel stand-in asset: a welcome text.\n");
}

TEST_F(PlatformStandIn, CloudDataNotificationsMailAndCrashReportsAreKept)
{
    SignIn("demo@vandrel.app", "demo1234");
    // A fragment without braces, to be wrapped as "{" + ids + further fields + "}" by the calls
    // below.
    const QString ids = QString(R"("firmGuid":"%1","projectGuid":"%2")").arg(kFirm, kHello);
    const QString list = QString(R"({"FirmGuid":"%1","ProjectGuid":"%2","FilterGuid":"","FilterStr":"%3"})");

    // The posted row carries no GUID, so the platform creates one and returns it as RESULT_GUID.
    // The listings below show it added as the last field of the stored row.
    const QString saved = Call("POST", "Tasks/insertupdate",
                               QString(R"([{"Task":"Say","FirmGuid":"%1","ProjectGuid":"%2","Rec_Deleted":0}])").arg(kFirm, kHello));
    const auto result = TJSONObject::ParseObject(saved);
    ASSERT_TRUE(result) << saved.toStdString();
    const QString guid = result->GetValue("data")->AsArray()->Items(0)->AsObject()->GetString("RESULT_GUID");
    EXPECT_FALSE(guid.isEmpty());
    // The filter "say" finds the task "Say", so the search ignores letter case.
    EXPECT_EQ(Call("POST", "Tasks/listoff", list.arg(kFirm, kHello, "say")),
              QString(R"({"status":true,"message":"","data":[{"Task":"Say","FirmGuid":"%1","ProjectGuid":"%2","Rec_Deleted":0,"GUID":"%3"}]})")
                  .arg(kFirm, kHello, guid));
    // Here data is a list of result sets, each a list of rows, so the row sits one bracket deeper
    // than in the listoff reply.
    EXPECT_EQ(Call("POST", "Template/ExecuteQuery", "{" + ids + R"(,"queryText":"select * from Tasks"})"),
              QString(R"({"status":true,"message":"","data":[[{"Task":"Say","FirmGuid":"%1","ProjectGuid":"%2","Rec_Deleted":0,"GUID":"%3"}]]})")
                  .arg(kFirm, kHello, guid));
    // The refusal is a normal reply with status false. An HTTP error would have made Call put
    // "error" in front.
    EXPECT_TRUE(Call("POST", "Template/ExecuteQuery", "{" + ids + R"(,"queryText":"drop table Tasks"})").startsWith(R"({"status":false)"));

    // A notification to the project reaches its one member, the sender himself.
    EXPECT_EQ(Call("POST", "Notification/SendToProject", "{" + ids + R"(,"title":"Selam","body":"Toplantı 10:00"})"),
              R"({"status":true,"message":"Bildirim gönderildi (1)."})");
    // The filter "toplant" is a part of "Toplantı" in other letter case. Stopping before the
    // dotless ı also keeps the address plain ASCII.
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

TEST_F(PlatformStandIn, TheGooglePageSignsInOnlyTheAccountChosenOnItsForm)
{
    // Ends in an open redirect_uri, to which each case appends its address already
    // percent-encoded.
    const QString page = server.GoogleAuthorizationEndpoint()
                         + "?client_id=c&response_type=code&code_challenge=abc&code_challenge_method=S256&state=s1"
                           "&redirect_uri=";
    THTTPClient browser;
    // The chosen account is answered with a redirect to port 49281, where this test runs no
    // listener. The client must hand back the 302 itself so that its Location can be read.
    browser.FollowRedirects = false;
    const struct {
        const char *redirect;
        int status;
    } cases[] = {
        {"http%3A%2F%2F127.0.0.1%3A49281%2F", 200},
        {"https%3A%2F%2Fevil.example%2F", 400},
        {"http%3A%2F%2Flocalhost%3A49281%2F", 400},
        {"http%3A%2F%2F127.0.0.1%2F", 400},
        {"http%3A%2F%2F127.0.0.1%3A49281%2F%3Fcode%3Dplanted", 400},
    };
    for (const auto &c : cases) {
        const IHTTPResponse r = browser.Get(page + c.redirect);
        EXPECT_EQ(r.StatusCode, c.status) << c.redirect;
    }
    // The page is a choice among the seed's Google accounts; "login_hint" picks nobody.
    const QString loopback = cases[0].redirect;
    const IHTTPResponse hinted = browser.Get(page + loopback + "&login_hint=someone%40else.example");
    EXPECT_EQ(hinted.StatusCode, 200);
    // Status 200 without a Location means the hint did not skip the form and sign somebody in.
    EXPECT_TRUE(hinted.HeaderValue("Location").isEmpty());
    const QString form = hinted.ContentAsString();
    EXPECT_TRUE(form.contains(R"(value="demo@vandrel.app")")) << form.toStdString();
    EXPECT_FALSE(form.contains("someone@else.example"));
    // Starts at -1 so that the 0 expected below can only come from the server's data: showing the
    // page, even several times, issues no code.
    int codes = -1;
    server.With([&](TPlatformStandIn::Data &d) { codes = d.GoogleCodes.size(); });
    EXPECT_EQ(codes, 0);

    // The form carries a ticket that the answer must send back. captured(1) is empty when nothing
    // matches, which the ASSERT turns into a clear failure.
    const QString ticket = QRegularExpression(R"re(name="ticket" value="([^"]+)")re").match(form).captured(1);
    ASSERT_FALSE(ticket.isEmpty());
    const auto choose = [&](const QString &body) {
        return browser.Post(server.Origin() + "/o/oauth2/v2/auth/choose", body.toUtf8(),
                            {{"Content-Type", "application/x-www-form-urlencoded"}});
    };
    // The order of the rows matters. The third presents the real ticket with a wrong account and
    // thereby uses it up, so the fourth, correct in every field, can fail for that reason only.
    const struct {
        QString body;
        int status;
    } answers[] = {
        {"account=demo%40vandrel.app", 400},                               // no ticket
        {"ticket=choice-forged&account=demo%40vandrel.app", 400},          // a ticket the page never gave
        {"ticket=" + ticket + "&account=someone%40else.example", 400},     // an account it did not offer
        {"ticket=" + ticket + "&account=demo%40vandrel.app", 400},         // the ticket was spent above
    };
    for (const auto &a : answers)
        EXPECT_EQ(choose(a.body).StatusCode, a.status) << a.body.toStdString();

    // The first ticket is gone, so the page is fetched again for a new one.
    const QString fresh = QRegularExpression(R"re(name="ticket" value="([^"]+)")re")
                              .match(browser.Get(page + loopback).ContentAsString())
                              .captured(1);
    const IHTTPResponse chosen = choose("ticket=" + fresh + "&account=demo%40vandrel.app");
    ASSERT_EQ(chosen.StatusCode, 302);
    const QUrl location(chosen.HeaderValue("Location"));
    EXPECT_EQ(location.toString(QUrl::RemoveQuery), "http://127.0.0.1:49281/");
    // The state from the request comes back unchanged, which lets the application that asked match
    // the answer to its own request.
    EXPECT_EQ(QUrlQuery(location).queryItemValue("state"), "s1");
    EXPECT_TRUE(QUrlQuery(location).queryItemValue("code").startsWith("code-"));
    EXPECT_EQ(choose("ticket=" + fresh + "&account=demo%40vandrel.app").StatusCode, 400); // once
}

TEST_F(PlatformStandIn, MailedCodesRunOutAndExpire)
{
    const auto post = [&](const char *path, const QString &body) { return Call("POST", path, body); };
    ASSERT_TRUE(post("Auth/MemberRegister", R"({"displayName":"Ada","email":"ada@x.org","password":"secret1"})")
                    .startsWith(R"({"status":true)"));
    const QString activate = R"({"email":"ada@x.org","activationCode":"%1"})";
    const QString code = Code(LastMailText());
    // Picks a guess that is certain to be wrong: "11111" if the mailed code happens to be "00000",
    // otherwise "00000".
    const QString wrong = code == "00000" ? "11111" : "00000";
    // Four wrong tries get the ordinary message and leave the code alive. The fifth, below,
    // cancels it, after which the right code is answered like any wrong one.
    for (int i = 1; i <= 4; ++i)
        EXPECT_EQ(post("Auth/ValMemActCode", activate.arg(wrong)), R"({"status":false,"message":"Doğrulama kodu hatalı."})");
    EXPECT_EQ(post("Auth/ValMemActCode", activate.arg(wrong)),
              R"({"status":false,"message":"Çok fazla hatalı deneme yapıldı. Yeni bir kod isteyin."})");
    // The right code comes too late: the code is gone.
    EXPECT_EQ(post("Auth/ValMemActCode", activate.arg(code)), R"({"status":false,"message":"Doğrulama kodu hatalı."})");

    // A new code starts over, and expires.
    ASSERT_TRUE(post("Auth/ValMemResendActCode", R"({"email":"ada@x.org"})").startsWith(R"({"status":true)"));
    // Moves the expiry far into the past instead of waiting for it. FindMember has to find the
    // member here, which the asserted registration above ensures.
    server.With([](TPlatformStandIn::Data &d) { d.FindMember("ada@x.org")->ActivationExpiresMs = 1; });
    EXPECT_EQ(post("Auth/ValMemActCode", activate.arg(Code(LastMailText()))),
              R"({"status":false,"message":"Doğrulama kodunun süresi doldu. Yeni bir kod isteyin."})");
    // Another resend brings a fresh expiry along with the new code, so activation works again
    // after the edit above.
    ASSERT_TRUE(post("Auth/ValMemResendActCode", R"({"email":"ada@x.org"})").startsWith(R"({"status":true)"));
    EXPECT_EQ(post("Auth/ValMemActCode", activate.arg(Code(LastMailText()))),
              R"({"status":true,"message":"Hesabınız doğrulandı. Giriş yapabilirsiniz."})");

    // Recovery codes the same.
    ASSERT_TRUE(post("Auth/RecoverPassword", R"({"email":"ada@x.org"})").startsWith(R"({"status":true)"));
    const QString change = R"({"email":"ada@x.org","confirmCode":"%1","newPassword":"newpass","reNewPassword":"newpass"})";
    // Kept in a variable because it is needed twice more: as the right code that comes too late,
    // and as the ending of the last printed line.
    const QString recovery = Code(LastMailText());
    for (int i = 1; i <= 4; ++i)
        post("Auth/ChangePassword", change.arg(recovery == "00000" ? "11111" : "00000"));
    // The fifth wrong try in a row; the four in the loop are left unchecked because the activation
    // part above already covers their message.
    EXPECT_EQ(post("Auth/ChangePassword", change.arg(recovery == "00000" ? "11111" : "00000")),
              R"({"status":false,"message":"Çok fazla hatalı deneme yapıldı. Yeni bir kod isteyin."})");
    EXPECT_EQ(post("Auth/ChangePassword", change.arg(recovery)), R"({"status":false,"message":"Doğrulama kodu hatalı."})");

    // Every mailed code was printed for a person to read.
    std::lock_guard lock(mailLog->Lock);
    // One mail from the registration, two from the resends and one from the recovery.
    EXPECT_EQ(mailLog->Lines.size(), 4);
    EXPECT_TRUE(mailLog->Lines.last().startsWith("mail to ada@x.org: Vandrel şifre sıfırlama: "));
    EXPECT_TRUE(mailLog->Lines.last().endsWith(recovery));
}

TEST_F(PlatformStandIn, AUserExcludedFromANotificationIsExcludedWhateverTheLetterCase)
{
    SignIn("demo@vandrel.app", "demo1234");
    QString me;
    // The platform excludes by the user GUID held in the project membership, so it is looked up
    // there, by project and by the demo account's member GUID.
    server.With([&](TPlatformStandIn::Data &d) {
        for (const TStandInMembership &m : d.Memberships)
            if (m.ProjectGuid == kHello && m.MemberGuid == d.FindMember("demo@vandrel.app")->Guid)
                me = m.UserGuid;
    });
    ASSERT_FALSE(me.isEmpty());
    const QString ids = QString(R"("firmGuid":"%1","projectGuid":"%2")").arg(kFirm, kHello);
    // Whichever letter case the seed uses, one of the two spellings differs from it if the GUID
    // has letters. The demo user is the project's only member, so a working exclusion leaves
    // nobody to notify, and that is the message expected.
    for (const QString &excluded : {me.toUpper(), me.toLower()})
        EXPECT_EQ(Call("POST", "Notification/SendToProjectExcept",
                       "{" + ids + R"(,"title":"T","body":"B","excludedUserGuids":")" + excluded + R"("})"),
                  R"({"status":false,"message":"Bildirim gönderilecek kullanıcı bulunamadı."})");
}
