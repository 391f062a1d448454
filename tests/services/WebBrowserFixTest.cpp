// TVdWebBrowser: what the script "Navigate" opens, and the switch of "_blank" links to "_self"
// in a real page 100 ms after it finished loading.

#include "Vd.NetworkComponents.h"
#include "SanitizerBuild.h"

#include "FMX.Forms.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <gtest/gtest.h>
#include <httplib.h>

#include <functional>
#include <thread>

// Checks the address clean-up as a table of static calls, then drives a real page that an HTTP
// server on a second thread of this process hands out. The page test has no running application
// loop, so WaitFor turns the Qt events by hand; page loading and the fix timer advance only while
// it does.
TEST(VdWebBrowserNavigate, MarkdownLinksAndAddressesWithoutSchemeGetHttps)
{
    const struct {
        const char *Text;
        const char *Opens;
    } cases[] = {
        {"", ""},
        {"   ", ""},
        {"  example.com  ", "https://example.com"},
        {"http://example.com/a", "http://example.com/a"},
        {"[Docs](docs.example.com/x)", "https://docs.example.com/x"},
        {"[Docs](http://example.com/y)", "http://example.com/y"},
        {"[not a link", "https://[not a link"},
        {"](x)", "https://](x)"}, // "](" must come after the first character
    };
    for (const auto &c : cases)
        EXPECT_EQ(TVdWebBrowser::NavigationTarget(QString::fromUtf8(c.Text)), QString::fromUtf8(c.Opens)) << c.Text;
}

namespace {

// The condition is asked again after the loop, so one met during the last pass still counts past
// the deadline; done must therefore bear repeated calls.
bool WaitFor(const std::function<bool()> &done, int ms = 20000)
{
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

struct TLoads {
    void Finished(TObject *) { ++Count; }
    int Count = 0;
};

} // namespace

TEST(VdWebBrowserPage, BlankTargetsBecomeSelfAfterLoadingUnlessAScriptTookTheEvent)
{
    VD_SKIP_UNDER_SANITIZER("Qt WebEngine");
    httplib::Server server;
    server.Get(".*", [](const httplib::Request &, httplib::Response &res) {
        res.set_content("<html><body><a id=a href='/next' target='_blank'>next</a>"
                        "<a id=b href='/x' target='_top'>top</a></body></html>",
                        "text/html");
    });
    // One response per connection, so an idle keep-alive connection of the browser does not delay
    // the join at the end.
    server.set_keep_alive_max_count(1);
    // Binding before the thread starts makes the port known for the URL.
    const int port = server.bind_to_any_port("127.0.0.1");
    std::thread thread([&] { server.listen_after_bind(); });
    while (!server.is_running())
        std::this_thread::yield();

    {
        TForm form;
        form.SetClientSize(320, 200);
        auto *browser = new TVdWebBrowser(&form);
        browser->SetParent(&form);
        browser->SetAlign(TAlignLayout::Client);
        form.Show();
        const QString url = QStringLiteral("http://127.0.0.1:%1/").arg(port);
        const auto target = [&](const char *id) {
            return browser->EvaluateJavaScriptAndWait(QStringLiteral("document.getElementById('%1').target").arg(id)).toString();
        };

        browser->NavigateText(url);
        ASSERT_TRUE(WaitFor([&] { return browser->FixTimer()->GetEnabled(); })) << "loading never finished";
        ASSERT_TRUE(WaitFor([&] { return target("a") == "_self"; }));
        // Only "_blank" is rewritten; other targets stay.
        EXPECT_EQ(target("b"), "_top");

        // A handler of the script's own in place of the component's: the fix no longer runs.
        TLoads loads;
        // Bound before the reload, which brings back the served "_blank".
        browser->SetOnDidFinishLoad(TNotifyEvent::Bind<&TLoads::Finished>(&loads));
        browser->Reload();
        ASSERT_TRUE(WaitFor([&] { return loads.Count == 1; }));
        // 400 ms is four times the fix's delay, and the 1000 ms limit below leaves room for it.
        const auto settle = QDateTime::currentMSecsSinceEpoch() + 400;
        WaitFor([&] { return QDateTime::currentMSecsSinceEpoch() > settle; }, 1000);
        EXPECT_EQ(target("a"), "_blank");
    }
    server.stop();
    thread.join();
}
