#include "HostServiceFixture.h"
#include "Vd.CloudDataService.h"
#include "Vd.ApiReply.h"

#include "System.JSON.h"

#include <optional>

namespace {

// The outcome of one asynchronous call.
struct Outcome {
    // Optional tells a callback that never ran from one that ran with empty text. Comparing an
    // unset value with a text is simply unequal, so a call that ended on the wrong side fails the
    // check.
    std::optional<QString> success;
    std::optional<QString> error;
    QString resultGuid;
    // Either callback ends the wait, so an unexpected error shows up at once and not as a timeout.
    bool Done() const { return success || error; }
};

class CloudDataServiceTest : public RunnerServiceTest {
protected:
    Outcome FetchList(int dataSource, const QString &filterGuid = {}, const QString &filterStr = {})
    {
        Outcome o;
        // The callbacks write into the local by reference, so the helper must stay in this frame
        // until one of them has run.
        TCloudDataService::FetchList(
            dataSource, kFirm, kProject, filterGuid, filterStr, [&](const QString &t) { o.success = t; },
            [&](const QString &t) { o.error = t; });
        // EXPECT and not ASSERT, because ASSERT returns without a value and cannot be used in a
        // function that returns one.
        EXPECT_TRUE(WaitUntil([&] { return o.Done(); }));
        return o;
    }
    Outcome Save(int dataSource, const QString &json)
    {
        Outcome o;
        TCloudDataService::SaveData(
            dataSource, kFirm, kProject, json,
            [&](const QString &m, const QString &g) {
                o.success = m;
                o.resultGuid = g;
            },
            [&](const QString &t) { o.error = t; });
        EXPECT_TRUE(WaitUntil([&] { return o.Done(); }));
        return o;
    }
    Outcome Query(const QString &sql)
    {
        Outcome o;
        TCloudDataService::ExecuteQuery(
            kFirm, kProject, sql, [&](const QString &t) { o.success = t; }, [&](const QString &t) { o.error = t; });
        EXPECT_TRUE(WaitUntil([&] { return o.Done(); }));
        return o;
    }
    Outcome Mail()
    {
        Outcome o;
        TCloudDataService::SendNoReplay(
            kFirm, kProject, "a@b.c", "Konu", "Metin", [&](const QString &t) { o.success = t; },
            [&](const QString &t) { o.error = t; });
        EXPECT_TRUE(WaitUntil([&] { return o.Done(); }));
        return o;
    }
};

} // namespace

TEST(CloudDataPaths, ListAndSavePathsOfTheDataSources)
{
    // Source 1 ends in "listof" with one f, while 2 and 11 end in "listoff". A path built from one
    // shared suffix would fail here.
    EXPECT_EQ(TCloudDataService::ListPath(1), "Items/listof");
    EXPECT_EQ(TCloudDataService::ListPath(2), "Products/listoff");
    EXPECT_EQ(TCloudDataService::ListPath(11), "Activities/listoff");
    EXPECT_EQ(TCloudDataService::InsertUpdatePath(1), "Items/insertupdate");
    EXPECT_EQ(TCloudDataService::InsertUpdatePath(2), "Products/insertupdate");
    // 0 and 12 lie just outside the lowest and highest numbers used above. An unknown source gives
    // an empty path, not an exception.
    for (int unknown : {0, 12, -1}) {
        EXPECT_EQ(TCloudDataService::ListPath(unknown), "");
        EXPECT_EQ(TCloudDataService::InsertUpdatePath(unknown), "");
    }
}

TEST(CloudDataSaveBody, RewritesFirmProjectAndDeletionMarkAtTheEnd)
{
    struct Case {
        const char *json;
        const char *body;
    } cases[] = {
        {R"({"Name":"a","FirmGuid":"other","Rec_Deleted":"1"})",
         R"([{"Name":"a","FirmGuid":"F","ProjectGuid":"P","Rec_Deleted":1}])"},
        {R"([{"ProjectGuid":"x","Name":"b"},{"Rec_Deleted":true,"Id":2}])",
         R"([{"Name":"b","FirmGuid":"F","ProjectGuid":"P","Rec_Deleted":0},{"Id":2,"FirmGuid":"F","ProjectGuid":"P","Rec_Deleted":1}])"},
        {R"({"Rec_Deleted":false,"FirmGuid":"a","FirmGuid":"b"})",
         R"([{"FirmGuid":"F","ProjectGuid":"P","Rec_Deleted":0}])"},
        {R"({"Rec_Deleted":null,"Ad":"Şule"})", R"([{"Ad":"\u015Eule","FirmGuid":"F","ProjectGuid":"P","Rec_Deleted":0}])"},
        {R"({"Rec_Deleted":2.0})", R"([{"FirmGuid":"F","ProjectGuid":"P","Rec_Deleted":2}])"},
        {"[]", "[]"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TCloudDataService::BuildSaveBody(QString::fromUtf8(c.json), "F", "P"), c.body) << c.json;
}

TEST(CloudDataSaveBody, RefusesUnusableData)
{
    // Item numbers start at 1 and a lone object counts as item 1. The first bad item ends the
    // work, so [1,2] names item 1 only. The rejected value is quoted at the end: an empty string
    // leaves nothing after the colon, and an array appears as its JSON. 2.0 passes in the test
    // above, but 1.5 has a fraction and is refused.
    struct Case {
        const char *json;
        const char *message;
    } cases[] = {
        {"{bad", "Cloud data to save is not valid JSON."},
        {"5", "Cloud data to save must be a JSON object or array."},
        {"[1,2]", "Cloud data array item 1 is not a JSON object."},
        {R"([{},"x"])", "Cloud data array item 2 is not a JSON object."},
        // A mark that is neither a number nor true/false must not become a silent update.
        {R"([{},{"Rec_Deleted":"yes"}])", "Cloud data array item 2 has a Rec_Deleted value that is not a number: yes"},
        {R"({"Rec_Deleted":""})", "Cloud data array item 1 has a Rec_Deleted value that is not a number: "},
        {R"({"Rec_Deleted":[1]})", "Cloud data array item 1 has a Rec_Deleted value that is not a number: [1]"},
        {R"({"Rec_Deleted":1.5})", "Cloud data array item 1 has a Rec_Deleted value that is not a number: 1.5"},
    };
    for (const Case &c : cases) {
        try {
            TCloudDataService::BuildSaveBody(QString::fromUtf8(c.json), "F", "P");
            // Reached only when nothing was thrown; without it such a row would pass unnoticed.
            ADD_FAILURE() << "no exception for " << c.json;
        } catch (const EConvertError &e) {
            EXPECT_EQ(e.Message, c.message) << c.json;
        }
    }
}

TEST_F(CloudDataServiceTest, UnsupportedDataSourcesFailWithoutARequest)
{
    // An unsupported source is reported through the error callback, so the caller needs no try
    // block for it.
    EXPECT_EQ(FetchList(0).error, "This cloud datasource is not supported yet: 0");
    EXPECT_EQ(FetchList(12).error, "This cloud datasource is not supported yet: 12");
    EXPECT_EQ(Save(12, "{}").error, "Insert/update is not supported for this cloud datasource: 12");
    // Source 2 is supported, so the call gets as far as building the body, which throws straight
    // to the caller. No callback is involved, hence the empty ones.
    EXPECT_THROW(TCloudDataService::SaveData(2, kFirm, kProject, "[1]", {}, {}), EConvertError);
    // Drain before reading the log, so that a request still under way would be counted.
    DrainRequests();
    EXPECT_TRUE(server.Requests().isEmpty());
}

TEST_F(CloudDataServiceTest, ListPostsTheFourMembersAndDeliversTheEnvelope)
{
    // The store key is the project GUID, a slash and the table name. Two records are seeded so
    // that the filter has one to leave out.
    server.With([](TStandInData &d) {
        d.CloudStores[QString(kProject) + "/Products"] = {R"({"GUID":"p1","Name":"Elma"})", R"({"GUID":"p2","Name":"Armut"})"};
    });
    const Outcome o = FetchList(2, "", "Elma");
    ASSERT_TRUE(o.success) << o.error.value_or("").toStdString();
    const QList<TPlatformStandIn::Request> sent = RequestsTo("Products/listoff");
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent[0].Method, "POST");
    // An empty filter is still sent as an empty member; the service gets four members whatever the
    // caller filled in.
    EXPECT_EQ(sent[0].Body, QStringLiteral(R"({"FirmGuid":"%1","ProjectGuid":"%2","FilterGuid":"","FilterStr":"Elma"})")
                                .arg(kFirm, kProject)
                                .toUtf8());
    // The success text is the whole reply with status and data, unlike a query, which delivers
    // only rows.
    const auto reply = TJSONObject::ParseObject(*o.success);
    ASSERT_TRUE(reply);
    EXPECT_TRUE(reply->GetValue("status")->AsBoolean());
    ASSERT_TRUE(reply->GetValue("data")->IsArray());
    // Only the record named Elma matches the filter, so one of the two seeded records comes back.
    EXPECT_EQ(reply->GetValue("data")->AsArray()->Count(), 1);
}

TEST_F(CloudDataServiceTest, ListReplyShapes)
{
    // A reply with HTTP 200 can still fail: the root must be an object, status must be true and
    // data must be an array. The server's message is passed on, but one of blanks only, such as
    // two spaces, gives way to the fixed text.
    struct Case {
        const char *body;
        const char *error;
    } cases[] = {
        {R"([1])", "The cloud service did not return a valid JSON object."},
        {R"({"status":true,"data":{}})", "The cloud service data field is not a JSON array."},
        {R"({"status":false,"message":"  "})", "The cloud query service returned a failed response."},
        {R"({"status":false,"message":"Yetki yok"})", "Yetki yok"},
    };
    for (const Case &c : cases) {
        server.Script("POST", "Types/listoff", {200, c.body});
        EXPECT_EQ(FetchList(7).error, c.error) << c.body;
    }
    // With an error status the body need not be JSON; it is shown as it came, after the status
    // number.
    server.Script("POST", "Types/listoff", {500, "boom"});
    EXPECT_EQ(FetchList(7).error, "HTTP 500: boom");
}

TEST_F(CloudDataServiceTest, SaveStoresTheRecordAndReadsTheResultRow)
{
    const Outcome saved = Save(3, R"({"Name":"Ali","Rec_Deleted":"0"})");
    ASSERT_TRUE(saved.success) << saved.error.value_or("").toStdString();
    EXPECT_EQ(*saved.success, "Kayıt tamamlandı.");
    EXPECT_FALSE(saved.resultGuid.isEmpty());
    const QList<TPlatformStandIn::Request> sent = RequestsTo("Customers/insertupdate");
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent[0].Body,
              QStringLiteral(R"([{"Name":"Ali","FirmGuid":"%1","ProjectGuid":"%2","Rec_Deleted":0}])").arg(kFirm, kProject).toUtf8());

    // A true status is not enough when a result row is present: RESULT_ID must be a number other
    // than 0. "x" reads as 0 and fails. The error text comes from ERR, then from Description if
    // ERR is blank, then from the fixed text. With no row at all the save succeeds with an empty
    // GUID.
    struct Case {
        const char *body;
        const char *success; // nullptr: fails with error
        const char *errorOrGuid;
    } cases[] = {
        {R"({"status":true,"message":"ok","data":[{"RESULT_ID":0,"ERR":"  ","Description":"Kayıt kilitli"}]})", nullptr,
         "Kayıt kilitli"},
        {R"({"status":true,"message":"ok","data":[{"RESULT_ID":"x"}]})", nullptr, "Insert/update returned RESULT_ID=0."},
        {R"({"status":true,"message":"ok","data":[]})", "ok", ""},
        {R"({"status":true,"message":"ok","data":[{"Result_GUID":"g2","RESULT_ID":5}]})", "ok", "g2"},
        {R"({"status":false})", nullptr, "The cloud save service returned a failed response."},
        {R"("text")", nullptr, "The insert/update service did not return a valid JSON object."},
    };
    for (const Case &c : cases) {
        server.Script("POST", "Customers/insertupdate", {200, QByteArray(c.body)});
        // An empty object is a valid record to save, so the scripted reply alone decides the
        // outcome.
        const Outcome o = Save(3, "{}");
        if (c.success) {
            EXPECT_EQ(o.success, QString::fromUtf8(c.success)) << c.body;
            EXPECT_EQ(o.resultGuid, QString::fromUtf8(c.errorOrGuid)) << c.body;
        } else {
            EXPECT_EQ(o.error, QString::fromUtf8(c.errorOrGuid)) << c.body;
        }
    }
}

TEST_F(CloudDataServiceTest, QueryDeliversTheFirstResultSet)
{
    // Data is a list of result sets, and only the first is delivered, without the envelope:
    // [[{"a":1}],[{"b":2}]] gives [{"a":1}]. An empty list gives "[]", but a missing one is an
    // error.
    struct Case {
        const char *body;
        const char *success;
        const char *error;
    } cases[] = {
        {R"({"status":true,"data":[]})", "[]", nullptr},
        {R"({"status":true,"data":[[{"a":1}],[{"b":2}]]})", R"([{"a":1}])", nullptr},
        {R"({"status":true,"data":[{"a":1}]})", nullptr, "The first SQL result-set is not a JSON array."},
        {R"({"status":true})", nullptr, "The SQL query response has no data array."},
        {R"({"status":false,"message":""})", nullptr, "The SQL query service returned a failed response."},
    };
    for (const Case &c : cases) {
        server.Script("POST", "Template/ExecuteQuery", {200, QByteArray(c.body)});
        const Outcome o = Query("SELECT * FROM Products");
        if (c.success)
            EXPECT_EQ(o.success, QString::fromUtf8(c.success)) << c.body;
        else
            EXPECT_EQ(o.error, QString::fromUtf8(c.error)) << c.body;
    }
    server.Unscript("POST", "Template/ExecuteQuery");
    server.With([](TStandInData &d) { d.CloudStores[QString(kProject) + "/Tasks"] = {R"({"GUID":"t1"})"}; });
    EXPECT_EQ(Query("SELECT * FROM Tasks").success, R"([{"GUID":"t1"}])");
    const QList<TPlatformStandIn::Request> sent = RequestsTo("Template/ExecuteQuery");
    // The scripted rounds are in the log too, so the last entry is the one to compare. Members
    // start in lower case here, while the list and save bodies use FirmGuid and ProjectGuid.
    EXPECT_EQ(sent.last().Body, QStringLiteral(R"({"firmGuid":"%1","projectGuid":"%2","queryText":"SELECT * FROM Tasks"})")
                                    .arg(kFirm, kProject)
                                    .toUtf8());
}

TEST_F(CloudDataServiceTest, MailSuccessAndFailures)
{
    EXPECT_EQ(Mail().success, "E-posta gönderildi.");
    server.Script("POST", "Mail/SendNoReplay", {500, "Sunucu hatası"});
    EXPECT_EQ(Mail().error, "HTTP 500: Sunucu hatası");
    // Status false without a message falls back to the fixed text, as for lists, saves and
    // queries.
    server.Script("POST", "Mail/SendNoReplay", {200, R"({"status":false})"});
    EXPECT_EQ(Mail().error, "The mail service returned a failed response.");
}

TEST_F(CloudDataServiceTest, RequestsThatDoNotCompletePassTheClientText)
{
    // The override has to live through both calls, so it is a named local and not a temporary.
    TApiBaseUrlTestOverride closed(QStringLiteral("http://127.0.0.1:%1/services").arg(TPlatformStandIn::ClosedPort()));
    EXPECT_EQ(FetchList(2).error, TApiClient::ConnectFailedText());
    EXPECT_EQ(Query("SELECT 1").error, TApiClient::ConnectFailedText());
}

TEST_F(CloudDataServiceTest, AServerFaultOfMegabytesIsCutForTheScript)
{
    // 3 * 1024 * 1024 bytes, far more than a script could usefully show.
    server.Script("POST", "Types/listoff", {500, QByteArray(3 * 1024 * 1024, 'x')});
    const QString error = FetchList(7).error.value_or("");
    EXPECT_TRUE(error.startsWith("HTTP 500: xxx")) << error.left(40).toStdString();
    // The limit covers the body part only, and the ellipsis counts towards it: ten characters of
    // prefix, then MaxShownChars - 1 of the body, then the ellipsis.
    EXPECT_EQ(error.size(), QString("HTTP 500: ").size() + TApiReply::MaxShownChars);
    EXPECT_TRUE(error.endsWith(QChar(0x2026)));
}
