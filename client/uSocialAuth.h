#pragma once
// Social sign-in: an identity token from Google or Apple, which the account service then
// exchanges for the platform's bearer token.
//
// Google: the OAuth 2.0 code flow for installed applications with PKCE (S256) and a state
// value. The system browser shows Google's page; a listener on 127.0.0.1 port 49281 receives
// the redirect; the code is exchanged for an ID token at Google's token endpoint. The state is
// required and must match exactly, and a redirect meant for an earlier sign-in is dropped.
// Apple: through IAppleSignIn, which the system provides (on this platform: not available).
// One sign-in runs at a time; a request while one runs is ignored and never answered.

#include <QString>
#include <functional>
#include <memory>

using TSocialGoogleSuccess = std::function<void(const QString &idToken, const QString &email)>;
using TSocialAppleSuccess = std::function<void(const QString &idToken, const QString &email,
                                               const QString &givenName, const QString &familyName)>;
using TSocialCancel = std::function<void()>;
using TSocialError = std::function<void(const QString &message)>;

// Apple's authorization as the operating system offers it. Start runs one authorization and
// later calls exactly one member of the completion, from any thread.
class IAppleSignIn {
public:
    struct Completion {
        std::function<void(const QString &token, const QString &email, const QString &givenName,
                           const QString &familyName)>
            Token;
        std::function<void(int code)> Failed; // 1001: the user cancelled
        std::function<void()> NoCredential;   // the credential was not an Apple ID credential
        std::function<void()> Unavailable;    // this system cannot sign in with Apple
    };
    static constexpr int CanceledCode = 1001;

    virtual ~IAppleSignIn() = default;
    virtual void Start(Completion done) = 0;
};

// The installed-application client registered with Google, and where Google is.
struct TGoogleOAuthSettings {
    QString ClientId;
    QString ClientSecret; // a setting, never a value in the program
    QString AuthorizationEndpoint;
    QString TokenEndpoint;
    int SignInTimeoutMs = 90000;

    // The program's settings: the client secret comes from the user's configuration file
    // ("Vandrel/vandrel.ini" in the configuration folder, section "Google", key "ClientSecret").
    static TGoogleOAuthSettings Default();
};

class TSocialAuthEngine;

class TSocialAuth {
public:
    static constexpr int LoopbackPort = 49281;

    static void RequestGoogle(TSocialGoogleSuccess AOnSuccess, TSocialCancel AOnCancel, TSocialError AOnError);
    static void RequestApple(TSocialAppleSuccess AOnSuccess, TSocialCancel AOnCancel, TSocialError AOnError);

    // Seams: the Google client settings and the Apple provider (nullptr restores the system's).
    static void SetGoogleSettings(const TGoogleOAuthSettings &settings);
    static void SetAppleSignIn(IAppleSignIn *provider);

    // Base64 without line breaks, "+" → "-", "/" → "_", no "=".
    static QString Base64Url(const QByteArray &bytes);
    // Base64Url of the SHA-256 of the verifier's UTF-8 bytes.
    static QString CodeChallenge(const QString &verifier);
};
