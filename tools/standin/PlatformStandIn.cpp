/*
 * Runs an HTTP or TLS server on a background thread and answers its requests from scripted
 * replies, registered routes or a 404. A request first passes Admit, which can refuse it on its
 * headers alone; Serve then logs it, may park it at the gate and has Dispatch find the reply. One
 * mutex guards the data, routes, scripts, gate and log, and one condition variable wakes whoever
 * waits on them. Route handlers run with that mutex released and reach the data through With,
 * which takes it again. Over TLS a second thread, with a lock of its own, cuts connections whose
 * request is too slow. The destructor must stop the server before it joins the threads.
 */
#include "PlatformStandIn.h"

#include "System.JSON.h"
#include "System.Net.HttpClient.h"
#include "StandInCertificates.h"
#include "System.SysUtils.h"

#include <httplib.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509v3.h>

#include <QCryptographicHash>
#include <QDateTime>
#include <QUrlQuery>
#include <QUuid>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QSet>

#include <chrono>
#include <condition_variable>
#include <map>
#include <stdexcept>
#include <thread>

namespace {

// Connections over TLS whose request has not arrived yet, by socket: the watchdog cuts those
// that take longer than the arrival limit.
struct ArrivalWatch {
    // The peer's port tells two connections apart when the system gives the same socket number to
    // both, one after the other.
    struct Pending {
        int PeerPort = 0;
        qint64 StartedMs = 0;
    };
    // Not held together with Impl::Lock anywhere, so the two locks need no order between them.
    std::mutex Lock;
    std::condition_variable Wake;
    bool Stopping = false;
    // OnTlsInfo adds an entry; Arrived removes it once the request is in, and WatchArrivals when
    // its time is up.
    std::map<int, Pending> Sockets;
    std::thread Thread;
};

// Made once per process: the identity of every TLS stand-in that was given none.
const TStandInIdentity &TestIdentity()
{
    // A function's static is initialised once even when several threads arrive together, so
    // servers and trusting clients share the same certificate.
    static const TStandInIdentity made = MakeSelfSignedIdentity();
    return made;
}

QString Key(const QString &method, const QString &path)
{
    // Registration and lookup both go through here: "get" with "Auth/Login" and "GET" with
    // "auth/login" both give "GET auth/login".
    return UpperCase(method) + QLatin1Char(' ') + LowerCase(path);
}

QString BearerToken(const QString &authorization)
{
    // Any other scheme, or a missing header, gives an empty token.
    const QString prefix = QStringLiteral("Bearer ");
    return authorization.startsWith(prefix) ? authorization.mid(prefix.size()) : QString();
}

// The stand-in's path of a request: relative to "/services/", others from "/".
QString StandInPath(const std::string &path)
{
    // "/services/auth/login" becomes "auth/login", while "/token" keeps its slash, so the two
    // kinds of path cannot collide.
    const QString p = QString::fromStdString(path);
    const QString api = QStringLiteral("/services/");
    return p.startsWith(api) ? p.mid(api.size()) : p;
}

qint64 NowMs()
{
    return QDateTime::currentMSecsSinceEpoch();
}

// Returns 0 when the socket is closed or its peer is not IPv4; WatchArrivals takes 0 as unknown
// and does not cut on it.
int PeerPort(int fd)
{
    sockaddr_in addr{};
    socklen_t len = sizeof addr;
    if (::getpeername(fd, reinterpret_cast<sockaddr *>(&addr), &len) != 0 || addr.sin_family != AF_INET)
        return 0;
    return ntohs(addr.sin_port);
}

// OpenSSL tells when a connection's handshake begins: from then on its request has the
// arrival limit to come in whole.
void OnTlsInfo(const SSL *ssl, int where, int)
{
    // OpenSSL calls this for many state changes of a connection; only the start of a handshake
    // matters here.
    if (!(where & SSL_CB_HANDSHAKE_START))
        return;
    auto *watch = static_cast<ArrivalWatch *>(SSL_CTX_get_app_data(SSL_get_SSL_CTX(ssl)));
    const int fd = SSL_get_fd(ssl);
    if (!watch || fd < 0)
        return;
    const int peer = PeerPort(fd);
    std::lock_guard lock(watch->Lock);
    // Socket 12 with peer port 50001, found under an entry for port 50000, is a new connection:
    // its entry is overwritten and its clock starts afresh.
    auto it = watch->Sockets.find(fd);
    if (it != watch->Sockets.end() && it->second.PeerPort == peer)
        return; // the same connection again (a renegotiation): its clock keeps running
    watch->Sockets[fd] = {peer, NowMs()};
}

} // namespace

// ---- the server ---------------------------------------------------------------------------------

struct TPlatformStandIn::Impl {
    std::unique_ptr<httplib::Server> Server;
    std::thread Thread;
    // Port, Tls, KeepLog and Settings are written by the constructor before the server thread
    // starts and only read afterwards, so they are used without Lock.
    int Port = 0;
    bool Tls = false;
    bool KeepLog = true;
    Options Settings;
    ArrivalWatch Watch;

    mutable std::mutex Lock; // guards everything below
    // Gate waiters, delayed replies and WaitForHeld share this with different conditions, so it is
    // signalled with notify_all: notify_one could wake a thread that has nothing to do.
    mutable std::condition_variable Changed;
    bool Stopping = false;
    Data Store;
    QMap<QString, Handler> Routes;
    QSet<QString> MemberRoutes;        // keys of the routes that need a member's token
    QMap<QString, qint64> BodyLimits;  // keys with a limit of their own
    // A script also exempts its key from the token and size checks of Admit and Serve.
    QMap<QString, Reply> Scripts;
    // Lower case; empty means there is no gate. One path is held at a time.
    QString HeldPath;
    int Held = 0;
    // Requests that may still pass the gate. Permits can be given in advance, and each passing
    // request uses one.
    int Permits = 0;
    QList<Request> Log;

    QString Origin() const { return QStringLiteral("%1://127.0.0.1:%2").arg(Tls ? "https" : "http").arg(Port); }
    void Serve(const httplib::Request &in, httplib::Response &out);
    bool Admit(const httplib::Request &in, httplib::Response &out);
    void Arrived(const httplib::Request &in);
    void WatchArrivals();
    Reply Dispatch(std::unique_lock<std::mutex> &lock, const Request &req);
    void WaitAtGate(std::unique_lock<std::mutex> &lock);
    void Delay(std::unique_lock<std::mutex> &lock, int ms);
};

QString TPlatformStandIn::Request::Param(const QString &name) const
{
    // Query still has its percent escapes: "code=a%2Fb" gives "a/b". A missing name gives an empty
    // string.
    return QUrlQuery(Query).queryItemValue(name, QUrl::FullyDecoded);
}

TPlatformStandIn::TPlatformStandIn(Scheme scheme) : TPlatformStandIn([scheme] {
                                                         Options o;
                                                         o.Transport = scheme;
                                                         return o;
                                                     }())
{
}

namespace {

// A TLS identity from PEM texts; raises when either does not parse.
std::pair<X509 *, EVP_PKEY *> ReadIdentity(const QByteArray &certPem, const QByteArray &keyPem)
{
    // The BIOs read the caller's bytes in place without copying them, so both arrays must outlive
    // the parsing below.
    BIO *certBio = BIO_new_mem_buf(certPem.constData(), int(certPem.size()));
    BIO *keyBio = BIO_new_mem_buf(keyPem.constData(), int(keyPem.size()));
    // Reads one certificate only; others that follow in the same PEM text are ignored.
    X509 *cert = PEM_read_bio_X509(certBio, nullptr, nullptr, nullptr);
    EVP_PKEY *key = PEM_read_bio_PrivateKey(keyBio, nullptr, nullptr, nullptr);
    BIO_free(certBio);
    BIO_free(keyBio);
    // The free functions accept null, so this covers one or both failing. On success the caller
    // owns both pointers and must free them.
    if (!cert || !key) {
        X509_free(cert);
        EVP_PKEY_free(key);
        throw std::runtime_error("the stand-in's certificate or key does not parse");
    }
    return {cert, key};
}

} // namespace

TPlatformStandIn::TPlatformStandIn(Options options) : d(std::make_unique<Impl>())
{
    d->Tls = options.Transport == Scheme::Https;
    d->KeepLog = options.KeepLog;
    d->Store = std::move(options.Seed);
    // Set after the seed is moved in, which would overwrite it. Widened before multiplying: 30
    // days are 2,592,000 s, and 2,592,000,000 ms no longer fit a 32-bit int.
    d->Store.TokenLifetimeMs = qint64(options.TokenLifetimeSeconds) * 1000;
    d->Settings = std::move(options);
    // The live data is in Store alone; Settings keeps an empty seed.
    d->Settings.Seed = {};
    if (d->Tls) {
        // The certificate alone decides: one given without its key does not fall back to the test
        // key but makes ReadIdentity throw.
        const bool given = !d->Settings.CertificatePem.isEmpty();
        const auto [cert, key] = ReadIdentity(given ? d->Settings.CertificatePem : TestIdentity().CertificatePem,
                                              given ? d->Settings.KeyPem : TestIdentity().KeyPem);
        auto server = std::make_unique<httplib::SSLServer>(cert, key); // takes its own references
        X509_free(cert);
        EVP_PKEY_free(key);
        // The callback receives nothing but the connection, so the watch travels with the context.
        // Both are set before the server accepts connections.
        SSL_CTX_set_app_data(server->ssl_context(), &d->Watch);
        SSL_CTX_set_info_callback(server->ssl_context(), OnTlsInfo);
        d->Server = std::move(server);
    } else {
        d->Server = std::make_unique<httplib::Server>();
    }
    // Held and delayed requests each occupy a server thread: have plenty.
    d->Server->new_task_queue = [] { return new httplib::ThreadPool(32); };
    // One request per connection: a connection kept open would hold a server thread (and the
    // stand-in's shutdown) for the keep-alive time.
    d->Server->set_keep_alive_max_count(1);
    d->Server->set_payload_max_length(LargeBodyLimit);
    // At least 100 ms. The setters take seconds and microseconds: 5250 ms becomes 5 s and 250,000
    // µs.
    const int readMs = std::max(100, d->Settings.ReadTimeoutMs);
    d->Server->set_read_timeout(readMs / 1000, (readMs % 1000) * 1000);
    d->Server->set_write_timeout(readMs / 1000, (readMs % 1000) * 1000);
    // Before the body is read: a member route without a valid token, or a body larger than
    // the route takes, is answered at once and its body never read.
    d->Server->set_pre_routing_handler([impl = d.get()](const httplib::Request &in, httplib::Response &out) {
        // Unhandled lets the server read the body and go on to Serve; Handled sends what Admit put
        // into the response.
        return impl->Admit(in, out) ? httplib::Server::HandlerResponse::Unhandled
                                    : httplib::Server::HandlerResponse::Handled;
    });
    const auto serve = [impl = d.get()](const httplib::Request &in, httplib::Response &out) { impl->Serve(in, out); };
    // One pattern catches every path, because Dispatch does the real routing and routes can then
    // change while the server runs.
    const char *pattern = R"(/.*)";
    d->Server->Get(pattern, serve);
    d->Server->Post(pattern, serve);
    d->Server->Put(pattern, serve);
    d->Server->Delete(pattern, serve);
    // Every throw of this constructor comes before a thread is started. The destructor does not
    // run after a throw, and destroying a std::thread that was never joined would end the process.
    if (d->Settings.Port > 0) {
        if (!d->Server->bind_to_port("127.0.0.1", d->Settings.Port))
            throw std::runtime_error("the platform stand-in cannot listen on that port");
        d->Port = d->Settings.Port;
    } else {
        d->Port = d->Server->bind_to_any_port("127.0.0.1");
    }
    if (d->Port <= 0)
        throw std::runtime_error("the platform stand-in cannot listen");
    d->Thread = std::thread([server = d->Server.get()] { server->listen_after_bind(); });
    if (d->Tls)
        d->Watch.Thread = std::thread([impl = d.get()] { impl->WatchArrivals(); });
    // A stop that comes before the loop runs would be missed: wait for it to run.
    while (!d->Server->is_running())
        std::this_thread::yield();

    AddAccountRoutes();
    AddProjectRoutes();
    AddServiceRoutes();
    AddGoogleRoutes();
}

TPlatformStandIn::~TPlatformStandIn()
{
    // Stop must come first: a request parked at the gate would otherwise keep its worker, and so
    // the join below, waiting without end. The watchdog is ended last, so that it can still cut
    // slow connections while the server winds down.
    Stop();
    if (d->Thread.joinable())
        d->Thread.join();
    {
        std::lock_guard lock(d->Watch.Lock);
        d->Watch.Stopping = true;
    }
    d->Watch.Wake.notify_all();
    if (d->Watch.Thread.joinable())
        d->Watch.Thread.join();
}

void TPlatformStandIn::Stop()
{
    {
        // Stopping frees the requests now waiting or delayed, and the cleared path keeps later
        // ones from being held. They are still answered. Nothing is joined here, and a second
        // call, as from the destructor, does no harm.
        std::lock_guard lock(d->Lock);
        d->Stopping = true;
        d->HeldPath.clear();
    }
    d->Changed.notify_all();
    d->Server->stop();
}

void TPlatformStandIn::Wait()
{
    // Once this has joined, the destructor finds nothing left to join. Two threads must not join
    // the same std::thread at once, so Wait may run in one thread only and must return before
    // destruction.
    if (d->Thread.joinable())
        d->Thread.join();
}

int TPlatformStandIn::Port() const
{
    return d->Port;
}

QString TPlatformStandIn::Origin() const
{
    return d->Origin();
}

QString TPlatformStandIn::BaseUrl() const
{
    return Origin() + QStringLiteral("/services");
}

QString TPlatformStandIn::GoogleTokenEndpoint() const
{
    return Origin() + QStringLiteral("/token");
}

QString TPlatformStandIn::GoogleAuthorizationEndpoint() const
{
    return Origin() + QStringLiteral("/o/oauth2/v2/auth");
}

int TPlatformStandIn::ClosedPort()
{
    // The address keeps port 0, so the system picks a free port, which getsockname then reads
    // back. The result is 0 when any step fails.
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    int port = 0;
    if (fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) == 0
        && ::getsockname(fd, reinterpret_cast<sockaddr *>(&addr), &len) == 0)
        port = ntohs(addr.sin_port);
    if (fd >= 0)
        ::close(fd);
    return port;
}

QByteArray TPlatformStandIn::CertificatePem()
{
    return TestIdentity().CertificatePem;
}

void TPlatformStandIn::TrustCertificate()
{
    THTTPTrust::SetTrustedCertificates(CertificatePem());
}

void TPlatformStandIn::With(const std::function<void(Data &)> &change)
{
    // The mutex is not recursive: calling With, Script, Hold or another locking method from inside
    // change deadlocks. References into the data must not be kept after it returns.
    std::lock_guard lock(d->Lock);
    change(d->Store);
}

QString TPlatformStandIn::AddMemberWithToken(const QString &email, const QString &password)
{
    const QString token = QStringLiteral("tok-") + NewGuid();
    Member m;
    m.Email = email;
    m.PasswordHash = HashPassword(password); // slow on purpose: outside the lock
    m.Guid = NewGuid();
    m.SessionGuid = NewGuid();
    m.DisplayName = email.section(QLatin1Char('@'), 0, 0);
    m.UserName = m.DisplayName;
    // Member, token and issue time go in under one lock, so no request sees a token without its
    // member or its age.
    With([&](Data &data) {
        data.Members.append(m);
        data.Tokens.insert(token, email);
        data.TokenIssuedMs.insert(token, NowMs());
    });
    return token;
}

// Takes no lock: call it from inside With or a member handler, with the data passed there. Earlier
// tokens of the same e-mail stay in place.
QString TPlatformStandIn::IssueToken(Data &data, const QString &email)
{
    const QString token = QStringLiteral("tok-") + NewGuid();
    data.Tokens.insert(token, email);
    data.TokenIssuedMs.insert(token, NowMs());
    return token;
}

void TPlatformStandIn::LogMail(const QString &line) const
{
    // No lock is taken, so a member handler may call this; a MailLog that then called With would
    // deadlock.
    if (d->Settings.MailLog)
        d->Settings.MailLog(line);
}

const TPlatformStandIn::Options &TPlatformStandIn::Settings() const
{
    return d->Settings;
}

void TPlatformStandIn::BodyLimit(const QString &method, const QString &path, qint64 bytes)
{
    // A limit above LargeBodyLimit has no effect, because the server itself refuses larger bodies
    // for all routes.
    std::lock_guard lock(d->Lock);
    d->BodyLimits.insert(Key(method, path), bytes);
}

QString TPlatformStandIn::IssueGoogleCode(const QString &codeChallenge, const QString &idToken)
{
    const QString code = QStringLiteral("code-") + NewGuid();
    With([&](Data &data) { data.GoogleCodes.insert(code, {codeChallenge, idToken}); });
    return code;
}

void TPlatformStandIn::Route(const QString &method, const QString &path, Handler handler)
{
    // The lock is needed because routes are added while the server already runs. Replacing a
    // member route this way leaves its key in MemberRoutes, so Admit still demands a token for it.
    std::lock_guard lock(d->Lock);
    d->Routes.insert(Key(method, path), std::move(handler));
}

void TPlatformStandIn::MemberRoute(const QString &method, const QString &path, MemberHandler handler)
{
    {
        // The key goes in before the route, so the route is never reachable without Admit's token
        // check. The scope ends the lock, which Route takes again.
        std::lock_guard lock(d->Lock);
        d->MemberRoutes.insert(Key(method, path));
    }
    Route(method, path, [this, handler = std::move(handler)](const Request &req) {
        // Parsed before the lock is taken, so a large body does not hold up other requests. parsed
        // owns the object, so the handler must not keep body.
        const auto parsed = TJSONValue::ParseJSONValue(req.Body);
        static const TJSONObject empty;
        // Invalid JSON and other JSON values, such as "[1,2]", give the handler the shared empty
        // object, so body can always be read.
        const TJSONObject *body = parsed && parsed->AsObject() ? parsed->AsObject() : &empty;
        Reply reply;
        With([&](Data &data) {
            // Looked up again although Admit did so: the token may have ended while the request
            // waited at the gate, and the member pointer holds only under this lock.
            Member *member = data.MemberOfToken(BearerToken(req.Authorization));
            reply = member ? handler(data, *member, req, *body)
                           : Envelope(false, QStringLiteral("Oturum geçersiz."), nullptr, 401);
        });
        return reply;
    });
}

TPlatformStandIn::Reply TPlatformStandIn::Envelope(bool status, const QString &message,
                                                   std::unique_ptr<TJSONValue> data, int httpStatus)
{
    TJSONObject body;
    body.AddPair("status", status).AddPair("message", message);
    // Without data the reply has no "data" member at all, rather than a null one.
    if (data)
        body.AddPair("data", std::move(data));
    return Reply{httpStatus, body.ToJSON().toUtf8()};
}

void TPlatformStandIn::Script(const QString &method, const QString &path, Reply reply)
{
    // Replaces an earlier script for the same key. Scripted requests are still logged and still
    // wait at the gate.
    std::lock_guard lock(d->Lock);
    d->Scripts.insert(Key(method, path), std::move(reply));
}

void TPlatformStandIn::Unscript(const QString &method, const QString &path)
{
    std::lock_guard lock(d->Lock);
    d->Scripts.remove(Key(method, path));
}

void TPlatformStandIn::Hold(const QString &path)
{
    std::lock_guard lock(d->Lock);
    d->HeldPath = LowerCase(path);
    // Permits left over from an earlier gate would let the first requests through unheld.
    d->Permits = 0;
}

void TPlatformStandIn::Release(int count)
{
    {
        std::lock_guard lock(d->Lock);
        // Permits add up: Release(2) with one request waiting lets it go and leaves one for the
        // next to arrive.
        d->Permits += count;
    }
    d->Changed.notify_all();
}

void TPlatformStandIn::ReleaseAll()
{
    {
        std::lock_guard lock(d->Lock);
        // The empty path satisfies every waiter's condition, whatever the number of permits.
        d->HeldPath.clear();
    }
    d->Changed.notify_all();
}

int TPlatformStandIn::HeldCount() const
{
    std::lock_guard lock(d->Lock);
    return d->Held;
}

bool TPlatformStandIn::WaitForHeld(int count, int timeoutMs) const
{
    std::unique_lock lock(d->Lock);
    // Held is the number waiting now, not the total so far: requests already released do not
    // count.
    return d->Changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return d->Held >= count; });
}

QList<TPlatformStandIn::Request> TPlatformStandIn::Requests() const
{
    std::lock_guard lock(d->Lock);
    // Returns the list by value, so the caller can read it while the server goes on logging.
    return d->Log;
}

int TPlatformStandIn::CountRequests(const QString &path) const
{
    std::lock_guard lock(d->Lock);
    int n = 0;
    // Counts requests of every method, and those still waiting at the gate, since they are logged
    // before it.
    for (const Request &r : d->Log)
        n += SameText(r.Path, path) ? 1 : 0;
    return n;
}

void TPlatformStandIn::ClearLog()
{
    std::lock_guard lock(d->Lock);
    d->Log.clear();
}

void TPlatformStandIn::Impl::WaitAtGate(std::unique_lock<std::mutex> &lock)
{
    ++Held;
    Changed.notify_all();
    // The wait gives up the lock, so other requests go on. With three waiting, Release(2) wakes
    // all; two take the permits, and the third finds 0 and waits again.
    Changed.wait(lock, [&] { return Stopping || HeldPath.isEmpty() || Permits > 0; });
    // A waiter freed by Stop or ReleaseAll may find no permit, and the count must not go below
    // zero.
    if (Permits > 0)
        --Permits;
    --Held;
}

void TPlatformStandIn::Impl::Delay(std::unique_lock<std::mutex> &lock, int ms)
{
    // The lock is free during the wait. Signals meant for others do not shorten the delay, as only
    // Stopping ends it early.
    Changed.wait_for(lock, std::chrono::milliseconds(ms), [&] { return Stopping; });
}

// Called with the lock held and returns with it held, but releases it while a handler runs, so
// data, routes and scripts may have changed in between.
TPlatformStandIn::Reply TPlatformStandIn::Impl::Dispatch(std::unique_lock<std::mutex> &lock, const Request &req)
{
    const QString key = Key(req.Method, req.Path);
    if (Scripts.contains(key))
        return Scripts.value(key);
    // A copy, so it stays valid if Route replaces the entry after the unlock below.
    Handler handler = Routes.value(key);
    // Files are one route for a whole folder.
    if (!handler && req.Path.startsWith(QLatin1String("/files/")))
        handler = Routes.value(Key(req.Method, QStringLiteral("/files/")));
    if (!handler)
        return Reply{404, R"({"status":false,"message":"Not found"})"};
    lock.unlock(); // handlers take the lock themselves through With
    Reply reply;
    // Nothing derived from these types may escape: the lock must be retaken for the caller, and
    // the client gets the reason as a 500.
    try {
        reply = handler(req);
    } catch (const Exception &e) {
        reply = Reply{500, "stand-in route failed: " + e.Message.toUtf8()};
    } catch (const std::exception &e) {
        reply = Reply{500, QByteArray("stand-in route failed: ") + e.what()};
    }
    lock.lock();
    return reply;
}

// Sees the headers only. A request refused here does not get to Serve, so it is neither logged nor
// held at the gate.
bool TPlatformStandIn::Impl::Admit(const httplib::Request &in, httplib::Response &out)
{
    const QString key = Key(QString::fromStdString(in.method), StandInPath(in.path));
    const std::string length = in.get_header_value("Content-Length");
    bool refuseToken = false;
    qint64 limit = PublicBodyLimit;
    {
        std::lock_guard lock(Lock);
        if (Scripts.contains(key))
            return true; // a test's own reply
        const bool member = MemberRoutes.contains(key);
        limit = BodyLimits.value(key, member ? MemberBodyLimit : PublicBodyLimit);
        // Only the verdict leaves the locked block, not the member pointer. A bad token is
        // reported before an oversized body: with both, the reply is 401.
        refuseToken = member && !Store.MemberOfToken(BearerToken(QString::fromStdString(in.get_header_value("Authorization"))));
    }
    const auto refuse = [&](int status, const QString &message) {
        TJSONObject body;
        body.AddPair("status", false).AddPair("message", message);
        out.status = status;
        out.set_content(body.ToJSON().toStdString(), "application/json");
        return false;
    };
    if (refuseToken)
        return refuse(401, QStringLiteral("Oturum geçersiz."));
    bool ok = true;
    // A missing length counts as 0 and is left to Serve, which measures the body. One that is no
    // number, such as "12x", is refused. At the public limit 65,536 passes and 65,537 does not.
    const qint64 declared = length.empty() ? 0 : QByteArray::fromStdString(length).toLongLong(&ok);
    if (!ok || declared > limit)
        return refuse(413, QStringLiteral("İstek çok büyük."));
    return true;
}

void TPlatformStandIn::Impl::Arrived(const httplib::Request &in)
{
    if (!Tls)
        return;
    std::lock_guard lock(Watch.Lock);
    // The request carries no socket, so its entry is found by the client's port. Once it is gone,
    // time spent at the gate or in a delay no longer counts against the connection.
    for (auto it = Watch.Sockets.begin(); it != Watch.Sockets.end(); ++it)
        if (it->second.PeerPort == in.remote_port) {
            Watch.Sockets.erase(it);
            return;
        }
}

void TPlatformStandIn::Impl::WatchArrivals()
{
    std::unique_lock lock(Watch.Lock);
    while (!Watch.Stopping) {
        // Waiting frees the lock for new handshakes and arrivals. Checks come about every 200 ms,
        // so a 15,000 ms limit cuts at roughly 15,000 to 15,200 ms.
        Watch.Wake.wait_for(lock, std::chrono::milliseconds(200));
        const qint64 now = NowMs();
        for (auto it = Watch.Sockets.begin(); it != Watch.Sockets.end();) {
            if (now - it->second.StartedMs < Settings.RequestArrivalMs) {
                ++it;
                continue;
            }
            // Still the same connection (not a socket number reused since): cut it, so the
            // server thread reading it is free again.
            if (PeerPort(it->first) == it->second.PeerPort && it->second.PeerPort != 0)
                ::shutdown(it->first, SHUT_RDWR);
            // The entry goes whether or not the connection was cut. shutdown leaves the descriptor
            // open: its server thread closes it, and closing it here could hand the number to
            // another connection too early.
            it = Watch.Sockets.erase(it);
        }
    }
}

void TPlatformStandIn::Impl::Serve(const httplib::Request &in, httplib::Response &out)
{
    // Must come before the gate and the delay, or the watchdog would cut a request that is waiting
    // on purpose.
    Arrived(in);
    Request req;
    req.Method = QString::fromStdString(in.method);
    req.Path = StandInPath(in.path);
    // Taken from the raw target, so the query keeps its escapes for Param to decode:
    // "/token?code=a%2Fb" gives "code=a%2Fb".
    const auto q = in.target.find('?');
    if (q != std::string::npos)
        req.Query = QString::fromStdString(in.target.substr(q + 1));
    req.Authorization = QString::fromStdString(in.get_header_value("Authorization"));
    req.ContentType = QString::fromStdString(in.get_header_value("Content-Type"));
    req.Body = QByteArray::fromStdString(in.body);
    req.Origin = Origin();

    std::unique_lock lock(Lock);
    // A body that came without a declared length is held to the route's limit too.
    const QString key = Key(req.Method, req.Path);
    if (!Scripts.contains(key)
        && req.Body.size() > BodyLimits.value(key, MemberRoutes.contains(key) ? MemberBodyLimit : PublicBodyLimit)) {
        lock.unlock();
        out.status = 413;
        out.set_content(R"({"status":false,"message":"İstek çok büyük."})", "application/json");
        return;
    }
    // Logged before the gate, so a test can inspect a request while it is held.
    if (KeepLog)
        Log.append(req);
    Changed.notify_all();
    if (!HeldPath.isEmpty() && LowerCase(req.Path) == HeldPath)
        WaitAtGate(lock);
    // Scripts and routes are looked up after the gate: a reply scripted while the request is held
    // still applies to it.
    const Reply reply = Dispatch(lock, req);
    if (reply.DelayMs > 0)
        Delay(lock, reply.DelayMs);
    lock.unlock();
    out.status = reply.Status;
    for (auto it = reply.Headers.cbegin(); it != reply.Headers.cend(); ++it)
        out.set_header(it.key().toStdString(), it.value().toStdString());
    if (!reply.Chunked) {
        out.set_content(reply.Body.toStdString(), reply.ContentType.toStdString());
        return;
    }
    // The server calls the provider after Serve has returned, when reply is gone, so the lambda
    // keeps its own copy of the body.
    out.set_chunked_content_provider(reply.ContentType.toStdString(),
                                     [body = reply.Body](size_t offset, httplib::DataSink &sink) {
                                         // A body of 150,000 bytes goes out as 65,536, 65,536 and
                                         // 18,928 bytes; the next call finds 0 left and ends the
                                         // reply. An empty body ends at the first call.
                                         const size_t chunk = std::min<size_t>(64 * 1024, body.size() - offset);
                                         if (chunk > 0)
                                             return sink.write(body.constData() + offset, chunk);
                                         sink.done();
                                         return true;
                                     });
}
