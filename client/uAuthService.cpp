/*
 * Turns the account operations into JSON requests through TApiClient and their replies into
 * callbacks. The three sign-ins meet in CompleteSignIn, which stores the token, has TApiClient
 * trust it and then lets CheckAccountType decide, so a sign-in reports success only after a second
 * request. Registration, activation code and password calls share PostForStatusMessage. The
 * session and account checks note the session generation before they send and hand it back when
 * they refresh or clear, which ties a late answer to the session it was asked about. The notice
 * handler is kept here under its own lock.
 */
#include "uAuthService.h"

#include "Vd.ApiClient.h"
#include "Vd.ApiReply.h"
#include "Vd.AppSession.h"

#include <QDebug>
#include <mutex>

namespace {

const QString kInviter = QStringLiteral("App:Vandrel");
const QString kSessionInvalid = QStringLiteral("Oturum geçersiz.");

std::mutex g_noticeLock;
// Empty until SetNoticeHandler is called; until then ShowNotice writes the text to the log
// instead.
TAuthNotice g_notice;

void ShowNotice(const QString &text)
{
    TAuthNotice notice;
    {
        std::lock_guard lock(g_noticeLock);
        // Copied under the lock and called after its release, so a slow handler blocks nobody and
        // a handler may call SetNoticeHandler itself without a deadlock.
        notice = g_notice;
    }
    if (notice)
        notice(text);
    else
        qInfo("%s", qUtf8Printable(text));
}

// The failure callback of a request: the operation's failure text.
TApiError FailWith(TAuthError onError, const QString &text401)
{
    // Captures copies, because the answer may come after the caller's own strings are gone.
    // Without an onError the failure is dropped silently.
    return [onError, text401](const QString &body, int status) {
        if (onError)
            onError(TApiReply::FailureText(body, status, QStringLiteral("İşlem sırasında bir hata oluştu."), text401));
    };
}

// Operations whose result is the reply's status message.
void PostForStatusMessage(const QString &path, std::unique_ptr<TJSONObject> body, const QString &refusedText,
                          TAuthMessage onSuccess, TAuthError onError)
{
    TApiClient::PostJson(
        path, std::move(body),
        [onSuccess, onError, refusedText](TJSONValue *reply) {
            // A request that went through can still be refused: the status inside the reply
            // decides here, while FailWith below handles requests that failed. refusedText is the
            // fallback for a refusal without a message of its own.
            if (TApiReply::Status(reply)) {
                if (onSuccess)
                    onSuccess(TApiReply::Message(reply));
            } else if (onError) {
                onError(TApiReply::MessageOr(reply, refusedText));
            }
        },
        FailWith(onError, QStringLiteral("Yetkisiz istek.")));
}

// Returns the first token that is not blank, looking in the item before the root, and in each for
// jwtToken before token. If the item has a blank jwtToken and a token of "abc", the result is
// "abc" and the root is never read. Either pointer may be null, and an empty result means that no
// token was found.
QString ReadJwtToken(const TJSONObject *item, const TJSONObject *root)
{
    for (const TJSONObject *o : {item, root}) {
        if (!o)
            continue;
        for (const char *name : {"jwtToken", "token"}) {
            const QString token = Trim(o->GetString(QString::fromLatin1(name)));
            if (!token.isEmpty())
                return token;
        }
    }
    return {};
}

// Looks for a replacement token in the first data record and then in the reply's root, under both
// spellings of the name. An empty result is no error: CheckSession then goes by the reply's
// status.
QString ReadNewToken(const TJSONValue *reply)
{
    for (const TJSONObject *o : {TApiReply::FirstDataRecord(reply), reply ? reply->AsObject() : nullptr}) {
        if (!o)
            continue;
        for (const char *name : {"newJwtToken", "NewJwtToken"}) {
            const QString token = Trim(o->GetString(QString::fromLatin1(name)));
            if (!token.isEmpty())
                return token;
        }
    }
    return {};
}

// Goes through the pairs so that names are compared with SameText, and passes over a match whose
// value is not a string. A null item or no match gives an empty text, which CheckAccountType
// treats like any other type that is not AppUser.
QString ReadAccountTypeName(const TJSONObject *item)
{
    if (!item)
        return {};
    for (int i = 0; i < item->Count(); ++i) {
        const TJSONMember p = item->Pairs(i);
        if (SameText(p.JsonString(), QStringLiteral("accountTypeName")) && p.JsonValue()->IsString())
            return Trim(p.JsonValue()->Value());
    }
    return {};
}

// Declared ahead because CompleteSignIn calls it, while the definition stands at the end in a
// second unnamed namespace, which is the same namespace within this source. The two signatures
// must stay alike, or the call would refer to a function that is never defined.
void CheckAccountType(TAuthReady onSuccess, TAuthError onError, bool freshSignIn);

// A sign-in the platform accepted: store the session, trust it, then insist on an app-user account.
void CompleteSignIn(const QString &token, const QString &email, const QString &failureText, TAuthSuccess onSuccess,
                    TAuthError onError)
{
    if (!TAppSession::IsTokenText(token)) {
        // A token no request could carry and no file could keep is no sign-in.
        qWarning("A sign-in answered with an unusable token (%lld characters); it was refused",
                 static_cast<long long>(token.size()));
        if (onError)
            onError(failureText);
        return;
    }
    // The token is stored first, and if that fails the e-mail is not tried. An empty e-mail does
    // not count as a failure; the token is then stored alone.
    const bool saved = TAppSession::SetSessionToken(token) && (email.isEmpty() || TAppSession::SetSessionEmail(email));
    if (!saved) {
        // The member asked to be remembered and cannot be: the sign-in ends here, with nothing
        // of it left in memory (the store has logged why).
        TAppSession::ClearSession();
        if (onError)
            onError(QStringLiteral("Oturum bilgileri kaydedilemedi. Lütfen tekrar deneyin."));
        return;
    }
    // Has to follow SetSessionToken, since it concerns the token that is current at this moment,
    // and it precedes the account check, which sends the next request.
    TApiClient::TrustCurrentToken();
    // The caller's onSuccess waits for this check. The final true marks a fresh sign-in, so even a
    // check without an answer clears the session that was just stored.
    CheckAccountType(
        [onSuccess, token] {
            if (onSuccess)
                onSuccess(token);
        },
        onError, true);
}

QString SocialFailureText(bool apple)
{
    return apple ? QStringLiteral("Apple ile giriş başarısız.") : QStringLiteral("Google ile giriş başarısız.");
}

void CompleteSocialLogin(const TJSONValue *reply, bool apple, const QString &idToken, const QString &email,
                         TAuthSuccess onSuccess, TAuthError onError)
{
    const TJSONObject *root = reply ? reply->AsObject() : nullptr;
    const TJSONObject *item = TApiReply::DataItem(reply);
    bool accepted = TApiReply::Status(reply);
    // For Apple a true "success" at the root is enough even when Status says no; a missing one
    // changes nothing. For Google only Status counts.
    if (apple && root && root->GetValue(QStringLiteral("success")))
        accepted = accepted || root->GetValue(QStringLiteral("success"))->AsBoolean(false);
    const QString token = ReadJwtToken(item, root);
    // Acceptance without a token is handled as a failure, because there would be nothing to store.
    if (accepted && !token.isEmpty()) {
        QString mail = Trim(email);
        // The address given by the caller wins; only a blank one is replaced by the identity
        // token's own e-mail claim. Both may be empty, and CompleteSignIn then stores no e-mail.
        if (mail.isEmpty())
            mail = TAuthService::ReadJwtEmail(idToken);
        CompleteSignIn(token, mail, SocialFailureText(apple), std::move(onSuccess), std::move(onError));
        return;
    }
    // The first text that is not empty wins: the item's "result", its "resulT_TEXT", the reply's
    // message, and last the fixed sentence for the provider, so onError has something to show even
    // for a bare reply. Whichever wins is passed through ShownText.
    QString text;
    if (item)
        text = item->GetString(QStringLiteral("result"));
    if (text.isEmpty() && item)
        text = item->GetString(QStringLiteral("resulT_TEXT"));
    if (text.isEmpty())
        text = TApiReply::Message(reply);
    if (text.isEmpty())
        text = SocialFailureText(apple);
    if (onError)
        onError(TApiReply::ShownText(text));
}

void SocialLogin(bool apple, const QString &idToken, std::unique_ptr<TJSONObject> body, const QString &email,
                 TAuthSuccess onSuccess, TAuthError onError)
{
    // The capture by copy turns the idToken and email references into strings of the handler's
    // own, so they outlive this call. The provider's failure sentence also serves as the text for
    // a 401.
    TApiClient::PostJson(
        apple ? QStringLiteral("Auth/AppleLogin") : QStringLiteral("Auth/GoogleLogin"), std::move(body),
        [=](TJSONValue *reply) { CompleteSocialLogin(reply, apple, idToken, email, onSuccess, onError); },
        FailWith(onError, SocialFailureText(apple)));
}

// Blank text becomes a JSON null and other text is sent trimmed. AppleLogin uses this for the
// names, so " Ada " goes out as "Ada" and "  " as null instead of an empty string.
std::unique_ptr<TJSONValue> TextOrNull(const QString &s)
{
    const QString t = Trim(s);
    if (t.isEmpty())
        return std::make_unique<TJSONNull>();
    return std::make_unique<TJSONString>(t);
}

// Ends the session the check was asked about; one started since then stays.
void RejectAppUser(quint64 generation, const TAuthError &onError, const QString &message)
{
    // Clearing comes before the callback, so that code run by onError already finds the rejected
    // session gone.
    TAppSession::ClearSessionOf(generation);
    if (onError)
        onError(message);
}

} // namespace

void TAuthService::SetNoticeHandler(TAuthNotice handler)
{
    // Replaces the earlier handler; an empty one sends notices back to the log. A notice already
    // being shown keeps the handler it copied.
    std::lock_guard lock(g_noticeLock);
    g_notice = std::move(handler);
}

QString TAuthService::ReadJwtEmail(const QString &token)
{
    const QStringList parts = token.split(QLatin1Char('.'));
    // A JWT is header, payload and signature joined by dots. Two parts are enough here, since only
    // the payload is read.
    if (parts.size() < 2)
        return {};
    QByteArray payload = parts[1].toLatin1();
    // JWT parts are base64url without padding, so the two differing characters are mapped to the
    // standard alphabet and the length is filled up to a multiple of four. A payload of 6
    // characters leaves 2 and gets "==", one of 7 leaves 3 and gets "=", and one of 8 stays as it
    // is.
    payload.replace('-', '+').replace('_', '/');
    if (payload.size() % 4 == 2)
        payload += "==";
    else if (payload.size() % 4 == 3)
        payload += "=";
    // A payload that gives no JSON object ends in an empty text, the same result as a missing
    // claim, so callers have one case to handle.
    const std::unique_ptr<TJSONValue> claims = TJSONValue::ParseJSONValue(QByteArray::fromBase64(payload));
    const TJSONObject *o = claims ? claims->AsObject() : nullptr;
    return o ? Trim(o->GetString(QStringLiteral("email"))) : QString();
}

void TAuthService::Login(const QString &AUser, const QString &APassword, TAuthSuccess AOnSuccess, TAuthError AOnError,
                         const QString &ALongitude, const QString &ALatitude)
{
    auto body = std::make_unique<TJSONObject>();
    body->AddPair(QStringLiteral("user"), AUser)
        .AddPair(QStringLiteral("password"), APassword)
        .AddPair(QStringLiteral("browser"), QStringLiteral("App"))
        .AddPair(QStringLiteral("longitude"), ALongitude)
        .AddPair(QStringLiteral("latitude"), ALatitude);
    // Only the copy kept for the session is trimmed; the request body carries the user name
    // exactly as it was given.
    const QString email = Trim(AUser);
    TApiClient::PostJson(
        QStringLiteral("Auth/Login"), std::move(body),
        [email, AOnSuccess, AOnError](TJSONValue *reply) {
            // The token is read only as jwtToken in the first data record, without the wider
            // search of ReadJwtToken. A good status with no record or an empty token still ends as
            // a failed sign-in.
            const TJSONObject *record = TApiReply::FirstDataRecord(reply);
            const QString token = record ? record->GetString(QStringLiteral("jwtToken")) : QString();
            if (TApiReply::Status(reply) && !token.isEmpty()) {
                CompleteSignIn(token, email, QStringLiteral("Giriş başarısız."), AOnSuccess, AOnError);
            } else if (AOnError) {
                AOnError(TApiReply::MessageOr(reply, QStringLiteral("Giriş başarısız.")));
            }
        },
        FailWith(AOnError, QStringLiteral("E-posta veya şifre hatalı.")));
}

void TAuthService::GoogleLogin(const QString &AIdToken, const QString &AEmail, TAuthSuccess AOnSuccess,
                               TAuthError AOnError)
{
    // A blank identity token fails before any request is made, so AOnError then runs inside this
    // call, before GoogleLogin returns.
    const QString idToken = Trim(AIdToken);
    if (idToken.isEmpty()) {
        if (AOnError)
            AOnError(QStringLiteral("Google kimlik belirteci alınamadı."));
        return;
    }
    auto body = std::make_unique<TJSONObject>();
    body->AddPair(QStringLiteral("idToken"), idToken).AddPair(QStringLiteral("inviterGuid"), kInviter);
    SocialLogin(false, idToken, std::move(body), AEmail, std::move(AOnSuccess), std::move(AOnError));
}

void TAuthService::AppleLogin(const QString &AIdToken, const QString &AEmail, const QString &ADisplayName,
                              const QString &AFirstName, const QString &ALastName, TAuthSuccess AOnSuccess,
                              TAuthError AOnError)
{
    // As in GoogleLogin, a blank identity token is reported at once and nothing is sent. The names
    // are optional and go through TextOrNull.
    const QString idToken = Trim(AIdToken);
    if (idToken.isEmpty()) {
        if (AOnError)
            AOnError(QStringLiteral("Apple kimlik belirteci alınamadı."));
        return;
    }
    auto body = std::make_unique<TJSONObject>();
    body->AddPair(QStringLiteral("idToken"), idToken)
        .AddPair(QStringLiteral("displayName"), TextOrNull(ADisplayName))
        .AddPair(QStringLiteral("firstName"), TextOrNull(AFirstName))
        .AddPair(QStringLiteral("lastName"), TextOrNull(ALastName))
        .AddPair(QStringLiteral("inviterGuid"), kInviter);
    SocialLogin(true, idToken, std::move(body), AEmail, std::move(AOnSuccess), std::move(AOnError));
}

void TAuthService::Register(const QString &ADisplayName, const QString &AEmail, const QString &APassword,
                            TAuthMessage AOnSuccess, TAuthError AOnError, const QString &ARefCode)
{
    const QString refCode = Trim(ARefCode);
    auto body = std::make_unique<TJSONObject>();
    // The referral code travels inside inviterGuid: with ARefCode " X1 " the value is kInviter
    // followed by ";RefCode:X1", and with a blank code it is kInviter alone.
    body->AddPair(QStringLiteral("displayName"), ADisplayName)
        .AddPair(QStringLiteral("email"), AEmail)
        .AddPair(QStringLiteral("password"), APassword)
        .AddPair(QStringLiteral("inviterGuid"),
                 refCode.isEmpty() ? kInviter : kInviter + QStringLiteral(";RefCode:") + refCode);
    PostForStatusMessage(QStringLiteral("Auth/MemberRegister"), std::move(body),
                         QStringLiteral("Kayıt işlemi başarısız."), std::move(AOnSuccess), std::move(AOnError));
}

void TAuthService::ResendActivationCode(const QString &AEmail, TAuthMessage AOnSuccess, TAuthError AOnError)
{
    auto body = std::make_unique<TJSONObject>();
    body->AddPair(QStringLiteral("email"), AEmail);
    PostForStatusMessage(QStringLiteral("Auth/ValMemResendActCode"), std::move(body),
                         QStringLiteral("Doğrulama kodu gönderilemedi."), std::move(AOnSuccess), std::move(AOnError));
}

void TAuthService::VerifyActivationCode(const QString &AEmail, const QString &AActivationCode,
                                        TAuthMessage AOnSuccess, TAuthError AOnError)
{
    auto body = std::make_unique<TJSONObject>();
    body->AddPair(QStringLiteral("email"), AEmail).AddPair(QStringLiteral("activationCode"), AActivationCode);
    PostForStatusMessage(QStringLiteral("Auth/ValMemActCode"), std::move(body),
                         QStringLiteral("Doğrulama kodu hatalı. Lütfen tekrar deneyin."), std::move(AOnSuccess),
                         std::move(AOnError));
}

void TAuthService::RecoverPassword(const QString &AEmail, TAuthMessage AOnSuccess, TAuthError AOnError)
{
    auto body = std::make_unique<TJSONObject>();
    body->AddPair(QStringLiteral("email"), AEmail);
    PostForStatusMessage(QStringLiteral("Auth/RecoverPassword"), std::move(body),
                         QStringLiteral("Doğrulama kodu gönderilemedi."), std::move(AOnSuccess), std::move(AOnError));
}

void TAuthService::ChangePassword(const QString &AEmail, const QString &AConfirmCode, const QString &ANewPassword,
                                  const QString &AReNewPassword, TAuthMessage AOnSuccess, TAuthError AOnError)
{
    auto body = std::make_unique<TJSONObject>();
    body->AddPair(QStringLiteral("email"), AEmail)
        .AddPair(QStringLiteral("confirmCode"), AConfirmCode)
        .AddPair(QStringLiteral("newPassword"), ANewPassword)
        .AddPair(QStringLiteral("reNewPassword"), AReNewPassword);
    // Both entries of the new password are sent as given and are not compared here; a refusal by
    // the platform arrives through AOnError.
    PostForStatusMessage(QStringLiteral("Auth/ChangePassword"), std::move(body),
                         QStringLiteral("Şifre güncellenemedi."), std::move(AOnSuccess), std::move(AOnError));
}

void TAuthService::CheckSession(TAuthMessage AOnValid, TAuthError AOnInvalid)
{
    // The answer is about the session of this moment: a refreshed token is stored only while
    // that session is current (not after a sign-out, nor over another member's sign-in).
    const quint64 generation = TAppSession::Generation();
    TApiClient::GetJson(
        QStringLiteral("Auth/SessionKontrol"),
        [AOnValid, AOnInvalid, generation](TJSONValue *reply) {
            const QString newToken = ReadNewToken(reply);
            // A new token takes precedence over the status: once it is stored the session counts
            // as valid, whatever Status says. Only a reply without one is judged by its status.
            if (!newToken.isEmpty()) {
                // The order matters: a text that is no usable token never reaches the store, and
                // RefreshToken gets the generation noted above, so its refusal is reported as an
                // invalid session. This method itself clears nothing.
                if (!TAppSession::IsTokenText(newToken) || !TAppSession::RefreshToken(generation, newToken)) {
                    if (AOnInvalid)
                        AOnInvalid(kSessionInvalid);
                    return;
                }
                if (AOnValid)
                    AOnValid(TApiReply::Message(reply));
            } else if (TApiReply::Status(reply)) {
                if (AOnValid)
                    AOnValid(TApiReply::Message(reply));
            } else if (AOnInvalid) {
                AOnInvalid(TApiReply::MessageOr(reply, kSessionInvalid));
            }
        },
        FailWith(AOnInvalid, kSessionInvalid));
}

void TAuthService::EnsureAppUser(TAuthReady AOnSuccess, TAuthError AOnError)
{
    // The false marks a remembered session, so being offline reports an error but does not sign
    // the member out.
    CheckAccountType(std::move(AOnSuccess), std::move(AOnError), false);
}

namespace {

// freshSignIn: the check follows a sign-in that has just stored its token (else it checks a
// remembered session). A fresh token whose account type could not be confirmed is not kept,
// whatever the reason; a remembered session survives a check that got no answer. Either way
// only the session the check was asked about is cleared: one made since then stays.
void CheckAccountType(TAuthReady AOnSuccess, TAuthError AOnError, bool freshSignIn)
{
    // Must be read before the request is sent; read inside a callback, it would name whichever
    // session is current by then, and a rejection could end the wrong one.
    const quint64 generation = TAppSession::Generation();
    TApiClient::GetJson(
        QStringLiteral("Auth/GetAccountType"),
        [AOnSuccess, AOnError, generation](TJSONValue *reply) {
            const bool isObject = reply && reply->IsObject();
            // This is an answer, not a failed request, so a reply that is no object or has a bad
            // status ends a remembered session as well as a fresh one.
            if (!isObject || !TApiReply::Status(reply)) {
                const QString message = Trim(TApiReply::Message(reply));
                RejectAppUser(generation, AOnError, message.isEmpty() ? kSessionInvalid : message);
                return;
            }
            // Only AppUser passes. A reply with no account type lands in the same branch below as
            // a developer account.
            if (SameText(ReadAccountTypeName(TApiReply::DataItem(reply)), QStringLiteral("AppUser"))) {
                if (AOnSuccess)
                    AOnSuccess();
                return;
            }
            ShowNotice(QStringLiteral("Lütfen kullanıcı hesabı ile giriş yapın. Bu bir developer hesabıdır."));
            // The notice has already told the member the reason, so the message is empty. Callers
            // must expect an empty error text here and still treat it as a failure.
            RejectAppUser(generation, AOnError, QString());
        },
        [AOnError, freshSignIn, generation](const QString &body, int status) {
            const QString text = TApiReply::FailureText(body, status, QStringLiteral("İşlem sırasında bir hata oluştu."),
                                                        kSessionInvalid);
            // With status 500 a fresh sign-in is cleared here, while a remembered session gets
            // only the error callback further down. With 401 or 403 both are cleared.
            if (freshSignIn) {
                RejectAppUser(generation, AOnError, text);
                return;
            }
            // Only the platform's refusal ends the session; no answer or a server fault keeps the
            // remembered session for the next try.
            if (status != 401 && status != 403) {
                if (AOnError)
                    AOnError(text);
                return;
            }
            RejectAppUser(generation, AOnError, text);
        });
}

} // namespace
