#pragma once
// The platform stand-in: the platform's REST API as this client speaks to it, in one process.
//
// It listens on 127.0.0.1 under "/services", over plain HTTP or over TLS: with a certificate
// given to it (the stand-in program's own authority), or else with a self-signed certificate
// made when the first TLS stand-in of the process starts, which a test trusts through
// THTTPTrust (TrustCertificate below). Verification is never switched off.
//
// Every route of the platform that the client calls is built in, backed by TStandInData
// (members with hashed passwords, firms, projects, memberships, module rows, user data, cloud
// stores, notifications, mail, assets, crash reports), and so is a stand-in of Google's
// authorization page and token endpoint. Besides, for tests:
// - per-route scripted replies (status, body, delay) that take precedence over the routes;
// - a gate that holds the requests of a path until the test releases them;
// - a log of every request that reached it.
// API paths are given without "/services/"; other paths ("/token") begin with "/". Paths
// compare ignoring ASCII case, without the query.

#include "StandInData.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <functional>
#include <memory>

class TJSONObject;

class TPlatformStandIn {
public:
    enum class Scheme { Http, Https };

    struct Request {
        QString Method;
        QString Path;          // relative to "/services/", without the query; others from "/"
        QString Query;         // without "?"
        QString Authorization; // the header's value, empty when absent
        QString ContentType;
        QByteArray Body;
        QString Origin;        // "http(s)://127.0.0.1:<port>"
        QString Param(const QString &name) const; // a query parameter
    };

    struct Reply {
        Reply() = default;
        Reply(int status, QByteArray body, int delayMs = 0, QByteArray contentType = "application/json",
              QMap<QByteArray, QByteArray> headers = {})
            : Status(status), Body(std::move(body)), DelayMs(delayMs), ContentType(std::move(contentType)),
              Headers(std::move(headers))
        {
        }
        int Status = 200;
        QByteArray Body;
        int DelayMs = 0; // the stand-in waits this long before answering
        QByteArray ContentType = "application/json";
        QMap<QByteArray, QByteArray> Headers; // extra response headers ("Location", ...)
        bool Chunked = false; // sent in chunks, without a declared length
    };

    using Handler = std::function<Reply(const Request &)>;

    using Data = TStandInData;
    using Member = TStandInMember;
    using Project = TStandInProject;
    using ModuleRow = TStandInModuleRow;

    struct Options {
        Scheme Transport = Scheme::Http;
        int Port = 0;              // 0: a free port is chosen
        QByteArray CertificatePem; // with KeyPem: the TLS identity; empty: the test certificate
        QByteArray KeyPem;
        Data Seed;
        bool KeepLog = true; // the program keeps none: it would grow, and holds request bodies
        // Over TLS, a request must have arrived whole (headers and body) this long after its
        // connection's handshake began, or the connection is cut: a client that trickles a
        // header line every few seconds cannot hold a server thread for long.
        int RequestArrivalMs = 15000;
        // Each single read waits at most this long.
        int ReadTimeoutMs = 5000;
        // Tokens: 0 lives for ever; else a token ends this long after it was issued.
        int TokenLifetimeSeconds = 0;
        // The session check hands out a new token once the token is this old (0: never).
        int TokenRefreshSeconds = 0;
        // Mailed codes are printed to this (with the no-reply mails); none when unset.
        std::function<void(const QString &)> MailLog;
    };

    // The largest body a route takes: the public sign-in routes little, a member's routes a
    // megabyte, the cloud saves more. A larger body is refused (413) before it is read, as is a
    // member route's body without a valid token (401).
    static constexpr qint64 PublicBodyLimit = 64 * 1024;
    static constexpr qint64 MemberBodyLimit = 1024 * 1024;
    static constexpr qint64 LargeBodyLimit = 16 * 1024 * 1024;

    explicit TPlatformStandIn(Scheme scheme = Scheme::Http);
    explicit TPlatformStandIn(Options options);
    ~TPlatformStandIn(); // releases every held request and stops
    TPlatformStandIn(const TPlatformStandIn &) = delete;
    TPlatformStandIn &operator=(const TPlatformStandIn &) = delete;

    int Port() const;
    QString Origin() const;  // "http(s)://127.0.0.1:<port>"
    QString BaseUrl() const; // Origin() + "/services"
    // Waits until the stand-in is stopped from another thread (Stop) or ends.
    void Wait();
    void Stop();

    // A port on 127.0.0.1 where nothing listens (just bound and closed again).
    static int ClosedPort();

    // The PEM of the certificate a test TLS stand-in presents (its own authority).
    static QByteArray CertificatePem();
    // Makes every HTTP client trust the test certificate, in place of the system store.
    static void TrustCertificate();

    // The data, under its lock: With([](Data &d) { ... }).
    void With(const std::function<void(Data &)> &change);
    // Adds an activated member and a token for it; returns the token.
    QString AddMemberWithToken(const QString &email, const QString &password);

    // Google's token endpoint stand-in ("/token"): a code issued here is exchanged for idToken
    // only with the verifier whose S256 challenge was given.
    QString IssueGoogleCode(const QString &codeChallenge, const QString &idToken);
    QString GoogleTokenEndpoint() const;         // Origin() + "/token"
    QString GoogleAuthorizationEndpoint() const; // Origin() + "/o/oauth2/v2/auth"

    // Built-in routes; later routes replace earlier ones for the same method and path.
    void Route(const QString &method, const QString &path, Handler handler);
    // A route for a signed-in member: the bearer token must name one, else the platform's
    // "Oturum geçersiz." reply with 401. Runs under the data's lock; body is the request's
    // JSON object (empty when the body is not one).
    using MemberHandler =
        std::function<Reply(Data &data, Member &member, const Request &req, const TJSONObject &body)>;
    void MemberRoute(const QString &method, const QString &path, MemberHandler handler);
    // The largest body of a route (PublicBodyLimit, MemberBodyLimit unless set here).
    void BodyLimit(const QString &method, const QString &path, qint64 bytes);
    // The options the stand-in was started with.
    const Options &Settings() const;
    // A new token for the member of that e-mail, with the stand-in's lifetime.
    QString IssueToken(Data &data, const QString &email);
    // Prints a line through the MailLog option, when set.
    void LogMail(const QString &line) const;
    // A fixed reply for every request of that method and path, until Unscript.
    void Script(const QString &method, const QString &path, Reply reply);
    void Unscript(const QString &method, const QString &path);

    // The gate: requests of the path wait (after being logged) until released.
    void Hold(const QString &path);
    void Release(int count = 1);
    void ReleaseAll(); // and stop holding
    int HeldCount() const;
    // Waits until at least count requests are waiting at the gate; false on time-out.
    bool WaitForHeld(int count, int timeoutMs) const;

    QList<Request> Requests() const;
    int CountRequests(const QString &path) const;
    void ClearLog();

    // The platform's envelope: {"status", "message"[, "data"]} with HTTP 200 (or status).
    static Reply Envelope(bool status, const QString &message, std::unique_ptr<class TJSONValue> data = nullptr,
                          int httpStatus = 200);

private:
    void AddAccountRoutes();
    void AddProjectRoutes();
    void AddServiceRoutes();
    void AddGoogleRoutes();
    void Guard();
    struct Impl;
    std::unique_ptr<Impl> d;
};
