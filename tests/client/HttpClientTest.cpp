#include "System.Net.HttpClient.h"

#include "PlatformStandIn.h"

#include <QElapsedTimer>
#include <gtest/gtest.h>

namespace {

using Reply = TPlatformStandIn::Reply;

class HttpClient : public testing::Test {
protected:
    // Trust given by TrustCertificate would otherwise outlive its test, and the refusal that the
    // TLS test expects first would then depend on the order in which the tests run.
    void TearDown() override { THTTPTrust::SetTrustedCertificates({}); }
};

} // namespace

TEST_F(HttpClient, VerbsHeadersAndStatusOverPlainHttp)
{
    TPlatformStandIn server;
    server.Script("POST", "Echo", Reply{201, R"({"ok":1})"});
    server.Script("DELETE", "Thing", Reply{404, "gone"});
    THTTPClient client;
    // Set on the client, while Authorization goes with the single call, so the log below shows
    // both ways of adding a header at work.
    client.SetCustomHeader("Content-Type", "application/json");

    IHTTPResponse r = client.Post(server.BaseUrl() + "/Echo", "{\"a\":\"ş\"}", {{"Authorization", "Bearer t"}});
    EXPECT_EQ(r.StatusCode, 201);
    EXPECT_EQ(r.ContentAsString(), R"({"ok":1})");
    EXPECT_EQ(r.HeaderValue("content-type"), "application/json");

    // The handle is reset between requests: the DELETE carries neither body nor old headers.
    r = client.Delete(server.BaseUrl() + "/Thing");
    EXPECT_EQ(r.StatusCode, 404);
    EXPECT_EQ(r.ContentAsString(), "gone");

    const auto log = server.Requests();
    // An ASSERT, because log[0] and log[1] are indexed next and a shorter list must stop the test
    // here.
    ASSERT_EQ(log.size(), 2);
    EXPECT_EQ(log[0].Method, "POST");
    EXPECT_EQ(log[0].Authorization, "Bearer t");
    EXPECT_EQ(log[0].ContentType, "application/json");
    // The letter ş is two bytes in UTF-8, C5 9F, so this comparison catches a body that was
    // narrowed or encoded twice on its way.
    EXPECT_EQ(QString::fromUtf8(log[0].Body), "{\"a\":\"ş\"}");
    EXPECT_EQ(log[1].Method, "DELETE");
    EXPECT_EQ(log[1].Authorization, "");
    EXPECT_TRUE(log[1].Body.isEmpty());

    // A CR LF inside a value would end the header line and start a second header, so the client
    // has to raise instead of sending it.
    EXPECT_THROW(client.Get(server.BaseUrl(), {{"X-Bad", "a\r\nInjected: 1"}}), ENetHTTPClientException);
}

TEST_F(HttpClient, TlsVerifiesAgainstTheTrustedAuthority)
{
    TPlatformStandIn server(TPlatformStandIn::Scheme::Https);
    server.Script("GET", "Ping", Reply{200, "pong"});
    THTTPClient client;
    client.ConnectionTimeout = 2000;
    client.ResponseTimeout = 2000;

    // Not trusted (the system store does not know the test authority): refused.
    EXPECT_THROW(client.Get(server.BaseUrl() + "/Ping"), ENetHTTPClientException);

    // The client that was just refused is used again, so trust must be looked up for each request
    // and not fixed when the client is built.
    TPlatformStandIn::TrustCertificate();
    EXPECT_EQ(client.Get(server.BaseUrl() + "/Ping").ContentAsString(), "pong");

    // The certificate names 127.0.0.1 only: another name for the same host fails verification.
    EXPECT_THROW(client.Get(QStringLiteral("https://localhost:%1/services/Ping").arg(server.Port())),
                 ENetHTTPClientException);
}

TEST_F(HttpClient, FailuresThatAreNotAnAnswerRaise)
{
    THTTPClient client;
    // 300 ms to connect plus 150 ms to answer makes 450 ms. The 1500 ms limit below leaves room
    // for a slow machine and still lies well under the scripted 3000 ms delay.
    client.ConnectionTimeout = 300;
    client.ResponseTimeout = 150;
    // With nothing listening there is no status to report, hence the exception. A 404, as in the
    // first test, is an answer and comes back as a normal reply.
    EXPECT_THROW(client.Get(QStringLiteral("http://127.0.0.1:%1/").arg(TPlatformStandIn::ClosedPort())), ENetHTTPClientException);
    for (const char *url : {"ftp://127.0.0.1/x", "file:///etc/passwd", "gopher://127.0.0.1/"})
        EXPECT_THROW(client.Get(url), ENetHTTPClientException) << url;

    TPlatformStandIn server;
    server.Script("GET", "Slow", Reply{200, "late", 3000});
    QElapsedTimer timer;
    timer.start();
    EXPECT_THROW(client.Get(server.BaseUrl() + "/Slow"), ENetHTTPClientException);
    EXPECT_LT(timer.elapsed(), 1500); // bounded by the two time-outs, not the server's 3 s
}

TEST_F(HttpClient, RedirectsStayOnHttpOrHttps)
{
    TPlatformStandIn server;
    server.Script("GET", "Ping", Reply{200, "pong"});
    // The Location is relative: "Ping" resolved against /services/ToPing gives /services/Ping, the
    // route scripted above.
    server.Script("GET", "ToPing", Reply{302, "", 0, "text/plain", {{"Location", "Ping"}}});
    server.Script("GET", "ToFile", Reply{302, "", 0, "text/plain", {{"Location", "file:///etc/hostname"}}});
    THTTPClient client;
    EXPECT_EQ(client.Get(server.BaseUrl() + "/ToPing").ContentAsString(), "pong");
    EXPECT_THROW(client.Get(server.BaseUrl() + "/ToFile"), ENetHTTPClientException);
}

TEST_F(HttpClient, RedirectsOfHttpsRequestsStayOnHttps)
{
    TPlatformStandIn tls(TPlatformStandIn::Scheme::Https);
    TPlatformStandIn plain;
    TPlatformStandIn::TrustCertificate();
    plain.Script("POST", "Catch", Reply{200, "caught"});
    tls.Script("POST", "Echo", Reply{200, "echoed"});
    tls.Script("POST", "ToPlain", Reply{307, "", 0, "text/plain", {{"Location", (plain.BaseUrl() + "/Catch").toUtf8()}}});
    tls.Script("POST", "ToTls", Reply{308, "", 0, "text/plain", {{"Location", (tls.BaseUrl() + "/Echo").toUtf8()}}});
    THTTPClient client;

    // A 307 keeps the method and the body: followed to plain http it would send the password
    // in the clear.
    EXPECT_THROW(client.Post(tls.BaseUrl() + "/ToPlain", R"({"password":"secret"})"), ENetHTTPClientException);
    // The exception alone would not prove that nothing was sent, since it could be raised after
    // the fact. The plain server's own count does.
    EXPECT_EQ(plain.CountRequests("Catch"), 0);

    EXPECT_EQ(client.Post(tls.BaseUrl() + "/ToTls", "body").ContentAsString(), "echoed");
    // A 308 keeps method and body as well, so the last request logged is the repeated POST to Echo
    // with its body intact.
    EXPECT_EQ(tls.Requests().last().Body, "body");
}

TEST_F(HttpClient, ReplyBodiesAreCapped)
{
    TPlatformStandIn server;
    const QByteArray big(300 * 1024, 'x');
    server.Script("GET", "Sized", Reply{200, big});
    Reply streamed{200, big};
    // Chunked replies announce no total length, so the cap can only be enforced by counting bytes
    // as they arrive. The Sized route covers a reply sent without chunking.
    streamed.Chunked = true;
    server.Script("GET", "Streamed", streamed);
    THTTPClient client;
    for (const char *path : {"/Sized", "/Streamed"}) {
        SCOPED_TRACE(path);
        // The body is 300 * 1024 = 307200 bytes. A cap of 307199 refuses it and 307200 lets it
        // through, which pins the comparison to the exact byte.
        client.MaxResponseBytes = big.size() - 1;
        EXPECT_THROW(client.Get(server.BaseUrl() + path), ENetHTTPResponseTooLarge);
        client.MaxResponseBytes = big.size(); // exactly at the cap is fine
        EXPECT_EQ(client.Get(server.BaseUrl() + path).Content.size(), big.size());
    }
}
