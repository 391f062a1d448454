#include "PlatformStandIn.h"

#include "System.JSON.h"
#include "System.Net.HttpClient.h"
#include "System.SysUtils.h"

#include <httplib.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509v3.h>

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

// ---- the self-signed certificate ----------------------------------------------------------------

struct Certificate {
    EVP_PKEY *Key = nullptr;
    X509 *Cert = nullptr;
    QByteArray Pem;
};

void AddExtension(X509 *cert, int nid, const char *value)
{
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, cert, cert, nullptr, nullptr, 0);
    X509_EXTENSION *ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
    if (!ext)
        throw std::runtime_error("cannot make a certificate extension");
    X509_add_ext(cert, ext, -1);
    X509_EXTENSION_free(ext);
}

// Made once per process: an EC key and a certificate for 127.0.0.1 that is its own authority.
const Certificate &TestCertificate()
{
    static const Certificate made = [] {
        Certificate c;
        c.Key = EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256");
        c.Cert = X509_new();
        if (!c.Key || !c.Cert)
            throw std::runtime_error("cannot make the test certificate");
        X509_set_version(c.Cert, 2);
        ASN1_INTEGER_set(X509_get_serialNumber(c.Cert), long(QDateTime::currentSecsSinceEpoch() & 0x7fffffff));
        X509_gmtime_adj(X509_getm_notBefore(c.Cert), -3600);
        X509_gmtime_adj(X509_getm_notAfter(c.Cert), 2 * 24 * 3600);
        X509_set_pubkey(c.Cert, c.Key);
        X509_NAME *name = X509_get_subject_name(c.Cert);
        X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                                   reinterpret_cast<const unsigned char *>("127.0.0.1"), -1, -1, 0);
        X509_set_issuer_name(c.Cert, name);
        AddExtension(c.Cert, NID_basic_constraints, "critical,CA:TRUE");
        AddExtension(c.Cert, NID_key_usage, "critical,digitalSignature,keyCertSign");
        AddExtension(c.Cert, NID_subject_alt_name, "IP:127.0.0.1");
        if (!X509_sign(c.Cert, c.Key, EVP_sha256()))
            throw std::runtime_error("cannot sign the test certificate");
        BIO *bio = BIO_new(BIO_s_mem());
        PEM_write_bio_X509(bio, c.Cert);
        char *bytes = nullptr;
        const long len = BIO_get_mem_data(bio, &bytes);
        c.Pem = QByteArray(bytes, len);
        BIO_free(bio);
        return c;
    }();
    return made;
}

QString Key(const QString &method, const QString &path)
{
    return UpperCase(method) + QLatin1Char(' ') + LowerCase(path);
}

TPlatformStandIn::Reply JsonReply(int status, const TJSONValue &body)
{
    TPlatformStandIn::Reply r;
    r.Status = status;
    r.Body = body.ToJSON().toUtf8();
    return r;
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

    void Serve(const httplib::Request &in, httplib::Response &out);
    void WaitAtGate(std::unique_lock<std::mutex> &lock);
    void Delay(std::unique_lock<std::mutex> &lock, int ms);
};

QString TPlatformStandIn::Request::Param(const QString &name) const
{
    return QUrlQuery(Query).queryItemValue(name, QUrl::FullyDecoded);
}

TPlatformStandIn::TPlatformStandIn(Scheme scheme) : d(std::make_unique<Impl>())
{
    d->Tls = scheme == Scheme::Https;
    if (d->Tls) {
        const Certificate &c = TestCertificate();
        d->Server = std::make_unique<httplib::SSLServer>(c.Cert, c.Key);
    } else {
        d->Server = std::make_unique<httplib::Server>();
    }
    // Held and delayed requests each occupy a server thread: have plenty.
    d->Server->new_task_queue = [] { return new httplib::ThreadPool(32); };
    // One request per connection: a connection kept open would hold a server thread (and the
    // stand-in's shutdown) for the keep-alive time.
    d->Server->set_keep_alive_max_count(1);
    const auto serve = [impl = d.get()](const httplib::Request &in, httplib::Response &out) {
        impl->Serve(in, out);
    };
    const char *pattern = R"(/services/(.*))";
    d->Server->Get(pattern, serve);
    d->Server->Post(pattern, serve);
    d->Server->Put(pattern, serve);
    d->Server->Delete(pattern, serve);
    d->Port = d->Server->bind_to_any_port("127.0.0.1");
    if (d->Port <= 0)
        throw std::runtime_error("the platform stand-in cannot listen");
    d->Thread = std::thread([server = d->Server.get()] { server->listen_after_bind(); });
    // A stop that comes before the loop runs would be missed: wait for it to run.
    while (!d->Server->is_running())
        std::this_thread::yield();

    Route(QStringLiteral("GET"), QStringLiteral("Auth/SessionKontrol"), [this](const Request &req) {
        Reply reply;
        With([&](Data &data) {
            const QString token = BearerToken(req);
            if (token.isEmpty() || !data.Tokens.contains(token)) {
                TJSONObject body;
                body.AddPair("status", false).AddPair("message", QStringLiteral("Oturum geçersiz."));
                reply = JsonReply(401, body);
                return;
            }
            TJSONObject body;
            body.AddPair("status", true).AddPair("message", QString());
            auto row = std::make_unique<TJSONObject>();
            if (!data.NextRefreshedToken.isEmpty()) {
                data.Tokens.insert(data.NextRefreshedToken, data.Tokens.value(token));
                row->AddPair("newJwtToken", data.NextRefreshedToken);
                data.NextRefreshedToken.clear();
            }
            auto rows = std::make_unique<TJSONArray>();
            rows->Add(std::move(row));
            body.AddPair("data", std::move(rows));
            reply = JsonReply(200, body);
        });
        return reply;
    });
}

TPlatformStandIn::~TPlatformStandIn()
{
    {
        std::lock_guard lock(d->Lock);
        d->Stopping = true;
        d->HeldPath.clear();
    }
    d->Changed.notify_all();
    d->Server->stop();
    if (d->Thread.joinable())
        d->Thread.join();
}

int TPlatformStandIn::Port() const
{
    return d->Port;
}

QString TPlatformStandIn::BaseUrl() const
{
    return QStringLiteral("%1://127.0.0.1:%2/services").arg(d->Tls ? "https" : "http").arg(d->Port);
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
    return TestCertificate().Pem;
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
    const QString token = QStringLiteral("tok-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    With([&](Data &data) {
        Member m;
        m.Email = email;
        m.Password = password;
        m.Guid = QUuid::createUuid().toString(QUuid::WithoutBraces);
        m.DisplayName = email.section(QLatin1Char('@'), 0, 0);
        data.Members.append(m);
        data.Tokens.insert(token, email);
    });
    return token;
}

void TPlatformStandIn::Route(const QString &method, const QString &path, Handler handler)
{
    std::lock_guard lock(d->Lock);
    d->Routes.insert(Key(method, path), std::move(handler));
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

void TPlatformStandIn::Impl::Serve(const httplib::Request &in, httplib::Response &out)
{
    Request req;
    req.Method = QString::fromStdString(in.method);
    req.Path = QString::fromStdString(in.matches[1].str());
    const auto q = in.target.find('?');
    if (q != std::string::npos)
        req.Query = QString::fromStdString(in.target.substr(q + 1));
    req.Authorization = QString::fromStdString(in.get_header_value("Authorization"));
    req.ContentType = QString::fromStdString(in.get_header_value("Content-Type"));
    req.Body = QByteArray::fromStdString(in.body);

    std::unique_lock lock(Lock);
    Log.append(req);
    Changed.notify_all();
    if (!HeldPath.isEmpty() && LowerCase(req.Path) == HeldPath)
        WaitAtGate(lock);

    const QString key = Key(req.Method, req.Path);
    Reply reply;
    if (Scripts.contains(key)) {
        reply = Scripts.value(key);
    } else if (Routes.contains(key)) {
        const Handler handler = Routes.value(key);
        lock.unlock(); // handlers take the lock themselves through With
        try {
            reply = handler(req);
        } catch (const std::exception &e) {
            reply = Reply{500, QByteArray("stand-in route failed: ") + e.what()};
        }
        lock.lock();
    } else {
        reply = Reply{404, R"({"status":false,"message":"Not found"})"};
    }
    if (reply.DelayMs > 0)
        Delay(lock, reply.DelayMs);
    lock.unlock();
    out.status = reply.Status;
    for (auto it = reply.Headers.cbegin(); it != reply.Headers.cend(); ++it)
        out.set_header(it.key().toStdString(), it.value().toStdString());
    out.set_content(reply.Body.toStdString(), reply.ContentType.toStdString());
}
