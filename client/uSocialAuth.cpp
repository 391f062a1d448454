/*
 * Signs a user in with Google or Apple, one request at a time, and answers through the callbacks
 * given with the request. For Google it opens a listener on the loopback port, then the browser;
 * the redirect is queued to the main thread, where the listener is closed, the code exchanged and
 * the outcome delivered. An Apple provider's answer reaches the main thread the same way. Both
 * paths share one engine object, whose busy flag admits a request and whose generation number
 * discards answers that belong to an earlier one.
 */
#include "uSocialAuth.h"

#include "System.IniFiles.h"
#include "System.JSON.h"
#include "System.Net.HttpClient.h"
#include "Vd.AppConfig.h"
#include "Vd.UrlOpener.h"
#include "Vd.Workers.h"

#include <httplib.h>
#include <openssl/rand.h>

#include <QCryptographicHash>
#include <QDir>
#include <QStandardPaths>
#include <QTimer>
#include <QUrl>
#include <mutex>
#include <sys/socket.h>
#include <thread>

namespace {

// Sent for a redirect that carries this sign-in's state, a code and no error. Other requests to
// "/" get kPlainPage, which does not claim success.
const QString kPage = QStringLiteral("<html><body><p>Giriş tamamlandı. Bu pencereyi kapatabilirsiniz.</p></body></html>");
const QString kPlainPage = QStringLiteral("<html><body><p>Pencereyi kapatabilirsiniz.</p></body></html>");

QByteArray RandomBytes(int count)
{
    QByteArray bytes(count, '\0');
    // RAND_bytes returns 1 only on success. Throwing keeps a buffer of zeros from becoming a
    // verifier or state; StartGoogle turns the exception into the request's error callback.
    if (RAND_bytes(reinterpret_cast<unsigned char *>(bytes.data()), count) != 1)
        throw Exception(QStringLiteral("no random bytes"));
    return bytes;
}

// Encodes a value for a query string or a form body, so a reserved character cannot end the value
// early: "openid email profile" becomes "openid%20email%20profile".
QString Enc(const QString &value)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(value));
}

// The system offers no Apple sign-in here: every request reports so.
class UnavailableAppleSignIn : public IAppleSignIn {
public:
    void Start(Completion done) override
    {
        // Calling an empty std::function throws, so a completion without this member is passed
        // over.
        if (done.Unavailable)
            done.Unavailable();
    }
};

} // namespace

TGoogleOAuthSettings TGoogleOAuthSettings::Default()
{
    TGoogleOAuthSettings s;
    s.ClientId = QStringLiteral("vandrel-desktop.apps.googleusercontent.com");
    s.AuthorizationEndpoint = QStringLiteral("https://accounts.google.com/o/oauth2/v2/auth");
    s.TokenEndpoint = QStringLiteral("https://oauth2.googleapis.com/token");
    // A build for the platform stand-in signs in with the stand-in's Google.
    if (const QString standIn = TAppConfig::StandInOrigin(); !standIn.isEmpty()) {
        s.AuthorizationEndpoint = standIn + QStringLiteral("/o/oauth2/v2/auth");
        s.TokenEndpoint = standIn + QStringLiteral("/token");
    }
    // The secret is read at run time; without the key it stays empty and the token request sends
    // an empty client_secret.
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    const TMemIniFile ini(QDir(config).filePath(QStringLiteral("Vandrel/vandrel.ini")));
    s.ClientSecret = ini.ReadString(QStringLiteral("Google"), QStringLiteral("ClientSecret"), QString());
    return s;
}

// ---- the engine ---------------------------------------------------------------------------------

class TSocialAuthEngine {
public:
    static TSocialAuthEngine &Instance()
    {
        static TSocialAuthEngine engine;
        return engine;
    }

    void RequestGoogle(TSocialGoogleSuccess onSuccess, TSocialCancel onCancel, TSocialError onError);
    void RequestApple(TSocialAppleSuccess onSuccess, TSocialCancel onCancel, TSocialError onError);

    // An empty AuthorizationEndpoint means the settings have not been filled yet; Engine() tests
    // for that once.
    TGoogleOAuthSettings Settings;
    // Not owned: whoever sets a provider keeps it alive while it can still be started. With
    // nullptr, RequestApple uses FSystemApple.
    IAppleSignIn *AppleProvider = nullptr;

private:
    TSocialAuthEngine()
    {
        // Closing the program must end the listener thread, because destroying a std::thread that
        // is still joinable terminates the process. The destructor repeats the call, which does
        // nothing once FServer is gone.
        TWorkers::AddClosingHandler([this] { StopLoopback(); });
    }
    ~TSocialAuthEngine() { StopLoopback(); }

    void StartGoogle();
    void StartLoopback(quint64 generation, const QString &state);
    void StopLoopback();
    void HandleRedirect(quint64 generation, const QString &code, const QString &error, const QString &state);
    void ExchangeGoogleCode(const QString &code, const QString &error);
    void HandleSignInTimeout();
    QString RedirectUri() const { return QStringLiteral("http://127.0.0.1:%1/").arg(TSocialAuth::LoopbackPort); }

    void ResetRequest();
    void DeliverCancel();
    void DeliverError(const QString &message);
    void DeliverGoogle(const QString &idToken);
    void DeliverApple(const QString &token, const QString &email, const QString &givenName, const QString &familyName);

    TSocialGoogleSuccess FGoogleSuccess;
    TSocialAppleSuccess FAppleSuccess;
    TSocialCancel FCancel;
    TSocialError FError;
    // Set when a request is accepted and cleared only by ResetRequest, which each delivery runs. A
    // path that ended without a delivery would block every later sign-in.
    bool FBusy = false;
    quint64 FGeneration = 0; // each sign-in's number; a redirect carries the one it was made for
    std::unique_ptr<UnavailableAppleSignIn> FSystemApple;
    std::mutex FServerLock; // the listener is stopped from the main thread or at closing
    std::unique_ptr<httplib::Server> FServer;
    std::thread FServerThread;
    // Kept from the opening of the browser until the exchange. The address carries only its hash,
    // and the token request then shows the verifier itself.
    QString FVerifier;
    QString FState;
    std::unique_ptr<QTimer> FSignInTimer;
};

// Stops the timer too, so a time-out cannot fire into the next sign-in. It clears all the
// callbacks, so a delivery has to move its own one out beforehand.
void TSocialAuthEngine::ResetRequest()
{
    if (FSignInTimer)
        FSignInTimer->stop();
    FGoogleSuccess = nullptr;
    FAppleSuccess = nullptr;
    FCancel = nullptr;
    FError = nullptr;
    FBusy = false;
}

// Each delivery resets the engine first, so the callback may start the next sign-in at once.
void TSocialAuthEngine::DeliverCancel()
{
    TSocialCancel cb = std::move(FCancel);
    ResetRequest();
    if (cb)
        cb();
}

void TSocialAuthEngine::DeliverError(const QString &message)
{
    TSocialError cb = std::move(FError);
    ResetRequest();
    if (cb)
        cb(message);
}

void TSocialAuthEngine::DeliverGoogle(const QString &idToken)
{
    TSocialGoogleSuccess cb = std::move(FGoogleSuccess);
    ResetRequest();
    // The e-mail argument is left empty on this path; the ID token is all that is passed on.
    if (cb)
        cb(idToken, QString());
}

void TSocialAuthEngine::DeliverApple(const QString &token, const QString &email, const QString &givenName,
                                     const QString &familyName)
{
    // A blank token counts as a failure. DeliverError does the reset here, which also drops the
    // unused success callback.
    if (Trim(token).isEmpty()) {
        DeliverError(QStringLiteral("Apple kimlik belirteci alınamadı."));
        return;
    }
    TSocialAppleSuccess cb = std::move(FAppleSuccess);
    ResetRequest();
    if (cb)
        cb(token, email, givenName, familyName);
}

void TSocialAuthEngine::RequestGoogle(TSocialGoogleSuccess onSuccess, TSocialCancel onCancel, TSocialError onError)
{
    if (FBusy)
        return;
    FBusy = true;
    // The callbacks are stored before StartGoogle runs, because a busy port or a browser that does
    // not open is reported from inside that call, before RequestGoogle returns.
    FGoogleSuccess = std::move(onSuccess);
    FCancel = std::move(onCancel);
    FError = std::move(onError);
    StartGoogle();
}

void TSocialAuthEngine::StartGoogle()
{
    try {
        // The port number is fixed, so an earlier listener has to release it before the new one
        // can bind.
        StopLoopback();
        // The counter is shared with Apple requests. If sign-in 5 times out and sign-in 6 starts,
        // a redirect still queued with 5 no longer matches and is dropped.
        const quint64 generation = ++FGeneration;
        // 32 random bytes give a verifier of 43 characters, the shortest length PKCE allows; the
        // 16 bytes of the state give 22. Both are new for each sign-in.
        FVerifier = TSocialAuth::Base64Url(RandomBytes(32));
        FState = TSocialAuth::Base64Url(RandomBytes(16));
        const QString challenge = TSocialAuth::CodeChallenge(FVerifier);
        // The listener has to accept connections before the browser opens, or a quick redirect
        // would find nobody on the port.
        StartLoopback(generation, FState);
        const QString url = Settings.AuthorizationEndpoint + QStringLiteral("?client_id=") + Enc(Settings.ClientId)
                            + QStringLiteral("&redirect_uri=") + Enc(RedirectUri())
                            + QStringLiteral("&response_type=code&scope=") + Enc(QStringLiteral("openid email profile"))
                            + QStringLiteral("&code_challenge=") + Enc(challenge)
                            + QStringLiteral("&code_challenge_method=S256&state=") + Enc(FState)
                            + QStringLiteral("&prompt=select_account");
        if (!TUrlOpener::OpenInBrowser(url)) {
            // Nothing will ever reach the listener: say so now instead of after the time-out.
            StopLoopback();
            DeliverError(QStringLiteral("Google giriş sayfası tarayıcıda açılamadı."));
            return;
        }
        // The timer is created at the first sign-in and reused. Its handler is connected only
        // here, so a time-out runs it once however many sign-ins came before.
        if (!FSignInTimer) {
            FSignInTimer = std::make_unique<QTimer>();
            FSignInTimer->setSingleShot(true);
            QObject::connect(FSignInTimer.get(), &QTimer::timeout, [this] { HandleSignInTimeout(); });
        }
        FSignInTimer->stop();
        // The wait starts after the browser has opened and covers only the user's part:
        // StopLoopback ends it when the redirect is handled, before the token exchange.
        FSignInTimer->start(Settings.SignInTimeoutMs);
    } catch (const Exception &e) {
        StopLoopback();
        DeliverError(QStringLiteral("Yerel Google giriş dinleyicisi açılamadı: ") + e.Message);
    } catch (const std::exception &e) {
        StopLoopback();
        DeliverError(QStringLiteral("Yerel Google giriş dinleyicisi açılamadı: ") + QString::fromUtf8(e.what()));
    }
}

// Binds the port, starts the listening thread and returns once the server is running. It throws
// when the port is taken; FServer is still unset then, and the local server object is simply
// destroyed.
void TSocialAuthEngine::StartLoopback(quint64 generation, const QString &expectedState)
{
    auto server = std::make_unique<httplib::Server>();
    // The server takes ownership of the pool and deletes it when listening ends.
    server->new_task_queue = [] { return new httplib::ThreadPool(2); };
    // One request per connection, so a browser holding its connection open does not occupy a
    // worker and delay StopLoopback.
    server->set_keep_alive_max_count(1);
    // The library's default lets a second socket share the port (SO_REUSEPORT), so another
    // program could take the redirect: allow only the restart after TIME_WAIT.
    server->set_socket_options([](socket_t sock) {
        const int yes = 1;
        ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    });
    // Only the redirect path answers; the handler reads the request, answers and queues the
    // continuation, and touches nothing of the engine. Any local program can call the listener:
    // a request without this sign-in's state is not the browser's redirect, and is dropped
    // here, so the sign-in keeps waiting for the real one until its time-out.
    server->Get("/", [generation, expectedState](const httplib::Request &req, httplib::Response &res) {
        // A missing parameter reads as an empty string, so "/" without a query has no state and
        // cannot match.
        const QString code = QString::fromStdString(req.get_param_value("code"));
        const QString error = QString::fromStdString(req.get_param_value("error"));
        const QString state = QString::fromStdString(req.get_param_value("state"));
        const bool ours = state == expectedState;
        const bool ok = ours && !code.isEmpty() && error.isEmpty();
        res.set_content((ok ? kPage : kPlainPage).toStdString(), "text/html; charset=utf-8");
        if (!ours && (!code.isEmpty() || !error.isEmpty()))
            qWarning("Google sign-in: a request with a wrong state reached the loopback listener; ignored");
        // The right state with neither code nor error is answered but not passed on. Posting also
        // matters for threads: the continuation joins the listener thread, which would deadlock if
        // it ran inside this handler.
        if (ours && (!code.isEmpty() || !error.isEmpty()))
            TWorkers::PostToMain([generation, code, error, state] {
                TSocialAuthEngine::Instance().HandleRedirect(generation, code, error, state);
            });
    });
    // The loopback address only: nothing else on the network can deliver a redirect.
    if (!server->bind_to_port("127.0.0.1", TSocialAuth::LoopbackPort))
        throw Exception(QStringLiteral("127.0.0.1:%1 kullanılamıyor").arg(TSocialAuth::LoopbackPort));
    std::lock_guard lock(FServerLock);
    FServer = std::move(server);
    // The thread gets the plain pointer and does not touch FServer. StopLoopback joins the thread
    // before it destroys the server, which keeps that pointer valid.
    FServerThread = std::thread([s = FServer.get()] { s->listen_after_bind(); });
    // stop() has no effect on a server that is not running yet. Without this wait, an early
    // StopLoopback could join a thread that then goes on listening.
    while (!FServer->is_running())
        std::this_thread::yield();
}

// Can be called at any time, also with no listener. The order is fixed: stop() makes the listening
// call return, join waits for the thread, and only then is the server destroyed.
void TSocialAuthEngine::StopLoopback()
{
    if (FSignInTimer)
        FSignInTimer->stop();
    std::lock_guard lock(FServerLock);
    if (!FServer)
        return;
    FServer->stop();
    // Not joinable when the std::thread constructor threw after FServer had been set.
    if (FServerThread.joinable())
        FServerThread.join();
    FServer.reset();
}

void TSocialAuthEngine::HandleRedirect(quint64 generation, const QString &code, const QString &error,
                                       const QString &state)
{
    // A redirect for an earlier sign-in, or one that arrives when none runs, changes nothing.
    if (!FBusy || generation != FGeneration || !FGoogleSuccess)
        return;
    if (state != FState) // the listener drops these already
        return;
    ExchangeGoogleCode(code, error);
}

void TSocialAuthEngine::ExchangeGoogleCode(const QString &code, const QString &error)
{
    // Closes the listener first, so the port is free and the timer is off whichever way this ends.
    // FBusy stays set until the delivery, so no other sign-in can replace FVerifier meanwhile.
    StopLoopback();
    // The answer when the user refuses consent. It counts as a cancel, while other error values
    // are reported as failures.
    if (SameText(error, QStringLiteral("access_denied"))) {
        DeliverCancel();
        return;
    }
    if (!error.isEmpty()) {
        DeliverError(QStringLiteral("Google girişi iptal edildi veya başarısız oldu."));
        return;
    }
    // The listener tests only for an empty code, so "code=%20" gets this far as a single space and
    // ends as a cancel.
    if (Trim(code).isEmpty()) {
        DeliverCancel();
        return;
    }
    QString idToken;
    QString errorText;
    try {
        THTTPClient client;
        client.ConnectionTimeout = 15000;
        client.ResponseTimeout = 20000;
        // redirect_uri has to equal the one sent to the authorization page, so both come from
        // RedirectUri(). FVerifier must still be the one whose challenge was sent.
        const QString body = QStringLiteral("code=") + Enc(code) + QStringLiteral("&client_id=") + Enc(Settings.ClientId)
                             + QStringLiteral("&client_secret=") + Enc(Settings.ClientSecret)
                             + QStringLiteral("&redirect_uri=") + Enc(RedirectUri())
                             + QStringLiteral("&grant_type=authorization_code&code_verifier=") + Enc(FVerifier);
        const IHTTPResponse resp = client.Post(
            Settings.TokenEndpoint, body.toUtf8(),
            {{QStringLiteral("Content-Type"), QStringLiteral("application/x-www-form-urlencoded")}});
        // The body is read whatever the status code, because a refusal also explains itself in
        // JSON. With "error":"invalid_grant" and no description, the user sees "invalid_grant"; a
        // body that does not parse leaves both texts empty and gives the general message.
        const std::unique_ptr<TJSONValue> reply = TJSONValue::ParseJSONValue(resp.Content);
        if (const TJSONObject *o = reply ? reply->AsObject() : nullptr) {
            idToken = o->GetString(QStringLiteral("id_token"));
            errorText = o->GetString(QStringLiteral("error_description"));
            if (errorText.isEmpty())
                errorText = o->GetString(QStringLiteral("error"));
        }
    } catch (const Exception &e) {
        DeliverError(QStringLiteral("Google jetonu alınamadı: ") + e.Message);
        return;
    }
    if (!Trim(idToken).isEmpty())
        DeliverGoogle(idToken);
    else
        DeliverError(errorText.isEmpty() ? QStringLiteral("Google kimlik belirteci alınamadı.") : errorText);
}

void TSocialAuthEngine::HandleSignInTimeout()
{
    // Frees the port before the callback, which may retry at once.
    StopLoopback();
    DeliverError(QStringLiteral("Google girişi zaman aşımına uğradı. Tekrar deneyin."));
}

void TSocialAuthEngine::RequestApple(TSocialAppleSuccess onSuccess, TSocialCancel onCancel, TSocialError onError)
{
    if (FBusy)
        return;
    FBusy = true;
    FAppleSuccess = std::move(onSuccess);
    FCancel = std::move(onCancel);
    FError = std::move(onError);
    // Marks the provider's answers. Nothing times this path out, so the engine stays busy until
    // the provider calls a member of the completion.
    const quint64 generation = ++FGeneration;
    IAppleSignIn *provider = AppleProvider;
    if (!provider) {
        if (!FSystemApple)
            FSystemApple = std::make_unique<UnavailableAppleSignIn>();
        provider = FSystemApple.get();
    }
    // The provider may answer on any thread: each answer goes to the main thread and counts
    // only for this sign-in.
    const auto onMain = [generation](std::function<void(TSocialAuthEngine &)> step) {
        TWorkers::PostToMain([generation, step] {
            TSocialAuthEngine &e = TSocialAuthEngine::Instance();
            // The first answer's delivery clears FBusy and FAppleSuccess, so a second answer from
            // the same provider does nothing. An answer from request 7 is also dropped while
            // request 8 runs.
            if (e.FBusy && e.FGeneration == generation && e.FAppleSuccess)
                step(e);
        });
    };
    IAppleSignIn::Completion done;
    done.Token = [onMain](const QString &token, const QString &email, const QString &given, const QString &family) {
        // Captures by value, since the references may be gone by the time the main thread runs the
        // step.
        onMain([=](TSocialAuthEngine &e) { e.DeliverApple(token, email, given, family); });
    };
    done.Failed = [onMain](int code) {
        onMain([code](TSocialAuthEngine &e) {
            if (code == IAppleSignIn::CanceledCode)
                e.DeliverCancel();
            else
                e.DeliverError(QStringLiteral("Apple ile giriş tamamlanamadı."));
        });
    };
    done.NoCredential = [onMain] {
        onMain([](TSocialAuthEngine &e) { e.DeliverError(QStringLiteral("Apple kimlik bilgisi alınamadı.")); });
    };
    done.Unavailable = [onMain] {
        onMain([](TSocialAuthEngine &e) {
            e.DeliverError(QStringLiteral("Apple ile giriş bu sistemde kullanılamıyor."));
        });
    };
    provider->Start(std::move(done));
}

// ---- the class operations ---------------------------------------------------------------------

namespace {

// Gives access to the engine with its settings filled. The defaults load once, at the first use of
// any operation, and only while AuthorizationEndpoint is empty.
TSocialAuthEngine &Engine()
{
    TSocialAuthEngine &e = TSocialAuthEngine::Instance();
    static std::once_flag settingsRead;
    std::call_once(settingsRead, [&] {
        if (e.Settings.AuthorizationEndpoint.isEmpty())
            e.Settings = TGoogleOAuthSettings::Default();
    });
    return e;
}

} // namespace

void TSocialAuth::RequestGoogle(TSocialGoogleSuccess AOnSuccess, TSocialCancel AOnCancel, TSocialError AOnError)
{
    Engine().RequestGoogle(std::move(AOnSuccess), std::move(AOnCancel), std::move(AOnError));
}

void TSocialAuth::RequestApple(TSocialAppleSuccess AOnSuccess, TSocialCancel AOnCancel, TSocialError AOnError)
{
    Engine().RequestApple(std::move(AOnSuccess), std::move(AOnCancel), std::move(AOnError));
}

void TSocialAuth::SetGoogleSettings(const TGoogleOAuthSettings &settings)
{
    // Engine() loads the defaults first and this replaces them as a whole, so they do not return
    // later. Set them between sign-ins: the token exchange reads Settings again after the
    // redirect.
    Engine().Settings = settings;
}

void TSocialAuth::SetAppleSignIn(IAppleSignIn *provider)
{
    Engine().AppleProvider = provider;
}

QString TSocialAuth::Base64Url(const QByteArray &bytes)
{
    // The bytes FB FF are "+/8=" in plain Base64 and "-_8" here, so the text can stand in a URL
    // unescaped.
    return QString::fromLatin1(bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

QString TSocialAuth::CodeChallenge(const QString &verifier)
{
    // Hashes the verifier's text, not the random bytes behind it, because the server only sees the
    // text. The 32-byte digest always gives 43 characters.
    return Base64Url(QCryptographicHash::hash(verifier.toUtf8(), QCryptographicHash::Sha256));
}
