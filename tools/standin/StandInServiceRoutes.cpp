// The platform's services for running projects: cloud data lists and saves, the SQL template
// query, no-reply mail, notifications, the asset list and its files, and crash reports.

#include "StandInReplies.h"

#include "System.SysUtils.h"

#include <QRegularExpression>
#include <QUrl>

using namespace standin;

namespace {

// Cloud data sources by their list route; the save route is "<store>/insertupdate".
const char *const kCloudStores[] = {"Items",   "Products", "Customers", "Tasks",   "Employees", "Threads",
                                    "Types",   "Members",  "Groups",    "Masters", "Activities"};

// The route's ending depends on the store and must stay as spelled: "Items/listof", but
// "Products/listoff".
QString ListPath(const QString &store)
{
    return store + (store == QLatin1String("Items") ? QStringLiteral("/listof") : QStringLiteral("/listoff"));
}


const QString kNotMember = QStringLiteral("Project ID is invalid for this member.");

// Both filters must hold, and an empty one lets every row through. The GUID filter is compared
// with the value of each field, not just "GUID", so it also finds records that refer to another
// one. The text filter looks for its characters anywhere in the record's text, ignoring letter
// case.
bool RowMatches(const TJSONObject &row, const QString &filterGuid, const QString &filterStr)
{
    if (!filterGuid.isEmpty()) {
        bool found = false;
        for (int i = 0; i < row.Count() && !found; ++i)
            found = SameText(row.Pairs(i).JsonValue()->Value(), filterGuid);
        if (!found)
            return false;
    }
    return filterStr.isEmpty() || row.ToString().contains(filterStr, Qt::CaseInsensitive);
}

// Saves one record of a store: a record whose "GUID" names a stored one replaces it (or
// deletes it with "Rec_Deleted" 1), any other is added with a new "GUID".
QString SaveRecord(QList<QByteArray> &rows, TJSONObject &record)
{
    // A missing or blank GUID matches no stored record, so such a record goes on to the add step
    // below.
    QString guid = Trim(record.GetString("GUID"));
    const TJSONValue *deleted = record.GetValue("Rec_Deleted");
    const bool remove = deleted && deleted->AsInt(0) != 0;
    // Stored records are JSON text, so each is parsed to compare its GUID, and one that does not
    // parse is passed over. The function returns right after the first match, so removing an entry
    // inside the loop does not upset the index. A replacement is whole: fields the new record
    // leaves out are gone.
    for (int i = 0; i < rows.size(); ++i) {
        const auto stored = TJSONObject::ParseObject(QString::fromUtf8(rows[i]));
        if (!guid.isEmpty() && stored && SameText(stored->GetString("GUID"), guid)) {
            if (remove)
                rows.removeAt(i);
            else
                rows[i] = record.ToJSON().toUtf8();
            return guid;
        }
    }
    // Deleting a record that is not stored changes nothing; without this return it would be added
    // as a new one.
    if (remove)
        return guid;
    // A GUID that was sent but matches nothing is kept, so callers can choose their own. Only a
    // blank one is filled in, and the blank pair is removed first so that the record does not
    // carry two "GUID" pairs.
    if (guid.isEmpty()) {
        guid = NewGuid();
        record.RemovePair("GUID");
        record.AddPair("GUID", guid);
    }
    rows.append(record.ToJSON().toUtf8());
    return guid;
}

// ProjectGuid is left out of the row, as the caller already named the project in its request.
std::unique_ptr<TJSONObject> NotificationJson(const TStandInNotification &n)
{
    auto row = std::make_unique<TJSONObject>();
    row->AddPair("Notification_GUID", n.Guid)
        .AddPair("To_User_GUID", n.ToUserGuid)
        .AddPair("From_User_GUID", n.FromUserGuid)
        .AddPair("Title", n.Title)
        .AddPair("Body", n.Body)
        .AddPair("Created_Date", n.Created);
    return row;
}

// Adds one notification per project user the send reaches.
int Notify(TStandInData &data, const TStandInMembership &from, const QStringList &toUsers, const QString &title,
           const QString &body)
{
    int sent = 0;
    // Walks the sender's project rather than toUsers, so a GUID from another project reaches
    // nobody and one listed twice gets a single notification.
    for (const TStandInMembership &m : data.Memberships)
        if (m.ProjectGuid == from.ProjectGuid && toUsers.contains(m.UserGuid, Qt::CaseInsensitive)) {
            // Stores the membership's own spelling of the user GUID, not the caller's.
            // GetNotifications compares it exactly and relies on this.
            data.Notifications.append({NewGuid(), m.ProjectGuid, m.UserGuid, from.UserGuid, title, body, NowIso()});
            ++sent;
        }
    return sent;
}

// Includes the sender too, so a send to the whole project also reaches the one who sent it.
QStringList ProjectUsers(const TStandInData &data, const QString &projectGuid)
{
    QStringList users;
    for (const TStandInMembership &m : data.Memberships)
        if (m.ProjectGuid == projectGuid)
            users << m.UserGuid;
    return users;
}

} // namespace

void TPlatformStandIn::AddServiceRoutes()
{
    // Each store gets a list route and a save route. The handlers capture store by value because
    // they run long after this loop variable is gone.
    for (const char *name : kCloudStores) {
        const QString store = QString::fromLatin1(name);
        MemberRoute("POST", ListPath(store), [store](Data &data, Member &member, const Request &, const TJSONObject &body) {
            const TStandInMembership *m =
                data.MembershipIn(member.Guid, body.GetString("FirmGuid"), body.GetString("ProjectGuid"));
            if (!m)
                return Refused(kNotMember);
            auto rows = std::make_unique<TJSONArray>();
            // Reads with value(), which gives an empty list for a store without records and does
            // not create an entry for it.
            for (const QByteArray &json : data.CloudStores.value(m->ProjectGuid + QLatin1Char('/') + store)) {
                const auto row = TJSONObject::ParseObject(QString::fromUtf8(json));
                // A stored text that is not a JSON object is skipped. The match is added as a
                // clone because row still owns the parsed object.
                if (row && RowMatches(*row, Trim(body.GetString("FilterGuid")), Trim(body.GetString("FilterStr"))))
                    rows->Add(row->Clone());
            }
            return Ok(QString(), std::move(rows));
        });
        // The save body is an array of records, each carrying its firm and project.
        BodyLimit("POST", store + QStringLiteral("/insertupdate"), LargeBodyLimit); // many records at once
        // Parses the raw body itself, since the object a member route is handed cannot hold an
        // array. The parsed value must live as long as records, which points into it.
        MemberRoute("POST", store + QStringLiteral("/insertupdate"), [store](Data &data, Member &member, const Request &req, const TJSONObject &) {
            const auto parsed = TJSONValue::ParseJSONValue(req.Body);
            TJSONArray *records = parsed ? parsed->AsArray() : nullptr;
            if (!records || records->Count() == 0)
                return Refused(QStringLiteral("Kaydedilecek kayıt bulunamadı."));
            auto results = std::make_unique<TJSONArray>();
            // Each record is checked and saved on its own, so one batch may span several projects
            // and a refused record does not stop the rest. The results keep the order of the
            // records: if the second of three is refused, their RESULT_ID values are 1, 0 and 3.
            for (int i = 0; i < records->Count(); ++i) {
                TJSONObject *record = records->Items(i)->AsObject();
                const TStandInMembership *m = record ? data.MembershipIn(member.Guid, record->GetString("FirmGuid"),
                                                                       record->GetString("ProjectGuid"))
                                                     : nullptr;
                auto result = std::make_unique<TJSONObject>();
                if (!m) {
                    result->AddPair("RESULT_ID", 0).AddPair("ERR", kNotMember);
                } else {
                    // The [] operator creates the store on its first save. The key must be built
                    // exactly as in the list route and ExecuteQuery, or saved records would not be
                    // found there.
                    const QString guid = SaveRecord(data.CloudStores[m->ProjectGuid + QLatin1Char('/') + store], *record);
                    result->AddPair("RESULT_ID", i + 1).AddPair("RESULT_GUID", guid);
                }
                results->Add(std::move(result));
            }
            return Ok(QStringLiteral("Kayıt tamamlandı."), std::move(results));
        });
    }

    // No SQL engine stands in: the one query it answers is a whole cloud store.
    MemberRoute("POST", "Template/ExecuteQuery", [](Data &data, Member &member, const Request &, const TJSONObject &body) {
        const TStandInMembership *m = data.MembershipIn(member.Guid, body.GetString("firmGuid"), body.GetString("projectGuid"));
        if (!m)
            return Refused(kNotMember);
        // Anchored at both ends, so a column list or a WHERE clause is refused instead of being
        // ignored. "select * from items;" matches and captures "items".
        static const QRegularExpression selectAll(QStringLiteral(R"(^\s*select\s+\*\s+from\s+(\w+)\s*;?\s*$)"),
                                                  QRegularExpression::CaseInsensitiveOption);
        const auto match = selectAll.match(body.GetString("queryText"));
        if (!match.hasMatch())
            return Refused(QStringLiteral("Bu sorgu desteklenmiyor: yalnızca \"SELECT * FROM <tablo>\" çalışır."));
        // Takes the spelling from kCloudStores, not from the query: the table name may come in any
        // letter case, but the key in CloudStores is case-sensitive, so "items" has to become
        // "Items".
        QString store;
        for (const char *name : kCloudStores)
            if (SameText(match.captured(1), QLatin1String(name)))
                store = QString::fromLatin1(name);
        if (store.isEmpty())
            return Refused(QStringLiteral("Tablo bulunamadı: ") + match.captured(1));
        auto set = std::make_unique<TJSONArray>();
        // A record that does not parse appears as JSON null here, while the list route leaves it
        // out.
        for (const QByteArray &json : data.CloudStores.value(m->ProjectGuid + QLatin1Char('/') + store))
            set->Add(Parsed(json));
        // The answer is a list of result sets, so the rows sit one level deeper than in the list
        // routes: [[row, row]].
        auto sets = std::make_unique<TJSONArray>();
        sets->Add(std::move(set));
        return Ok(QString(), std::move(sets));
    });

    // Nothing is really sent: the request body is kept in data.Mail and a readable form goes to
    // LogMail.
    MemberRoute("POST", "Mail/SendNoReplay", [this](Data &data, Member &member, const Request &, const TJSONObject &body) {
        if (!data.MembershipIn(member.Guid, body.GetString("firmGuid"), body.GetString("projectGuid")))
            return Refused(kNotMember);
        if (Trim(body.GetString("recipients")).isEmpty())
            return Refused(QStringLiteral("Alıcı belirtilmedi."));
        data.Mail.append(body.ToJSON().toUtf8());
        // One arg() call with all three values fills the places in a single pass, so a "%2" inside
        // the recipients or the subject is not taken for a place to fill.
        LogMail(QStringLiteral("mail to %1: %2\n%3")
                    .arg(body.GetString("recipients"), body.GetString("subject"), body.GetString("bodyText")));
        return Ok(QStringLiteral("E-posta gönderildi."));
    });

    MemberRoute("POST", "Notification/RegisterDeviceToken", [](Data &data, Member &, const Request &, const TJSONObject &body) {
        if (Trim(body.GetString("deviceToken")).isEmpty())
            return Refused(QStringLiteral("Cihaz anahtarı boş olamaz."));
        // Adds a record at each call without looking for an earlier one, so a device that
        // registers twice is held twice.
        data.DeviceTokens.append(body.ToJSON().toUtf8());
        return Ok(QStringLiteral("Cihaz kaydedildi."));
    });
    MemberRoute("POST", "Notification/UnregisterDeviceToken", [](Data &data, Member &, const Request &, const TJSONObject &body) {
        const QString token = body.GetString("deviceToken");
        // Removes every record with this token, which also clears repeated registrations. The
        // answer is the same when none matched.
        data.DeviceTokens.removeIf([&](const QByteArray &json) {
            const auto o = TJSONObject::ParseObject(QString::fromUtf8(json));
            return o && o->GetString("deviceToken") == token;
        });
        return Ok(QStringLiteral("Cihaz kaydı silindi."));
    });
    // Answers only what was sent to the caller's own user in this project. filterGuid picks a
    // single notification and filter searches title and body; when both are given, both must hold.
    MemberRoute("GET", "Notification/GetNotifications", [](Data &data, Member &member, const Request &req, const TJSONObject &) {
        const TStandInMembership *m = data.MembershipIn(member.Guid, req.Param("firmGuid"), req.Param("projectGuid"));
        if (!m)
            return Refused(kNotMember);
        const QString filterGuid = Trim(req.Param("filterGuid"));
        const QString filter = Trim(req.Param("filter"));
        auto rows = std::make_unique<TJSONArray>();
        for (const TStandInNotification &n : data.Notifications)
            if (n.ProjectGuid == m->ProjectGuid && n.ToUserGuid == m->UserGuid
                && (filterGuid.isEmpty() || SameText(n.Guid, filterGuid))
                && (filter.isEmpty() || n.Title.contains(filter, Qt::CaseInsensitive)
                    || n.Body.contains(filter, Qt::CaseInsensitive)))
                rows->Add(NotificationJson(n));
        return Ok(QString(), std::move(rows));
    });
    // Makes the handler for the three send routes, which differ only in these two flags. The inner
    // lambda copies the flags because it outlives this call.
    const auto send = [](bool toAll, bool except) {
        return [toAll, except](Data &data, Member &member, const Request &, const TJSONObject &body) {
            const TStandInMembership *m =
                data.MembershipIn(member.Guid, body.GetString("firmGuid"), body.GetString("projectGuid"));
            if (!m)
                return Refused(kNotMember);
            // A single recipient is not checked here: Notify delivers only to users of this
            // project, so an unknown GUID ends as a count of zero.
            QStringList to = toAll ? ProjectUsers(data, m->ProjectGuid) : QStringList{Trim(body.GetString("toUserGuid"))};
            // The excluded GUIDs may be separated by commas or semicolons, with spaces around
            // them: "A, b;C" takes out A, B and C.
            if (except)
                // GUIDs compare ignoring letter case, as delivery compares them.
                for (const QString &excluded : body.GetString("excludedUserGuids").split(QRegularExpression("[,;]")))
                    to.removeIf([guid = Trim(excluded)](const QString &user) { return SameText(user, guid); });
            const int sent = Notify(data, *m, to, body.GetString("title"), body.GetString("body"));
            // Also reached when the exclusions leave nobody to send to.
            if (sent == 0)
                return Refused(QStringLiteral("Bildirim gönderilecek kullanıcı bulunamadı."));
            return Ok(QStringLiteral("Bildirim gönderildi (%1).").arg(sent));
        };
    };
    MemberRoute("POST", "Notification/SendToUser", send(false, false));
    MemberRoute("POST", "Notification/SendToProject", send(true, false));
    MemberRoute("POST", "Notification/SendToProjectExcept", send(true, true));

    MemberRoute("POST", "Assets/GetAssets", [](Data &data, Member &member, const Request &req, const TJSONObject &body) {
        const TStandInMembership *m = data.MembershipIn(member.Guid, body.GetString("firmGuid"), body.GetString("projectGuid"));
        if (!m)
            return Refused(kNotMember);
        auto rows = std::make_unique<TJSONArray>();
        for (const TStandInAsset &a : data.Assets)
            if (a.ProjectGuid == m->ProjectGuid) {
                auto row = std::make_unique<TJSONObject>();
                // The name is percent-encoded because it becomes part of an address: "a b.png"
                // turns into "a%20b.png", and a slash in a name would not split the path. Both
                // values go into one arg() call, so the "%20" is not mistaken for a place marker.
                const QString path = QStringLiteral("/files/%1/%2").arg(a.ProjectGuid, QString::fromLatin1(QUrl::toPercentEncoding(a.FileName)));
                // The request's origin goes in front of the path, so the link leads back to the
                // address the caller used.
                row->AddPair("Asset_FileName", a.FileName)
                    .AddPair("Asset_FileType", a.MimeType)
                    .AddPair("Asset_Physical_Path", req.Origin + path);
                rows->Add(std::move(row));
            }
        return Ok(QString(), std::move(rows));
    });
    // Asset files need no session: their addresses are what the platform hands out.
    Route("GET", "/files/", [this](const Request &req) {
        // Splits before decoding, so that an encoded slash stays inside the name:
        // "/files/P1/a%20b.png" gives "files", "P1" and "a%20b.png".
        const QStringList parts = req.Path.split(QLatin1Char('/'), Qt::SkipEmptyParts); // files, project, name
        // Stays the answer unless an asset matches, so a malformed path and an unknown file look
        // the same to the caller.
        Reply reply{404, "not found", 0, "text/plain"};
        if (parts.size() != 3)
            return reply;
        const QString name = QUrl::fromPercentEncoding(parts[2].toUtf8());
        // The content is copied into the reply while the lock is held, so the reply does not
        // depend on data after the lock is released.
        With([&](Data &data) {
            for (const TStandInAsset &a : data.Assets)
                if (a.ProjectGuid == parts[1] && a.FileName == name)
                    reply = Reply{200, a.Content, 0, a.MimeType.toUtf8()};
        });
        return reply;
    });

    MemberRoute("POST", "Diagnostics/CrashReport", [](Data &data, Member &, const Request &req, const TJSONObject &body) {
        if (Trim(body.GetString("reportId")).isEmpty())
            return Refused(QStringLiteral("Geçersiz hata raporu."));
        // Keeps the bytes as received; the parsed body serves only to check that a reportId is
        // there.
        data.CrashReports.append(req.Body);
        return Ok(QStringLiteral("Hata raporu alındı."));
    });
}
