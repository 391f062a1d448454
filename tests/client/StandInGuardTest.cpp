// The stand-in as people run it on their machines: a request is read only as far as it must
// be (a member route without a token, or a body larger than the route takes, is answered from
// its headers alone), a client that trickles its request cannot hold the server's threads, and
// tokens can be made to expire and refresh so the client's paths for both can be tried.

#include "ServiceTestFixture.h"

#include "uAuthService.h"

#include <QElapsedTimer>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/ssl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <thread>
#include <vector>

namespace {

int Connect(int port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0) {
        ::close(fd);
        return -1;
    }
    timeval tv{5, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    return fd;
}

// Sends the head of a request (no body at all) and reads the answer until the server closes.
QByteArray HeadOnly(int port, const QByteArray &head)
{
    const int fd = Connect(port);
    if (fd < 0)
        return {};
    ::send(fd, head.constData(), head.size(), MSG_NOSIGNAL);
    QByteArray answer;
    char buffer[4096];
    for (ssize_t n; (n = ::recv(fd, buffer, sizeof buffer, 0)) > 0;)
        answer.append(buffer, n);
    ::close(fd);
    return answer;
}

} // namespace

TEST(StandInGuard, ARequestIsAnsweredFromItsHeadersWhenItsBodyIsNotWanted)
{
    TPlatformStandIn server;
    const QString token = server.AddMemberWithToken("a@x.y", "pw");
    const struct {
        const char *name;
        QByteArray path;
        QByteArray authorization;
        qint64 length;
        const char *status;
    } cases[] = {
        // 60 MB declared and never sent: the answer comes at once, the body is never awaited.
        {"a member route without a token", "/services/Tasks/insertupdate", "", 60LL << 20, "HTTP/1.1 401"},
        {"a member route with a forged token", "/services/Projects/Mobile/MemberProjects", "Bearer tok-forged", 60LL << 20,
         "HTTP/1.1 401"},
        {"a member route beyond its limit", "/services/Projects/Mobile/MemberProjects", "Bearer " + token.toUtf8(),
         TPlatformStandIn::MemberBodyLimit + 1, "HTTP/1.1 413"},
        {"a sign-in beyond its limit", "/services/Auth/Login", "", TPlatformStandIn::PublicBodyLimit + 1, "HTTP/1.1 413"},
        {"a cloud save beyond every limit", "/services/Tasks/insertupdate", "Bearer " + token.toUtf8(),
         TPlatformStandIn::LargeBodyLimit + 1, "HTTP/1.1 413"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QByteArray head = "POST " + c.path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n";
        if (!c.authorization.isEmpty())
            head += "Authorization: " + c.authorization + "\r\n";
        head += "Content-Length: " + QByteArray::number(c.length) + "\r\n\r\n";
        QElapsedTimer clock;
        clock.start();
        const QByteArray answer = HeadOnly(server.Port(), head);
        EXPECT_TRUE(answer.startsWith(c.status)) << answer.left(200).toStdString();
        EXPECT_LT(clock.elapsed(), 3000);
    }
    EXPECT_EQ(server.Requests().size(), 0); // none reached a route

    // Within its limit a cloud save takes a large body.
    const QByteArray records = "[" + QByteArray(2 << 20, ' ') + "]";
    THTTPClient client;
    const IHTTPResponse r = client.Post(server.BaseUrl() + "/Tasks/insertupdate", records,
                                        {{"Authorization", "Bearer " + token}, {"Content-Type", "application/json"}});
    EXPECT_EQ(r.StatusCode, 200);
    EXPECT_EQ(server.CountRequests("Tasks/insertupdate"), 1);
}

TEST(StandInGuard, ConnectionsThatTrickleTheirRequestAreCut)
{
    TPlatformStandIn::Options options;
    options.Transport = TPlatformStandIn::Scheme::Https;
    options.RequestArrivalMs = 1500;
    TPlatformStandIn server(options);
    TPlatformStandIn::TrustCertificate();
    std::signal(SIGPIPE, SIG_IGN); // a cut connection fails the trickler's next write, quietly

    // More trickling connections than the server has threads, each sending a header line
    // every 300 ms (never a whole request), for six seconds.
    constexpr int kTricklers = 40;
    std::atomic<int> cut{0};
    std::atomic<int> trickling{0};
    std::vector<std::thread> tricklers;
    SSL_CTX *ctx = SSL_CTX_new(TLS_client_method());
    for (int i = 0; i < kTricklers; ++i)
        tricklers.emplace_back([&, port = server.Port()] {
            const int fd = Connect(port);
            SSL *ssl = SSL_new(ctx);
            SSL_set_fd(ssl, fd);
            QElapsedTimer clock;
            clock.start();
            bool alive = SSL_connect(ssl) == 1
                         && SSL_write(ssl, "POST /services/Auth/Login HTTP/1.1\r\n", 36) > 0;
            if (alive)
                ++trickling;
            while (alive && clock.elapsed() < 6000) {
                std::this_thread::sleep_for(std::chrono::milliseconds(300));
                alive = SSL_write(ssl, "X-Slow: 1\r\n", 11) > 0;
            }
            if (!alive)
                ++cut;
            SSL_free(ssl);
            ::close(fd);
        });

    // Once every server thread is held by one, a member signs in as usual.
    EXPECT_TRUE(WaitUntil([&] { return trickling >= 32; }, 10000));
    QElapsedTimer clock;
    clock.start();
    server.AddMemberWithToken("a@x.y", "pw");
    THTTPClient client;
    const IHTTPResponse r = client.Post(server.BaseUrl() + "/Auth/Login", R"({"user":"a@x.y","password":"pw"})",
                                        {{"Content-Type", "application/json"}});
    const qint64 waited = clock.elapsed();
    for (std::thread &t : tricklers)
        t.join();
    SSL_CTX_free(ctx);
    THTTPTrust::SetTrustedCertificates({});
    EXPECT_EQ(r.StatusCode, 200);
    EXPECT_LT(waited, 4500);
    EXPECT_GE(cut.load(), kTricklers / 2);
}

class StandInTokens : public testing::Test {
protected:
    void SetUp() override
    {
        TAppSession::ClearSession();
        TApiClient::TrustCurrentToken();
    }
    void TearDown() override
    {
        DrainRequests();
        TAppSession::SetOnSessionExpired(nullptr);
        TAppSession::ClearSession();
    }
    static TPlatformStandIn::Options Lifetimes()
    {
        TPlatformStandIn::Options o;
        o.TokenLifetimeSeconds = 4;
        o.TokenRefreshSeconds = 1;
        return o;
    }
    TPlatformStandIn tokens{Lifetimes()};
    TApiBaseUrlTestOverride url{tokens.BaseUrl()};
};

TEST_F(StandInTokens, TokensExpireAndTheSessionCheckRefreshesThem)
{
    int expired = 0;
    TAppSession::SetOnSessionExpired([&] { ++expired; });
    tokens.AddMemberWithToken("a@x.y", "pw");
    std::optional<QString> signedIn;
    TAuthService::Login("a@x.y", "pw", [&](const QString &t) { signedIn = t; }, [&](const QString &m) { signedIn = "error " + m; },
                        "0", "0");
    ASSERT_TRUE(WaitUntil([&] { return signedIn.has_value(); }));
    const QString first = *signedIn;
    ASSERT_TRUE(first.startsWith("tok-")) << first.toStdString();

    // Younger than the refresh age: the check keeps it; older: a new token.
    std::optional<QString> checked;
    const auto check = [&] {
        checked.reset();
        TAuthService::CheckSession([&](const QString &) { checked = "valid"; }, [&](const QString &m) { checked = m; });
        EXPECT_TRUE(WaitUntil([&] { return checked.has_value(); }));
        return checked.value_or("");
    };
    EXPECT_EQ(check(), "valid");
    EXPECT_EQ(TAppSession::Token(), first);
    std::this_thread::sleep_for(std::chrono::milliseconds(1200));
    EXPECT_EQ(check(), "valid");
    const QString second = TAppSession::Token();
    EXPECT_NE(second, first);

    // The first token ends with its lifetime; the refreshed one lives on.
    std::this_thread::sleep_for(std::chrono::milliseconds(3000));
    THTTPClient raw;
    EXPECT_EQ(raw.Get(tokens.BaseUrl() + "/Auth/GetAccountType", {{"Authorization", "Bearer " + first}}).StatusCode, 401);
    EXPECT_EQ(raw.Get(tokens.BaseUrl() + "/Auth/GetAccountType", {{"Authorization", "Bearer " + second}}).StatusCode, 200);

    // Once the refreshed one ends too, the next requests (its confirmation refused) report the
    // expired session, once.
    std::this_thread::sleep_for(std::chrono::milliseconds(1300));
    int failures = 0;
    for (int i = 0; i < 2; ++i)
        TApiClient::GetJson("Auth/GetAccountType", nullptr, [&](const QString &, int status) { failures += status == 401; });
    ASSERT_TRUE(WaitUntil([&] { return failures == 2; }));
    EXPECT_EQ(expired, 1);
}
