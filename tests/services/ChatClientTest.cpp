// The chat-completion client against a loopback service: what it sends, the reply's text, the
// failures in LastError without the key, and the malformed replies that raise.

#include "TestAuthority.h"
#include "Vd.NetworkComponents.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <mutex>
#include <thread>

namespace {

// A loopback HTTP or HTTPS server on its own thread, which records each request and answers with
// the current Status and Reply. Constructing it redirects the static chat endpoint for every
// engine, and destroying it sets the public address again, so two instances alive at once would
// fight over that setting.
class TChatService {
public:
    explicit TChatService(bool tls = false) : m_server(TTestAuthority::NewServer(tls))
    {
        m_server->Post("/v1/chat/completions", [this](const httplib::Request &req, httplib::Response &res) {
            // The handler runs on a server thread while Answer may change the reply from the
            // test's thread. Tests read Bodies and Auth without the lock, which works because they
            // do so after SendAIMessage has returned.
            std::lock_guard lock(m_lock);
            Bodies.push_back(req.body);
            Auth.push_back(req.get_header_value("Authorization"));
            res.status = Status;
            res.set_content(Reply, "application/json");
        });
        // The system picks a free port, so runs side by side do not collide. Binding comes before
        // the thread starts because the port is needed for the endpoint below.
        m_port = m_server->bind_to_any_port("127.0.0.1");
        m_thread = std::thread([this] { m_server->listen_after_bind(); });
        // Waits for the accept loop, so that neither a first request nor the destructor's stop()
        // can come before the server is running.
        while (!m_server->is_running())
            std::this_thread::yield();
        TvdOpenAIEngine::SetChatEndpoint(QStringLiteral("%1://127.0.0.1:%2").arg(tls ? "https" : "http").arg(m_port));
    }
    ~TChatService()
    {
        TvdOpenAIEngine::SetChatEndpoint(QStringLiteral("https://api.openai.com"));
        // The trusted certificates are static too; clearing them keeps one test's authority from
        // being accepted in the next.
        THTTPTrust::SetTrustedCertificates({});
        // stop() has to precede join(), since listen_after_bind returns only once the server is
        // stopped.
        m_server->stop();
        m_thread.join();
    }
    // The answer stays in force for all later requests until the next call.
    void Answer(int status, std::string reply)
    {
        std::lock_guard lock(m_lock);
        Status = status;
        Reply = std::move(reply);
    }

    std::vector<std::string> Bodies, Auth;
    int Status = 200;
    std::string Reply;

private:
    std::unique_ptr<httplib::Server> m_server;
    int m_port = 0;
    std::thread m_thread;
    std::mutex m_lock;
};

} // namespace

TEST(ChatClient, WithoutAKeyNothingIsSent)
{
    TChatService service;
    TvdOpenAIEngine engine;
    // A token of blanks counts as no key. The service is listening all the same, so its empty
    // Bodies shows that the engine gave up before sending.
    engine.SetToken("   ");
    EXPECT_EQ(engine.SendAIMessage("hi"), "");
    EXPECT_EQ(engine.LastError(), "SetToken ile bir OpenAI API anahtari verilmeden SendAIMessage cagrilamaz.");
    EXPECT_TRUE(service.Bodies.empty());
}

TEST(ChatClient, SendsOneUserMessageAndReturnsTheFirstChoice)
{
    TChatService service;
    TvdOpenAIEngine engine;
    engine.SetToken("sk-test");
    service.Answer(200, R"({"choices":[{"message":{"role":"assistant","content":"Merhaba!"}}]})");
    EXPECT_EQ(engine.SendAIMessage("Selam Çağrı"), "Merhaba!");
    EXPECT_EQ(engine.LastError(), "");
    EXPECT_EQ(engine.NewMessageContent, "Merhaba!");
    ASSERT_EQ(service.Bodies.size(), 1u);
    EXPECT_EQ(service.Auth[0], "Bearer sk-test");
    // 0.7 held as a 32-bit float is about 0.69999998808, which nine significant digits print as
    // 0.699999988.
    EXPECT_TRUE(service.Bodies[0].starts_with(R"({"model":"gpt-4o-mini","temperature":0.699999988)")) << service.Bodies[0];
    EXPECT_TRUE(service.Bodies[0].ends_with(R"("messages":[{"role":"user","content":"Selam \u00C7a\u011Fr\u0131"}]})"))
        << service.Bodies[0];
}

TEST(ChatClient, FailuresLandInLastErrorAndMalformedChoicesRaise)
{
    TChatService service;
    TvdOpenAIEngine engine;
    engine.SetToken("sk-secret");
    // Error: the expected LastError; Raised: the expected exception instead (LastError empty,
    // NewMessageContent untouched). The HTTP status is not looked at.
    const struct {
        int Status;
        const char *Reply;
        const char *Error, *Raised, *Result;
    } cases[] = {
        {200, "not json", "OpenAI yaniti ayristirilamadi.", nullptr, ""},
        {401, R"({"error":{"message":"bad key"}})", R"(OpenAI hatasi: {"error":{"message":"bad key"}})", nullptr, ""},
        {200, R"({"choices":[]})", R"(OpenAI hatasi: {"choices":[]})", nullptr, ""},
        {500, R"({"choices":[{"message":{"content":"x"}}]})", "", nullptr, "x"},
        {200, "[1,2]", "", "The chat reply is not a JSON object", nullptr},
        {200, R"({"choices":[7]})", "", "The chat reply's first choice is not a JSON object", nullptr},
        {200, R"({"choices":[{"message":{"content":5}}]})", "", "The chat reply's message holds no content text", nullptr},
        {200, R"({"choices":[{"text":"x"}]})", "", "The chat reply's message holds no content text", nullptr},
    };
    for (const auto &c : cases) {
        // Reset for each row, so a value left by the row before cannot pass for untouched content.
        engine.NewMessageContent = "before";
        service.Answer(c.Status, c.Reply);
        if (c.Raised) {
            try {
                engine.SendAIMessage("q");
                // Without this line a call that returns normally would pass the row unnoticed.
                ADD_FAILURE() << "no error for " << c.Reply;
            } catch (const Exception &e) {
                EXPECT_EQ(e.Message, c.Raised) << c.Reply;
            }
            EXPECT_EQ(engine.NewMessageContent, "before") << c.Reply;
        } else {
            EXPECT_EQ(engine.SendAIMessage("q"), c.Result) << c.Reply;
            // Only the "not json" row begins with n: a reply that cannot be parsed leaves the
            // content alone, while a parsed reply without choices sets it to the empty result.
            EXPECT_EQ(engine.NewMessageContent, c.Reply[0] == 'n' ? "before" : c.Result) << c.Reply;
        }
        // Checked after raising rows as well. The 500 row expects an empty text right after a row
        // that set an error, so a call also has to clear the old one.
        EXPECT_EQ(engine.LastError(), c.Error) << c.Reply;
    }
    // Nothing is expected to listen on port 1, so the connection itself fails and no HTTP reply is
    // involved.
    TvdOpenAIEngine::SetChatEndpoint("http://127.0.0.1:1");
    EXPECT_EQ(engine.SendAIMessage("q"), "");
    EXPECT_TRUE(engine.LastError().startsWith("Istek hatasi: ")) << qPrintable(engine.LastError());
    EXPECT_FALSE(engine.LastError().contains("sk-secret"));
}

TEST(ChatClient, OverTlsOnlyATrustedServiceIsSpokenTo)
{
    TChatService service(true);
    service.Answer(200, R"({"choices":[{"message":{"content":"güvenli"}}]})");
    TvdOpenAIEngine engine;
    engine.SetToken("sk-tls");

    // The test authority is unknown to the system: the handshake fails, the key is never sent.
    EXPECT_EQ(engine.SendAIMessage("q"), "");
    EXPECT_TRUE(engine.LastError().startsWith("Istek hatasi: ")) << qPrintable(engine.LastError());
    EXPECT_FALSE(engine.LastError().contains("sk-tls"));
    EXPECT_TRUE(service.Bodies.empty());

    // Engine, key and server stay the same, so the added trust alone accounts for the different
    // outcome. The single Auth entry below belongs to this second call.
    THTTPTrust::SetTrustedCertificates(TTestAuthority::Get().Made.Authority.CertificatePem);
    EXPECT_EQ(engine.SendAIMessage("q"), "güvenli") << qPrintable(engine.LastError());
    ASSERT_EQ(service.Auth.size(), 1u);
    EXPECT_EQ(service.Auth[0], "Bearer sk-tls");
}
