// The network clients against servers that misbehave, on 127.0.0.1: floods of header and trailer
// lines, redirects that would carry secrets or a body to another origin, a SOAP reply nested
// too deep, JSON that would grow without bound or holds numbers beyond a double, a TLS server
// that speaks only 1.2; and a Pascal unit that drives the network factory and the REST client.

#include "LegacyScriptHost.h"
#include "MQTTBroker.h" // PumpUntil
#include "ProcessMemory.h"
#include "SanitizerBuild.h"
#include "RawLoopbackServer.h"
#include "TestAuthority.h"
#include "Vd.JsonQuery.h"
#include "Vd.LegacyJSON.h"
#include "Vd.NetworkComponents.h"
#include "Vd.VandrelRttiBridge.h"
#include "uRest.h"

#include "FMX.Forms.h"
#include "System.JSON.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <gtest/gtest.h>
#include <httplib.h>
#include <openssl/ssl.h>

#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <tuple>

namespace {

// --- helpers --------------------------------------------------------------------------------------

template <typename Pred>
bool WaitFor(Pred done, int ms = 10000)
{
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return done();
}

bool SendAll(int fd, const std::string &data)
{
    for (size_t at = 0; at < data.size();) {
        const ssize_t n = send(fd, data.data() + at, data.size() - at, MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        at += size_t(n);
    }
    return true;
}

// A server that answers every request streamed: Head, then Count copies of Line in batches,
// then Tail; it stops when the client goes away.
class TFloodServer {
public:
    std::string Head, Line, Tail;
    qint64 Count = 0;

    QString Url() const { return QStringLiteral("http://127.0.0.1:%1/flood").arg(m_server.Port()); }

private:
    void Flood(int fd) const
    {
        if (!SendAll(fd, Head))
            return;
        std::string batch;
        for (qint64 i = 0; i < Count;) {
            batch.clear();
            for (; batch.size() < 65536 && i < Count; ++i)
                batch += Line;
            if (!SendAll(fd, batch))
                return;
        }
        SendAll(fd, Tail);
    }

    TRawLoopbackServer m_server{[this](int fd, const std::string &) { Flood(fd); }};
};

// A cpp-httplib server on 127.0.0.1 run on its own thread.
class TSite {
public:
    explicit TSite(std::unique_ptr<httplib::Server> server = std::make_unique<httplib::Server>())
        : Server(std::move(server))
    {
    }
    void Start()
    {
        m_port = Server->bind_to_any_port("127.0.0.1");
        m_thread = std::thread([this] { Server->listen_after_bind(); });
        while (!Server->is_running())
            std::this_thread::yield();
    }
    ~TSite()
    {
        Server->stop();
        if (m_thread.joinable())
            m_thread.join();
    }
    QString Base(const char *scheme = "http") const { return QStringLiteral("%1://127.0.0.1:%2").arg(scheme).arg(m_port); }

    std::unique_ptr<httplib::Server> Server;

private:
    int m_port = 0;
    std::thread m_thread;
};

// --- header and trailer floods --------------------------------------------------------------------

TEST(HostileHttp, HeaderAndTrailerLinesShareOneCap)
{
    const std::string chunkedHead = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n0\r\n";
    const struct {
        const char *What;
        std::string Head, Line, Tail;
        qint64 Count;
        bool TooLarge;
    } cases[] = {
        {"5,000,000 trailer lines", chunkedHead, "X-Trailer-Line: 0123456789\r\n", "\r\n", 5'000'000, true},
        {"5,000,000 header lines", "HTTP/1.1 200 OK\r\n", "X-Header-Line: 0123456789\r\n",
         "Content-Length: 5\r\n\r\nhello", 5'000'000, true},
        {"a few trailers", chunkedHead, "X-Trailer-Line: 0123456789\r\n", "\r\n", 10, false},
    };
    for (const auto &c : cases) {
        TFloodServer server;
        server.Head = c.Head;
        server.Line = c.Line;
        server.Tail = c.Tail;
        server.Count = c.Count;
        THTTPClient client;
        QElapsedTimer clock;
        clock.start();
        QString error;
        IHTTPResponse reply;
        const qint64 grown = PeakGrowthMb([&] {
            try {
                reply = client.Get(server.Url());
            } catch (const ENetHTTPResponseTooLarge &e) {
                error = e.Message;
            }
        });
        EXPECT_LT(grown, 100) << c.What;
        EXPECT_LT(clock.elapsed(), 10000) << c.What;
        if (c.TooLarge) {
            EXPECT_EQ(error, QStringLiteral("The reply's header lines are larger than %1 bytes")
                                 .arg(THTTPClient::DefaultMaxHeaderBytes))
                << c.What;
        } else {
            EXPECT_EQ(error, "") << c.What;
            EXPECT_EQ(reply.Content, "hello");
        }
    }

    // The HTTP component reports it as its error text.
    TFloodServer server;
    server.Head = chunkedHead;
    server.Line = "X-Trailer-Line: 0123456789\r\n";
    server.Count = 5'000'000;
    TVdHttp http;
    EXPECT_TRUE(http.GetRequest(server.Url()).startsWith("Error: The reply's header lines are larger than"));
}

// --- redirects ------------------------------------------------------------------------------------

// Records what reaches "/land": method, key, authorization and body.
struct TLanding {
    std::mutex Lock;
    std::vector<std::string> Seen;

    void Install(httplib::Server &server)
    {
        const auto land = [this](const httplib::Request &req, httplib::Response &res) {
            std::lock_guard lock(Lock);
            Seen.push_back(req.method + " key=" + req.get_header_value("X-Api-Key") +
                           " auth=" + req.get_header_value("Authorization") + " body=" + req.body);
            res.set_content("landed", "text/plain");
        };
        server.Get("/land", land);
        server.Post("/land", land);
    }
    std::vector<std::string> Take()
    {
        std::lock_guard lock(Lock);
        return std::exchange(Seen, {});
    }
};

TEST(HostileHttp, ARedirectToAnotherOriginCarriesNoHeaderAndNoBody)
{
    TLanding atHome, abroad;
    TSite home, other;
    atHome.Install(*home.Server);
    abroad.Install(*other.Server);
    const auto jump = [&](const httplib::Request &req, httplib::Response &res) {
        res.status = std::stoi(req.get_param_value("status"));
        res.set_header("Location", req.get_param_value("to"));
    };
    home.Server->Get("/jump", jump);
    home.Server->Post("/jump", jump);
    home.Start();
    other.Start();

    const TNetHeaders secrets = {{"X-Api-Key", "k-123"}, {"Authorization", "Bearer t"}};
    const QByteArray body = "password=secret";
    const struct {
        const char *Method;
        int Status;
        bool Abroad;
        const char *Lands; // what the landing page sees; nullptr: the request is refused
    } cases[] = {
        {"POST", 307, true, nullptr},
        {"POST", 308, true, nullptr},
        {"GET", 307, true, "GET key= auth= body="},
        {"GET", 302, true, "GET key= auth= body="},
        {"POST", 302, true, "GET key= auth= body="},
        {"POST", 303, true, "GET key= auth= body="},
        {"GET", 302, false, "GET key=k-123 auth=Bearer t body="},
        {"POST", 307, false, "POST key=k-123 auth=Bearer t body=password=secret"},
        {"POST", 303, false, "GET key=k-123 auth=Bearer t body="},
    };
    for (const auto &c : cases) {
        const QString target = (c.Abroad ? other : home).Base() + "/land";
        const QString url = home.Base() + QStringLiteral("/jump?status=%1&to=%2").arg(c.Status).arg(target);
        THTTPClient client;
        const bool post = QString::fromLatin1(c.Method) == "POST";
        QString error;
        try {
            const IHTTPResponse reply = client.Execute(c.Method, url, post ? &body : nullptr, secrets);
            EXPECT_EQ(reply.StatusCode, 200) << c.Method << " " << c.Status;
        } catch (const ENetHTTPClientException &e) {
            error = e.Message;
        }
        const std::vector<std::string> seen = (c.Abroad ? abroad : atHome).Take();
        const std::string where = std::string(c.Method) + " " + std::to_string(c.Status) + (c.Abroad ? " abroad" : " at home");
        if (!c.Lands) {
            EXPECT_TRUE(error.contains("Redirect to another origin refused")) << where << " " << qPrintable(error);
            EXPECT_TRUE(seen.empty()) << where;
        } else {
            EXPECT_EQ(error, "") << where;
            EXPECT_EQ(seen, std::vector<std::string>{c.Lands}) << where;
        }
    }

    // The plain HTTP component's form post meets the same refusal.
    TVdHttp http;
    TStringList fields;
    fields.Add("password=secret");
    const QString answer = http.PostRequest(
        home.Base() + QStringLiteral("/jump?status=307&to=%1/land").arg(other.Base()), &fields);
    EXPECT_TRUE(answer.startsWith("Error: ")) << qPrintable(answer);
    EXPECT_TRUE(abroad.Take().empty());
}

// --- TLS versions ---------------------------------------------------------------------------------

TEST(HostileHttp, SecureProtocolsBoundTheTlsVersionsOfTheRestClient)
{
    TSite site(TTestAuthority::NewServer(true));
    SSL_CTX_set_max_proto_version(static_cast<httplib::SSLServer *>(site.Server.get())->ssl_context(), TLS1_2_VERSION);
    site.Server->Get("/v", [](const httplib::Request &, httplib::Response &res) {
        res.set_content(R"({"ok":1})", "application/json");
    });
    site.Start();
    THTTPTrust::SetTrustedCertificates(TTestAuthority::Get().Made.Authority.CertificatePem);
    const auto bit = [](THTTPSecureProtocol p) { return 1 << int(p); };
    const struct {
        int Protocols;
        const char *Error; // nullptr: the request completes
    } cases[] = {
        {0, nullptr},
        {bit(THTTPSecureProtocol::TLS12), nullptr},
        {bit(THTTPSecureProtocol::TLS12) | bit(THTTPSecureProtocol::TLS13), nullptr},
        {bit(THTTPSecureProtocol::TLS13), "Error executing request: Error sending data: (35)"},
        {bit(THTTPSecureProtocol::SSL3), "Error executing request: None of the secure protocols asked for can be used"},
    };
    for (const auto &c : cases) {
        TVDRest rest;
        rest.SetBaseURL(site.Base("https"));
        rest.SetResource("v");
        rest.SetSecureProtocols(c.Protocols);
        QString error;
        try {
            rest.Execute();
        } catch (const ERESTException &e) {
            error = e.Message;
        }
        if (c.Error) {
            EXPECT_TRUE(error.startsWith(c.Error)) << c.Protocols << " " << qPrintable(error);
        } else {
            EXPECT_EQ(error, "") << c.Protocols;
            EXPECT_EQ(rest.GetResponse(), R"({"ok":1})");
        }
    }
    THTTPTrust::SetTrustedCertificates({});
}

TEST(HostileHttp, WritingContentTypeSetsTheRequestsContentType)
{
    TSite site;
    std::mutex lock;
    std::vector<std::string> types;
    site.Server->Post("/t", [&](const httplib::Request &req, httplib::Response &res) {
        std::lock_guard guard(lock);
        types.push_back(req.get_header_value("Content-Type"));
        res.set_content("{}", "application/json");
    });
    site.Start();
    TVDRest rest;
    rest.SetBaseURL(site.Base());
    rest.SetResource("t");
    rest.SetMethod(int(TRESTRequestMethod::rmPOST));
    rest.AddBody("<a/>", "text/xml");
    rest.Execute();
    rest.SetContentType("application/vnd.test+xml");
    rest.Execute(); // the client's content type wins over the body's own
    TMemoryStream stream;
    stream.SetData("raw");
    rest.SetStreamBody(&stream);
    rest.Execute();
    EXPECT_EQ(types, (std::vector<std::string>{"text/xml", "application/vnd.test+xml", "application/vnd.test+xml"}));
}

// --- deep SOAP ------------------------------------------------------------------------------------

class TDeepSoap {
public:
    explicit TDeepSoap(int depth)
    {
        std::string inner;
        inner.reserve(size_t(depth) * 7 + 8);
        for (int i = 0; i < depth; ++i)
            inner += "<a>";
        inner += "x";
        for (int i = 0; i < depth; ++i)
            inner += "</a>";
        m_reply = R"(<?xml version="1.0" encoding="utf-8"?><soap:Envelope xmlns:soap="http://schemas.xmlsoap.org/soap/envelope/"><soap:Body><DoOperationResponse xmlns="urn:test:"><DoOperationResult>)" +
                  inner + "</DoOperationResult></DoOperationResponse></soap:Body></soap:Envelope>";
        m_site.Server->Post("/Marvexs/Nutrel/NutrelTR.asmx", [this](const httplib::Request &, httplib::Response &res) {
            res.set_content(m_reply, "text/xml; charset=utf-8");
        });
        m_site.Start();
        m_saved = {TvdMarvexServices::ServiceAddress(), TvdMarvexServices::ServiceNamespace()};
        TvdMarvexServices::SetService(m_site.Base() + "/Marvexs/Nutrel/NutrelTR.asmx", "urn:test:");
    }
    ~TDeepSoap() { TvdMarvexServices::SetService(m_saved.first, m_saved.second); }

private:
    TSite m_site;
    std::string m_reply;
    std::pair<QString, QString> m_saved;
};

TEST(HostileSoap, ADeepReplyRaisesAClearErrorAndTheThreadedCallLogsIt)
{
    const QString tooDeep = QStringLiteral("The service's reply is nested deeper than %1 levels").arg(THTTPRIO::MaxReplyDepth);
    const struct {
        int Depth;
        const char *Result; // nullptr: the call raises tooDeep
    } cases[] = {{60000, nullptr}, {300, nullptr}, {20, "x"}};
    for (const auto &c : cases) {
        TDeepSoap service(c.Depth);
        TvdMarvexServices marvex;
        QString error, result;
        try {
            result = marvex.DoOperation("p");
        } catch (const Exception &e) {
            error = e.Message;
        }
        if (c.Result) {
            EXPECT_EQ(result, c.Result) << c.Depth;
        } else {
            EXPECT_EQ(error, tooDeep) << c.Depth;
        }
    }

    TDeepSoap service(60000);
    TvdMarvexServices marvex;
    QStringList called;
    TVandrelRttiBridge::CallRoutineHook = [&](const QString &name) { called << name; };
    marvex.DoOperationThread("p", "Done", "Failed");
    EXPECT_TRUE(WaitFor([&] { return !called.isEmpty(); }));
    TVandrelRttiBridge::CallRoutineHook = nullptr;
    EXPECT_EQ(called, QStringList{"Failed"});
    ASSERT_EQ(marvex.ReturnStringList()->Count(), 2);
    EXPECT_TRUE(marvex.ReturnStringList()->Get(1).endsWith(":" + tooDeep));
    EXPECT_NE(marvex.KorvaneService, nullptr) << "the proxy is made by the first call and kept";
}

// --- JSON budgets ---------------------------------------------------------------------------------

std::string ZeroArray(qint64 values)
{
    std::string text = "[";
    text.reserve(size_t(values) * 2 + 2);
    for (qint64 i = 0; i < values; ++i)
        text += i ? ",0" : "0";
    return text + "]";
}

// An array of that many zeros, each in a field of that width ("0    ,0    ").
std::string PaddedZeros(qint64 values, int width)
{
    std::string zero = "0" + std::string(size_t(width - 1), ' ');
    std::string text = "[";
    text.reserve(size_t(values) * size_t(width + 1) + 2);
    for (qint64 i = 0; i < values; ++i) {
        if (i)
            text += ',';
        text += zero;
    }
    return text + "]";
}

TEST(JsonBudget, TheReaderCountsValuesAndKeepsNumbersBeyondADouble)
{
    const qint64 budget = TJSONValue::MaxNodes;
    const struct {
        std::string Text;
        TJSONValue::ParseError Error;
    } cases[] = {
        // The count of values decides, however small they are (with the array: exactly the cap).
        {PaddedZeros(budget - 1, 6), TJSONValue::ParseError::None},
        {PaddedZeros(budget, 6), TJSONValue::ParseError::TooLarge},
        {ZeroArray(budget - 1), TJSONValue::ParseError::None},
        {ZeroArray(budget), TJSONValue::ParseError::TooLarge},
        {R"([1e400,-2.5E+999,3,"1e999",{"n":1e-400}])", TJSONValue::ParseError::None},
        {R"([1e400,x])", TJSONValue::ParseError::Syntax},
    };
    for (const auto &c : cases) {
        TJSONValue::ParseError error = TJSONValue::ParseError::Syntax;
        const auto value = TJSONValue::ParseJSONValue(QByteArray::fromStdString(c.Text), &error);
        EXPECT_EQ(error, c.Error) << c.Text.substr(0, 40);
        EXPECT_EQ(value != nullptr, c.Error == TJSONValue::ParseError::None) << c.Text.substr(0, 40);
    }
    const auto numbers = TJSONValue::ParseJSONValue(QByteArray(R"([1e400,-2.5E+999,3,"1e999",{"n":1e-400}])"));
    ASSERT_NE(numbers, nullptr);
    EXPECT_EQ(numbers->ToJSON(), R"([1e400,-2.5E+999,3,"1e999",{"n":1e-400}])");
    EXPECT_EQ(TJSONValue::ParseErrorText(TJSONValue::ParseError::TooLarge),
              QStringLiteral("JSON text holds more than %1 values").arg(budget));
    EXPECT_EQ(TJSONValue::ParseErrorText(TJSONValue::ParseError::TooCostly),
              QStringLiteral("JSON text needs more than 10 times its size in memory"));
}

// Texts whose values are as small as JSON writes them, just under the cap of values (3.8 to
// 6.7 MB): every reader reads them whole; the tree holds at most 16 bytes a value (32 where one is
// an object of one member), and the other readers stay within a few tens of bytes a value.
TEST(JsonBudget, EveryReaderReadsTheDensestTextsWithinTheCapsWhole)
{
    if (kAddressSanitizerBuild)
        GTEST_SKIP() << "the sanitizer's shadow memory counts against the memory measured here";
    const qint64 values = 1'900'000;
    const auto repeat = [](const char *head, const char *item, qint64 n, const char *tail) {
        std::string text = head;
        for (qint64 i = 0; i < n; ++i) {
            if (i)
                text += ',';
            text += item;
        }
        return text + tail;
    };
    const struct {
        const char *What;
        std::string Text;
        qint64 TreeBytesPerValue; // what the tree read holds
    } texts[] = {
        {"zeros", ZeroArray(values), 16},
        {"nulls", repeat("[", "null", values, "]"), 16},
        {"one-letter strings", repeat("[", "\"a\"", values, "]"), 16},
        {"empty rows", repeat("[", "{}", values, "]"), 16},
        {"rows of one zero", repeat("[", "{\"a\":0}", values / 2, "]"), 32},
        {"a row holding an array of zeros", repeat("[{\"a\":[", "0", values, "]}]"), 16},
    };
    for (const auto &t : texts) {
        const QString text = QString::fromLatin1(t.Text.data(), qsizetype(t.Text.size()));
        const QByteArray utf8 = QByteArray::fromStdString(t.Text);
        const qint64 textMb = qint64(t.Text.size()) >> 20;
        std::unique_ptr<TJSONValue> tree;
        const qint64 before = StatusKb("VmRSS:");
        const qint64 treePeak = PeakGrowthMb([&] { tree = TJSONValue::ParseJSONValue(utf8); });
        ASSERT_NE(tree, nullptr) << t.What;
        const qint64 held = StatusKb("VmRSS:") - before;
        EXPECT_LE(held, t.TreeBytesPerValue * values / 1024 * 11 / 10 + 1024) << t.What << ": KB the tree holds";
        // On the way: the members waiting for their container (as many bytes again at most).
        EXPECT_LE(treePeak, 2 * t.TreeBytesPerValue * values / (1024 * 1024) + 4) << t.What;
        tree.reset();
        for (const auto &[what, read, bytesPerValue] :
             std::initializer_list<std::tuple<const char *, std::function<bool()>, qint64>>{
                 // the tree on its way, and a UTF-8 copy of the text
                 {"legacy JSON", [&] { return TVDJSON::Parse(text) != nullptr; }, 2 * t.TreeBytesPerValue},
                 {"JSON data set", [&] { std::unique_ptr<TVdJsonQuery> q(TVdJsonQuery::CreateFromJSON(text)); return bool(q); }, 64},
             }) {
            bool whole = false;
            const qint64 growth = PeakGrowthMb([&] {
                try {
                    whole = read();
                } catch (const Exception &e) {
                    ADD_FAILURE() << t.What << ", " << what << ": " << e.Message.toStdString();
                }
            });
            EXPECT_TRUE(whole) << t.What << ", " << what;
            EXPECT_LE(growth, bytesPerValue * values / (1024 * 1024) + 2 * textMb + 8) << t.What << ", " << what;
        }
    }
}

// Where a reader's records grow faster than the values (every row a new column: a table of
// rows times columns), the data set still stops at its budget, with the budget's text.
TEST(JsonBudget, TheDataSetStopsATableThatGrowsFasterThanItsValues)
{
    std::string text = "[";
    for (int i = 0; i < 40000; ++i)
        text += (i ? ",{\"k" : "{\"k") + std::to_string(i) + "\":0}";
    text += "]";
    QString message;
    try {
        delete TVdJsonQuery::CreateFromJSON(QString::fromLatin1(text.data(), qsizetype(text.size())));
    } catch (const Exception &e) {
        message = e.Message;
    }
    EXPECT_EQ(message, "JSON text needs more than 10 times its size in memory");
}

// Replies of records read into a tree no larger than their text: the names once for every
// shape, each value packed as small as it goes. A container nested in the text costs no more
// on the way than one that is the whole text; objects whose names are all new (no shape they
// share) keep their names with them and cost about their text too.
TEST(JsonBudget, RecordsHoldATreeNoLargerThanTheirText)
{
    if (kAddressSanitizerBuild)
        GTEST_SKIP() << "the sanitizer's shadow memory counts against the memory measured here";
    const auto array = [](const char *head, qint64 n, const std::function<std::string(qint64)> &item, const char *tail) {
        std::string text = head;
        for (qint64 i = 0; i < n; ++i) {
            if (i)
                text += ',';
            text += item(i);
        }
        return text + tail;
    };
    const auto record = [](qint64 i) {
        const std::string n = std::to_string(i);
        return "{\"id\":" + n + ",\"name\":\"Ürün " + n + "\",\"price\":" + std::to_string(i % 1000) + ".25,\"qty\":"
               + std::to_string(i % 50) + ",\"active\":true,\"note\":null,\"tags\":[\"a\",\"b\"],"
               + "\"created\":\"2026-12-17T10:00:00Z\",\"guid\":\"7f1c2a90-4be3-4d8e-9c51-" + std::to_string(100000000000 + i) + "\"}";
    };
    const struct {
        const char *What;
        std::string Text;
        double HeldPerTextByte;   // what the tree read holds, at most, for a byte of its text
        double OpenedPerTextByte; // ... once every member was asked for as a value (0: not tried)
        const char *Probe;      // a member of the last element, and its value
        const char *Value;
    } texts[] = {
        {"records of nine members", array("[", 60'000, record, "]"), 1.0, 2.6, "guid", "7f1c2a90-4be3-4d8e-9c51-100000059999"},
        {"short records", array("[", 300'000, [](qint64) { return R"({"id":1,"name":"ab","ok":true})"; }, "]"), 1.0, 4.2, "name", "ab"},
        {"records with names of their own", array("[", 300'000, [](qint64 i) { return "{\"k" + std::to_string(i) + "\":0}"; }, "]"),
         2.0, 0, "k299999", "0"},
        {"a million zeros in a member", array("{\"data\":[", 1'000'000, [](qint64) { return "0"; }, "]}"), 1.0, 0, nullptr, nullptr},
        {"a million zeros", array("[", 1'000'000, [](qint64) { return "0"; }, "]"), 1.0, 0, nullptr, nullptr},
    };
    for (const auto &t : texts) {
        const QByteArray utf8 = QByteArray::fromStdString(t.Text);
        std::unique_ptr<TJSONValue> tree;
        TJSONValue::ReleaseFreedMemory(); // what making the texts left free does not count
        const qint64 before = StatusKb("VmRSS:");
        const qint64 peak = PeakGrowthMb([&] { tree = TJSONValue::ParseJSONValue(utf8); });
        ASSERT_NE(tree, nullptr) << t.What;
        const qint64 held = StatusKb("VmRSS:") - before;
        const qint64 textKb = utf8.size() / 1024;
        EXPECT_LE(held, qint64(double(textKb) * t.HeldPerTextByte) + 256) << t.What << ": KB the tree holds of " << textKb;
        // On the way: the tree and at most a page table's worth more; a nested container as the whole text's.
        EXPECT_LE(peak, qint64(double(textKb) * t.HeldPerTextByte) / 1024 + 4) << t.What;
        if (t.Probe) {
            const TJSONArray *rows = tree->AsArray();
            ASSERT_NE(rows, nullptr);
            EXPECT_EQ(rows->Items(rows->Count() - 1)->AsObject()->GetString(QString::fromLatin1(t.Probe)), t.Value) << t.What;
        }
        EXPECT_EQ(tree->ToString().toUtf8(), utf8) << t.What;
        // Every member asked for as a value: the records become nodes beside their document,
        // within what a tree of nodes alone held (2.6 times the text of these records, 4.2 of
        // the short ones).
        if (t.OpenedPerTextByte > 0) {
            const TJSONArray *rows = tree->AsArray();
            for (int i = 0; i < rows->Count(); ++i) {
                const TJSONObject *row = rows->Items(i)->AsObject();
                for (int m = 0; m < row->Count(); ++m)
                    ASSERT_NE(row->Pairs(m).JsonValue(), nullptr);
            }
            TJSONValue::ReleaseFreedMemory(); // the text written above does not count
            const qint64 opened = StatusKb("VmRSS:") - before;
            EXPECT_LE(opened, qint64(double(textKb) * t.OpenedPerTextByte)) << t.What << ": KB the opened tree holds of " << textKb;
        }
    }
}

TEST(JsonBudget, A32MBArrayFailsEveryReaderWithinItsBudget)
{
    if (kAddressSanitizerBuild)
        GTEST_SKIP() << "the sanitizer's shadow memory and slower run count against the memory and time budget measured here";
    const std::string big = ZeroArray(16 * 1024 * 1024 - 16); // just under the 32 MB reply cap
    const QString tooLarge = QStringLiteral("JSON text holds more than %1 values").arg(TJSONValue::MaxNodes);
    TSite site;
    site.Server->Get("/big", [&](const httplib::Request &, httplib::Response &res) {
        res.set_content(big, "application/json");
    });
    site.Start();

    TVDRest rest;
    rest.SetBaseURL(site.Base());
    rest.SetResource("big");
    QString error;
    const qint64 restGrowth = PeakGrowthMb([&] {
        try {
            rest.Execute();
        } catch (const ERESTException &e) {
            error = e.Message;
        }
    });
    EXPECT_EQ(error, "Error executing request: " + tooLarge);
    EXPECT_LT(restGrowth, 300);

    // Asynchronously the reply is read on the worker: the main thread keeps turning.
    bool completed = false;
    struct TDone {
        bool *Flag;
        void Completed(TObject *) { *Flag = true; }
    } done{&completed};
    rest.SetOnCompleted(TNotifyEvent::Bind<&TDone::Completed>(&done));
    rest.ExecuteAsync();
    QElapsedTimer clock, gap;
    clock.start();
    gap.start();
    qint64 longest = 0;
    while (!completed && clock.elapsed() < 30000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        longest = std::max(longest, gap.restart());
    }
    EXPECT_TRUE(completed);
    EXPECT_LT(longest, 1000);
    EXPECT_EQ(rest.GetStatusCode(), 0) << "the reply failed as Execute fails";
    EXPECT_EQ(rest.GetStatusText(), "Error executing request: " + tooLarge);
    EXPECT_EQ(rest.JSONResponse(), nullptr);

    const QString text = QString::fromLatin1(big.data(), qsizetype(big.size()));
    for (const auto &[what, read] : std::initializer_list<std::pair<const char *, std::function<void()>>>{
             {"legacy JSON", [&] { TVDJSON::Parse(text); }},
             {"JSON data set", [&] { delete TVdJsonQuery::CreateFromJSON(text); }},
         }) {
        QString message;
        const qint64 growth = PeakGrowthMb([&] {
            try {
                read();
            } catch (const Exception &e) {
                message = e.Message;
            }
        });
        EXPECT_EQ(message, tooLarge) << what;
        EXPECT_LT(growth, 300) << what;
    }
}

// --- a Pascal unit through the network factory ---------------------------------------------------

class NetworkScript : public LegacyScriptHost {
protected:
    void SetUp() override
    {
        LegacyScriptHost::SetUp();
        TVandrelRttiBridge::ObjectCreatedHook = [this](TObject *o) {
            if (auto *c = dynamic_cast<TComponent *>(o); c && !dynamic_cast<TCommonCustomForm *>(o))
                m_made << c;
        };
    }
    void TearDown() override
    {
        TVandrelRttiBridge::ObjectCreatedHook = nullptr;
        LegacyScriptHost::TearDown();
    }
    QList<QPointer<TComponent>> m_made;
};

TEST_F(NetworkScript, TheFormOwnsWhatItMakesAndTheRestClientAnswersAsTheUnitAsks)
{
    TSite site;
    site.Server->Get("/html", [](const httplib::Request &, httplib::Response &res) {
        res.set_content("<html>Hi</html>", "text/html");
    });
    site.Start();
    const QStringList out = Run(QStringLiteral(R"(var F, H, W, S, E, R, L;
begin
  F := TForm.Create(nil);
  H := F.AddNewHttp(nil, 'Http1');
  W := F.AddNewWebBrowser(nil, 'Web1');
  S := F.NewMarvexServices('Soap1');
  E := F.NewOpenAIEngine('Chat1');
  try F.AddNewHttp(nil, 'Http1'); except Emit('duplicate: ' + LastExceptionMessage); end;
  L := TStringList.Create;
  try F.AddNewWebBrowser(L, 'Web2'); except Emit('parent: ' + LastExceptionMessage); end;
  L.Free;
  Emit(H.GetRequest('%1/missing'));
  R := F.NewRest('Api');
  R.BaseURL := '%1';
  R.Resource := 'html';
  try R.Execute; except Emit('rest: ' + LastExceptionMessage); end;
  Emit(R.Response);
  R.AddUrlSegment('id', '7');
  R.AddHeader('X-A', '1');
  Emit(R.GetUrlSegment('id') + ' ' + R.GetHeader('X-A') + ' ' + R.ListHeaders.Text);
  R.RemoveHeader('X-A');
  R.ClearParams;
  Emit('[' + R.GetUrlSegment('id') + R.GetHeader('X-A') + ']');
  R.SetResource('json');
  R.SetConnectTimeout(1234);
  Emit(R.GetResource + ' ' + IntToStr(R.GetConnectTimeout));
  E.SetChatId('c1');
  E.SetAPI(R);
  Emit(E.ChatId);
  if E.API = R then Emit('API kept');
end.)")
                                        .arg(site.Base()));
    EXPECT_EQ(out, QStringList({"duplicate: A component named Http1 already exists",
                                "parent: Invalid class typecast",
                                "Error: HTTP/1.1 404 Not Found",
                                "rest: Error executing request: The text is not valid JSON",
                                "<html>Hi</html>",
                                "7 1 X-A:1\n",
                                "[]",
                                "json 1234",
                                "c1",
                                "API kept"}));
    // The form owns each component it made; the REST client has no owner.
    ASSERT_EQ(m_made.size(), 5);
    TComponent *form = m_made[0]->Owner();
    ASSERT_NE(dynamic_cast<TCommonCustomForm *>(form), nullptr);
    QStringList owned;
    for (const QPointer<TComponent> &c : m_made)
        owned << c->GetName() + (c->Owner() == form ? " form" : c->Owner() ? " other" : " none");
    EXPECT_EQ(owned, QStringList({"Http1 form", "Web1 form", "Soap1 form", "Chat1 form", "Api none"}));
}

} // namespace

namespace {

// Replies of the densest shapes and of records, read through a script by every reader: the
// tree of ParseJSONValue, the REST client's JSONResponse (Execute and ExecuteAsync) and the JSON
// data set, each whole; numbers keep their text in the reply's JSON; the client lets go of what
// it read when it goes, and the process gives the memory back.
TEST_F(NetworkScript, RepliesWithinTheCapsAreReadWholeByEveryReader)
{
    if (kAddressSanitizerBuild)
        GTEST_SKIP() << "the sanitizer's shadow memory counts against the memory measured here";
    const auto array = [](qint64 n, const std::function<std::string(qint64)> &item) {
        std::string text = "[";
        for (qint64 i = 0; i < n; ++i) {
            if (i)
                text += ',';
            text += item(i);
        }
        return text + "]";
    };
    const auto record = [](qint64 i) {
        const std::string n = std::to_string(i);
        return "{\"id\":" + n + ",\"name\":\"Ürün " + n + "\",\"price\":" + std::to_string(i % 1000) + ".25,\"qty\":"
               + std::to_string(i % 50) + ",\"active\":true,\"note\":null,\"tags\":[\"a\",\"b\"],"
               + "\"created\":\"2026-12-17T10:00:00Z\",\"guid\":\"7f1c2a90-4be3-4d8e-9c51-" + std::to_string(100000000000 + i) + "\"}";
    };
    const auto row = [](qint64 i) {
        std::string text = "[";
        for (int k = 0; k < 100; ++k) {
            if (k)
                text += ',';
            text += std::to_string((i + k) % 100);
        }
        return text + "]";
    };
    const struct {
        const char *What;
        std::string Text;
        int Count;   // the elements of the array
        int Records; // the data set's rows
    } shapes[] = {
        {"1,000,000 zeros", array(1'000'000, [](qint64) { return "0"; }), 1'000'000, 0},
        {"50,000 {a,b}", array(50'000, [](qint64) { return "{\"a\":1,\"b\":2}"; }), 50'000, 50'000},
        {"500,000 \"a\"", array(500'000, [](qint64) { return "\"a\""; }), 500'000, 0},
        {"300,000 {}", array(300'000, [](qint64) { return "{}"; }), 300'000, 0}, // rows without columns: none
        {"10 MB of records", array(60'000, record), 60'000, 60'000},
        {"a matrix of 10,000 x 100 small integers", array(10'000, row), 10'000, 0},
    };
    ASSERT_GT(shapes[4].Text.size(), size_t(10) << 20);
    TSite site;
    for (int i = 0; i < int(std::size(shapes)); ++i) {
        const std::string *body = &shapes[i].Text;
        site.Server->Get("/shape" + std::to_string(i),
                         [body](const httplib::Request &, httplib::Response &res) { res.set_content(*body, "application/json"); });
    }
    site.Server->Get("/numbers", [](const httplib::Request &, httplib::Response &res) {
        res.set_content(R"({"a":-0,"b":-0.0,"c":[0,-0,1.50,-0E0]})", "application/json");
    });
    site.Start();
    const qint64 before = StatusKb("VmRSS:");
    QStringList out;
    const qint64 growth = PeakGrowthMb([&] {
        out = Run(QStringLiteral(R"(var F, R, V, Q, K, Done, Line;
procedure Completed(Sender);
begin
  Done := Done + 1;
end;
begin
  F := TForm.Create(nil);
  R := F.NewRest('Api');
  R.BaseURL := '%1';
  R.OnCompleted := 'Completed';
  for K := 0 to %2 - 1 do
  begin
    R.Resource := 'shape' + IntToStr(K);
    R.Execute;
    Line := IntToStr(TJSONArray(R.JSONResponse).Count);
    V := TJSONObject.ParseJSONValue(R.Response);
    Line := Line + ' ' + IntToStr(TJSONArray(V).Count);
    V.Free;
    Q := VandrelDataSetFromJSON(R.Response);
    Line := Line + ' ' + IntToStr(Q.RecordCount);
    Q.Free;
    Done := 0;
    R.ExecuteAsync;
    while Done = 0 do
      Application.ProcessMessages;
    Emit(Line + ' ' + IntToStr(R.StatusCode) + ' ' + IntToStr(TJSONArray(R.JSONResponse).Count));
  end;
  R.Resource := 'numbers';
  R.Execute;
  Emit(R.JSONResponse.ToJSON);
  Emit(R.JSONResponse.FindValue('a').Value + ' ' + R.JSONResponse.FindValue('c[1]').Value);
  R.Free;
  F.Free;
end.)")
                      .arg(site.Base())
                      .arg(std::size(shapes)));
    });
    QStringList expected;
    for (const auto &shape : shapes)
        expected << QStringLiteral("%1 %1 %2 200 %1").arg(shape.Count).arg(shape.Records);
    expected << R"({"a":-0,"b":-0.0,"c":[0,-0,1.50,-0E0]})" << "-0 -0";
    EXPECT_EQ(out, expected);
    // The largest reply (10.4 MB): its bytes, its text as Response decodes it (21 MB), its tree
    // (about its size), a second tree and the data set's rows, and the server's copy.
    EXPECT_LE(growth, 160);
    EXPECT_LT(StatusKb("VmRSS:") - before, 10 * 1024) << "KB kept after the client is gone";

    // Eight replies of 1,000,000 zeros read at once on workers: each whole, and the workers'
    // memory goes back to the system once the clients are gone.
    struct TDone {
        int Count = 0;
        void Completed(TObject *) { ++Count; }
    } done;
    const qint64 asyncBefore = StatusKb("VmRSS:");
    const qint64 asyncGrowth = PeakGrowthMb([&] {
        std::vector<std::unique_ptr<TVDRest>> clients;
        for (int i = 0; i < 8; ++i) {
            clients.push_back(std::make_unique<TVDRest>());
            clients.back()->SetBaseURL(site.Base());
            clients.back()->SetResource(QStringLiteral("shape0"));
            clients.back()->SetOnCompleted(TNotifyEvent::Bind<&TDone::Completed>(&done));
            clients.back()->ExecuteAsync();
        }
        ASSERT_TRUE(PumpUntil([&] { return done.Count == 8; }, 120000));
        for (const auto &client : clients) {
            EXPECT_EQ(client->GetStatusCode(), 200) << client->GetStatusText().toStdString();
            ASSERT_NE(client->JSONResponse(), nullptr);
            EXPECT_EQ(client->JSONResponse()->AsArray()->Count(), 1'000'000);
        }
    });
    // Each: the reply (2 MB), its tree (16 MB) and the members waiting on the way (16 MB).
    EXPECT_LE(asyncGrowth, 8 * 40);
    EXPECT_LT(StatusKb("VmRSS:") - asyncBefore, 10 * 1024) << "KB kept after eight replies";
}

// A body that is not UTF-8 gets one answer on every path that reads it as JSON: the JSON
// reader's error, never text with replacement characters in it.
TEST_F(NetworkScript, ABodyThatIsNotUtf8IsTheReadersErrorOnEveryPath)
{
    TSite site;
    const auto serve = [&](const char *path, std::string body, const char *type) {
        site.Server->Get(path, [body, type](const httplib::Request &, httplib::Response &res) { res.set_content(body, type); });
    };
    serve("/json", "[{\"a\":\"\xff\xfe\"}]", "application/json");
    serve("/typed", "\"\xc3\x28\"", "application/json; charset=utf-8"); // a broken two-byte sequence
    serve("/text", "caf\xe9", "text/plain");                              // Latin-1, not UTF-8
    serve("/good", "[{\"a\":\"\xc3\xa7" "ay\"}]", "application/json");
    site.Server->set_keep_alive_max_count(1); // the server closes each connection: it stops at once
    site.Start();
    const QStringList out = Run(QStringLiteral(R"(var F, H, R, J;
begin
  F := TForm.Create(nil);
  H := F.AddNewHttp(nil, 'Http1');
  Emit(H.GetRequest('%1/json'));
  Emit(H.GetRequest('%1/typed'));
  Emit(H.GetRequest('%1/text'));
  try TVdJSonQuery.CreateFromJSON(H.GetRequest('%1/json')); except Emit(LastExceptionMessage); end;
  J := TVdJSonQuery.CreateFromJSON(H.GetRequest('%1/good'));
  Emit(J.Value(0, 0));
  R := F.NewRest('Api');
  R.BaseURL := '%1';
  R.Resource := 'json';
  try R.Execute; except Emit(LastExceptionMessage); end;
end.)")
                                        .arg(site.Base()));
    EXPECT_EQ(out, QStringList({"Error: The text is not valid JSON", "Error: The text is not valid JSON",
                                "Error: The reply is not valid UTF-8 text", "The text is not valid JSON", QStringLiteral("çay"),
                                "Error executing request: The text is not valid JSON"}));
    // ExecuteAsync reports the same failure through its completion: status 0 and the error
    // Execute raises; the text and a nil JSONResponse as Execute leaves them.
    struct TDone {
        int Count = 0;
        void Completed(TObject *) { ++Count; }
    } done;
    for (const char *path : {"json", "text"}) {
        SCOPED_TRACE(path);
        TVDRest rest;
        rest.SetOnCompleted(TNotifyEvent::Bind<&TDone::Completed>(&done));
        rest.SetBaseURL(site.Base());
        rest.SetResource(QString::fromLatin1(path));
        QString raised;
        try {
            rest.Execute();
        } catch (const ERESTException &e) {
            raised = e.Message;
        }
        const QString response = rest.GetResponse();
        const int before = done.Count;
        rest.ExecuteAsync();
        ASSERT_TRUE(PumpUntil([&] { return done.Count > before; }, 60000));
        EXPECT_EQ(raised, "Error executing request: The text is not valid JSON");
        EXPECT_EQ(rest.GetStatusCode(), 0);
        EXPECT_EQ(rest.GetStatusText(), raised);
        EXPECT_EQ(rest.JSONResponse(), nullptr);
        EXPECT_EQ(rest.GetResponse(), response);
    }
}

} // namespace
