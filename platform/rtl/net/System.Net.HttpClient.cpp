#include "System.Net.HttpClient.h"

#include <curl/curl.h>

#include <QMutex>
#include <limits>

namespace {

QMutex g_trustMutex;
QByteArray g_trusted;

void EnsureCurlInitialised()
{
    static const bool done = [] {
        curl_global_init(CURL_GLOBAL_DEFAULT);
        return true;
    }();
    (void)done;
}

struct BodySink {
    QByteArray *Content;
    qint64 Limit;
    bool Overflowed = false;
};

size_t AppendBody(char *data, size_t size, size_t count, void *user)
{
    auto *sink = static_cast<BodySink *>(user);
    const qint64 bytes = qint64(size * count);
    if (sink->Content->size() + bytes > sink->Limit) {
        sink->Overflowed = true;
        return 0; // stops the transfer
    }
    sink->Content->append(data, qsizetype(bytes));
    return size * count;
}

size_t AppendHeader(char *data, size_t size, size_t count, void *user)
{
    auto *headers = static_cast<TNetHeaders *>(user);
    const QByteArray line = QByteArray(data, qsizetype(size * count)).trimmed();
    if (line.startsWith("HTTP/")) {
        headers->clear(); // a new response (after a redirect or a 100 Continue) starts over
    } else if (const qsizetype colon = line.indexOf(':'); colon > 0) {
        headers->append({QString::fromLatin1(line.left(colon).trimmed()),
                         QString::fromUtf8(line.mid(colon + 1).trimmed())});
    }
    return size * count;
}

int CheckCancel(void *user, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    const auto *flag = static_cast<std::atomic<bool> *>(user);
    return flag && flag->load() ? 1 : 0;
}

bool IsHeaderSafe(const QString &s)
{
    return !s.contains(QLatin1Char('\r')) && !s.contains(QLatin1Char('\n'));
}

} // namespace

QString IHTTPResponse::HeaderValue(const QString &name) const
{
    for (const TNetHeader &h : Headers)
        if (SameText(h.Name, name))
            return h.Value;
    return {};
}

void THTTPTrust::SetTrustedCertificates(const QByteArray &pem)
{
    QMutexLocker lock(&g_trustMutex);
    g_trusted = pem;
}

QByteArray THTTPTrust::TrustedCertificates()
{
    QMutexLocker lock(&g_trustMutex);
    return g_trusted;
}

struct THTTPClient::Impl {
    CURL *easy = nullptr;
};

THTTPClient::THTTPClient() : d(std::make_unique<Impl>())
{
    EnsureCurlInitialised();
    d->easy = curl_easy_init();
    if (!d->easy)
        throw ENetHTTPClientException(QStringLiteral("Cannot create the HTTP client"));
}

THTTPClient::~THTTPClient()
{
    curl_easy_cleanup(d->easy);
}

void THTTPClient::SetCustomHeader(const QString &name, const QString &value)
{
    for (TNetHeader &h : CustomHeaders) {
        if (SameText(h.Name, name)) {
            h.Value = value;
            return;
        }
    }
    CustomHeaders.append({name, value});
}

IHTTPResponse THTTPClient::Get(const QString &url, const TNetHeaders &headers)
{
    return Execute(QStringLiteral("GET"), url, nullptr, headers);
}

IHTTPResponse THTTPClient::Post(const QString &url, const QByteArray &body, const TNetHeaders &headers)
{
    return Execute(QStringLiteral("POST"), url, &body, headers);
}

IHTTPResponse THTTPClient::Delete(const QString &url, const TNetHeaders &headers)
{
    return Execute(QStringLiteral("DELETE"), url, nullptr, headers);
}

IHTTPResponse THTTPClient::Execute(const QString &method, const QString &url, const QByteArray *body,
                                   const TNetHeaders &headers)
{
    CURL *easy = d->easy;
    // Nothing of the previous request (method, body, headers) may leak into this one; the
    // connection cache survives the reset.
    curl_easy_reset(easy);

    const QByteArray urlBytes = url.toUtf8();
    const QByteArray methodBytes = method.toLatin1();
    const QByteArray trusted = THTTPTrust::TrustedCertificates();
    char errorText[CURL_ERROR_SIZE] = {};
    IHTTPResponse response;

    curl_slist *list = nullptr;
    const auto addHeaders = [&](const TNetHeaders &from) {
        for (const TNetHeader &h : from) {
            if (!IsHeaderSafe(h.Name) || !IsHeaderSafe(h.Value) || h.Name.isEmpty()) {
                curl_slist_free_all(list);
                throw ENetHTTPClientException(QStringLiteral("Invalid HTTP header"));
            }
            list = curl_slist_append(list, (h.Name + QStringLiteral(": ") + h.Value).toUtf8().constData());
        }
    };
    addHeaders(CustomHeaders);
    addHeaders(headers);
    list = curl_slist_append(list, "Expect:"); // no 100-continue round trip before large bodies

    const QString proxy = ProxyServer.trimmed();
    const QByteArray proxyBytes = proxy.toUtf8();
    const QByteArray proxyUser = ProxyUsername.toUtf8(), proxyPassword = ProxyPassword.toUtf8();
    if (!proxy.isEmpty()) {
        const qsizetype scheme = proxy.indexOf(QLatin1StringView("://"));
        const QString kind = scheme < 0 ? QString() : proxy.left(scheme).toLower();
        if (!kind.isEmpty() && kind != QLatin1StringView("http") && kind != QLatin1StringView("https")) {
            curl_slist_free_all(list);
            throw ENetHTTPClientException(QStringLiteral("Unsupported proxy scheme: %1").arg(kind));
        }
    }

    const long connectMs = std::max(1, ConnectionTimeout);
    const long totalMs = long(std::min<qint64>(qint64(connectMs) + std::max(1, ResponseTimeout),
                                               std::numeric_limits<long>::max()));

    curl_easy_setopt(easy, CURLOPT_URL, urlBytes.constData());
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    const bool overTls = url.startsWith(QLatin1String("https:"), Qt::CaseInsensitive);
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, overTls ? "https" : "http,https");
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, FollowRedirects ? 1L : 0L);
    curl_easy_setopt(easy, CURLOPT_MAXREDIRS, long(MaxRedirects));
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_VERBOSE, 0L);
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, connectMs);
    curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, totalMs);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_blob caBlob{const_cast<char *>(trusted.constData()), size_t(trusted.size()), CURL_BLOB_COPY};
    if (!trusted.isEmpty())
        curl_easy_setopt(easy, CURLOPT_CAINFO_BLOB, &caBlob);
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, errorText);
    if (!proxy.isEmpty()) {
        curl_easy_setopt(easy, CURLOPT_PROXY, proxyBytes.constData());
        if (ProxyPort > 0 && ProxyPort <= 0xFFFF)
            curl_easy_setopt(easy, CURLOPT_PROXYPORT, long(ProxyPort));
        if (!proxyUser.isEmpty() || !proxyPassword.isEmpty()) {
            curl_easy_setopt(easy, CURLOPT_PROXYUSERNAME, proxyUser.constData());
            curl_easy_setopt(easy, CURLOPT_PROXYPASSWORD, proxyPassword.constData());
        }
        curl_easy_setopt(easy, CURLOPT_PROXY_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(easy, CURLOPT_PROXY_SSL_VERIFYHOST, 2L);
        if (!trusted.isEmpty())
            curl_easy_setopt(easy, CURLOPT_PROXY_CAINFO_BLOB, &caBlob);
    }
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, list);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &AppendBody);
    BodySink sink{&response.Content, std::max<qint64>(0, MaxResponseBytes)};
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &sink);
    if (sink.Limit < std::numeric_limits<curl_off_t>::max())
        curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(sink.Limit)); // a declared length fails early
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &AppendHeader);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, &response.Headers);
    if (CancelFlag) {
        curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, &CheckCancel);
        curl_easy_setopt(easy, CURLOPT_XFERINFODATA, CancelFlag);
    }
    if (method == QLatin1String("GET")) {
        curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
    } else if (method == QLatin1String("HEAD")) {
        curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
    } else {
        if (method != QLatin1String("POST"))
            curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, methodBytes.constData());
        if (body || method == QLatin1String("POST")) {
            curl_easy_setopt(easy, CURLOPT_POST, 1L);
            curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(body ? body->size() : 0));
            curl_easy_setopt(easy, CURLOPT_POSTFIELDS, body ? body->constData() : "");
        }
    }

    const CURLcode rc = curl_easy_perform(easy);
    curl_slist_free_all(list);
    // The handle keeps pointers to our locals until the next reset: drop them now.
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, nullptr);
    if (sink.Overflowed || rc == CURLE_FILESIZE_EXCEEDED)
        throw ENetHTTPResponseTooLarge(
            QStringLiteral("The reply is larger than %1 bytes").arg(sink.Limit));
    if (rc != CURLE_OK) {
        const QString detail = errorText[0] ? QString::fromUtf8(errorText)
                                            : QString::fromUtf8(curl_easy_strerror(rc));
        throw ENetHTTPClientException(QStringLiteral("Error sending data: (%1) %2").arg(int(rc)).arg(detail));
    }
    long status = 0;
    curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
    response.StatusCode = int(status);
    return response;
}
