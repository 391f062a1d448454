// The global object's bridge to the project's services, through real scripts: the not-connected
// texts in the user's language, the saves that answer False with the failure in DBLastError,
// the reading methods' errors, the form operations, and the script object "Notification".

#include "GlobalObjectScripts.h"
#include "UiLanguage.h"

#include "Vd.LegacyDataAccess.h"
#include "Vd.ScriptNotification.h"

namespace {

// Installs lambdas in the static service slots of TVdSystemGlobals, runs short scripts through the
// fixture's Run, and compares the lines the scripts show with Out. A test sets the handlers it
// needs, runs a script, then checks both what the script saw and what the handler was given.
// Handlers and notification hooks are static and outlive a test, and many capture test locals by
// reference, so teardown must empty them. A raised error also arrives as a shown line, which is
// why failing calls are checked by text.
class GlobalServices : public GlobalObjectScripts {
protected:
    // Runs after the test body has returned, when the locals captured by the lambdas are already
    // gone. The slots are emptied before the base teardown so that nothing run there can call into
    // them.
    void TearDown() override
    {
        TVdSystemGlobals::ClearServiceHandlers();
        TVdScriptNotification::DeviceTokenHook = nullptr;
        TVdScriptNotification::DeviceIdHook = nullptr;
        TVdScriptNotification::RegisterTokenHook = nullptr;
        GlobalObjectScripts::TearDown();
    }
};

// Fills the failure flag and the message, and leaves the reply text and the record GUID empty.
TVdCloudQueryResult Failed(const QString &message)
{
    return {false, {}, message, {}};
}

// Kept at namespace scope, so its content outlives a test; the notification test clears it before
// use.
QStringList g_registered;

} // namespace

TEST_F(GlobalServices, EmptySlotsRaiseTheirTextInTheUsersLanguage)
{
    // The expected texts are Turkish literals, so the language has to be fixed before the first
    // script runs.
    TPinnedUiLanguage turkish(Turkish());
    const struct {
        const char *call, *text;
    } cases[] = {
        {"Vandrel.DBCloudQueryWith(1, '', '')", "DBCloudQueryWith: Cloud veri servisi bağlı değil."},
        {"Vandrel.DBCloudSQLSelectWith('select 1')", "DBCloudSQLSelectWith: SQL sorgu servisi bağlı değil."},
        {"Vandrel.DBCloudPostQuery(1, nil)", "DBCloudPostQuery: Cloud kayıt servisi bağlı değil."},
        {"Vandrel.DBCloudPostJSON(1, '[]')", "DBCloudPostJSON: Cloud kayıt servisi bağlı değil."},
        {"Vandrel.GetProjectUserData('x')", "GetProjectUserData: Proje kullanıcı servisi bağlı değil."},
        {"Vandrel.GetNotifications('', '')", "GetNotifications: Bildirim servisi bağlı değil."},
    };
    for (const auto &c : cases) {
        // A script per call, because a raised error ends the script and the calls after it would
        // not run. The size is asserted first, since out[0] is read next.
        const QStringList out = Run(QStringLiteral("{ %1; }").arg(QString::fromUtf8(c.call)));
        ASSERT_EQ(out.size(), 1) << c.call;
        EXPECT_TRUE(out[0].contains(QString::fromUtf8(c.text))) << out[0].toStdString();
        // Catches an English text that slipped through next to the translated one.
        EXPECT_FALSE(out[0].contains("not connected")) << c.call;
    }
    // The mail, form, save and reload operations answer through their result only.
    EXPECT_EQ(Run("{ Out(Vandrel.SendMailNoReplay('t', 'b', 'u')); Out(Vandrel.OpenForm(1, 1, 1, 1)); "
                  "Out(Vandrel.RunOpenForm(nil)); Vandrel.SaveAsProject('p'); Vandrel.ReloadFormData; Out('done'); }"),
              QStringList({"False", "0", "0", "done"}));
}

TEST_F(GlobalServices, SavesAnswerFalseWithTheFailureInDBLastError)
{
    TPinnedUiLanguage english(English());
    QString posted;
    // The handler captures answer by reference, so assigning it later changes the next reply
    // without installing a new handler. Three blanks count as no detail.
    TVdCloudQueryResult answer = Failed("   ");
    TVdSystemGlobals::CloudPostHandler = [&](int source, const QString &json) {
        posted = QString::number(source) + ' ' + json;
        return answer;
    };
    // A failure without detail gets the localized text; nothing is raised.
    EXPECT_EQ(Run("{ Out(Vandrel.DBCloudPostJSON(3, '[{\"a\":1}]')); Out(Vandrel.DBLastError); }"),
              QStringList({"False", "Cloud save failed; the service returned no error detail."}));
    // The JSON text reaches the handler exactly as the script wrote it, behind the source number.
    EXPECT_EQ(posted, "3 [{\"a\":1}]");
    // A failure that carries detail is passed on unchanged: Turkish here, although the interface
    // language is English.
    answer = Failed("Kayıt reddedildi");
    EXPECT_EQ(Run("{ Out(Vandrel.DBCloudPostJSON(3, '[]')); Out(Vandrel.DBLastError); }"),
              QStringList({"False", "Kayıt reddedildi"}));

    // Success clears the error and keeps the reply and the record's GUID; the data object's
    // rows are what is sent.
    answer = {true, "saved", {}, "G-7"};
    // The reply is read into a data set and then written back as JSON for the post, so the number
    // 1.5 has to survive both directions.
    TVdSystemGlobals::CloudQueryHandler = [](int, const QString &, const QString &) {
        return TVdCloudQueryResult{true, "[{\"n\":1.5}]", {}, {}};
    };
    // The expected side is produced by a script too, so the comparison does not depend on how Out
    // writes True or an empty text.
    EXPECT_EQ(Run("{ Out(Vandrel.DBCloudPostQuery(2, Vandrel.DBCloudQueryWith(1, '', ''))); "
                  "Out(Vandrel.DBLastError); Out(Vandrel.GlobalResult); Out(Vandrel.LastResultGUID); }")
                  .join('|'),
              Run("{ Out(True); Out(''); Out('saved'); Out('G-7'); }").join('|'));
    EXPECT_EQ(posted, "2 [{\"n\":1.5}]");

    // A data object of another class, or none, is refused before anything is sent.
    posted.clear();
    for (const char *object : {"nil", "Vandrel.StringListNew"}) {
        const QStringList out = Run(QStringLiteral("{ Vandrel.DBCloudPostQuery(1, %1); }").arg(object));
        ASSERT_EQ(out.size(), 1);
        EXPECT_TRUE(out[0].contains("DBCloudPostQuery: DataObject must be a TVdJsonQuery.")) << out[0].toStdString();
    }
    // A handler call would have left at least a source number and a blank in posted, so empty text
    // proves that neither object got that far.
    EXPECT_TRUE(posted.isEmpty());
}

TEST_F(GlobalServices, ReadingMethodsBuildDataSetsOrRaiseTheHandlersMessage)
{
    // Echoes its three arguments as one row, which lets the script's output prove their order. The
    // two-argument arg call fills %2 and %3 in one pass, so a percent sign in guid would not be
    // taken for a placeholder.
    TVdSystemGlobals::CloudQueryHandler = [](int source, const QString &guid, const QString &filter) {
        return TVdCloudQueryResult{true, QStringLiteral("{\"data\":[{\"s\":%1,\"g\":\"%2\",\"f\":\"%3\"}]}")
                                             .arg(source)
                                             .arg(guid, filter),
                                   {}, {}};
    };
    TVdSystemGlobals::CloudSqlHandler = [](const QString &) { return Failed("zaman aşımı"); };
    QString askedId;
    TVdSystemGlobals::ProjectUserDataHandler = [&](const QString &id) {
        askedId = id;
        return TVdCloudQueryResult{true, "[{\"id\":\"" + id + "\"}]", {}, {}};
    };
    TVdSystemGlobals::NotificationsHandler = [](const QString &, const QString &) { return Failed("yok"); };

    // The rows arrive wrapped in a "data" member and come back as a bare array.
    EXPECT_EQ(Run("{ q = Vandrel.DBCloudQueryWith(4, 'G', 'F'); Out(q.RowCount); Out(Vandrel.DBDatasetGetAsJSON(q)); }"),
              QStringList({"1", "[{\"s\":4,\"g\":\"G\",\"f\":\"F\"}]"}));
    EXPECT_EQ(m_owned.size(), 1u); // handed to the session

    QStringList out = Run("{ Vandrel.DBCloudSQLSelectWith('select 1'); }");
    ASSERT_EQ(out.size(), 1);
    EXPECT_TRUE(out[0].contains("DBCloudSQLSelectWith: zaman aşımı"));
    // Besides raising, a failed reading call leaves the handler's bare message in DBLastError,
    // without the method name in front.
    EXPECT_EQ(Global().DBLastError(), "zaman aşımı");
    out = Run("{ Vandrel.GetNotifications('', ''); }");
    ASSERT_EQ(out.size(), 1);
    EXPECT_TRUE(out[0].contains("GetNotifications: yok"));

    // A blank id stands for the signed-in user; without one it is refused.
    out = Run("{ Vandrel.GetProjectUserData('  '); }");
    ASSERT_EQ(out.size(), 1);
    EXPECT_TRUE(out[0].contains("GetProjectUserData: dataId boş olamaz."));
    // Has to follow the refusal above, which depends on no user being signed in.
    TVdSystemGlobals::SetUserIdentity("U-9", "Ann", 1);
    EXPECT_EQ(Run("{ Out(Vandrel.GetProjectUserData(' ').FieldName(0)); }"), QStringList({"id"}));
    // The blank id was replaced by the user's before the handler was called.
    EXPECT_EQ(askedId, "U-9");
}

TEST_F(GlobalServices, FormOperationsPassTheirValues)
{
    QList<int> opened;
    TVdSystemGlobals::OpenFormHandler = [&](TOpenFormParams *params) {
        opened << params->OpenFormTemplate() << params->OpenDisplayType() << params->RecordOption()
               << params->FilterOption();
        return 7;
    };
    QString saved;
    TVdSystemGlobals::SaveProjectHandler = [&](const QString &name) { saved = name; };
    // Each enumeration keeps the low 8 bits.
    EXPECT_EQ(Run("{ Out(Vandrel.OpenForm(259, 2, 513, 1)); Vandrel.SaveAsProject('p.json'); }"), QStringList({"7"}));
    // 259 is 256 + 3 and gives 3; 513 is 512 + 1 and gives 1; 2 and 1 fit in 8 bits and stay.
    EXPECT_EQ(opened, QList<int>({3, 2, 1, 1}));
    EXPECT_EQ(saved, "p.json");
    // An object of another class raises, whereas nil just answers 0, as the first test shows.
    const QStringList out = Run("{ Vandrel.RunOpenForm(Vandrel.StringListNew); }");
    ASSERT_EQ(out.size(), 1);
    EXPECT_TRUE(out[0].contains("Invalid class typecast"));

    TVdLegacyDataAccessRegistry::SelectedInfo().Rec_Customer_Code = "C-1";
    // The variable name is matched without regard to case or outer blanks, so ' rec_customer_code
    // ' finds Rec_Customer_Code.
    EXPECT_EQ(Run("{ Out(Vandrel.GetFormVariable(3, ' rec_customer_code ')); Out(Vandrel.GetFormVariable(6, 'GUID')); }"),
              QStringList({"C-1", ""}));
    // The record is reached through a static call and would carry the value into later tests.
    TVdLegacyDataAccessRegistry::SelectedInfo().Rec_Customer_Code.clear();
}

TEST_F(GlobalServices, NotificationObjectReportsTheDeviceAndRegistersOnlyATokenItHas)
{
    // No token hook is set yet, so the token is reported as empty text and RegisterToken must not
    // reach its hook.
    TVdScriptNotification::DeviceIdHook = [] { return QStringLiteral("{DEV-1}"); };
    TVdScriptNotification::RegisterTokenHook = [](const QString &token) { g_registered << token; };
    g_registered.clear();
    EXPECT_EQ(Run("{ Out(Notification.GetDeviceInfo); Notification.RegisterToken; }"),
              QStringList({"{\"fcmToken\":\"\",\"deviceId\":\"{DEV-1}\",\"platform\":\"windows\"}"}));
    EXPECT_TRUE(g_registered.isEmpty());

    TVdScriptNotification::DeviceTokenHook = [] { return QStringLiteral("tök\n"); };
    EXPECT_EQ(Run("{ Out(Notification.GetDeviceInfo); Notification.RegisterToken; }"),
              QStringList({"{\"fcmToken\":\"t\\u00F6k\\u000A\",\"deviceId\":\"{DEV-1}\",\"platform\":\"windows\"}"}));
    EXPECT_EQ(g_registered, QStringList({"tök\n"}));
}
