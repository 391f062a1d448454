// The game form's asset and sound registry: names from URLs, the text hash, local copies keyed
// by the whole URL, downloads from a loopback server (status 200 only, http and https only),
// and the sound list.

#include "Vd.LegacyGameAssets.h"

#include "Vd.SystemGlobals.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <thread>

namespace {

// The query has to be cut off before the last slash is looked for. In the first case the query
// itself holds a slash, so a search over the whole URL would give "y" instead of "boom.png". A URL
// ending in a slash has an empty name.
TEST(GameAssets, AssetNamesComeFromTheUrlWithoutItsQuery)
{
    const struct {
        const char *Url;
        const char *Name;
    } cases[] = {
        {"https://cdn.example/sprites/boom.png?v=3&x=/y", "boom.png"},
        {"https://cdn.example/sprites/boom.png", "boom.png"},
        {"boom.png?size=2", "boom.png"},
        {"plain", "plain"},
        {"https://cdn.example/dir/", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(TVdGameAssets::AssetNameFromUrl(QString::fromLatin1(c.Url)), QString::fromLatin1(c.Name)) << c.Url;
}

// Each UTF-16 unit rotates the 32-bit hash left by five and is then XORed in. For "AB", 0x41
// rotated is 0x820, and XOR 0x42 gives 0x862. An empty text leaves the starting 0. Eight units of
// 0xFFFF are enough to push bits past bit 31, which a plain shift would lose.
TEST(GameAssets, TheTextHashRotatesAndXorsEachUnit)
{
    EXPECT_EQ(TVdGameAssets::TextHashHex(QStringLiteral("A")), "00000041");
    EXPECT_EQ(TVdGameAssets::TextHashHex(QStringLiteral("AB")), "00000862");
    EXPECT_EQ(TVdGameAssets::TextHash(QString()), 0u);
    // Bits rotated out at the top come back at the bottom.
    EXPECT_EQ(TVdGameAssets::TextHash(QString(8, QChar(u'\xFFFF'))),
              [] { quint32 h = 0; for (int i = 0; i < 8; ++i) h = ((h << 5) | (h >> 27)) ^ 0xFFFF; return h; }());
}

// A loopback server: /a/boom.png and /b/boom.png are different pictures, /missing is 404.
class AssetServer : public testing::Test {
protected:
    void SetUp() override
    {
        TVdSystemGlobals::ReleaseAll(); // no project: the files folder is under the test's HOME
        server.Get("/a/boom.png", [this](const httplib::Request &, httplib::Response &res) {
            ++requests;
            res.set_content("first", "image/png");
        });
        server.Get("/b/boom.png", [this](const httplib::Request &, httplib::Response &res) {
            ++requests;
            res.set_content("second", "image/png");
        });
        server.Get("/snd/hit.wav", [this](const httplib::Request &, httplib::Response &res) {
            ++requests;
            res.set_content("RIFF", "audio/wav");
        });
        // Binding comes before the thread starts, so the port is already known to the test when it
        // builds its URLs.
        port = server.bind_to_any_port("127.0.0.1");
        thread = std::thread([this] { server.listen_after_bind(); });
        // Without this wait a test could ask for a file, or TearDown could call stop(), before the
        // server is listening.
        while (!server.is_running())
            std::this_thread::yield();
    }
    void TearDown() override
    {
        // listen_after_bind() returns once the server is stopped, so joining first would hang. The
        // downloaded copies go last, so that none is left to stand in for a download in a later
        // test.
        server.stop();
        thread.join();
        QDir(TVdSystemGlobals::CurrentAppFilesPath()).removeRecursively();
    }
    QString Url(const char *path) const { return QStringLiteral("http://127.0.0.1:%1%2").arg(port).arg(QLatin1String(path)); }
    // An unreadable file gives a null string, which differs from each content the tests expect, so
    // a missing copy shows up as a failed comparison.
    static QString Content(const QString &path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()) : QString();
    }

    httplib::Server server;
    std::thread thread;
    int port = 0;
    // Atomic because the handlers count on the server's threads while the test reads the value on
    // its own.
    std::atomic<int> requests{0};
};

TEST_F(AssetServer, TwoUrlsEndingInTheSameFileNameKeepTheirOwnCopies)
{
    TVdGameAssets assets;
    const QString first = assets.ResolveGameAsset(Url("/a/boom.png"));
    // The server matches the path without the query, so this reaches the /b handler, while the
    // local copy is still keyed by the URL with its query.
    const QString second = assets.ResolveGameAsset(Url("/b/boom.png?v=2"));
    ASSERT_FALSE(first.isEmpty());
    ASSERT_FALSE(second.isEmpty());
    EXPECT_NE(first, second);
    EXPECT_EQ(Content(first), "first");
    EXPECT_EQ(Content(second), "second");
    EXPECT_TRUE(first.startsWith(TVdSystemGlobals::CurrentAppFilesPath()));
    EXPECT_TRUE(first.endsWith(QStringLiteral("_boom.png")));

    // Once there, a copy is used without asking again.
    const int before = requests;
    EXPECT_EQ(assets.ResolveGameAsset(Url("/a/boom.png")), first);
    EXPECT_EQ(requests, before);
}

TEST_F(AssetServer, RegisteredNamesResolveToTheirUrlAndFailuresGiveNothing)
{
    TVdGameAssets assets;
    // The name is registered without the query, but its value is the whole URL, which is what gets
    // downloaded.
    assets.AddAsset(Url("/a/boom.png?x=1"));
    EXPECT_EQ(requests, 1); // downloaded ahead of use
    EXPECT_EQ(assets.AnimationList().Values(QStringLiteral("boom.png")), Url("/a/boom.png?x=1"));
    EXPECT_EQ(Content(assets.ResolveGameAsset(QStringLiteral(" boom.png "))), "first");
    assets.AddAsset(Url("/b/boom.png")); // the name now stands for the later URL
    EXPECT_EQ(assets.AnimationList().Count(), 1);
    EXPECT_EQ(Content(assets.ResolveGameAsset(QStringLiteral("boom.png"))), "second");

    EXPECT_EQ(assets.ResolveGameAsset(Url("/missing.png")), QString()); // 404
    // A failed download must leave no file behind, since an existing copy would be used from then
    // on without asking the server.
    EXPECT_FALSE(QFileInfo::exists(TVdGameAssets::LocalAssetPath(Url("/missing.png"))));
    EXPECT_EQ(assets.ResolveGameAsset(QStringLiteral("unknown.png")), QString());
    EXPECT_EQ(assets.ResolveGameAsset(QStringLiteral("   ")), QString());
    EXPECT_EQ(assets.ResolveGameAsset(QStringLiteral("ftp://127.0.0.1/a.png")), QString()); // not a web address, no file
    EXPECT_FALSE(TVdGameAssets::DownloadIfMissing(QStringLiteral("file:///etc/passwd"),
                                                  TVdSystemGlobals::CurrentAppFilesPath() + QStringLiteral("x")));
    // A local file is itself.
    const QString local = assets.ResolveGameAsset(QStringLiteral("boom.png"));
    // An empty path would resolve to an empty result and let the next check pass without showing
    // anything.
    ASSERT_FALSE(local.isEmpty());
    EXPECT_EQ(assets.ResolveGameAsset(local), local);
}

TEST_F(AssetServer, SoundsAreListedByIndexAndNamedAfterTheirUrlsHash)
{
    TVdGameAssets assets;
    const QString url = Url("/snd/hit.wav");
    EXPECT_EQ(assets.RegisterSound(url), 0);
    EXPECT_EQ(assets.SoundPath(0), TVdSystemGlobals::CurrentAppFilesPath() + QStringLiteral("VdGameSound_") +
                                       TVdGameAssets::TextHashHex(url) + QStringLiteral(".wav"));
    EXPECT_EQ(Content(assets.SoundPath(0)), "RIFF");
    // A local file gets an index of its own even when the list already holds the same path. The
    // two failures after it return -1 and add no entry, so the count stays at 2 and index 2 is one
    // past the end.
    EXPECT_EQ(assets.RegisterSound(assets.SoundPath(0)), 1); // a local file
    EXPECT_EQ(assets.RegisterSound(Url("/snd/none.wav")), -1);
    EXPECT_EQ(assets.RegisterSound(QStringLiteral("no-such-file.wav")), -1);
    EXPECT_EQ(assets.SoundCount(), 2);
    EXPECT_EQ(assets.SoundPath(2), QString());
    EXPECT_EQ(assets.SoundPath(-1), QString());
}

} // namespace
