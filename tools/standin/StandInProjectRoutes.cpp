// The platform's project routes: the member's project list, favourites, joining and leaving,
// the project's module rows and user data, and the version check.

#include "StandInReplies.h"

#include "System.SysUtils.h"

#include <QUrlQuery>
#include <QVersionNumber>

using namespace standin;

namespace {

// The messages the platform gives when a member reaches a project that is not his.
const QString kProjectInvalid = QStringLiteral("Project ID is invalid for this member.");
// Given by the user data route, while the module rows route answers the same failed membership
// check with kProjectInvalid.
const QString kMemberInvalid = QStringLiteral("Member ID is invalid for this project.");

// Builds one row of the member's project list by joining the membership with its project and that
// project's firm. When either lookup fails the row stays an empty object, and MemberProjects still
// adds it to its list.
std::unique_ptr<TJSONObject> ProjectRow(TStandInData &data, const TStandInMembership &m)
{
    auto row = std::make_unique<TJSONObject>();
    const TStandInProject *p = data.FindProject(m.ProjectGuid);
    // The firm is reached through the project, so it is looked up only once the project is known.
    const TStandInFirm *f = p ? data.FindFirm(p->FirmGuid) : nullptr;
    if (!p || !f)
        return row;
    row->AddPair("Firm_GUID", f->Guid)
        .AddPair("Project_GUID", p->Guid)
        .AddPair("Firm_Activation_Code", f->Code)
        .AddPair("Project_Activation_Code", p->Code)
        .AddPair("Project_Name", p->Name)
        .AddPair("ProjectMetaFile_LINK", p->MetaFileLink)
        .AddPair("ProjectIcon_LINK", p->IconLink)
        .AddPair("User_GUID", m.UserGuid)
        .AddPair("Member_Profile", m.Profile)
        .AddPair("Is_Favorite", m.Favorite)
        .AddPair("Is_Recent", !m.LastAccess.isEmpty());
    // A project that was never opened has Is_Recent false and no Last_Access_Date at all, rather
    // than an empty date.
    if (!m.LastAccess.isEmpty())
        row->AddPair("Last_Access_Date", m.LastAccess);
    return row;
}

// Rec_Deleted goes out as the number 1 or 0, not as a JSON boolean. Deleted rows are converted
// like the others, so the receiver has to look at this flag.
std::unique_ptr<TJSONObject> ModuleRowJson(const TStandInModuleRow &r)
{
    auto row = std::make_unique<TJSONObject>();
    row->AddPair("Param_GUID", r.ParamGuid)
        .AddPair("Param_Name", r.ParamName)
        .AddPair("Value_Str", r.ValueStr)
        .AddPair("Value_Text", r.ValueText)
        .AddPair("Value_Integer", r.ValueInteger)
        .AddPair("Value_Date", r.ValueDate)
        .AddPair("Rec_Deleted", r.RecDeleted ? 1 : 0);
    return row;
}


// Lets one version handler serve both methods: GET takes the value from the request's parameters,
// any other method from the JSON body. A body that is not a JSON object is read as an empty one.
QString ReadVersionParam(const TPlatformStandIn::Request &req, const char *name)
{
    if (req.Method == QLatin1String("GET"))
        return req.Param(QString::fromLatin1(name));
    return BodyObject(req)->GetString(QString::fromLatin1(name));
}

} // namespace

void TPlatformStandIn::AddProjectRoutes()
{
    // The rows follow the order of data.Memberships, so a newly joined project comes last.
    MemberRoute("POST", "Projects/Mobile/MemberProjects", [](Data &data, Member &member, const Request &, const TJSONObject &) {
        auto rows = std::make_unique<TJSONArray>();
        for (const TStandInMembership &m : data.Memberships)
            if (m.MemberGuid == member.Guid)
                rows->Add(ProjectRow(data, m));
        return Ok(QString(), std::move(rows));
    });

    // Sets the state the caller sends instead of flipping the stored one: sending true twice
    // leaves the project a favourite. The value must be a JSON boolean; a missing one is refused
    // before anything is looked up.
    MemberRoute("POST", "Projects/ToggleFavorite", [](Data &data, Member &member, const Request &, const TJSONObject &body) {
        const TJSONValue *favorite = body.GetValue("isFavorite");
        if (!favorite || !favorite->IsBoolean())
            return Refused(QStringLiteral("isFavorite alanı true veya false olmalı."));
        TStandInMembership *m = data.FindMembership(member.Guid, body.GetString("projectGuid"));
        if (!m)
            return Refused(QStringLiteral("Proje bulunamadı."));
        // The write goes through the pointer to the stored membership, which is why m is not const
        // here.
        m->Favorite = favorite->AsBoolean(false);
        return Ok(m->Favorite ? QStringLiteral("Favorilere eklendi.") : QStringLiteral("Favorilerden çıkarıldı."));
    });

    MemberRoute("POST", "Params/JoinDeveloperProject", [](Data &data, Member &member, const Request &, const TJSONObject &body) {
        // Trimming and upper-casing come first because the stored codes are compared exactly: "
        // ab12c-x9y8z " becomes "AB12C" and "X9Y8Z".
        const QStringList codes = UpperCase(Trim(body.GetString("firmAndProjectCode"))).split(QLatin1Char('-'));
        const TStandInProject *project = nullptr;
        // With any other number of parts, such as a code without its dash, project stays null and
        // the code is refused below. The project code is matched only within the firm that the
        // first half names, so two firms may use the same project code.
        if (codes.size() == 2)
            for (const TStandInFirm &f : data.Firms)
                if (f.Code == codes[0])
                    for (const TStandInProject &p : data.Projects)
                        if (p.FirmGuid == f.Guid && p.Code == codes[1])
                            project = &p;
        if (!project)
            return Refused(QStringLiteral("Aktivasyon kodu geçersiz."));
        // Keeps a member to one membership per project through this route.
        if (data.FindMembership(member.Guid, project->Guid))
            return Refused(QStringLiteral("Bu projeye zaten katıldınız."));
        // The fields not set here keep their defaults: profile 1, not a favourite, never opened.
        // The user GUID is new at each join, so a member who leaves and joins again is a different
        // project user, and notifications addressed to the earlier GUID no longer match.
        TStandInMembership m;
        m.MemberGuid = member.Guid;
        m.ProjectGuid = project->Guid;
        m.UserGuid = NewGuid();
        data.Memberships.append(m);
        return Ok(QStringLiteral("Projeye başarıyla katıldın: %1").arg(project->Name));
    });

    MemberRoute("POST", "Params/RemoveSelfFromProject", [](Data &data, Member &member, const Request &, const TJSONObject &body) {
        const TStandInMembership *m =
            data.MembershipIn(member.Guid, body.GetString("firmGuid"), body.GetString("projectGuid"));
        if (!m)
            return Refused(QStringLiteral("Bu projenin üyesi değilsiniz."));
        // Copied before the removal, because m points to an entry of the very list that removeIf
        // changes.
        const QString project = m->ProjectGuid;
        data.Memberships.removeIf(
            [&](const TStandInMembership &x) { return x.MemberGuid == member.Guid && x.ProjectGuid == project; });
        return Ok(QStringLiteral("Projeden ayrıldınız."));
    });

    // Answers the parameter rows of one module, ignoring letter case in the module and parameter
    // names. An empty paramName selects all the module's rows. A request for the entry script also
    // stamps LastAccess, even when no row matched, and that is what turns on Is_Recent in the
    // project list.
    MemberRoute("POST", "Params/MemberListOfFirmProjectParams", [](Data &data, Member &member, const Request &, const TJSONObject &body) {
        TStandInMembership *m = data.MembershipIn(member.Guid, body.GetString("firmGuid"), body.GetString("projectGuid"));
        if (!m)
            return Refused(kProjectInvalid);
        const QString module = Trim(body.GetString("moduleName"));
        const QString param = Trim(body.GetString("paramName"));
        auto rows = std::make_unique<TJSONArray>();
        for (const TStandInModuleRow &r : data.ModuleRows)
            if (r.ProjectGuid == m->ProjectGuid && SameText(r.Module, module)
                && (param.isEmpty() || SameText(Trim(r.ParamName), param)))
                rows->Add(ModuleRowJson(r));
        // Fetching the entry script is what opening a project looks like from here.
        if (SameText(module, QStringLiteral("PROJECT.SCRIPT")))
            m->LastAccess = NowIso();
        return Ok(QString(), std::move(rows));
    });

    // The dataId chooses the answer: two reserved ids are built from the memberships, any other is
    // looked up in UserData. The reserved ids are tested first, so a stored entry under one of
    // those names is not reached.
    MemberRoute("GET", "Params/ProjectUserData", [](Data &data, Member &member, const Request &req, const TJSONObject &) {
        const TStandInMembership *m = data.MembershipIn(member.Guid, req.Param("firmGuid"), req.Param("projectGuid"));
        if (!m)
            return Refused(kMemberInvalid);
        const QString dataId = Trim(req.Param("dataId"));
        if (dataId.isEmpty())
            return Refused(QStringLiteral("dataId boş olamaz."));
        if (SameText(dataId, QStringLiteral("USERGUID"))) {
            auto row = std::make_unique<TJSONObject>();
            row->AddPair("RESULT_DATA", m->UserGuid)
                .AddPair("Member_Profile", m->Profile)
                .AddPair("Display_Name", member.DisplayName);
            return Ok(QString(), Rows(std::move(row)));
        }
        // Lists every user of the project, the caller included.
        if (SameText(dataId, QStringLiteral("AllUsersGUID"))) {
            auto rows = std::make_unique<TJSONArray>();
            for (const TStandInMembership &x : data.Memberships)
                if (x.ProjectGuid == m->ProjectGuid) {
                    auto row = std::make_unique<TJSONObject>();
                    row->AddPair("User_GUID", x.UserGuid).AddPair("Member_Profile", x.Profile);
                    rows->Add(std::move(row));
                }
            return Ok(QString(), std::move(rows));
        }
        // Unlike the reserved ids, this key is matched with its letter case. An id with nothing
        // stored answers an empty array, not a refusal.
        const QString key = m->ProjectGuid + QLatin1Char('/') + dataId;
        return Ok(QString(), data.UserData.contains(key) ? Parsed(data.UserData.value(key))
                                                          : std::make_unique<TJSONArray>());
    });

    // The version check answers GET and POST alike, without a session.
    const Handler version = [this](const Request &req) {
        const QString platform = Trim(ReadVersionParam(req, "platform"));
        const QString current = Trim(ReadVersionParam(req, "currentVersion"));
        if (platform.isEmpty() || current.isEmpty())
            return Refused(QStringLiteral("platform ve currentVersion gerekli."));
        // Copied under the lock so that the reply can be built after the lock is released.
        TStandInVersion v;
        With([&](Data &data) { v = data.Version; });
        auto verdict = std::make_unique<TJSONObject>();
        // Compares number by number, not as text: "1.9.0" is older than "1.10.0", though as text
        // it would sort after it.
        const bool old = QVersionNumber::fromString(current) < QVersionNumber::fromString(v.MinimumVersion);
        // An update is required only on the platform the seed's version names; another platform
        // gets false however old its version is, along with the same title, message and store
        // address.
        verdict->AddPair("platform", platform)
            .AddPair("isUpdateRequired", SameText(platform, v.Platform) && old)
            .AddPair("title", v.Title)
            .AddPair("message", v.Message)
            .AddPair("storeUrl", v.StoreUrl);
        return Ok(QString(), std::move(verdict));
    };
    Route("POST", "Projects/VersControl", version);
    Route("GET", "Projects/VersControl", version);
}
