// What script forms fetch: project assets (only http and https, only names that stay inside the
// project's folder, replaced only by a complete download) and the form's background picture.

#include "ScriptFormHost.h"

#include "PlatformStandIn.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

namespace {

using Reply = TPlatformStandIn::Reply;

// A file that cannot be opened reads as "<missing>", so a comparison fails with clear text and an
// absent file is not taken for an empty one.
QByteArray ReadAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Opening with WriteOnly truncates, so old content never survives a write. The ASSERT needs a void
// function and, on failure, leaves only this helper, not the calling test.
void Write(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

class ScriptFormAssets : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        folder = dir.filePath(QStringLiteral("project"));
        // The callback captures this fixture, which is why TearDown resets it before the fixture
        // goes. The folder itself is not created here; tests that need it on disk call mkpath.
        TVdFormBridge::ProjectFilesFolder = [this] { return folder; };
    }
    void TearDown() override { TVdFormBridge::ProjectFilesFolder = nullptr; }

    // Runs body on a new form A; answers the run-time error's text, empty when none.
    QString OnForm(const QString &body)
    {
        try {
            // ShowMessage(A) runs before the body, so the form's number is logged even when the
            // body raises. The body is followed by ";", so callers pass one statement without its
            // own semicolon.
            host.Run(QStringLiteral("var A;\nbegin\n  A := TForm.Create(nil);\n  ShowMessage(A);\n  ") + body +
                     QStringLiteral(";\nend."));
            return QString();
        } catch (const Exception &e) {
            return e.Message;
        }
    }
    TCommonCustomForm *LastForm() const { return FormFromText(host.Shown().last()); }

    QTemporaryDir dir;
    QString folder;
    TScriptFormHost host;
};

} // namespace

// Names are judged after percent decoding: "my%20logo.png" is accepted as "my logo.png", while
// "%2e%2e%2fescape.png" becomes "../escape.png" and is refused. A URL without a last segment is no
// error and gives an empty name.
TEST(ScriptFormAssetNames, TheNameComesFromTheLastSegmentAndMustStayAName)
{
    struct TCase {
        const char *url;
        const char *name; // nullptr: refused
    };
    const TCase cases[] = {
        {"https://cdn.example/img/logo.png?v=2", "logo.png"},
        {"https://cdn.example/img/my%20logo.png", "my logo.png"},
        {"https://cdn.example/img/", ""},
        {"https://cdn.example", ""},
        {"https://cdn.example/img/.hidden", nullptr},
        {"https://cdn.example/img/%2e%2e%2fescape.png", nullptr},
        {"https://cdn.example/img/..%2Fescape.png", nullptr},
        {"https://cdn.example/img/a%5Cb.png", nullptr},
        {"https://cdn.example/img/a..b.png", nullptr},
        {"https://cdn.example/img/bell%07.png", nullptr},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.url);
        try {
            const QString name = TVdFormBridge::AssetFileNameOf(QString::fromLatin1(c.url));
            // Reached only when no exception came, so a null expected name here means that a bad
            // URL was accepted.
            ASSERT_NE(c.name, nullptr) << "accepted " << name.toStdString();
            EXPECT_EQ(name, QString::fromLatin1(c.name));
        } catch (const Exception &e) {
            EXPECT_EQ(c.name, nullptr) << e.Message.toStdString();
        }
    }
}

TEST_F(ScriptFormAssets, ADownloadReplacesTheAssetOnlyWhenItSucceeds)
{
    TPlatformStandIn server;
    server.Script("GET", "ok/logo.png", Reply{200, "new picture", 0, "image/png"});
    server.Script("GET", "gone/logo.png", Reply{404, "not here", 0, "text/plain"});
    ASSERT_TRUE(QDir().mkpath(folder));
    Write(QDir(folder).filePath("logo.png"), "old picture");

    // The failing download goes first, while the old picture is still there to compare; the 404
    // reply has a body of its own, which must not end up in the asset.
    EXPECT_TRUE(OnForm(QStringLiteral("A.AddAssetFromUrl('%1/gone/logo.png')").arg(server.BaseUrl()))
                    .contains(QStringLiteral("Asset indirilemedi: HTTP 404 ")));
    EXPECT_EQ(ReadAll(QDir(folder).filePath("logo.png")), "old picture");
    // The blanks around the URL are deliberate: they must be trimmed before the fetch.
    EXPECT_EQ(OnForm(QStringLiteral("A.AddAssetFromUrl(' %1/ok/logo.png ')").arg(server.BaseUrl())), "");
    EXPECT_EQ(ReadAll(QDir(folder).filePath("logo.png")), "new picture");
    // Hidden files are listed too, so a temporary file left behind by either download would show
    // up here.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{"logo.png"});
}

TEST_F(ScriptFormAssets, OtherSchemesAndEscapingNamesAreRefusedBeforeAnythingIsFetched)
{
    for (const char *url : {"file:///etc/hostname", "ftp://127.0.0.1/a.png", "/etc/hostname",
                            "https://127.0.0.1:1/%2e%2e%2f%2e%2e%2fescape.png", "http://127.0.0.1:1/.profile"}) {
        SCOPED_TRACE(url);
        EXPECT_TRUE(OnForm(QStringLiteral("A.AddAssetFromUrl('%1')").arg(QString::fromLatin1(url)))
                        .contains(QStringLiteral("\nAsset indirilemedi: ")));
    }
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("escape.png"))));
    EXPECT_EQ(OnForm(QStringLiteral("A.AddAssetFromUrl('   ')")), ""); // empty does nothing
}

TEST_F(ScriptFormAssets, ABackgroundPathStaysInsideTheProjectFolder)
{
    ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("/pics")));
    QImage red(4, 4, QImage::Format_ARGB32);
    red.fill(Qt::red);
    ASSERT_TRUE(red.save(QDir(folder).filePath(QStringLiteral("pics/bg.png"))));
    // This picture is valid and readable, so when '../outside.png' leaves the fill alone, the
    // reason is its place outside the folder and not a failed load.
    ASSERT_TRUE(red.save(dir.filePath(QStringLiteral("outside.png"))));

    EXPECT_EQ(OnForm(QStringLiteral("A.SetFormBGImage('../outside.png')")), "");
    // OnForm makes a new form for each call, so no fill carries over from one case to the next.
    EXPECT_NE(LastForm()->Fill()->GetKind(), TBrushKind::Bitmap);
    EXPECT_EQ(OnForm(QStringLiteral("A.SetFormBGImage('missing.png')")), "");
    EXPECT_NE(LastForm()->Fill()->GetKind(), TBrushKind::Bitmap);

    EXPECT_EQ(OnForm(QStringLiteral("A.SetFormBGImage(' pics/bg.png ')")), "");
    TBrush *fill = LastForm()->Fill();
    EXPECT_EQ(fill->GetKind(), TBrushKind::Bitmap);
    EXPECT_EQ(fill->Bitmap()->GetWrapMode(), TWrapMode::TileStretch);
    EXPECT_EQ(fill->Bitmap()->Bitmap()->GetPixel(1, 1), TAlphaColor(0xFFFF0000));
}
