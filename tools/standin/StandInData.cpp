#include "StandInData.h"

#include "System.JSON.h"
#include "System.SysUtils.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

namespace {

// The count is written into each stored hash, so a new value affects only hashes made from then
// on.
constexpr int kHashIterations = 20000;
constexpr int kSaltBytes = 16;
// Changing this makes every hash stored at the old length fail, since CheckPassword derives this
// many bytes and compares the sizes.
constexpr int kHashBytes = 32;

// Salt and password are passed with their lengths, so zero bytes in them do not cut them short.
QByteArray Pbkdf2(const QByteArray &password, const QByteArray &salt, int iterations)
{
    QByteArray out(kHashBytes, '\0');
    if (PKCS5_PBKDF2_HMAC(password.constData(), int(password.size()),
                          reinterpret_cast<const unsigned char *>(salt.constData()), int(salt.size()), iterations,
                          EVP_sha256(), kHashBytes, reinterpret_cast<unsigned char *>(out.data()))
        != 1)
        throw Exception(QStringLiteral("cannot hash a password"));
    return out;
}

QByteArray ReadFile(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw Exception(QStringLiteral("cannot read %1: %2").arg(path, f.errorString()));
    return f.readAll();
}

QString Text(const TJSONObject &o, const char *name, const QString &def = {})
{
    return o.GetString(QString::fromLatin1(name), def);
}

const TJSONArray *ArrayOf(const TJSONObject &o, const char *name)
{
    const TJSONValue *v = o.GetValue(QString::fromLatin1(name));
    return v ? v->AsArray() : nullptr;
}

// Every object element of an array member, in order.
template <typename F>
void EachObject(const TJSONObject &root, const char *name, F &&f)
{
    // When the array is missing f is not called at all, which makes the seed's sections optional.
    // Elements that are not objects are passed over without an error.
    if (const TJSONArray *items = ArrayOf(root, name))
        for (int i = 0; i < items->Count(); ++i)
            if (const TJSONObject *o = items->Items(i)->AsObject())
                f(*o);
}

// A version 5 UUID is a hash of the namespace and the text, so the same scope and name give the
// same GUID on every start. Changing the namespace or the "/" would change all derived GUIDs, and
// the comparison is exact: "Main.x" and "main.x" give different ones.
QString StableGuid(const QString &scope, const QString &name)
{
    static const QUuid ns = QUuid::fromString(QStringLiteral("{6f1c2a9e-54b3-4d0e-9a51-2c8f0d7b3e11}"));
    return QUuid::createUuidV5(ns, scope + QLatin1Char('/') + name).toString(QUuid::WithoutBraces);
}

QString MimeTypeOf(const QString &fileName)
{
    static const QMap<QString, QString> types = {
        {"png", "image/png"},       {"jpg", "image/jpeg"},    {"jpeg", "image/jpeg"}, {"gif", "image/gif"},
        {"svg", "image/svg+xml"},   {"json", "application/json"}, {"txt", "text/plain"}, {"pdf", "application/pdf"},
        {"html", "text/html"},
    };
    // The suffix is what follows the last dot, in lower case: "Logo.PNG" gives image/png, while
    // "a.tar.gz" is looked up as "gz" and gets the general type.
    return types.value(QFileInfo(fileName).suffix().toLower(), QStringLiteral("application/octet-stream"));
}

// A project's folder: "Main.*" is the entry script; a "<Name>.dfm" is a form design and the
// other file of that name its code; every other file is a unit whose dialect the host reads
// from its text.
void LoadUnits(TStandInData &data, const TStandInProject &project, const QString &folder)
{
    const QDir dir(folder);
    // A project must have its units folder. LoadAssets is laxer: a missing assets folder lists no
    // files and so adds nothing.
    if (!dir.exists())
        throw Exception(QStringLiteral("the units of project %1 are missing: %2").arg(project.Name, folder));
    // Sorting by name gives the rows the same order on each load.
    const QStringList files = dir.entryList(QDir::Files, QDir::Name);
    for (const QString &file : files) {
        const QString base = QFileInfo(file).completeBaseName();
        const QString text = QString::fromUtf8(ReadFile(dir.filePath(file)));
        TStandInModuleRow row;
        row.ProjectGuid = project.Guid;
        // Derived from the full file name, so a design and its code, which share a base name, get
        // different GUIDs.
        row.ParamGuid = StableGuid(project.Guid, file);
        row.ValueText = text;
        // The entry script is known by its base name alone, in any letter case and with any
        // extension, and ParamName is then the fixed "MAIN".
        if (SameText(base, QStringLiteral("Main"))) {
            row.Module = QStringLiteral("PROJECT.SCRIPT");
            row.ParamName = QStringLiteral("MAIN");
        } else {
            row.Module = QStringLiteral("PROJECT.SCRIPT.UNIT");
            const bool design = file.endsWith(QLatin1String(".dfm"), Qt::CaseInsensitive);
            // With Orders.dfm, Orders.txt and Tools.txt in the folder, the first becomes
            // MRFormDesign, the second MRFormCode because its design is in the list, and the third
            // Mirovan.
            const bool formCode = !design && files.contains(base + QStringLiteral(".dfm"));
            row.ValueStr = design ? QStringLiteral("MRFormDesign")
                                  : formCode ? QStringLiteral("MRFormCode") : QStringLiteral("Mirovan");
            // As the platform stores them: the row's GUID, "_", the unit name (".dfm" for a design).
            row.ParamName = row.ParamGuid + QLatin1Char('_') + (design ? base + QStringLiteral(".dfm") : base);
        }
        data.ModuleRows.append(row);
    }
}

void LoadAssets(TStandInData &data, const TStandInProject &project, const QString &folder)
{
    const QDir dir(folder);
    for (const QString &file : dir.entryList(QDir::Files, QDir::Name))
        data.Assets.append({project.Guid, file, MimeTypeOf(file), ReadFile(dir.filePath(file))});
}

} // namespace

// Random, unlike StableGuid: each call gives a new value, as members registered at run time need.
QString NewGuid()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

// The result is scheme, iterations, salt and hash, joined by "$", which Base64 does not use, so
// CheckPassword can split it without doubt. A new salt each time makes two hashes of the same
// password differ.
QString HashPassword(const QString &password)
{
    QByteArray salt(kSaltBytes, '\0');
    if (RAND_bytes(reinterpret_cast<unsigned char *>(salt.data()), kSaltBytes) != 1)
        throw Exception(QStringLiteral("no random bytes"));
    const QByteArray hash = Pbkdf2(password.toUtf8(), salt, kHashIterations);
    return QStringLiteral("pbkdf2-sha256$%1$%2$%3")
        .arg(kHashIterations)
        .arg(QString::fromLatin1(salt.toBase64()), QString::fromLatin1(hash.toBase64()));
}

// Repeats the derivation with the salt and the iteration count found in the stored text, so hashes
// made with another count still work. A malformed text counts as a wrong password and raises
// nothing.
bool CheckPassword(const QString &password, const QString &stored)
{
    const QStringList parts = stored.split(QLatin1Char('$'));
    if (parts.size() != 4 || parts[0] != QLatin1String("pbkdf2-sha256"))
        return false;
    bool ok = false;
    const int iterations = parts[1].toInt(&ok);
    // The bounds keep a bad stored count from failing the derivation or running it for a very long
    // time.
    if (!ok || iterations < 1 || iterations > 10'000'000)
        return false;
    const QByteArray expected = QByteArray::fromBase64(parts[3].toLatin1());
    const QByteArray actual = Pbkdf2(password.toUtf8(), QByteArray::fromBase64(parts[2].toLatin1()), iterations);
    // The sizes are compared first because CRYPTO_memcmp reads the same number of bytes from both
    // sides. Its time does not depend on where the first difference lies.
    return expected.size() == actual.size()
           && CRYPTO_memcmp(expected.constData(), actual.constData(), size_t(actual.size())) == 0;
}

// Letter case and outer blanks of the argument do not matter, so registration sees the same
// address in other capitals as taken. The stored address is not trimmed here, so whoever adds a
// member has to do that.
TStandInMember *TStandInData::FindMember(const QString &email)
{
    for (TStandInMember &m : Members)
        if (SameText(m.Email, Trim(email)))
            return &m;
    return nullptr;
}

TStandInMember *TStandInData::MemberOfToken(const QString &token)
{
    const QString email = Tokens.value(token);
    if (token.isEmpty() || email.isEmpty())
        return nullptr;
    // A lifetime of zero, or a token without a recorded issue time, means no expiry. Issued at
    // 1,000 with a lifetime of 60,000, a token works through 60,999 and is refused from 61,000.
    if (TokenLifetimeMs > 0 && TokenIssuedMs.contains(token)
        && TokenIssuedMs.value(token) + TokenLifetimeMs <= QDateTime::currentMSecsSinceEpoch())
        return nullptr; // expired
    // The token holds just an e-mail, so a token whose member has been deleted gives null here.
    return FindMember(email);
}

TStandInProject *TStandInData::FindProject(const QString &guid)
{
    for (TStandInProject &p : Projects)
        if (SameText(p.Guid, Trim(guid)))
            return &p;
    return nullptr;
}

TStandInFirm *TStandInData::FindFirm(const QString &guid)
{
    for (TStandInFirm &f : Firms)
        if (SameText(f.Guid, Trim(guid)))
            return &f;
    return nullptr;
}

// memberGuid must have the exact stored spelling, while projectGuid may differ in case and outer
// blanks.
TStandInMembership *TStandInData::FindMembership(const QString &memberGuid, const QString &projectGuid)
{
    for (TStandInMembership &m : Memberships)
        if (m.MemberGuid == memberGuid && SameText(m.ProjectGuid, Trim(projectGuid)))
            return &m;
    return nullptr;
}

TStandInMembership *TStandInData::MembershipIn(const QString &memberGuid, const QString &firmGuid,
                                               const QString &projectGuid)
{
    const TStandInProject *p = FindProject(projectGuid);
    // The project must belong to the named firm. An unknown project, another firm's project and a
    // missing membership all give null, so the caller cannot tell them apart.
    if (!p || !SameText(p->FirmGuid, Trim(firmGuid)))
        return nullptr;
    return FindMembership(memberGuid, p->Guid);
}

TStandInData TStandInData::LoadSeed(const QString &folder)
{
    const QDir dir(folder);
    // rootValue owns the parsed tree and root merely points into it, so it has to live until the
    // end of the load.
    const auto rootValue = TJSONValue::ParseJSONValue(ReadFile(dir.filePath(QStringLiteral("platform.json"))));
    const TJSONObject *root = rootValue ? rootValue->AsObject() : nullptr;
    if (!root)
        throw Exception(QStringLiteral("%1 is not a JSON object").arg(dir.filePath(QStringLiteral("platform.json"))));

    TStandInData data;
    EachObject(*root, "members", [&](const TJSONObject &o) {
        TStandInMember m;
        m.Email = Text(o, "email");
        m.PasswordHash = Text(o, "passwordHash");
        // Without a "guid" the member's identity hangs on the e-mail: changing the address in the
        // seed gives another GUID.
        m.Guid = Text(o, "guid", StableGuid(QStringLiteral("member"), m.Email));
        m.DisplayName = Text(o, "displayName");
        m.UserName = Text(o, "userName");
        m.Name = Text(o, "name");
        m.Surname = Text(o, "surname");
        // Passing the field itself as the default keeps the value the struct starts with when the
        // seed has none.
        m.AccountType = Text(o, "accountType", m.AccountType);
        m.MemberPoint = Text(o, "memberPoint", m.MemberPoint);
        m.Biography = Text(o, "biography");
        m.Website = Text(o, "website");
        m.SessionGuid = StableGuid(QStringLiteral("session"), m.Email);
        // Only the start of the hash is checked here; CheckPassword judges the rest at sign-in.
        if (m.Email.isEmpty() || !m.PasswordHash.startsWith(QLatin1String("pbkdf2-sha256$")))
            throw Exception(QStringLiteral("a member needs an e-mail and a password hash"));
        data.Members.append(m);
    });
    // The accounts the stand-in's Google page offers: "googleAccounts", or the one "googleAccount".
    if (const TJSONArray *accounts = root->GetValue(QStringLiteral("googleAccounts"))
                                         ? root->GetValue(QStringLiteral("googleAccounts"))->AsArray()
                                         : nullptr) {
        for (int i = 0; i < accounts->Count(); ++i)
            if (const QString account = Trim(accounts->Items(i)->Value()); !account.isEmpty())
                data.GoogleAccounts.append(account);
    }
    // The single account is added after the list, unless the same spelling is already there.
    if (const QString account = Trim(Text(*root, "googleAccount")); !account.isEmpty() && !data.GoogleAccounts.contains(account))
        data.GoogleAccounts.append(account);
    EachObject(*root, "firms", [&](const TJSONObject &o) {
        data.Firms.append({Text(o, "guid"), Text(o, "name"), UpperCase(Text(o, "code"))});
    });
    EachObject(*root, "projects", [&](const TJSONObject &o) {
        TStandInProject p{Text(o, "firmGuid"), Text(o, "guid"), Text(o, "name"), UpperCase(Text(o, "code")),
                          Text(o, "iconLink"), Text(o, "metaFileLink")};
        // This needs the firms loaded already, so "firms" is read before "projects", whatever
        // their order in the file.
        if (!data.FindFirm(p.FirmGuid))
            throw Exception(QStringLiteral("project %1 names an unknown firm").arg(p.Name));
        data.Projects.append(p);
        // The one folder name serves twice: under projects/ for the units and under assets/ for
        // the files.
        const QString units = Text(o, "folder");
        LoadUnits(data, p, dir.filePath(QStringLiteral("projects/") + units));
        // Parameters of other modules ("PROJECT.DATA.REMOTESERVICE", ...), as the project's
        // scripts ask for them one by one.
        EachObject(o, "params", [&](const TJSONObject &param) {
            TStandInModuleRow row;
            row.ProjectGuid = p.Guid;
            row.Module = Text(param, "module");
            row.ParamName = Text(param, "name");
            // The module is part of the name, so equal parameter names in two modules get separate
            // GUIDs.
            row.ParamGuid = StableGuid(p.Guid, row.Module + QLatin1Char('/') + row.ParamName);
            row.ValueStr = Text(param, "valueStr");
            row.ValueText = Text(param, "valueText");
            const TJSONValue *integer = param.GetValue(QStringLiteral("valueInteger"));
            row.ValueInteger = integer ? integer->AsInt(0) : 0;
            row.ValueDate = Text(param, "valueDate");
            data.ModuleRows.append(row);
        });
        LoadAssets(data, p, dir.filePath(QStringLiteral("assets/") + units));
    });
    EachObject(*root, "memberships", [&](const TJSONObject &o) {
        const TStandInMember *member = data.FindMember(Text(o, "member"));
        const TStandInProject *project = data.FindProject(Text(o, "project"));
        if (!member || !project)
            throw Exception(QStringLiteral("a membership names an unknown member or project"));
        TStandInMembership m;
        // Both GUIDs are copied from the records found, not from the seed's text, because
        // FindMembership compares the member's GUID exactly.
        m.MemberGuid = member->Guid;
        m.ProjectGuid = project->Guid;
        // Derived from the pair, so the same member has a different user GUID in each project.
        m.UserGuid = Text(o, "userGuid", StableGuid(member->Guid, project->Guid));
        const TJSONValue *profile = o.GetValue(QStringLiteral("profile"));
        m.Profile = profile ? profile->AsInt(1) : 1;
        const TJSONValue *favorite = o.GetValue(QStringLiteral("favorite"));
        m.Favorite = favorite && favorite->AsBoolean(false);
        m.LastAccess = Text(o, "lastAccess");
        data.Memberships.append(m);
    });
    EachObject(*root, "userData", [&](const TJSONObject &o) {
        const TJSONValue *value = o.GetValue(QStringLiteral("data"));
        // The key is "project/dataId" as the seed spells it, so a reader must build it the same
        // way. A repeated key replaces the earlier value, and missing data is stored as an empty
        // JSON array.
        data.UserData.insert(Text(o, "project") + QLatin1Char('/') + Text(o, "dataId"),
                             value ? value->ToJSON().toUtf8() : QByteArray("[]"));
    });
    EachObject(*root, "cloud", [&](const TJSONObject &o) {
        // The lookup creates the store, so one without rows still exists, as an empty list. Two
        // entries for the same store add their rows to one list.
        QList<QByteArray> &rows = data.CloudStores[Text(o, "project") + QLatin1Char('/') + Text(o, "store")];
        EachObject(o, "rows", [&](const TJSONObject &row) { rows.append(row.ToJSON().toUtf8()); });
    });
    if (const TJSONValue *v = root->GetValue(QStringLiteral("version")); v && v->AsObject()) {
        const TJSONObject &o = *v->AsObject();
        // Platform, minimum version and store address keep their built-in values when the seed
        // leaves them out; title and message become empty.
        data.Version.Platform = Text(o, "platform", data.Version.Platform);
        data.Version.MinimumVersion = Text(o, "minimumVersion", data.Version.MinimumVersion);
        data.Version.Title = Text(o, "title");
        data.Version.Message = Text(o, "message");
        data.Version.StoreUrl = Text(o, "storeUrl", data.Version.StoreUrl);
    }
    return data;
}
