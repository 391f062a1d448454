/*
 * Checks how TCrashReporter turns failures into JSON files in a queue folder, and how uploading
 * empties that folder again. Each test starts with no queue, fresh run counters and a clock it can
 * move by hand. Several tests clear the session first, because records are sent only while signed
 * in and an accepted one is deleted, which would upset the file counts. The upload test keeps the
 * session and follows a record through acceptance, refusal and a later flush.
 */
#include "HostServiceFixture.h"
#include "Vd.CrashReporter.h"
#include "Vd.NotificationService.h"

#include "System.JSON.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace {

class CrashReporterTest : public RunnerServiceTest {
protected:
    void SetUp() override
    {
        RunnerServiceTest::SetUp();
        // Files left from an earlier run would be counted and uploaded along with the new ones.
        QDir(TCrashReporter::QueueFolder()).removeRecursively();
        // Duplicate detection and the limit per run live in static state, so they would otherwise
        // carry over from one test to the next.
        TCrashReporter::ResetRun();
        now = QDateTime(QDate(2026, 3, 1), QTime(14, 5, 9));
        // The clock reads the member at each call, so a test moves the reporter's time by
        // assigning to now.
        TCrashReporter::SetClock([this] { return now; });
    }
    void TearDown() override
    {
        // The clock lambda holds this, so it must be taken out before the fixture is destroyed.
        TCrashReporter::SetClock({});
        TCrashReporter::ResetRun();
        RunnerServiceTest::TearDown();
    }

    static QStringList Files()
    {
        return QDir(TCrashReporter::QueueFolder()).entryList({"*.json"}, QDir::Files, QDir::Name);
    }
    // Returns null when the queue is empty, so callers assert on the result before using it.
    static std::unique_ptr<TJSONObject> OnlyRecord()
    {
        const QStringList files = Files();
        EXPECT_EQ(files.size(), 1);
        if (files.isEmpty())
            return nullptr;
        QFile f(QDir(TCrashReporter::QueueFolder()).filePath(files[0]));
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        return TJSONObject::ParseObject(QString::fromUtf8(f.readAll()));
    }
    void WaitForUploads()
    {
        // Wait for the reporter first, then drain the server, so that both the folder and the
        // request log are settled when a test looks at them.
        EXPECT_TRUE(WaitUntil([] { return !TCrashReporter::UploadsPending(); }));
        DrainRequests();
    }

    QDateTime now;
};

} // namespace

TEST_F(CrashReporterTest, RecordsAnUnhandledExceptionOwnerOnly)
{
    TAppSession::ClearSession(); // kept in the folder, not sent
    // With no exception to describe, no record is written.
    TCrashReporter::CaptureUnhandled(nullptr);
    EXPECT_TRUE(Files().isEmpty());

    // Three spellings of a password: one ended by a semicolon, one quoted with a space inside, and
    // one in capitals at the end of the text. The masked message below keeps the rest of the
    // connection text.
    const EConvertError e("Bağlantı: Server=db;User=sa;Password=hunter2;Database=x pwd = 's3 cret' PWD=abc");
    TCrashReporter::CaptureUnhandled(&e);
    const auto record = OnlyRecord();
    ASSERT_TRUE(record);
    QStringList names;
    for (int i = 0; i < record->Count(); ++i)
        names << record->Pairs(i).JsonString();
    EXPECT_EQ(names.join(','), "reportId,occurredAt,kind,exceptionClass,message,summary,position,appVersion,platform,"
                               "osVersion,deviceId,userGuid,userEmail,firmGuid,projectGuid,projectName");
    EXPECT_EQ(record->GetString("kind"), "unhandled");
    EXPECT_EQ(record->GetString("exceptionClass"), "EConvertError");
    EXPECT_EQ(record->GetString("message"),
              "[HATA] EConvertError: Bağlantı: Server=db;User=sa;Password=***;Database=x pwd = *** PWD=***");
    EXPECT_FALSE(record->GetString("summary").contains("hunter2"));
    EXPECT_EQ(record->GetString("firmGuid"), kFirm);
    EXPECT_EQ(record->GetString("projectGuid"), kProject);
    EXPECT_EQ(record->GetString("deviceId"), GetDeviceId());
    EXPECT_EQ(Files()[0], record->GetString("reportId") + ".json");
    // Local date and time with milliseconds, and either Z or an offset, so that the moment is
    // clear in any time zone.
    EXPECT_TRUE(QRegularExpression("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\.\\d{3}(Z|[+-]\\d\\d:\\d\\d)$")
                    .match(record->GetString("occurredAt"))
                    .hasMatch());

    const QString path = QDir(TCrashReporter::QueueFolder()).filePath(Files()[0]);
    // In Qt's permission flags the low byte holds the group and other bits; the owner bits lie
    // above it.
    const auto groupOrOther = [](const QString &p) { return int(QFile::permissions(p) & 0x00FF); };
    EXPECT_EQ(groupOrOther(path), 0);
    EXPECT_EQ(groupOrOther(TCrashReporter::QueueFolder()), 0);
    // Permissions of a file that cannot be found read as 0, which would pass the mask checks; this
    // line rules that out.
    EXPECT_TRUE(QFile::permissions(path) & QFileDevice::ReadOwner);
}

TEST_F(CrashReporterTest, DuplicatesWithinAMinuteAndTheRunLimit)
{
    TAppSession::ClearSession();
    const EInvalidOperation e("Aynı hata");
    TCrashReporter::CaptureUnhandled(&e);
    // The repeat at 59 s is dropped and does not extend the window. If it did, the capture one
    // second later would be dropped as well.
    now = now.addSecs(59);
    TCrashReporter::CaptureUnhandled(&e);
    EXPECT_EQ(Files().size(), 1);
    now = now.addSecs(1); // 60 s after the first of the burst
    TCrashReporter::CaptureUnhandled(&e);
    EXPECT_EQ(Files().size(), 2);

    // Two records exist and nine more follow, each with its own number so that none is a
    // duplicate. Eight of them fit under the limit of ten. The repeat dropped earlier did not use
    // up a place.
    for (int i = 0; i < 9; ++i)
        TCrashReporter::CaptureScriptError(QStringLiteral("Runtime error %1").arg(i));
    EXPECT_EQ(Files().size(), 10); // the eleventh record of the run is dropped
}

TEST_F(CrashReporterTest, KeepsTheNewestFortyFiles)
{
    TAppSession::ClearSession();
    const QString folder = TCrashReporter::QueueFolder();
    QDir().mkpath(folder);
    // All planted files are dated a day back, so the new record is certain to be the newest.
    const QDateTime base = QDateTime::currentDateTime().addDays(-1);
    for (int i = 0; i < 40; ++i) {
        QFile f(QDir(folder).filePath(QStringLiteral("old-%1.json").arg(i, 2, 10, QLatin1Char('0'))));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("{}");
        // Written out before the time is set; a later write would put the modification time back
        // to now.
        f.flush();
        // old-07 is the oldest of all.
        f.setFileTime(base.addSecs(i == 7 ? -3600 : i), QFileDevice::FileModificationTime);
    }
    TCrashReporter::CaptureScriptError("EAccessViolation: read of address 0");
    const QStringList files = Files();
    // Forty planted files plus the new one, less the one removed. The file times decide: by name
    // old-00 would have gone, not old-07.
    EXPECT_EQ(files.size(), 40);
    EXPECT_FALSE(files.contains("old-07.json"));
    EXPECT_TRUE(files.contains("old-00.json"));
}

TEST_F(CrashReporterTest, ClassifiesScriptErrors)
{
    TAppSession::ClearSession();
    // Blank texts and syntax errors leave no record. The class is taken from the word before the
    // colon, as with EDivByZero or Error; "Hata" and the single letter "E" do not count as one.
    struct Case {
        const char *message;
        const char *kind; // nullptr: nothing recorded
        const char *exceptionClass;
    } cases[] = {
        {"   ", nullptr, ""},
        {"[Compile] Syntax error at line 3", nullptr, ""},
        {"Main: Sözdizimi hatası", nullptr, ""},
        {"main: sözdizimi hatası", "script_runtime", ""}, // only the capitalised form is known
        {"[Compile] Unit 'Main' could not be compiled: x", "script_compile", ""},
        {"[Doğrulama] 2 tanımsız property", "script_validate", ""},
        {"EDivByZero: Division by zero", "script_runtime", "EDivByZero"},
        {"Error: something", "script_runtime", "Error"},
        {"Hata: bir şey", "script_runtime", ""},
        {"E: short", "script_runtime", ""},
    };
    for (const Case &c : cases) {
        QDir(TCrashReporter::QueueFolder()).removeRecursively();
        // Without the reset, earlier rows would count towards the limit of the run.
        TCrashReporter::ResetRun();
        TCrashReporter::CaptureScriptError(QString::fromUtf8(c.message));
        if (!c.kind) {
            EXPECT_TRUE(Files().isEmpty()) << c.message;
            continue;
        }
        const auto record = OnlyRecord();
        ASSERT_TRUE(record) << c.message;
        EXPECT_EQ(record->GetString("kind"), c.kind) << c.message;
        EXPECT_EQ(record->GetString("exceptionClass"), c.exceptionClass) << c.message;
        // Script messages are stored as they came, without the [HATA] prefix and class name that
        // an unhandled exception gets.
        EXPECT_EQ(record->GetString("message"), QString::fromUtf8(c.message));
    }
}

TEST_F(CrashReporterTest, UploadsWhileSignedInAndDeletesWhatWasAccepted)
{
    const EOutOfMemory accepted("pwd=secret1 accepted");
    TCrashReporter::CaptureUnhandled(&accepted);
    WaitForUploads();
    EXPECT_TRUE(Files().isEmpty());
    server.With([](TStandInData &d) {
        ASSERT_EQ(d.CrashReports.size(), 1);
        EXPECT_FALSE(d.CrashReports[0].contains("secret1"));
    });

    // HTTP 200 alone does not mean accepted: with status false the file has to stay in the queue.
    server.Script("POST", "Diagnostics/CrashReport", {200, R"({"status":false,"message":"Reddedildi"})"});
    // The clock stands still here, so the text must differ from the first one or the record would
    // be dropped as a duplicate.
    const EOutOfMemory refused("refused");
    TCrashReporter::CaptureUnhandled(&refused);
    WaitForUploads();
    EXPECT_EQ(Files().size(), 1);

    // Kept files go at the next flush; the request log shows each was sent once more.
    server.Unscript("POST", "Diagnostics/CrashReport");
    // Clears the two earlier uploads from the log, so that the count below covers the flush only.
    server.ClearLog();
    TCrashReporter::FlushPending();
    WaitForUploads();
    EXPECT_TRUE(Files().isEmpty());
    EXPECT_EQ(RequestsTo("Diagnostics/CrashReport").size(), 1);
}

TEST_F(CrashReporterTest, SecretsAreMaskedWhereverTheyStand)
{
    // The token of the session is masked by its value, even in plain text with no key name before
    // it, as the row starting with "sent" shows.
    TAppSession::SetSessionToken("eyJhbGciOi.session-token.sig");
    // A value ends at a semicolon, an ampersand or a blank, unless quotes hold it together. In
    // JSON the quotes go too, leaving a bare ***. The Authorization row gets two marks, one for
    // the scheme word and one for the token. The bare word "token" with no value after it stays.
    const struct {
        const char *message, *masked;
    } cases[] = {
        {"Password=hunter2;Database=x", "Password=***;Database=x"},
        {"GET /x?token=abc123&page=2", "GET /x?token=***&page=2"},
        {"access_token: 'a b c' refresh_token=r1", "access_token: *** refresh_token=***"},
        {R"(reply {"jwtToken":"tok-XYZ","status":true})", R"(reply {"jwtToken":***,"status":true})"},
        {"Authorization: Bearer tok-XYZ.abc/def== failed", "Authorization: *** *** failed"},
        {"header was bearer tok-XYZ", "header was bearer ***"},
        {"api_key=K1 apikey:K2 API-KEY = K3 client_secret=S", "api_key=*** apikey:*** API-KEY = *** client_secret=***"},
        {"sent eyJhbGciOi.session-token.sig to the server", "sent *** to the server"},
        {"the token expired; no secret here", "the token expired; no secret here"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(TCrashReporter::RedactSecrets(QString::fromUtf8(c.message)), QString::fromUtf8(c.masked)) << c.message;

    // The record on disk and the upload hold the masked text only.
    const EConvertError e("call failed: Bearer tok-XYZ token=zq7secret");
    // The session is still signed in, so the file is read before waiting for uploads; an accepted
    // upload would delete it.
    TCrashReporter::CaptureUnhandled(&e);
    const auto record = OnlyRecord();
    ASSERT_TRUE(record);
    EXPECT_FALSE(record->ToJSON().contains("tok-XYZ"));
    EXPECT_FALSE(record->ToJSON().contains("zq7secret"));
}
