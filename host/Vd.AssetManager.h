#pragma once
// TVdAssetManager: a project's asset files and the platform's asset list.
//
// Local assets live in an asset folder: they are listed, and added by copying a file or
// downloading a URL into a part file that is then swapped in, the previous version kept as a
// backup until the swap has succeeded (and put back when anything fails).
//
// The platform's asset list of the open project is loaded on the first picture lookup and
// cached, so that a picture named only by its file name ("logo.png") resolves to the URL the
// platform serves it under. The cache belongs to one project (the runner's firm and project)
// and is cleared at every project open. The requests are synchronous on the calling thread
// (the main thread), with connection and total time-outs. No lock: main thread only.

#include <QString>
#include <QStringList>

class TVdAssetManager {
public:
    TVdAssetManager() = delete;

    static constexpr int ConnectTimeoutMs = 10000;
    static constexpr int ListResponseTimeoutMs = 20000;
    static constexpr int DownloadResponseTimeoutMs = 50000; // one minute in all, with connecting

    // The asset folder as an absolute path, created when missing: the given folder, or
    // "Assets" beside the executable when it is blank.
    static QString AssetsDirectory(const QString &basePath);
    // The full paths of the files directly in the asset folder, sorted ignoring case.
    static QStringList ListAssets(const QString &basePath);
    // Adds one file (a local path or an http(s) URL) under a safe name and returns its full
    // path; empty when nothing was added, in which case an earlier file of that name is kept.
    // When allowedSourceFolders is not empty, a local source must lie inside one of them.
    static QString AddAsset(const QString &basePath, const QString &source, const QString &suggestedFileName,
                            const QStringList &allowedSourceFolders = {});
    // What a script's request may do: the asset folder is the project's files folder, and a
    // local source must already lie in it or in the Documents "Temp" folder (symbolic links
    // resolved). The caller passes the folder of the open project; scripts never choose it.
    static QString AddScriptAsset(const QString &projectFilesFolder, const QString &source,
                                  const QString &suggestedFileName);
    static QStringList ListScriptAssets(const QString &projectFilesFolder);

    // The platform URL of a bare asset file name of the open project, or empty. Only an
    // http(s) address, or a file inside the open project's files folder (answered as a
    // "file://" URL of its real path), is ever answered: an asset list that names any other
    // place (file:///etc/passwd, a link out of the folder, another scheme) gives empty.
    static QString ResolvePictureUrl(const QString &fileName);
    static void ClearPictureUrlCache();

    // The asset file name derived from a URL or name and a MIME type; empty when none.
    static QString AssetFileName(const QString &text, const QString &mimeType);
    static QString MimeExtension(const QString &mimeType);
};
