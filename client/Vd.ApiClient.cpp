#include "Vd.ApiClient.h"

#include "System.DateUtils.h"
#include "System.Net.HttpClient.h"
#include "Vd.ApiReply.h"
#include "Vd.AppConfig.h"
#include "Vd.AppSession.h"
#include "Vd.Workers.h"

#include <QCoreApplication>
#include <QDebug>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <list>
#include <mutex>
#include <vector>

namespace {

// TApiActivityMute scopes alive now (main thread).
int g_activityMutes = 0;

const QString kSessionCheckPath = QStringLiteral("Auth/SessionKontrol");

const char *const kPublicPaths[] = {
    "Auth/Login",         "Auth/MemberRegister", "Auth/ValMemResendActCode", "Auth/ValMemActCode",
    "Auth/RecoverPassword", "Auth/ChangePassword", "Auth/GoogleLogin",       "Auth/AppleLogin",
};

// A session confirmation answered with a status that says nothing about the session (a server
// error, a missing route): the request fails with that reply, and the member stays signed in.
struct SessionCheckUnanswered {
    QString Body;
    int Status;
};

enum class Verb { Post, Get, Delete };

struct ApiRequest {
    Verb Method = Verb::Get;
    QString Endpoint;
    QByteArray Body;
    // The session when the request was made: the token it carries (empty: none) and the
    // session's generation. A sign-out or another sign-in after the call changes neither.
    QString Token;
    quint64 Generation = 0;
    bool Confirm = false;      // confirm the session before sending
    bool Quiet = false;
    bool Muted = false; // started under a TApiActivityMute: no busy signal
    // Set by CancelMutedRequests (a muted request) or the application's closing: the transfer
    // stops and the request fails. The pooled client's transfer watches it.
    std::shared_ptr<std::atomic<bool>> Cancel = std::make_shared<std::atomic<bool>>(false);
    TApiSuccess OnSuccess;
    TApiError OnError;
    bool CarriesToken() const { return !Token.isEmpty(); }
};

struct Outcome {
    bool Ok = false;
    std::unique_ptr<TJSONValue> Value;
    QString Message;
    int Status = 0;
    QString SentToken; // the token the platform judged (sent or confirmed); empty when none
};

Outcome Failed(const QString &message, int status)
{
    Outcome o;
    o.Message = message;
    o.Status = status;
    return o;
}

// One session confirmation on the wire; the requests that need the same token confirmed wait
// for it and share its answer.
struct Confirmation {
    QString Token;
    bool Done = false;
    bool Abandoned = false; // its request was cancelled: no answer the others may share
    std::exception_ptr Error;
    QString NewToken;
};

// The client's process-wide state: the pool, the trust record, the busy handler and the count
// of running workers.
struct ApiState {
    std::mutex PoolLock;
    std::condition_variable PoolPulse;
    std::vector<std::unique_ptr<THTTPClient>> Pool;

    // Held for moments only, never across a request.
    std::mutex TrustLock;
    std::condition_variable TrustPulse; // a confirmation ended
    QString TrustedToken;
    qint64 TrustedAtMs = 0; // 0: never
    std::shared_ptr<struct Confirmation> InFlight; // at most one confirmation on the wire
    // The last refresh: a request made with the old token goes out with the new one.
    QString RefreshedFrom;
    QString RefreshedTo;

    std::mutex ActivityLock;
    TApiActivity OnApiActivity;

    // The requests on their workers now, by their cancel flags and whether they are muted.
    std::mutex LiveLock;
    std::list<std::pair<std::shared_ptr<std::atomic<bool>>, bool>> Live;

    // Cancels the live requests (the muted ones only, or all) and wakes their waits.
    void CancelLive(bool mutedOnly)
    {
        {
            std::lock_guard lock(LiveLock);
            for (const auto &[flag, muted] : Live)
                if (muted || !mutedOnly)
                    flag->store(true);
        }
        { std::lock_guard lock(PoolLock); }
        PoolPulse.notify_all();
        { std::lock_guard lock(TrustLock); }
        TrustPulse.notify_all();
    }

    ApiState()
    {
        TWorkers::AddClosingHandler([this] { CancelLive(false); });
        for (int i = 0; i < TApiClient::PoolSize; ++i) {
            auto client = std::make_unique<THTTPClient>();
            client->ConnectionTimeout = TApiClient::ConnectionTimeoutMs;
            client->ResponseTimeout = TApiClient::ResponseTimeoutMs;
            client->MaxResponseBytes = TApiClient::MaxReplyBytes;
            client->CancelFlag = &TWorkers::Closing();
            Pool.push_back(std::move(client));
        }
    }
};

ApiState &State()
{
    static ApiState state;
    return state;
}

qint64 NowMs()
{
    return Clock().CurrentDateTime().toMSecsSinceEpoch();
}

TApiActivity Activity()
{
    ApiState &s = State();
    std::lock_guard lock(s.ActivityLock);
    return s.OnApiActivity;
}

// Exceptions never cross the event loop: a callback that raises is reported and the request's
// remaining steps (the busy False) still run.
template <typename F>
void Guarded(F &&f)
{
    try {
        f();
    } catch (const Exception &e) {
        qCritical("Unhandled exception in a platform request callback: %s: %s", e.ClassName(),
                  qUtf8Printable(e.Message));
    } catch (const std::exception &e) {
        qCritical("Unhandled exception in a platform request callback: %s", e.what());
    } catch (...) {
        qCritical("Unhandled exception in a platform request callback");
    }
}

// ---- pool -------------------------------------------------------------------------------------

THTTPClient *AcquireClient(const std::atomic<bool> &cancel)
{
    ApiState &s = State();
    std::unique_lock lock(s.PoolLock);
    // Woken by a pulse when a client comes back (or a cancel); looks again at least every
    // second anyway.
    while (s.Pool.empty() && !TWorkers::Closing() && !cancel)
        s.PoolPulse.wait_for(lock, std::chrono::milliseconds(1000));
    if (TWorkers::Closing() || cancel)
        throw Exception(QStringLiteral("The request was cancelled"));
    THTTPClient *client = s.Pool.back().release();
    s.Pool.pop_back();
    return client;
}

void ReleaseClient(THTTPClient *client)
{
    ApiState &s = State();
    {
        std::lock_guard lock(s.PoolLock);
        s.Pool.emplace_back(client);
    }
    s.PoolPulse.notify_one();
}

// ---- session confirmation ---------------------------------------------------------------------

TNetHeaders AuthHeaders(const QString &token)
{
    if (token.isEmpty())
        return {};
    return {{QStringLiteral("Authorization"), QStringLiteral("Bearer ") + token}};
}

QString ReadNewToken(const TJSONObject &o)
{
    for (const char *name : {"newJwtToken", "NewJwtToken"}) {
        const QString token = Trim(o.GetString(QString::fromLatin1(name)));
        if (!token.isEmpty())
            return token;
    }
    return {};
}

// Asks the platform about token; the refreshed token it handed out, or empty. Stores nothing.
QString ValidateSession(THTTPClient &client, const QString &token)
{
    const IHTTPResponse resp = client.Get(TApiClient::BuildUrl(kSessionCheckPath), AuthHeaders(token));
    if (resp.StatusCode == 401 || resp.StatusCode == 403)
        throw ESessionValidation(QStringLiteral("Oturum doğrulanamadı."));
    if (resp.StatusCode < 200 || resp.StatusCode > 299)
        throw SessionCheckUnanswered{resp.ContentAsString(), resp.StatusCode};

    bool status = false;
    QString message = QStringLiteral("Oturum geçersiz.");
    QString newToken;
    const std::unique_ptr<TJSONValue> value = TJSONValue::ParseJSONValue(resp.Content);
    if (const TJSONObject *root = value ? value->AsObject() : nullptr) {
        const TJSONValue *st = root->GetValue(QStringLiteral("status"));
        status = st && st->AsBoolean(false);
        message = root->GetString(QStringLiteral("message"));
        if (const TJSONArray *data = root->GetValue(QStringLiteral("data")) ? root->GetValue(QStringLiteral("data"))->AsArray() : nullptr)
            if (data->Count() > 0 && data->Items(0)->IsObject())
                newToken = ReadNewToken(*data->Items(0)->AsObject());
        if (newToken.isEmpty())
            newToken = ReadNewToken(*root);
    }
    if (!newToken.isEmpty()) {
        // A token we could neither send nor store (a line break, a NUL, megabytes) is a failed
        // check, not a session.
        if (!TAppSession::IsTokenText(newToken))
            throw ESessionValidation(QStringLiteral("Oturum doğrulanamadı."));
        return newToken;
    }
    if (!status)
        throw ESessionValidation(TApiReply::ShownText(message.isEmpty() ? QStringLiteral("Oturum geçersiz.") : message));
    return {};
}

bool TrustedNow(const ApiState &s, const QString &token)
{
    const qint64 elapsedMs = NowMs() - s.TrustedAtMs;
    const bool lapsed = elapsedMs < 0 || elapsedMs / 1000 >= TApiClient::TrustWindowSeconds;
    return token == s.TrustedToken && s.TrustedAtMs != 0 && !lapsed;
}

// The token a request made with token goes out with: the refreshed one when a confirmation
// replaced it meanwhile.
QString CurrentFor(const QString &token)
{
    ApiState &s = State();
    std::lock_guard lock(s.TrustLock);
    return !token.isEmpty() && token == s.RefreshedFrom ? s.RefreshedTo : token;
}

// Waits, without holding the lock, until the confirmation has ended (or the application closes,
// or the waiting request is cancelled).
void WaitFor(std::unique_lock<std::mutex> &lock, const std::shared_ptr<Confirmation> &c, const std::atomic<bool> &cancel)
{
    ApiState &s = State();
    while (!c->Done && !TWorkers::Closing() && !cancel)
        s.TrustPulse.wait_for(lock, std::chrono::milliseconds(1000));
    if (!c->Done)
        throw Exception(QStringLiteral("The request was cancelled"));
}

// Makes sure the platform has confirmed token (of the session generation) within the trust
// window; the token to send, a refreshed one when the confirmation handed one out. The refresh
// is stored only while that session is still the current one. No lock is held while the
// confirmation is on the wire: the main thread's sign-in and sign-out never wait for it.
QString EnsureSessionTrusted(THTTPClient &client, const QString &token, quint64 generation,
                             const std::atomic<bool> &cancel)
{
    ApiState &s = State();
    std::unique_lock lock(s.TrustLock);
    while (true) {
        if (TrustedNow(s, token))
            return token;
        const std::shared_ptr<Confirmation> running = s.InFlight;
        if (!running)
            break;
        WaitFor(lock, running, cancel);
        // That was our question: its answer is ours, unless its request was cancelled (a
        // closed project's), which answered nothing; then this request asks itself.
        if (running->Token == token && !running->Abandoned) {
            if (running->Error)
                std::rethrow_exception(running->Error);
            return running->NewToken.isEmpty() ? token : running->NewToken;
        }
    }
    const auto mine = std::make_shared<Confirmation>();
    mine->Token = token;
    s.InFlight = mine;
    lock.unlock();

    QString newToken;
    std::exception_ptr error;
    bool stored = true;
    try {
        newToken = ValidateSession(client, token);
        if (!newToken.isEmpty())
            stored = TAppSession::RefreshToken(generation, newToken); // false: the session has changed
    } catch (...) {
        error = std::current_exception();
    }

    lock.lock();
    mine->Done = true;
    mine->Abandoned = error && cancel.load();
    mine->Error = error;
    mine->NewToken = newToken;
    s.InFlight.reset();
    if (!error && stored && generation == TAppSession::Generation()) {
        s.TrustedToken = newToken.isEmpty() ? token : newToken;
        s.TrustedAtMs = NowMs();
        if (!newToken.isEmpty()) {
            s.RefreshedFrom = token;
            s.RefreshedTo = newToken;
        }
    }
    s.TrustPulse.notify_all();
    lock.unlock();
    if (error)
        std::rethrow_exception(error);
    // A refresh for a session that has ended since is not stored, but this request, made for
    // that session, still goes out with it.
    return newToken.isEmpty() ? token : newToken;
}

void ResetTrust()
{
    ApiState &s = State();
    std::lock_guard lock(s.TrustLock);
    s.TrustedAtMs = 0;
    s.TrustedToken.clear();
}

// ---- one request ------------------------------------------------------------------------------

IHTTPResponse Send(THTTPClient &client, const ApiRequest &r, QString &sentToken)
{
    // The token of the call, not of this moment: a sign-out right after the call does not
    // strip it. Only a refresh of that very token replaces it.
    sentToken = CurrentFor(r.Token);
    if (r.Confirm)
        sentToken = EnsureSessionTrusted(client, sentToken, r.Generation, *r.Cancel); // a refusal names sentToken
    TNetHeaders headers = AuthHeaders(sentToken);
    const QString url = TApiClient::BuildUrl(r.Endpoint);
    switch (r.Method) {
    case Verb::Post:
        headers.prepend({QStringLiteral("Content-Type"), QStringLiteral("application/json")});
        return client.Post(url, r.Body, headers);
    case Verb::Get:
        return client.Get(url, headers);
    case Verb::Delete:
        return client.Delete(url, headers);
    }
    return {};
}

Outcome Perform(THTTPClient &client, const ApiRequest &r)
{
    Outcome o;
    QString sentToken;
    try {
        const IHTTPResponse resp = Send(client, r, sentToken);
        o.Status = resp.StatusCode;
        if (resp.StatusCode >= 200 && resp.StatusCode <= 299) {
            o.Ok = true;
            if (!resp.Content.trimmed().isEmpty())
                o.Value = TApiReply::ReadBody(resp.Content);
        } else {
            o.Message = resp.ContentAsString();
        }
    } catch (const ESessionValidation &e) {
        o = Failed(e.Message, 401);
    } catch (const SessionCheckUnanswered &e) {
        o = Failed(e.Body, e.Status);
    } catch (const ENetHTTPResponseTooLarge &e) {
        qWarning("Platform request %s: %s", qUtf8Printable(r.Endpoint), qUtf8Printable(e.Message));
        o = Failed(TApiClient::ReplyTooLargeText(), 0);
    } catch (...) {
        o = Failed(TApiClient::ConnectFailedText(), 0);
    }
    o.SentToken = sentToken;
    return o;
}

void Complete(const ApiRequest &r, Outcome &o)
{
    if (o.Ok) {
        if (r.OnSuccess)
            Guarded([&] { r.OnSuccess(o.Value.get()); });
        o.Value.reset();
    } else {
        // Only a refusal of the token held now ends the session: a 401 for a token that a
        // sign-in or a refresh has replaced meanwhile says nothing about the new one.
        if (!r.Quiet && r.CarriesToken() && o.Status == 401 && !o.SentToken.isEmpty()
            && o.SentToken == TAppSession::Token()) {
            ResetTrust();
            if (TAppSession::MarkExpiredOnce())
                if (const auto expired = TAppSession::OnSessionExpired())
                    Guarded(expired);
        }
        if (r.OnError)
            Guarded([&] { r.OnError(o.Message, o.Status); });
    }
    if (!r.Quiet && !r.Muted)
        if (const TApiActivity busy = Activity())
            Guarded([&] { busy(false); });
}

// Hands the completion to the main thread without waiting for it.
void QueueCompletion(std::shared_ptr<ApiRequest> r, std::shared_ptr<Outcome> o)
{
    TWorkers::PostToMain([r, o] { Complete(*r, *o); });
}

void WorkerBody(const std::shared_ptr<ApiRequest> &r)
{
    ApiState &s = State();
    std::list<std::pair<std::shared_ptr<std::atomic<bool>>, bool>>::iterator live;
    {
        std::lock_guard lock(s.LiveLock);
        live = s.Live.insert(s.Live.end(), {r->Cancel, r->Muted});
    }
    if (TWorkers::Closing()) // raised before this request was listed
        r->Cancel->store(true);
    auto o = std::make_shared<Outcome>();
    THTTPClient *client = nullptr;
    try {
        client = AcquireClient(*r->Cancel);
        client->CancelFlag = r->Cancel.get();
        *o = Perform(*client, *r);
    } catch (...) {
        *o = Failed(TApiClient::ConnectFailedText(), 0);
    }
    {
        std::lock_guard lock(s.LiveLock);
        s.Live.erase(live);
    }
    QueueCompletion(r, o);
    if (client) {
        client->CancelFlag = &TWorkers::Closing();
        ReleaseClient(client);
    }
}

void RunRequest(ApiRequest request)
{
    State(); // the pool exists before the first worker asks for it
    auto r = std::make_shared<ApiRequest>(std::move(request));
    r->Muted = g_activityMutes > 0;
    if (!r->Quiet && !r->Muted)
        if (const TApiActivity busy = Activity())
            Guarded([&] { busy(true); });
    if (!TWorkers::Run([r] { WorkerBody(r); }))
        QueueCompletion(r, std::make_shared<Outcome>(Failed(TApiClient::ConnectFailedText(), 0)));
}

ApiRequest MakeRequest(Verb method, const QString &endpoint, TApiSuccess onSuccess, TApiError onError)
{
    ApiRequest r;
    r.Method = method;
    r.Endpoint = endpoint;
    const TSessionSnapshot session = TAppSession::Snapshot();
    r.Token = session.Token;
    r.Generation = session.Generation;
    r.OnSuccess = std::move(onSuccess);
    r.OnError = std::move(onError);
    return r;
}

} // namespace

QString TApiClient::ConnectFailedText()
{
    return QStringLiteral("Sunucuya bağlanılamadı. Bağlantınızı kontrol edin.");
}

QString TApiClient::ReplyTooLargeText()
{
    return QStringLiteral("Sunucunun yanıtı çok büyük; istek tamamlanamadı.");
}

QString TApiClient::BuildUrl(const QString &path)
{
    QString base = TAppConfig::ApiBaseUrl();
    if (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    return path.startsWith(QLatin1Char('/')) ? base + path : base + QLatin1Char('/') + path;
}

bool TApiClient::IsPublicPath(const QString &path)
{
    for (const char *p : kPublicPaths)
        if (SameText(path, QLatin1String(p)))
            return true;
    return false;
}

void TApiClient::PostJson(const QString &endpoint, std::unique_ptr<TJSONObject> body, TApiSuccess onSuccess,
                          TApiError onError)
{
    const QString text = body ? body->ToJSON() : QString();
    body.reset();
    PostJsonText(endpoint, text, std::move(onSuccess), std::move(onError));
}

void TApiClient::PostJsonText(const QString &endpoint, const QString &bodyText, TApiSuccess onSuccess,
                              TApiError onError)
{
    ApiRequest r = MakeRequest(Verb::Post, endpoint, std::move(onSuccess), std::move(onError));
    r.Body = bodyText.toUtf8();
    if (IsPublicPath(endpoint))
        r.Token.clear();
    r.Confirm = r.CarriesToken() && !SameText(endpoint, kSessionCheckPath);
    RunRequest(std::move(r));
}

void TApiClient::PostJsonQuiet(const QString &endpoint, const QString &bodyText, TApiSuccess onSuccess,
                               TApiError onError)
{
    ApiRequest r = MakeRequest(Verb::Post, endpoint, std::move(onSuccess), std::move(onError));
    r.Body = bodyText.toUtf8();
    r.Quiet = true;
    RunRequest(std::move(r));
}

void TApiClient::GetJson(const QString &endpoint, TApiSuccess onSuccess, TApiError onError)
{
    ApiRequest r = MakeRequest(Verb::Get, endpoint, std::move(onSuccess), std::move(onError));
    r.Confirm = r.CarriesToken() && !SameText(endpoint, kSessionCheckPath);
    RunRequest(std::move(r));
}

void TApiClient::DeleteJson(const QString &endpoint, TApiSuccess onSuccess, TApiError onError)
{
    ApiRequest r = MakeRequest(Verb::Delete, endpoint, std::move(onSuccess), std::move(onError));
    r.Confirm = r.CarriesToken();
    RunRequest(std::move(r));
}

void TApiClient::TrustCurrentToken()
{
    ApiState &s = State();
    std::lock_guard lock(s.TrustLock);
    s.TrustedToken = TAppSession::Token();
    s.TrustedAtMs = s.TrustedToken.isEmpty() ? 0 : NowMs();
}

TApiActivityMute::TApiActivityMute()
{
    ++g_activityMutes;
}

TApiActivityMute::~TApiActivityMute()
{
    --g_activityMutes;
}

void TApiClient::SetOnApiActivity(TApiActivity handler)
{
    ApiState &s = State();
    std::lock_guard lock(s.ActivityLock);
    s.OnApiActivity = std::move(handler);
}

void TApiClient::CancelMutedRequests()
{
    State().CancelLive(true);
}

int TApiClient::PendingRequests()
{
    return TWorkers::Pending();
}
