/*
 * Runs the account, member, project and project-join services against a local test server and
 * checks what the user would see and what stays stored. A test scripts a reply or adds a member,
 * calls a service with callbacks that fill a shared outcome, waits for one of them, then compares
 * the outcome with the bodies the server received and with the session. The session, its
 * trusted-token mark and the notice handler are static state, so tests that need a token set it
 * first, and loops set up or clear the session between rounds.
 */
#include "ServiceTestFixture.h"

#include "System.IniFiles.h"
#include "System.JSON.h"
#include "uAuthService.h"
#include "uMemberService.h"
#include "Vd.ApiReply.h"
#include "Vd.ProjectJoinService.h"
#include "Vd.ProjectService.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <memory>

namespace {

using Reply = TPlatformStandIn::Reply;

// One operation's outcome as the callbacks reported it.
struct Outcome {
    // Set by the success and the error callback alike, so a wait ends on failure too. It is not
    // reset, which is why a new operation needs a new outcome.
    bool Done = false;
    bool Ok = false;
    // The text handed to whichever callback ran: a token, a message or an error. An error may
    // carry an empty text.
    QString Text;
};

// Makes the callbacks for one operation, all writing to the same outcome. Use a new object for
// another call: with an old one Wait() would see Done from the call before and pass at once.
struct Callbacks {
    // Shared with the lambdas, which hold their own copy of the pointer, so a reply that arrives
    // after the test has left its scope still writes to a living object.
    std::shared_ptr<Outcome> Result = std::make_shared<Outcome>();
    TAuthSuccess Success()
    {
        return [r = Result](const QString &t) { *r = {true, true, t}; };
    }
    std::function<void(const QString &)> Message()
    {
        return [r = Result](const QString &t) { *r = {true, true, t}; };
    }
    // Marks the operation as done but not ok, so a test has to check Ok as well as Wait().
    std::function<void(const QString &)> Error()
    {
        return [r = Result](const QString &t) { *r = {true, false, t}; };
    }
    // True once either callback has run, whatever the result; it says nothing about success.
    bool Wait() { return WaitUntil([r = Result] { return r->Done; }); }
};

class AccountServices : public ServiceTest {
protected:
    void SetUp() override
    {
        ServiceTest::SetUp();
        // The handler is static and captures this fixture, so it must not outlive the test;
        // TearDown() takes it away again.
        TAuthService::SetNoticeHandler([this](const QString &text) { notices << text; });
    }
    void TearDown() override
    {
        ServiceTest::TearDown();
        // Without this the static handler would keep a pointer to a destroyed fixture, and a
        // notice raised in a later test would append to a list that is gone.
        TAuthService::SetNoticeHandler(nullptr);
    }
    // Goes through all requests and overwrites the body on each match, so the latest one wins:
    // after two registrations it gives the second. Paths are compared without regard to case, and
    // the result is empty when none matches.
    QByteArray LastBody(const QString &path) const
    {
        QByteArray body;
        for (const auto &r : server.Requests())
            if (SameText(r.Path, path))
                body = r.Body;
        return body;
    }
    QStringList notices;

    // The member's project list as the service reads the reply given for it.
    QList<TMemberProject> ProjectsFor(const QByteArray &reply)
    {
        // A token is set and marked as trusted, so the list request goes out without a session
        // check ahead of it.
        TAppSession::SetSessionToken("t");
        TApiClient::TrustCurrentToken();
        server.Script("POST", "Projects/Mobile/MemberProjects", Reply{200, reply});
        QList<TMemberProject> list;
        Callbacks cb;
        TProjectService::GetMemberProjects(
            [&, r = cb.Result](const QList<TMemberProject> &l) {
                // Written through a reference to the local list, so the callback has to run before
                // this method returns; the wait below sees to that.
                list = l;
                *r = {true, true, {}};
            },
            cb.Error());
        // EXPECT and not ASSERT: the ASSERT macros leave with a plain return, which does not
        // compile in a method that returns a value. After an error reply the list comes back
        // empty.
        EXPECT_TRUE(cb.Wait());
        EXPECT_TRUE(cb.Result->Ok) << qPrintable(cb.Result->Text);
        return list;
    }
};

// Builds a token of three parts joined by dots, with the given payload in the middle. The last
// part is a fixed text and no real signature, so the result suits only code that reads the payload
// without verifying it.
QString JwtWithPayload(const QByteArray &payload)
{
    // The form JWTs use: the URL alphabet, with - and _ for + and /, and no = padding at the end.
    const auto b64 = [](const QByteArray &b) {
        return QString::fromLatin1(b.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
    };
    return b64(R"({"alg":"none"})") + "." + b64(payload) + ".sig";
}

} // namespace

TEST_F(AccountServices, LoginStoresTheTokenAndChecksTheAccountTypeWithoutASessionCheck)
{
    server.AddMemberWithToken("a@b.c", "pw");
    // Needed for the session file checked below: a session that is not to be remembered is not
    // expected on disk.
    TAppSession::SetRemember(true);
    Callbacks cb;
    // The spaces around the address are deliberate: the request carries them as typed, while the
    // stored e-mail is trimmed.
    TAuthService::Login(" a@b.c ", "pw", cb.Success(), cb.Error(), "0", "0");
    ASSERT_TRUE(cb.Wait());
    ASSERT_TRUE(cb.Result->Ok) << cb.Result->Text.toStdString();
    EXPECT_EQ(cb.Result->Text, TAppSession::Token());
    EXPECT_TRUE(cb.Result->Text.startsWith("tok-"));
    EXPECT_EQ(TAppSession::Email(), "a@b.c");
    EXPECT_TRUE(QFile::exists(TAppSession::SessionFilePath()));
    EXPECT_EQ(server.CountRequests("Auth/GetAccountType"), 1);
    EXPECT_EQ(server.CountRequests("Auth/SessionKontrol"), 0); // the fresh token is trusted
    // Compared as exact text, so the order of the keys and the absence of spaces count as well as
    // the values.
    EXPECT_EQ(LastBody("Auth/Login"),
              R"({"user":" a@b.c ","password":"pw","browser":"App","longitude":"0","latitude":"0"})");
    EXPECT_EQ(server.Requests().first().Authorization, ""); // a public path
}

// The account type is compared without regard to case, and an empty type is refused just like a
// developer account. A refused login leaves neither token nor session file, although the password
// was right.
TEST_F(AccountServices, OnlyAnAppUserAccountMayStay)
{
    const struct {
        const char *type;
        bool accepted;
    } cases[] = {{"appuser", true}, {"AppUser", true}, {"Developer", false}, {"", false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.type);
        // An accepted round leaves a token and a file behind, which would hide a refused round
        // that wrongly kept its own.
        TAppSession::ClearSession();
        notices.clear();
        server.With([&](TPlatformStandIn::Data &d) {
            d.Members.clear();
            d.Tokens.clear();
        });
        server.AddMemberWithToken("a@b.c", "pw");
        // The lists were emptied above, so the last member is the one just added.
        server.With([&](TPlatformStandIn::Data &d) { d.Members.last().AccountType = c.type; });
        TAppSession::SetRemember(true);
        Callbacks cb;
        TAuthService::Login("a@b.c", "pw", cb.Success(), cb.Error());
        ASSERT_TRUE(cb.Wait());
        EXPECT_EQ(cb.Result->Ok, c.accepted);
        EXPECT_EQ(TAppSession::HasToken(), c.accepted);
        EXPECT_EQ(QFile::exists(TAppSession::SessionFilePath()), c.accepted);
        if (!c.accepted) {
            EXPECT_EQ(cb.Result->Text, ""); // the notice said it already
            // The notices are cleared at the start of the round, so equality with a list of one
            // also proves that the notice is shown once.
            EXPECT_EQ(notices, QStringList({"Lütfen kullanıcı hesabı ile giriş yapın. Bu bir developer hesabıdır."}));
        }
    }
}

// A message in the reply wins over the built-in text, both with status 401 and with a 200 whose
// status is false. A 200 is still a failure when it brings no token, as with the empty data list,
// or when the body is not an object at all.
TEST_F(AccountServices, LoginFailures)
{
    const struct {
        int status;
        const char *body;
        const char *text;
    } cases[] = {
        {401, R"({"status":false})", "E-posta veya şifre hatalı."},
        {401, R"({"message":"Hesap kilitli"})", "Hesap kilitli"},
        {500, "oops", "İşlem sırasında bir hata oluştu."},
        {200, R"({"status":true,"data":[]})", "Giriş başarısız."},
        {200, R"({"status":false,"message":"Önce e-postanı doğrula"})", "Önce e-postanı doğrula"},
        {200, "[]", "Giriş başarısız."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.body);
        // No member exists in this test; the scripted reply alone decides the outcome, and the
        // next round's reply takes its place.
        server.Script("POST", "Auth/Login", Reply{c.status, c.body});
        Callbacks cb;
        TAuthService::Login("a@b.c", "bad", cb.Success(), cb.Error());
        ASSERT_TRUE(cb.Wait());
        EXPECT_FALSE(cb.Result->Ok);
        EXPECT_EQ(cb.Result->Text, QString::fromUtf8(c.text));
        EXPECT_FALSE(TAppSession::HasToken());
    }
}

// Being refused (401, 403, or a 200 with status false) ends the session, while a server that is
// merely unavailable (503) must not sign the member out. Messages are trimmed before they are
// shown: " Kapalı " becomes "Kapalı".
TEST_F(AccountServices, EnsureAppUserClearsTheSessionOnlyWhenRefused)
{
    const struct {
        int status;
        const char *body;
        bool kept;
        const char *text;
    } cases[] = {
        {503, "down", true, "İşlem sırasında bir hata oluştu."},
        {401, "{}", false, "Oturum geçersiz."},
        {403, R"({"message":"Yasak"})", false, "Yasak"},
        {200, R"({"status":false,"message":" Kapalı "})", false, "Kapalı"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.body);
        // Set up anew in each round, because a refusal in the round before has removed both the
        // token and the file.
        TAppSession::SetRemember(true);
        TAppSession::SetSessionToken("t");
        TApiClient::TrustCurrentToken();
        server.Script("GET", "Auth/GetAccountType", Reply{c.status, c.body});
        Callbacks cb;
        TAuthService::EnsureAppUser([r = cb.Result] { *r = {true, true, {}}; }, cb.Error());
        ASSERT_TRUE(cb.Wait());
        EXPECT_EQ(cb.Result->Text, QString::fromUtf8(c.text));
        EXPECT_EQ(TAppSession::HasToken(), c.kept);
        EXPECT_EQ(QFile::exists(TAppSession::SessionFilePath()), c.kept);
    }
    // No answer at all keeps the remembered session too.
    TAppSession::SetRemember(true);
    TAppSession::SetSessionToken("t");
    // Nothing listens on this port, so the connection itself fails and there is no status to judge
    // by, unlike the 503 above.
    TApiBaseUrlTestOverride closed{QStringLiteral("http://127.0.0.1:%1/services").arg(TPlatformStandIn::ClosedPort())};
    Callbacks cb;
    TAuthService::EnsureAppUser(nullptr, cb.Error());
    ASSERT_TRUE(cb.Wait());
    EXPECT_EQ(cb.Result->Text, "Sunucuya bağlanılamadı. Bağlantınızı kontrol edin.");
    EXPECT_TRUE(TAppSession::HasToken());
}

// The login request itself succeeds in both cases; what fails comes after it, in the type check or
// in saving. The new token must then be dropped, in contrast to a 503 for a session that was
// already there, which is kept.
TEST_F(AccountServices, AFreshSignInThatCannotBeCompletedKeepsNothing)
{
    server.AddMemberWithToken("a@b.c", "pw");
    const struct {
        const char *name;
        int accountTypeStatus; // 0: the built-in route
        bool folderInPlaceOfTheFile;
        const char *text;
    } cases[] = {
        // The account type could not be confirmed: the unchecked token does not stay.
        {"no answer to the type check", 503, false, "İşlem sırasında bir hata oluştu."},
        {"the file cannot be written", 0, true, "Oturum bilgileri kaydedilemedi. Lütfen tekrar deneyin."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.accountTypeStatus)
            server.Script("GET", "Auth/GetAccountType", Reply{c.accountTypeStatus, "down"});
        // A folder standing at the file's path makes it impossible to open that path for writing,
        // so saving fails without any change to permissions.
        if (c.folderInPlaceOfTheFile)
            QDir().mkpath(TAppSession::SessionFilePath());
        TAppSession::SetRemember(true);
        Callbacks cb;
        TAuthService::Login("a@b.c", "pw", cb.Success(), cb.Error());
        ASSERT_TRUE(cb.Wait());
        EXPECT_FALSE(cb.Result->Ok);
        EXPECT_EQ(cb.Result->Text, QString::fromUtf8(c.text));
        EXPECT_FALSE(TAppSession::HasToken());
        // Asks for a file and not for mere existence, since in the second case the folder is still
        // there.
        EXPECT_FALSE(QFileInfo(TAppSession::SessionFilePath()).isFile());
        // Brings back the built-in route, so the second case passes the type check and gets as far
        // as saving.
        server.Unscript("GET", "Auth/GetAccountType");
        // Does nothing when there is no folder; otherwise it clears the path for whatever uses it
        // next.
        QDir().rmdir(TAppSession::SessionFilePath());
    }
}

// The two sign-ins read their replies differently. Apple accepts success:true with a jwtToken at
// the top level even when status is false; Google refuses the same reply. For Apple a text inside
// the first data record comes before message, and it means failure even with status true, as
// "Reddedildi" shows.
TEST_F(AccountServices, SocialSignInReplies)
{
    // The tokens in the replies below are made up and belong to no member of the server, so the
    // type check needs a scripted answer.
    server.Script("GET", "Auth/GetAccountType", Reply{200, R"({"status":true,"data":{"AccountTypeName":"AppUser"}})"});
    const struct {
        bool apple;
        const char *reply;
        bool ok;
        const char *text;
    } cases[] = {
        {false, R"({"status":true,"data":{"token":" g-tok "}})", true, "g-tok"},
        {true, R"({"status":false,"success":true,"jwtToken":"a-tok"})", true, "a-tok"},
        {false, R"({"status":false,"success":true,"jwtToken":"a-tok"})", false, "Google ile giriş başarısız."},
        {true, R"({"status":false,"data":[{"resulT_TEXT":"Hesap yok"}],"message":"m"})", false, "Hesap yok"},
        {true, R"({"status":true,"data":[{"result":"Reddedildi"}],"message":"m"})", false, "Reddedildi"},
        {false, R"({"status":false,"message":"m"})", false, "m"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.reply);
        TAppSession::ClearSession();
        server.Script("POST", c.apple ? "Auth/AppleLogin" : "Auth/GoogleLogin", Reply{200, c.reply});
        Callbacks cb;
        if (c.apple)
            TAuthService::AppleLogin("id", "x@y.z", "", "", "", cb.Success(), cb.Error());
        else
            TAuthService::GoogleLogin("id", "x@y.z", cb.Success(), cb.Error());
        ASSERT_TRUE(cb.Wait());
        EXPECT_EQ(cb.Result->Ok, c.ok);
        EXPECT_EQ(cb.Result->Text, QString::fromUtf8(c.text));
    }
}

TEST_F(AccountServices, AppleBodyAndTheEmailOfTheIdentityToken)
{
    // Here data is a list and the key starts with a small letter, while the social sign-in test
    // sends an object and AccountTypeName; both forms have to be understood.
    server.Script("GET", "Auth/GetAccountType", Reply{200, R"({"status":true,"data":[{"accountTypeName":"AppUser"}]})"});
    server.Script("POST", "Auth/AppleLogin", Reply{200, R"({"status":true,"data":[{"jwtToken":"t"}]})"});
    // The address has spaces inside the token, and the call below passes no e-mail, so the stored
    // one can only come from this payload, trimmed.
    const QString idToken = JwtWithPayload(R"({"email":" ayse@example.com ","sub":"1"})");
    Callbacks cb;
    TAuthService::AppleLogin(" " + idToken + " ", "", " Ayşe Y ", "", "Y", cb.Success(), cb.Error());
    ASSERT_TRUE(cb.Wait());
    EXPECT_TRUE(cb.Result->Ok);
    EXPECT_EQ(TAppSession::Email(), "ayse@example.com");
    EXPECT_EQ(LastBody("Auth/AppleLogin"),
              QString(R"({"idToken":")" + idToken
                      + R"(","displayName":"Ay\u015Fe Y","firstName":null,"lastName":"Y","inviterGuid":"App:Vandrel"})")
                  .toUtf8());

    // A text without a second part, or with one that is not valid Base64, gives an empty address
    // and no error.
    EXPECT_EQ(TAuthService::ReadJwtEmail("onlyonepart"), "");
    EXPECT_EQ(TAuthService::ReadJwtEmail("a.!!!.c"), "");

    // No identity token: no request at all.
    const int before = server.Requests().size();
    // A token of blanks is refused inside the call: the error callback has run by the time it
    // returns, so Done is checked without a wait.
    Callbacks empty;
    TAuthService::GoogleLogin("  ", "", empty.Success(), empty.Error());
    EXPECT_TRUE(empty.Result->Done);
    EXPECT_EQ(empty.Result->Text, "Google kimlik belirteci alınamadı.");
    EXPECT_EQ(server.Requests().size(), before);
}

// Five operations share one pattern: the reply's message is shown if there is one, otherwise a
// text that depends on the operation and the status. A success without a message gives an empty
// text, a refused code its own sentence, and a bare 401 the general one.
TEST_F(AccountServices, StatusMessageOperations)
{
    server.Script("POST", "Auth/MemberRegister", Reply{200, R"({"status":true,"message":"Kod gönderildi"})"});
    server.Script("POST", "Auth/ValMemResendActCode", Reply{200, R"({"status":true})"});
    server.Script("POST", "Auth/ValMemActCode", Reply{200, R"({"status":false})"});
    server.Script("POST", "Auth/RecoverPassword", Reply{401, "{}"});
    server.Script("POST", "Auth/ChangePassword", Reply{200, R"({"status":false,"message":"Kod eski"})"});
    const struct {
        std::function<void(Callbacks &)> call;
        bool ok;
        const char *text;
    } cases[] = {
        {[](Callbacks &c) { TAuthService::Register("Ali", "a@b.c", "pw", c.Message(), c.Error(), "  R42 "); }, true,
         "Kod gönderildi"},
        {[](Callbacks &c) { TAuthService::ResendActivationCode("a@b.c", c.Message(), c.Error()); }, true, ""},
        {[](Callbacks &c) { TAuthService::VerifyActivationCode("a@b.c", "1", c.Message(), c.Error()); }, false,
         "Doğrulama kodu hatalı. Lütfen tekrar deneyin."},
        {[](Callbacks &c) { TAuthService::RecoverPassword("a@b.c", c.Message(), c.Error()); }, false, "Yetkisiz istek."},
        {[](Callbacks &c) { TAuthService::ChangePassword("a@b.c", "1", "n", "n", c.Message(), c.Error()); }, false,
         "Kod eski"},
    };
    for (const auto &c : cases) {
        Callbacks cb;
        c.call(cb);
        ASSERT_TRUE(cb.Wait());
        EXPECT_EQ(cb.Result->Ok, c.ok) << c.text;
        EXPECT_EQ(cb.Result->Text, QString::fromUtf8(c.text));
    }
    // The referral code is trimmed and appended to the inviter after a semicolon: "  R42 " becomes
    // ";RefCode:R42".
    EXPECT_EQ(LastBody("Auth/MemberRegister"),
              R"({"displayName":"Ali","email":"a@b.c","password":"pw","inviterGuid":"App:Vandrel;RefCode:R42"})");
    // Without a referral code the inviter must end after the name, with no empty RefCode part.
    Callbacks noRef;
    TAuthService::Register("Ali", "a@b.c", "pw", noRef.Message(), noRef.Error());
    ASSERT_TRUE(noRef.Wait());
    EXPECT_TRUE(LastBody("Auth/MemberRegister").endsWith(R"("inviterGuid":"App:Vandrel"})"));
}

// Status false still counts as success here, and the reply's message goes to the message callback.
// The new token is trimmed before it replaces the old one: " new " becomes "new".
TEST_F(AccountServices, CheckSessionStoresANewTokenWhateverTheStatus)
{
    TAppSession::SetSessionToken("old");
    server.Script("GET", "Auth/SessionKontrol", Reply{200, R"({"status":false,"message":"x","newJwtToken":" new "})"});
    Callbacks cb;
    TAuthService::CheckSession(cb.Message(), cb.Error());
    ASSERT_TRUE(cb.Wait());
    EXPECT_TRUE(cb.Result->Ok);
    EXPECT_EQ(cb.Result->Text, "x");
    EXPECT_EQ(TAppSession::Token(), "new");
    EXPECT_EQ(server.CountRequests("Auth/SessionKontrol"), 1); // the check is not checked first
}

TEST_F(AccountServices, MemberProfileStoresTheSessionGuid)
{
    TAppSession::SetSessionToken("t");
    TApiClient::TrustCurrentToken();
    server.Script("GET", "Auth/GetMemberProfile",
                  Reply{200, R"({"status":true,"data":[{"sessionGuid":"sg","displayName":"Ali","memberPoint":" 12 "}]})"});
    TMemberProfile profile;
    Callbacks cb;
    TMemberService::GetProfile(
        [&, r = cb.Result](const TMemberProfile &p) {
            profile = p;
            *r = {true, true, {}};
        },
        cb.Error());
    ASSERT_TRUE(cb.Wait());
    EXPECT_EQ(profile.SessionGuid, "sg");
    EXPECT_EQ(profile.DisplayName, "Ali");
    EXPECT_EQ(profile.MemberPoint, "12");
    EXPECT_EQ(TAppSession::Guid(), "sg");

    // A GUID that would break the remembered session's file into a second token and a section
    // of its own is not kept; the member's e-mail stays in its own key.
    TAppSession::SetRemember(true);
    TAppSession::SetSessionEmail("ayse@example.com");
    // The raw string keeps \r\n as JSON escapes; they turn into real line breaks only when the
    // reply is parsed, which is what would split the file.
    server.Script("GET", "Auth/GetMemberProfile",
                  Reply{200, R"({"status":true,"data":[{"sessionGuid":"sg2\r\nToken=planted\r\n[Evil]\r\nEmail=x"}]})"});
    Callbacks hostile;
    TMemberService::GetProfile([r = hostile.Result](const TMemberProfile &) { *r = {true, true, {}}; }, hostile.Error());
    ASSERT_TRUE(hostile.Wait());
    // Empty and not "sg": the rejected value also displaces the GUID stored before it.
    EXPECT_EQ(TAppSession::Guid(), "");
    TAppSession::SetSessionToken("t"); // the next save reads the file back first
    {
        const TMemIniFile ini(TAppSession::SessionFilePath());
        // A single section shows that "[Evil]" did not become one.
        EXPECT_EQ(ini.ReadSections(), QStringList({"Session"}));
        EXPECT_EQ(ini.ReadString("Session", "Token", ""), "t");
        EXPECT_EQ(ini.ReadString("Session", "Email", ""), "ayse@example.com");
    }
    TAppSession::SetRemember(false);
    // Puts a known GUID back, so the last part can show that a reply without a profile leaves it
    // alone.
    TAppSession::SetSessionGuid("sg");

    server.Script("GET", "Auth/GetMemberProfile", Reply{200, R"({"status":true,"data":[]})"});
    Callbacks empty;
    TMemberService::GetProfile(nullptr, empty.Error());
    ASSERT_TRUE(empty.Wait());
    EXPECT_EQ(empty.Result->Text, "Profil bilgileri alınamadı.");
    EXPECT_EQ(TAppSession::Guid(), "sg");
}

// With a 500 the reply's own message is ignored in favour of a fixed text, whereas a 200 with
// status false shows its message.
TEST_F(AccountServices, DeleteAccountTexts)
{
    TAppSession::SetSessionToken("t");
    TApiClient::TrustCurrentToken();
    const struct {
        int status;
        const char *body;
        bool ok;
        const char *text;
    } cases[] = {
        {200, R"({"status":true})", true, "Hesabınız kalıcı olarak silindi."},
        {500, R"({"message":"ignored"})", false, "Hesap silinemedi. Lütfen daha sonra tekrar deneyin."},
        {200, R"({"status":false,"message":"Bekleyen ödeme"})", false, "Bekleyen ödeme"},
    };
    for (const auto &c : cases) {
        server.Script("DELETE", "Profile", Reply{c.status, c.body});
        Callbacks cb;
        TMemberService::DeleteAccount(cb.Message(), cb.Error());
        ASSERT_TRUE(cb.Wait());
        EXPECT_EQ(cb.Result->Ok, c.ok);
        EXPECT_EQ(cb.Result->Text, QString::fromUtf8(c.text));
    }
}

// Covers the fallbacks for a single record. A blank name gives way to the title, an icon link and
// a user id are read when present, and a date that cannot be read becomes 0.
TEST_F(AccountServices, ProjectListRecords)
{
    const QList<TMemberProject> list = ProjectsFor(R"({"status":true,"data":[
        {"Firm_GUID":"f1","Project_GUID":"p1","Project_Name":"  ","Project_Title":"Başlık","RESULT_DATA":"",
         "User_GUID":"u","Member_Profile":3,"Is_Favorite":true,"Last_Access_Date":"2026-03-01T10:30:00"},
        7, "x", null, [], true,
        {"Project_GUID":"p2","Project_Name":"İkinci","ProjectIconLink":"icon","Member_GUID":"m","Last_Access_Date":"not a date"}]})");
    ASSERT_EQ(list.size(), 2) << "what is not an object is no project";
    EXPECT_EQ(list[0].ProjectName, "Başlık");
    // RESULT_DATA is looked at before User_GUID, so its empty text hides the "u" that follows. The
    // second record has neither key and falls through to Member_GUID.
    EXPECT_EQ(list[0].UserGuid, ""); // present but empty ends the search
    EXPECT_EQ(list[0].MemberProfile, 3);
    EXPECT_TRUE(list[0].Favorite);
    EXPECT_EQ(list[0].LastAccess, EncodeDateTime(2026, 3, 1, 10, 30, 0, 0));
    EXPECT_EQ(list[1].ProjectName, "İkinci");
    EXPECT_EQ(list[1].ProjectIconLink, "icon");
    EXPECT_EQ(list[1].UserGuid, "m");
    EXPECT_EQ(list[1].LastAccess, 0);
    EXPECT_EQ(server.Requests().last().Body, R"({"param":""})");

    // A date with a zone designator is converted to local time.
    auto row = TJSONObject::ParseObject(R"({"Last_Access_Date":"2026-03-01T10:30:00Z"})");
    // The expected value goes through the same conversion to local time, so the check holds in
    // whatever time zone the tests run.
    const QDateTime utc(QDate(2026, 3, 1), QTime(10, 30), Qt::UTC);
    EXPECT_EQ(TProjectService::ReadMemberProject(*row).LastAccess, QDateTimeToDateTime(utc.toLocalTime()));
}

// A hostile list: elements that name no project, a name of 10 MB, and names that cannot be read
// whole. Every project that can be shown is, its texts cut to what a person is shown and what
// cannot be read replaced by U+FFFD; nothing else of the list is lost.
TEST_F(AccountServices, ProjectListKeepsEveryProjectItCanShow)
{
    const QByteArray huge(10 * 1024 * 1024, 'a');
    const QByteArray body = R"({"status":true,"data":[{},
        {"Project_GUID":null,"Project_Name":"null"},{"Project_GUID":true,"Project_Name":"true"},
        {"Project_GUID":{},"Project_Name":"object"},{"Project_GUID":[],"Project_Name":"array"},
        {"Project_GUID":"","Project_Name":"empty"},{"Project_GUID":"  ","Project_Name":"blank"},
        {"Project_GUID":7,"Project_Name":"number"},{"Project_Name":"none"},
        {"Project_GUID":"p1","Project_Name":")" + huge + R"(","Firm_Activation_Code":")" + QByteArray(500, 'K') + R"("},
        {"Project_GUID":"p2","Project_Name":"Ad\ud800 yarım"},
        {"Project_GUID":"p3","Project_Name":"Bozuk )" + QByteArray("\xFF") + R"( bayt"},
        {"Project_GUID":"p4","Project_Name":"\udc00 düşük, \ud83d\ude00 tam, yol \\ud800"}]})";
    const QList<TMemberProject> list = ProjectsFor(body);
    // The number 7 is not taken as an id either, so four of the thirteen elements remain.
    ASSERT_EQ(list.size(), 4) << "an element without a project id is no project";
    QStringList ids;
    for (const TMemberProject &p : list)
        ids << p.ProjectGuid;
    EXPECT_EQ(ids, QStringList({"p1", "p2", "p3", "p4"}));
    // The limit is 400 UTF-16 units with the ellipsis included, so 399 letters are kept. The
    // 500-letter code below is cut in the same way.
    EXPECT_EQ(list[0].ProjectName, QString(399, 'a') + QChar(0x2026));
    EXPECT_EQ(list[0].FirmActivationCode, QString(399, 'K') + QChar(0x2026));
    EXPECT_EQ(list[1].ProjectName, QStringLiteral("Ad\uFFFD yarım"));
    EXPECT_EQ(list[2].ProjectName, QStringLiteral("Bozuk \uFFFD bayt"));
    EXPECT_EQ(list[3].ProjectName, QStringLiteral("\uFFFD düşük, \U0001F600 tam, yol \\ud800"));
}

// A text cut for a person never ends in half a surrogate pair.
TEST(ApiReply, ShownTextKeepsPairsWhole)
{
    // One emoji takes two UTF-16 units, which is what the lengths below count.
    const QString emoji = QStringLiteral("\U0001F600");
    // 398 + 2 + 2 = 402 is too long, and cutting at 399 would split the first emoji, so the whole
    // pair goes.
    EXPECT_EQ(TApiReply::ShownText(QString(398, 'a') + emoji + emoji, false), QString(398, 'a') + QChar(0x2026));
    // 397 + 2 + 2 = 401 is too long, but the first emoji ends exactly at 399 and stays.
    EXPECT_EQ(TApiReply::ShownText(QString(397, 'a') + emoji + emoji, false), QString(397, 'a') + emoji + QChar(0x2026));
    // 398 + 2 = 400 just fits, so nothing is cut and no ellipsis is added.
    EXPECT_EQ(TApiReply::ShownText(QString(398, 'a') + emoji, false), QString(398, 'a') + emoji);
}

TEST_F(AccountServices, FavouritesJoinAndLeave)
{
    TAppSession::SetSessionToken("t");
    // With a trusted token no session check should mix with the requests, so last() below is the
    // operation's own.
    TApiClient::TrustCurrentToken();
    server.Script("POST", "Projects/ToggleFavorite", Reply{200, R"({"status":true})"});
    server.Script("POST", "Params/JoinDeveloperProject", Reply{200, R"({"status":false})"});
    server.Script("POST", "Params/RemoveSelfFromProject", Reply{200, R"({"status":true})"});
    Callbacks fav;
    TProjectService::ToggleFavorite("p1", true, [r = fav.Result] { *r = {true, true, {}}; }, fav.Error());
    ASSERT_TRUE(fav.Wait());
    EXPECT_TRUE(fav.Result->Ok);
    EXPECT_EQ(server.Requests().last().Body, R"({"projectGuid":"p1","isFavorite":true})");

    Callbacks join;
    TProjectJoinService::JoinProject("F-P", "info", "key", join.Message(), join.Error());
    ASSERT_TRUE(join.Wait());
    // The reply has status false and no message, so the text is the service's own.
    EXPECT_EQ(join.Result->Text, "Aktivasyon kodu geçersiz görünüyor.");
    EXPECT_EQ(server.Requests().last().Body, R"({"firmAndProjectCode":"F-P","deviceInfo":"info","deviceKey":"key"})");

    Callbacks leave;
    TProjectJoinService::LeaveProject("f", "p", leave.Message(), leave.Error());
    ASSERT_TRUE(leave.Wait());
    EXPECT_TRUE(leave.Result->Ok);
    // The success reply has no message either; unlike a resent activation code, leaving a project
    // then has a default text.
    EXPECT_EQ(leave.Result->Text, "Projeden ayrıldınız.");
}
