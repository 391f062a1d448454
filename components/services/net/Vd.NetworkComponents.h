#pragma once
// Two small network components scripts place on their forms:
// - TVdHttp: plain GET and form POST; a failure comes back as an "Error: ..." text, never raised.
//   A body that is not valid UTF-8 is such a failure ("The text is not valid JSON" for JSON).
// - TvdRemoteService: a customer's remote-service gateway for scripts. It reads the gateway's
//   address and credentials from the project's parameters at every Connect, drives its own
//   TvdRemoteRestService, mirrors its state and reports in Turkish through RemoteResult.
// - TvdMarvexServices: the one "DoOperation" call of the maker's SOAP service, synchronous (errors
//   raised) or handed to the main thread from a task (a time-stamped log, then the script's
//   completion or error routine). The service's address and namespace are settings.
// - TvdOpenAIEngine: one user message to a chat-completions service, the reply's text back.
//   No key, a transport failure, a reply that is not JSON and a reply without choices land in
//   LastError (the HTTP status is not looked at: an error reply has no choices); a reply whose
//   choice is malformed (JSON but not an object, a choice that is not an object, a message
//   without a content text) raises. The key never reaches LastError. The service's address is
//   a setting (ChatEndpoint). API, ChatMemo, MemoQuery, LastRequest and ParentForm are only
//   stored; an object stored there that is freed reads back nil.
// - TVdWebBrowser: the web browser with a fix for pages whose links would open a new window:
//   100 ms after the last page finished loading, every link with target "_blank" is switched to
//   "_self", so it opens in the same view. A script that binds its own finished-loading
//   handler takes the place of the component's and so ends the fix.
//
// Main thread only.

#include "FMX.Memo.h"
#include "FMX.Types.h"
#include "FMX.WebBrowser.h"
#include "System.Classes.h"
#include "System.Net.HttpClient.h"
#include "Vd.NutrelTR.h"
#include "Vd.RemoteServiceRest.h"

#include <QPointer>
#include <QString>

#include <memory>

class TVdHttp : public TComponent {
    Q_OBJECT
    Q_PROPERTY(int VdTagInt READ GetVdTagInt WRITE SetVdTagInt)
    Q_PROPERTY(QString VdTagStr READ GetVdTagStr WRITE SetVdTagStr)
    Q_PROPERTY(int ConnectTimeout READ GetConnectTimeout WRITE SetConnectTimeout)
    Q_PROPERTY(int ReadTimeout READ GetReadTimeout WRITE SetReadTimeout)

public:
    Q_INVOKABLE explicit TVdHttp(TComponent *owner = nullptr);
    QString ClassName() const override { return QStringLiteral("TVdHttp"); }

    // The body of the reply, or "Error: " and the reason.
    QString GetRequest(const QString &url);
    // Posts the name=value entries of params as a form.
    QString PostRequest(const QString &url, const TStrings *params);

    int GetVdTagInt() const { return m_tagInt; }
    void SetVdTagInt(int v) { m_tagInt = v; }
    QString GetVdTagStr() const { return m_tagStr; }
    void SetVdTagStr(const QString &v) { m_tagStr = v; }
    int GetConnectTimeout() const { return m_http.ConnectionTimeout; }
    void SetConnectTimeout(int ms) { m_http.ConnectionTimeout = ms; }
    int GetReadTimeout() const { return m_http.ResponseTimeout; }
    void SetReadTimeout(int ms) { m_http.ResponseTimeout = ms; }

private:
    int m_tagInt = 0;
    QString m_tagStr;
    THTTPClient m_http;
};

class TvdRemoteService : public TComponent {
    Q_OBJECT
    Q_PROPERTY(QString RemoteServiceName MEMBER RemoteServiceName)
    Q_PROPERTY(QString RemoteServiceAddr MEMBER RemoteServiceAddr)
    Q_PROPERTY(bool RemoteConnected READ RemoteConnected)
    Q_PROPERTY(QString RemoteResult READ RemoteResult)
    Q_PROPERTY(QString RemoteServiceParams MEMBER RemoteServiceParams)
    Q_PROPERTY(bool RemoteServiceIsRegistered MEMBER RemoteServiceIsRegistered)
    Q_PROPERTY(QString RemoteServiceRegisterDate MEMBER RemoteServiceRegisterDate)
    Q_PROPERTY(QString RemoteServiceSingleToken MEMBER RemoteServiceSingleToken)
    Q_PROPERTY(QString RemoteServiceActiveToken MEMBER RemoteServiceActiveToken)
    Q_PROPERTY(bool RemoteServiceUseCryption MEMBER RemoteServiceUseCryption)
    Q_PROPERTY(bool RemoteServiceUseZipCompress MEMBER RemoteServiceUseZipCompress)
    Q_PROPERTY(QString ClientSecret MEMBER ClientSecret)

public:
    static constexpr const char *kParamModule = "PROJECT.DATA.REMOTESERVICE";

    Q_INVOKABLE explicit TvdRemoteService(TComponent *owner = nullptr);
    QString ClassName() const override { return QStringLiteral("TvdRemoteService"); }

    bool Connect();
    bool RefreshSession();
    QString RemoteExec(const QString &command, const QString &data);
    QString Query(const QString &sql);
    QString ExecProc(const QString &name, const QString &data);
    QString Health();

    bool RemoteConnected() const { return m_connected; }
    QString RemoteResult() const { return m_result; }
    TvdRemoteRestService &Gateway() { return m_rest; }

    // The address without trailing slashes and without a known endpoint ending.
    static QString CleanServiceAddress(const QString &address);

    QString RemoteServiceName, RemoteServiceAddr, RemoteServiceParams, RemoteServiceRegisterDate;
    QString RemoteServiceSingleToken, RemoteServiceActiveToken, ClientSecret;
    bool RemoteServiceIsRegistered = false, RemoteServiceUseCryption = false, RemoteServiceUseZipCompress = false;

private:
    void SyncFromRest();
    void ReadPanel(const QString &serviceName);

    TvdRemoteRestService m_rest;
    bool m_connected = false;
    QString m_result;
};

class TvdMarvexServices : public TComponent {
    Q_OBJECT
    Q_PROPERTY(QString MarvexToken MEMBER MarvexToken)
    Q_PROPERTY(QString ReturnServiceStr READ ReturnServiceStr)
    Q_PROPERTY(TStrings *ReturnStringList READ ReturnStringList)
    Q_PROPERTY(KorvaneWebServiceSoap *KorvaneService READ GetKorvaneService)

public:
    Q_INVOKABLE explicit TvdMarvexServices(TComponent *owner = nullptr);
    ~TvdMarvexServices() override;
    QString ClassName() const override { return QStringLiteral("TvdMarvexServices"); }

    // The service's address and its namespace URI (the SOAP action is the URI + "DoOperation").
    static QString ServiceAddress();
    static QString ServiceNamespace();
    static void SetService(const QString &address, const QString &namespaceUri);

    // Calls the operation with "[" + params + "]"; a SOAP fault or transport error raises.
    QString DoOperation(const QString &params);
    // Runs DoOperation on the main thread from a task and returns at once; the outcome goes to
    // the log and to the named script routine. Nothing raises.
    void DoOperationThread(const QString &params, const QString &onCompleted, const QString &onError);

    QString ReturnServiceStr() const { return m_result; }
    TStrings *ReturnStringList() { return &m_log; }
    QString MarvexToken;
    // The service's proxy, made by the first call and kept (nil before); scripts may call it
    // but not free it.
    std::unique_ptr<KorvaneWebServiceSoap> KorvaneService;
    KorvaneWebServiceSoap *GetKorvaneService() const;

private:
    void RunLogged(const QString &params, const QString &onCompleted, const QString &onError);
    void LogFailure(const QString &message, const QString &onError);

    QString m_result;
    TStringList m_log;
};

class TvdOpenAIEngine : public TComponent {
    Q_OBJECT
    Q_PROPERTY(QString LastError READ LastError)
    Q_PROPERTY(TPersistent *API READ GetAPI WRITE SetAPI)
    Q_PROPERTY(QString ChatId READ GetChatId WRITE SetChatId)
    Q_PROPERTY(float Temperature READ GetTemperature WRITE SetTemperature)
    Q_PROPERTY(TMemo *ChatMemo READ GetChatMemo WRITE SetChatMemo)
    Q_PROPERTY(TMemo *MemoQuery READ GetMemoQuery WRITE SetMemoQuery)
    Q_PROPERTY(TPersistent *LastRequest READ GetLastRequest WRITE SetLastRequest)
    Q_PROPERTY(TPersistent *ParentForm READ GetParentForm WRITE SetParentForm)
    Q_PROPERTY(QString OnNewMessageEvent MEMBER OnNewMessageEvent)
    Q_PROPERTY(QString OnOpenAIExceptionEvent MEMBER OnOpenAIExceptionEvent)
    Q_PROPERTY(QString OnExceptionEvent MEMBER OnExceptionEvent)
    Q_PROPERTY(QString NewMessageContent MEMBER NewMessageContent)

public:
    Q_INVOKABLE explicit TvdOpenAIEngine(TComponent *owner = nullptr);
    QString ClassName() const override { return QStringLiteral("TvdOpenAIEngine"); }

    // Where requests go ("https://api.openai.com" unless set); the path is added to it.
    static QString ChatEndpoint();
    static void SetChatEndpoint(const QString &origin);

    void SetToken(const QString &token) { m_token = token; }
    void SetModel(const QString &model) { m_model = model; }
    QString GetChatId() const { return ChatId; }
    Q_INVOKABLE void SetChatId(const QString &id) { ChatId = id; }
    TPersistent *GetAPI() const { return m_api.data(); }
    Q_INVOKABLE void SetAPI(TPersistent *value) { m_api = value; }
    TMemo *GetChatMemo() const { return m_chatMemo.data(); }
    void SetChatMemo(TMemo *memo) { m_chatMemo = memo; }
    TMemo *GetMemoQuery() const { return m_memoQuery.data(); }
    void SetMemoQuery(TMemo *memo) { m_memoQuery = memo; }
    TPersistent *GetLastRequest() const { return m_lastRequest.data(); }
    void SetLastRequest(TPersistent *value) { m_lastRequest = value; }
    TPersistent *GetParentForm() const { return m_parentForm.data(); }
    void SetParentForm(TPersistent *form) { m_parentForm = form; }
    float GetTemperature() const { return m_temperature; }
    void SetTemperature(float value) { m_temperature = value; }
    QString LastError() const { return m_lastError; }
    // The reply's text; empty with LastError set on failure.
    QString SendAIMessage(const QString &text);

    QString ChatId, OnNewMessageEvent, OnOpenAIExceptionEvent, OnExceptionEvent, NewMessageContent;

private:
    QString m_token, m_model = QStringLiteral("gpt-4o-mini"), m_lastError;
    float m_temperature = 0.7f;
    QPointer<TPersistent> m_api, m_lastRequest, m_parentForm;
    QPointer<TMemo> m_chatMemo, m_memoQuery;
};

class TVdWebBrowser : public TWebBrowser {
    Q_OBJECT

public:
    static constexpr int kFixDelayMs = 100;

    Q_INVOKABLE explicit TVdWebBrowser(TComponent *owner = nullptr);
    QString ClassName() const override { return QStringLiteral("TVdWebBrowser"); }

    // Switches every link of the page with target "_blank" to "_self".
    Q_INVOKABLE void ApplyLegacyNavigationFix();
    // What the script "Navigate" opens for text: nothing ("") for blank text; the address of a
    // Markdown link "[label](address)"; "https://" in front of an address without a scheme.
    static QString NavigationTarget(const QString &text);
    // Opens what NavigationTarget gives for text; nothing for blank text.
    void NavigateText(const QString &text);

    TTimer *FixTimer() const { return m_fixTimer; }

private:
    void FinishedLoading(TObject *sender);
    void FixTimerTick(TObject *sender);

    TTimer *m_fixTimer = nullptr;
};
