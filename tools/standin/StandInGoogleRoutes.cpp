// A stand-in of Google's side of the installed-application sign-in: the authorization page
// signs in the stand-in's Google account at once and redirects to the application's loopback
// listener with a code; the token endpoint exchanges the code, with the PKCE verifier, for an
// ID token that the platform's "Auth/GoogleLogin" accepts.

#include "StandInReplies.h"

#include "System.SysUtils.h"

#include <QCryptographicHash>
#include <QUrl>
#include <QUrlQuery>

using namespace standin;

namespace {

QString Base64Url(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

// An ID token shaped like Google's (header, claims, signature); only this stand-in can vouch
// for it, through the list of tokens it issued.
QString MakeIdToken(const QString &email)
{
    TJSONObject header;
    header.AddPair("alg", "none").AddPair("typ", "JWT");
    TJSONObject claims;
    claims.AddPair("iss", "standin-google").AddPair("email", email).AddPair("email_verified", true).AddPair("nonce", NewGuid());
    return Base64Url(header.ToJSON().toUtf8()) + QLatin1Char('.') + Base64Url(claims.ToJSON().toUtf8())
           + QStringLiteral(".standin");
}

// Only a listener on this machine may receive a code: the page redirects nowhere else.
bool IsLoopbackRedirect(const QUrl &url)
{
    return url.isValid() && url.scheme() == QLatin1String("http") && url.host() == QLatin1String("127.0.0.1")
           && url.port() > 0 && !url.hasQuery() && !url.hasFragment();
}

Reply Page(int status, const QString &text)
{
    return Reply{status, QStringLiteral("<html><body><p>%1</p></body></html>").arg(text.toHtmlEscaped()).toUtf8(), 0,
                 "text/html; charset=utf-8"};
}

} // namespace

void TPlatformStandIn::AddGoogleRoutes()
{
    Route("GET", "/o/oauth2/v2/auth", [this](const Request &req) {
        const QUrl redirect(req.Param("redirect_uri"));
        const QString challenge = req.Param("code_challenge");
        if (!IsLoopbackRedirect(redirect))
            return Page(400, QStringLiteral("redirect_uri must be a loopback address of this machine."));
        if (req.Param("response_type") != QLatin1String("code") || req.Param("code_challenge_method") != QLatin1String("S256")
            || challenge.isEmpty() || req.Param("client_id").isEmpty())
            return Page(400, QStringLiteral("This page needs client_id, response_type=code and an S256 code challenge."));
        QUrlQuery answer;
        QString account;
        With([&](Data &data) { account = req.Param("login_hint").isEmpty() ? data.GoogleAccount : req.Param("login_hint"); });
        if (account.isEmpty()) {
            answer.addQueryItem(QStringLiteral("error"), QStringLiteral("access_denied"));
        } else {
            const QString idToken = MakeIdToken(account);
            With([&](Data &data) { data.GoogleIdTokens.insert(idToken, account); });
            answer.addQueryItem(QStringLiteral("code"), IssueGoogleCode(challenge, idToken));
        }
        if (!req.Param("state").isEmpty())
            answer.addQueryItem(QStringLiteral("state"), req.Param("state"));
        QUrl target = redirect;
        target.setQuery(answer);
        Reply reply = Page(302, QStringLiteral("Giriş yapılıyor…"));
        reply.Headers.insert("Location", target.toEncoded());
        return reply;
    });

    Route("POST", "/token", [this](const Request &req) {
        const QUrlQuery form(QString::fromUtf8(req.Body));
        const QString code = form.queryItemValue("code", QUrl::FullyDecoded);
        const QString verifier = form.queryItemValue("code_verifier", QUrl::FullyDecoded);
        QPair<QString, QString> issued;
        With([&](Data &data) { issued = data.GoogleCodes.take(code); }); // a code is good once
        const QString challenge = Base64Url(QCryptographicHash::hash(verifier.toUtf8(), QCryptographicHash::Sha256));
        TJSONObject body;
        int status = 200;
        if (issued.first.isEmpty() || challenge != issued.first
            || form.queryItemValue("grant_type") != QLatin1String("authorization_code")) {
            body.AddPair("error", "invalid_grant").AddPair("error_description", "Bad code or code verifier.");
            status = 400;
        } else {
            body.AddPair("id_token", issued.second).AddPair("token_type", "Bearer").AddPair("expires_in", 3599);
        }
        return Reply{status, body.ToJSON().toUtf8()};
    });
}
