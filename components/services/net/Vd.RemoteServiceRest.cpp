/*
 * Sends JSON requests to the gateway and reduces each reply to a return value plus a message in
 * m_lastResult. Each public call goes through ExecuteRequest and has the reply body read by
 * ParseEnvelope; Query and ExecProc reach them by way of AuthorizedPost and PostForData, which
 * need an earlier successful Connect. The private helpers let exceptions through, and the callers
 * above them turn these into m_lastResult. AccessToken and m_connected are the session state that
 * Connect and RefreshSession write.
 */
#include "Vd.RemoteServiceRest.h"

#include "System.SysUtils.h"


namespace {

const QString kJsonType = QStringLiteral("application/json; charset=utf-8");

QString Http(int status) { return QStringLiteral("(HTTP %1)").arg(status); }

QByteArray Compact(const TJSONObject &object) { return object.ToString().toUtf8(); }

} // namespace

TvdRemoteRestService::TvdRemoteRestService()
{
    m_http.ConnectionTimeout = kConnectTimeoutMs;
    m_http.ResponseTimeout = kResponseTimeoutMs;
}

QString TvdRemoteRestService::NormalizedBaseUrl() const
{
    QString url = BaseUrl.trimmed();
    while (url.endsWith(QLatin1Char('/')))
        url.chop(1);
    if (!url.isEmpty() && !url.toLower().contains(QStringLiteral("://")))
        url = QStringLiteral("http://") + url; // gateways sit on the customer's own network, mostly without TLS
    static const QString kSuffix = QStringLiteral("/api/remote/v2");
    // The slashes are already gone here, so the suffix matches whether or not the address was
    // given with one at its end. The comparison ignores case.
    if (url.toLower().endsWith(kSuffix))
        url.chop(kSuffix.size());
    return url;
}

TvdRemoteRestService::TReply TvdRemoteRestService::ExecuteRequest(const QString &method, const QString &path,
                                                                  const QByteArray &body, bool authorised)
{
    TNetHeaders headers{{QStringLiteral("Content-Type"), kJsonType}};
    // A blank token sends no Authorization header at all. A line break in the token would end the
    // header line early, so it raises before anything is sent.
    if (authorised && !AccessToken.trimmed().isEmpty()) {
        if (AccessToken.contains(QLatin1Char('\r')) || AccessToken.contains(QLatin1Char('\n')))
            throw Exception(QStringLiteral("The access token holds a line break."));
        headers.append({QStringLiteral("Authorization"), QStringLiteral("Bearer ") + AccessToken});
    }
    // A GET never carries a body, and an empty one is passed as null, as in the session request.
    const bool sendBody = method != QLatin1String("GET") && !body.isEmpty();
    const IHTTPResponse reply = m_http.Execute(method, NormalizedBaseUrl() + QLatin1Char('/') + path,
                                               sendBody ? &body : nullptr, headers);
    return {reply.StatusCode, reply.Content};
}

// Valid says only that the body was a JSON object; Status is the gateway's own success flag, false
// when missing. Data points into the tree that Root owns, so it may be used only while the
// envelope lives.
TvdRemoteRestService::TEnvelope TvdRemoteRestService::ParseEnvelope(const QByteArray &body)
{
    TEnvelope e;
    e.Root = TJSONValue::ParseJSONValue(body);
    const TJSONObject *object = e.Root ? e.Root->AsObject() : nullptr;
    if (!object)
        return e;
    e.Valid = true;
    const TJSONValue *status = object->GetValue(QStringLiteral("status"));
    e.Status = status && status->AsBoolean(false);
    e.Message = ReadTextMember(object, QStringLiteral("message"));
    e.Data = object->GetValue(QStringLiteral("data"));
    return e;
}

// Reads scalar members only: a missing member, null, an object or an array gives an empty string,
// so callers need only one emptiness test.
QString TvdRemoteRestService::ReadTextMember(const TJSONValue *object, const QString &name)
{
    const TJSONObject *o = object ? object->AsObject() : nullptr;
    const TJSONValue *v = o ? o->GetValue(name) : nullptr;
    if (!v || v->IsNull() || v->IsObject() || v->IsArray())
        return {};
    return v->Value();
}

// A JSON string comes back as its bare value, without quotes; other values come back as JSON text.
// Null and missing data give an empty string, the same as a failed call, so the caller has to look
// at LastResult to tell them apart.
QString TvdRemoteRestService::DataToText(const TJSONValue *data)
{
    if (!data || data->IsNull())
        return {};
    if (data->IsString())
        return data->Value();
    return data->ToString();
}

bool TvdRemoteRestService::Connect()
{
    // The old session is dropped before the attempt, so a failed Connect leaves neither a token
    // nor the connected state behind.
    m_connected = false;
    AccessToken.clear();
    try {
        TJSONObject request;
        request.AddPair(QStringLiteral("serviceName"), ServiceName);
        request.AddPair(QStringLiteral("clientSecret"), ClientSecret);
        const TReply reply = ExecuteRequest(QStringLiteral("POST"), QString::fromLatin1(kPrefix) + "connect",
                                            Compact(request), false);
        const TEnvelope e = ParseEnvelope(reply.Body);
        if (!e.Valid) {
            m_lastResult = QStringLiteral("Connect: invalid response ") + Http(reply.Status) + QStringLiteral(": ") +
                           QString::fromUtf8(reply.Body);
            return false;
        }
        const QString token = e.Data && e.Data->IsObject() ? ReadTextMember(e.Data, QStringLiteral("accessToken")) : QString();
        // Success needs both the status flag and a token that is not blank; a true status alone
        // leaves the client unconnected.
        if (e.Status && !token.trimmed().isEmpty()) {
            AccessToken = token;
            m_connected = true;
            m_lastResult = e.Message.isEmpty() ? QStringLiteral("Connected.") : e.Message;
            return true;
        }
        m_lastResult = e.Message.isEmpty() ? QStringLiteral("Connect failed ") + Http(reply.Status) + QLatin1Char('.')
                                           : e.Message;
        return false;
    } catch (const Exception &ex) {
        m_lastResult = QStringLiteral("Connect: ") + ex.Message;
        return false;
    }
}

bool TvdRemoteRestService::RefreshSession()
{
    if (AccessToken.trimmed().isEmpty()) {
        m_lastResult = QStringLiteral("RefreshSession: call Connect first.");
        return false;
    }
    try {
        const TReply reply = ExecuteRequest(QStringLiteral("POST"), QString::fromLatin1(kPrefix) + "session", {}, true);
        const TEnvelope e = ParseEnvelope(reply.Body);
        QString token = e.Data && e.Data->IsObject() ? ReadTextMember(e.Data, QStringLiteral("accessToken")) : QString();
        // The token is accepted from "data" or, failing that, from the top level of the reply.
        // Unlike Connect, a token here is enough without looking at the status flag.
        if (token.isEmpty() && e.Valid)
            token = ReadTextMember(e.Root.get(), QStringLiteral("accessToken"));
        if (!token.trimmed().isEmpty()) {
            AccessToken = token;
            m_connected = true;
            m_lastResult = e.Message.isEmpty() ? QStringLiteral("Session refreshed.") : e.Message;
            return true;
        }
        // A reply with a true status but no new token still returns false, yet keeps the client
        // connected with the token it has.
        m_connected = e.Valid && e.Status;
        m_lastResult = e.Message.isEmpty()
                           ? QStringLiteral("Session refresh failed ") + Http(reply.Status) + QLatin1Char('.')
                           : e.Message;
        return false;
    } catch (const Exception &ex) {
        m_lastResult = QStringLiteral("RefreshSession: ") + ex.Message;
        return false;
    }
}

// Hands the HTTP status out before the body is parsed, so AuthorizedPost sees a 401 even when the
// reply is not JSON. Exceptions pass through to the caller.
QString TvdRemoteRestService::PostForData(const QString &path, const QByteArray &body, int *status)
{
    const TReply reply = ExecuteRequest(QStringLiteral("POST"), path, body, true);
    *status = reply.Status;
    const TEnvelope e = ParseEnvelope(reply.Body);
    if (!e.Valid) {
        m_lastResult = QStringLiteral("Request invalid response ") + Http(reply.Status) + QStringLiteral(": ") +
                       QString::fromUtf8(reply.Body);
        return {};
    }
    m_lastResult = e.Message;
    if (e.Status)
        return DataToText(e.Data);
    if (e.Message.isEmpty())
        m_lastResult = QStringLiteral("Request failed ") + Http(reply.Status) + QLatin1Char('.');
    return {};
}

QString TvdRemoteRestService::AuthorizedPost(const QString &path, const QByteArray &body)
{
    if (!m_connected) {
        m_lastResult = QStringLiteral("Call Connect first.");
        return {};
    }
    try {
        int status = 0;
        QString result = PostForData(path, body, &status);
        if (status != 401)
            return result;
        // The message of the 401 reply is cleared so that what remains comes from the refresh, the
        // reconnect or the second post. Connect is tried only when RefreshSession returns false.
        // The second post's result is returned whatever its status, which keeps the retry to one.
        m_lastResult.clear();
        if (RefreshSession() || Connect())
            return PostForData(path, body, &status);
        if (m_lastResult.isEmpty())
            m_lastResult = QStringLiteral("Unauthorized (401).");
        return {};
    } catch (const Exception &ex) {
        m_lastResult = ex.Message;
        return {};
    }
}

QString TvdRemoteRestService::Query(const QString &sql)
{
    TJSONObject request;
    request.AddPair(QStringLiteral("sql"), sql);
    return AuthorizedPost(QString::fromLatin1(kPrefix) + "query", Compact(request));
}

QString TvdRemoteRestService::ExecProc(const QString &name, const QString &data)
{
    TJSONObject request;
    request.AddPair(QStringLiteral("name"), name);
    request.AddPair(QStringLiteral("data"), data);
    return AuthorizedPost(QString::fromLatin1(kPrefix) + "proc", Compact(request));
}

// Needs no session and leaves the connected state alone. The raw body is returned even when it is
// not a valid envelope; the judgement on it goes to m_lastResult.
QString TvdRemoteRestService::Health()
{
    try {
        const TReply reply = ExecuteRequest(QStringLiteral("GET"), QString::fromLatin1(kPrefix) + "health", {}, false);
        const TEnvelope e = ParseEnvelope(reply.Body);
        if (e.Valid)
            m_lastResult = !e.Message.isEmpty() ? e.Message : e.Status ? QStringLiteral("OK") : QStringLiteral("Health failed.");
        else
            m_lastResult = QStringLiteral("Health: invalid response ") + Http(reply.Status) + QLatin1Char('.');
        return QString::fromUtf8(reply.Body);
    } catch (const Exception &ex) {
        m_lastResult = QStringLiteral("Health: ") + ex.Message;
        return {};
    }
}
