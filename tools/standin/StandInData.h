#pragma once
// The platform stand-in's data: what the platform knows about members, firms, projects and
// what their scripts store. Plain values, guarded by the stand-in's lock (TPlatformStandIn::With).

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QPair>
#include <QString>
#include <QStringList>

struct TStandInMember {
    QString Email;
    QString PasswordHash; // HashPassword's form; never the password itself
    QString Guid;
    QString DisplayName;
    QString UserName;
    QString Name;
    QString Surname;
    QString AccountType = QStringLiteral("AppUser");
    bool Activated = true;
    QString ActivationCode; // mailed at registration and on request
    QString RecoveryCode;   // mailed by a password recovery
    // A code is good until it expires or its wrong attempts run out (a new code starts over).
    qint64 ActivationExpiresMs = 0;
    int ActivationAttempts = 0;
    qint64 RecoveryExpiresMs = 0;
    int RecoveryAttempts = 0;
    QString MemberPoint = QStringLiteral("0");
    QString Biography;
    QString Website;
    QString SessionGuid;
};

struct TStandInFirm {
    QString Guid;
    QString Name;
    QString Code; // five characters, 0-9 and A-Z: the first half of a join code
};

struct TStandInProject {
    QString FirmGuid;
    QString Guid;
    QString Name;
    QString Code; // five characters: the second half of a join code
    QString IconLink;
    QString MetaFileLink;
};

// A member's place in a project.
struct TStandInMembership {
    QString MemberGuid;
    QString ProjectGuid;
    QString UserGuid;   // the member's project user
    int Profile = 1;
    bool Favorite = false;
    QString LastAccess; // ISO 8601 in UTC; empty: never opened
};

// One parameter row of a project module ("PROJECT.SCRIPT", "PROJECT.SCRIPT.UNIT", ...).
struct TStandInModuleRow {
    QString ProjectGuid;
    QString Module;
    QString ParamGuid;
    QString ParamName;
    QString ValueStr;
    QString ValueText;
    qint64 ValueInteger = 0;
    QString ValueDate;
    bool RecDeleted = false;
};

struct TStandInNotification {
    QString Guid;
    QString ProjectGuid;
    QString ToUserGuid;
    QString FromUserGuid;
    QString Title;
    QString Body;
    QString Created; // ISO 8601 in UTC
};

struct TStandInAsset {
    QString ProjectGuid;
    QString FileName;
    QString MimeType;
    QByteArray Content; // served at "/files/<project>/<file name>"
};

// What the version check answers.
struct TStandInVersion {
    QString Platform = QStringLiteral("MacOS");
    QString MinimumVersion = QStringLiteral("1.0.0"); // older versions must update
    QString Title;
    QString Message;
    QString StoreUrl = QStringLiteral("https://vandrel.app/indir");
};

struct TStandInData {
    QList<TStandInMember> Members;
    QMap<QString, QString> Tokens; // token → member e-mail
    QMap<QString, qint64> TokenIssuedMs; // token → when it was issued (tokens of the seed: absent)
    qint64 TokenLifetimeMs = 0;          // 0: tokens never end
    QList<TStandInFirm> Firms;
    QList<TStandInProject> Projects;
    QList<TStandInMembership> Memberships;
    QList<TStandInModuleRow> ModuleRows;
    QMap<QString, QByteArray> UserData;            // "<project GUID>/<data id>" → the "data" JSON
    QMap<QString, QList<QByteArray>> CloudStores;  // "<project GUID>/<store>" → JSON records
    QList<TStandInNotification> Notifications;
    QList<QByteArray> DeviceTokens;                // JSON records as registered
    QList<QByteArray> Mail;                        // JSON bodies of sent mail
    QList<TStandInAsset> Assets;
    QList<QByteArray> CrashReports;                // JSON bodies as received
    TStandInVersion Version;
    // The next session check answers with this new token (then it is cleared).
    QString NextRefreshedToken;
    // The stand-in's Google: the accounts its authorization page offers, the codes it issued
    // (code → (challenge, ID token)) and the ID tokens it issued (token → e-mail).
    QStringList GoogleAccounts;
    // The authorization page's open choices: ticket → the request's redirect, state and challenge.
    struct GoogleChoice {
        QString Redirect;
        QString State;
        QString Challenge;
        qint64 ExpiresMs = 0;
    };
    QMap<QString, GoogleChoice> GoogleChoices;
    QMap<QString, QPair<QString, QString>> GoogleCodes;
    QMap<QString, QString> GoogleIdTokens;

    TStandInMember *FindMember(const QString &email);
    // The member of a live token: known, and not older than TokenLifetimeMs.
    TStandInMember *MemberOfToken(const QString &token);
    TStandInProject *FindProject(const QString &guid);
    TStandInMembership *FindMembership(const QString &memberGuid, const QString &projectGuid);
    // The member's place in the firm's project; null when the project is not the firm's or the
    // member is not in it.
    TStandInMembership *MembershipIn(const QString &memberGuid, const QString &firmGuid, const QString &projectGuid);
    TStandInFirm *FindFirm(const QString &guid);

    // Reads a seed folder: "platform.json" (members, firms, projects with their module
    // parameters, memberships, user data, cloud stores, the version check), the units of each project under "projects/<folder>/"
    // and the files under "assets/<folder>/". Raises Exception naming what is wrong.
    static TStandInData LoadSeed(const QString &folder);
};

// "pbkdf2-sha256$<iterations>$<salt>$<hash>", salt and hash in Base64: a slow salted hash.
QString HashPassword(const QString &password);
bool CheckPassword(const QString &password, const QString &hash);

QString NewGuid();
