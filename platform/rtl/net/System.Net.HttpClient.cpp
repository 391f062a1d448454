/*
 * Runs HTTP requests over a libcurl handle and follows redirects itself. The verb methods end in
 * Execute, which calls Transfer on the calling thread or, on the main thread with a wait
 * installed, runs it on a second thread while the wait turns the event loop. Transfer resets and
 * configures the handle, then performs one exchange per hop, with callbacks filling the response
 * and enforcing the size caps. Failures come back as exceptions, carried between threads by
 * AsideTransfer. The certificates and the installed wait are shared by the whole process.
 */
#include "System.Net.HttpClient.h"

#include <curl/curl.h>

#include <QCoreApplication>
#include <QMutex>
#include <QThread>
#include <QUrl>
#include <exception>
#include <limits>
#include <system_error>
#include <thread>

namespace {

// Guards g_trusted, which a transfer thread may read while another thread replaces it.
QMutex g_trustMutex;
QByteArray g_trusted;

// libcurl's global set-up has to come before the first handle. The static initialiser runs it
// once, even when two threads create their first clients together.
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

// libcurl calls this for each piece of the body. The check comes before the append, so Content
// never grows past Limit: with a limit of 10 and 8 bytes held, 2 more are taken and 3 more stop
// the transfer.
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

// Header lines of every response of one exchange (a 100 Continue, the final reply) and the
// trailer lines of a chunked body all arrive here and count against one cap.
struct HeaderSink {
    IHTTPResponse *Response;
    qint64 Limit;
    qint64 Bytes = 0;
    bool Overflowed = false;
};

size_t AppendHeader(char *data, size_t size, size_t count, void *user)
{
    auto *sink = static_cast<HeaderSink *>(user);
    const qint64 bytes = qint64(size * count);
    sink->Bytes += bytes;
    // Bytes is not reset by a new status line, so a run of interim replies cannot get round the
    // cap.
    if (sink->Bytes > sink->Limit) {
        sink->Overflowed = true;
        return 0; // stops the transfer
    }
    const QByteArray line = QByteArray(data, qsizetype(bytes)).trimmed();
    if (line.startsWith("HTTP/")) {
        sink->Response->Headers.clear(); // a new response (after a 100 Continue) starts over
        sink->Response->StatusLine = QString::fromLatin1(line);
    } else if (const qsizetype colon = line.indexOf(':'); colon > 0) {
        sink->Response->Headers.append({QString::fromLatin1(line.left(colon).trimmed()),
                               QString::fromUtf8(line.mid(colon + 1).trimmed())});
    }
    return size * count;
}

// "scheme://host:port" with the scheme's port when none is given; empty for an unusable URL.
QString OriginOf(const QString &url)
{
    const QUrl u(url);
    if (!u.isValid() || u.host().isEmpty())
        return {};
    const QString scheme = u.scheme().toLower();
    const int port = u.port(scheme == QLatin1String("https") ? 443 : 80);
    return scheme + QStringLiteral("://") + u.host().toLower() + QLatin1Char(':') + QString::number(port);
}

bool IsRedirect(long status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// The CURLOPT_SSLVERSION value of a set of secure protocols (0: the library's defaults).
long TlsVersionRange(int protocols)
{
    if (protocols == 0)
        return CURL_SSLVERSION_DEFAULT;
    static constexpr long kMin[] = {CURL_SSLVERSION_TLSv1_0, CURL_SSLVERSION_TLSv1_1, CURL_SSLVERSION_TLSv1_2,
                                    CURL_SSLVERSION_TLSv1_3};
    static constexpr long kMax[] = {CURL_SSLVERSION_MAX_TLSv1_0, CURL_SSLVERSION_MAX_TLSv1_1,
                                    CURL_SSLVERSION_MAX_TLSv1_2, CURL_SSLVERSION_MAX_TLSv1_3};
    int low = -1, high = -1;
    // Finds the lowest and highest allowed version; bits 0 and 1 (SSL 2 and 3) are not looked at.
    // With TLS1 and TLS12 set (4 + 16 = 20), low is 2 and high is 4, so TLS 1.1 between them is
    // allowed too.
    for (int v = int(THTTPSecureProtocol::TLS1); v <= int(THTTPSecureProtocol::TLS13); ++v)
        if (protocols & (1 << v)) {
            if (low < 0)
                low = v;
            high = v;
        }
    if (low < 0)
        throw ENetHTTPClientException(
            QStringLiteral("None of the secure protocols asked for can be used (SSL 2 and SSL 3 are not spoken)"));
    const int first = int(THTTPSecureProtocol::TLS1);
    // libcurl takes the minimum and the maximum in one value, in separate bits, hence the OR. The
    // arrays start at TLS1, so the enum value is shifted down by 2.
    return kMin[low - first] | kMax[high - first];
}

// What stops a transfer: the owner's flag (CancelFlag) and the main thread giving up its wait.
struct CancelWatch {
    const std::atomic<bool> *Owner = nullptr;
    std::atomic<bool> Abandoned{false};
};

// libcurl's progress callback; a non-zero result aborts the transfer. It runs on the transferring
// thread while the flags are set from others, which is why both are atomic.
int CheckCancel(void *user, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    const auto *watch = static_cast<CancelWatch *>(user);
    return (watch->Owner && watch->Owner->load()) || watch->Abandoned.load() ? 1 : 0;
}

THTTPClient::TMainThreadWait &MainThreadWait()
{
    static THTTPClient::TMainThreadWait wait;
    return wait;
}

// False when there is no application object; Execute then runs the transfer on the calling thread.
bool OnMainThread()
{
    const QCoreApplication *app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

// One request run on a thread of its own while the main thread waits.
struct AsideTransfer {
    IHTTPResponse Response;
    std::exception_ptr Error;
    std::function<void()> Finished; // the main thread's wait's; main thread only
    bool ClientGone = false;         // the client was destroyed while the main thread waited
};

// A line break inside a name or value would end the header line and begin another, so one
// TNetHeader could put several headers on the wire.
bool IsHeaderSafe(const QString &s)
{
    return !s.contains(QLatin1Char('\r')) && !s.contains(QLatin1Char('\n'));
}

} // namespace

// The first match wins when a header is repeated. An absent header and one with an empty value
// both give an empty string.
QString IHTTPResponse::HeaderValue(const QString &name) const
{
    for (const TNetHeader &h : Headers)
        if (SameText(h.Name, name))
            return h.Value;
    return {};
}

// Takes effect from the next Transfer, since each one fetches the certificates once at its start.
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

// The transfer thread uses easy and watch; busy, aside and asideState belong to the thread that
// calls Execute.
struct THTTPClient::Impl {
    CURL *easy = nullptr;
    CancelWatch watch;
    bool busy = false;                    // a transfer is under way
    std::thread aside;                    // the thread of a transfer the main thread waits for
    std::shared_ptr<AsideTransfer> asideState;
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
    // Destroyed from the event loop that waits for its transfer (a handler freed the owner):
    // the transfer stops first, and the waiting request learns that its client is gone.
    if (d->aside.joinable()) {
        // The flag has to be set before the join, or the join would last until the transfer ended
        // by itself. The handle is released after the join because the thread is still using it
        // until then.
        d->watch.Abandoned = true;
        d->aside.join();
        if (d->asideState)
            d->asideState->ClientGone = true;
    }
    curl_easy_cleanup(d->easy);
}

// An empty function brings back transfers on the calling thread.
void THTTPClient::SetMainThreadWait(TMainThreadWait wait)
{
    MainThreadWait() = std::move(wait);
}

// Replaces the value of the first header whose name matches without regard to case, keeping the
// stored spelling of the name; otherwise appends a new one.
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

// The body's address is passed even when it is empty, so Execute sees a request with an empty body
// and not one without a body.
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
    if (d->busy)
        throw ENetHTTPClientException(QStringLiteral("The HTTP client is busy with another request"));
    // Clears what an earlier abandoned request left set; otherwise the progress callback would
    // abort this one too.
    d->watch.Abandoned = false;
    // A copy, so replacing the installed wait from the event loop does not disturb the one in
    // progress.
    const TMainThreadWait wait = OnMainThread() ? MainThreadWait() : TMainThreadWait();
    if (!wait) {
        d->busy = true;
        // busy has to be cleared on the failing path too, or the client would refuse every later
        // request.
        try {
            IHTTPResponse response = Transfer(method, url, body, headers);
            d->busy = false;
            return response;
        } catch (...) {
            d->busy = false;
            throw;
        }
    }

    // The transfer runs aside; the main thread's loop turns until it ends or the wait is given
    // up. Everything the thread reads (the arguments, this client) outlives it: it is joined
    // before this returns or the client goes.
    auto state = std::make_shared<AsideTransfer>();
    d->busy = true;
    d->asideState = state;
    try {
        d->aside = std::thread([this, state, &method, &url, body, &headers] {
            try {
                state->Response = Transfer(method, url, body, headers);
            } catch (...) {
                state->Error = std::current_exception();
            }
            // Queued after failure as well as success, so the wait is woken either way. It runs on
            // the main thread, and does nothing once Execute has cleared Finished.
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [state] {
                    if (state->Finished)
                        state->Finished();
                },
                Qt::QueuedConnection);
        });
    } catch (const std::system_error &) {
        // No thread was started, so the state is undone and the client can take another request.
        d->busy = false;
        d->asideState.reset();
        throw ENetHTTPClientException(QStringLiteral("Cannot start the request"));
    }
    bool completed = false;
    try {
        completed = wait(state->Finished);
    } catch (...) {
        completed = false;
    }
    // The completion call may still be in the event queue; clearing this stops it from calling
    // into a wait that has returned.
    state->Finished = nullptr;
    // Tested before any use of d: if the client was destroyed during the wait, d is gone and only
    // the local state is still valid.
    if (state->ClientGone) // the destructor stopped and joined the transfer
        throw ENetHTTPClientException(QStringLiteral("The request was abandoned: its client was freed"));
    if (!completed)
        d->watch.Abandoned = true;
    // After the join the thread's result can be read. A wait that gave up discards it, even if the
    // transfer had just finished.
    d->aside.join();
    d->asideState.reset();
    d->busy = false;
    if (!completed)
        throw ENetHTTPClientException(QStringLiteral("The request was abandoned"));
    if (state->Error)
        std::rethrow_exception(state->Error);
    return std::move(state->Response);
}

// Performs the request and its redirects on the current thread. The lists are plain C memory, so
// every path that throws has to free them first.
IHTTPResponse THTTPClient::Transfer(const QString &method, const QString &url, const QByteArray *body,
                                    const TNetHeaders &headers)
{
    CURL *easy = d->easy;
    // Nothing of the previous request (method, body, headers) may leak into this one; the
    // connection cache survives the reset.
    curl_easy_reset(easy);

    const QByteArray trusted = THTTPTrust::TrustedCertificates();
    char errorText[CURL_ERROR_SIZE] = {};

    // The request's own header list, and the one for a hop to another origin: none of the
    // headers set for the request (keys, tokens, cookies) go there, only the user agent.
    curl_slist *list = nullptr, *foreignList = nullptr;
    // Sets the pointers to null as well, so a second call does nothing.
    const auto freeLists = [&] {
        curl_slist_free_all(list);
        curl_slist_free_all(foreignList);
        list = foreignList = nullptr;
    };
    const auto addHeaders = [&](const TNetHeaders &from, bool toForeign) {
        for (const TNetHeader &h : from) {
            if (!IsHeaderSafe(h.Name) || !IsHeaderSafe(h.Value) || h.Name.isEmpty()) {
                freeLists();
                throw ENetHTTPClientException(QStringLiteral("Invalid HTTP header"));
            }
            const QByteArray line = (h.Name + QStringLiteral(": ") + h.Value).toUtf8();
            list = curl_slist_append(list, line.constData());
            // Only a User-Agent from CustomHeaders gets here with toForeign set; one passed with
            // the single request stays with the original origin.
            if (toForeign && SameText(h.Name, QStringLiteral("User-Agent")))
                foreignList = curl_slist_append(foreignList, line.constData());
        }
    };
    addHeaders(CustomHeaders, true);
    addHeaders(headers, false);
    list = curl_slist_append(list, "Expect:"); // no 100-continue round trip before large bodies
    foreignList = curl_slist_append(foreignList, "Expect:");

    const QString proxy = ProxyServer.trimmed();
    const QByteArray proxyBytes = proxy.toUtf8();
    const QByteArray proxyUser = ProxyUsername.toUtf8(), proxyPassword = ProxyPassword.toUtf8();
    if (!proxy.isEmpty()) {
        const qsizetype scheme = proxy.indexOf(QLatin1StringView("://"));
        const QString kind = scheme < 0 ? QString() : proxy.left(scheme).toLower();
        if (!kind.isEmpty() && kind != QLatin1StringView("http") && kind != QLatin1StringView("https")) {
            freeLists();
            throw ENetHTTPClientException(QStringLiteral("Unsupported proxy scheme: %1").arg(kind));
        }
    }
    long tlsVersions = CURL_SSLVERSION_DEFAULT;
    try {
        tlsVersions = TlsVersionRange(SecureProtocols);
    } catch (...) {
        freeLists();
        throw;
    }

    // At least 1 ms, because libcurl reads 0 as its own default for connecting and as no limit for
    // the total. The sum is done in 64 bits and capped where long is 32 bits wide; the defaults
    // give 60000 + 60000 = 120000 ms.
    const long connectMs = std::max(1, ConnectionTimeout);
    const long totalMs = long(std::min<qint64>(qint64(connectMs) + std::max(1, ResponseTimeout),
                                               std::numeric_limits<long>::max()));

    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    // Taken from the first URL and not updated per hop, so a request that began on https is held
    // to https throughout.
    const bool overTls = url.startsWith(QLatin1String("https:"), Qt::CaseInsensitive);
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L); // redirects are followed below
    // Keeps libcurl from using signals for time-outs, which is needed when transfers run on
    // several threads.
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_VERBOSE, 0L);
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, connectMs);
    curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, totalMs);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(easy, CURLOPT_SSLVERSION, tlsVersions);
    // CURL_BLOB_COPY makes libcurl keep its own copy of the PEM data. With no certificates set the
    // option is left alone and the default store applies.
    curl_blob caBlob{const_cast<char *>(trusted.constData()), size_t(trusted.size()), CURL_BLOB_COPY};
    if (!trusted.isEmpty())
        curl_easy_setopt(easy, CURLOPT_CAINFO_BLOB, &caBlob);
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, errorText);
    if (!proxy.isEmpty()) {
        curl_easy_setopt(easy, CURLOPT_PROXY, proxyBytes.constData());
        // A port outside 1 to 65535 is ignored, which leaves the one in the proxy text or
        // libcurl's default.
        if (ProxyPort > 0 && ProxyPort <= 0xFFFF)
            curl_easy_setopt(easy, CURLOPT_PROXYPORT, long(ProxyPort));
        if (!proxyUser.isEmpty() || !proxyPassword.isEmpty()) {
            curl_easy_setopt(easy, CURLOPT_PROXYUSERNAME, proxyUser.constData());
            curl_easy_setopt(easy, CURLOPT_PROXYPASSWORD, proxyPassword.constData());
        }
        // libcurl keeps verification of a TLS proxy apart from that of the server, so it is set,
        // along with the certificates, a second time.
        curl_easy_setopt(easy, CURLOPT_PROXY_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(easy, CURLOPT_PROXY_SSL_VERIFYHOST, 2L);
        if (!trusted.isEmpty())
            curl_easy_setopt(easy, CURLOPT_PROXY_CAINFO_BLOB, &caBlob);
    }
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &AppendBody);
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &AppendHeader);
    const qint64 bodyLimit = std::max<qint64>(0, MaxResponseBytes);
    // This catches a reply that declares its length; AppendBody catches one that does not. libcurl
    // takes 0 as no limit here, so a limit of 0 also rests on AppendBody.
    if (bodyLimit < std::numeric_limits<curl_off_t>::max())
        curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(bodyLimit)); // a declared length fails early
    d->watch.Owner = CancelFlag;
    // Progress reporting is off by default, and CheckCancel would not be called without this.
    curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, &CheckCancel);
    curl_easy_setopt(easy, CURLOPT_XFERINFODATA, &d->watch);

    const QString origin = OriginOf(url);
    QString hopUrl = url, hopMethod = method;
    const QByteArray *hopBody = body;
    bool foreign = false, bodyDropped = false;
    IHTTPResponse response;
    // One turn per request sent. The response starts empty each time, so the caller gets the last
    // hop's status, headers and content.
    for (int hop = 0;; ++hop) {
        response = IHTTPResponse();
        const QByteArray urlBytes = hopUrl.toUtf8();
        const QByteArray methodBytes = hopMethod.toLatin1();
        curl_easy_setopt(easy, CURLOPT_URL, urlBytes.constData());
        if (bodyDropped && !foreign) {
            // The body is gone (a 303, or a POST turned into a GET): so is its description.
            curl_slist *kept = nullptr;
            for (curl_slist *at = list; at; at = at->next)
                if (qstrnicmp(at->data, "Content-Type:", 13) != 0 && qstrnicmp(at->data, "Content-Length:", 15) != 0)
                    kept = curl_slist_append(kept, at->data);
            curl_slist_free_all(list);
            list = kept;
        }
        curl_easy_setopt(easy, CURLOPT_HTTPHEADER, foreign ? foreignList : list);
        // Options persist between hops. Without this, a PUT turned into a GET by a 303 would still
        // go out as PUT.
        curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, nullptr);
        if (hopMethod == QLatin1String("GET")) {
            curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
        } else if (hopMethod == QLatin1String("HEAD")) {
            curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
        } else {
            // Other methods with a body use libcurl's POST handling with the verb replaced: a PUT
            // with 5 bytes is sent as a 5-byte POST named PUT. A POST without a body is sent with
            // length 0.
            if (hopMethod != QLatin1String("POST"))
                curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, methodBytes.constData());
            if (hopBody || hopMethod == QLatin1String("POST")) {
                curl_easy_setopt(easy, CURLOPT_POST, 1L);
                // The explicit size lets a body contain zero bytes. libcurl does not copy the
                // data, so the caller's array has to live until the transfer ends.
                curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(hopBody ? hopBody->size() : 0));
                curl_easy_setopt(easy, CURLOPT_POSTFIELDS, hopBody ? hopBody->constData() : "");
            } else {
                curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L); // no body: drops an earlier hop's
                curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, methodBytes.constData());
            }
        }
        BodySink sink{&response.Content, bodyLimit};
        curl_easy_setopt(easy, CURLOPT_WRITEDATA, &sink);
        HeaderSink headerSink{&response, std::max<qint64>(0, MaxHeaderBytes)};
        curl_easy_setopt(easy, CURLOPT_HEADERDATA, &headerSink);

        errorText[0] = 0;
        const CURLcode rc = curl_easy_perform(easy);
        // Both overflow checks come before the general one, because a callback that returns 0
        // reaches rc as a plain write error and the real cause would be lost.
        if (headerSink.Overflowed) {
            freeLists();
            curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, nullptr);
            throw ENetHTTPResponseTooLarge(
                QStringLiteral("The reply's header lines are larger than %1 bytes").arg(headerSink.Limit));
        }
        if (sink.Overflowed || rc == CURLE_FILESIZE_EXCEEDED) {
            freeLists();
            curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, nullptr);
            throw ENetHTTPResponseTooLarge(QStringLiteral("The reply is larger than %1 bytes").arg(sink.Limit));
        }
        // Always throws; the code after each call relies on it not returning.
        const auto fail = [&](const QString &detail, int code) {
            freeLists();
            // The handle keeps pointers to our locals until the next reset: drop them now.
            curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, nullptr);
            const QString message = QStringLiteral("Error sending data: (%1) %2").arg(code).arg(detail);
            // An empty reply has its own type, so callers can tell it from other failures.
            if (code == int(CURLE_GOT_NOTHING))
                throw ENetHTTPNoReply(message);
            throw ENetHTTPClientException(message);
        };
        if (rc != CURLE_OK)
            fail(errorText[0] ? QString::fromUtf8(errorText) : QString::fromUtf8(curl_easy_strerror(rc)), int(rc));
        long status = 0;
        curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
        response.StatusCode = int(status);
        char *location = nullptr;
        // Ends the loop with this response unless there is a redirect to follow. A redirect status
        // without a target is returned as it is. libcurl gives the target as an absolute URL, even
        // when the server sent a relative one.
        if (!FollowRedirects || !IsRedirect(status) ||
            curl_easy_getinfo(easy, CURLINFO_REDIRECT_URL, &location) != CURLE_OK || !location)
            break;
        // With MaxRedirects at 2, hops 0 and 1 may redirect and a redirect from hop 2 fails. At 0
        // the first redirect fails.
        if (hop >= MaxRedirects)
            fail(QStringLiteral("Maximum (%1) redirects followed").arg(MaxRedirects), int(CURLE_TOO_MANY_REDIRECTS));
        // Copied at once, since the text belongs to the handle and the next transfer may release
        // it.
        const QString next = QString::fromUtf8(location);
        const QString scheme = QUrl(next).scheme().toLower();
        if (scheme != QLatin1String("https") && (overTls || scheme != QLatin1String("http")))
            fail(QStringLiteral("Redirect to a protocol that is not allowed: %1").arg(scheme),
                 int(CURLE_UNSUPPORTED_PROTOCOL));
        // A 303 asks for a GET; a 301 or 302 after a POST turns it into a GET as browsers do.
        if ((status == 303 && hopMethod != QLatin1String("HEAD")) ||
            ((status == 301 || status == 302) && hopMethod == QLatin1String("POST"))) {
            hopMethod = QStringLiteral("GET");
            bodyDropped = bodyDropped || hopBody;
            hopBody = nullptr;
        }
        // Compared with the first URL's origin, and it stays set: after going from one host to
        // another and back, the request's headers are still withheld.
        foreign = foreign || OriginOf(next) != origin;
        // Tested after the method change above, so a POST answered with 302 continues elsewhere as
        // a GET without a body, while a 307 still has its body and is refused.
        if (foreign && hopBody)
            fail(QStringLiteral("Redirect to another origin refused: the request's body is not sent there"),
                 int(CURLE_SEND_ERROR));
        hopUrl = next;
    }
    freeLists();
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, nullptr);
    return response;
}
