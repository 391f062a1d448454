#pragma once
// A small HTTP client over one libcurl easy handle.
//
// One THTTPClient is used by one thread at a time; it keeps its handle (and so its open
// connections) between requests and resets the handle's options before each one.
// Always: TLS peer and host verification on, http and https only (also on redirects; a
// request made over https follows redirects over https only, so a body meant for TLS never
// goes out in the clear), explicit connection and response time-outs, a cap on the size of a
// reply's body and one cap on its header and trailer lines together, no verbose output.
// Redirects are followed here, not by libcurl: a hop to another origin (scheme, host, port)
// carries none of the request's headers, and a request whose body would have to go again to
// another origin (307, 308) is refused. A request that does not
// complete (no connection, time-out, TLS failure, cancelled) raises ENetHTTPClientException;
// any HTTP status, 4xx and 5xx included, is a completed request.

#include "System.SysUtils.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <atomic>
#include <functional>
#include <memory>
#include <utility>

VD_DECLARE_EXCEPTION(ENetHTTPException, Exception)
VD_DECLARE_EXCEPTION(ENetHTTPClientException, ENetHTTPException)
// The reply's body was larger than the client's MaxResponseBytes, or its header and trailer
// lines larger than MaxHeaderBytes.
VD_DECLARE_EXCEPTION(ENetHTTPResponseTooLarge, ENetHTTPClientException)
// The server took the request and closed the connection without a reply.
VD_DECLARE_EXCEPTION(ENetHTTPNoReply, ENetHTTPClientException)

struct TNetHeader {
    QString Name;
    QString Value;
};
using TNetHeaders = QList<TNetHeader>;

class IHTTPResponse {
public:
    int StatusCode = 0;
    QString StatusLine; // as the server sent it, e.g. "HTTP/1.1 404 Not Found"
    QByteArray Content;
    TNetHeaders Headers;

    QString ContentAsString() const { return QString::fromUtf8(Content); } // decoded as UTF-8
    QString HeaderValue(const QString &name) const;                          // ignoring ASCII case
};

// Which certificate authorities a client trusts. Production trusts the system's store; tests
// name their own authority (PEM) in its place, so a test server's self-signed certificate
// verifies. Verification itself can never be switched off.
class THTTPTrust {
public:
    static void SetTrustedCertificates(const QByteArray &pem); // empty: the system store
    static QByteArray TrustedCertificates();
};

// The secure protocol versions, in the order of their script constants.
enum class THTTPSecureProtocol : int { SSL2 = 0, SSL3 = 1, TLS1 = 2, TLS11 = 3, TLS12 = 4, TLS13 = 5 };

class THTTPClient {
public:
    THTTPClient();
    ~THTTPClient();
    THTTPClient(const THTTPClient &) = delete;
    THTTPClient &operator=(const THTTPClient &) = delete;

    // The connection must stand within ConnectionTimeout; the whole exchange, connecting
    // included, ends after ConnectionTimeout + ResponseTimeout.
    int ConnectionTimeout = 60000; // ms
    int ResponseTimeout = 60000;   // ms
    int MaxRedirects = 10;
    bool FollowRedirects = true; // false: a redirect is returned as the response
    // A reply body beyond this many bytes stops the transfer with ENetHTTPResponseTooLarge.
    qint64 MaxResponseBytes = DefaultMaxResponseBytes;
    static constexpr qint64 DefaultMaxResponseBytes = 32LL * 1024 * 1024;
    // Header and trailer lines of one reply together beyond this many bytes stop the transfer
    // with ENetHTTPResponseTooLarge.
    qint64 MaxHeaderBytes = DefaultMaxHeaderBytes;
    static constexpr qint64 DefaultMaxHeaderBytes = 256LL * 1024;
    TNetHeaders CustomHeaders;     // sent with every request, before the request's own headers

    // The TLS versions a connection may use: bit n set allows the version n of
    // THTTPSecureProtocol. 0 leaves the library's defaults. The lowest and the highest allowed
    // TLS version bound the range; SSL 2 and 3 are never spoken, so a set holding only them is
    // refused.
    int SecureProtocols = 0;

    // An HTTP proxy for every request: "host" or "http://host" (https:// for a proxy spoken to
    // over TLS, verified like any server); ProxyPort 0 keeps the port the text names or 1080.
    // Empty: none set here (libcurl still honours the usual proxy environment variables).
    // The credentials go to the proxy only. An https request is tunnelled and stays verified.
    QString ProxyServer;
    int ProxyPort = 0;
    QString ProxyUsername;
    QString ProxyPassword;

    // When set and true, the transfer in progress stops at once (used at shutdown).
    std::atomic<bool> *CancelFlag = nullptr;

    // How the main thread waits for a request it makes. A host with a window installs a wait
    // while scripts run: the transfer then runs on a thread of its own, and the main thread
    // calls the wait, which keeps the event loop turning (the window repaints, closes arrive)
    // until the function it was handed in `finished` is called (on the main thread, through
    // its event queue) and answers true, or gives the request up and answers false: the
    // transfer then stops and the request raises ENetHTTPClientException. Unset, and on every
    // other thread, the transfer runs on the calling thread. A request made on a client whose
    // transfer is under way (from the loop that waits for it) raises instead.
    using TMainThreadWait = std::function<bool(std::function<void()> &finished)>;
    static void SetMainThreadWait(TMainThreadWait wait);

    IHTTPResponse Get(const QString &url, const TNetHeaders &headers = {});
    IHTTPResponse Post(const QString &url, const QByteArray &body, const TNetHeaders &headers = {});
    IHTTPResponse Delete(const QString &url, const TNetHeaders &headers = {});
    IHTTPResponse Execute(const QString &method, const QString &url, const QByteArray *body,
                          const TNetHeaders &headers);

    // Sets (or replaces) one of CustomHeaders.
    void SetCustomHeader(const QString &name, const QString &value);

private:
    IHTTPResponse Transfer(const QString &method, const QString &url, const QByteArray *body,
                           const TNetHeaders &headers);
    struct Impl;
    std::unique_ptr<Impl> d;
};
