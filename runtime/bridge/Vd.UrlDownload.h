#pragma once
// TVdUrlDownload: fetches one URL into a local file, safely.
//
// Only http and https are fetched, also on redirects (an https request follows https only).
// The connection must stand within a connect time-out and the whole exchange ends within a
// total time-out; a body larger than the size cap stops the transfer. The body goes to a
// temporary file beside the target, and the target is replaced only when the reply has status
// 200 and the whole body was written: a failed download leaves the old file as it was.

#include <QByteArray>
#include <QString>
#include <QtGlobal>

struct TVdUrlDownloadOptions {
    int ConnectTimeoutMs = 15000;
    int TotalTimeoutMs = 60000;
    qint64 MaxBytes = 32LL * 1024 * 1024;
};

struct TVdUrlDownloadResult {
    bool Ok = false;     // status 200 and the target now holds the body
    int StatusCode = 0;  // 0 when no reply came
    QString Error;       // why it failed (empty on success)
};

class TVdUrlDownload {
public:
    TVdUrlDownload() = delete;

    // True when url's scheme is http or https and it names a host.
    static bool IsAllowedUrl(const QString &url);

    // Fetches url into targetPath. Never raises: every failure is a result with Ok false.
    static TVdUrlDownloadResult ToFile(const QString &url, const QString &targetPath,
                                       const TVdUrlDownloadOptions &options = {});
    // Fetches url into content (left empty unless Ok), on the same terms.
    static TVdUrlDownloadResult ToBytes(const QString &url, QByteArray &content,
                                        const TVdUrlDownloadOptions &options = {});
};
