#pragma once
// TVDRest: the REST client scripts use. A script sets a base URL, a resource, a method, headers,
// query and URL-segment parameters and a body, runs the request (Execute, or ExecuteAsync on a
// worker with OnCompleted back on the main thread) and reads the reply as text, JSON, bytes,
// header lines and status.
//
// Parameters live in one list keyed by name with ASCII case ignored across every kind: adding a
// name that exists in any kind replaces that entry. The get and remove methods compare names
// exactly and match the kind. Header names and values with CR or LF are refused; URL-segment and
// query values are percent-encoded into the address.
//
// A non-empty reply that is not JSON fails Execute with "Error executing request: " and the
// reader's error; Response holds the text, JSONResponse is nil and StreamResponse keeps what it
// held. ExecuteAsync always completes (a failure leaves StatusCode 0 and the error in
// StatusText; a reply that is not JSON is such a failure, with the text Execute raises, and
// leaves Response and JSONResponse as Execute does), and a completion never reaches a client
// that was freed in the meantime.
//
// Main thread only; ExecuteAsync works on a private copy of the request and reads the reply's
// JSON on its worker.

#include "System.Classes.h"
#include "System.Classes.Streams.h"
#include "System.JSON.h"
#include "System.Method.h"
#include "System.Net.HttpClient.h"
#include "System.SysUtils.h"
#include "Vd.FrameworkJSON.h"

#include <QByteArray>
#include <QString>

#include <atomic>
#include <memory>
#include <vector>

// The request methods, in the order of their script constants.
enum class TRESTRequestMethod : int { rmPOST = 0, rmPUT = 1, rmGET = 2, rmDELETE = 3, rmPATCH = 4 };

// The parameter kinds, in the order of their script constants.
enum class TRESTRequestParameterKind : int {
    pkCookie = 0,
    pkGETorPOST = 1,
    pkURLSEGMENT = 2,
    pkHTTPHEADER = 3,
    pkREQUESTBODY = 4,
    pkFILE = 5,
    pkQUERY = 6
};

VD_DECLARE_EXCEPTION(ERESTException, Exception)

class TVDRest : public TComponent {
    Q_OBJECT
    Q_PROPERTY(QString BaseURL READ GetBaseURL WRITE SetBaseURL)
    Q_PROPERTY(int Method READ GetMethod WRITE SetMethod)
    Q_PROPERTY(QString Accept READ GetAccept WRITE SetAccept)
    Q_PROPERTY(QString Response READ GetResponse)
    Q_PROPERTY(TVdJSONFace *JSONResponse READ ScriptJSONResponse)
    Q_PROPERTY(TMemoryStream *StreamResponse READ GetStreamResponse)
    Q_PROPERTY(int StatusCode READ GetStatusCode)
    Q_PROPERTY(QString StatusText READ GetStatusText)
    Q_PROPERTY(QString Body READ GetBody WRITE SetBody)
    Q_PROPERTY(TStrings *FormDataBody READ GetFormDataBody WRITE SetFormDataBody)
    Q_PROPERTY(TStream *StreamBody READ GetStreamBody WRITE SetStreamBody)
    Q_PROPERTY(QString ContentType READ GetContentType WRITE SetContentType)
    Q_PROPERTY(int SecureProtocols READ GetSecureProtocols WRITE SetSecureProtocols)
    Q_PROPERTY(int ConnectTimeout READ GetConnectTimeout WRITE SetConnectTimeout)
    Q_PROPERTY(QString ProxyPassword READ GetProxyPassword WRITE SetProxyPassword)
    Q_PROPERTY(int ProxyPort READ GetProxyPort WRITE SetProxyPort)
    Q_PROPERTY(QString ProxyServer READ GetProxyServer WRITE SetProxyServer)
    Q_PROPERTY(QString ProxyUsername READ GetProxyUsername WRITE SetProxyUsername)
    Q_PROPERTY(QString Resource READ GetResource WRITE SetResource)
    Q_PROPERTY(TStrings *ResponseHeaders READ GetResponseHeaders)
    Q_PROPERTY(TNotifyEvent OnCompleted READ GetOnCompleted WRITE SetOnCompleted)

public:
    static constexpr const char *kUserAgent = "Vandrel TvdRest/1.0";
    static constexpr const char *kBodyName = "vdBody";
    static constexpr const char *kStreamBodyName = "vdStreamBody";

    Q_INVOKABLE explicit TVDRest(TComponent *owner = nullptr);
    ~TVDRest() override;
    QString ClassName() const override { return QStringLiteral("TVDRest"); }

    // --- Parameters -------------------------------------------------------------------------
    void AddHeader(const QString &key, const QString &value);
    Q_INVOKABLE void RemoveHeader(const QString &key);
    Q_INVOKABLE QString GetHeader(const QString &key) const;
    Q_INVOKABLE TStrings *ListHeaders();
    void AddQuery(const QString &key, const QString &value);
    Q_INVOKABLE void RemoveQuery(const QString &key);
    Q_INVOKABLE QString GetQuery(const QString &key) const;
    Q_INVOKABLE TStrings *ListQuery();
    Q_INVOKABLE void AddUrlSegment(const QString &key, const QString &value);
    Q_INVOKABLE void RemoveUrlSegment(const QString &key);
    Q_INVOKABLE QString GetUrlSegment(const QString &key) const;
    Q_INVOKABLE TStrings *ListUrlSegment();
    void AddBody(const QString &body, const QString &contentType);
    Q_INVOKABLE void AddStreamBody(TStream *body, const QString &contentType);
    Q_INVOKABLE void ClearBody();
    Q_INVOKABLE void ClearParams();

    // --- Running ----------------------------------------------------------------------------
    // Raises ERESTException "Error executing request: ..." when the exchange does not complete.
    void Execute();
    // Runs the request on a worker; OnCompleted follows on the main thread, success or failure.
    void ExecuteAsync();
    Q_INVOKABLE void CompletedTrigger();
    // Requests started by ExecuteAsync whose completion has not run yet.
    int PendingAsync() const { return m_pending; }

    // --- Properties -------------------------------------------------------------------------
    QString GetBaseURL() const { return m_baseURL; }
    void SetBaseURL(const QString &url) { m_baseURL = url; }
    int GetMethod() const { return int(m_method); }
    void SetMethod(int method);
    QString GetAccept() const { return m_accept; }
    void SetAccept(const QString &accept) { m_accept = accept; }
    QString GetResponse() const;
    // Nil when the reply was empty or not JSON; valid until the next execution.
    TJSONValue *JSONResponse() const { return m_json.get(); }
    // The same for scripts: a TJSONValue (TJSONObject, TJSONArray) face of it that the client
    // keeps; freed at the next execution.
    TVdJSONFace *ScriptJSONResponse();
    TMemoryStream *GetStreamResponse() const { return m_streamResponse.get(); }
    int GetStatusCode() const { return m_statusCode; }
    QString GetStatusText() const { return m_statusText; }
    QString GetBody() const;
    void SetBody(const QString &body);
    // A list the component owns, refilled on every read.
    TStrings *GetFormDataBody();
    void SetFormDataBody(TStrings *fields);
    TStream *GetStreamBody() const;
    void SetStreamBody(TStream *body);
    QString GetContentType() const { return m_contentType; }
    // Also the content type of every request body from now on, whatever the body's own.
    void SetContentType(const QString &contentType)
    {
        m_contentType = contentType;
        m_clientContentType = contentType;
    }
    // A set of THTTPSecureProtocol (bit n: version n); empty: the library's defaults.
    Q_INVOKABLE int GetSecureProtocols() const { return m_secureProtocols; }
    Q_INVOKABLE void SetSecureProtocols(int protocols) { m_secureProtocols = protocols; }
    Q_INVOKABLE int GetConnectTimeout() const { return m_connectTimeout; }
    Q_INVOKABLE void SetConnectTimeout(int ms) { m_connectTimeout = ms; }
    Q_INVOKABLE QString GetProxyPassword() const { return m_proxyPassword; }
    Q_INVOKABLE void SetProxyPassword(const QString &v) { m_proxyPassword = v; }
    Q_INVOKABLE int GetProxyPort() const { return m_proxyPort; }
    Q_INVOKABLE void SetProxyPort(int v) { m_proxyPort = v; }
    Q_INVOKABLE QString GetProxyServer() const { return m_proxyServer; }
    Q_INVOKABLE void SetProxyServer(const QString &v) { m_proxyServer = v; }
    Q_INVOKABLE QString GetProxyUsername() const { return m_proxyUsername; }
    Q_INVOKABLE void SetProxyUsername(const QString &v) { m_proxyUsername = v; }
    Q_INVOKABLE QString GetResource() const { return m_resource; }
    Q_INVOKABLE void SetResource(const QString &resource) { m_resource = resource; }
    Q_INVOKABLE TStrings *GetResponseHeaders() { return &m_responseHeaders; }
    TNotifyEvent GetOnCompleted() const { return m_onCompleted; }
    void SetOnCompleted(TNotifyEvent e) { m_onCompleted = e; }

    // The address the request goes to: base URL, resource with its segments filled, query.
    QString RequestURL() const;

    // One request, as a worker needs it: address, method, headers and body.
    struct TPrepared {
        QString Method;
        QString URL;
        TNetHeaders Headers;
        QByteArray Body;
        bool HasBody = false;
        int Timeout = 0;
        int SecureProtocols = 0;
        QString ProxyServer; // the client's proxy settings (none when empty)
        int ProxyPort = 0;
        QString ProxyUsername, ProxyPassword;
    };
    struct TOutcome {
        bool Completed = false;
        QString Error;
        IHTTPResponse Reply;
        std::shared_ptr<TJSONValue> Json; // the reply read as JSON (nil when empty)
        QString JsonError;                // why a non-empty reply is not JSON
    };

private:
    struct TParam {
        QString Name;
        QString Value;
        TRESTRequestParameterKind Kind;
        QString ContentType;
        QByteArray Bytes; // a stream body's copy
        bool IsStream = false;
    };

    void Put(TParam param, bool replace = true);
    void Remove(const QString &name, TRESTRequestParameterKind kind);
    void RemoveTextBody();
    const TParam *Find(const QString &name, TRESTRequestParameterKind kind) const;
    TStrings *List(TRESTRequestParameterKind kind);
    TPrepared Prepare() const;
    // Takes the outcome into the properties; the JSON error of a reply that is not JSON. What
    // a large reply, this one or the one before, leaves free goes back to the system.
    QString Apply(TOutcome outcome);
    QString ApplyReply(TOutcome &outcome);
    // The last reply's size, in bytes of its text.
    qint64 ReplyBytes() const { return std::max<qint64>(m_responseBytes.size(), 2 * m_response.size()); }

    QString m_baseURL, m_resource, m_accept, m_contentType = QStringLiteral("application/json");
    QString m_clientContentType; // set by writing ContentType
    TRESTRequestMethod m_method = TRESTRequestMethod::rmGET;
    int m_secureProtocols = 0, m_connectTimeout = 30000, m_proxyPort = 0;
    QString m_proxyServer, m_proxyUsername, m_proxyPassword;
    std::vector<TParam> m_params;

    // The reply's text is decoded when Response is first read: a script that reads only the
    // JSON or the bytes never holds it twice.
    QByteArray m_responseBytes;
    mutable QString m_response;
    mutable bool m_responseDecoded = true;
    QString m_statusText;
    int m_statusCode = 0;
    std::shared_ptr<TJSONValue> m_json;
    std::unique_ptr<TVdJSONFace> m_jsonFace;
    std::unique_ptr<TMemoryStream> m_streamResponse;
    std::unique_ptr<TMemoryStream> m_streamBody; // what StreamBody reads hand out
    TStringList m_list, m_responseHeaders, m_formData;
    TNotifyEvent m_onCompleted;
    int m_pending = 0;

    THTTPClient m_http;
    // Set when the client goes: a worker still running stops its transfer.
    std::shared_ptr<std::atomic<bool>> m_cancel = std::make_shared<std::atomic<bool>>(false);
};
