// A stand-in of Google's side of the installed-application sign-in: the authorization page
// asks which of the seed's Google accounts to use (a form), and only the form's answer, with
// the ticket the page handed out for this one request, redirects to the application's
// loopback listener with a code; the token endpoint exchanges the code, with the PKCE
// verifier, for an ID token that the platform's "Auth/GoogleLogin" accepts. Nothing in the
// authorization request itself ("login_hint" included) picks the account.

#include "StandInReplies.h"

#include "System.SysUtils.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QUrl>
#include <QUrlQuery>

using namespace standin;

namespace {

// How long the account choice of one authorization request stays open.
constexpr qint64 kChoiceLifetimeMs = 10 * 60 * 1000;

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
        const QString ticket = QStringLiteral("choice-") + NewGuid();
        QStringList accounts;
        With([&](Data &data) {
            const qint64 now = QDateTime::currentMSecsSinceEpoch();
            for (auto it = data.GoogleChoices.begin(); it != data.GoogleChoices.end();)
                it = it->ExpiresMs < now ? data.GoogleChoices.erase(it) : std::next(it);
            data.GoogleChoices.insert(ticket, {redirect.toString(), req.Param("state"), challenge, now + kChoiceLifetimeMs});
            accounts = data.GoogleAccounts;
        });
        QString options;
        for (const QString &account : accounts)
            options += QStringLiteral("<p><button type=\"submit\" name=\"account\" value=\"%1\">%1</button></p>\n")
                           .arg(account.toHtmlEscaped());
        if (accounts.isEmpty())
            options = QStringLiteral("<p>Bu stand-in'de Google hesabı yok.</p>\n");
        const QString html = QStringLiteral("<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>Google</title></head>"
                                            "<body><h1>Bir hesap seçin</h1>\n<form method=\"post\" action=\"/o/oauth2/v2/auth/choose\">\n"
                                            "<input type=\"hidden\" name=\"ticket\" value=\"%1\">\n%2"
                                            "<p><button type=\"submit\" name=\"cancel\" value=\"1\">İptal</button></p>\n"
                                            "</form></body></html>")
                                 .arg(ticket, options);
        return Reply{200, html.toUtf8(), 0, "text/html; charset=utf-8"};
    });

    // The form's answer: the account a person picked, for the request its ticket names.
    Route("POST", "/o/oauth2/v2/auth/choose", [this](const Request &req) {
        const QUrlQuery form(QString::fromUtf8(req.Body).replace(QLatin1Char('+'), QLatin1Char(' ')));
        const QString ticket = form.queryItemValue(QStringLiteral("ticket"), QUrl::FullyDecoded);
        const QString account = form.queryItemValue(QStringLiteral("account"), QUrl::FullyDecoded);
        const bool cancel = !form.queryItemValue(QStringLiteral("cancel")).isEmpty();
        Data::GoogleChoice choice;
        bool known = false;
        With([&](Data &data) {
            // A ticket is good once, and only for the accounts the page offered.
            const auto it = data.GoogleChoices.constFind(ticket);
            if (it == data.GoogleChoices.constEnd() || it->ExpiresMs < QDateTime::currentMSecsSinceEpoch())
                return;
            choice = *it;
            data.GoogleChoices.remove(ticket);
            known = cancel || data.GoogleAccounts.contains(account);
        });
        if (!known)
            return Page(400, QStringLiteral("Bu seçim geçersiz veya süresi dolmuş. Girişi uygulamadan yeniden başlatın."));
        QUrlQuery answer;
        if (cancel) {
            answer.addQueryItem(QStringLiteral("error"), QStringLiteral("access_denied"));
        } else {
            const QString idToken = MakeIdToken(account);
            With([&](Data &data) { data.GoogleIdTokens.insert(idToken, account); });
            answer.addQueryItem(QStringLiteral("code"), IssueGoogleCode(choice.Challenge, idToken));
        }
        if (!choice.State.isEmpty())
            answer.addQueryItem(QStringLiteral("state"), choice.State);
        QUrl target(choice.Redirect);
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
