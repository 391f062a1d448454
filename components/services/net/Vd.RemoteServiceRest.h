#pragma once
// TvdRemoteRestService: the client of a customer's remote-service gateway, a small JSON service
// under "api/remote/v2/". It connects with a service name and a client secret, keeps the
// session's bearer token, refreshes it, runs SQL texts and stored procedures and probes health.
// Outcomes are reported in English through LastResult; no call raises.
//
// The address is kept as given. One without a scheme gets "http://" (a gateway usually sits on
// the customer's own network without TLS), so the client secret and the token go out in the
// clear unless the address spells out "https://", which it then keeps. Neither the secret nor
// the token ever reaches LastResult.
//
// An authorised call that meets 401 refreshes the session (or, failing that, connects again) and
// sends the same request exactly once more. Every call is synchronous. Main thread only.

#include "System.JSON.h"
#include "System.Net.HttpClient.h"

#include <QString>

class TvdRemoteRestService {
public:
    static constexpr const char *kPrefix = "api/remote/v2/";
    static constexpr int kConnectTimeoutMs = 10000;
    static constexpr int kResponseTimeoutMs = 60000;

    TvdRemoteRestService();
    TvdRemoteRestService(const TvdRemoteRestService &) = delete;
    TvdRemoteRestService &operator=(const TvdRemoteRestService &) = delete;

    bool Connect();
    bool RefreshSession();
    QString Query(const QString &sql);
    QString ExecProc(const QString &name, const QString &data);
    QString Health();

    QString BaseUrl;
    QString ServiceName;
    QString ClientSecret;
    QString AccessToken;
    bool Connected() const { return m_connected; }
    QString LastResult() const { return m_lastResult; }

    // The address requests go to, from BaseUrl (see the header comment).
    QString NormalizedBaseUrl() const;

private:
    struct TReply {
        int Status = 0;
        QByteArray Body;
    };
    struct TEnvelope {
        bool Valid = false;
        bool Status = false;
        QString Message;
        const TJSONValue *Data = nullptr;
        std::unique_ptr<TJSONValue> Root;
    };

    TReply ExecuteRequest(const QString &method, const QString &path, const QByteArray &body, bool authorised);
    static TEnvelope ParseEnvelope(const QByteArray &body);
    static QString ReadTextMember(const TJSONValue *object, const QString &name);
    static QString DataToText(const TJSONValue *data);
    QString PostForData(const QString &path, const QByteArray &body, int *status);
    QString AuthorizedPost(const QString &path, const QByteArray &body);

    bool m_connected = false;
    QString m_lastResult;
    THTTPClient m_http;
};
