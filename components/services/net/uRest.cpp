/*
 * Collects the parts of an HTTP request as a list of typed parameters, sends it and keeps the
 * reply as text, stream, headers and parsed JSON. Prepare turns the component's state into a
 * self-contained TPrepared, Run sends that without touching the component, and Apply stores the
 * outcome in it. Execute does the three in a row on the calling thread and raises on failure.
 * ExecuteAsync does only Run on a pool thread and brings the outcome back to the application's
 * thread, where failure shows in the status fields and the completion handler runs.
 */
#include "uRest.h"

#include "System.EventRaising.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThreadPool>
#include <QUrl>

namespace {

const QString kErrorPrefix = QStringLiteral("Error executing request: ");

// rmGET leaves the switch for the final return, so a value outside the listed cases is also sent
// as GET.
QString MethodText(TRESTRequestMethod method)
{
    switch (method) {
    case TRESTRequestMethod::rmPOST: return QStringLiteral("POST");
    case TRESTRequestMethod::rmPUT: return QStringLiteral("PUT");
    case TRESTRequestMethod::rmDELETE: return QStringLiteral("DELETE");
    case TRESTRequestMethod::rmPATCH: return QStringLiteral("PATCH");
    case TRESTRequestMethod::rmGET: break;
    }
    return QStringLiteral("GET");
}

// The reason phrase of the common statuses; the number alone for the rest.
QString StatusReason(int status)
{
    static const struct {
        int Code;
        const char *Text;
    } kReasons[] = {
        {200, "OK"},           {201, "Created"},      {202, "Accepted"},     {204, "No Content"},
        {301, "Moved Permanently"}, {302, "Found"},   {304, "Not Modified"}, {400, "Bad Request"},
        {401, "Unauthorized"}, {403, "Forbidden"},    {404, "Not Found"},    {405, "Method Not Allowed"},
        {409, "Conflict"},     {413, "Payload Too Large"}, {422, "Unprocessable Entity"},
        {429, "Too Many Requests"}, {500, "Internal Server Error"}, {502, "Bad Gateway"},
        {503, "Service Unavailable"}, {504, "Gateway Timeout"},
    };
    for (const auto &r : kReasons)
        if (r.Code == status)
            return QString::fromLatin1(r.Text);
    return QString::number(status);
}

bool HasLineBreak(const QString &text)
{
    return text.contains(QLatin1Char('\r')) || text.contains(QLatin1Char('\n'));
}

// Percent-encodes everything but letters, digits and "-._~", so "a b&c" becomes "a%20b%26c" and a
// value cannot break up the query or the path it is put into.
QByteArray Encoded(const QString &text) { return QUrl::toPercentEncoding(text); }

// Turns an Exception from the transfer into outcome.Error with Completed left false. Completed
// means only that Execute returned, whatever the HTTP status. It works on its arguments alone,
// which lets ExecuteAsync call it from a pool thread with a client of its own.
TVDRest::TOutcome Run(THTTPClient &http, const TVDRest::TPrepared &request)
{
    TVDRest::TOutcome outcome;
    http.ConnectionTimeout = request.Timeout;
    // The whole exchange waits no longer than the time-out the script set.
    http.ResponseTimeout = 1;
    http.ProxyServer = request.ProxyServer;
    http.ProxyPort = request.ProxyPort;
    http.ProxyUsername = request.ProxyUsername;
    http.ProxyPassword = request.ProxyPassword;
    http.SecureProtocols = request.SecureProtocols;
    try {
        outcome.Reply = http.Execute(request.Method, request.URL, request.HasBody ? &request.Body : nullptr,
                                     request.Headers);
        outcome.Completed = true;
    } catch (const Exception &e) {
        outcome.Error = e.Message;
        return outcome;
    }
    // An empty body is not parsed, so a reply such as 204 ends with no JSON and no JSON error.
    if (!outcome.Reply.Content.isEmpty()) {
        TJSONValue::ParseError error = TJSONValue::ParseError::None;
        outcome.Json = TJSONValue::ParseJSONValue(outcome.Reply.Content, &error);
        outcome.JsonError = TJSONValue::ParseErrorText(error);
    }
    return outcome;
}

} // namespace

TVDRest::TVDRest(TComponent *owner) : TComponent(owner)
{
    m_http.SetCustomHeader(QStringLiteral("User-Agent"), QString::fromLatin1(kUserAgent));
    m_http.CancelFlag = m_cancel.get();
    // The lists the properties hand out are members: the component's, never the script's to free.
    for (TObject *member : {static_cast<TObject *>(&m_list), static_cast<TObject *>(&m_responseHeaders), static_cast<TObject *>(&m_formData)})
        TLiveObjects::Hold(member);
}

TVDRest::~TVDRest()
{
    // Tells requests still running on pool threads to stop; they share ownership of the flag, so
    // it outlives this object for them.
    m_cancel->store(true);
    // Measured before the members below are emptied, since afterwards the size of the reply is
    // lost.
    const bool large = ReplyBytes() >= TJSONValue::LargeTextBytes;
    // The face was made over m_json, so it goes first.
    m_jsonFace.reset();
    m_json.reset();
    m_streamResponse.reset();
    m_responseBytes.clear();
    m_response.clear();
    if (large)
        TJSONValue::ReleaseFreedMemory();
}

// --- Parameters ---------------------------------------------------------------------------------

void TVDRest::Put(TParam param, bool replace)
{
    if (replace)
        std::erase_if(m_params, [&](const TParam &p) { return p.Name.compare(param.Name, Qt::CaseInsensitive) == 0; });
    m_params.push_back(std::move(param));
}

void TVDRest::Remove(const QString &name, TRESTRequestParameterKind kind)
{
    std::erase_if(m_params, [&](const TParam &p) { return p.Kind == kind && p.Name == name; });
}

// Gives the first match. The pointer leads into m_params, so it must not be kept across a call
// that adds or removes parameters.
const TVDRest::TParam *TVDRest::Find(const QString &name, TRESTRequestParameterKind kind) const
{
    for (const TParam &p : m_params)
        if (p.Kind == kind && p.Name == name)
            return &p;
    return nullptr;
}

void TVDRest::RemoveTextBody() { Remove(QString::fromLatin1(kBodyName), TRESTRequestParameterKind::pkREQUESTBODY); }

// Each call refills the one m_list, so the result of ListHeaders changes as soon as ListQuery or
// ListUrlSegment is called. Entries read "name:value".
TStrings *TVDRest::List(TRESTRequestParameterKind kind)
{
    m_list.Clear();
    for (const TParam &p : m_params)
        if (p.Kind == kind)
            m_list.Add(p.Name + QLatin1Char(':') + p.Value);
    return &m_list;
}

void TVDRest::AddHeader(const QString &key, const QString &value)
{
    // A line break would end the header line early and let the rest of the text pass as another
    // header.
    if (HasLineBreak(key) || HasLineBreak(value))
        throw ERESTException(QStringLiteral("A header name or value may not contain a line break"));
    RemoveHeader(key);
    Put({key, value, TRESTRequestParameterKind::pkHTTPHEADER, {}, {}, false});
}
void TVDRest::RemoveHeader(const QString &key) { Remove(key, TRESTRequestParameterKind::pkHTTPHEADER); }
QString TVDRest::GetHeader(const QString &key) const
{
    const TParam *p = Find(key, TRESTRequestParameterKind::pkHTTPHEADER);
    return p ? p->Value : QString();
}
TStrings *TVDRest::ListHeaders() { return List(TRESTRequestParameterKind::pkHTTPHEADER); }

void TVDRest::AddQuery(const QString &key, const QString &value)
{
    RemoveQuery(key);
    Put({key, value, TRESTRequestParameterKind::pkQUERY, {}, {}, false});
}
void TVDRest::RemoveQuery(const QString &key) { Remove(key, TRESTRequestParameterKind::pkQUERY); }
QString TVDRest::GetQuery(const QString &key) const
{
    const TParam *p = Find(key, TRESTRequestParameterKind::pkQUERY);
    return p ? p->Value : QString();
}
TStrings *TVDRest::ListQuery() { return List(TRESTRequestParameterKind::pkQUERY); }

void TVDRest::AddUrlSegment(const QString &key, const QString &value)
{
    Put({key, value, TRESTRequestParameterKind::pkURLSEGMENT, {}, {}, false});
}
void TVDRest::RemoveUrlSegment(const QString &key) { Remove(key, TRESTRequestParameterKind::pkURLSEGMENT); }
QString TVDRest::GetUrlSegment(const QString &key) const
{
    const TParam *p = Find(key, TRESTRequestParameterKind::pkURLSEGMENT);
    return p ? p->Value : QString();
}
TStrings *TVDRest::ListUrlSegment() { return List(TRESTRequestParameterKind::pkURLSEGMENT); }

void TVDRest::AddBody(const QString &body, const QString &contentType)
{
    RemoveTextBody();
    Put({QString::fromLatin1(kBodyName), body, TRESTRequestParameterKind::pkREQUESTBODY, contentType, {}, false});
}

// Reads the whole stream from its start into a copy, so the caller may free the stream afterwards,
// though its position has moved. A null stream still stores a body, an empty one.
void TVDRest::AddStreamBody(TStream *body, const QString &contentType)
{
    RemoveTextBody();
    QByteArray bytes;
    if (body) {
        bytes.resize(body->GetSize());
        body->SetPosition(0);
        // Cut to what Read really delivered, in case that is less than GetSize announced.
        bytes.resize(body->Read(bytes.data(), bytes.size()));
    }
    Put({QString::fromLatin1(kBodyName), {}, TRESTRequestParameterKind::pkREQUESTBODY, contentType, bytes, true});
}

// Form fields count as body too, so they go together with the text and stream bodies.
void TVDRest::ClearBody()
{
    std::erase_if(m_params, [](const TParam &p) {
        return p.Kind == TRESTRequestParameterKind::pkREQUESTBODY || p.Kind == TRESTRequestParameterKind::pkGETorPOST;
    });
}

void TVDRest::ClearParams() { m_params.clear(); }

// A stream body under this name reads as empty text; its bytes are not decoded.
QString TVDRest::GetBody() const
{
    const TParam *p = Find(QString::fromLatin1(kBodyName), TRESTRequestParameterKind::pkREQUESTBODY);
    return p && !p->IsStream ? p->Value : QString();
}

void TVDRest::SetBody(const QString &body) { AddBody(body, m_contentType); }

// Fills a separate list with "name=value" entries. Changing that list does not change the request
// until it is handed to SetFormDataBody.
TStrings *TVDRest::GetFormDataBody()
{
    m_formData.Clear();
    for (const TParam &p : m_params)
        if (p.Kind == TRESTRequestParameterKind::pkGETorPOST)
            m_formData.Add(p.Name + QLatin1Char('=') + p.Value);
    return &m_formData;
}

void TVDRest::SetFormDataBody(TStrings *fields)
{
    // Prepare uses form fields only when no body is stored, so a text body left here would keep
    // the fields from being sent. A null list does no more than this removal.
    RemoveTextBody();
    if (!fields)
        return;
    for (int i = 0; i < fields->Count(); ++i)
        Put({fields->Names(i), fields->ValueFromIndex(i), TRESTRequestParameterKind::pkGETorPOST, {}, {}, false});
}

// Finds the body stored by SetStreamBody and gives null when there is none. The stream is made on
// first use and refilled on later calls; the component keeps ownership.
TStream *TVDRest::GetStreamBody() const
{
    const TParam *p = Find(QString::fromLatin1(kStreamBodyName), TRESTRequestParameterKind::pkREQUESTBODY);
    if (!p)
        return nullptr;
    auto *self = const_cast<TVDRest *>(this);
    if (!self->m_streamBody)
        self->m_streamBody = MakeHeld<TMemoryStream>();
    self->m_streamBody->SetData(p->Bytes);
    return self->m_streamBody.get();
}

void TVDRest::SetStreamBody(TStream *body)
{
    RemoveTextBody();
    QByteArray bytes;
    if (body) {
        bytes.resize(body->GetSize());
        body->SetPosition(0);
        bytes.resize(body->Read(bytes.data(), bytes.size()));
    }
    // Stored without a content type, so Prepare sends a Content-Type header for it only when
    // m_clientContentType is set.
    Put({QString::fromLatin1(kStreamBodyName), {}, TRESTRequestParameterKind::pkREQUESTBODY, {}, bytes, true});
}

void TVDRest::SetMethod(int method)
{
    // The cast below would accept any number, so the range is tested first, with rmPATCH taken as
    // the highest method.
    if (method < 0 || method > int(TRESTRequestMethod::rmPATCH))
        throw ERESTException(QStringLiteral("Unknown request method %1").arg(method));
    m_method = TRESTRequestMethod(method);
}

// --- Running ------------------------------------------------------------------------------------

QString TVDRest::RequestURL() const
{
    // Each "{name}" is replaced by its encoded value: segment id with "a/b" turns "items/{id}"
    // into "items/a%2Fb". Braces in a value are encoded too, so an inserted value never forms a
    // new placeholder.
    QString resource = m_resource;
    for (const TParam &p : m_params)
        if (p.Kind == TRESTRequestParameterKind::pkURLSEGMENT)
            resource.replace(QLatin1Char('{') + p.Name + QLatin1Char('}'), QString::fromLatin1(Encoded(p.Value)));
    QString url = m_baseURL.trimmed();
    if (!resource.isEmpty()) {
        // Leaves exactly one slash at the joint: "host/api//" with "items" or "/items" gives
        // "host/api/items". Without a resource the base address keeps its trailing slashes.
        while (url.endsWith(QLatin1Char('/')))
            url.chop(1);
        url += resource.startsWith(QLatin1Char('/')) ? resource : QLatin1Char('/') + resource;
    }
    QByteArray query;
    // GET and DELETE carry form fields in the query; Prepare makes the same test and leaves them
    // out of the body, so the two must stay in step.
    const bool formInQuery = m_method == TRESTRequestMethod::rmGET || m_method == TRESTRequestMethod::rmDELETE;
    for (const TParam &p : m_params)
        if (p.Kind == TRESTRequestParameterKind::pkQUERY ||
            (formInQuery && p.Kind == TRESTRequestParameterKind::pkGETorPOST))
            query += (query.isEmpty() ? "" : "&") + Encoded(p.Name) + '=' + Encoded(p.Value);
    // A base address or resource that already holds a "?" is extended with "&", so "host/list?a=1"
    // and field b=2 give "host/list?a=1&b=2".
    if (!query.isEmpty())
        url += (url.contains(QLatin1Char('?')) ? QLatin1Char('&') : QLatin1Char('?')) + QString::fromLatin1(query);
    return url;
}

// Gathers all that Run needs into one value, so a request under way does not see later changes to
// the component. Raises on a line break in a header or content type, before anything is sent.
TVDRest::TPrepared TVDRest::Prepare() const
{
    TPrepared r;
    r.Method = MethodText(m_method);
    r.URL = RequestURL();
    r.Timeout = m_connectTimeout;
    r.SecureProtocols = m_secureProtocols;
    r.ProxyServer = m_proxyServer;
    r.ProxyPort = m_proxyPort;
    r.ProxyUsername = m_proxyUsername;
    r.ProxyPassword = m_proxyPassword;
    if (!m_accept.isEmpty())
        r.Headers.append({QStringLiteral("Accept"), m_accept});
    QByteArray form;
    QString bodyType;
    for (const TParam &p : m_params) {
        switch (p.Kind) {
        case TRESTRequestParameterKind::pkHTTPHEADER:
            if (HasLineBreak(p.Name) || HasLineBreak(p.Value))
                throw ERESTException(QStringLiteral("A header name or value may not contain a line break"));
            r.Headers.append({p.Name, p.Value});
            break;
        case TRESTRequestParameterKind::pkREQUESTBODY:
            // With several bodies stored, the last in the list wins. HasBody is kept apart from
            // the bytes so that an empty body still counts as one.
            r.Body = p.IsStream ? p.Bytes : p.Value.toUtf8();
            r.HasBody = true;
            bodyType = p.ContentType;
            break;
        case TRESTRequestParameterKind::pkGETorPOST:
            form += (form.isEmpty() ? "" : "&") + Encoded(p.Name) + '=' + Encoded(p.Value);
            break;
        default: break;
        }
    }
    const bool formInQuery = m_method == TRESTRequestMethod::rmGET || m_method == TRESTRequestMethod::rmDELETE;
    // Form fields become the body only when no explicit one exists and the method does not put
    // them in the query.
    if (!r.HasBody && !form.isEmpty() && !formInQuery) {
        r.Body = form;
        r.HasBody = true;
        bodyType = QStringLiteral("application/x-www-form-urlencoded");
    }
    // The client-wide content type overrides the one given with the body, and the form type as
    // well.
    if (r.HasBody && !m_clientContentType.isEmpty())
        bodyType = m_clientContentType;
    if (r.HasBody && !bodyType.isEmpty()) {
        if (HasLineBreak(bodyType))
            throw ERESTException(QStringLiteral("A content type may not contain a line break"));
        r.Headers.append({QStringLiteral("Content-Type"), bodyType});
    }
    return r;
}

QString TVDRest::GetResponse() const
{
    // The text is decoded on first reading and then kept, so a large reply that nobody reads as
    // text costs no second copy.
    if (!m_responseDecoded) {
        m_response = QString::fromUtf8(m_responseBytes);
        m_responseDecoded = true;
    }
    return m_response;
}

QString TVDRest::Apply(TOutcome outcome)
{
    // Both the reply about to be dropped and the new one count, and both are measured before
    // ApplyReply clears the old and moves out of the new.
    const bool large = ReplyBytes() >= TJSONValue::LargeTextBytes || outcome.Reply.Content.size() >= TJSONValue::LargeTextBytes;
    const QString jsonError = ApplyReply(outcome);
    if (large) {
        // The outcome still refers to the reply's content, so it is emptied before the freed
        // memory is given back.
        outcome = {};
        TJSONValue::ReleaseFreedMemory();
    }
    return jsonError;
}

// Replaces the previous reply and returns the JSON error, if any. A failed transfer leaves status
// 0 with the error as status text. A body that is not JSON keeps its real status, headers and text
// but no JSON. Moves the parsed tree out of the outcome.
QString TVDRest::ApplyReply(TOutcome &outcome)
{
    m_jsonFace.reset();
    m_json.reset();
    m_responseHeaders.Clear();
    m_response.clear();
    m_responseBytes.clear();
    m_responseDecoded = true;
    if (!outcome.Completed) {
        m_streamResponse.reset();
        m_statusCode = 0;
        m_statusText = outcome.Error;
        return {};
    }
    const IHTTPResponse &reply = outcome.Reply;
    m_statusCode = reply.StatusCode;
    m_statusText = StatusReason(reply.StatusCode);
    m_responseBytes = reply.Content;
    // A body that is empty needs no decoding, as m_response is already empty; otherwise
    // GetResponse has to do it.
    m_responseDecoded = m_responseBytes.isEmpty();
    for (const TNetHeader &h : reply.Headers)
        m_responseHeaders.Add(h.Name + QLatin1Char('=') + h.Value);
    if (!outcome.JsonError.isEmpty())
        return outcome.JsonError; // StreamResponse keeps what it held
    m_json = std::move(outcome.Json);
    m_streamResponse.reset();
    if (!reply.Content.isEmpty()) {
        m_streamResponse = MakeHeld<TMemoryStream>();
        m_streamResponse->SetData(reply.Content);
        m_streamResponse->SetPosition(0);
    }
    return {};
}

// One face serves all calls for the same reply, and null means the reply had no JSON. ApplyReply
// drops the face, so it must not be used after the next reply arrives.
TVdJSONFace *TVDRest::ScriptJSONResponse()
{
    if (!m_json)
        return nullptr;
    if (!m_jsonFace) {
        m_jsonFace = TVdJSONFace::OfRoot(m_json);
        TLiveObjects::Hold(m_jsonFace.get());
    }
    return m_jsonFace.get();
}

void TVDRest::Execute()
{
    // While a project is open the request waits with the event loop turning (THTTPClient's
    // main-thread wait): a handler run meanwhile that frees this client (or its form) frees it
    // only once the request has returned.
    const TRaisingEvent waiting(this);
    TPrepared request;
    try {
        request = Prepare();
    } catch (const Exception &e) {
        throw ERESTException(kErrorPrefix + e.Message);
    }
    TOutcome outcome = Run(m_http, request);
    const bool completed = outcome.Completed;
    // Copied out now because the outcome is moved into Apply. Apply runs before either throw, so
    // the status fields describe the failure by the time the script catches it.
    QString error = outcome.Error;
    const QString jsonError = Apply(std::move(outcome));
    if (!completed)
        throw ERESTException(kErrorPrefix + error);
    if (!jsonError.isEmpty())
        throw ERESTException(kErrorPrefix + jsonError);
}

void TVDRest::ExecuteAsync()
{
    TPrepared request;
    try {
        // Runs on the calling thread, so a bad header raises here at once, with nothing started
        // and m_pending unchanged.
        request = Prepare();
    } catch (const Exception &e) {
        throw ERESTException(kErrorPrefix + e.Message);
    }
    ++m_pending;
    QPointer<TVDRest> self(this);
    std::shared_ptr<std::atomic<bool>> cancel = m_cancel;
    QThreadPool::globalInstance()->start([self, cancel, request = std::move(request)] {
        // A client of its own, because m_http belongs to the component, which may be in use or
        // freed while this runs.
        THTTPClient http;
        http.SetCustomHeader(QStringLiteral("User-Agent"), QString::fromLatin1(kUserAgent));
        http.CancelFlag = cancel.get();
        TOutcome outcome = Run(http, request);
        // The flag was set by the destructor, so there is no one left to deliver to.
        if (cancel->load())
            return;
        // Posted to the application object rather than to the client, which may be gone by now;
        // self is tested only once the call runs on the application's thread. With several
        // requests running, the reply delivered last is the one that stays.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, outcome = std::move(outcome)]() mutable {
                if (!self) // the client was freed while the request ran
                    return;
                --self->m_pending;
                // A reply that is not JSON fails here as Execute fails: StatusCode 0 and the
                // error Execute raises in StatusText (Response keeps the text).
                if (const QString jsonError = self->Apply(std::move(outcome)); !jsonError.isEmpty()) {
                    self->m_statusCode = 0;
                    self->m_statusText = kErrorPrefix + jsonError;
                }
                // Comes last because the handler may free the client; nothing after it may touch
                // self. It runs for failed requests as well, so the handler has to look at the
                // status.
                self->CompletedTrigger();
            },
            Qt::QueuedConnection);
    });
}

void TVDRest::CompletedTrigger()
{
    if (m_onCompleted)
        m_onCompleted(this);
}
