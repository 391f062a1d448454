/*
 * Gives scripts components that wait for network answers: HTTP requests, a web view, a remote REST
 * service, a chat endpoint and a web service. Failures mostly come back as text, in the result or
 * in a member kept for it, so a caller has to look at strings as well as catch exceptions. The
 * remote service reads its settings from a project parameter, copies them into its REST client at
 * Connect and mirrors that client's state after each request. The web service can also be called
 * deferred, which queues the work to the main thread rather than running it in parallel.
 */
#include "Vd.NetworkComponents.h"

#include "System.EventRaising.h"
#include "Vd.VandrelRttiBridge.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QPointer>
#include <QStringDecoder>
#include <QThreadPool>
#include <QUrl>

#include <functional>

// --- TVdHttp ------------------------------------------------------------------------------------

TVdHttp::TVdHttp(TComponent *owner) : TComponent(owner)
{
    // GetRequest and PostRequest share this client, so both run under these limits; a response may
    // take twice as long as a connection.
    m_http.ConnectionTimeout = 30000;
    m_http.ResponseTimeout = 60000;
}

namespace {

// The text of a reply's body. A body that is not UTF-8 is not turned into replacement
// characters: it is an error, and for a reply of JSON (by its type, or its first character)
// the JSON reader's own, as every other path that reads JSON answers such a body.
QString BodyText(const IHTTPResponse &reply)
{
    // Stateless makes a sequence cut off at the end of the body count as an error instead of being
    // held for a next call. ConvertInitialBom keeps a leading byte order mark in the text.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
    // Decoding happens on conversion to QString, so the result must be stored as one before
    // hasError is asked.
    QString text = decoder.decode(reply.Content);
    if (!decoder.hasError())
        return text;
    // An empty body never gets this far, since it decodes without error. Trimming lets a JSON body
    // that begins with blanks still be recognised by its first character.
    const QByteArray start = reply.Content.trimmed().left(1);
    const bool json = start == "{" || start == "["
                      || reply.HeaderValue(QStringLiteral("Content-Type")).contains(QLatin1String("json"), Qt::CaseInsensitive);
    return QStringLiteral("Error: ") + (json ? TJSONValue::ParseErrorText(TJSONValue::ParseError::Syntax)
                                             : QStringLiteral("The reply is not valid UTF-8 text"));
}

// The body of a successful reply; a reply of another status is an error, as the request itself
// failing is: "Error: " and the status line (or the reason).
QString BodyOrError(const std::function<IHTTPResponse()> &request)
{
    // The request is passed in as a function so that it runs inside this try, and a connection
    // failure becomes text like a bad status does. A 204 returns its body, a 404 without a status
    // line gives "Error: HTTP 404", and a redirect status that reaches this point is an error too.
    try {
        const IHTTPResponse reply = request();
        if (reply.StatusCode >= 200 && reply.StatusCode < 300)
            return BodyText(reply);
        return QStringLiteral("Error: ") +
               (reply.StatusLine.isEmpty() ? QStringLiteral("HTTP %1").arg(reply.StatusCode) : reply.StatusLine);
    } catch (const Exception &e) {
        return QStringLiteral("Error: ") + e.Message;
    }
}

} // namespace

QString TVdHttp::GetRequest(const QString &url)
{
    const TRaisingEvent waiting(this); // a handler run while the request waits frees it only afterwards
    return BodyOrError([&] { return m_http.Get(url); });
}

QString TVdHttp::PostRequest(const QString &url, const TStrings *params)
{
    const TRaisingEvent waiting(this); // a handler run while the request waits frees it only afterwards
    QByteArray form;
    for (int i = 0; params && i < params->Count(); ++i) {
        // Each entry adds at least its "=", so a non-empty form means another entry came before.
        // The pair "a b" and "x&y" becomes "a%20b=x%26y"; without the encoding the "&" would split
        // the value in two. Null params post an empty body.
        if (!form.isEmpty())
            form += '&';
        form += QUrl::toPercentEncoding(params->Names(i)) + '=' + QUrl::toPercentEncoding(params->ValueFromIndex(i));
    }
    return BodyOrError([&] {
        return m_http.Post(url, form,
                           {{QStringLiteral("Content-Type"), QStringLiteral("application/x-www-form-urlencoded")}});
    });
}

// --- TVdWebBrowser ------------------------------------------------------------------------------

TVdWebBrowser::TVdWebBrowser(TComponent *owner) : TWebBrowser(owner)
{
    SetHitTest(true);
    SetEnabled(true);
    // The timer belongs to this component and starts disabled, so nothing runs until a page has
    // finished loading.
    m_fixTimer = new TTimer(this);
    m_fixTimer->SetEnabled(false);
    m_fixTimer->SetInterval(kFixDelayMs);
    m_fixTimer->SetOnTimer(TNotifyEvent::Bind<&TVdWebBrowser::FixTimerTick>(this));
    SetOnDidFinishLoad(TNotifyEvent::Bind<&TVdWebBrowser::FinishedLoading>(this));
}

void TVdWebBrowser::FinishedLoading(TObject *)
{
    // Switching off and on restarts the delay, so several loads finishing close together lead to
    // one fix after the last of them.
    m_fixTimer->SetEnabled(false);
    m_fixTimer->SetEnabled(true);
}

void TVdWebBrowser::FixTimerTick(TObject *)
{
    // Stopping first makes the repeating timer fire once per load. The check keeps a tick that
    // arrives during destruction from running a script in the view.
    m_fixTimer->SetEnabled(false);
    if (!IsDestroying())
        ApplyLegacyNavigationFix();
}

void TVdWebBrowser::ApplyLegacyNavigationFix()
{
    // Links that ask for a new window are made to open in this view. Only links present at this
    // moment are changed; ones the page adds later keep their target until the next load. The
    // enclosing function keeps the variables out of the page's globals.
    EvaluateJavaScript(QStringLiteral("(function(){var a=document.querySelectorAll('a[target=\"_blank\"]');"
                                      "for(var i=0;i<a.length;i++){a[i].target='_self';}return true;})();"));
}

QString TVdWebBrowser::NavigationTarget(const QString &text)
{
    QString url = text.trimmed();
    if (url.isEmpty())
        return {};
    if (url.startsWith(QLatin1Char('[')) && url.indexOf(QStringLiteral("]("), 1) > 0 && url.endsWith(QLatin1Char(')'))) {
        const qsizetype at = url.indexOf(QStringLiteral("]("), 1);
        url = url.mid(at + 2, url.size() - at - 3);
    }
    if (!url.contains(QStringLiteral("://")))
        url = QStringLiteral("https://") + url;
    return url;
}

void TVdWebBrowser::NavigateText(const QString &text)
{
    const QString url = NavigationTarget(text);
    // Blank text leaves the current page in place.
    if (url.isEmpty())
        return;
    SetURL(url);
    Navigate();
}

// --- TvdRemoteService ---------------------------------------------------------------------------

namespace {

// The first element of a non-empty array when it is an object, or the value itself when it is
// one; nullptr otherwise.
const TJSONObject *FirstObject(const TJSONValue *value)
{
    if (!value)
        return nullptr;
    // Only the first element counts: an array that starts with another type gives nullptr even if
    // an object follows. The result points into the given value and must not outlive it.
    if (const TJSONArray *array = value->AsArray())
        return array->Count() > 0 ? array->Items(0)->AsObject() : nullptr;
    return value->AsObject();
}

// The present flag separates a missing member from a blank one: a null, object or array member
// reads as empty text but still counts as present. The object itself must not be null.
QString MemberText(const TJSONObject *object, const char *name, bool *present = nullptr)
{
    const TJSONValue *v = object->GetValue(QString::fromLatin1(name));
    if (present)
        *present = v != nullptr;
    return v && !v->IsNull() && !v->IsObject() && !v->IsArray() ? v->Value() : QString();
}

} // namespace

TvdRemoteService::TvdRemoteService(TComponent *owner) : TComponent(owner) {}

QString TvdRemoteService::CleanServiceAddress(const QString &address)
{
    static const QString kEndings[] = {QStringLiteral("/soap/ivdremoteservice"), QStringLiteral("/vdrmsrvc.dll"),
                                       QStringLiteral("/api/remote/v2")};
    QString a = address.trimmed();
    // Passes repeat until one changes nothing, so stacked endings all come off:
    // "host/vdrmsrvc.dll/soap/ivdremoteservice/" becomes "host/vdrmsrvc.dll", then "host", and the
    // third pass returns it. Each pass that goes on has shortened the text, so the loop ends.
    for (;;) {
        const QString before = a;
        while (a.endsWith(QLatin1Char('/')))
            a.chop(1);
        // Endings are matched in lower case but cut from the original, so the remaining address
        // keeps its capitals.
        const QString lower = a.toLower();
        for (const QString &ending : kEndings)
            if (lower.endsWith(ending)) {
                a.chop(ending.size());
                break;
            }
        if (a == before)
            return a;
    }
}

// Called after each REST request, because any of them may change the session or its token. An
// empty last result leaves the earlier text in m_result.
void TvdRemoteService::SyncFromRest()
{
    m_connected = m_rest.Connected();
    RemoteServiceActiveToken = m_rest.AccessToken;
    if (!m_rest.LastResult().isEmpty())
        m_result = m_rest.LastResult();
}

void TvdRemoteService::ReadPanel(const QString &serviceName)
{
    // The hook is called without a test here; Connect makes sure it is set before calling this
    // method.
    const TVdRemoteParamResult param =
        TVandrelRttiBridge::FetchProjectParamHook(QString::fromLatin1(kParamModule), serviceName);
    if (!param.ErrorMessage.isEmpty())
        throw Exception(param.ErrorMessage);
    if (!param.Found) {
        m_result = QStringLiteral("TvdRemoteService: \"") + serviceName +
                   QStringLiteral("\" adinda panelde kayitli bir uzak servis bulunamadi.");
        // The empty EAbort tells Connect that m_result already holds the explanation, while any
        // other exception brings its own text.
        throw EAbort(QString());
    }
    const QString text = param.ValueText.trimmed();
    // The panel may store bare members, which are wrapped to parse: "UseCryption":"1" becomes
    // [{"UseCryption":"1"}]. Text that already starts as an array or object is taken as it is, and
    // blank text stays blank.
    RemoteServiceParams = text.isEmpty() || text.startsWith(QLatin1Char('[')) || text.startsWith(QLatin1Char('{'))
                              ? text
                              : QStringLiteral("[{") + param.ValueText + QStringLiteral("}]");
    RemoteServiceAddr = param.ValueStr;
    RemoteServiceIsRegistered = param.ValueInteger == 1;
    RemoteServiceRegisterDate = param.ValueDate;
    // Cleared before parsing, so a token from an earlier panel does not survive a panel that no
    // longer holds one.
    RemoteServiceSingleToken.clear();

    const std::unique_ptr<TJSONValue> panel = TJSONValue::ParseJSONValue(RemoteServiceParams);
    const TJSONObject *o = FirstObject(panel.get());
    // Unusable JSON is no error at this point: the address from the parameter row stands, and
    // Connect decides whether address and secret are enough.
    if (!o)
        return;
    bool present = false;
    RemoteServiceSingleToken = MemberText(o, "SingleToken");
    // An absent flag leaves the property as it was. A present one switches it on only when its
    // text is exactly "1"; any other text switches it off.
    const QString cryption = MemberText(o, "UseCryption", &present);
    if (present)
        RemoteServiceUseCryption = cryption == QLatin1String("1");
    const QString zip = MemberText(o, "UseZipCompress", &present);
    if (present)
        RemoteServiceUseZipCompress = zip == QLatin1String("1");
    const QString address = MemberText(o, "ServiceAddress");
    // A ServiceAddress in the JSON takes precedence over the address of the parameter row, unless
    // it is blank.
    if (!address.trimmed().isEmpty())
        RemoteServiceAddr = address;
    QString secret = MemberText(o, "ClientSecret", &present);
    // The second spelling is tried only when the first is absent, so a blank "ClientSecret" does
    // not fall back to it. A blank outcome keeps the ClientSecret set before.
    if (!present)
        secret = MemberText(o, "clientSecret");
    if (!secret.trimmed().isEmpty())
        ClientSecret = secret;
}

bool TvdRemoteService::Connect()
{
    const TRaisingEvent waiting(this); // a handler run while the request waits frees it only afterwards
    // Dropped first, so each early return below leaves the component not connected.
    m_connected = false;
    const QString serviceName = RemoteServiceName.trimmed().isEmpty() ? GetName() : RemoteServiceName.trimmed();
    if (!TVandrelRttiBridge::FetchProjectParamHook) {
        m_result = QStringLiteral("TvdRemoteService: proje parametre servisine erisim yok (OnFetchProjectParam bagli "
                                  "degil - bu ortamda musteri paneli verisine ulasilamaz).");
        return false;
    }
    try {
        ReadPanel(serviceName);
    } catch (const EAbort &) {
        return false; // the text is set
    } catch (const Exception &e) {
        m_result = QStringLiteral("TvdRemoteService.Connect: parametre okuma hatasi: ") + e.Message;
        return false;
    }
    // The single token stands in only when neither the panel nor an earlier setting gave a secret,
    // which is known only after ReadPanel.
    if (ClientSecret.trimmed().isEmpty())
        ClientSecret = RemoteServiceSingleToken;
    RemoteServiceAddr = CleanServiceAddress(RemoteServiceAddr);
    // The component's own name is stored only once the panel has been read, so an attempt that
    // fails earlier leaves the property blank.
    if (RemoteServiceName.trimmed().isEmpty())
        RemoteServiceName = serviceName;
    if (RemoteServiceAddr.trimmed().isEmpty()) {
        m_result = QStringLiteral("TvdRemoteService: ServiceAddress / Value_Str bos.");
        return false;
    }
    if (ClientSecret.trimmed().isEmpty()) {
        m_result = QStringLiteral("TvdRemoteService: ClientSecret (veya SingleToken) panel JSON'unda yok.");
        return false;
    }
    // The REST client works on these copies, so a later change to the component's address, name or
    // secret reaches it at the next Connect.
    m_rest.BaseUrl = RemoteServiceAddr;
    m_rest.ServiceName = RemoteServiceName;
    m_rest.ClientSecret = ClientSecret;
    const bool ok = m_rest.Connect();
    // Runs on failure as well, so that the REST client's explanation reaches m_result.
    SyncFromRest();
    return ok;
}

bool TvdRemoteService::RefreshSession()
{
    const TRaisingEvent waiting(this); // a handler run while the request waits frees it only afterwards
    const bool ok = m_rest.RefreshSession();
    SyncFromRest();
    return ok;
}

QString TvdRemoteService::Query(const QString &sql)
{
    const TRaisingEvent waiting(this); // a handler run while the request waits frees it only afterwards
    // No connection check is made here, unlike in RemoteExec; the call goes straight to the REST
    // client and its state is copied back before returning.
    const QString result = m_rest.Query(sql);
    SyncFromRest();
    return result;
}

QString TvdRemoteService::ExecProc(const QString &name, const QString &data)
{
    const TRaisingEvent waiting(this); // a handler run while the request waits frees it only afterwards
    const QString result = m_rest.ExecProc(name, data);
    SyncFromRest();
    return result;
}

QString TvdRemoteService::Health()
{
    const TRaisingEvent waiting(this); // a handler run while the request waits frees it only afterwards
    const QString result = m_rest.Health();
    SyncFromRest();
    return result;
}

QString TvdRemoteService::RemoteExec(const QString &command, const QString &data)
{
    // m_connected follows the REST client after each request, so a session found lost by one call
    // stops the next one here.
    if (!m_connected) {
        m_result = QStringLiteral("TvdRemoteService.RemoteExec: once Connect cagirin.");
        return {};
    }
    // A command is a JSON object (or an array holding one) with a "commandtype" string member.
    const QString text = command.trimmed();
    // This points into the parsed tree, so that tree is declared outside the block below and lives
    // until the method returns.
    const TJSONObject *object = nullptr;
    std::unique_ptr<TJSONValue> parsed;
    // The plain text test spares ordinary SQL the JSON parser. Bare members are accepted too:
    // "commandtype":"GET","command":"select 1" gets its braces added before parsing.
    if (text.toLower().contains(QStringLiteral("\"commandtype\""))) {
        parsed = TJSONValue::ParseJSONValue(text.startsWith(QLatin1Char('{')) || text.startsWith(QLatin1Char('['))
                                                ? text
                                                : QLatin1Char('{') + text + QLatin1Char('}'));
        object = FirstObject(parsed.get());
    }
    const TJSONValue *type = object ? object->GetValue(QStringLiteral("commandtype")) : nullptr;
    // Anything that is not a well-formed command is sent as a query, using the caller's text
    // untouched rather than the trimmed copy.
    if (!type || !type->IsString())
        return Query(command);
    const QString kind = type->Value();
    const QString what = MemberText(object, "command");
    if (kind.compare(QLatin1String("COMPILE"), Qt::CaseInsensitive) == 0) {
        m_result = QStringLiteral("TvdRemoteService.RemoteExec: COMPILE REST kapisinda desteklenmiyor.");
        return {};
    }
    // The data argument is used only by PROC: with commandtype "proc" and command "P1" this runs
    // ExecProc("P1", data). GET sends its command text as a query and ignores the data.
    if (kind.compare(QLatin1String("PROC"), Qt::CaseInsensitive) == 0)
        return ExecProc(what, data);
    if (kind.compare(QLatin1String("GET"), Qt::CaseInsensitive) == 0)
        return Query(what);
    m_result = QStringLiteral("TvdRemoteService.RemoteExec: bilinmeyen commandtype \"") + kind + QStringLiteral("\".");
    return {};
}

// --- TvdOpenAIEngine ----------------------------------------------------------------------------

namespace {

// One setting shared by all engines in the process, created on first use.
QString &ChatEndpointSetting()
{
    static QString origin = QStringLiteral("https://api.openai.com");
    return origin;
}

} // namespace

TvdOpenAIEngine::TvdOpenAIEngine(TComponent *owner) : TComponent(owner) {}

QString TvdOpenAIEngine::ChatEndpoint() { return ChatEndpointSetting(); }
// The origin is given without a path, since SendAIMessage appends "/v1/chat/completions" directly
// to it; a trailing slash would be doubled.
void TvdOpenAIEngine::SetChatEndpoint(const QString &origin) { ChatEndpointSetting() = origin; }

QString TvdOpenAIEngine::SendAIMessage(const QString &text)
{
    const TRaisingEvent waiting(this); // a handler run while the request waits frees it only afterwards
    // Cleared at the start so that, after an empty result, a non-empty m_lastError belongs to this
    // call.
    m_lastError.clear();
    const QString key = m_token.trimmed();
    if (key.isEmpty()) {
        m_lastError = QStringLiteral("SetToken ile bir OpenAI API anahtari verilmeden SendAIMessage cagrilamaz.");
        return {};
    }
    // The key goes into a header line, where a line break would end the header early. Trimming has
    // already removed breaks at the ends, so this finds those inside the key.
    if (key.contains(QLatin1Char('\r')) || key.contains(QLatin1Char('\n'))) {
        m_lastError = QStringLiteral("Istek hatasi: the API key holds a line break.");
        return {};
    }
    TJSONObject request;
    request.AddPair(QStringLiteral("model"), m_model);
    request.AddPair(QStringLiteral("temperature"), double(m_temperature));
    // Only this one user message is sent, so the model sees nothing of earlier calls.
    auto message = std::make_unique<TJSONObject>();
    message->AddPair(QStringLiteral("role"), QStringLiteral("user"));
    message->AddPair(QStringLiteral("content"), text);
    auto messages = std::make_unique<TJSONArray>();
    messages->Add(std::move(message));
    request.AddPair(QStringLiteral("messages"), std::move(messages));

    IHTTPResponse reply;
    try {
        THTTPClient http;
        reply = http.Post(ChatEndpoint() + QStringLiteral("/v1/chat/completions"), request.ToJSON().toUtf8(),
                          {{QStringLiteral("Content-Type"), QStringLiteral("application/json")},
                           {QStringLiteral("Authorization"), QStringLiteral("Bearer ") + key}});
    } catch (const Exception &e) {
        m_lastError = QStringLiteral("Istek hatasi: ") + e.Message;
        return {};
    }
    const std::unique_ptr<TJSONValue> root = TJSONValue::ParseJSONValue(reply.Content);
    // The HTTP status is not consulted: the parsed body alone decides how the reply is treated.
    if (!root) {
        m_lastError = QStringLiteral("OpenAI yaniti ayristirilamadi.");
        return {};
    }
    // The text of the first choice's message. A reply without choices (an error reply of the
    // service, whatever its HTTP status) is reported with the reply; a choice of another shape
    // raises.
    const TJSONObject *object = root->AsObject();
    if (!object)
        throw Exception(QStringLiteral("The chat reply is not a JSON object"));
    QString result;
    const TJSONValue *choices = object->GetValue(QStringLiteral("choices"));
    const TJSONArray *list = choices ? choices->AsArray() : nullptr;
    // A missing, non-array or empty "choices" leads to the branch that reports the whole reply in
    // m_lastError.
    if (list && list->Count() > 0) {
        const TJSONObject *first = list->Items(0)->AsObject();
        if (!first)
            throw Exception(QStringLiteral("The chat reply's first choice is not a JSON object"));
        const TJSONValue *msg = first->GetValue(QStringLiteral("message"));
        const TJSONObject *msgObject = msg ? msg->AsObject() : nullptr;
        const TJSONValue *content = msgObject ? msgObject->GetValue(QStringLiteral("content")) : nullptr;
        if (!content || !content->IsString())
            throw Exception(QStringLiteral("The chat reply's message holds no content text"));
        result = content->Value();
    } else {
        m_lastError = QStringLiteral("OpenAI hatasi: ") + reply.ContentAsString();
    }
    // Set to an empty text too when the reply had no choices, while the early returns and the
    // exceptions above leave the previous message in place.
    NewMessageContent = result;
    return result;
}

// --- TvdMarvexServices --------------------------------------------------------------------------

TvdMarvexServices::TvdMarvexServices(TComponent *owner) : TComponent(owner)
{
    TLiveObjects::Hold(&m_log); // the log ReturnStringList hands out is a member
}
TvdMarvexServices::~TvdMarvexServices() = default;

QString TvdMarvexServices::ServiceAddress() { return NutrelServiceAddress(); }
QString TvdMarvexServices::ServiceNamespace() { return NutrelServiceNamespace(); }
// Static, so the address and namespace are not settings of a single component.
void TvdMarvexServices::SetService(const QString &address, const QString &namespaceUri)
{
    SetNutrelService(address, namespaceUri);
}

// Gives nullptr until the first DoOperation has created the service. The component keeps
// ownership, so the caller must not delete the result.
KorvaneWebServiceSoap *TvdMarvexServices::GetKorvaneService() const { return KorvaneService.get(); }

QString TvdMarvexServices::DoOperation(const QString &params)
{
    const TRaisingEvent waiting(this); // a handler run while the request waits frees it only afterwards
    if (!KorvaneService) {
        KorvaneService = GetKorvaneWebServiceSoap(false);
        TLiveObjects::Hold(KorvaneService.get());
    }
    // The brackets are added here, so callers pass the elements alone: {"a":1} goes out as
    // [{"a":1}], and two objects separated by a comma form an array of two.
    m_result = KorvaneService->DoOperation(QLatin1Char('[') + params + QLatin1Char(']'));
    return m_result;
}

void TvdMarvexServices::RunLogged(const QString &params, const QString &onCompleted, const QString &onError)
{
    const auto stamp = [] { return QDateTime::currentDateTime().toString(QStringLiteral("dd.MM.yyyy hh:mm:ss")); };
    // The completion routine runs inside the try, so an exception from it is logged as a failure
    // and also starts the error routine, although the operation itself succeeded. The last handler
    // catches what is neither kind of exception, as this method is called from the event loop,
    // which exceptions must not reach.
    try {
        m_result = DoOperation(params);
        m_log.Add(stamp() + QLatin1Char(':') + m_result);
        if (!onCompleted.isEmpty() && TVandrelRttiBridge::CallRoutineHook)
            TVandrelRttiBridge::CallRoutineHook(onCompleted);
    } catch (const Exception &e) {
        LogFailure(e.Message, onError);
    } catch (const std::exception &e) {
        LogFailure(QString::fromLocal8Bit(e.what()), onError);
    } catch (...) {
        LogFailure(QStringLiteral("Unknown error"), onError);
    }
}

void TvdMarvexServices::LogFailure(const QString &message, const QString &onError)
{
    // Taken once, so both log lines carry the same time.
    const QString at = QDateTime::currentDateTime().toString(QStringLiteral("dd.MM.yyyy hh:mm:ss"));
    // When the operation itself failed, m_result still holds the answer of an earlier call; when
    // the completion routine raised, it holds the answer just received.
    m_log.Add(QStringLiteral("ERROR Response:") + at + QLatin1Char(':') + m_result);
    m_log.Add(at + QLatin1Char(':') + message);
    // The error routine is the end of the line: what it raises is not raised further.
    try {
        if (!onError.isEmpty() && TVandrelRttiBridge::CallRoutineHook)
            TVandrelRttiBridge::CallRoutineHook(onError);
    } catch (...) {
    }
}

void TvdMarvexServices::DoOperationThread(const QString &params, const QString &onCompleted, const QString &onError)
{
    // The task only hands the call to the main thread; a component freed before then is skipped.
    QPointer<TvdMarvexServices> self(this);
    // The strings are captured by value because the caller's references may be gone when the task
    // runs. The request is still made on the main thread, which waits for it there.
    QThreadPool::globalInstance()->start([self, params, onCompleted, onError] {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, params, onCompleted, onError] {
                // Tested on the main thread just before use, not in the pool task, where the
                // component could still be freed after the test.
                if (self)
                    self->RunLogged(params, onCompleted, onError);
            },
            Qt::QueuedConnection);
    });
}
