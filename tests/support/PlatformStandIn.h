#pragma once
// An in-process stand-in for the platform's REST API, for tests.
//
// It listens on 127.0.0.1 (an ephemeral port) under "/services", over plain HTTP or over TLS
// with a self-signed certificate made when the first TLS stand-in starts; a test makes the
// client trust that certificate through THTTPTrust (TrustCertificate below). Verification is
// never switched off.
//
// What it offers a test:
// - in-memory platform data (members, tokens, projects, module rows, cloud stores,
//   notifications, mail, assets, crash reports) behind one lock;
// - built-in routes, and per-route scripted replies (status, body, delay) that take precedence;
// - a gate that holds the requests of a path until the test releases them;
// - a log of every request that reached it.
// Paths are given without "/services/" and compare ignoring ASCII case, without the query.

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <functional>
#include <memory>
#include <mutex>

class TPlatformStandIn {
public:
    enum class Scheme { Http, Https };

    struct Request {
        QString Method;
        QString Path;          // relative to "/services/", without the query
        QString Query;         // without "?"
        QString Authorization; // the header's value, empty when absent
        QString ContentType;
        QByteArray Body;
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

    // ---- the platform's data ------------------------------------------------------------------
    struct Member {
        QString Email;
        QString Password;
        QString Guid;
        QString DisplayName;
        QString AccountType = QStringLiteral("appuser");
        bool Activated = true;
        QString ActivationCode;
    };
    struct Project {
        QString FirmGuid;
        QString Guid;
        QString Name;
        bool Favorite = false;
    };
    struct ModuleRow {
        QString ProjectGuid;
        QString Module; // "PROJECT.SCRIPT" or "PROJECT.SCRIPT.UNIT"
        QString ParamGuid;
        QString ParamName;
        QString ValueStr;
        QString ValueText;
        qint64 ValueInteger = 0;
        QString ValueDate;
        bool RecDeleted = false;
    };
    struct Data {
        QList<Member> Members;
        QMap<QString, QString> Tokens;        // token → member e-mail
        QList<Project> Projects;
        QList<ModuleRow> ModuleRows;
        QMap<QString, QList<QByteArray>> CloudStores; // store name → JSON rows
        QList<QByteArray> Notifications;      // JSON records
        QList<QByteArray> Mail;               // JSON bodies of sent mail
        QList<QByteArray> Assets;             // JSON records
        QList<QByteArray> CrashReports;       // JSON bodies as received
        // The next session check answers with this new token (then it is cleared).
        QString NextRefreshedToken;
        // Google codes: code → (challenge, ID token).
        QMap<QString, QPair<QString, QString>> GoogleCodes;
    };

    explicit TPlatformStandIn(Scheme scheme = Scheme::Http);
    ~TPlatformStandIn(); // releases every held request and stops
    TPlatformStandIn(const TPlatformStandIn &) = delete;
    TPlatformStandIn &operator=(const TPlatformStandIn &) = delete;

    int Port() const;
    QString BaseUrl() const; // "http(s)://127.0.0.1:<port>/services"

    // A port on 127.0.0.1 where nothing listens (just bound and closed again).
    static int ClosedPort();

    // The PEM of the certificate a TLS stand-in presents (its own authority).
    static QByteArray CertificatePem();
    // Makes every HTTP client trust the stand-in's certificate, in place of the system store.
    static void TrustCertificate();

    // The data, under its lock: With([](Data &d) { ... }).
    void With(const std::function<void(Data &)> &change);
    // Adds a member and a token for it; returns the token.
    QString AddMemberWithToken(const QString &email, const QString &password);

    // Google's token endpoint stand-in ("/token" on the same server): a code issued here is
    // exchanged for idToken only with the verifier whose S256 challenge was given.
    QString IssueGoogleCode(const QString &codeChallenge, const QString &idToken);
    QString GoogleTokenEndpoint() const; // "http(s)://127.0.0.1:<port>/token"

    // Built-in routes; later routes replace earlier ones for the same method and path.
    void Route(const QString &method, const QString &path, Handler handler);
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

private:
    void AddAccountRoutes();
    struct Impl;
    std::unique_ptr<Impl> d;
};
