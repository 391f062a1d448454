// The platform's account routes: sign-in, registration, activation, recovery, the session and
// account-type checks, the profile and the account's deletion.

#include "StandInReplies.h"

#include "System.SysUtils.h"

#include <openssl/rand.h>

#include <QDateTime>
#include <QRegularExpression>

#include <optional>

using namespace standin;

namespace {

// Sign-in answers with this one text for an unknown e-mail, a wrong password and a member without
// a password, so the reply does not tell which it was.
const QString kBadLogin = QStringLiteral("E-posta veya şifre hatalı.");
const QString kUnknownEmail = QStringLiteral("Bu e-posta adresiyle kayıtlı bir hesap bulunamadı.");
const QString kBadCode = QStringLiteral("Doğrulama kodu hatalı.");
const QString kCodeExpired = QStringLiteral("Doğrulama kodunun süresi doldu. Yeni bir kod isteyin.");
const QString kCodeSpent = QStringLiteral("Çok fazla hatalı deneme yapıldı. Yeni bir kod isteyin.");

// A mailed code is good for a quarter of an hour and five wrong tries.
constexpr qint64 kCodeLifetimeMs = 15 * 60 * 1000;
constexpr int kCodeAttempts = 5;

// The five digits a member types into the verification row.
QString NewCode()
{
    // The four bytes form one 32-bit number and the remainder brings it into 0 to 99999.
    unsigned char bytes[4];
    RAND_bytes(bytes, sizeof bytes);
    const quint32 n = (quint32(bytes[0]) << 24 | quint32(bytes[1]) << 16 | quint32(bytes[2]) << 8 | bytes[3]) % 100000;
    // Padding to five places keeps the leading zeros: 42 becomes "00042". CheckCode compares
    // texts, so a shorter form would not match what the mail shows.
    return QStringLiteral("%1").arg(n, 5, 10, QLatin1Char('0'));
}

// Checks a typed code against the member's code of that kind; a wrong code spends one try,
// and a code whose tries are spent or whose time is up is gone.
std::optional<Reply> CheckCode(QString &code, qint64 &expiresMs, int &attempts, const QString &typed)
{
    // This test has to come first: with no code pending, an empty typed text would equal the empty
    // code and pass the comparison below.
    if (code.isEmpty())
        return Refused(kBadCode);
    // The limit itself counts as expired, so a code made at time t works up to t + 899,999 ms.
    if (QDateTime::currentMSecsSinceEpoch() >= expiresMs) {
        code.clear();
        return Refused(kCodeExpired);
    }
    if (attempts >= kCodeAttempts) {
        code.clear();
        return Refused(kCodeSpent);
    }
    if (Trim(typed) != code) {
        // The count lives in the member through the reference, so it carries over between
        // requests. Wrong tries one to four answer kBadCode; the fifth raises attempts from 4 to
        // 5, clears the code and answers kCodeSpent. Later tries then meet the empty code at the
        // top and get kBadCode.
        if (++attempts >= kCodeAttempts) {
            code.clear();
            return Refused(kCodeSpent);
        }
        return Refused(kBadCode);
    }
    // A right code is cleared as well, so it works once. The empty optional tells the caller to go
    // on.
    code.clear();
    return std::nullopt;
}

// Replaces a pending code together with its deadline and its count, so an earlier mailed code
// stops working and the member has five tries again. It works on a member not yet stored, as in
// registration, and on a stored one, as in a resend.
void NewActivationCode(TStandInMember &m)
{
    m.ActivationCode = NewCode();
    m.ActivationExpiresMs = QDateTime::currentMSecsSinceEpoch() + kCodeLifetimeMs;
    m.ActivationAttempts = 0;
}

// Recovery has its own three fields, so asking for a password reset leaves a pending activation
// code and its tries alone.
void NewRecoveryCode(TStandInMember &m)
{
    m.RecoveryCode = NewCode();
    m.RecoveryExpiresMs = QDateTime::currentMSecsSinceEpoch() + kCodeLifetimeMs;
    m.RecoveryAttempts = 0;
}

// The reply shared by password and Google sign-in, so a client reads "jwtToken" from the same
// place in both.
Reply TokenReply(const QString &token)
{
    auto row = std::make_unique<TJSONObject>();
    row->AddPair("jwtToken", token);
    return Ok(QStringLiteral("Giriş başarılı."), Rows(std::move(row)));
}

// "Mails" a text: kept with the stand-in's mail and printed to its log, so a person trying the
// program can read the code.
void SendMail(const TPlatformStandIn &server, TStandInData &data, const QString &to, const QString &subject,
              const QString &text)
{
    // This appends to data.Mail, so callers run it inside With, where they hold the data.
    TJSONObject mail;
    mail.AddPair("recipients", to).AddPair("subject", subject).AddPair("bodyText", text).AddPair("sent", NowIso());
    data.Mail.append(mail.ToJSON().toUtf8());
    server.LogMail(QStringLiteral("mail to %1: %2: %3").arg(to, subject, text));
}

bool LooksLikeEmail(const QString &email)
{
    static const QRegularExpression shape(QStringLiteral(R"(^[^@\s]+@[^@\s]+\.[^@\s]+$)"));
    return shape.match(email).hasMatch();
}

// Taking a token out of Tokens is enough to end its session, because MemberOfToken starts from
// that map. erase returns the next position, so the loop steps forward itself only when it keeps
// an entry.
void EndSessions(TStandInData &data, const QString &email)
{
    for (auto it = data.Tokens.begin(); it != data.Tokens.end();)
        it = SameText(it.value(), email) ? data.Tokens.erase(it) : std::next(it);
}

// The e-mail claim of a token the stand-in's Google issued.
QString GoogleEmail(TStandInData &data, const QString &idToken)
{
    // An unknown token gives an empty text, which the caller takes as a failed sign-in.
    return data.GoogleIdTokens.value(Trim(idToken));
}

} // namespace

// The handlers registered here run later, once per request, and those that capture this need the
// server to outlive them. A Route handler opens With itself when it needs the data; a MemberRoute
// handler is handed the data and the member.
void TPlatformStandIn::AddAccountRoutes()
{
    Route("POST", "Auth/Login", [this](const Request &req) {
        const auto body = BodyObject(req);
        const QString user = Trim(body->GetString("user"));
        const QString password = body->GetString("password");
        QString hash;
        bool activated = false;
        // Copies what the check needs, because the member pointer must not be used once With has
        // returned: another request may change the list meanwhile.
        With([&](Data &data) {
            if (const Member *m = data.FindMember(user)) {
                hash = m->PasswordHash;
                activated = m->Activated;
            }
        });
        // The slow hash runs outside the lock; a missing member costs the same time.
        const bool passwordOk = CheckPassword(password, hash.isEmpty() ? QStringLiteral("pbkdf2-sha256$20000$AA==$AA==") : hash)
                                && !hash.isEmpty();
        if (!passwordOk)
            return Refused(kBadLogin, 401);
        // Asked after the password, so that only someone who knows it learns that the account
        // still waits for its code.
        if (!activated)
            return Refused(QStringLiteral("Hesabınız henüz doğrulanmadı. E-postanıza gönderilen kodu girin."));
        QString token;
        // The member is looked up again, since the account may have been deleted while the hash
        // ran. Then token stays empty and the answer is the same 401 as for a wrong password.
        With([&](Data &data) {
            if (Member *m = data.FindMember(user))
                token = IssueToken(data, m->Email);
        });
        return token.isEmpty() ? Refused(kBadLogin, 401) : TokenReply(token);
    });

    Route("POST", "Auth/MemberRegister", [this](const Request &req) {
        const auto body = BodyObject(req);
        const QString email = Trim(body->GetString("email"));
        const QString password = body->GetString("password");
        const QString displayName = Trim(body->GetString("displayName"));
        if (!LooksLikeEmail(email))
            return Refused(QStringLiteral("Geçerli bir e-posta adresi girin."));
        // The password is taken as typed, without trimming, so spaces count towards the six.
        // ChangePassword applies the same limit.
        if (password.size() < 6)
            return Refused(QStringLiteral("Şifre en az 6 karakter olmalı."));
        if (displayName.isEmpty())
            return Refused(QStringLiteral("Ad soyad boş olamaz."));
        // The member is built completely, slow hash included, before With is entered, so the data
        // is held just for the check and the append.
        Member m;
        m.Email = email;
        m.PasswordHash = HashPassword(password);
        m.Guid = NewGuid();
        m.SessionGuid = NewGuid();
        m.DisplayName = displayName;
        m.UserName = email.section(QLatin1Char('@'), 0, 0);
        m.Activated = false;
        NewActivationCode(m);
        bool taken = false;
        // The search and the append share one With. Split in two, a second registration of the
        // same address could slip in between and store it twice. The mail goes out only when the
        // member was stored.
        With([&](Data &data) {
            taken = data.FindMember(email) != nullptr;
            if (taken)
                return;
            data.Members.append(m);
            SendMail(*this, data, email, QStringLiteral("Vandrel doğrulama kodu"),
                     QStringLiteral("Doğrulama kodunuz: ") + m.ActivationCode);
        });
        return taken ? Refused(QStringLiteral("Bu e-posta adresi zaten kayıtlı."))
                     : Ok(QStringLiteral("Kayıt başarılı. E-postanıza gönderilen doğrulama kodunu girin."));
    });

    // The routes that name a member by the "email" of their body.
    const auto byEmail = [this](const QString &path, std::function<Reply(Data &, Member &, const TJSONObject &)> act) {
        // act is captured by value, because the parameter is gone by the time a request arrives.
        // It runs inside With, so the member reference holds for the whole call and its changes
        // land in the stored member.
        Route("POST", path, [this, act](const Request &req) {
            const auto body = BodyObject(req);
            Reply reply;
            With([&](Data &data) {
                Member *m = data.FindMember(body->GetString("email"));
                reply = m ? act(data, *m, *body) : Refused(kUnknownEmail);
            });
            return reply;
        });
    };

    byEmail("Auth/ValMemResendActCode", [this](Data &data, Member &m, const TJSONObject &) {
        // An activated member gets no new code, so nothing is left pending that ValMemActCode
        // would ignore anyway.
        if (m.Activated)
            return Refused(QStringLiteral("Hesabınız zaten doğrulanmış."));
        NewActivationCode(m);
        SendMail(*this, data, m.Email, QStringLiteral("Vandrel doğrulama kodu"), QStringLiteral("Doğrulama kodunuz: ") + m.ActivationCode);
        return Ok(QStringLiteral("Doğrulama kodu e-postanıza gönderildi."));
    });

    byEmail("Auth/ValMemActCode", [](Data &, Member &m, const TJSONObject &body) {
        // Repeating the request after a success answers Ok again, although the code has been used
        // up.
        if (m.Activated)
            return Ok(QStringLiteral("Hesabınız zaten doğrulanmış."));
        // The member's own fields are passed by reference, so a spent try or a cleared code is
        // kept for the next request.
        if (auto refused = CheckCode(m.ActivationCode, m.ActivationExpiresMs, m.ActivationAttempts,
                                     body.GetString("activationCode")))
            return *refused;
        m.Activated = true;
        return Ok(QStringLiteral("Hesabınız doğrulandı. Giriş yapabilirsiniz."));
    });

    byEmail("Auth/RecoverPassword", [this](Data &data, Member &m, const TJSONObject &) {
        NewRecoveryCode(m);
        SendMail(*this, data, m.Email, QStringLiteral("Vandrel şifre sıfırlama"),
                 QStringLiteral("Şifre sıfırlama kodunuz: ") + m.RecoveryCode);
        return Ok(QStringLiteral("Şifre sıfırlama kodu e-postanıza gönderildi."));
    });

    byEmail("Auth/ChangePassword", [](Data &data, Member &m, const TJSONObject &body) {
        // Both checks of the new password come before CheckCode, which uses up a right code. In
        // the other order a typing slip in the password would cost the member the code and force a
        // new mail.
        const QString password = body.GetString("newPassword");
        if (password != body.GetString("reNewPassword"))
            return Refused(QStringLiteral("Şifreler eşleşmiyor."));
        if (password.size() < 6)
            return Refused(QStringLiteral("Şifre en az 6 karakter olmalı."));
        if (auto refused = CheckCode(m.RecoveryCode, m.RecoveryExpiresMs, m.RecoveryAttempts, body.GetString("confirmCode")))
            return *refused;
        m.PasswordHash = HashPassword(password);
        m.Activated = true; // the code proved the address
        EndSessions(data, m.Email); // every session of the old password ends
        return Ok(QStringLiteral("Şifreniz güncellendi."));
    });

    Route("POST", "Auth/GoogleLogin", [this](const Request &req) {
        const QString idToken = BodyObject(req)->GetString("idToken");
        Reply reply;
        With([&](Data &data) {
            const QString email = GoogleEmail(data, idToken);
            if (email.isEmpty()) {
                reply = Refused(QStringLiteral("Google kimlik doğrulaması başarısız."));
                return;
            }
            Member *m = data.FindMember(email);
            if (!m) { // a first Google sign-in registers the member
                Member fresh;
                fresh.Email = email;
                fresh.Guid = NewGuid();
                fresh.SessionGuid = NewGuid();
                fresh.DisplayName = email.section(QLatin1Char('@'), 0, 0);
                fresh.UserName = fresh.DisplayName;
                // The list keeps a copy, so m must point at the stored element; fresh ends with
                // this block. The append may also move the other members, so pointers taken before
                // it are no longer good.
                data.Members.append(fresh);
                m = &data.Members.last();
            }
            m->Activated = true;
            reply = TokenReply(IssueToken(data, m->Email));
        });
        return reply;
    });

    // Apple's identity tokens cannot be checked here: the stand-in refuses them as the
    // platform refuses a token it cannot verify.
    Route("POST", "Auth/AppleLogin", [](const Request &) {
        return Refused(QStringLiteral("Apple ile giriş doğrulanamadı."));
    });

    MemberRoute("GET", "Auth/SessionKontrol", [this](Data &data, Member &member, const Request &req, const TJSONObject &) {
        auto row = std::make_unique<TJSONObject>();
        const QString token = req.Authorization.mid(QStringLiteral("Bearer ").size());
        // Widened before the multiplication: 30 days are 2,592,000 seconds, and times 1000 that no
        // longer fits an int. Zero or less switches the renewal by age off.
        const qint64 refreshMs = qint64(Settings().TokenRefreshSeconds) * 1000;
        // A token set in advance goes first, whatever the age of the current one. It is entered in
        // both maps so that it works like an issued one, then cleared so that it is handed out
        // once.
        if (!data.NextRefreshedToken.isEmpty()) {
            data.Tokens.insert(data.NextRefreshedToken, member.Email);
            data.TokenIssuedMs.insert(data.NextRefreshedToken, QDateTime::currentMSecsSinceEpoch());
            row->AddPair("newJwtToken", data.NextRefreshedToken);
            data.NextRefreshedToken.clear();
        } else if (refreshMs > 0 && data.TokenIssuedMs.contains(token)
                   && data.TokenIssuedMs.value(token) + refreshMs <= QDateTime::currentMSecsSinceEpoch()) {
            // Old enough: a new token; the old one lives out its own lifetime.
            row->AddPair("newJwtToken", IssueToken(data, member.Email));
        }
        // When no renewal is due the row goes out as an empty object; a client keeps its token if
        // "newJwtToken" is absent.
        return Ok(QString(), Rows(std::move(row)));
    });

    MemberRoute("GET", "Auth/GetAccountType", [](Data &, Member &member, const Request &, const TJSONObject &) {
        auto row = std::make_unique<TJSONObject>();
        row->AddPair("accountTypeName", member.AccountType);
        return Ok(QString(), Rows(std::move(row)));
    });

    MemberRoute("GET", "Auth/GetMemberProfile", [](Data &, Member &m, const Request &, const TJSONObject &) {
        auto row = std::make_unique<TJSONObject>();
        // "memberProjectGUID" and "memberId" carry the same value, the member's GUID.
        row->AddPair("sessionGuid", m.SessionGuid)
            .AddPair("memberProjectGUID", m.Guid)
            .AddPair("memberId", m.Guid)
            .AddPair("memberStatus", m.Activated ? "Aktif" : "Doğrulanmadı")
            .AddPair("displayName", m.DisplayName)
            .AddPair("userName", m.UserName)
            .AddPair("name", m.Name)
            .AddPair("surname", m.Surname)
            .AddPair("memberPoint", m.MemberPoint)
            .AddPair("memberBiography", m.Biography)
            .AddPair("memberWebsite", m.Website);
        return Ok(QString(), Rows(std::move(row)));
    });

    MemberRoute("DELETE", "Profile", [](Data &data, Member &member, const Request &, const TJSONObject &) {
        // Copies, because member refers into data.Members: removeIf shifts and destroys elements
        // while it runs, so its condition must not read through that reference. The member goes
        // last for the same reason, and member must not be used afterwards.
        const QString guid = member.Guid;
        const QString email = member.Email;
        data.Memberships.removeIf([&](const TStandInMembership &m) { return m.MemberGuid == guid; });
        EndSessions(data, email);
        data.Members.removeIf([&](const TStandInMember &m) { return m.Guid == guid; });
        return Ok(QStringLiteral("Hesabınız kalıcı olarak silindi."));
    });
}
