#include "Vd.ApiClient.h"

#include "PlatformStandIn.h"
#include "ServiceTestFixture.h"
#include "System.DateUtils.h"
#include "System.Net.HttpClient.h"
#include "Vd.AppConfig.h"
#include "Vd.AppSession.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QMutex>
#include <gtest/gtest.h>
#include <thread>

namespace {

using Reply = TPlatformStandIn::Reply;

// Time stands still here until Advance is called, so a lapse of thirty seconds can be tested to
// the second without waiting. The lock lets one thread read the time while another moves it.
class TestClock : public IClock {
public:
    QDateTime CurrentDateTime() const override
    {
        QMutexLocker lock(&m_lock);
        return m_now;
    }
    void Advance(int seconds)
    {
        QMutexLocker lock(&m_lock);
        m_now = m_now.addSecs(seconds);
    }

private:
    mutable QMutex m_lock;
    // Only the distance advanced from this start matters to the tests, not the date itself.
    QDateTime m_now = QDateTime(QDate(2026, 3, 1), QTime(12, 0));
};

// What the callbacks saw, in order. Shared with the callbacks, so a late one finds it alive.
struct Recorder {
    // One list for busy, idle, expired, success and error, because the tests compare the order
    // between these kinds.
    QStringList Events;
    // The success callback is given no status and records 200, so a 204 reply shows up as 200 too.
    QList<int> Statuses;
    // Only errors add a message, so after a mix of results an index here does not match the same
    // index in Statuses.
    QStringList Messages;
    QStringList Values; // the success value as JSON, "nothing" for none
    int Expired = 0;
    // Raised as the last step of both callbacks, so a test that sees the new count finds the other
    // lists already filled.
    int Done = 0;
};

class ApiClient : public testing::Test {
protected:
    void SetUp() override
    {
        TAppSession::ClearSession();
        TApiClient::TrustCurrentToken(); // no token: nothing is trusted
        // Each hook holds its own copy of the pointer, taken now, and goes on writing to this
        // Recorder even when rec is replaced later.
        TApiClient::SetOnApiActivity([rec = rec](bool busy) { rec->Events << (busy ? "busy" : "idle"); });
        TAppSession::SetOnSessionExpired([rec = rec] {
            ++rec->Expired;
            rec->Events << "expired";
        });
    }
    void TearDown() override
    {
        // The order matters: a reply still held would keep PendingRequests above zero, so the
        // release comes before the wait. Processing events next delivers what is still queued
        // while the hooks are set; only then are they removed.
        server.ReleaseAll();
        WaitUntil([] { return TApiClient::PendingRequests() == 0; });
        QCoreApplication::processEvents();
        TApiClient::SetOnApiActivity(nullptr);
        TAppSession::SetOnSessionExpired(nullptr);
        TAppSession::ClearSession();
        SetClock(nullptr);
        // The TLS test expects its first request to fail, so no trusted certificate may be left
        // from an earlier test.
        THTTPTrust::SetTrustedCertificates({});
    }

    // The count is the total since the Recorder was made, not the number of new callbacks: after
    // WaitDone(1), three more requests need WaitDone(4).
    bool WaitDone(int count) { return WaitUntil([&] { return rec->Done >= count; }); }

    TApiSuccess OnSuccess()
    {
        // The value is turned into text inside the callback and the pointer is not kept, so
        // nothing depends on how long the value lives.
        return [rec = rec](TJSONValue *v) {
            rec->Events << "success";
            rec->Values << (v ? v->ToJSON() : QStringLiteral("nothing"));
            rec->Statuses << 200;
            ++rec->Done;
        };
    }
    TApiError OnError()
    {
        return [rec = rec](const QString &message, int status) {
            rec->Events << "error";
            rec->Messages << message;
            rec->Statuses << status;
            ++rec->Done;
        };
    }

    // Makes the token current but not trusted, so the next ordinary request is preceded by a
    // session check. Tests that call this twice rely on the second token differing from the first,
    // even for the same member.
    QString SignIn()
    {
        const QString token = server.AddMemberWithToken("a@b.c", "pw");
        TAppSession::SetSessionToken(token);
        return token;
    }

    std::shared_ptr<Recorder> rec = std::make_shared<Recorder>();
    TPlatformStandIn server;
    // Declared after the server because it needs the server's URL; members are built in this
    // order, before SetUp runs.
    TApiBaseUrlTestOverride url{server.BaseUrl()};
};

} // namespace

TEST_F(ApiClient, BuildUrlJoinsWithOneSlash)
{
    const struct {
        const char *base, *path, *url;
    } cases[] = {
        {"https://h/services/", "/Auth/Login", "https://h/services/Auth/Login"},
        {"https://h/services", "Auth/Login", "https://h/services/Auth/Login"},
        {"https://h/services", "/Params/X?a=1&b=2", "https://h/services/Params/X?a=1&b=2"},
    };
    // The three rows cover a slash on both sides (one is dropped), on neither (one is added) and
    // on the path alone, where the query must also pass through unchanged.
    for (const auto &c : cases) {
        TApiBaseUrlTestOverride base{c.base};
        EXPECT_EQ(TApiClient::BuildUrl(c.path), c.url);
    }
    // Letter case is ignored but a leading slash is not: "auth/LOGIN" is public while
    // "/Auth/Login" is not, although BuildUrl joins either form.
    EXPECT_TRUE(TApiClient::IsPublicPath("auth/LOGIN"));
    EXPECT_TRUE(TApiClient::IsPublicPath("Auth/AppleLogin"));
    EXPECT_FALSE(TApiClient::IsPublicPath("Auth/SessionKontrol"));
    EXPECT_FALSE(TApiClient::IsPublicPath("/Auth/Login"));
}

// The token is left off only when method and path both fit: a POST to a public path. GET and
// DELETE on the very same path carry it, as does a POST elsewhere.
TEST_F(ApiClient, TokenGoesEverywhereButPublicPosts)
{
    const QString token = SignIn();
    TApiClient::TrustCurrentToken();
    server.Script("POST", "Auth/Login", Reply{200, R"({"status":true})"});
    server.Script("GET", "Auth/Login", Reply{200, "{}"});
    server.Script("DELETE", "Auth/Login", Reply{200, "{}"});
    server.Script("POST", "Projects/Echo", Reply{200, "[1]"});

    auto body = std::make_unique<TJSONObject>();
    body->AddPair("name", QStringLiteral("Şule\n"));
    TApiClient::PostJson("AUTH/login", std::move(body), OnSuccess(), OnError());
    // Waiting here makes the login post entry 0 of the log. The next three run together and may
    // arrive in any order, so the checks on them cover only what they have in common.
    ASSERT_TRUE(WaitDone(1));
    TApiClient::GetJson("Auth/Login", OnSuccess(), OnError());
    TApiClient::DeleteJson("Auth/Login", OnSuccess(), OnError());
    TApiClient::PostJsonText("Projects/Echo", "{}", OnSuccess(), OnError());
    ASSERT_TRUE(WaitDone(4));

    const auto log = server.Requests();
    ASSERT_EQ(log.size(), 4); // trusted: no session check
    EXPECT_EQ(log[0].Authorization, "");
    EXPECT_EQ(log[0].ContentType, "application/json");
    // Characters outside ASCII and control characters go out as four-digit escapes: Ş is U+015E
    // and the line feed is U+000A.
    EXPECT_EQ(log[0].Body, R"({"name":"\u015Eule\u000A"})");
    for (int i = 1; i < 4; ++i)
        EXPECT_EQ(log[i].Authorization, "Bearer " + token) << log[i].Method.toStdString();
    rec->Values.sort(); // the last three ran at the same time
    // Sorting goes by character code: '[' (5B) comes before '{' (7B), and after the brace '"' (22)
    // comes before '}' (7D).
    EXPECT_EQ(rec->Values, QStringList({"[1]", R"({"status":true})", "{}", "{}"}));
}

TEST_F(ApiClient, PoolSendsAtMostFourAtOnce)
{
    server.Script("GET", "Slow", Reply{200, "{}"});
    // A held reply keeps its client occupied, so the number of requests at the server shows how
    // many can be under way at once. No one is signed in, so no session check takes up a client.
    server.Hold("Slow");
    for (int i = 0; i < 5; ++i)
        TApiClient::GetJson("Slow", OnSuccess(), OnError());
    ASSERT_TRUE(server.WaitForHeld(4, 5000));
    // The fifth waits for a client; give it every chance to slip through.
    EXPECT_FALSE(server.WaitForHeld(5, 200));
    EXPECT_EQ(server.CountRequests("Slow"), 4);

    // One reply frees one client, and the waiting fifth request takes it: the count goes from 4 to
    // 5 while three of the first four are still held.
    server.Release(1);
    ASSERT_TRUE(WaitUntil([&] { return server.CountRequests("Slow") == 5; }));
    server.ReleaseAll();
    ASSERT_TRUE(WaitDone(5));
    EXPECT_EQ(rec->Statuses, QList<int>({200, 200, 200, 200, 200}));
}

TEST_F(ApiClient, RequestsStartedTogetherMakeOneSessionCheck)
{
    SignIn();
    server.Script("GET", "Projects/List", Reply{200, "[]"});
    TApiClient::GetJson("Projects/List", OnSuccess(), OnError());
    TApiClient::GetJson("Projects/List", OnSuccess(), OnError());
    ASSERT_TRUE(WaitDone(2));
    // Both requests need a confirmed token, yet they share a single check, and that check heads
    // the log, so neither list request left before it.
    EXPECT_EQ(server.CountRequests("Auth/SessionKontrol"), 1);
    EXPECT_EQ(server.Requests().first().Path, "Auth/SessionKontrol");
}

TEST_F(ApiClient, SessionCheckLapsesAfterThirtySeconds)
{
    TestClock clock;
    SetClock(&clock);
    SignIn();
    server.Script("DELETE", "Projects/Fav", Reply{200, ""});
    // The checks are running totals. The first request confirms (1); at 29 seconds the
    // confirmation still holds (1); at exactly 30 it has lapsed (2); with no further time passed
    // the new one holds (2).
    const struct {
        int advance;
        int checks;
    } steps[] = {{0, 1}, {29, 1}, {1, 2}, {0, 2}};
    int done = 0;
    for (const auto &step : steps) {
        clock.Advance(step.advance);
        TApiClient::DeleteJson("Projects/Fav", OnSuccess(), OnError());
        ASSERT_TRUE(WaitDone(++done));
        EXPECT_EQ(server.CountRequests("Auth/SessionKontrol"), step.checks) << "after +" << step.advance;
    }
    // A token that changes is confirmed again at once.
    TAppSession::SetSessionToken(server.AddMemberWithToken("b@b.c", "pw"));
    TApiClient::DeleteJson("Projects/Fav", OnSuccess(), OnError());
    ASSERT_TRUE(WaitDone(++done));
    EXPECT_EQ(server.CountRequests("Auth/SessionKontrol"), 3);
    // A 200 with an empty body is a success without a value, here for four steps and the request
    // with the changed token.
    EXPECT_EQ(rec->Values, QStringList({"nothing", "nothing", "nothing", "nothing", "nothing"}));
}

TEST_F(ApiClient, SessionCheckReplies)
{
    const struct {
        int status;
        const char *body;
        int requestStatus; // what the request's callback gets
        const char *message;
        const char *tokenAfter; // nullptr: unchanged
        int expired;
    } cases[] = {
        // A new token counts, whatever "status" says, and is stored trimmed.
        {200, R"({"status":false,"data":[{"newJwtToken":"  fresh  "}]})", 200, "", "fresh", 0},
        {200, R"({"status":true,"NewJwtToken":"root-token"})", 200, "", "root-token", 0},
        {200, R"({"status":true,"data":[]})", 200, "", nullptr, 0},
        {200, R"({"status":false,"message":""})", 401, "Oturum geçersiz.", nullptr, 1},
        {200, R"({"status":false,"message":"Hesap kapalı"})", 401, "Hesap kapalı", nullptr, 1},
        {200, "not json", 401, "Oturum geçersiz.", nullptr, 1},
        {401, "{}", 401, "Oturum doğrulanamadı.", nullptr, 1},
        {403, "{}", 401, "Oturum doğrulanamadı.", nullptr, 1},
        // A check the platform could not answer says nothing about the session.
        {503, "down", 503, "down", nullptr, 0},
        {500, "", 500, "", nullptr, 0},
    };
    // The list request itself is scripted to answer 200, so a 401, 503 or 500 at its callback can
    // come only from the session check.
    server.Script("GET", "Projects/List", Reply{200, "{}"});
    for (const auto &c : cases) {
        SCOPED_TRACE(c.body);
        // The new Recorder must be in place before SetUp, which hands it to the hooks. Its Done
        // starts at 0, so WaitDone(1) waits for this case alone, and SetUp also clears the session
        // left by the case before.
        rec = std::make_shared<Recorder>();
        SetUp();
        const QString token = SignIn();
        server.Script("GET", "Auth/SessionKontrol", Reply{c.status, c.body});
        TApiClient::GetJson("Projects/List", OnSuccess(), OnError());
        ASSERT_TRUE(WaitDone(1));
        EXPECT_EQ(rec->Statuses.value(0), c.requestStatus);
        EXPECT_EQ(rec->Messages.value(0), c.requestStatus == 200 ? QString() : QString::fromUtf8(c.message));
        // A refused check raises the notice but leaves the token in place; only a new token in the
        // reply changes it.
        EXPECT_EQ(TAppSession::Token(), c.tokenAfter ? QString(c.tokenAfter) : token);
        EXPECT_EQ(rec->Expired, c.expired);
        if (c.tokenAfter) { // the request itself went with the refreshed token
            EXPECT_EQ(server.Requests().last().Authorization, QString("Bearer ") + c.tokenAfter);
        }
    }
}

TEST_F(ApiClient, ExpiryNoticeOncePerToken)
{
    SignIn();
    TApiClient::TrustCurrentToken();
    server.Script("GET", "Projects/List", Reply{401, R"({"message":"no"})"});
    TApiClient::GetJson("Projects/List", OnSuccess(), OnError());
    TApiClient::GetJson("Projects/List", OnSuccess(), OnError());
    ASSERT_TRUE(WaitDone(2));
    EXPECT_EQ(rec->Expired, 1);
    // For an ordinary request the message is the raw body, whereas a refused session check passes
    // on the text of its "message" field.
    EXPECT_EQ(rec->Messages, QStringList({R"({"message":"no"})", R"({"message":"no"})"}));
    // The 401 forgot the trust: the next request confirms again, with a new token. (On a slow
    // machine the second request may leave only after the first one's 401 and confirm too, so
    // count the checks from here.)
    const int checksBefore = server.CountRequests("Auth/SessionKontrol");
    SignIn();
    TApiClient::GetJson("Projects/List", OnSuccess(), OnError());
    ASSERT_TRUE(WaitDone(3));
    EXPECT_EQ(rec->Expired, 2);
    EXPECT_EQ(server.CountRequests("Auth/SessionKontrol") - checksBefore, 1);
    // The notice comes before the request's own callback.
    EXPECT_EQ(rec->Events.mid(rec->Events.size() - 3), QStringList({"expired", "error", "idle"}));
}

TEST_F(ApiClient, QuietPostTouchesNeitherBusyNorExpiry)
{
    // The token is deliberately not trusted: an ordinary post would be checked first, so a count
    // of 0 shows that the quiet one skips the check while still sending the token.
    const QString token = SignIn();
    server.Script("POST", "Diagnostics/CrashReport", Reply{401, "refused"});
    TApiClient::PostJsonQuiet("Diagnostics/CrashReport", "{}", OnSuccess(), OnError());
    ASSERT_TRUE(WaitDone(1));
    EXPECT_EQ(rec->Events, QStringList({"error"}));
    EXPECT_EQ(rec->Messages, QStringList({"refused"}));
    EXPECT_EQ(rec->Statuses, QList<int>({401}));
    EXPECT_EQ(server.CountRequests("Auth/SessionKontrol"), 0);
    EXPECT_EQ(server.Requests().first().Authorization, "Bearer " + token);
}

TEST_F(ApiClient, NoAnswerGivesStatusZeroAndTheFixedText)
{
    TApiBaseUrlTestOverride closed{QStringLiteral("http://127.0.0.1:%1/services").arg(TPlatformStandIn::ClosedPort())};
    // No token yet, so this request itself meets the closed port. The second one has a token and
    // already fails at its session check; both must end with the same status and text.
    TApiClient::GetJson("Projects/List", OnSuccess(), OnError());
    SignIn(); // a failed session check without an answer is no expiry either
    TApiClient::PostJsonText("Projects/List", "{}", OnSuccess(), OnError());
    ASSERT_TRUE(WaitDone(2));
    EXPECT_EQ(rec->Statuses, QList<int>({0, 0}));
    EXPECT_EQ(rec->Messages, QStringList({"Sunucuya bağlanılamadı. Bağlantınızı kontrol edin.",
                                          "Sunucuya bağlanılamadı. Bağlantınızı kontrol edin."}));
    EXPECT_EQ(rec->Expired, 0);
    EXPECT_TRUE(TAppSession::HasToken());
}

TEST_F(ApiClient, BusyComesInPairsAroundTheCallback)
{
    // A body that is missing or is not JSON still counts as success, with a null value, and only
    // the status makes C an error. The session check is stricter: there "not json" is a refusal.
    server.Script("GET", "A", Reply{204, ""});
    server.Script("GET", "B", Reply{200, "<html>"});
    server.Script("GET", "C", Reply{500, "boom"});
    const struct {
        const char *path;
        const char *event;
        const char *value;
    } cases[] = {{"A", "success", "nothing"}, {"B", "success", "nothing"}, {"C", "error", nullptr}};
    int done = 0;
    for (const auto &c : cases) {
        rec->Events.clear();
        TApiClient::GetJson(c.path, OnSuccess(), OnError());
        EXPECT_EQ(rec->Events, QStringList({"busy"})); // True on the caller's thread, at once
        ASSERT_TRUE(WaitDone(++done));
        // This relies on "idle" following the callback before WaitDone hands control back.
        EXPECT_EQ(rec->Events, QStringList({"busy", c.event, "idle"})) << c.path;
    }
    EXPECT_EQ(rec->Values, QStringList({"nothing", "nothing"}));
    EXPECT_EQ(rec->Messages, QStringList({"boom"}));
    // Unset callbacks: the request still runs, and the busy pair still comes.
    rec->Events.clear();
    // Without callbacks Done does not move, so the test waits for the two busy events instead.
    TApiClient::GetJson("A", nullptr, nullptr);
    ASSERT_TRUE(WaitUntil([&] { return rec->Events.size() == 2; }));
    EXPECT_EQ(rec->Events, QStringList({"busy", "idle"}));
}

TEST_F(ApiClient, TalksTlsWithTheTrustedCertificate)
{
    TPlatformStandIn tls(TPlatformStandIn::Scheme::Https);
    TApiBaseUrlTestOverride secure{tls.BaseUrl()};
    tls.Script("GET", "Ping", Reply{200, R"({"status":true})"});
    // The handshake fails before there is any HTTP reply, so the status is 0. Once the certificate
    // is trusted, the same request to the same server succeeds.
    TApiClient::GetJson("Ping", OnSuccess(), OnError()); // not trusted yet
    ASSERT_TRUE(WaitDone(1));
    TPlatformStandIn::TrustCertificate();
    TApiClient::GetJson("Ping", OnSuccess(), OnError());
    ASSERT_TRUE(WaitDone(2));
    EXPECT_EQ(rec->Statuses, QList<int>({0, 200}));
    EXPECT_EQ(rec->Values, QStringList({R"({"status":true})"}));
}

TEST_F(ApiClient, AReplyBeyondTheCapFailsWithItsOwnText)
{
    // One byte over the cap is the smallest reply that must fail. The server says 200, yet the
    // callback gets status 0 and a text of its own.
    server.Script("GET", "Huge", Reply{200, QByteArray(TApiClient::MaxReplyBytes + 1, ' ')});
    TApiClient::GetJson("Huge", OnSuccess(), OnError());
    ASSERT_TRUE(WaitDone(1));
    EXPECT_EQ(rec->Statuses, QList<int>({0}));
    EXPECT_EQ(rec->Messages, QStringList({TApiClient::ReplyTooLargeText()}));
}

TEST_F(ApiClient, OnlyA401ForTheCurrentTokenEndsTheSession)
{
    SignIn();
    TApiClient::TrustCurrentToken();
    server.Script("GET", "Projects/List", Reply{401, "{}"});
    // Holding the reply lets the token change between sending and refusal. What counts is the
    // token the request was sent with, compared with the one current when the 401 arrives.
    server.Hold("Projects/List");
    TApiClient::GetJson("Projects/List", OnSuccess(), OnError());
    ASSERT_TRUE(server.WaitForHeld(1, 5000));
    // Meanwhile the member signs in again: the refusal of the old token is not about him.
    const QString fresh = SignIn();
    TApiClient::TrustCurrentToken();
    server.ReleaseAll();
    ASSERT_TRUE(WaitDone(1));
    EXPECT_EQ(rec->Statuses, QList<int>({401}));
    EXPECT_EQ(rec->Expired, 0);
    EXPECT_EQ(TAppSession::Token(), fresh);

    // The counterpart to the check above: the same 401, now for the current token, does raise the
    // notice. Without it the test would also pass if no notice were ever raised.
    TApiClient::GetJson("Projects/List", OnSuccess(), OnError()); // sent with the current token
    ASSERT_TRUE(WaitDone(2));
    EXPECT_EQ(rec->Expired, 1);
}

TEST_F(ApiClient, ARefreshedTokenTheFileCannotTakeStillServesTheRequest)
{
    QDir().mkpath(TAppSession::SessionFilePath()); // a folder where the file should be
    TAppSession::SetRemember(true);
    SignIn();
    // The session check hands out this token. Saving it fails because of the folder, but it must
    // still take effect in memory and go out with the request.
    server.With([](TPlatformStandIn::Data &d) { d.NextRefreshedToken = "refreshed"; });
    server.Script("GET", "Projects/List", Reply{200, "{}"});
    TApiClient::GetJson("Projects/List", OnSuccess(), OnError());
    ASSERT_TRUE(WaitDone(1));
    QDir().rmdir(TAppSession::SessionFilePath());
    EXPECT_EQ(rec->Statuses, QList<int>({200}));
    EXPECT_EQ(TAppSession::Token(), "refreshed");
    EXPECT_EQ(server.Requests().last().Authorization, "Bearer refreshed");
}

// Stands outside the fixture and runs in a child process because it destroys the application
// object, which the other tests still need.
TEST(ApiClientShutdown, ApplicationWaitsForItsWorkers)
{
    // This style starts the test program afresh for the child instead of only forking, so the
    // child does not inherit a process in which other threads were running.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Exit code 2 means that four requests never reached the server, 1 that requests were still
    // pending or that the deletion took 3 seconds or longer, and 0 that all is well. _Exit ends
    // the child without running destructors, so server and url are not taken down after the
    // application is gone.
    EXPECT_EXIT(
        {
            TPlatformStandIn server;
            TApiBaseUrlTestOverride url{server.BaseUrl()};
            server.Script("GET", "Slow", Reply{200, "{}"});
            server.Hold("Slow");
            for (int i = 0; i < 6; ++i) // four on the wire, two waiting for a client
                TApiClient::GetJson("Slow", nullptr, nullptr);
            if (!server.WaitForHeld(4, 5000))
                std::_Exit(2);
            QElapsedTimer timer;
            timer.start();
            delete QCoreApplication::instance(); // cancels the transfers and waits
            std::_Exit(TApiClient::PendingRequests() == 0 && timer.elapsed() < 3000 ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}
