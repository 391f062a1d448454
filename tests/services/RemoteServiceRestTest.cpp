// The remote-service gateway client and its script component against a gateway on 127.0.0.1: the address it sends to,
// connect, the data member as text, a 401 with a refresh and exactly one retry, health, and no
// secret in its texts.

#include "LegacyScriptHost.h"
#include "Vd.NetworkComponents.h"
#include "Vd.RemoteServiceRest.h"
#include "Vd.VandrelRttiBridge.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <mutex>
#include <thread>

namespace {

// A gateway whose answers the test sets; it records the requests' paths and Authorization.
class TGateway {
public:
    // On another loopback address than 127.0.0.1 the gateway stands for one on the local network.
    explicit TGateway(const char *host = "127.0.0.1") : m_host(QString::fromLatin1(host))
    {
        // Runs on the server's own threads, so the lock covers both the record and the queue of
        // answers. The request is recorded before its answer is looked up, so one that ends in 404
        // still counts in Requests.
        const auto answer = [this](const httplib::Request &req, httplib::Response &res) {
            std::lock_guard lock(m_lock);
            // One string per request: path, Authorization and body with single spaces between. A
            // missing part leaves its space behind, so a connect without Authorization reads
            // "connect  {...}" with two spaces, and a bodiless session request ends in a space.
            Seen.push_back(req.path + " " + req.get_header_value("Authorization") + " " + req.body);
            auto it = Answers.find(req.path);
            if (it == Answers.end() || it->second.empty()) {
                res.status = 404;
                return;
            }
            // Copied rather than bound by reference, because the erase below destroys the front
            // element while status and body are still needed.
            const auto [status, body] = it->second.front();
            // The last answer stays in the queue: {401, 200} gives 401 once and then 200 for each
            // later request, while a single {401} answers 401 forever.
            if (it->second.size() > 1)
                it->second.erase(it->second.begin());
            res.status = status;
            res.set_content(body, "application/json");
        };
        // Both methods share one handler and the record leaves the method out, so these tests
        // check path, Authorization and body but not whether a call was a GET or a POST.
        m_server.Post(".*", answer);
        m_server.Get(".*", answer);
        // The system picks a free port, so parallel runs do not collide. Binding happens here,
        // before the thread starts, because Address needs the port.
        m_port = m_server.bind_to_any_port(host);
        m_thread = std::thread([this] { m_server.listen_after_bind(); });
        // Waits until the server loop runs. Otherwise a very short test could reach stop in the
        // destructor before there is a loop to stop, and the join might not return.
        while (!m_server.is_running())
            std::this_thread::yield();
    }
    ~TGateway()
    {
        // stop makes listen_after_bind return, which lets the join finish. The join must come
        // before the members are destroyed, since the handlers still use m_lock, Answers and Seen.
        m_server.stop();
        m_thread.join();
    }
    // Answers for a path, one per request; the last one repeats.
    void Set(const std::string &path, std::vector<std::pair<int, std::string>> answers)
    {
        std::lock_guard lock(m_lock);
        // Replaces whatever was left in the path's queue and keeps Seen, so request counts run on
        // across several Set calls in one test. Set("query", ...) is stored under
        // "/api/remote/v2/query", the full path the handler looks up.
        Answers["/api/remote/v2/" + path] = std::move(answers);
    }
    std::vector<std::string> Requests()
    {
        // Returns a copy taken under the lock, so a test can index it while the server goes on
        // recording.
        std::lock_guard lock(m_lock);
        return Seen;
    }
    // Written without a scheme and with the API path at the end, so each test using it also goes
    // through the client's address clean-up.
    QString Address() const { return QStringLiteral("%1:%2/api/remote/v2/").arg(m_host).arg(m_port); }

    std::map<std::string, std::vector<std::pair<int, std::string>>> Answers;
    std::vector<std::string> Seen;

private:
    QString m_host;
    httplib::Server m_server;
    int m_port = 0;
    std::thread m_thread;
    // Guards Answers and Seen, which the test's thread and the server's threads both touch.
    std::mutex m_lock;
};

// The smallest reply shown here that makes Connect succeed; later requests are then expected to
// carry "Bearer tok-1".
const std::string kConnected = R"({"status":true,"message":"","data":{"accessToken":"tok-1"}})";

} // namespace

TEST(RemoteRestAddress, KeptAsWrittenWithHttpWhenItNamesNoScheme)
{
    const struct {
        const char *Given;
        const char *Sent;
    } cases[] = {
        {" 127.0.0.1:8080/api/remote/v2/ ", "http://127.0.0.1:8080"},
        {"localhost/Api/Remote/V2", "http://localhost"},
        {"gw.example.com//", "http://gw.example.com"},
        {"192.168.1.20:8080/api/remote/v2/", "http://192.168.1.20:8080"},
        {"http://gw.example.com/base/", "http://gw.example.com/base"},
        {"HTTPS://gw.example.com/API/REMOTE/V2", "HTTPS://gw.example.com"},
        {"", ""},
    };
    TvdRemoteRestService gateway;
    for (const auto &c : cases) {
        gateway.BaseUrl = QString::fromUtf8(c.Given);
        EXPECT_EQ(gateway.NormalizedBaseUrl(), QString::fromUtf8(c.Sent)) << c.Given;
    }
}

// Four Connect calls use up the four queued answers in order, so the order of the expectations has
// to follow the order of the list.
TEST(RemoteRest, ConnectKeepsTheTokenAndFailsWithTheServersWordsOrItsOwn)
{
    TGateway server;
    TvdRemoteRestService gateway;
    gateway.BaseUrl = server.Address();
    gateway.ServiceName = "erp";
    gateway.ClientSecret = "s3cret";

    // A token of blanks counts as no token even with status true. With no message in the reply the
    // client gives its own text with the HTTP code; the second reply has a message, and that is
    // used instead.
    server.Set("connect", {{200, R"({"status":true,"data":{"accessToken":"  "}})"},
                           {200, R"({"status":true,"message":"No token for you","data":{}})"},
                           {500, "<html>oops</html>"},
                           {200, kConnected}});
    EXPECT_FALSE(gateway.Connect());
    EXPECT_EQ(gateway.LastResult(), "Connect failed (HTTP 200).");
    EXPECT_FALSE(gateway.Connect());
    EXPECT_EQ(gateway.LastResult(), "No token for you");
    EXPECT_FALSE(gateway.Connect());
    // A body that is not JSON is quoted in the result together with its status, so the gateway's
    // error page can be seen.
    EXPECT_EQ(gateway.LastResult(), "Connect: invalid response (HTTP 500): <html>oops</html>");
    EXPECT_TRUE(gateway.Connect());
    EXPECT_TRUE(gateway.Connected());
    EXPECT_EQ(gateway.AccessToken, "tok-1");
    EXPECT_EQ(gateway.LastResult(), "Connected.");
    // The two spaces after the path show that connect goes out without an Authorization header.
    EXPECT_EQ(server.Requests().back(), R"(/api/remote/v2/connect  {"serviceName":"erp","clientSecret":"s3cret"})");
}

// The return value is the data member alone; whether the call worked has to be read from
// LastResult, since an empty text can also be a valid result.
TEST(RemoteRest, TheDataMemberComesBackAsText)
{
    TGateway server;
    TvdRemoteRestService gateway;
    gateway.BaseUrl = server.Address();
    // Without a token the call stops in the client: the text asks for Connect and the gateway sees
    // no request.
    EXPECT_EQ(gateway.Query("select 1"), "");
    EXPECT_EQ(gateway.LastResult(), "Call Connect first.");
    EXPECT_TRUE(server.Requests().empty());

    server.Set("connect", {{200, kConnected}});
    ASSERT_TRUE(gateway.Connect());
    // One answer for each Query below: an array comes back as compact JSON with its letters
    // unescaped, a string without its quotes, null as an empty text, and status false as an empty
    // text even though data holds "x".
    server.Set("query", {{200, R"({"status":true,"data":[{"id":1,"ad":"Çay"}]})"},
                         {200, R"({"status":true,"message":"fine","data":"plain"})"},
                         {200, R"({"status":true,"data":null})"},
                         {200, R"({"status":false,"data":"x"})"}});
    EXPECT_EQ(gateway.Query("select * from t"), R"([{"id":1,"ad":"Çay"}])");
    EXPECT_EQ(gateway.Query("q"), "plain");
    EXPECT_EQ(gateway.LastResult(), "fine");
    EXPECT_EQ(gateway.Query("q"), "");
    EXPECT_EQ(gateway.Query("q"), "");
    EXPECT_EQ(gateway.LastResult(), "Request failed (HTTP 200).");

    server.Set("proc", {{200, R"({"status":true,"data":{"ok":1}})"}});
    // The second argument travels as a JSON string, not as a nested object, which is why its
    // quotes arrive escaped in the recorded body.
    EXPECT_EQ(gateway.ExecProc("sp_x", R"({"a":1})"), R"({"ok":1})");
    EXPECT_EQ(server.Requests().back(), R"(/api/remote/v2/proc Bearer tok-1 {"name":"sp_x","data":"{\"a\":1}"})");
}

// The request counts are the real check here. They run on through the test: 1 after connect, 4
// after the first query, 7 after the second, 10 after the third.
TEST(RemoteRest, A401RefreshesTheSessionAndSendsExactlyOnceMore)
{
    TGateway server;
    TvdRemoteRestService gateway;
    gateway.BaseUrl = server.Address();
    server.Set("connect", {{200, kConnected}});
    ASSERT_TRUE(gateway.Connect());

    // The refresh gives its token at the top level; the retry carries it.
    server.Set("query", {{401, R"({"status":false})"}, {200, R"({"status":true,"data":"rows"})"}});
    // The refresh succeeds although status is false: the token it carries is enough.
    server.Set("session", {{200, R"({"status":false,"accessToken":"tok-2"})"}});
    EXPECT_EQ(gateway.Query("q"), "rows");
    std::vector<std::string> seen = server.Requests();
    // Connect, query, session, query again: the retry repeats the same body and differs only in
    // its token.
    ASSERT_EQ(seen.size(), 4u);
    EXPECT_EQ(seen[1], R"(/api/remote/v2/query Bearer tok-1 {"sql":"q"})");
    EXPECT_EQ(seen[2], "/api/remote/v2/session Bearer tok-1 ");
    EXPECT_EQ(seen[3], R"(/api/remote/v2/query Bearer tok-2 {"sql":"q"})");

    // A second 401 is an ordinary failure: no third send.
    server.Set("query", {{401, R"({"status":false})"}});
    EXPECT_EQ(gateway.Query("q"), "");
    EXPECT_EQ(gateway.LastResult(), "Request failed (HTTP 401).");
    seen = server.Requests();
    ASSERT_EQ(seen.size(), 7u);
    // Skips the four requests of the first part; of the three new ones, two are queries and one is
    // the refresh.
    EXPECT_EQ(std::count_if(seen.begin() + 4, seen.end(), [](const std::string &s) { return s.starts_with("/api/remote/v2/query"); }),
              2);

    // Refresh and connect both refused: nothing resent.
    server.Set("session", {{401, R"({"status":false,"message":"expired"})"}});
    server.Set("connect", {{403, R"({"status":false,"message":"revoked"})"}});
    EXPECT_EQ(gateway.Query("q"), "");
    EXPECT_EQ(gateway.LastResult(), "revoked");
    EXPECT_FALSE(gateway.Connected());
    EXPECT_EQ(server.Requests().size(), 10u);
}

// Health is called here with no Connect before it. It hands back the raw body even when that is
// not JSON, and only LastResult tells the two cases apart.
TEST(RemoteRest, HealthGivesTheBodyAndNoTextCarriesASecret)
{
    TGateway server;
    TvdRemoteRestService gateway;
    gateway.BaseUrl = server.Address();
    server.Set("health", {{200, "up"}, {200, R"({"status":true})"}});
    EXPECT_EQ(gateway.Health(), "up");
    EXPECT_EQ(gateway.LastResult(), "Health: invalid response (HTTP 200).");
    EXPECT_EQ(gateway.Health(), R"({"status":true})");
    EXPECT_EQ(gateway.LastResult(), "OK");

    // Both secrets are set before the failing calls so that there is something to leak. Nothing is
    // expected to listen on port 1, so both calls end in a transport error, whose text is the one
    // being checked.
    gateway.ClientSecret = "s3cret-value";
    gateway.AccessToken = "tok-secret";
    gateway.BaseUrl = "127.0.0.1:1";
    EXPECT_FALSE(gateway.RefreshSession());
    // Copied at once, because the Connect below overwrites LastResult.
    const QString refreshed = gateway.LastResult();
    EXPECT_FALSE(gateway.Connect());
    const QString connected = gateway.LastResult();
    EXPECT_TRUE(refreshed.startsWith("RefreshSession: ")) << qPrintable(refreshed);
    EXPECT_TRUE(connected.startsWith("Connect: ")) << qPrintable(connected);
    for (const QString &text : {refreshed, connected})
        EXPECT_FALSE(text.contains("s3cret") || text.contains("tok-secret")) << qPrintable(text);
}

// The component looks its settings up through a hook by its own name, fills its fields from them,
// then connects and picks the gateway call from the command's text.
TEST(RemoteServiceComponent, ReadsThePanelConnectsAndRoutesCommands)
{
    TGateway server;
    TvdRemoteService service;
    service.SetName("erp");
    // The hook is shared by the whole program, so it is cleared first to get the no-access case
    // whatever ran before.
    TVandrelRttiBridge::FetchProjectParamHook = nullptr;
    EXPECT_FALSE(service.Connect());
    EXPECT_TRUE(service.RemoteResult().startsWith("TvdRemoteService: proje parametre servisine erisim yok"));

    QStringList asked;
    TVdRemoteParamResult panel;
    // Captures by reference and returns the panel as it is at the moment of the call, so the
    // changes to panel further down reach the next Connect without setting the hook again.
    TVandrelRttiBridge::FetchProjectParamHook = [&](const QString &module, const QString &name) {
        asked << module + "/" + name;
        return panel;
    };
    // The panel is still in its default state, which counts as not found; the lookup itself did
    // happen, once, as asked shows.
    EXPECT_FALSE(service.Connect());
    EXPECT_EQ(service.RemoteResult(), "TvdRemoteService: \"erp\" adinda panelde kayitli bir uzak servis bulunamadi.");
    EXPECT_EQ(asked, QStringList{"PROJECT.DATA.REMOTESERVICE/erp"});

    // Members without braces; the single token stands in for the client secret; the address
    // loses its endpoint ending.
    panel.Found = true;
    // A second address that must lose to ServiceAddress; if it were used, the connect would not
    // reach this gateway.
    panel.ValueStr = "unused.example.com";
    panel.ValueInteger = 1;
    panel.ValueText = QStringLiteral(R"("SingleToken":"single-1","UseCryption":"1","ServiceAddress":"%1soap/IVdRemoteService/")")
                          .arg(server.Address().section("/api/", 0, 0) + "/");
    server.Set("connect", {{200, kConnected}});
    ASSERT_TRUE(service.Connect()) << qPrintable(service.RemoteResult());
    // The stored parameters are the panel's text wrapped to a one-element array, which turns the
    // bare members into readable JSON.
    EXPECT_EQ(service.RemoteServiceParams, "[{" + panel.ValueText + "}]");
    EXPECT_EQ(service.RemoteServiceAddr, server.Address().section("/api/", 0, 0));
    EXPECT_TRUE(service.RemoteServiceIsRegistered && service.RemoteServiceUseCryption);
    // The panel's text has no member for compression, so the flag stays off.
    EXPECT_FALSE(service.RemoteServiceUseZipCompress);
    EXPECT_EQ(service.ClientSecret, "single-1");
    EXPECT_EQ(service.RemoteServiceName, "erp");
    EXPECT_TRUE(service.RemoteConnected());
    EXPECT_EQ(service.RemoteServiceActiveToken, "tok-1");
    EXPECT_EQ(server.Requests().back(), R"(/api/remote/v2/connect  {"serviceName":"erp","clientSecret":"single-1"})");

    server.Set("query", {{200, R"({"status":true,"data":"q"})"}});
    server.Set("proc", {{200, R"({"status":true,"data":"p"})"}});
    // Plain text is SQL. A commandtype may come as bare members, an object or an array, and its
    // value is matched in any case ("GET"). The member's name is not: "CommandType" is not
    // recognised, so the whole text goes out as SQL. The second argument "d" reaches the gateway
    // only for a proc.
    const struct {
        const char *Command;
        const char *Result;
        const char *Request;
    } commands[] = {
        {"select 1", "q", R"(/api/remote/v2/query Bearer tok-1 {"sql":"select 1"})"},
        {R"("commandtype":"proc","command":"sp_a")", "p", R"(/api/remote/v2/proc Bearer tok-1 {"name":"sp_a","data":"d"})"},
        {R"([{"commandtype":"GET","command":"select 2"}])", "q", R"(/api/remote/v2/query Bearer tok-1 {"sql":"select 2"})"},
        {R"({"CommandType":"proc"})", "q", R"(/api/remote/v2/query Bearer tok-1 {"sql":"{\"CommandType\":\"proc\"}"})"},
    };
    for (const auto &c : commands) {
        EXPECT_EQ(service.RemoteExec(c.Command, "d"), c.Result) << c.Command;
        EXPECT_EQ(server.Requests().back(), c.Request) << c.Command;
    }
    // Taken before the refused commands, so the comparison below proves that neither of them
    // reached the gateway.
    const size_t sent = server.Requests().size();
    EXPECT_EQ(service.RemoteExec(R"({"commandtype":"compile"})", ""), "");
    EXPECT_EQ(service.RemoteResult(), "TvdRemoteService.RemoteExec: COMPILE REST kapisinda desteklenmiyor.");
    EXPECT_EQ(service.RemoteExec(R"({"commandtype":"put"})", ""), "");
    EXPECT_EQ(service.RemoteResult(), "TvdRemoteService.RemoteExec: bilinmeyen commandtype \"put\".");
    EXPECT_EQ(server.Requests().size(), sent);
    // The lambda refers to asked and panel, which end with this test, so it must not stay
    // installed.
    TVandrelRttiBridge::FetchProjectParamHook = nullptr;
}

class RemoteServiceScript : public LegacyScriptHost {};

// A script's service whose panel names a gateway on the local network without a scheme reaches
// it over plain HTTP.
TEST_F(RemoteServiceScript, AnAddressWithoutASchemeIsReachedOverHttp)
{
    TGateway server("127.0.0.2");
    server.Set("connect", {{200, kConnected}});
    server.Set("health", {{200, R"({"status":true,"message":"","data":{}})"}});
    TVdRemoteParamResult panel;
    panel.Found = true;
    // Here the panel's text is a complete object with its own ClientSecret, unlike the bare
    // members and SingleToken of the test above.
    panel.ValueText = QStringLiteral(R"({"ServiceAddress":"%1","ClientSecret":"s3cret"})").arg(server.Address());
    TVandrelRttiBridge::FetchProjectParamHook = [&](const QString &, const QString &) { return panel; };
    // Each Emit adds one text to the returned list, in script order. RemoteResult is emitted
    // twice: "Connected." after Connect, then "OK" once Health has replaced it.
    EXPECT_EQ(Run(QStringLiteral("var S: TvdRemoteService;\n"
                                 "begin\n"
                                 "  S := TvdRemoteService.Create(nil);\n"
                                 "  S.RemoteServiceName := 'depo';\n"
                                 "  Emit(S.Connect); Emit(S.RemoteConnected); Emit(S.RemoteResult); Emit(S.RemoteServiceAddr);\n"
                                 "  S.Health; Emit(S.RemoteResult);\n"
                                 "  S.Free;\n"
                                 "end.")),
              QStringList({"True", "True", "Connected.", server.Address().section("/api/", 0, 0), "OK"}));
    TVandrelRttiBridge::FetchProjectParamHook = nullptr;
    // One connect and one health: reading RemoteConnected, RemoteResult and RemoteServiceAddr
    // sends nothing.
    ASSERT_EQ(server.Requests().size(), 2u);
    EXPECT_EQ(server.Requests()[0], R"(/api/remote/v2/connect  {"serviceName":"depo","clientSecret":"s3cret"})");
}
