#include "HostServiceFixture.h"
#include "Vd.AssetManager.h"
#include "Vd.SystemGlobals.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace {

class AssetManagerTest : public RunnerServiceTest {
protected:
    void SetUp() override
    {
        // The base class goes first, because the lines below already use the server it sets up.
        RunnerServiceTest::SetUp();
        server.With([](TStandInData &d) {
            d.Assets.append({kProject, QStringLiteral("logo.png"), QStringLiteral("image/png"), QByteArray("PNGDATA")});
            d.Assets.append({kProject, QStringLiteral("broşür.pdf"), QStringLiteral("application/pdf"), QByteArray("PDF")});
        });
    }
    // The name goes in as it is, so a caller has to percent-encode anything outside ASCII.
    QString FileUrl(const QString &name) const { return server.Origin() + "/files/" + kProject + "/" + name; }

    static QByteArray Read(const QString &path)
    {
        QFile f(path);
        // The marker tells a file that cannot be opened from one that is empty.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
    static void Write(const QString &path, const QByteArray &bytes)
    {
        QFile f(path);
        // A failed ASSERT leaves only this helper; the calling test goes on with the failure
        // recorded.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    static QStringList Leftovers(const QString &folder)
    {
        // Matches the working files a store could leave beside its target, both partly written
        // ones and backups.
        return QDir(folder).entryList({"*.part-*", "*.backup-*"}, QDir::Files);
    }

    QTemporaryDir dir;
};

} // namespace

TEST(AssetNames, DerivedFromUrlsAndMimeTypes)
{
    // The type only fills in a missing extension, after trimming, lower-casing and cutting its
    // parameters: " IMAGE/JPEG ; charset=x" turns "abc" into "abc.jpg". A type with no known
    // extension leaves "abc" alone. An address that ends in a slash or in ".." gives no name at
    // all.
    struct Case {
        const char *text;
        const char *mime;
        const char *name;
    } cases[] = {
        {"https://h/files/logo.png?x=1#top", "", "logo.png"},
        {"https://h/f/abc", "image/png", "abc.png"},
        {"https://h/f/abc", " IMAGE/JPEG ; charset=x", "abc.jpg"},
        {"https://h/f/abc", "application/zip", "abc"},
        {"C:\\assets\\My%20Logo.gif", "", "My Logo.gif"},
        {"https://h/files/", "image/png", ""},
        {"https://h/..", "", ""},
        {"  ", "image/png", ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TVdAssetManager::AssetFileName(c.text, c.mime), c.name) << c.text;
}

TEST_F(AssetManagerTest, PictureUrlsComeFromTheProjectsAssetList)
{
    const QString logo = FileUrl("logo.png");
    // Lookups ignore case, surrounding blanks and a missing extension.
    EXPECT_EQ(TVdAssetManager::ResolvePictureUrl("LOGO.PNG"), logo);
    EXPECT_EQ(TVdAssetManager::ResolvePictureUrl(" logo "), logo);
    // The address comes back percent-encoded as UTF-8: ş becomes C5 9F and ü becomes C3 BC.
    EXPECT_EQ(TVdAssetManager::ResolvePictureUrl("broşür.pdf"), FileUrl("bro%C5%9F%C3%BCr.pdf"));
    EXPECT_EQ(TVdAssetManager::ResolvePictureUrl("other.png"), "");
    EXPECT_EQ(RequestsTo("Assets/GetAssets").size(), 1); // answered from the cache since

    // Only a bare file name is looked up. Anything with a slash or backslash, or nothing at all,
    // is turned down without a request, so the count below stays at 1.
    for (const char *notBare : {"img/logo.png", "/tmp/logo.png", "https://h/logo.png", "a\\logo.png", ""})
        EXPECT_EQ(TVdAssetManager::ResolvePictureUrl(notBare), "") << notBare;
    EXPECT_EQ(RequestsTo("Assets/GetAssets").size(), 1);

    // A new open clears the cache: the next lookup asks again.
    OpenProject(kFirm, kProject);
    EXPECT_EQ(TVdAssetManager::ResolvePictureUrl("logo.png"), logo);
    EXPECT_EQ(RequestsTo("Assets/GetAssets").size(), 2);
}

TEST_F(AssetManagerTest, AssetListShapesAndFailedLoads)
{
    // The reply uses other key spellings and entry shapes. The first entry has no name, so
    // "abc.png" is made from its address and type; the last one wraps its asset and is found under
    // both the outer and the inner name.
    server.Script("POST", "Assets/GetAssets",
                  {200, R"({"Status":"OK","Data":[{"previewUrl":"https://h/f/abc","mimeType":"image/png"},
                            {"url":"https://h/one","name":"dup.png"},{"url":"https://h/two","name":"dup.gif"},
                            {"Asset":{"url":"https://h/inner","fileName":"inside.png"},"name":"outer.png"}]})"});
    EXPECT_EQ(TVdAssetManager::ResolvePictureUrl("abc.png"), "https://h/f/abc");
    EXPECT_EQ(TVdAssetManager::ResolvePictureUrl("ABC"), "https://h/f/abc");
    EXPECT_EQ(TVdAssetManager::ResolvePictureUrl("dup"), "https://h/one"); // the first wins the bare name
    EXPECT_EQ(TVdAssetManager::ResolvePictureUrl("dup.gif"), "https://h/two");
    EXPECT_EQ(TVdAssetManager::ResolvePictureUrl("outer.png"), "https://h/inner");
    EXPECT_EQ(TVdAssetManager::ResolvePictureUrl("inside.png"), "https://h/inner");

    // A refused or failed load is not repeated for the same project.
    TVdAssetManager::ClearPictureUrlCache();
    // The refused reply carries a usable entry on purpose: the status decides, and the entry must
    // not be taken.
    server.Script("POST", "Assets/GetAssets", {200, R"({"status":false,"data":[{"url":"https://h/x","name":"x.png"}]})"});
    EXPECT_EQ(TVdAssetManager::ResolvePictureUrl("x.png"), "");
    EXPECT_EQ(TVdAssetManager::ResolvePictureUrl("x.png"), "");
    // One request for the first list and one for the refused load; the second lookup of "x.png"
    // added none.
    EXPECT_EQ(RequestsTo("Assets/GetAssets").size(), 2);
}

TEST_F(AssetManagerTest, PicturesResolveOnlyToWebAddressesAndTheProjectsOwnFiles)
{
    const QString folder = TVdSystemGlobals::ProjectFilesPath(kFirm, kProject);
    ASSERT_TRUE(QDir().mkpath(folder));
    // Expected addresses use the canonical path, because the resolver returns files with links
    // followed; the two differ when a parent folder is itself a link.
    const QString real = QFileInfo(folder).canonicalFilePath();
    Write(folder + "/inside.png", "PNG");
    // A link left by an interrupted run would make QFile::link fail.
    QFile::remove(folder + "/out.png");
    ASSERT_TRUE(QFile::link("/etc/hosts", folder + "/out.png")); // a link out of the folder
    // Both %1 marks are filled with the project's folder, so "out.png" and "inside.png" look
    // equally local. Only following the link shows that the first one leaves the folder.
    const QString list = QString::fromUtf8(R"json({"status":true,"data":[
        {"url":"https://cdn.example/a.png","name":"web.png"},
        {"url":"file:///etc/passwd","name":"passwd.png"},
        {"url":"/etc/hosts","name":"hosts.png"},
        {"url":"../../../../etc/hosts","name":"climb.png"},
        {"url":"ftp://h/x.png","name":"ftp.png"},
        {"url":"javascript:alert(1)","name":"js.png"},
        {"url":"file://%1/out.png","name":"out.png"},
        {"url":"file://%1/inside.png","name":"inside.png"},
        {"url":"inside.png","name":"relative.png"}]})json").arg(folder);
    server.Script("POST", "Assets/GetAssets", {200, list.toUtf8()});
    const struct {
        const char *name;
        QString url;
    } cases[] = {
        {"web.png", "https://cdn.example/a.png"},
        {"passwd.png", ""},
        {"hosts.png", ""},
        {"climb.png", ""},
        {"ftp.png", ""},
        {"js.png", ""},
        {"out.png", ""},
        {"inside.png", "file://" + real + "/inside.png"},
        {"relative.png", "file://" + real + "/inside.png"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(TVdAssetManager::ResolvePictureUrl(c.name), c.url) << c.name;
    // The link is not inside the fixture's temporary folder, so nothing else would remove it.
    QFile::remove(folder + "/out.png");
}

TEST_F(AssetManagerTest, AddsDownloadsAndLocalFilesUnderSafeNames)
{
    const QString base = dir.filePath("assets");
    const QString target = QDir(base).filePath("logo.png");
    // The folder does not exist yet and has to be made by the call. With no name given, the file
    // is called after the last part of the address.
    EXPECT_EQ(TVdAssetManager::AddAsset(base, FileUrl("logo.png"), ""), target);
    EXPECT_EQ(Read(target), "PNGDATA");

    // A failed download reports nothing added and keeps the previous file.
    EXPECT_EQ(TVdAssetManager::AddAsset(base, FileUrl("missing.png"), "logo.png"), "");
    EXPECT_EQ(Read(target), "PNGDATA");
    EXPECT_EQ(TVdAssetManager::AddAsset(base, FileUrl("missing.png"), ""), "");
    EXPECT_FALSE(QFile::exists(QDir(base).filePath("missing.png")));

    // A local file replaces the previous version; the one already at the target is not copied.
    const QString local = dir.filePath("new-logo.png");
    Write(local, "NEWDATA");
    EXPECT_EQ(TVdAssetManager::AddAsset(base, local, "logo.png"), target);
    EXPECT_EQ(Read(target), "NEWDATA");
    // Source and target are the same file here; the path is returned and the content stays.
    EXPECT_EQ(TVdAssetManager::AddAsset(base, target, ""), target);
    EXPECT_EQ(TVdAssetManager::AddAsset(base, dir.filePath("nope.png"), ""), "");

    // No usable name: a GUID; a name with a forbidden character: nothing.
    const QString guidName = TVdAssetManager::AddAsset(base, server.Origin() + "/files/" + kProject + "/", "..");
    EXPECT_EQ(guidName, ""); // the folder address answers 404
    // Serves content at an address that ends in a slash. With ".." as the wished name, neither
    // source yields a usable one, so the file is stored as an upper-case GUID with ".asset".
    server.Route("GET", "/blob/", [](const TPlatformStandIn::Request &) { return TPlatformStandIn::Reply{200, "B"}; });
    const QString stored = TVdAssetManager::AddAsset(base, server.Origin() + "/blob/", "..");
    EXPECT_TRUE(QRegularExpression("/[0-9A-F-]{36}\\.asset$").match(stored).hasMatch()) << stored.toStdString();
    // A forbidden character makes the call fail; it is not replaced by another.
    EXPECT_EQ(TVdAssetManager::AddAsset(base, local, "a:b.png"), "");

    EXPECT_TRUE(Leftovers(base).isEmpty());
    const QStringList listed = TVdAssetManager::ListAssets(base);
    // The two are logo.png and the GUID file: none of the refused or failed calls left anything
    // behind.
    EXPECT_EQ(listed.size(), 2);
    EXPECT_TRUE(listed.contains(target));
}

TEST_F(AssetManagerTest, ScriptsAddOnlyFromTheirOwnFolders)
{
    const QString project = dir.filePath("project");
    const QString temp = TVdSystemGlobals::TemporaryPath();
    // A look-alike: a folder called Temp under the user's documents is not the program's own
    // temporary folder, so the file in it has to be refused.
    const QString userTemp = QDir(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)).filePath("Temp");
    QDir().mkpath(userTemp);
    Write(QDir(userTemp).filePath("private.txt"), "4");
    QDir().mkpath(project);
    QDir().mkpath(temp);
    Write(QDir(project).filePath("mine.txt"), "1");
    Write(QDir(temp).filePath("photo.jpg"), "2");
    Write(dir.filePath("secret.txt"), "3");
    // The link lies in the project but points outside it, so a check of the path text alone would
    // let it through.
    QFile::link(dir.filePath("secret.txt"), QDir(project).filePath("link.txt"));

    const QString assets = project;
    EXPECT_EQ(TVdAssetManager::AddScriptAsset(project, QDir(project).filePath("mine.txt"), ""),
              QDir(assets).filePath("mine.txt")); // already in place: nothing copied
    EXPECT_EQ(TVdAssetManager::AddScriptAsset(project, QDir(temp).filePath("photo.jpg"), ""),
              QDir(assets).filePath("photo.jpg"));
    EXPECT_EQ(TVdAssetManager::AddScriptAsset(project, dir.filePath("secret.txt"), ""), "");
    EXPECT_EQ(TVdAssetManager::AddScriptAsset(project, QDir(userTemp).filePath("private.txt"), ""), "");
    EXPECT_EQ(TVdAssetManager::AddScriptAsset(project, QDir(project).filePath("link.txt"), ""), "");
    EXPECT_EQ(TVdAssetManager::AddScriptAsset(project, QDir(project).filePath("../secret.txt"), ""), "");
    // Only the last part of the wished name is used, so the climb is dropped and the file lands in
    // the project folder.
    EXPECT_EQ(TVdAssetManager::AddScriptAsset(project, FileUrl("logo.png"), "../../escape.png"),
              QDir(assets).filePath("escape.png"));
    // The list is sorted by name. It includes link.txt because the test placed it there, not
    // because a call added it. The "^" pattern puts the folder in front of each name.
    EXPECT_EQ(TVdAssetManager::ListScriptAssets(project),
              QStringList({"escape.png", "link.txt", "mine.txt", "photo.jpg"}).replaceInStrings(QRegularExpression("^"), project + "/"));
}
