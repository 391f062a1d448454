#include "ServiceTestFixture.h"

#include "Vd.UrlOpener.h"
#include "uSocialAuth.h"

#include <QUrlQuery>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Records the authorization addresses the engine opens instead of starting a browser.
struct BrowserStandIn : IUrlOpener {
    QStringList Opened;
    bool Opens = true; // false: the system has no browser to open the address in
    bool Open(const QString &url) override
    {
        Opened << url;
        return Opens;
    }
    QString Param(const QString &name) const
    {
        return QUrlQuery(QUrl(Opened.last()).query()).queryItemValue(name, QUrl::FullyDecoded);
    }
};

struct SignInResult {
    QString Kind; // "success", "cancel", "error"
    QString Text; // the token or the error
    QStringList Extra;
};

struct Sink {
    std::shared_ptr<std::optional<SignInResult>> Result = std::make_shared<std::optional<SignInResult>>();
    TSocialGoogleSuccess Google()
    {
        return [r = Result](const QString &token, const QString &email) { *r = SignInResult{"success", token, {email}}; };
    }
    TSocialAppleSuccess Apple()
    {
        return [r = Result](const QString &t, const QString &e, const QString &g, const QString &f) {
            *r = SignInResult{"success", t, {e, g, f}};
        };
    }
    TSocialCancel Cancel()
    {
        return [r = Result] { *r = SignInResult{"cancel", {}, {}}; };
    }
    TSocialError Error()
    {
        return [r = Result](const QString &m) { *r = SignInResult{"error", m, {}}; };
    }
    bool Wait(int ms = 20000) { return WaitUntil([r = Result] { return r->has_value(); }, ms); }
};

// The redirect the browser would make, sent to the loopback listener.
int Redirect(const QString &pathAndQuery)
{
    THTTPClient client;
    client.ConnectionTimeout = 2000;
    client.ResponseTimeout = 2000;
    return client.Get(QStringLiteral("http://127.0.0.1:%1%2").arg(TSocialAuth::LoopbackPort).arg(pathAndQuery)).StatusCode;
}

class FakeApple : public IAppleSignIn {
public:
    std::function<void(Completion &)> Answer;
    void Start(Completion done) override
    {
        std::thread([done, answer = Answer]() mutable { answer(done); }).join(); // from another thread
    }
};

} // namespace

// One test walks the whole Google flow: the listener's port is a fixed one.
TEST_F(ServiceTest, GoogleSignInWithPkce)
{
    BrowserStandIn browser;
    TUrlOpener::Set(&browser);
    TGoogleOAuthSettings settings;
    settings.ClientId = "client-1";
    settings.ClientSecret = "from-settings";
    settings.AuthorizationEndpoint = "https://accounts.example/o/oauth2/v2/auth";
    settings.TokenEndpoint = server.GoogleTokenEndpoint();
    TSocialAuth::SetGoogleSettings(settings);

    // 1. A completed sign-in: the stand-in's token endpoint checks the verifier against the
    //    challenge of the authorization address.
    Sink ok;
    TSocialAuth::RequestGoogle(ok.Google(), ok.Cancel(), ok.Error());
    Sink ignored; // a second request while one runs is never answered and opens nothing
    TSocialAuth::RequestGoogle(ignored.Google(), ignored.Cancel(), ignored.Error());
    ASSERT_EQ(browser.Opened.size(), 1);
    const QUrl auth(browser.Opened.last());
    EXPECT_EQ(auth.toString(QUrl::RemoveQuery), settings.AuthorizationEndpoint);
    const QStringList names = [&] {
        QStringList n;
        for (const auto &item : QUrlQuery(auth.query()).queryItems())
            n << item.first;
        return n;
    }();
    EXPECT_EQ(names, QStringList({"client_id", "redirect_uri", "response_type", "scope", "code_challenge",
                                  "code_challenge_method", "state", "prompt"}));
    EXPECT_TRUE(browser.Opened.last().contains("redirect_uri=http%3A%2F%2F127.0.0.1%3A49281%2F"));
    const QString challenge = browser.Param("code_challenge");
    const QString state = browser.Param("state");
    EXPECT_EQ(challenge.size(), 43);
    EXPECT_EQ(state.size(), 22);
    EXPECT_FALSE(challenge.contains('=') || challenge.contains('+') || challenge.contains('/'));

    EXPECT_EQ(Redirect("/favicon.ico"), 404); // only the redirect path answers
    EXPECT_EQ(Redirect("/"), 200);            // neither code nor error: keeps waiting
    const QString code = server.IssueGoogleCode(challenge, "google-id-token");
    EXPECT_EQ(Redirect("/?code=" + code + "&state=" + state), 200);
    ASSERT_TRUE(ok.Wait());
    EXPECT_EQ(ok.Result->value().Kind, "success");
    EXPECT_EQ(ok.Result->value().Text, "google-id-token");
    EXPECT_EQ(ok.Result->value().Extra, QStringList({""}));
    EXPECT_FALSE(ignored.Result->has_value());
    const QUrlQuery form(QString::fromUtf8(server.Requests().last().Body));
    EXPECT_EQ(form.queryItemValue("client_secret"), "from-settings");
    EXPECT_EQ(form.queryItemValue("code_verifier").size(), 43);
    EXPECT_EQ(TSocialAuth::CodeChallenge(form.queryItemValue("code_verifier")), challenge);

    // 2. Redirects that must not complete a sign-in.
    const struct {
        const char *query; // {code}, {state}: the issued code and the right state
        const char *kind;
        const char *text;
    } cases[] = {
        {"/?error=ACCESS_DENIED&state={state}", "cancel", ""},
        {"/?error=server_error&state={state}", "error", "Google girişi iptal edildi veya başarısız oldu."},
        {"/?code=%20&state={state}", "cancel", ""},
        {"/?code=unknown&state={state}", "error", "Bad code or code verifier."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.query);
        Sink s;
        TSocialAuth::RequestGoogle(s.Google(), s.Cancel(), s.Error());
        const QString right = browser.Param("state");
        EXPECT_EQ(Redirect(QString(c.query).replace("{code}", code).replace("{state}", right)), 200);
        ASSERT_TRUE(s.Wait());
        EXPECT_EQ(s.Result->value().Kind, c.kind);
        EXPECT_EQ(s.Result->value().Text, QString::fromUtf8(c.text));
    }

    // 3. Any local program can call the listener: requests without this sign-in's state are
    //    dropped, and the browser's redirect that follows still completes the sign-in.
    {
        Sink s;
        TSocialAuth::RequestGoogle(s.Google(), s.Cancel(), s.Error());
        const QString right = browser.Param("state");
        const QString fresh = server.IssueGoogleCode(browser.Param("code_challenge"), "second-id-token");
        for (const QString &query : {"/?code=" + code + "&state=wrong", "/?code=" + code,
                                     QStringLiteral("/?error=access_denied&state=wrong")}) {
            EXPECT_EQ(Redirect(query), 200);
            QCoreApplication::processEvents();
        }
        QCoreApplication::processEvents(); // a continuation would have been queued before the answer
        EXPECT_FALSE(s.Result->has_value());
        EXPECT_EQ(Redirect("/?code=" + fresh + "&state=" + right), 200);
        ASSERT_TRUE(s.Wait());
        EXPECT_EQ(s.Result->value().Text, "second-id-token");
    }

    // 4. The time-out ends the sign-in and frees the port; a redirect for it that comes later
    //    finds nobody to deliver to.
    settings.SignInTimeoutMs = 200;
    TSocialAuth::SetGoogleSettings(settings);
    Sink late;
    TSocialAuth::RequestGoogle(late.Google(), late.Cancel(), late.Error());
    ASSERT_TRUE(late.Wait());
    EXPECT_EQ(late.Result->value().Text, "Google girişi zaman aşımına uğradı. Tekrar deneyin.");
    EXPECT_THROW(Redirect("/?code=x"), ENetHTTPClientException); // nobody listens any more

    // 5. The port taken by someone else.
    {
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        const int yes = 1; // the earlier redirects' connections may linger in TIME_WAIT
        ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(TSocialAuth::LoopbackPort);
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr), 0) << strerror(errno);
        ASSERT_EQ(::listen(fd, 1), 0);
        Sink busy;
        TSocialAuth::RequestGoogle(busy.Google(), busy.Cancel(), busy.Error());
        ASSERT_TRUE(busy.Wait());
        EXPECT_TRUE(busy.Result->value().Text.startsWith("Yerel Google giriş dinleyicisi açılamadı: "));
        ::close(fd);
    }

    // 6. No browser opens the page: the failure comes at once, long before the time-out, and
    //    the listener is closed again.
    settings.SignInTimeoutMs = 60000;
    TSocialAuth::SetGoogleSettings(settings);
    browser.Opens = false;
    Sink noBrowser;
    TSocialAuth::RequestGoogle(noBrowser.Google(), noBrowser.Cancel(), noBrowser.Error());
    ASSERT_TRUE(noBrowser.Wait(5000));
    EXPECT_EQ(noBrowser.Result->value().Kind, "error");
    EXPECT_EQ(noBrowser.Result->value().Text, "Google giriş sayfası tarayıcıda açılamadı.");
    EXPECT_THROW(Redirect("/?code=x"), ENetHTTPClientException);
    TUrlOpener::Set(nullptr);
}

TEST(SocialAuth, Base64UrlAndChallenge)
{
    EXPECT_EQ(TSocialAuth::Base64Url(QByteArray::fromHex("fbff")), "-_8");
    // The example verifier and challenge of the PKCE standard.
    EXPECT_EQ(TSocialAuth::CodeChallenge("dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk"),
              "E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM");
}

TEST(SocialAuth, AppleThroughTheProvider)
{
    FakeApple fake;
    TSocialAuth::SetAppleSignIn(&fake);
    const struct {
        std::function<void(IAppleSignIn::Completion &)> answer;
        const char *kind;
        const char *text;
    } cases[] = {
        {[](auto &d) { d.Token("apple-token", "", "", ""); }, "success", "apple-token"},
        {[](auto &d) { d.Token("  ", "a@b.c", "A", "B"); }, "error", "Apple kimlik belirteci alınamadı."},
        {[](auto &d) { d.Failed(IAppleSignIn::CanceledCode); }, "cancel", ""},
        {[](auto &d) { d.Failed(1000); }, "error", "Apple ile giriş tamamlanamadı."},
        {[](auto &d) { d.NoCredential(); }, "error", "Apple kimlik bilgisi alınamadı."},
    };
    for (const auto &c : cases) {
        fake.Answer = c.answer;
        Sink s;
        TSocialAuth::RequestApple(s.Apple(), s.Cancel(), s.Error());
        ASSERT_TRUE(s.Wait());
        EXPECT_EQ(s.Result->value().Kind, c.kind);
        EXPECT_EQ(s.Result->value().Text, QString::fromUtf8(c.text));
    }
    // The system's own provider: not on this platform.
    TSocialAuth::SetAppleSignIn(nullptr);
    Sink s;
    TSocialAuth::RequestApple(s.Apple(), s.Cancel(), s.Error());
    ASSERT_TRUE(s.Wait());
    EXPECT_EQ(s.Result->value().Text, "Apple ile giriş bu sistemde kullanılamıyor.");
}
