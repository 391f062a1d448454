// Answers that arrive after the session has changed: a session check held at the platform
// while the member signs out or another member signs in must not bring the old session back,
// nor end the new one; and the main thread never waits for a check on the wire. Also: the
// token a request carries is the one of its call, and token texts are checked.

#include "ServiceTestFixture.h"

#include "System.IniFiles.h"
#include "uAuthService.h"

#include <QElapsedTimer>
#include <QFile>

namespace {

using Reply = TPlatformStandIn::Reply;

class SessionRace : public ServiceTest {
protected:
    void TearDown() override
    {
        TAppSession::SetOnSessionExpired(nullptr);
        ServiceTest::TearDown();
    }

    // A sign-in as the main thread's account service completes it.
    QString SignIn(const QString &email)
    {
        const QString token = server.AddMemberWithToken(email, "pw");
        TAppSession::SetSessionToken(token);
        TAppSession::SetSessionEmail(email);
        return token;
    }

    static QString FileValue(const char *key)
    {
        if (!QFile::exists(TAppSession::SessionFilePath()))
            return QStringLiteral("<no file>");
        return TMemIniFile(TAppSession::SessionFilePath()).ReadString("Session", key, "");
    }
};

// How the answer about the first session comes back.
enum class Via { Request, CheckSession, AccountType };

} // namespace

TEST_F(SessionRace, AnAnswerAboutAnEndedSessionChangesNothing)
{
    server.Script("GET", "Projects/List", Reply{200, "{}"});
    struct Case {
        const char *name;
        Via via;
        bool signInB; // after signing out, member B signs in (remember on)
    } cases[] = {
        {"request's check, then sign-out", Via::Request, false},
        {"request's check, then B signs in", Via::Request, true},
        {"session check, then sign-out", Via::CheckSession, false},
        {"session check, then B signs in", Via::CheckSession, true},
        {"account-type refusal, then B signs in", Via::AccountType, true},
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ++n;
        TAppSession::SetRemember(true);
        SignIn(QStringLiteral("a%1@x.y").arg(n));
        const QString held = c.via == Via::AccountType ? "Auth/GetAccountType" : "Auth/SessionKontrol";
        if (c.via == Via::AccountType) {
            TApiClient::TrustCurrentToken();
            server.Script("GET", held, TPlatformStandIn::Envelope(false, "Oturum geçersiz.", nullptr, 401));
        } else {
            server.With([](TPlatformStandIn::Data &d) { d.NextRefreshedToken = "tok-refreshed-for-a"; });
        }
        server.Hold(held);
        std::optional<QString> outcome;
        switch (c.via) {
        case Via::Request:
            TApiClient::GetJson("Projects/List", [&](TJSONValue *) { outcome = "ok"; },
                                [&](const QString &m, int) { outcome = "error: " + m; });
            break;
        case Via::CheckSession:
            TAuthService::CheckSession([&](const QString &) { outcome = "valid"; },
                                       [&](const QString &m) { outcome = "invalid: " + m; });
            break;
        case Via::AccountType:
            TAuthService::EnsureAppUser([&] { outcome = "accepted"; }, [&](const QString &m) { outcome = "refused: " + m; });
            break;
        }
        ASSERT_TRUE(server.WaitForHeld(1, 5000));

        // The main thread signs out (and maybe B in) while the check is on the wire: nothing of
        // it waits for the check.
        QElapsedTimer clock;
        clock.start();
        TAppSession::ClearSession();
        TApiClient::TrustCurrentToken();
        QString b;
        if (c.signInB) {
            TAppSession::SetRemember(true);
            b = SignIn(QStringLiteral("b%1@x.y").arg(n));
            TApiClient::TrustCurrentToken();
        }
        EXPECT_LT(clock.elapsed(), 3000); // the held check would wait until released

        server.ReleaseAll();
        ASSERT_TRUE(WaitUntil([&] { return outcome.has_value(); }));
        DrainRequests();
        server.Unscript("GET", held);
        EXPECT_EQ(TAppSession::Token(), b);
        EXPECT_EQ(TAppSession::Email(), c.signInB ? QStringLiteral("b%1@x.y").arg(n) : QString());
        EXPECT_EQ(FileValue("Token"), c.signInB ? b : "<no file>");
        EXPECT_EQ(FileValue("Email"), c.signInB ? QStringLiteral("b%1@x.y").arg(n) : "<no file>");
        // What the next start would restore.
        EXPECT_EQ(TAppSession::LoadSession(), c.signInB);
        EXPECT_EQ(TAppSession::Token(), b);
        TAppSession::ClearSession();
    }
}

TEST_F(SessionRace, RequestsWaitingForTheSameCheckShareItsRefreshedToken)
{
    SignIn("a@x.y");
    server.Script("GET", "Projects/List", Reply{200, "{}"});
    server.With([](TPlatformStandIn::Data &d) { d.NextRefreshedToken = "tok-new"; });
    server.Hold("Auth/SessionKontrol");
    int done = 0;
    for (int i = 0; i < 3; ++i)
        TApiClient::GetJson("Projects/List", [&](TJSONValue *) { ++done; }, [&](const QString &, int) { ++done; });
    ASSERT_TRUE(server.WaitForHeld(1, 5000));
    server.ReleaseAll();
    ASSERT_TRUE(WaitUntil([&] { return done == 3; }));
    EXPECT_EQ(server.CountRequests("Auth/SessionKontrol"), 1);
    EXPECT_EQ(TAppSession::Token(), "tok-new");
    for (const TPlatformStandIn::Request &r : server.Requests())
        if (r.Path == "Projects/List") {
            EXPECT_EQ(r.Authorization, "Bearer tok-new");
        }
}

TEST_F(SessionRace, TheTokenIsTheOneOfTheCall)
{
    server.Script("POST", "Quiet", Reply{200, "{}"});
    server.Script("GET", "Plain", Reply{200, "{}"});
    struct Case {
        const char *name;
        std::function<void()> call;
        const char *path;
    } cases[] = {
        {"quiet post", [] { TApiClient::PostJsonQuiet("Quiet", "{}", nullptr, nullptr); }, "Quiet"},
        {"get", [] { TApiClient::GetJson("Plain", nullptr, nullptr); }, "Plain"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        for (int run = 0; run < 5; ++run) {
            const QString token = SignIn("a@x.y");
            TApiClient::TrustCurrentToken();
            server.ClearLog();
            c.call();
            TAppSession::ClearSession(); // the sign-out right after the call
            DrainRequests();
            bool seen = false;
            for (const TPlatformStandIn::Request &r : server.Requests())
                if (r.Path == c.path) {
                    seen = true;
                    EXPECT_EQ(r.Authorization, "Bearer " + token);
                }
            EXPECT_TRUE(seen);
        }
    }
    // A call made signed out carries none, even when a sign-in follows at once.
    server.ClearLog();
    TApiClient::PostJsonQuiet("Quiet", "{}", nullptr, nullptr);
    SignIn("b@x.y");
    DrainRequests();
    ASSERT_EQ(server.CountRequests("Quiet"), 1);
    EXPECT_EQ(server.Requests().last().Authorization, "");
}

TEST_F(SessionRace, AnUnusableTokenIsAFailedCheck)
{
    server.Script("GET", "Projects/List", Reply{200, "{}"});
    const struct {
        const char *name;
        QString token;
    } cases[] = {
        {"line break", "tok-a\r\nX-Injected: 1"},
        {"NUL", QString("tok-a") + QChar(0) + "rest"},
        {"blank inside", "tok a"},
        {"not ASCII", "tok-ü"},
        {"too long", QString(TAppSession::MaxTokenLength + 1, QLatin1Char('x'))},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TAppSession::SetRemember(true);
        const QString token = SignIn("a@x.y");
        server.With([&](TPlatformStandIn::Data &d) { d.NextRefreshedToken = c.token; });
        std::optional<std::pair<QString, int>> failed;
        TApiClient::GetJson("Projects/List", nullptr, [&](const QString &m, int status) { failed = {m, status}; });
        ASSERT_TRUE(WaitUntil([&] { return failed.has_value(); }));
        EXPECT_EQ(failed->first, "Oturum doğrulanamadı.");
        EXPECT_EQ(failed->second, 401);
        EXPECT_EQ(TAppSession::Token(), token);
        EXPECT_EQ(FileValue("Token"), token);
        EXPECT_EQ(server.CountRequests("Projects/List"), 0);
        TAppSession::ClearSession();
    }

    // A sign-in that hands out such a token is no sign-in.
    server.Script("POST", "Auth/Login", Reply{200, R"({"status":true,"data":[{"jwtToken":"a\nb"}]})"});
    std::optional<QString> result;
    TAuthService::Login("a@x.y", "pw", [&](const QString &t) { result = "ok " + t; },
                        [&](const QString &m) { result = "error " + m; }, "0", "0");
    ASSERT_TRUE(WaitUntil([&] { return result.has_value(); }));
    EXPECT_EQ(*result, "error Giriş başarısız.");
    EXPECT_FALSE(TAppSession::HasToken());
}
