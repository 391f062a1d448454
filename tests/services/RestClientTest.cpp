// The REST client and the HTTP component against a server on 127.0.0.1: the parameter list's
// rules, what reaches the server, replies that are not JSON, the time-out, the asynchronous run
// and its completion, and a script that drives a client.

#include "Vd.ComponentFamilies.h"
#include "Vd.NetworkComponents.h"
#include "Vd.ScriptRegistry.h"
#include "Vd.Scripter.h"
#include "Vd.VandrelRttiBridge.h"
#include "RawLoopbackServer.h"
#include "uRest.h"

#include "FMX.ScripterMachine.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <gtest/gtest.h>
#include <httplib.h>

#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

// A loopback server: "/echo" answers with what it received as JSON-ish lines, "/html" with a
// page, "/empty" with nothing, "/json" with an object, "/slow" only when released.
class TEchoServer {
public:
    TEchoServer()
    {
        m_server.Get("/html", [](const httplib::Request &, httplib::Response &res) {
            res.set_content("<html><body>Hi</body></html>", "text/html");
        });
        m_server.Get("/json", [](const httplib::Request &, httplib::Response &res) {
            res.set_content(R"({"status":"ok","n":3})", "application/json");
        });
        m_server.Get("/empty", [](const httplib::Request &, httplib::Response &res) { res.status = 204; });
        m_server.Get("/slow", [this](const httplib::Request &, httplib::Response &res) {
            std::unique_lock lock(m_lock);
            // The flag is tested as well as the signal, so a release that came before the request
            // is not missed. The 20 s limit is longer than the client time-out tested below, yet
            // keeps a forgotten release from holding the thread for good.
            m_released.wait_for(lock, std::chrono::seconds(20), [this] { return m_release; });
            res.set_content("late", "text/plain");
        });
        // Fixed line order, so a test can compare the whole text: method and path, then "q" lines
        // for parameters, "h" lines for headers, and "b" with the raw body.
        const auto echo = [](const httplib::Request &req, httplib::Response &res) {
            std::string text = req.method + " " + req.path + "\n";
            // httplib puts the fields of a urlencoded form body in params as well, already
            // decoded, so form fields also show up as "q" lines.
            for (const auto &[name, value] : req.params)
                text += "q " + name + "=" + value + "\n";
            // Header lookup ignores case, so one X-Token header gives two lines, one under each
            // spelling.
            for (const char *h : {"X-Token", "x-token", "Accept", "Content-Type", "User-Agent"})
                if (req.has_header(h))
                    text += std::string("h ") + h + "=" + req.get_header_value(h) + "\n";
            text += "b " + req.body + "\n";
            res.set_content(text, "text/plain");
        };
        // httplib matches a pattern against the whole path, so the ending ".*" is what lets
        // "/echo/7" in beside "/echo".
        m_server.Get(R"(/echo.*)", echo);
        m_server.Post(R"(/echo.*)", echo);
        m_server.Put(R"(/echo.*)", echo);
        m_port = m_server.bind_to_any_port("127.0.0.1");
        m_thread = std::thread([this] { m_server.listen_after_bind(); });
        // Holds the constructor until the server loop runs, so that stop in the destructor has a
        // loop to end.
        while (!m_server.is_running())
            std::this_thread::yield();
    }
    ~TEchoServer()
    {
        // Released first, because a handler still waiting in "/slow" would hold up the shutdown
        // for as long as its 20 s limit.
        Release();
        m_server.stop();
        m_thread.join();
    }
    void Release()
    {
        std::lock_guard lock(m_lock);
        // Never set back: after one release, later "/slow" requests answer at once.
        m_release = true;
        m_released.notify_all();
    }
    QString Base() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_port); }
    int Port() const { return m_port; }

private:
    httplib::Server m_server;
    int m_port = 0;
    std::thread m_thread;
    std::mutex m_lock;
    std::condition_variable m_released;
    bool m_release = false;
};

// Waits by running the event loop, because the completions under test arrive through the main
// thread; a plain sleep would keep them from being delivered. The time is an upper limit and the
// wait ends as soon as the condition holds.
template <typename Pred>
bool WaitFor(Pred done, int ms = 5000)
{
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    // Asked once more, so a condition met in the last round before the limit still counts.
    return done();
}

// Copies the texts out, which matters because the client's list methods refill one shared list.
QStringList Lines(const TStrings *list)
{
    QStringList lines;
    for (int i = 0; i < list->Count(); ++i)
        lines << list->Get(i);
    return lines;
}

// A forward proxy on 127.0.0.1 that answers every request itself: it keeps the request's head
// (the absolute address a client sends to a proxy, and the proxy credentials) and replies with a
// small JSON text. The addresses asked for are never contacted.
class TFakeProxy {
public:
    int Port() const { return m_server.Port(); }
    std::vector<std::string> Heads()
    {
        // Copied under the lock, since Answer adds to the list from the proxy's thread.
        std::lock_guard lock(m_lock);
        return m_heads;
    }

private:
    void Answer(int fd, const std::string &head)
    {
        {
            std::lock_guard lock(m_lock);
            m_heads.push_back(head);
        }
        const std::string body = R"({"via":"proxy"})";
        // The length is computed from the body (15 here), so the client knows where the reply
        // ends; "Connection: close" fits the raw server, which closes each connection after its
        // answer.
        const std::string reply = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: "
            + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
        (void)!write(fd, reply.data(), reply.size());
    }

    std::mutex m_lock;
    std::vector<std::string> m_heads;
    // Must stay the last member. Its thread calls Answer, which uses m_lock and m_heads, so they
    // have to exist before it starts and outlive the join in its destructor.
    TRawLoopbackServer m_server{[this](int fd, const std::string &head) { Answer(fd, head); }};
};

// Runs a request whose reply is plain text: Execute raises the JSON reader's error, the text
// is still there.
void ExecuteText(TVDRest &rest)
{
    try {
        rest.Execute();
        ADD_FAILURE() << "a reply that is not JSON did not raise";
    } catch (const ERESTException &e) {
        // Compares the full text, so an error of another kind, such as a refused connection, does
        // not pass for the expected one.
        EXPECT_EQ(e.Message, "Error executing request: The text is not valid JSON");
    }
}

// Records completions: which client, and on which thread.
struct TCompletions {
    void Completed(TObject *sender)
    {
        Senders << sender;
        // Once false it stays false, so a single completion on another thread is remembered
        // however many follow.
        OnMainThread = OnMainThread && QThread::currentThread() == QCoreApplication::instance()->thread();
    }
    QList<TObject *> Senders;
    // Starts true and so says nothing until Senders shows that a completion came.
    bool OnMainThread = true;
};

} // namespace

// Headers, queries, segments and bodies share one list. Adding ignores case and replaces across
// kinds, while getting and removing need the exact name and the right kind.
TEST(RestParameters, OneListKeyedByNameIgnoringCaseWithExactGetsAndRemoves)
{
    TVDRest rest;
    rest.AddHeader("X-Token", "a");
    rest.AddHeader("X-Token", "b");
    EXPECT_EQ(Lines(rest.ListHeaders()), QStringList{"X-Token:b"});

    // A query of the same name in another case replaces the header.
    rest.AddQuery("x-token", "q");
    EXPECT_EQ(rest.GetHeader("X-Token"), "");
    // Counted before ListQuery is called, because that call refills the same object and would
    // change what headers shows.
    TStrings *headers = rest.ListHeaders();
    EXPECT_EQ(headers->Count(), 0);
    TStrings *query = rest.ListQuery();
    EXPECT_EQ(query, headers) << "the list methods refill one list";
    EXPECT_EQ(Lines(query), QStringList{"x-token:q"});

    // Gets and removes compare exactly and match the kind.
    EXPECT_EQ(rest.GetQuery("X-TOKEN"), "");
    EXPECT_EQ(rest.GetQuery("x-token"), "q");
    // The name fits but the kind does not, so the query stays; the RemoveQuery after it has the
    // right kind but the wrong case and also removes nothing.
    rest.RemoveHeader("x-token");
    EXPECT_EQ(rest.GetQuery("x-token"), "q");
    rest.RemoveQuery("X-Token");
    EXPECT_EQ(rest.GetQuery("x-token"), "q");
    rest.RemoveQuery("x-token");
    EXPECT_EQ(rest.ListQuery()->Count(), 0);

    rest.AddUrlSegment("id", "7");
    EXPECT_EQ(rest.GetUrlSegment("id"), "7");
    rest.AddBody("{}", "application/json");
    EXPECT_EQ(rest.GetBody(), "{}");
    // A text body does not show up as a stream body.
    EXPECT_EQ(rest.GetStreamBody(), nullptr);
    rest.ClearParams();
    EXPECT_EQ(rest.GetUrlSegment("id"), "");
    EXPECT_EQ(rest.GetBody(), "");
}

TEST(RestParameters, LineBreaksInHeadersAreRefusedAndSegmentsAreEncoded)
{
    TVDRest rest;
    // Covers CR LF in a value, LF in a name and a lone CR in a value. Any of these could end the
    // header line early and make the rest, here "X-Injected: 1", a header of its own.
    for (const auto &[name, value] : {std::pair{"X-A", "v\r\nX-Injected: 1"}, {"X-B\n", "v"}, {"X-C", "v\r"}})
        EXPECT_THROW(rest.AddHeader(name, value), ERESTException) << name;
    EXPECT_EQ(rest.ListHeaders()->Count(), 0);

    // Only builds the address; nothing is sent. The base's closing slash and the resource are
    // joined with a single slash.
    rest.SetBaseURL("http://127.0.0.1:1/api/");
    rest.SetResource("items/{id}/notes");
    rest.AddUrlSegment("id", "a/b?c#d e");
    rest.AddQuery("q", "x&y=z");
    // Without the encoding the slash in "a/b?c#d e" would add a path level, "?" would start the
    // query and "#" would cut the rest off. In the query "&" and "=" are encoded, so "x&y=z" stays
    // one value.
    EXPECT_EQ(rest.RequestURL(), "http://127.0.0.1:1/api/items/a%2Fb%3Fc%23d%20e/notes?q=x%26y%3Dz");
}

// Reuses one client for a GET, a JSON POST and a form POST, so what was set for one request stays
// for the next unless it is cleared.
TEST(RestClient, HeadersQueriesAndBodyReachTheServerAsLastSet)
{
    TEchoServer server;
    TVDRest rest;
    rest.SetBaseURL(server.Base());
    rest.SetResource("echo/{id}");
    rest.AddUrlSegment("id", "7");
    rest.AddHeader("X-Token", "first");
    rest.AddHeader("X-Token", "second");
    rest.AddQuery("page", "1");
    rest.AddQuery("page", "2");
    rest.SetAccept("text/plain");
    ExecuteText(rest);
    EXPECT_EQ(rest.GetStatusCode(), 200);
    EXPECT_EQ(rest.GetStatusText(), "OK");
    // One "page" line with the value 2 shows that the second AddQuery replaced the first; the same
    // goes for the token, whose two lines come from the server's two lookups of one header.
    EXPECT_EQ(rest.GetResponse(), "GET /echo/7\nq page=2\nh X-Token=second\nh x-token=second\nh Accept=text/plain\n"
                                  "h User-Agent=Vandrel TvdRest/1.0\nb \n");
    EXPECT_EQ(rest.JSONResponse(), nullptr);
    EXPECT_GT(Lines(rest.GetResponseHeaders()).filter("Content-Type=text/plain").size(), 0);

    rest.SetMethod(int(TRESTRequestMethod::rmPOST));
    rest.AddBody(R"({"a":1})", "application/json");
    ExecuteText(rest);
    EXPECT_TRUE(rest.GetResponse().startsWith("POST /echo/7\n"));
    EXPECT_TRUE(rest.GetResponse().contains("h Content-Type=application/json\n"));
    EXPECT_TRUE(rest.GetResponse().endsWith("b {\"a\":1}\n"));

    // Form fields go as a form body.
    rest.ClearBody();
    TStringList fields;
    fields.Add("name=Ay Şe");
    fields.Add("city=İzmir&x");
    rest.SetFormDataBody(&fields);
    EXPECT_EQ(Lines(rest.GetFormDataBody()), QStringList({"name=Ay Şe", "city=İzmir&x"}));
    ExecuteText(rest);
    EXPECT_TRUE(rest.GetResponse().contains("h Content-Type=application/x-www-form-urlencoded\n"));
    EXPECT_TRUE(rest.GetResponse().contains("q name=Ay Şe\n")) << qPrintable(rest.GetResponse());
    // The value arrives whole, so its "&" was encoded on the way; otherwise "x" would have come as
    // a parameter of its own.
    EXPECT_TRUE(rest.GetResponse().contains("q city=İzmir&x\n"));
}

// Follows the same client through a JSON reply, a page, an empty reply and a failed connection, to
// show which results each one replaces and which it leaves.
TEST(RestClient, AReplyThatIsNotJsonRaisesAndAnEmptyOneDoesNot)
{
    TEchoServer server;
    TVDRest rest;
    rest.SetBaseURL(server.Base());

    rest.SetResource("json");
    rest.Execute();
    ASSERT_NE(rest.JSONResponse(), nullptr);
    EXPECT_EQ(rest.JSONResponse()->ToJSON(), R"({"status":"ok","n":3})");
    ASSERT_NE(rest.GetStreamResponse(), nullptr);
    // The stream is handed over at its start, ready to be read without a seek.
    EXPECT_EQ(rest.GetStreamResponse()->GetPosition(), 0);

    // The page raises; Response holds it, StreamResponse keeps the bytes it held.
    rest.SetResource("html");
    ExecuteText(rest);
    EXPECT_EQ(rest.GetResponse(), "<html><body>Hi</body></html>");
    EXPECT_EQ(rest.JSONResponse(), nullptr);
    ASSERT_NE(rest.GetStreamResponse(), nullptr);
    EXPECT_EQ(rest.GetStreamResponse()->Data(), R"({"status":"ok","n":3})");

    rest.SetResource("empty");
    // An empty reply is not parsed, so nothing is raised, and it clears the stream that the page
    // before it had left in place.
    rest.Execute();
    EXPECT_EQ(rest.GetStatusCode(), 204);
    EXPECT_EQ(rest.GetResponse(), "");
    EXPECT_EQ(rest.JSONResponse(), nullptr);
    EXPECT_EQ(rest.GetStreamResponse(), nullptr);

    // No server: the error carries the prefix, the status is 0.
    rest.SetBaseURL("http://127.0.0.1:1");
    try {
        rest.Execute();
        ADD_FAILURE() << "no error";
    } catch (const ERESTException &e) {
        EXPECT_TRUE(e.Message.startsWith("Error executing request: ")) << qPrintable(e.Message);
    }
    // The 204 of the request before does not survive the failure.
    EXPECT_EQ(rest.GetStatusCode(), 0);
}

// The server accepts the connection at once and then holds the reply, so only the wait for the
// reply can use up the time set here.
TEST(RestClient, TheConnectTimeoutAlsoEndsTheWaitForTheReply)
{
    TEchoServer server;
    TVDRest rest;
    rest.SetBaseURL(server.Base());
    rest.SetResource("slow");
    rest.SetConnectTimeout(5000);
    QElapsedTimer clock;
    clock.start();
    EXPECT_THROW(rest.Execute(), ERESTException);
    const qint64 waited = clock.elapsed();
    // Leaves 100 ms for timer rounding; a much earlier error would mean that something other than
    // the time-out ended the request.
    EXPECT_GE(waited, 4900);
    EXPECT_LT(waited, 8000); // room for a loaded machine; the untimed wait would be 60 s
    server.Release();
}

// The host "service.test" is not meant to resolve, so a reply can only have come through the
// proxy.
TEST(RestClient, ProxySettingsSendTheRequestThroughTheProxy)
{
    TFakeProxy proxy;
    TVDRest rest;
    rest.SetBaseURL("http://service.test/api");
    rest.SetResource("items");
    rest.AddQuery("q", "a b");
    rest.SetProxyServer("127.0.0.1");
    rest.SetProxyPort(proxy.Port());
    rest.SetProxyUsername("vekil");
    rest.SetProxyPassword("p@ss");
    rest.Execute();
    EXPECT_EQ(rest.GetStatusCode(), 200);
    EXPECT_EQ(rest.GetResponse(), R"({"via":"proxy"})");
    ASSERT_EQ(proxy.Heads().size(), 1u);
    const std::string head = proxy.Heads()[0];
    // A client talking to a proxy puts the whole address in the request line, where a direct
    // request would have only "/api/items?q=a%20b".
    EXPECT_TRUE(head.starts_with("GET http://service.test/api/items?q=a%20b HTTP/1.1\r\n")) << head;
    EXPECT_NE(head.find("Proxy-Authorization: Basic dmVraWw6cEBzcw==\r\n"), std::string::npos) << head; // vekil:p@ss

    // The same settings on the asynchronous path; a proxy of another kind is refused.
    TCompletions done;
    rest.SetOnCompleted(TNotifyEvent::Bind<&TCompletions::Completed>(&done));
    rest.ExecuteAsync();
    ASSERT_TRUE(WaitFor([&] { return done.Senders.size() == 1; }));
    EXPECT_EQ(proxy.Heads().size(), 2u);
    // Refused before a connection is made: the port still points to the fake proxy, yet its count
    // stays at two.
    rest.SetProxyServer("socks5://127.0.0.1");
    EXPECT_THROW(rest.Execute(), ERESTException);
    EXPECT_FALSE(rest.GetStatusText().contains("p@ss"));
    EXPECT_EQ(proxy.Heads().size(), 2u);
}

// ExecuteAsync reports both outcomes through the completion event and does not raise for the
// failed connection; the caller tells them apart by the status.
TEST(RestClient, ExecuteAsyncCompletesOnTheMainThreadSuccessOrFailure)
{
    TEchoServer server;
    TCompletions done;
    TVDRest rest;
    rest.SetOnCompleted(TNotifyEvent::Bind<&TCompletions::Completed>(&done));
    rest.SetBaseURL(server.Base());
    rest.SetResource("json");
    rest.ExecuteAsync();
    // The event loop has not run since ExecuteAsync, so the results still have their starting
    // values.
    EXPECT_EQ(rest.GetStatusCode(), 0) << "nothing before the completion";
    ASSERT_TRUE(WaitFor([&] { return done.Senders.size() == 1; }));
    EXPECT_TRUE(done.OnMainThread);
    EXPECT_EQ(done.Senders.first(), &rest);
    EXPECT_EQ(rest.GetStatusCode(), 200);
    ASSERT_NE(rest.JSONResponse(), nullptr);

    // A failure completes too, with status 0 and the reason.
    rest.SetBaseURL("http://127.0.0.1:1");
    rest.ExecuteAsync();
    // Senders also holds the first completion, so the second one brings the count to 2.
    ASSERT_TRUE(WaitFor([&] { return done.Senders.size() == 2; }));
    EXPECT_EQ(rest.GetStatusCode(), 0);
    EXPECT_FALSE(rest.GetStatusText().isEmpty());
    EXPECT_EQ(rest.GetResponse(), "");
    EXPECT_EQ(rest.PendingAsync(), 0);
}

// The delete comes while the server is still holding the reply, so the reply arrives when there is
// no client left to receive it.
TEST(RestClient, AClientFreedWhileItsRequestRunsIsNeverReached)
{
    TEchoServer server;
    TCompletions done;
    auto *rest = new TVDRest;
    rest->SetOnCompleted(TNotifyEvent::Bind<&TCompletions::Completed>(&done));
    rest->SetBaseURL(server.Base());
    rest->SetResource("slow");
    rest->ExecuteAsync();
    // Gives the request time to reach "/slow" before the client goes.
    QThread::msleep(100);
    delete rest;
    server.Release();
    QElapsedTimer clock;
    clock.start();
    // Runs the loop for the full half second, as there is no event to wait for when the point is
    // that none arrives. A completion still queued for the freed client would show up here.
    while (clock.elapsed() < 500)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_TRUE(done.Senders.isEmpty());
}

// This component does not raise in the cases below: a failure comes back in the same text result,
// marked by "Error: " in front.
TEST(VdHttp, GetAndFormPostReturnTheBodyOrAnErrorText)
{
    TEchoServer server;
    TVdHttp http;
    EXPECT_EQ(http.GetRequest(server.Base() + "/html"), "<html><body>Hi</body></html>");
    // For a refused request the text is the reply's status line, not its body.
    EXPECT_EQ(http.GetRequest(server.Base() + "/missing"), "Error: HTTP/1.1 404 Not Found");
    TStringList fields;
    fields.Add("a=1 2");
    fields.Add("b=x&y");
    const QString posted = http.PostRequest(server.Base() + "/echo", &fields);
    EXPECT_TRUE(posted.startsWith("POST /echo\n")) << qPrintable(posted);
    // The "b" line is the body as sent: a blank becomes %20 and not "+", and the "&" inside a
    // value becomes %26, so only the one between the fields separates.
    EXPECT_TRUE(posted.contains("b a=1%202&b=x%26y\n")) << qPrintable(posted);
    EXPECT_TRUE(http.GetRequest("http://127.0.0.1:1/").startsWith("Error: "));
    // Only the start of the text is checked, since its ending depends on the cause; a file address
    // gives an error and not the file's content.
    EXPECT_TRUE(http.GetRequest("file:///etc/passwd").startsWith("Error: "));
}

namespace {

class TShownMessages : public IScripterDialogs {
public:
    // Puts itself in place as the script dialogs for its lifetime, so ShowMessage in a script adds
    // to Shown and no window waits for a click.
    TShownMessages() { SetScripterDialogs(this); }
    ~TShownMessages() override { SetScripterDialogs(nullptr); }
    void ShowMessage(const QString &msg) override { Shown << msg; }
    // Answers false as if cancelled, and Confirm does the same, so a script that asks does not
    // block the run.
    bool InputQuery(const QString &, const QString &, QString &) override { return false; }
    bool Confirm(const QString &) override { return false; }
    QStringList Shown;
};

} // namespace

// Runs the client from Pascal source: the form makes it, the script sets and executes it, and the
// three ShowMessage calls carry the outcome back to the test.
TEST(RestScript, AUnitMakesAClientAndRunsARequest)
{
    TEchoServer server;
    VdInstallComponentFamilies();
    // Takes ownership of the client the script makes and does not free, which also keeps it alive
    // after the scripter is gone for the name check at the end.
    std::vector<std::unique_ptr<TObject>> made;
    TVandrelRttiBridge::ObjectCreatedHook = [&](TObject *o) {
        // Only REST clients are taken over; the form is created by the script too and must not end
        // up in this list.
        if (dynamic_cast<TVDRest *>(o))
            made.emplace_back(o);
    };
    TShownMessages dialogs;
    {
        // Lives in its own block, so it is destroyed before the results are checked and while
        // dialogs is still in place.
        TVdScripter scripter;
        TVdScriptRegistry::RegisterTo(&scripter);
        // "%1" becomes the server's address. The echo reply is plain text, so Execute raises
        // inside the script, whose own except handles it; StatusCode and Response can still be
        // read afterwards.
        TdiDirova *unit = scripter.AddScriptOf(slMRVPascal, QStringLiteral(R"(
var F, R;
begin
  F := TForm.Create(nil);
  R := F.NewRest('Api');
  R.BaseURL := '%1';
  R.Resource := 'echo';
  R.AddHeader('X-Token', 'abc');
  R.AddQuery('n', '5');
  try
    R.Execute;
  except
    ShowMessage('not JSON');
  end;
  ShowMessage(R.StatusCode);
  ShowMessage(R.Response);
end.
)")
                                                                   .arg(server.Base()));
        scripter.SetCurrentScript(unit);
        QString error;
        try {
            scripter.Compile();
            scripter.Execute();
        } catch (const Exception &e) {
            // Kept as text so that a compile or run error does not leave the test early and the
            // hook below is still cleared.
            error = e.Message;
        }
        EXPECT_TRUE(error.isEmpty()) << qPrintable(error);
    }
    // The lambda refers to made, a local of this test, so it is removed before that list ends.
    TVandrelRttiBridge::ObjectCreatedHook = nullptr;
    ASSERT_EQ(dialogs.Shown.size(), 3);
    EXPECT_EQ(dialogs.Shown.at(0), "not JSON");
    EXPECT_EQ(dialogs.Shown.at(1), "200");
    EXPECT_TRUE(dialogs.Shown.at(2).contains("q n=5\n"));
    EXPECT_TRUE(dialogs.Shown.at(2).contains("h X-Token=abc\n"));
    // Exactly one client: NewRest created it once, and the script's name 'Api' became its
    // component name.
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(static_cast<TVDRest *>(made.front().get())->GetName(), "Api");
    TVandrelRttiBridge::ReleaseAll();
}
