#pragma once
// TApiClient: the only road from the program to the platform's REST API.
//
// Every request runs on its own worker thread with one of four pooled HTTP clients (at most
// four are on the wire at once). A request that carries the member's bearer token first makes
// sure the platform confirmed that token within the last 30 seconds ("Auth/SessionKontrol");
// a confirmation that hands out a new token replaces the stored one. Results come back on the
// main thread through the application's event queue; nothing ever blocks or raises on the
// caller's thread. Workers never outlive the application object: its destruction cancels the
// transfers still running and waits for their threads.

#include "System.JSON.h"
#include "System.SysUtils.h"

#include <QString>
#include <functional>
#include <memory>

// The reply's JSON value, or nullptr for a blank or unparsable body. The client owns the value
// and frees it when the callback returns.
using TApiSuccess = std::function<void(TJSONValue *value)>;
// Status 0: the request did not complete; 401 also stands for a failed session confirmation;
// otherwise the HTTP status, and the message is the raw response body.
using TApiError = std::function<void(const QString &message, int status)>;
// True when a non-quiet request starts, False when it has completed.
using TApiActivity = std::function<void(bool busy)>;

// Raised by the session confirmation; the message is the text to report.
VD_DECLARE_EXCEPTION(ESessionValidation, Exception)

class TApiClient {
public:
    static constexpr int PoolSize = 4;
    static constexpr int ConnectionTimeoutMs = 10000;
    static constexpr int ResponseTimeoutMs = 60000;
    static constexpr int TrustWindowSeconds = 30;

    // The text every service reports when a request gets no answer.
    static QString ConnectFailedText(); // "Sunucuya bağlanılamadı. Bağlantınızı kontrol edin."
    // The text of a request whose reply was larger than MaxReplyBytes (status 0).
    static QString ReplyTooLargeText();
    static constexpr qint64 MaxReplyBytes = 16LL * 1024 * 1024;

    // Takes the body, serialises it (ASCII-escaped) and frees it.
    static void PostJson(const QString &endpoint, std::unique_ptr<TJSONObject> body, TApiSuccess onSuccess,
                         TApiError onError);
    static void PostJsonText(const QString &endpoint, const QString &bodyText, TApiSuccess onSuccess,
                             TApiError onError);
    // No busy signal, no session confirmation, no expiry handling; the token whenever one exists.
    static void PostJsonQuiet(const QString &endpoint, const QString &bodyText, TApiSuccess onSuccess,
                              TApiError onError);
    static void GetJson(const QString &endpoint, TApiSuccess onSuccess, TApiError onError);
    static void DeleteJson(const QString &endpoint, TApiSuccess onSuccess, TApiError onError);

    // Records the session token of this moment as confirmed (the account service calls it
    // right after storing a token it has just received from a sign-in).
    static void TrustCurrentToken();

    static void SetOnApiActivity(TApiActivity handler);

    // The base URL joined with the path by exactly one slash.
    static QString BuildUrl(const QString &path);
    // One of the eight sign-in and registration paths that go without the token.
    static bool IsPublicPath(const QString &path);

    // Ends the requests started under a TApiActivityMute (a project's) that are still running:
    // a transfer on the wire stops, one waiting for a pooled client or for a session
    // confirmation stops waiting, and each fails with status 0 (its callbacks still run). The
    // clients go back to the pool at once, so the next request is served without waiting for
    // answers nobody waits for.
    static void CancelMutedRequests();

    // The number of the client's worker threads still running.
    static int PendingRequests();
};

// While one lives, the requests started on the main thread raise no busy signal (they are
// otherwise as they were): a running project's script waits for its own answers, and a request
// its project abandoned at a close must not hold the shell's busy overlay until it times out.
class TApiActivityMute {
public:
    TApiActivityMute();
    ~TApiActivityMute();
    TApiActivityMute(const TApiActivityMute &) = delete;
    TApiActivityMute &operator=(const TApiActivityMute &) = delete;
};
