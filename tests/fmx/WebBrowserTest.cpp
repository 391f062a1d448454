// TWebBrowser: what it lets through to the view, how the view's reports become its events, and
// that answers never reach a freed browser (with a light view); then the real engine: a page
// that sets its title by script, a page from a local server, and local content that cannot
// reach the network or files.

#include "FMX.Forms.h"
#include "FMX.WebBrowser.h"
#include "FakeWebBrowserViews.h"
#include "SanitizerBuild.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <gtest/gtest.h>
#include <httplib.h>

#include <mutex>
#include <thread>

namespace {

TEST(WebBrowserAddress, OnlyWebAddressesAndTheBlankPageAreAllowed)
{
    const struct {
        const char *address;
        bool allowed;
    } cases[] = {
        {"https://vandrel.app/terms", true},  {"http://127.0.0.1:8080/x", true}, {"HTTPS://Example.com", true},
        {"about:blank", true},                {"about:config", false},          {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},       {"data:text/html,hi", false},     {"ftp://example.com/a", false},
        {"https://", false},                  {"vandrel.app", false},           {"", false},
        {"qrc:/logo.png", false},             {"chrome://settings", false},
    };
    // Strict parsing keeps QUrl from repairing a malformed address before the check sees it.
    for (const auto &c : cases)
        EXPECT_EQ(IsWebBrowserAddressAllowed(QUrl(QString::fromUtf8(c.address), QUrl::StrictMode)), c.allowed)
            << c.address;
}

// Runs the event loop until done() holds or the time runs out.
[[maybe_unused]] bool WaitFor(const std::function<bool()> &done, int timeoutMs = 20000)
{
    // The condition is tested before each slice of at most 20 ms and once more at the end, so a
    // result that arrives in the last slice still counts.
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < timeoutMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

struct TEventLog : QObject {
    QStringList Lines;
    void Started(TObject *) { Lines << "started"; }
    void Finished(TObject *) { Lines << "finished"; }
    // The sender is cast, so attach this log to browsers only. The error text is read during the
    // event, which means the browser has to store it before raising the event.
    void Failed(TObject *sender) { Lines << "failed: " + static_cast<TWebBrowser *>(sender)->LastError(); }
    void Should(TObject *, const QString &url) { Lines << "should " + url; }

    void Attach(TWebBrowser &browser)
    {
        browser.SetOnDidStartLoad(TNotifyEvent::Bind<&TEventLog::Started>(this));
        browser.SetOnDidFinishLoad(TNotifyEvent::Bind<&TEventLog::Finished>(this));
        browser.SetOnDidFailLoadWithError(TNotifyEvent::Bind<&TEventLog::Failed>(this));
        browser.SetOnShouldStartLoadWithRequest(TWebBrowserShouldStartLoadWithRequest::Bind<&TEventLog::Should>(this));
    }
};

TEST(WebBrowser, MakesNoViewUntilAPageIsAskedFor)
{
    TFakeWebBrowserViews views;
    TWebBrowser browser;
    browser.SetURL("https://vandrel.app/");
    // With no view yet, these calls do nothing and are not saved up: the first view's call list
    // later starts with Navigate.
    browser.Stop();
    browser.Reload();
    browser.GoBack();
    browser.ClearCache();
    EXPECT_FALSE(browser.CanGoBack());
    EXPECT_EQ(views.Count(), 0);
    EXPECT_EQ(browser.View(), nullptr);

    browser.Navigate();
    ASSERT_EQ(views.Count(), 1);
    EXPECT_EQ(views.Last()->Calls, QStringList{"Navigate https://vandrel.app/"});
    browser.Navigate("http://127.0.0.1/a");
    EXPECT_EQ(views.Count(), 1) << "one view serves every page";
}

TEST(WebBrowser, RefusesAddressesOutsideTheWebBeforeTheyReachTheView)
{
    // Declared before the browser, so it is in place when the browser asks for a view and is
    // destroyed after it.
    TFakeWebBrowserViews views;
    TWebBrowser browser;
    browser.Navigate("https://vandrel.app/a");
    for (const char *address : {"file:///etc/passwd", "javascript:alert(1)", "vandrel.app", "data:text/html,x"}) {
        EXPECT_THROW(browser.Navigate(QString::fromUtf8(address)), EWebBrowserException) << address;
        // The base address of local content has to pass the same rule as a page address, so it
        // cannot be used to get round the check.
        EXPECT_THROW(browser.LoadFromStrings("<p>x</p>", QString::fromUtf8(address)), EWebBrowserException) << address;
    }
    // Eight refused calls, four addresses by two methods, added nothing to the one call made at
    // the start.
    EXPECT_EQ(views.Last()->Calls, QStringList{"Navigate https://vandrel.app/a"});
    EXPECT_EQ(browser.GetURL(), "https://vandrel.app/a") << "a refused address does not become the URL";
}

TEST(WebBrowser, TurnsTheViewsReportsIntoItsEvents)
{
    TFakeWebBrowserViews views;
    TWebBrowser browser;
    TEventLog log;
    log.Attach(browser);
    browser.Navigate("https://vandrel.app/a");
    TFakeWebBrowserView &view = *views.Last();
    // Lets the view report one whole successful load; the request comes before the start, and the
    // start before the finish.
    view.PlayLoad(true);
    EXPECT_EQ(log.Lines, (QStringList{"should https://vandrel.app/a", "started", "finished"}));
    EXPECT_FALSE(browser.IsLoading());

    log.Lines.clear();
    view.Current = QUrl("https://vandrel.app/b");
    // From here the reports are sent by hand without a request report, so the log has no "should"
    // line for this load.
    view.Host.ViewLoadStarted(view.Current);
    EXPECT_TRUE(browser.IsLoading());
    view.Host.ViewUrlChanged(view.Current);
    view.Host.ViewTitleChanged("B");
    // The text given here travels through LastError() into the log line.
    view.Host.ViewLoadFinished(view.Current, false, "net::ERR_CONNECTION_REFUSED");
    EXPECT_EQ(log.Lines, (QStringList{"started", "failed: net::ERR_CONNECTION_REFUSED"}));
    EXPECT_EQ(browser.GetURL(), "https://vandrel.app/b") << "the URL follows the page";
    EXPECT_EQ(browser.Title(), "B");

    // Local content keeps the base it was given as its URL.
    browser.LoadFromStrings("<p>hi</p>");
    // For local content the view reports a data: address that holds the page itself. The browser
    // must not take it over: no base was given, so the URL stays empty.
    view.Host.ViewUrlChanged(QUrl("data:text/html;charset=UTF-8,%3Cp%3Ehi"));
    EXPECT_EQ(browser.GetURL(), "");
}

TEST(WebBrowser, CachingOffGoesPastTheCache)
{
    TFakeWebBrowserViews views;
    TWebBrowser browser;
    // Set before any view exists, so the browser has to remember it for the first Navigate. The
    // setting is looked at again for each call: the Reload after switching it back on is a plain
    // one.
    browser.SetEnableCaching(false);
    browser.Navigate("https://vandrel.app/");
    browser.Reload();
    browser.SetEnableCaching(true);
    browser.Reload();
    browser.ClearCache();
    EXPECT_EQ(views.Last()->Calls,
              (QStringList{"Navigate https://vandrel.app/ (no cache)", "Reload (no cache)", "Reload", "ClearCache"}));
}

TEST(WebBrowser, AHandlerMayFreeTheBrowserAndLateAnswersGoNowhere)
{
    TFakeWebBrowserViews views;
    // On the heap because the finish handler deletes it.
    auto *browser = new TWebBrowser;
    browser->Navigate("https://vandrel.app/");
    TFakeWebBrowserView &view = *views.Last();
    int answers = 0;
    browser->EvaluateJavaScript("1+1", [&](const QVariant &) { ++answers; });
    ASSERT_EQ(view.PendingAnswers.size(), 1u);
    // A copy, because the original lives in the view, which is destroyed together with the browser
    // before the answer is given.
    const auto pending = view.PendingAnswers.front();

    struct TFreer : QObject {
        TWebBrowser *Browser;
        void Finished(TObject *) { delete Browser; }
    } freer;
    freer.Browser = browser;
    browser->SetOnDidFinishLoad(TNotifyEvent::Bind<&TFreer::Finished>(&freer));
    IWebBrowserViewHost &host = view.Host;
    // The handler deletes the browser while this call is still running, so the code that raises
    // the event must not touch the browser afterwards.
    host.ViewLoadFinished(QUrl("https://vandrel.app/"), true, QString());
    EXPECT_FALSE(views.Alive(0)) << "the view went with its browser";
    pending(QVariant(2)); // the engine answers after all
    // The callback was dropped with the browser, so the late answer must not run it.
    EXPECT_EQ(answers, 0);
}

TEST(WebBrowser, WaitingForAnAnswerKeepsTheEventLoopRunningAndEndsWithTheTimeOut)
{
    TFakeWebBrowserViews views;
    TWebBrowser browser;
    bool answered = true;
    // Without a page there is nothing to wait for: the value is invalid but counts as answered. A
    // false flag is kept for a wait that ran out of time.
    EXPECT_FALSE(browser.EvaluateJavaScriptAndWait("1", 1000, &answered).isValid()) << "no page, no value";
    EXPECT_TRUE(answered);

    browser.Navigate("https://vandrel.app/");
    views.Last()->Answer = 42;
    bool timerRan = false;
    // A zero timer fires only when the event loop turns, and nothing but the wait below turns it.
    QTimer::singleShot(0, [&] { timerRan = true; });
    EXPECT_EQ(browser.EvaluateJavaScriptAndWait("6*7", 5000, &answered).toInt(), 42);
    EXPECT_TRUE(answered);
    EXPECT_TRUE(timerRan);

    views.Last()->Answer = QVariant(); // the page never answers
    QElapsedTimer clock;
    clock.start();
    EXPECT_FALSE(browser.EvaluateJavaScriptAndWait("hang()", 150, &answered).isValid());
    EXPECT_FALSE(answered);
    // The limit is 150 ms; the 10 ms of slack allow for a timer that fires slightly early.
    EXPECT_GE(clock.elapsed(), 140);
    // The waiting call has already returned, so its answer callback must not write to that call's
    // local variables.
    views.Last()->PendingAnswers.front()(QVariant(1)); // too late: dropped without harm
}

// A one-page HTTP server on 127.0.0.1 that records the paths asked for.
class TPageServer {
public:
    explicit TPageServer(std::string page) : m_page(std::move(page))
    {
        m_server.Get(".*", [this](const httplib::Request &request, httplib::Response &response) {
            {
                // Requests are handled on the server's threads while the test reads the list from
                // its own, so both sides take the lock. It is held for the append only.
                std::lock_guard lock(m_lock);
                m_paths << QString::fromStdString(request.path);
            }
            response.set_content(m_page, "text/html; charset=utf-8");
        });
        m_server.set_keep_alive_max_count(1); // no connection held open: stopping does not wait
        // Bound before the thread starts, so the port is known and Url() works as soon as the
        // constructor returns.
        m_port = m_server.bind_to_any_port("127.0.0.1");
        m_thread = std::thread([this] { m_server.listen_after_bind(); });
        // The constructor returns only once the server is listening, so the first request finds it
        // ready and stop() in the destructor has something to stop.
        while (!m_server.is_running())
            std::this_thread::yield();
    }
    ~TPageServer()
    {
        // The thread sits in listen_after_bind() until the server is stopped; joining first would
        // wait forever.
        m_server.stop();
        m_thread.join();
    }
    QString Url(const QString &path) const { return QStringLiteral("http://127.0.0.1:%1%2").arg(m_port).arg(path); }
    QStringList Paths()
    {
        std::lock_guard lock(m_lock);
        return m_paths;
    }

private:
    std::string m_page;
    httplib::Server m_server;
    int m_port = 0;
    std::thread m_thread;
    std::mutex m_lock;
    QStringList m_paths;
};

// The real engine, in a form on screen (offscreen here).
class WebEngine : public testing::Test {
protected:
    void SetUp() override
    {
        // Has to come before the browser is made, so a skipped run never starts the engine;
        // browser then stays null.
        VD_SKIP_UNDER_SANITIZER("Qt WebEngine");
        form.SetClientSize(360, 240);
        browser = new TWebBrowser(&form);
        browser->SetParent(&form);
        browser->SetAlign(TAlignLayout::Client);
        log.Attach(*browser);
        form.Show();
    }
    // The count covers the whole test and not just the time since the last call, so a test passes
    // 1, then 2, then 3. Failed loads count as well, which keeps a failure from using up the whole
    // time limit.
    bool WaitForLoads(int count)
    {
        return WaitFor([&] {
            return log.Lines.count("finished") + log.Lines.filter("failed").size() >= count;
        });
    }

    TForm form;
    TWebBrowser *browser = nullptr;
    TEventLog log;
};

TEST_F(WebEngine, APageSetsItsTitleByScriptAndScriptsAnswer)
{
    browser->LoadFromStrings(
        "<!DOCTYPE html><html><body style='margin:0;background:#1d4ed8'><h1 id=h style='color:#fff'>Merhaba</h1>"
        "<script>document.title = 'Set by ' + 'script';</script></body></html>");
    ASSERT_TRUE(WaitForLoads(1)) << log.Lines.join("; ").toStdString();
    // Content loaded from a string raises no request event, only the start and the finish.
    EXPECT_EQ(log.Lines, QStringList{"started"} + QStringList{"finished"});
    bool answered = false;
    EXPECT_EQ(browser->EvaluateJavaScriptAndWait("document.title", 10000, &answered).toString(), "Set by script");
    EXPECT_TRUE(answered);
    EXPECT_EQ(browser->EvaluateJavaScriptAndWait("6 * 7").toInt(), 42);
    EXPECT_EQ(browser->EvaluateJavaScriptAndWait("document.getElementById('h').textContent").toString(), "Merhaba");
    // The title reaches the browser as a report of its own, separate from the script's answer, so
    // it may come later and is waited for.
    EXPECT_TRUE(WaitFor([&] { return browser->Title() == "Set by script"; }));

    // The page is drawn in the form: the blue of its background fills the browser and the white
    // heading stands at its top left.
    const auto drawn = [](const QImage &image) {
        // This point is near the bottom right of the 360 x 240 form, well away from the heading,
        // so it shows pure background.
        if (image.pixelColor(300, 200) != QColor(0x1d, 0x4e, 0xd8))
            return false;
        for (int y = 0; y < 60; ++y)
            for (int x = 0; x < 200; ++x)
                if (image.pixelColor(x, y).lightness() > 240)
                    return true;
        return false;
    };
    QImage shot;
    // Drawing may lag behind the finish report, so fresh screenshots are taken until one shows the
    // page.
    EXPECT_TRUE(WaitFor([&] {
        shot = form.MakeScreenshot();
        return drawn(shot);
    })) << "pixel " << shot.pixelColor(300, 200).name().toStdString();
    // The picture is there for people to look at; whether saving succeeds does not affect the
    // result.
    const QString dir = qEnvironmentVariableIsSet("VD_BINARY_DIR") ? qEnvironmentVariable("VD_BINARY_DIR") : QDir::tempPath();
    shot.save(dir + "/fmx-web-browser.png");
}

TEST_F(WebEngine, LoadsPagesFromTheNetworkAndGoesBackAndForward)
{
    TPageServer server("<html><head><title>Served</title></head><body>page</body></html>");
    browser->Navigate(server.Url("/first"));
    ASSERT_TRUE(WaitForLoads(1)) << log.Lines.join("; ").toStdString();
    browser->Navigate(server.Url("/second"));
    ASSERT_TRUE(WaitForLoads(2)) << log.Lines.join("; ").toStdString();
    EXPECT_TRUE(browser->CanGoBack());
    EXPECT_EQ(log.Lines.filter("failed"), QStringList());
    EXPECT_EQ(log.Lines.first(), "should " + server.Url("/first"));
    browser->GoBack();
    // Going back counts as a load of its own, the third.
    ASSERT_TRUE(WaitForLoads(3));
    EXPECT_TRUE(WaitFor([&] { return browser->GetURL() == server.Url("/first"); })) << browser->GetURL().toStdString();
    EXPECT_TRUE(browser->CanGoForward());
    EXPECT_EQ(browser->Title(), "Served");
    const QStringList paths = server.Paths();
    // Only the two pages are looked for, since an engine may also ask for things such as an icon.
    EXPECT_TRUE(paths.contains("/first") && paths.contains("/second")) << paths.join(" ").toStdString();
}

TEST_F(WebEngine, LocalContentReachesNeitherTheNetworkNorFiles)
{
    // If the fetch got through, window.fetched would hold "secret" instead of "refused".
    TPageServer server("secret");
    // Tries four ways out: a picture, a script and a fetch aimed at the server, and a frame aimed
    // at a file.
    const QString local =
        QStringLiteral("<html><body><img src='%1'><script src='%2'></script>"
                       "<iframe src='file:///etc/hostname'></iframe><script>"
                       "window.fetched = 'pending';"
                       "fetch('%3').then(r => r.text()).then(t => window.fetched = t, e => window.fetched = 'refused');"
                       "</script></body></html>")
            .arg(server.Url("/image.png"), server.Url("/script.js"), server.Url("/fetch"));
    browser->LoadFromStrings(local);
    ASSERT_TRUE(WaitForLoads(1));
    // The fetch settles on its own time, possibly after the page has finished loading, so the
    // value is polled until it leaves "pending".
    EXPECT_TRUE(WaitFor([&] { return browser->EvaluateJavaScriptAndWait("window.fetched").toString() != "pending"; }));
    EXPECT_EQ(browser->EvaluateJavaScriptAndWait("window.fetched").toString(), "refused");
    // A script that tries to leave for a file is stopped too.
    browser->EvaluateJavaScript("location.href = 'file:///etc/hostname'");
    // The first load is the local page; the second count has to come from the refused address, as
    // the check for a single "finished" confirms.
    ASSERT_TRUE(WaitForLoads(2)) << log.Lines.join("; ").toStdString();
    // The refusal is reported first; the engine may then report the start of the stopped load
    // and its stop, but no page from the file finishes.
    const QStringList failures = log.Lines.filter("failed: ");
    ASSERT_FALSE(failures.isEmpty()) << log.Lines.join("; ").toStdString();
    EXPECT_TRUE(failures.first().contains("file:///etc/hostname")) << log.Lines.join("; ").toStdString();
    EXPECT_EQ(log.Lines.count("finished"), 1) << log.Lines.join("; ").toStdString();
    // The refused move left the local page in place, and scripts in it still answer.
    EXPECT_EQ(browser->EvaluateJavaScriptAndWait("location.protocol").toString(), "data:");
    QCoreApplication::processEvents();
    EXPECT_EQ(server.Paths(), QStringList()) << "nothing reached the server";
}

} // namespace
