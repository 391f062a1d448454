/*
 * Turns asset names into picture addresses for the open project and adds files to asset folders. A
 * picture lookup goes through one process-wide cache, which is filled by a single blocking request
 * to the server when the project changes; the address found is checked again before it is handed
 * out. Adding a file works on disk alone: the source is downloaded or copied to a part file beside
 * its target and then renamed into place, so a failed transfer leaves the earlier version
 * standing. Both paths report failure as an empty result, and the script variants narrow the
 * folders a source may come from.
 */
#include "Vd.AssetManager.h"

#include "System.JSON.h"
#include "System.Net.HttpClient.h"
#include "System.SysUtils.h"
#include "Vd.AppConfig.h"
#include "Vd.AppSession.h"
#include "Vd.ProjectRunner.h"
#include "Vd.SystemGlobals.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QUrl>
#include <QUuid>


namespace {

// --- The picture-URL cache of the open project -------------------------------------------------

struct TPictureCache {
    QHash<QString, QString> Urls; // lower-case asset name -> URL
    QString ProjectKey;           // "<firm>|<project>", trimmed
    bool Loaded = false;
};

// The one cache instance, built on first use. It has no lock, so lookups, loading and clearing
// belong on one thread.
TPictureCache &Cache()
{
    static TPictureCache cache;
    return cache;
}

// Order matters in these three lists: FirstNonBlank takes the first name that has a value, so a
// physical path wins over a preview address and the download path is the last resort.
const char *const kUrlNames[] = {"Asset_Physical_Path", "PhysicalPath", "PHYSICAL_PATH", "physicalPath",
                                 "Physical_URL",        "physicalUrl",  "previewUrl",    "PreviewUrl",
                                 "url",                 "Url",          "Asset_Download_Path"};
const char *const kMimeNames[] = {"Asset_FileType", "MimeType", "MIME_TYPE", "mimeType",
                                  "contentType",    "fileType", "FileType",  "FILE_TYPE"};
const char *const kFileNames[] = {"Asset_FileName", "FileName",   "FILE_NAME", "fileName",
                                  "Asset_Name",     "assetName",  "name",      "Name"};

// One row of the MIME lookup. MimeExtension compares exactly after lowering its input, so Mime
// must be written in lower case, and Extension carries its dot.
struct TMimeExtension {
    const char *Mime;
    const char *Extension;
};
const TMimeExtension kMimeExtensions[] = {
    {"image/png", ".png"},        {"image/jpeg", ".jpg"},      {"image/gif", ".gif"},
    {"image/webp", ".webp"},      {"image/svg+xml", ".svg"},   {"image/bmp", ".bmp"},
    {"application/pdf", ".pdf"},  {"application/json", ".json"}, {"video/mp4", ".mp4"},
    {"audio/mpeg", ".mp3"},       {"text/plain", ".txt"}};

// Tries the names in array order and answers the first value that is more than white space, or an
// empty string. The value comes back untrimmed; callers trim it where it matters.
template <size_t N>
QString FirstNonBlank(const TJSONObject &o, const char *const (&names)[N])
{
    for (const char *name : names) {
        const TJSONValue *v = o.GetValue(QString::fromLatin1(name));
        if (v && !Trim(v->Value()).isEmpty())
            return v->Value();
    }
    return {};
}

// Any dot counts, even a leading one, so ".profile" has an extension here and gets none appended.
bool HasExtension(const QString &name)
{
    return name.lastIndexOf(QLatin1Char('.')) >= 0;
}

// Cuts at the last dot only: "a.tar.gz" gives "a.tar", and ".profile" gives an empty string, which
// AddEntry has to skip.
QString WithoutExtension(const QString &name)
{
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? name : name.left(dot);
}

// Files a URL under the full name and under the name without extension. "Logo.PNG" is stored as
// "logo.png" and "logo"; a later "logo.jpg" gets its own key but leaves "logo" pointing at the
// first picture. A blank name or URL adds nothing.
void AddEntry(const QString &name, const QString &url)
{
    const QString key = LowerCase(Trim(name));
    const QString target = Trim(url);
    if (key.isEmpty() || target.isEmpty())
        return;
    TPictureCache &cache = Cache();
    cache.Urls.insert(key, target); // a later asset of the same name wins
    const QString bare = WithoutExtension(key);
    if (!bare.isEmpty() && bare != key && !cache.Urls.contains(bare))
        cache.Urls.insert(bare, target); // the first asset wins the name without extension
}

// Reads one list item, whose fields may sit on the item itself or in a nested "asset" object.
// Nested URL and MIME values replace the outer ones, while both file names are kept, so the
// picture can be found under either.
void ReadAsset(const TJSONObject &asset)
{
    QString url = FirstNonBlank(asset, kUrlNames);
    QString mime = FirstNonBlank(asset, kMimeNames);
    const QString name = FirstNonBlank(asset, kFileNames);
    QString secondName;
    const TJSONValue *inner = asset.GetValue(QStringLiteral("asset"));
    if (!inner)
        inner = asset.GetValue(QStringLiteral("Asset"));
    if (const TJSONObject *o = inner ? inner->AsObject() : nullptr) {
        if (const QString u = FirstNonBlank(*o, kUrlNames); !u.isEmpty())
            url = u;
        if (const QString m = FirstNonBlank(*o, kMimeNames); !m.isEmpty())
            mime = m;
        secondName = FirstNonBlank(*o, kFileNames);
    }
    for (const QString &candidate : {url, name, secondName})
        AddEntry(TVdAssetManager::AssetFileName(candidate, mime), url);
}

// A reply without a status field counts as accepted. A boolean is taken as it is; any other value
// must read "true", "1" or "ok", ignoring case and surrounding blanks.
bool StatusAccepted(const TJSONObject &reply)
{
    const TJSONValue *status = reply.GetValue(QStringLiteral("status"));
    if (!status)
        status = reply.GetValue(QStringLiteral("Status"));
    if (!status)
        return true;
    if (status->IsBoolean())
        return status->AsBoolean();
    const QString text = LowerCase(Trim(status->Value()));
    return text == QLatin1String("true") || text == QLatin1String("1") || text == QLatin1String("ok");
}

// Replaces the cache content with the asset list of the current project. Every early return leaves
// an empty but loaded cache, so lookups for this key find nothing and send no further request.
void LoadAssetList(const QString &key)
{
    TPictureCache &cache = Cache();
    // Marked loaded before asking, so a failed load is not repeated for this project.
    cache.ProjectKey = key;
    cache.Loaded = true;
    cache.Urls.clear();

    const TProjectRunner &runner = ProjectRunner();
    const QString firm = Trim(runner.CurrentFirmGuid());
    const QString project = Trim(runner.CurrentProjectGuid());
    const QString token = Trim(TAppSession::Token());
    // A missing token also ends here with the cache marked loaded. After a later sign-in the list
    // is fetched only once ClearPictureUrlCache has run or the project has changed.
    if (firm.isEmpty() || project.isEmpty() || token.isEmpty())
        return;

    QString base = TAppConfig::ApiBaseUrl();
    // The path added below starts with a slash, so one at the end of the base would double it.
    if (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    TJSONObject body;
    body.AddPair(QStringLiteral("firmGuid"), runner.CurrentFirmGuid())
        .AddPair(QStringLiteral("projectGuid"), runner.CurrentProjectGuid());
    IHTTPResponse response;
    try {
        THTTPClient client;
        client.ConnectionTimeout = TVdAssetManager::ConnectTimeoutMs;
        client.ResponseTimeout = TVdAssetManager::ListResponseTimeoutMs;
        response = client.Post(base + QStringLiteral("/Assets/GetAssets"), body.ToJSON().toUtf8(),
                               {{QStringLiteral("Content-Type"), QStringLiteral("application/json")},
                                {QStringLiteral("Authorization"), QStringLiteral("Bearer ") + token}});
    } catch (const Exception &) {
        return; // no answer: no pictures for this project until the cache is cleared
    }
    if (response.StatusCode < 200 || response.StatusCode > 299)
        return;
    const std::unique_ptr<TJSONValue> parsed = TJSONValue::ParseJSONValue(response.Content);
    const TJSONObject *reply = parsed ? parsed->AsObject() : nullptr;
    if (!reply || !StatusAccepted(*reply))
        return;
    const TJSONValue *data = reply->GetValue(QStringLiteral("data"));
    if (!data)
        data = reply->GetValue(QStringLiteral("Data"));
    if (!data)
        return;
    // The data may be an array of assets or a single asset object; array items that are not
    // objects are passed over.
    if (const TJSONArray *items = data->AsArray()) {
        for (int i = 0; i < items->Count(); ++i)
            if (const TJSONObject *asset = items->Items(i)->AsObject())
                ReadAsset(*asset);
    } else if (const TJSONObject *asset = data->AsObject()) {
        ReadAsset(*asset);
    }
}

// --- Adding files ------------------------------------------------------------------------------

bool IsHttpUrl(const QString &text)
{
    return text.startsWith(QLatin1String("http://"), Qt::CaseInsensitive) ||
           text.startsWith(QLatin1String("https://"), Qt::CaseInsensitive);
}

// Backslashes count as separators on every platform. Without a separator lastIndexOf gives -1, so
// mid(0) answers the whole text; a path ending in a slash gives an empty name.
QString FileNamePart(const QString &path)
{
    QString s = path;
    s.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return s.mid(s.lastIndexOf(QLatin1Char('/')) + 1);
}

QString NewGuidText()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

// Raised inside AddAsset and caught by it: the text is for the log, never for the user.
VD_DECLARE_EXCEPTION(EAssetFailure, Exception)

QString SafeAssetName(const QString &source, const QString &suggestedFileName)
{
    QString name = FileNamePart(Trim(suggestedFileName));
    // For a web source only the URL's path is used, which keeps the query and fragment out of the
    // file name.
    if (name.isEmpty())
        name = IsHttpUrl(Trim(source)) ? FileNamePart(QUrl(Trim(source)).path()) : FileNamePart(Trim(source));
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return NewGuidText() + QStringLiteral(".asset");
    // A name with a forbidden or control character is refused rather than altered, so the caller
    // never gets a file under a name it did not ask for.
    static const QString kForbidden = QStringLiteral("<>:\"/\\|?*");
    for (const QChar c : name)
        if (c.unicode() < 32 || kForbidden.contains(c))
            throw EAssetFailure(QStringLiteral("AddAsset: geçersiz dosya adı: %1").arg(name));
    return name;
}

// Both sides are canonical, so symbolic links and ".." are resolved before comparing, and a path
// that does not exist is never inside. The added slash keeps "/data/app2/x" from matching the
// folder "/data/app".
bool InsideOneOf(const QString &path, const QStringList &folders)
{
    const QString real = QFileInfo(path).canonicalFilePath();
    if (real.isEmpty())
        return false;
    for (const QString &folder : folders) {
        const QString root = QFileInfo(folder).canonicalFilePath();
        if (!root.isEmpty() && real.startsWith(root + QLatin1Char('/')))
            return true;
    }
    return false;
}

void Download(const QString &url, const QString &partFile)
{
    THTTPClient client;
    client.ConnectionTimeout = TVdAssetManager::ConnectTimeoutMs;
    client.ResponseTimeout = TVdAssetManager::DownloadResponseTimeoutMs;
    const IHTTPResponse response = client.Get(url);
    if (response.StatusCode < 200 || response.StatusCode > 299)
        throw EAssetFailure(QStringLiteral("AddAsset: sunucu HTTP %1 döndürdü.").arg(response.StatusCode));
    QFile out(partFile);
    // The flush brings buffered write errors to light here, before SwapIn moves the old version
    // aside.
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(response.Content) != response.Content.size() ||
        !out.flush())
        throw EAssetFailure(QStringLiteral("AddAsset: dosya yazılamadı: %1").arg(partFile));
}

void CopyLocal(const QString &source, const QString &partFile)
{
    // QFile::copy does not overwrite an existing file, so the destination has to be gone first.
    QFile::remove(partFile);
    if (!QFile::copy(source, partFile))
        throw EAssetFailure(QStringLiteral("AddAsset: dosya kopyalanamadı: %1").arg(source));
}

// The part file takes the target's place; the previous version waits as the backup until then.
void SwapIn(const QString &partFile, const QString &target, const QString &backupFile)
{
    try {
        // QFile::rename refuses an existing destination, so the old file must move away before the
        // part file can take its name.
        if (QFile::exists(target) && !QFile::rename(target, backupFile))
            throw EAssetFailure(QStringLiteral("AddAsset: önceki dosya kenara alınamadı."));
        if (!QFile::rename(partFile, target))
            throw EAssetFailure(QStringLiteral("AddAsset: yeni dosya yerine konamadı."));
        if (QFile::exists(backupFile))
            QFile::remove(backupFile);
    } catch (...) {
        // The backup returns only when the target's place is empty; if the new file is already
        // there, it stays.
        if (QFile::exists(backupFile) && !QFile::exists(target))
            QFile::rename(backupFile, target);
        throw;
    }
}

} // namespace

// Parameters after a semicolon are ignored: " Image/PNG; q=1" becomes "image/png" and gives
// ".png". An unlisted type gives an empty string.
QString TVdAssetManager::MimeExtension(const QString &mimeType)
{
    QString mime = LowerCase(Trim(mimeType));
    if (const qsizetype semicolon = mime.indexOf(QLatin1Char(';')); semicolon >= 0)
        mime = Trim(mime.left(semicolon));
    for (const TMimeExtension &entry : kMimeExtensions)
        if (mime == QLatin1String(entry.Mime))
            return QString::fromLatin1(entry.Extension);
    return {};
}

QString TVdAssetManager::AssetFileName(const QString &text, const QString &mimeType)
{
    QString s = Trim(text);
    if (const qsizetype q = s.indexOf(QLatin1Char('?')); q >= 0)
        s.truncate(q);
    if (const qsizetype h = s.indexOf(QLatin1Char('#')); h >= 0)
        s.truncate(h);
    s = Trim(QUrl::fromPercentEncoding(FileNamePart(s).toUtf8()));
    if (s.isEmpty() || s == QLatin1String(".") || s == QLatin1String(".."))
        return {};
    if (!HasExtension(s))
        s += MimeExtension(mimeType);
    return s;
}

// A blank base path means the "Assets" folder beside the program, or under the current directory
// when no application object exists. The folder is created if needed, so even listing can create
// it.
QString TVdAssetManager::AssetsDirectory(const QString &basePath)
{
    QString folder = Trim(basePath);
    if (folder.isEmpty()) {
        const QString exeDir = QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QDir::currentPath();
        folder = QDir(exeDir).filePath(QStringLiteral("Assets"));
    }
    folder = QDir::cleanPath(QDir(folder).absolutePath());
    QDir().mkpath(folder);
    return folder;
}

QStringList TVdAssetManager::ListAssets(const QString &basePath)
{
    const QDir dir(AssetsDirectory(basePath));
    QStringList paths;
    for (const QString &name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System))
        paths.append(dir.filePath(name));
    std::sort(paths.begin(), paths.end(), [](const QString &a, const QString &b) { return CompareText(a, b) < 0; });
    return paths;
}

// Answers the full path of the added file, or an empty string on failure. An existing file of the
// same name is replaced.
QString TVdAssetManager::AddAsset(const QString &basePath, const QString &source, const QString &suggestedFileName,
                                  const QStringList &allowedSourceFolders)
{
    const QString from = Trim(source);
    if (from.isEmpty())
        return {};
    // Declared outside the try block so that the handler can clean up; a name still empty there
    // was never reached.
    QString target, partFile, backupFile;
    try {
        const QString folder = AssetsDirectory(basePath);
        target = QDir(folder).filePath(SafeAssetName(from, suggestedFileName));
        // The part file sits in the target's own folder, so the final rename stays within one
        // folder, and the GUID keeps calls for the same name apart.
        partFile = target + QStringLiteral(".part-") + NewGuidText();
        backupFile = target + QStringLiteral(".backup-") + NewGuidText();
        if (IsHttpUrl(from)) {
            Download(from, partFile);
        } else {
            if (!QFileInfo(from).isFile())
                throw EAssetFailure(QStringLiteral("AddAsset: kaynak dosya bulunamadı: %1").arg(from));
            // An empty list means no restriction. The check concerns local sources only; web
            // addresses have already taken the other branch.
            if (!allowedSourceFolders.isEmpty() && !InsideOneOf(from, allowedSourceFolders))
                throw EAssetFailure(QStringLiteral("AddAsset: kaynak dosyaya erişim izni yok: %1").arg(from));
            // The source already is the target, so there is nothing to copy or swap.
            if (QFileInfo(from).absoluteFilePath() == target)
                return target;
            CopyLocal(from, partFile);
        }
        SwapIn(partFile, target, backupFile);
        return target;
    } catch (const std::exception &) {
        // Nothing half-written stays; the previous version (if any) is back in its place, but
        // the call reports that this file was not added.
        if (!partFile.isEmpty() && QFile::exists(partFile))
            QFile::remove(partFile);
        if (!backupFile.isEmpty() && QFile::exists(backupFile) && !QFile::exists(target))
            QFile::rename(backupFile, target);
        return {};
    }
}

QString TVdAssetManager::AddScriptAsset(const QString &projectFilesFolder, const QString &source,
                                        const QString &suggestedFileName)
{
    // A blank folder must stop here, since AssetsDirectory would turn it into the program's own
    // Assets folder.
    if (Trim(projectFilesFolder).isEmpty())
        return {};
    // A script may add files from its project's folder or from the program's temporary folder
    // (where downloads and pickers leave files), nothing else of the user's.
    const QStringList allowed{projectFilesFolder, TVdSystemGlobals::TemporaryPath()};
    return AddAsset(projectFilesFolder, source, suggestedFileName, allowed);
}

QStringList TVdAssetManager::ListScriptAssets(const QString &projectFilesFolder)
{
    if (Trim(projectFilesFolder).isEmpty())
        return {};
    return ListAssets(projectFilesFolder);
}

namespace {

// A picture address from the asset list that a picture loader may open: a web address as it
// is, or a file of the project's own files folder (symbolic links resolved) as a file URL.
QString SafePictureUrl(const QString &address, const QString &firm, const QString &project)
{
    const QUrl url(address);
    if (IsHttpUrl(address))
        return url.isValid() && !url.host().isEmpty() ? address : QString();
    QString path;
    // A drive letter parses as a one-character scheme, as in "C:/a.png", so such an address is
    // treated as a path.
    if (url.isLocalFile())
        path = url.toLocalFile();
    else if (url.scheme().isEmpty() || url.scheme().size() == 1) // a path (a drive letter aside)
        path = address;
    else
        return {}; // any other scheme
    if (firm.isEmpty() || project.isEmpty())
        return {};
    const QString folder = QFileInfo(TVdSystemGlobals::ProjectFilesPath(firm, project)).canonicalFilePath();
    // A relative path is resolved against the project folder and an absolute one is kept. The
    // canonical result must still lie under the folder, so "../x.png" yields nothing.
    const QString file = QFileInfo(QDir(folder).absoluteFilePath(path)).canonicalFilePath();
    if (folder.isEmpty() || file.isEmpty() || !file.startsWith(folder + QLatin1Char('/')))
        return {};
    return QUrl::fromLocalFile(file).toString();
}

} // namespace

// Accepts a bare asset name only; paths and web addresses give an empty string. The first call for
// a project waits for the server, later ones read the cache.
QString TVdAssetManager::ResolvePictureUrl(const QString &fileName)
{
    const QString name = Trim(fileName);
    if (name.isEmpty() || name.startsWith(QDir::separator()) || name.contains(QLatin1Char('/')) ||
        name.contains(QLatin1Char('\\')) || IsHttpUrl(name))
        return {};
    const TProjectRunner &runner = ProjectRunner();
    const QString key = Trim(runner.CurrentFirmGuid()) + QLatin1Char('|') + Trim(runner.CurrentProjectGuid());
    TPictureCache &cache = Cache();
    if (!cache.Loaded || cache.ProjectKey != key)
        LoadAssetList(key);
    // The match is exact apart from case: "Logo" finds the key stored without extension, but
    // "logo.gif" does not find "logo.png".
    const auto found = cache.Urls.constFind(LowerCase(name));
    if (found == cache.Urls.constEnd())
        return {};
    return SafePictureUrl(*found, Trim(runner.CurrentFirmGuid()), Trim(runner.CurrentProjectGuid()));
}

// Makes the next ResolvePictureUrl fetch the list again, which is needed to see newly added assets
// or to retry after a failed load within the same project.
void TVdAssetManager::ClearPictureUrlCache()
{
    TPictureCache &cache = Cache();
    cache.ProjectKey.clear();
    cache.Loaded = false;
    cache.Urls.clear();
}
