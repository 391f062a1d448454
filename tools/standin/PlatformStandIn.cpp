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

#include <chrono>
#include <condition_variable>
#include <stdexcept>
#include <thread>

namespace {

// Made once per process: the identity of every TLS stand-in that was given none.
const TStandInIdentity &TestIdentity()
{
    static const TStandInIdentity made = MakeSelfSignedIdentity();
    return made;
}

QString Key(const QString &method, const QString &path)
{
    return UpperCase(method) + QLatin1Char(' ') + LowerCase(path);
}

QString BearerToken(const TPlatformStandIn::Request &req)
{
    const QString prefix = QStringLiteral("Bearer ");
    return req.Authorization.startsWith(prefix) ? req.Authorization.mid(prefix.size()) : QString();
}

} // namespace

// ---- the server ---------------------------------------------------------------------------------

struct TPlatformStandIn::Impl {
    std::unique_ptr<httplib::Server> Server;
    std::thread Thread;
    int Port = 0;
    bool Tls = false;
    bool KeepLog = true;

    mutable std::mutex Lock; // guards everything below
    mutable std::condition_variable Changed;
    bool Stopping = false;
    Data Store;
    QMap<QString, Handler> Routes;
    QMap<QString, Reply> Scripts;
    QString HeldPath;
    int Held = 0;
    int Permits = 0;
    QList<Request> Log;

    QString Origin() const { return QStringLiteral("%1://127.0.0.1:%2").arg(Tls ? "https" : "http").arg(Port); }
    void Serve(const httplib::Request &in, httplib::Response &out);
    Reply Dispatch(std::unique_lock<std::mutex> &lock, const Request &req);
    void WaitAtGate(std::unique_lock<std::mutex> &lock);
    void Delay(std::unique_lock<std::mutex> &lock, int ms);
};

QString TPlatformStandIn::Request::Param(const QString &name) const
{
    return QUrlQuery(Query).queryItemValue(name, QUrl::FullyDecoded);
}

TPlatformStandIn::TPlatformStandIn(Scheme scheme) : TPlatformStandIn(Options{scheme, 0, {}, {}, {}, true})
{
}

namespace {

// A TLS identity from PEM texts; raises when either does not parse.
std::pair<X509 *, EVP_PKEY *> ReadIdentity(const QByteArray &certPem, const QByteArray &keyPem)
{
    BIO *certBio = BIO_new_mem_buf(certPem.constData(), int(certPem.size()));
    BIO *keyBio = BIO_new_mem_buf(keyPem.constData(), int(keyPem.size()));
    X509 *cert = PEM_read_bio_X509(certBio, nullptr, nullptr, nullptr);
    EVP_PKEY *key = PEM_read_bio_PrivateKey(keyBio, nullptr, nullptr, nullptr);
    BIO_free(certBio);
    BIO_free(keyBio);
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
    if (d->Tls) {
        const bool given = !options.CertificatePem.isEmpty();
        const auto [cert, key] = ReadIdentity(given ? options.CertificatePem : TestIdentity().CertificatePem,
                                              given ? options.KeyPem : TestIdentity().KeyPem);
        d->Server = std::make_unique<httplib::SSLServer>(cert, key); // takes its own references
        X509_free(cert);
        EVP_PKEY_free(key);
    } else {
        d->Server = std::make_unique<httplib::Server>();
    }
    // Held and delayed requests each occupy a server thread: have plenty.
    d->Server->new_task_queue = [] { return new httplib::ThreadPool(32); };
    // One request per connection: a connection kept open would hold a server thread (and the
    // stand-in's shutdown) for the keep-alive time.
    d->Server->set_keep_alive_max_count(1);
    d->Server->set_payload_max_length(64 * 1024 * 1024);
    const auto serve = [impl = d.get()](const httplib::Request &in, httplib::Response &out) { impl->Serve(in, out); };
    const char *pattern = R"(/.*)";
    d->Server->Get(pattern, serve);
    d->Server->Post(pattern, serve);
    d->Server->Put(pattern, serve);
    d->Server->Delete(pattern, serve);
    if (options.Port > 0) {
        if (!d->Server->bind_to_port("127.0.0.1", options.Port))
            throw std::runtime_error("the platform stand-in cannot listen on that port");
        d->Port = options.Port;
    } else {
        d->Port = d->Server->bind_to_any_port("127.0.0.1");
    }
    if (d->Port <= 0)
        throw std::runtime_error("the platform stand-in cannot listen");
    d->Thread = std::thread([server = d->Server.get()] { server->listen_after_bind(); });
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
    Stop();
    if (d->Thread.joinable())
        d->Thread.join();
}

void TPlatformStandIn::Stop()
{
    {
        std::lock_guard lock(d->Lock);
        d->Stopping = true;
        d->HeldPath.clear();
    }
    d->Changed.notify_all();
    d->Server->stop();
}

void TPlatformStandIn::Wait()
{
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
    With([&](Data &data) {
        data.Members.append(m);
        data.Tokens.insert(token, email);
    });
    return token;
}

QString TPlatformStandIn::IssueGoogleCode(const QString &codeChallenge, const QString &idToken)
{
    const QString code = QStringLiteral("code-") + NewGuid();
    With([&](Data &data) { data.GoogleCodes.insert(code, {codeChallenge, idToken}); });
    return code;
}

void TPlatformStandIn::Route(const QString &method, const QString &path, Handler handler)
{
    std::lock_guard lock(d->Lock);
    d->Routes.insert(Key(method, path), std::move(handler));
}

void TPlatformStandIn::MemberRoute(const QString &method, const QString &path, MemberHandler handler)
{
    Route(method, path, [this, handler = std::move(handler)](const Request &req) {
        const auto parsed = TJSONValue::ParseJSONValue(req.Body);
        static const TJSONObject empty;
        const TJSONObject *body = parsed && parsed->AsObject() ? parsed->AsObject() : &empty;
        Reply reply;
        With([&](Data &data) {
            Member *member = data.MemberOfToken(BearerToken(req));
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
    if (data)
        body.AddPair("data", std::move(data));
    return Reply{httpStatus, body.ToJSON().toUtf8()};
}

void TPlatformStandIn::Script(const QString &method, const QString &path, Reply reply)
{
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
    d->Permits = 0;
}

void TPlatformStandIn::Release(int count)
{
    {
        std::lock_guard lock(d->Lock);
        d->Permits += count;
    }
    d->Changed.notify_all();
}

void TPlatformStandIn::ReleaseAll()
{
    {
        std::lock_guard lock(d->Lock);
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
    return d->Changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return d->Held >= count; });
}

QList<TPlatformStandIn::Request> TPlatformStandIn::Requests() const
{
    std::lock_guard lock(d->Lock);
    return d->Log;
}

int TPlatformStandIn::CountRequests(const QString &path) const
{
    std::lock_guard lock(d->Lock);
    int n = 0;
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
    Changed.wait(lock, [&] { return Stopping || HeldPath.isEmpty() || Permits > 0; });
    if (Permits > 0)
        --Permits;
    --Held;
}

void TPlatformStandIn::Impl::Delay(std::unique_lock<std::mutex> &lock, int ms)
{
    Changed.wait_for(lock, std::chrono::milliseconds(ms), [&] { return Stopping; });
}

TPlatformStandIn::Reply TPlatformStandIn::Impl::Dispatch(std::unique_lock<std::mutex> &lock, const Request &req)
{
    const QString key = Key(req.Method, req.Path);
    if (Scripts.contains(key))
        return Scripts.value(key);
    Handler handler = Routes.value(key);
    // Files are one route for a whole folder.
    if (!handler && req.Path.startsWith(QLatin1String("/files/")))
        handler = Routes.value(Key(req.Method, QStringLiteral("/files/")));
    if (!handler)
        return Reply{404, R"({"status":false,"message":"Not found"})"};
    lock.unlock(); // handlers take the lock themselves through With
    Reply reply;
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

void TPlatformStandIn::Impl::Serve(const httplib::Request &in, httplib::Response &out)
{
    Request req;
    req.Method = QString::fromStdString(in.method);
    const QString path = QString::fromStdString(in.path);
    const QString api = QStringLiteral("/services/");
    req.Path = path.startsWith(api) ? path.mid(api.size()) : path;
    const auto q = in.target.find('?');
    if (q != std::string::npos)
        req.Query = QString::fromStdString(in.target.substr(q + 1));
    req.Authorization = QString::fromStdString(in.get_header_value("Authorization"));
    req.ContentType = QString::fromStdString(in.get_header_value("Content-Type"));
    req.Body = QByteArray::fromStdString(in.body);
    req.Origin = Origin();

    std::unique_lock lock(Lock);
    if (KeepLog)
        Log.append(req);
    Changed.notify_all();
    if (!HeldPath.isEmpty() && LowerCase(req.Path) == HeldPath)
        WaitAtGate(lock);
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
    out.set_chunked_content_provider(reply.ContentType.toStdString(),
                                     [body = reply.Body](size_t offset, httplib::DataSink &sink) {
                                         const size_t chunk = std::min<size_t>(64 * 1024, body.size() - offset);
                                         if (chunk > 0)
                                             return sink.write(body.constData() + offset, chunk);
                                         sink.done();
                                         return true;
                                     });
}
