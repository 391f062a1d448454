/*
 * Tests the update check through a scripted local server, and the reply parser and the store
 * opener directly. Check() starts the check, waits until its callback has filled a shared slot and
 * hands the result back, so that a test reads as a plain call. The server and its request log come
 * from the fixture; a test that needs a silent server or a closed port lays a base URL override
 * over it for the rest of a scope. Failures look alike in the result, so DebugLog captures Qt's
 * messages to tell them apart.
 */
#include "ServiceTestFixture.h"

#include "Vd.UrlOpener.h"
#include "uUpdateService.h"

#include "../services/RawLoopbackServer.h"

#include <algorithm>
#include <mutex>

namespace {

using Reply = TPlatformStandIn::Reply;

class UpdateService : public ServiceTest {
protected:
    // If the callback has not come when WaitUntil gives up, the expectation fails and a default
    // TUpdateInfo goes back, so the caller's own expectations still run.
    TUpdateInfo Check()
    {
        // The lambda holds a share of the slot: a callback that comes after the wait was given up
        // still writes to live memory, not to a finished stack frame.
        auto result = std::make_shared<std::optional<TUpdateInfo>>();
        TUpdateService::CheckForUpdate([result](const TUpdateInfo &info) { *result = info; });
        EXPECT_TRUE(WaitUntil([result] { return result->has_value(); }));
        return result->value_or(TUpdateInfo{});
    }
};

// Collects the debug lines logged while it lives.
class DebugLog {
public:
    DebugLog()
    {
        {
            const std::lock_guard lock(Mutex());
            Store().clear();
        }
        // Installed only after the store is cleared, so that Lines() holds nothing from an earlier
        // log.
        m_previous = qInstallMessageHandler(&Handler);
    }
    // Puts back the handler found at construction, so nested logs must end in reverse order.
    ~DebugLog() { qInstallMessageHandler(m_previous); }
    // Returns a copy made under the lock, since Qt may call the handler from another thread
    // meanwhile.
    static QStringList Lines()
    {
        const std::lock_guard lock(Mutex());
        return Store();
    }

private:
    static std::mutex &Mutex()
    {
        static std::mutex mutex;
        return mutex;
    }
    static QStringList &Store()
    {
        static QStringList lines;
        return lines;
    }
    // Qt takes a plain function pointer without context, so the mutex and the lines are static.
    // Messages of every level are kept and not passed on to the previous handler.
    static void Handler(QtMsgType, const QMessageLogContext &, const QString &line)
    {
        const std::lock_guard lock(Mutex());
        Store() << line;
    }
    QtMessageHandler m_previous = nullptr;
};

} // namespace

TEST_F(UpdateService, ACheckWithoutAnAnswerLogsSoAndAFailedOneSaysWhy)
{
    {
        // The server reads the request and closes the connection without a word.
        TRawLoopbackServer silent([](int, const std::string &) {});
        // Without a real port the check would fail for another reason than silence.
        ASSERT_NE(silent.Port(), 0);
        TApiBaseUrlTestOverride url{QStringLiteral("http://127.0.0.1:%1/services").arg(silent.Port())};
        DebugLog log;
        EXPECT_FALSE(Check().UpdateRequired);
        EXPECT_TRUE(DebugLog::Lines().contains("uUpdateService: yanit yok")) << DebugLog::Lines().join('\n').toStdString();
    }
    // No connection at all is a failed check, with the reason.
    TApiBaseUrlTestOverride closed{QStringLiteral("http://127.0.0.1:%1/services").arg(TPlatformStandIn::ClosedPort())};
    DebugLog log;
    EXPECT_FALSE(Check().UpdateRequired);
    const QStringList lines = DebugLog::Lines();
    // The first half logged this very line. The new DebugLog emptied the shared store, so a match
    // here could come only from the second check.
    EXPECT_FALSE(lines.contains("uUpdateService: yanit yok"));
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const QString &l) {
        return l.startsWith("uUpdateService: guncelleme kontrolu basarisiz: ");
    })) << lines.join('\n').toStdString();
}

TEST_F(UpdateService, PostFallsBackToGetOn405)
{
    server.Script("POST", "Projects/VersControl", Reply{405, ""});
    // The padded lower-case platform still counts as MacOS, the empty title and message give way
    // to the default texts, and the upper-case scheme is accepted and kept as written.
    server.Script("GET", "Projects/VersControl",
                  Reply{200, R"({"status":true,"data":{"platform":" macos ","isUpdateRequired":true,"title":"","message":"","storeUrl":"HTTPS://store.example/app"}})"});
    const TUpdateInfo info = Check();
    EXPECT_TRUE(info.UpdateRequired);
    EXPECT_EQ(info.Title, "Harika! Yeni bir sürüm var");
    EXPECT_EQ(info.Message, "Uygulamayı kullanmaya devam etmek için lütfen güncelleyin.");
    EXPECT_EQ(info.StoreUrl, "HTTPS://store.example/app");
    const auto log = server.Requests();
    // Stops the test before log[0] and log[1] are read from a shorter list.
    ASSERT_EQ(log.size(), 2);
    EXPECT_EQ(log[0].Body, R"({"packageName":"app.vandrel.desktop","platform":"MacOS","currentVersion":"1.0.24"})");
    EXPECT_EQ(log[0].ContentType, "application/json");
    EXPECT_EQ(log[1].Method, "GET");
    EXPECT_EQ(log[1].Query, "packageName=app.vandrel.desktop&platform=MacOS&currentVersion=1.0.24");
    EXPECT_EQ(log[0].Authorization, "");
}

TEST_F(UpdateService, EveryFailureMeansNoUpdate)
{
    server.Script("POST", "Projects/VersControl", Reply{404, ""});
    EXPECT_FALSE(Check().UpdateRequired);
    EXPECT_EQ(server.Requests().size(), 1); // no GET after a 404

    TApiBaseUrlTestOverride closed{QStringLiteral("http://127.0.0.1:%1/services").arg(TPlatformStandIn::ClosedPort())};
    EXPECT_FALSE(Check().UpdateRequired);

    // Without a procedure nothing is sent at all.
    TUpdateService::CheckForUpdate(nullptr);
    EXPECT_EQ(TApiClient::PendingRequests(), 0);
}

TEST_F(UpdateService, ParsingTheReply)
{
    // Text that is not JSON gives a default result, while valid JSON of the wrong shape, further
    // down, throws. A plain http store address does not cancel the update; it is replaced by the
    // download page.
    const struct {
        const char *body;
        bool required;
        const char *storeUrl;
    } cases[] = {
        {"\xEF\xBB\xBF \r\n{\"status\":true,\"data\":{\"platform\":\"MacOS\",\"isUpdateRequired\":true,\"storeUrl\":\"https://s/x\"}}", true, "https://s/x"},
        {R"({"status":true,"data":{"platform":"MacOS","isUpdateRequired":true,"storeUrl":"http://s/x"}})", true, "https://www.vandrel.app/download"},
        {R"({"status":true,"data":{"platform":"Windows","isUpdateRequired":true}})", false, ""},
        {R"({"status":true,"data":{"platform":"MacOS","isUpdateRequired":false}})", false, ""},
        {R"({"status":false,"data":{"platform":"MacOS","isUpdateRequired":true}})", false, ""},
        {R"({"status":true,"data":[]})", false, ""},
        {"not json", false, ""},
    };
    for (const auto &c : cases) {
        const TUpdateInfo info = TUpdateService::ParseUpdateReply(c.body);
        EXPECT_EQ(info.UpdateRequired, c.required) << c.body;
        EXPECT_EQ(info.StoreUrl, c.storeUrl) << c.body;
    }
    // The update screen's texts are cut to what a person is shown.
    const QByteArray longText(100000, 'u');
    const TUpdateInfo cut = TUpdateService::ParseUpdateReply(
        R"({"status":true,"data":{"platform":"MacOS","isUpdateRequired":true,"title":")" + longText +
        R"(","message":")" + longText + R"("}})");
    // 400 characters in all: 399 of the text, then the ellipsis.
    EXPECT_EQ(cut.Title, QString(399, 'u') + QChar(0x2026));
    EXPECT_EQ(cut.Message, QString(399, 'u') + QChar(0x2026));
    // JSON that is not an object fails the check (and the check answers "no update").
    EXPECT_THROW(TUpdateService::ParseUpdateReply("[1]"), Exception);
    // The body that made the parser throw above must still reach the callback as a result.
    server.Script("POST", "Projects/VersControl", Reply{200, "[1]"});
    EXPECT_FALSE(Check().UpdateRequired);
}

TEST_F(UpdateService, OnlyHttpsStoreAddressesOpen)
{
    RecordingOpener opener;
    TUrlOpener::Set(&opener);
    // The blank, http and ftp addresses are dropped. Outer spaces are trimmed, and the scheme is
    // matched in any case.
    for (const char *url : {"   ", "http://s/x", "ftp://s", " https://s/app ", "HTTPS://S/B"})
        TUpdateService::OpenStoreUrl(url);
    // The opener is a local, so its pointer is taken back before the test returns.
    TUrlOpener::Set(nullptr);
    EXPECT_EQ(opener.opened, QStringList({"https://s/app", "HTTPS://S/B"}));
    EXPECT_EQ(TUpdateService::CurrentAppVersion(), "1.0.24");
}
