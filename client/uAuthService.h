#pragma once
// The account side of the platform API: sign-in (e-mail, Google, Apple), registration, the
// activation code, password recovery and change, the session check and the check that the
// signed-in account is an app-user account. Every operation is asynchronous; callbacks run on
// the main thread and every failure reaches the failure callback exactly once.

#include <QString>
#include <functional>

using TAuthSuccess = std::function<void(const QString &token)>;
using TAuthMessage = std::function<void(const QString &message)>;
using TAuthError = std::function<void(const QString &message)>;
using TAuthReady = std::function<void()>;
// Shows a notice to the member without waiting for it (the shell installs its dialog).
using TAuthNotice = std::function<void(const QString &text)>;

class TAuthService {
public:
    static void Login(const QString &AUser, const QString &APassword, TAuthSuccess AOnSuccess, TAuthError AOnError,
                      const QString &ALongitude = QStringLiteral("0"), const QString &ALatitude = QStringLiteral("0"));
    static void GoogleLogin(const QString &AIdToken, const QString &AEmail, TAuthSuccess AOnSuccess,
                            TAuthError AOnError);
    static void AppleLogin(const QString &AIdToken, const QString &AEmail, const QString &ADisplayName,
                           const QString &AFirstName, const QString &ALastName, TAuthSuccess AOnSuccess,
                           TAuthError AOnError);
    static void Register(const QString &ADisplayName, const QString &AEmail, const QString &APassword,
                         TAuthMessage AOnSuccess, TAuthError AOnError, const QString &ARefCode = {});
    static void ResendActivationCode(const QString &AEmail, TAuthMessage AOnSuccess, TAuthError AOnError);
    static void VerifyActivationCode(const QString &AEmail, const QString &AActivationCode, TAuthMessage AOnSuccess,
                                     TAuthError AOnError);
    static void RecoverPassword(const QString &AEmail, TAuthMessage AOnSuccess, TAuthError AOnError);
    static void ChangePassword(const QString &AEmail, const QString &AConfirmCode, const QString &ANewPassword,
                               const QString &AReNewPassword, TAuthMessage AOnSuccess, TAuthError AOnError);
    static void CheckSession(TAuthMessage AOnValid, TAuthError AOnInvalid);
    static void EnsureAppUser(TAuthReady AOnSuccess, TAuthError AOnError);

    // The "email" claim of an identity token's payload, read without verifying the signature:
    // fit for display only, never for a decision.
    static QString ReadJwtEmail(const QString &token);

    static void SetNoticeHandler(TAuthNotice handler);
};
