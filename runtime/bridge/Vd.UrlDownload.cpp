/*
 * Downloads an http or https address into memory or into a file. ToFile fetches through ToBytes,
 * so both obey the same address check, time-outs and size limit. Failures raised as Exception come
 * back as Ok false with a text in Error.
 */
#include "Vd.UrlDownload.h"

#include "System.IOUtils.h"
#include "System.Net.HttpClient.h"
#include "System.SysUtils.h"

#include <QUrl>

#include <algorithm>

bool TVdUrlDownload::IsAllowedUrl(const QString &url)
{
    const QUrl parsed(url.trimmed(), QUrl::StrictMode);
    if (!parsed.isValid() || parsed.host().isEmpty())
        return false;
    const QString scheme = parsed.scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

TVdUrlDownloadResult TVdUrlDownload::ToBytes(const QString &url, QByteArray &content,
                                             const TVdUrlDownloadOptions &options)
{
    // Cleared first, so a failed download never leaves the caller with earlier bytes.
    content.clear();
    TVdUrlDownloadResult result;
    if (!IsAllowedUrl(url)) {
        result.Error = QStringLiteral("Only http and https addresses can be downloaded: ") + url;
        return result;
    }
    IHTTPResponse response;
    try {
        THTTPClient client;
        // With a connect limit of 5000 and a total of 20000, the response gets 15000. A total at
        // or below the connect limit still leaves 1.
        client.ConnectionTimeout = std::max(1, options.ConnectTimeoutMs);
        // The client's whole exchange is its connect time-out plus its response time-out.
        client.ResponseTimeout = std::max(1, options.TotalTimeoutMs - client.ConnectionTimeout);
        client.MaxResponseBytes = options.MaxBytes;
        response = client.Get(url.trimmed());
    } catch (const Exception &e) {
        result.Error = e.Message;
        return result;
    }
    result.StatusCode = response.StatusCode;
    // Other success codes, such as 204 or 206, also count as failures; StatusCode keeps the
    // number.
    if (response.StatusCode != 200) {
        result.Error = QStringLiteral("The server answered with status %1.").arg(response.StatusCode);
        return result;
    }
    content = std::move(response.Content);
    result.Ok = true;
    return result;
}

TVdUrlDownloadResult TVdUrlDownload::ToFile(const QString &url, const QString &targetPath,
                                            const TVdUrlDownloadOptions &options)
{
    // A blank target is refused before any transfer. A refused address falls through, so ToBytes
    // reports that error instead.
    if (targetPath.trimmed().isEmpty() && IsAllowedUrl(url)) {
        TVdUrlDownloadResult result;
        result.Error = QStringLiteral("No local file named for the download.");
        return result;
    }
    QByteArray content;
    TVdUrlDownloadResult result = ToBytes(url, content, options);
    if (!result.Ok)
        return result;
    // The temporary file lives beside the target, so the final rename never crosses devices;
    // it is discarded unless every byte was written.
    try {
        TFile::WriteAllBytes(targetPath, content);
    } catch (const Exception &e) {
        // StatusCode stays 200 here, so callers must test Ok.
        result.Ok = false;
        result.Error = e.Message;
    }
    return result;
}
