/*
 * Runs an HTTP or TLS server on a thread of its own and answers from in-memory data that the test
 * can change while it runs. A request under "/services/" goes through Serve: it is logged, waits
 * at the gate if its path is held, then gets its reply from a script, a route or a 404, in that
 * order, and after that any delay. "/token" has its own handler, which skips gate, scripts and
 * routes. Server threads and the test share one mutex and one condition variable, and the
 * destructor must wake the waiting requests before it can join the server.
 */
#include "PlatformStandIn.h"

#include "System.JSON.h"
#include "System.Net.HttpClient.h"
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

// ---- the self-signed certificate ----------------------------------------------------------------

struct Certificate {
    // Raw OpenSSL handles with no destructor to free them: the one instance sits in a
    // function-local static and is used by TLS servers until the process ends.
    EVP_PKEY *Key = nullptr;
    X509 *Cert = nullptr;
    QByteArray Pem;
};

// Must run before the certificate is signed, since the signature covers the extensions. The
// certificate is passed as both issuer and subject because it signs itself.
void AddExtension(X509 *cert, int nid, const char *value)
{
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, cert, cert, nullptr, nullptr, 0);
    X509_EXTENSION *ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
    if (!ext)
        throw std::runtime_error("cannot make a certificate extension");
    // The certificate takes its own copy, so ext still has to be freed here; -1 appends it after
    // the extensions already there.
    X509_add_ext(cert, ext, -1);
    X509_EXTENSION_free(ext);
}

// Made once per process: an EC key and a certificate for 127.0.0.1 that is its own authority.
const Certificate &TestCertificate()
{
    // Initialisation of a local static is thread-safe, and if the lambda throws, the next call
    // tries again.
    static const Certificate made = [] {
        Certificate c;
        c.Key = EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256");
        c.Cert = X509_new();
        if (!c.Key || !c.Cert)
            throw std::runtime_error("cannot make the test certificate");
        // The version field counts from zero, so 2 means X.509 v3, the version that allows
        // extensions.
        X509_set_version(c.Cert, 2);
        // The mask keeps the low 31 bits of the clock, so the serial is not negative and fits a
        // 32-bit long.
        ASN1_INTEGER_set(X509_get_serialNumber(c.Cert), long(QDateTime::currentSecsSinceEpoch() & 0x7fffffff));
        // Validity starts an hour in the past, so a small difference between clocks does not make
        // the certificate "not yet valid"; it ends two days from now.
        X509_gmtime_adj(X509_getm_notBefore(c.Cert), -3600);
        X509_gmtime_adj(X509_getm_notAfter(c.Cert), 2 * 24 * 3600);
        X509_set_pubkey(c.Cert, c.Key);
        X509_NAME *name = X509_get_subject_name(c.Cert);
        X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                                   reinterpret_cast<const unsigned char *>("127.0.0.1"), -1, -1, 0);
        // Issuer equal to subject is what makes the certificate its own authority.
        X509_set_issuer_name(c.Cert, name);
        AddExtension(c.Cert, NID_basic_constraints, "critical,CA:TRUE");
        AddExtension(c.Cert, NID_key_usage, "critical,digitalSignature,keyCertSign");
        // Clients that connect to an IP address check it against this entry, so the common name
        // alone would not be enough.
        AddExtension(c.Cert, NID_subject_alt_name, "IP:127.0.0.1");
        if (!X509_sign(c.Cert, c.Key, EVP_sha256()))
            throw std::runtime_error("cannot sign the test certificate");
        BIO *bio = BIO_new(BIO_s_mem());
        PEM_write_bio_X509(bio, c.Cert);
        char *bytes = nullptr;
        // bytes points into the BIO's own buffer; the QByteArray must copy it before BIO_free.
        const long len = BIO_get_mem_data(bio, &bytes);
        c.Pem = QByteArray(bytes, len);
        BIO_free(bio);
        return c;
    }();
    return made;
}

// The form under which routes and scripts are stored and looked up: "get" with "Auth/Login" gives
// "GET auth/login". Storing and looking up must both go through here, or the entries would not be
// found.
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

// The prefix is matched exactly, including case and the space; a missing header or another scheme
// gives an empty string.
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

    // Mutable, as is Changed, so that const methods such as HeldCount and WaitForHeld can lock and
    // wait.
    mutable std::mutex Lock; // guards everything below
    // Shared by waiters with different conditions (held requests, delays, WaitForHeld), hence
    // notify_all throughout: notify_one could wake the wrong one.
    mutable std::condition_variable Changed;
    bool Stopping = false;
    Data Store;
    QMap<QString, Handler> Routes;
    QMap<QString, Reply> Scripts;
    // In lower case; empty means the gate is open. There is room for one path, so a second Hold
    // replaces the first.
    QString HeldPath;
    // Requests inside WaitAtGate at this moment, not a running total.
    int Held = 0;
    // Requests that may still pass the held gate; each one that passes uses up one.
    int Permits = 0;
    QList<Request> Log;

    void Serve(const httplib::Request &in, httplib::Response &out);
    void ServeGoogleToken(const httplib::Request &in, httplib::Response &out);
    // This and Delay expect the caller to hold the lock; they give it up while waiting and hold it
    // again on return.
    void WaitAtGate(std::unique_lock<std::mutex> &lock);
    void Delay(std::unique_lock<std::mutex> &lock, int ms);
};

QString TPlatformStandIn::Request::Param(const QString &name) const
{
    // Query is stored as it arrived, still percent-encoded, so decoding happens here. An absent
    // parameter gives an empty string.
    return QUrlQuery(Query).queryItemValue(name, QUrl::FullyDecoded);
}

// The handlers are registered and the port bound before the listening thread starts. The built-in
// routes follow once the server runs, which is early enough because the caller learns the port
// only after construction.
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
    // The raw pointer stays valid because the destructor joins the server thread before Impl is
    // destroyed.
    const auto serve = [impl = d.get()](const httplib::Request &in, httplib::Response &out) {
        impl->Serve(in, out);
    };
    // The group captures what follows "/services/"; Serve reads it as matches[1].
    const char *pattern = R"(/services/(.*))";
    d->Server->Get(pattern, serve);
    d->Server->Post(pattern, serve);
    d->Server->Put(pattern, serve);
    d->Server->Delete(pattern, serve);
    d->Server->Post("/token", [impl = d.get()](const httplib::Request &in, httplib::Response &out) {
        impl->ServeGoogleToken(in, out);
    });
    d->Port = d->Server->bind_to_any_port("127.0.0.1");
    if (d->Port <= 0)
        throw std::runtime_error("the platform stand-in cannot listen");
    // listen_after_bind blocks until stop is called, so it needs a thread of its own.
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
            // The new token is added for the same member and the old one stays valid.
            // NextRefreshedToken is cleared last because both lines before it still read it, and
            // clearing it limits the refresh to one session check.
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
    AddAccountRoutes();
}

namespace {

// The HTTP status is 200 whatever the status argument says; routes that need a 401 build their
// Reply directly. Without data the "data" member is left out altogether.
TPlatformStandIn::Reply Envelope(bool status, const QString &message, std::unique_ptr<TJSONValue> data = nullptr)
{
    TJSONObject body;
    body.AddPair("status", status).AddPair("message", message);
    if (data)
        body.AddPair("data", std::move(data));
    return JsonReply(200, body);
}

std::unique_ptr<TJSONArray> OneRow(std::unique_ptr<TJSONObject> row)
{
    auto rows = std::make_unique<TJSONArray>();
    rows->Add(std::move(row));
    return rows;
}

} // namespace

void TPlatformStandIn::AddAccountRoutes()
{
    // The e-mail is compared trimmed and ignoring case, the password exactly, and the member must
    // be activated. A body that gives no object counts as empty user and password. With duplicate
    // members the last match supplies the token returned.
    Route("POST", "Auth/Login", [this](const Request &req) {
        const auto body = TJSONObject::ParseObject(QString::fromUtf8(req.Body));
        const QString user = body ? body->GetString("user") : QString();
        const QString password = body ? body->GetString("password") : QString();
        QString token;
        With([&](Data &data) {
            for (const Member &m : data.Members)
                if (SameText(m.Email, Trim(user)) && m.Password == password && m.Activated) {
                    token = QStringLiteral("tok-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
                    data.Tokens.insert(token, m.Email);
                }
        });
        if (token.isEmpty())
            return Reply{401, R"({"status":false})"};
        auto row = std::make_unique<TJSONObject>();
        row->AddPair("jwtToken", token);
        return Envelope(true, QString(), OneRow(std::move(row)));
    });
    Route("GET", "Auth/GetAccountType", [this](const Request &req) {
        // Doubles as the "found" flag. It points to the local copy, not into data.Members, because
        // the list may change as soon as With gives up the lock.
        const Member *member = nullptr;
        Member copy;
        With([&](Data &data) {
            const QString email = data.Tokens.value(BearerToken(req));
            for (const Member &m : data.Members)
                if (!email.isEmpty() && m.Email == email) {
                    copy = m;
                    member = &copy;
                }
        });
        if (!member)
            return Reply{401, R"({"status":false,"message":"Oturum geçersiz."})"};
        auto row = std::make_unique<TJSONObject>();
        row->AddPair("accountTypeName", member->AccountType);
        return Envelope(true, QString(), OneRow(std::move(row)));
    });
    // Lists the whole of data.Projects, whoever the token belongs to; the token only decides
    // between the rows and a 401.
    Route("POST", "Projects/Mobile/MemberProjects", [this](const Request &req) {
        bool known = false;
        auto rows = std::make_unique<TJSONArray>();
        With([&](Data &data) {
            known = data.Tokens.contains(BearerToken(req));
            for (const Project &p : data.Projects) {
                auto row = std::make_unique<TJSONObject>();
                row->AddPair("Firm_GUID", p.FirmGuid).AddPair("Project_GUID", p.Guid).AddPair("Project_Name", p.Name);
                row->AddPair("Is_Favorite", p.Favorite);
                rows->Add(std::move(row));
            }
        });
        if (!known)
            return Reply{401, R"({"status":false})"};
        return Envelope(true, QString(), std::move(rows));
    });
}

// Keeps the challenge and ID token under a fresh code until ServeGoogleToken takes them out.
QString TPlatformStandIn::IssueGoogleCode(const QString &codeChallenge, const QString &idToken)
{
    const QString code = QStringLiteral("code-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    With([&](Data &data) { data.GoogleCodes.insert(code, {codeChallenge, idToken}); });
    return code;
}

QString TPlatformStandIn::GoogleTokenEndpoint() const
{
    return QStringLiteral("%1://127.0.0.1:%2/token").arg(d->Tls ? "https" : "http").arg(d->Port);
}

// Logged with the path "/token", leading slash included, which is what CountRequests must be
// given. Hold, Script and Route have no effect here.
void TPlatformStandIn::Impl::ServeGoogleToken(const httplib::Request &in, httplib::Response &out)
{
    Request req;
    req.Method = QStringLiteral("POST");
    req.Path = QStringLiteral("/token");
    req.ContentType = QString::fromStdString(in.get_header_value("Content-Type"));
    req.Body = QByteArray::fromStdString(in.body);
    const QUrlQuery form(QString::fromUtf8(req.Body));
    const QString code = form.queryItemValue("code", QUrl::FullyDecoded);
    const QString verifier = form.queryItemValue("code_verifier", QUrl::FullyDecoded);
    std::unique_lock lock(Lock);
    Log.append(req);
    // The code is removed before the verifier is checked, so a failed exchange uses it up too. An
    // unknown code yields an empty pair, which is refused below.
    const auto issued = Store.GoogleCodes.take(code); // a code is good once
    lock.unlock();
    // The S256 challenge: the verifier's SHA-256 as base64url without padding, so 32 bytes become
    // 43 characters. IssueGoogleCode must have been given the same form, since the two are
    // compared as text.
    const QString challenge = QString::fromLatin1(
        QCryptographicHash::hash(verifier.toUtf8(), QCryptographicHash::Sha256)
            .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
    TJSONObject body;
    if (issued.first.isEmpty() || challenge != issued.first
        || form.queryItemValue("grant_type") != QLatin1String("authorization_code")) {
        body.AddPair("error", "invalid_grant").AddPair("error_description", "Bad code or code verifier.");
        out.status = 400;
    } else {
        body.AddPair("id_token", issued.second);
        out.status = 200;
    }
    out.set_content(body.ToJSON().toStdString(), "application/json");
}

// Held and delayed requests are woken first, because joining the thread waits for handlers still
// running and one left at the gate would block it for good.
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

// Binding to port 0 lets the system choose a free port, and getsockname tells which. Returns 0 on
// failure. The number is not reserved after the close, so another process could take it.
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

// The mutex is not recursive: change must not call With, Route, Script, Requests or another method
// that locks, or it deadlocks. References into the data must not be kept after it returns.
void TPlatformStandIn::With(const std::function<void(Data &)> &change)
{
    std::lock_guard lock(d->Lock);
    change(d->Store);
}

// The member is activated by default, so it can also log in by password. The display name is the
// part of the e-mail before the "@". Member and token are added under one lock, so no request sees
// one without the other.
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

// The route for that key, if there is one, answers again; removing an absent script does nothing.
void TPlatformStandIn::Unscript(const QString &method, const QString &path)
{
    std::lock_guard lock(d->Lock);
    d->Scripts.remove(Key(method, path));
}

void TPlatformStandIn::Hold(const QString &path)
{
    std::lock_guard lock(d->Lock);
    d->HeldPath = LowerCase(path);
    // Permits left from an earlier Release would otherwise let requests slip through the new hold.
    d->Permits = 0;
}

// Permits are counted, not tied to particular requests: with three held, Release(2) lets two go
// and leaves one. Given in advance, they let the next arrivals pass.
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

// Looks at the requests waiting now, so it returns at once when enough are already there; those
// that have left no longer count.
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

// Counts any method, ignoring case and query, and includes requests still held at the gate.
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

// Called with the lock held. The wait gives it up, so other requests and the test's Release can
// proceed meanwhile.
void TPlatformStandIn::Impl::WaitAtGate(std::unique_lock<std::mutex> &lock)
{
    ++Held;
    // Wakes WaitForHeld, whose condition may have just become true.
    Changed.notify_all();
    Changed.wait(lock, [&] { return Stopping || HeldPath.isEmpty() || Permits > 0; });
    // After ReleaseAll or at shutdown a request can leave without a permit; the check keeps the
    // count from going below zero.
    if (Permits > 0)
        --Permits;
    --Held;
}

// Only Stopping ends the wait early, so other notifications on Changed do not shorten a delay, but
// the destructor need not sit it out.
void TPlatformStandIn::Impl::Delay(std::unique_lock<std::mutex> &lock, int ms)
{
    Changed.wait_for(lock, std::chrono::milliseconds(ms), [&] { return Stopping; });
}

void TPlatformStandIn::Impl::Serve(const httplib::Request &in, httplib::Response &out)
{
    Request req;
    req.Method = QString::fromStdString(in.method);
    req.Path = QString::fromStdString(in.matches[1].str());
    // Taken from the raw target so that the log keeps the query exactly as sent.
    const auto q = in.target.find('?');
    if (q != std::string::npos)
        req.Query = QString::fromStdString(in.target.substr(q + 1));
    req.Authorization = QString::fromStdString(in.get_header_value("Authorization"));
    req.ContentType = QString::fromStdString(in.get_header_value("Content-Type"));
    req.Body = QByteArray::fromStdString(in.body);

    std::unique_lock lock(Lock);
    // Logged before the gate, so a test can inspect a request while it is still held.
    Log.append(req);
    Changed.notify_all();
    if (!HeldPath.isEmpty() && LowerCase(req.Path) == HeldPath)
        WaitAtGate(lock);

    // The lookup comes after the gate, so a script or route set while the request was held decides
    // its reply.
    const QString key = Key(req.Method, req.Path);
    Reply reply;
    if (Scripts.contains(key)) {
        reply = Scripts.value(key);
    } else if (Routes.contains(key)) {
        // A copy, because Route may replace the entry while the handler runs without the lock.
        const Handler handler = Routes.value(key);
        lock.unlock(); // handlers take the lock themselves through With
        try {
            reply = handler(req);
        } catch (const std::exception &e) {
            reply = Reply{500, QByteArray("stand-in route failed: ") + e.what()};
        }
        // Taken again because Delay needs it held, also after a handler that threw.
        lock.lock();
    } else {
        reply = Reply{404, R"({"status":false,"message":"Not found"})"};
    }
    if (reply.DelayMs > 0)
        Delay(lock, reply.DelayMs);
    // reply is a local copy, so the response is built without keeping other requests waiting.
    lock.unlock();
    out.status = reply.Status;
    for (auto it = reply.Headers.cbegin(); it != reply.Headers.cend(); ++it)
        out.set_header(it.key().toStdString(), it.value().toStdString());
    if (!reply.Chunked) {
        out.set_content(reply.Body.toStdString(), reply.ContentType.toStdString());
        return;
    }
    // The provider is called after Serve has returned, so it carries its own copy of the body.
    out.set_chunked_content_provider(reply.ContentType.toStdString(),
                                     [body = reply.Body](size_t offset, httplib::DataSink &sink) {
                                         // offset is the number of bytes already sent. A body of
                                         // 150000 bytes goes out as 65536, 65536 and 18928; the
                                         // next call finds nothing left and ends the response, as
                                         // the first call does for an empty body.
                                         const size_t chunk = std::min<size_t>(64 * 1024, body.size() - offset);
                                         if (chunk > 0)
                                             return sink.write(body.constData() + offset, chunk);
                                         sink.done();
                                         return true;
                                     });
}
