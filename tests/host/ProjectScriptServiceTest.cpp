// The project script service against the platform stand-in: assembling a project from its two
// modules, one parameter, project user data, and every failure ending in one error text.

#include "HostFixture.h"
#include "Vd.ProjectScriptService.h"
#include "Vd.ApiReply.h"

#include "System.JSON.h"

#include <optional>

namespace {

// Gathers what one request delivered through its callbacks. A field stays empty until its callback
// has run, so an empty text that arrived differs from no answer at all.
struct Outcome {
    std::optional<TVdProject> project;
    std::optional<TVdProjectParam> param;
    std::optional<QString> data;
    std::optional<QString> error;
    bool Done() const { return project || param || data || error; }
};

// The unit names in the project's own order, so one comparison checks names, order and duplicates
// together.
QStringList Names(const TVdProject &p)
{
    QStringList names;
    for (const TVdScriptUnit &u : p.Units)
        names << u.UnitName;
    return names;
}

class ProjectScriptService : public HostServiceTest {
protected:
    // The callbacks write into the local through a reference, so the wait has to come before the
    // return. A success and a failure both end it, and the caller then looks at which field is
    // filled. The requests are drained before tests read the server's request list.
    Outcome Build()
    {
        Outcome out;
        TProjectScriptService::BuildProject(
            kFirm, kProject, "Demo", [&](const TVdProject &p) { out.project = p; },
            [&](const QString &e) { out.error = e; });
        EXPECT_TRUE(WaitUntil([&] { return out.Done(); }));
        DrainRequests();
        return out;
    }
    // A parameter that does not exist also arrives in param, with Found false; error is for
    // requests that failed.
    Outcome Param(const QString &module, const QString &name)
    {
        Outcome out;
        TProjectScriptService::FetchParam(
            kFirm, kProject, module, name, [&](const TVdProjectParam &p) { out.param = p; },
            [&](const QString &e) { out.error = e; });
        EXPECT_TRUE(WaitUntil([&] { return out.Done(); }));
        return out;
    }
    Outcome UserData(const QString &dataId)
    {
        Outcome out;
        TProjectScriptService::FetchProjectUserData(
            kFirm, kProject, dataId, [&](const QString &d) { out.data = d; }, [&](const QString &e) { out.error = e; });
        EXPECT_TRUE(WaitUntil([&] { return out.Done(); }));
        return out;
    }
};

} // namespace

TEST_F(ProjectScriptService, BuildsMainAndPairsFormDesignsWithTheirCode)
{
    // The name has spaces around it and is in lower case, yet the row is taken as the entry
    // script: the match trims and ignores case.
    AddRow("PROJECT.SCRIPT", "m1", " main ", "", "begin end.");
    // The row's own GUID and an underscore are cut from the front and ".DFM" from the end:
    // "G_Form1.DFM" becomes "Form1". The next row's "h_Form1" with GUID "H" becomes the same name,
    // so the two rows meet in one unit, one giving the design and the other the code.
    AddRow("PROJECT.SCRIPT.UNIT", "G", "G_Form1.DFM", "MRFormDesign", "object Form1: TForm1\nend");
    AddRow("PROJECT.SCRIPT.UNIT", "H", "h_Form1", "mrformcode", "unit code");
    AddRow("PROJECT.SCRIPT.UNIT", "", "Form2.dfm", "MRFormDesign", "object Form2: TForm2\nend");
    AddRow("PROJECT.SCRIPT.UNIT", "", "Lib", "MRLibrary", "lib v1");
    AddRow("PROJECT.SCRIPT.UNIT", "", "Lib", "Mirovan", "lib v2"); // same role: the later text wins
    AddRow("PROJECT.SCRIPT.UNIT", "", "Note", "Readme", "ignored kind");
    AddRow("PROJECT.SCRIPT.UNIT", "", "Gone", "Mirovan", "deleted", true);
    // A text of nothing but white space counts as no text, so no unit named Blank appears.
    AddRow("PROJECT.SCRIPT.UNIT", "", "Blank", "Mirovan", "  \n ");
    // Spelt exactly like the entry unit, this row is neither merged with it nor refused; it
    // becomes a second unit named Main. A spelling that differs in case is an error instead.
    AddRow("PROJECT.SCRIPT.UNIT", "", "Main", "Mirovan", "a unit row named Main");

    const Outcome out = Build();
    ASSERT_TRUE(out.project) << qPrintable(out.error.value_or(""));
    const TVdProject &p = *out.project;
    EXPECT_EQ(p.Guid, kProject);
    EXPECT_EQ(p.FirmGuid, kFirm);
    EXPECT_EQ(p.Name, "Demo");
    // Ten rows give five units. Note, Gone and Blank drop out, and the Form1 pair and the two Lib
    // rows each become one unit. The entry script comes first.
    EXPECT_EQ(Names(p), QStringList({"Main", "Form1", "Form2", "Lib", "Main"}));
    EXPECT_EQ(p.Units[0].SourceCode, "begin end.");
    EXPECT_EQ(p.Units[1].DesignResource, "object Form1: TForm1\nend");
    EXPECT_EQ(p.Units[1].SourceCode, "unit code");
    // A design without a code row still makes a unit, with empty source.
    EXPECT_EQ(p.Units[2].SourceCode, "");
    EXPECT_EQ(p.Units[3].SourceCode, "lib v2");
    EXPECT_EQ(p.Units[3].DesignResource, "");

    // Two module requests, each the whole module, with the members in the platform's order.
    QStringList bodies;
    for (const auto &r : server.Requests())
        if (r.Path == "Params/MemberListOfFirmProjectParams")
            bodies << QString::fromUtf8(r.Body);
    // The bodies are compared as text, so a changed member order fails here even though the JSON
    // would mean the same. The list also fixes the order of the requests: entry module first, then
    // units.
    EXPECT_EQ(bodies, QStringList({
                          R"({"firmGuid":"F1","projectGuid":"P1","moduleName":"PROJECT.SCRIPT","paramName":"","client":"ZODORADUDI"})",
                          R"({"firmGuid":"F1","projectGuid":"P1","moduleName":"PROJECT.SCRIPT.UNIT","paramName":"","client":"ZODORADUDI"})",
                      }));
}

TEST_F(ProjectScriptService, EntryScriptFallsBackToTheFirstLiveScript)
{
    // The name matches, but the row is deleted, so the search passes on to "Start". The resulting
    // unit is still called "Main", whatever the row's name was.
    AddRow("PROJECT.SCRIPT", "", "MAIN", "", "old", true);
    AddRow("PROJECT.SCRIPT", "", "Start", "", "begin end.");
    const Outcome out = Build();
    ASSERT_TRUE(out.project);
    EXPECT_EQ(Names(*out.project), QStringList({"Main"}));
    EXPECT_EQ(out.project->Units[0].SourceCode, "begin end.");
}

TEST_F(ProjectScriptService, AProjectWithoutAScriptFailsBeforeTheUnitModule)
{
    AddRow("PROJECT.SCRIPT", "", "MAIN", "", "old", true);
    // Live and rightly named, but its text is blank, so it is no script either. With the deleted
    // row above, nothing is left to fall back to.
    AddRow("PROJECT.SCRIPT", "", "MAIN", "", "   ");
    const Outcome out = Build();
    EXPECT_EQ(out.error, "This project has no MAIN script.");
    // One request means the load ended after the entry module; the units are not asked for once
    // the entry script is missing.
    EXPECT_EQ(server.CountRequests("Params/MemberListOfFirmProjectParams"), 1);
}

TEST_F(ProjectScriptService, UnitNamesDifferingOnlyInCaseFailNamingBoth)
{
    AddRow("PROJECT.SCRIPT", "", "MAIN", "", "begin end.");
    AddRow("PROJECT.SCRIPT.UNIT", "", "Tools", "MRLibrary", "a");
    AddRow("PROJECT.SCRIPT.UNIT", "", "TOOLS", "MRLibrary", "b");
    // Rows with exactly the same name and role merge, the later text winning. Here the names are
    // equal except for case, and that ends the build instead of choosing one.
    const Outcome out = Build();
    ASSERT_TRUE(out.error);
    EXPECT_TRUE(out.error->contains("'Tools' and 'TOOLS'")) << qPrintable(*out.error);

    // The entry unit is "Main": a unit row spelt "main" would shadow it the same way.
    QList<TVdScriptUnit> units;
    QString error;
    // Called directly, without a server: the first argument is the entry script's text, the second
    // the unit rows. A row lists GUID, name, kind, text, integer, date and deleted flag in that
    // order.
    EXPECT_FALSE(TProjectScriptService::AssembleUnits("x", {{"", "main", "Mirovan", "y", 0, "", 0}}, units, error));
    EXPECT_TRUE(error.contains("'Main' and 'main'")) << qPrintable(error);
}

TEST_F(ProjectScriptService, ModuleFailuresEndInOneErrorText)
{
    // A message from the server is shown as it is, whatever the HTTP status. Without one, a 200
    // reply that cannot be used gives "Could not load", and a failing status gives "An error
    // occurred while loading". Both fallbacks name the module.
    struct Case {
        TPlatformStandIn::Reply reply;
        const char *error;
    } cases[] = {
        {{200, R"({"status":false,"message":"Proje yok."})"}, "Proje yok."},
        {{200, R"({"status":true,"data":{}})"}, "Could not load project script parameters (PROJECT.SCRIPT)."},
        {{200, "not json"}, "Could not load project script parameters (PROJECT.SCRIPT)."},
        {{500, R"({"message":"Sunucu hatası"})"}, "Sunucu hatası"},
        {{500, "<html>"}, "An error occurred while loading project script parameters (PROJECT.SCRIPT)."},
    };
    for (const Case &c : cases) {
        server.Script("POST", "Params/MemberListOfFirmProjectParams", c.reply);
        // The optional itself is compared with the text, so a build that reported no error fails
        // the check too.
        EXPECT_EQ(Build().error, c.error) << c.reply.Body.constData();
    }
    // A dropped connection.
    TApiBaseUrlTestOverride closed{QStringLiteral("http://127.0.0.1:%1/services").arg(TPlatformStandIn::ClosedPort())};
    EXPECT_EQ(Build().error, "Could not connect to the server. Check your connection.");
}

TEST(ProjectScriptServiceRows, DeriveUnitName)
{
    // The GUID prefix is compared without regard to case and has to be the row's own: "cd" takes
    // nothing from "ab_Lib". In the first case " AB_Form1.DFM " is trimmed, loses "AB_", and then
    // ".DFM" because the kind is a design, leaving "Form1". A name that is all prefix, "AB_",
    // gives an empty unit name.
    struct Case {
        const char *guid, *name, *kind, *unit;
    } cases[] = {
        {"ab", " AB_Form1.DFM ", "mrformdesign", "Form1"},
        {"ab", "AB_Form1.dfm", "MRFormCode", "Form1.dfm"}, // only a design loses ".dfm"
        {"", "_Lib", "Mirovan", "_Lib"},                  // no GUID, no prefix
        {"cd", "ab_Lib", "Mirovan", "ab_Lib"},
        {"ab", "AB_", "Mirovan", ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TProjectScriptService::DeriveUnitName({c.guid, c.name, c.kind, "", 0, "", 0}), c.unit) << c.name;
}

TEST(ProjectScriptServiceRows, ModuleRowsReadWhatIsThere)
{
    // The array holds an object, the bare number 5 and another object. The deleted flag is written
    // once as a boolean and once as a number, and both have to be read.
    const auto reply = TJSONValue::ParseJSONValue(QStringLiteral(
        R"({"status":true,"data":[{"Param_Name":"A","Value_Integer":7,"Rec_Deleted":true},5,)"
        R"({"Param_GUID":"g","Value_Text":"t","Value_Date":"2024-01-02","Rec_Deleted":0}]})"));
    QList<TParamRow> rows;
    QString error;
    ASSERT_TRUE(TProjectScriptService::ReadModuleReply(reply.get(), "M", rows, error));
    // The number keeps its place as a row, so the count is three and the last object is at index
    // 2. The check stops the test here because the lines below index into the list.
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[0].ParamName, "A");
    EXPECT_EQ(rows[0].ValueInteger, 7);
    // The boolean true is stored as 1, the same form a numeric flag has.
    EXPECT_EQ(rows[0].RecDeleted, 1);
    EXPECT_EQ(rows[1].ParamName, ""); // not an object: an empty row
    EXPECT_EQ(rows[2].ValueDate, "2024-01-02");
    EXPECT_EQ(rows[2].RecDeleted, 0);
}

TEST_F(ProjectScriptService, FetchParamFindsTheFirstLiveRow)
{
    AddRow("PROJECT.DATA.REMOTESERVICE", "", "Svc", "url", "", true);
    // The row before this one has the matching name but is deleted, so this one answers. " svc "
    // is found by "SVC": spaces and case do not count.
    AddRow("PROJECT.DATA.REMOTESERVICE", "", " svc ", "http://a", "body");
    AddRow("PROJECT.DATA.REMOTESERVICE", "", "Old", "x", "", true);
    const Outcome found = Param("PROJECT.DATA.REMOTESERVICE", "SVC");
    ASSERT_TRUE(found.param);
    EXPECT_TRUE(found.param->Found);
    EXPECT_EQ(found.param->ValueStr, "http://a");
    EXPECT_EQ(found.param->ValueText, "body");

    // A name whose row is deleted is no failure: the success callback runs with Found false and an
    // empty value.
    const Outcome deleted = Param("PROJECT.DATA.REMOTESERVICE", "Old");
    ASSERT_TRUE(deleted.param);
    EXPECT_FALSE(deleted.param->Found);
    EXPECT_EQ(deleted.param->ValueStr, "");
}

TEST_F(ProjectScriptService, ProjectUserData)
{
    server.With([](TStandInData &d) { d.UserData.insert("P1/Prefs", R"({"dark":"ş"})"); });
    EXPECT_EQ(UserData("Prefs").data, R"({"dark":"\u015F"})");

    // Failures: the identity messages become the access-denied text, the rest stay or fall back.
    struct Case {
        TPlatformStandIn::Reply reply;
        const char *error;
    } cases[] = {
        {{200, R"({"status":false,"message":"member id is INVALID"})"},
         "This project is not available right now. Refresh the list and try again."},
        {{200, R"({"status":false})"}, "Could not load project user data."},
        {{403, R"({"status":false,"message":"Firm ID invalid"})"},
         "This project is not available right now. Refresh the list and try again."},
        {{500, "{}"}, "Could not load project user data."},
        {{500, "Bakımdayız"}, "Bakımdayız"},
    };
    // "member id is INVALID" and "Firm ID invalid" are both recognised, so neither letter case nor
    // the word "is" matters, and the HTTP status does not either. A failing reply with plain text
    // shows that text; one with an empty object has none to show and gets the fallback.
    for (const Case &c : cases) {
        server.Script("GET", "Params/ProjectUserData", c.reply);
        EXPECT_EQ(UserData("Prefs").error, c.error) << c.reply.Body.constData();
    }
    server.Script("GET", "Params/ProjectUserData", {200, R"({"status":false,"message":"Project ID is invalid"})"});
    UserData("Prefs");
    // Given an empty text, the check goes by the raw failure kept from the last user data request.
    // The same call therefore answers true here and false further down, once a new request has
    // emptied what was kept.
    EXPECT_TRUE(TProjectScriptService::IsIdentityError(""));
    EXPECT_EQ(TProjectScriptService::LastUserDataErrorRaw(), R"({"status":false,"message":"Project ID is invalid"})");
    server.Unscript("GET", "Params/ProjectUserData");
    UserData("Prefs"); // a new request empties the raw failure
    EXPECT_FALSE(TProjectScriptService::IsIdentityError(""));

    TApiBaseUrlTestOverride closed{QStringLiteral("http://127.0.0.1:%1/services").arg(TPlatformStandIn::ClosedPort())};
    EXPECT_EQ(UserData("Prefs").error, "Could not connect to the server. Check your connection.");
}

TEST_F(ProjectScriptService, TheServerTextReachesThePersonWholeOnlyWhenItIsShort)
{
    // A reply too large to take names that reason, for the modules and for the user data.
    server.Script("POST", "Params/MemberListOfFirmProjectParams",
                  {200, QByteArray(TApiClient::MaxReplyBytes + 1, ' ')});
    // The body is one byte over the limit and all spaces. Read as JSON, it would end in the "Could
    // not load" text, so this message shows that the size was what decided.
    EXPECT_EQ(Build().error.value_or(""), "The server's reply is too large; the request could not be completed.");
    server.Script("GET", "Params/ProjectUserData", {200, QByteArray(TApiClient::MaxReplyBytes + 1, ' ')});
    EXPECT_EQ(UserData("Prefs").error.value_or(""), "The server's reply is too large; the request could not be completed.");

    // A message of megabytes is cut to a readable length.
    const QString huge(2 * 1024 * 1024, QLatin1Char('x'));
    // The same long message comes by both routes, a failing status and a 200 reply whose status is
    // false, because each could pass the text on by its own path.
    const TPlatformStandIn::Reply replies[] = {
        {500, R"({"message":")" + huge.toUtf8() + R"("})"},
        {200, R"({"status":false,"message":")" + huge.toUtf8() + R"("})"},
    };
    for (const TPlatformStandIn::Reply &reply : replies) {
        server.Script("POST", "Params/MemberListOfFirmProjectParams", reply);
        server.Script("GET", "Params/ProjectUserData", reply);
        for (const QString &error : {Build().error.value_or(""), UserData("Prefs").error.value_or("")}) {
            // The limit includes the ellipsis: the shown text is MaxShownChars long and its last
            // character is U+2026, so one character less of the message remains.
            EXPECT_EQ(error.size(), TApiReply::MaxShownChars) << reply.Status;
            EXPECT_TRUE(error.endsWith(QChar(0x2026)));
            EXPECT_TRUE(error.startsWith("xxxx"));
        }
    }
    server.Script("GET", "Params/ProjectUserData", {500, huge.toUtf8()}); // a body that is no JSON
    EXPECT_EQ(UserData("Prefs").error.value_or("").size(), TApiReply::MaxShownChars);
}
