// The stand-in program, started by its script, answers the client over TLS as the platform
// would: sign-in, profile, project list, join, favourites, the version check and a Google
// sign-in through the stand-in's authorization page.

#include "ServiceTestFixture.h"

#include "Vd.ProjectJoinService.h"
#include "Vd.ProjectService.h"
#include "Vd.UrlOpener.h"
#include "uAuthService.h"
#include "uMemberService.h"
#include "uSocialAuth.h"
#include "uUpdateService.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QUrl>

namespace {

// The program as a person starts it: through tools/standin/standin.sh, on a port it chooses.
class StandInProgram : public testing::Test {
protected:
    // One server process serves the whole suite, so its members and projects carry over from test
    // to test: a test that changes the demo member's projects has to put them back.
    static void SetUpTestSuite()
    {
        state = new QTemporaryDir;
        program = new QProcess;
        // Error output goes straight to the test's own error stream, which leaves standard output
        // holding just the text searched below.
        program->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // Port "0" leaves the choice of port to the program, so the address is known only once it
        // has been printed.
        program->start("sh", {QStringLiteral(VD_TEST_SOURCE_DIR) + "/tools/standin/standin.sh",
                              QStringLiteral(VD_TEST_BINARY_DIR), "--state", state->path(), "--port", "0"});
        QString out;
        const QRegularExpression serving("standin: serving (\\S+)");
        QDeadlineTimer deadline(20000);
        // Three things end the wait: the address has been printed, the program has ended early, or
        // 20 seconds have passed. The pattern is tried on everything gathered so far, not on the
        // latest piece.
        while (!serving.match(out).hasMatch() && program->state() != QProcess::NotRunning && !deadline.hasExpired()) {
            program->waitForReadyRead(200);
            out += QString::fromUtf8(program->readAllStandardOutput());
        }
        // Without a match captured(1) is empty. Nothing fails here; the address check in SetUp
        // then fails every test of the suite with a readable message.
        baseUrl = new QString(serving.match(out).captured(1));
    }
    static void TearDownTestSuite()
    {
        program->terminate(); // SIGTERM: the program stops its server and ends
        // The process has to be gone before its state directory is deleted, hence the wait and the
        // order of the deletes.
        program->waitForFinished(10000);
        delete program;
        delete state;
        delete baseUrl;
    }
    void SetUp() override
    {
        // A failed ASSERT in SetUp skips the test body, so no request goes to an empty address.
        ASSERT_TRUE(baseUrl->startsWith("https://127.0.0.1:")) << "the stand-in did not start";
        QFile ca(state->filePath("ca.pem"));
        ASSERT_TRUE(ca.open(QIODevice::ReadOnly));
        // The certificate is the one found in this run's state directory; without it the TLS
        // connections to the program would be refused.
        THTTPTrust::SetTrustedCertificates(ca.readAll());
        url = std::make_unique<TApiBaseUrlTestOverride>(*baseUrl);
        TAppSession::ClearSession();
        TApiClient::TrustCurrentToken();
    }
    void TearDown() override
    {
        // Outstanding requests finish first, while the address override and the trusted
        // certificate they depend on are still in place.
        DrainRequests();
        TAppSession::ClearSession();
        url.reset();
        THTTPTrust::SetTrustedCertificates({});
    }

    // The callbacks hold the slot by shared pointer, so an answer that comes after a failed ASSERT
    // has left the test still writes to live memory. An empty optional means "not answered yet".
    template <typename T>
    static std::shared_ptr<std::optional<T>> Slot()
    {
        return std::make_shared<std::optional<T>>();
    }
    template <typename T>
    static bool Wait(const std::shared_ptr<std::optional<T>> &slot)
    {
        return WaitUntil([slot] { return slot->has_value(); });
    }
    // "ok: <text>" or "error: <text>", for the services whose callbacks pass one text.
    static std::function<void(const QString &)> Into(const std::shared_ptr<std::optional<QString>> &slot,
                                                     const char *kind)
    {
        // Only the pointer to kind is kept, so it must outlive the callback; the callers pass
        // string literals.
        return [slot, kind](const QString &text) { *slot = QString(kind) + ": " + text; };
    }

    // A failed load becomes an empty list, so it shows up in the caller as a wrong count or wrong
    // names. ASSERT cannot be used in a function that returns a value, hence EXPECT and value_or.
    QList<TMemberProject> Projects()
    {
        auto done = Slot<QList<TMemberProject>>();
        TProjectService::GetMemberProjects([done](const QList<TMemberProject> &l) { *done = l; },
                                           [done](const QString &) { *done = QList<TMemberProject>(); });
        EXPECT_TRUE(Wait(done));
        return done->value_or(QList<TMemberProject>());
    }

    // Created in SetUpTestSuite and deleted in TearDownTestSuite; the tests only borrow them.
    static QTemporaryDir *state;
    static QProcess *program;
    static QString *baseUrl;
    std::unique_ptr<TApiBaseUrlTestOverride> url;
};

QTemporaryDir *StandInProgram::state = nullptr;
QProcess *StandInProgram::program = nullptr;
QString *StandInProgram::baseUrl = nullptr;

const QString kDemo = "demo@vandrel.app";

} // namespace

// The steps build on each other: the sign-in supplies the session for the rest, the join supplies
// the project to mark and leave, and leaving brings the list back to the 12 projects the Google
// test also counts.
TEST_F(StandInProgram, AMemberSignsInSeesHisProjectsJoinsOneAndMarksAFavourite)
{
    auto bad = Slot<QString>();
    TAuthService::Login(kDemo, "wrong", Into(bad, "ok"), Into(bad, "error"));
    ASSERT_TRUE(Wait(bad));
    EXPECT_EQ(bad->value(), "error: E-posta veya şifre hatalı.");

    auto signIn = Slot<QString>();
    TAuthService::Login(kDemo, "demo1234", Into(signIn, "ok"), Into(signIn, "error"));
    ASSERT_TRUE(Wait(signIn));
    ASSERT_TRUE(signIn->value().startsWith("ok: ")) << signIn->value().toStdString();
    EXPECT_EQ(TAppSession::Email(), kDemo);

    auto profile = Slot<TMemberProfile>();
    // A failure is stored as an empty profile, so the test fails on the name below instead of
    // waiting for the time-out.
    TMemberService::GetProfile([profile](const TMemberProfile &p) { *profile = p; },
                               [profile](const QString &) { *profile = TMemberProfile(); });
    ASSERT_TRUE(Wait(profile));
    EXPECT_EQ(profile->value().DisplayName, "Deniz Demir");
    EXPECT_EQ(profile->value().MemberPoint, "120");
    EXPECT_FALSE(TAppSession::Guid().isEmpty());

    // Each name carries its flags, so one comparison covers order, favourites and recents:
    // "Merhaba Form*" is a favourite but not recent, "Döngüler+" the reverse.
    QList<TMemberProject> list = Projects();
    QStringList names;
    for (const TMemberProject &p : list)
        names << p.ProjectName + (p.Favorite ? "*" : "") + (p.Recent ? "+" : "");
    EXPECT_EQ(names, QStringList({"Merhaba Form*", "Döngüler+", "Basic Hesap", "Hata Örnekleri", "Şifreli Envanter", "Yerel Bileşenler", "Temel Formlar", "Çizim ve Oyun", "Kayıt Kartları", "Ağ Sohbeti", "Pro Kayıt", "Listeler ve Grafikler"}));
    // value(0) gives a default project on an empty list, so a failed load compares "-" with the
    // code instead of crashing.
    EXPECT_EQ(list.value(0).FirmActivationCode + "-" + list.value(0).ProjectActivationCode, "DMRYZ-HELLO");

    // The order of the rows matters: the lower-case code joins, and the same code in capitals is
    // then refused as a duplicate, which shows that case is ignored. The last row keeps the firm
    // part and changes only the project part.
    const struct {
        const char *code;
        const char *result;
    } joins[] = {
        {"kzylj-depot", "ok: Projeye başarıyla katıldın: Depo Sayımı"},
        {"KZYLJ-DEPOT", "error: Bu projeye zaten katıldınız."},
        {"KZYLJ-NOPE0", "error: Aktivasyon kodu geçersiz."},
    };
    for (const auto &j : joins) {
        auto joined = Slot<QString>();
        TProjectJoinService::JoinProject(j.code, "test", "device-1", Into(joined, "ok"), Into(joined, "error"));
        ASSERT_TRUE(Wait(joined));
        EXPECT_EQ(joined->value(), QString::fromUtf8(j.result)) << j.code;
    }

    list = Projects();
    // 12 projects and the joined one; the ASSERT also guards last() below, which needs a non-empty
    // list.
    ASSERT_EQ(list.size(), 13);
    const TMemberProject depot = list.last();
    EXPECT_EQ(depot.ProjectName, "Depo Sayımı");
    auto fav = Slot<QString>();
    TProjectService::ToggleFavorite(depot.ProjectGuid, true, [fav] { *fav = "ok"; }, Into(fav, "error"));
    ASSERT_TRUE(Wait(fav));
    EXPECT_EQ(fav->value(), "ok");
    // The list is loaded again, so the flag is read from the server's answer and not from the copy
    // held here.
    EXPECT_TRUE(Projects().last().Favorite);

    auto left = Slot<QString>();
    TProjectJoinService::LeaveProject(depot.FirmGuid, depot.ProjectGuid, Into(left, "ok"), Into(left, "error"));
    ASSERT_TRUE(Wait(left));
    EXPECT_EQ(left->value(), "ok: Projeden ayrıldınız.");
    EXPECT_EQ(Projects().size(), 12);

    auto update = Slot<TUpdateInfo>();
    TUpdateService::CheckForUpdate([update](const TUpdateInfo &info) { *update = info; });
    ASSERT_TRUE(Wait(update));
    EXPECT_FALSE(update->value().UpdateRequired); // "1.0.24" is current
}

// The whole exchange up to the redirect happens inside Open: fetch the page, post the choice, call
// the listener. The listener must therefore already be running and answer before Open returns. The
// code is then traded for an identity token, which GoogleLogin turns into a session.
TEST_F(StandInProgram, GoogleSignInRunsEndToEndWithoutABrowser)
{
    // In place of the browser and the person: the authorization page's form is answered with
    // the seed's Google account, and its redirect followed to the loopback listener.
    struct PageFollower : IUrlOpener {
        bool Open(const QString &url) override
        {
            THTTPClient page;
            // The 302 itself is needed, since its Location names the listener that a separate
            // client calls.
            page.FollowRedirects = false;
            const IHTTPResponse form = page.Get(url);
            const QString ticket = QRegularExpression(R"re(name="ticket" value="([^"]+)")re")
                                       .match(form.ContentAsString())
                                       .captured(1);
            // Returning false tells the engine that no page was opened, which ends the sign-in
            // with an error at once instead of at its time-out.
            if (form.StatusCode != 200 || ticket.isEmpty())
                return false;
            // Dropping path and query leaves scheme, host and port, so the form goes to the server
            // that sent the page. The body is form-encoded, hence %40 for the @.
            const IHTTPResponse r = page.Post(QUrl(url).adjusted(QUrl::RemovePath | QUrl::RemoveQuery).toString()
                                                  + "/o/oauth2/v2/auth/choose",
                                              ("ticket=" + ticket + "&account=demo%40vandrel.app").toUtf8(),
                                              {{"Content-Type", "application/x-www-form-urlencoded"}});
            if (r.StatusCode != 302)
                return false;
            THTTPClient listener; // plain http on 127.0.0.1, as the redirect names it
            return listener.Get(r.HeaderValue("Location")).StatusCode == 200;
        }
    } browser;
    TUrlOpener::Set(&browser);
    // The authorization and token addresses lie at the server's root, outside the path of the
    // service address.
    const QString origin = QUrl(*baseUrl).adjusted(QUrl::RemovePath).toString();
    TGoogleOAuthSettings settings;
    settings.ClientId = "vandrel-desktop";
    settings.AuthorizationEndpoint = origin + "/o/oauth2/v2/auth";
    settings.TokenEndpoint = origin + "/token";
    TSocialAuth::SetGoogleSettings(settings);

    auto signedIn = Slot<QString>();
    // Two requests in a row share one slot: the Google success only starts the second, and
    // whichever step ends the chain fills the slot, so a single wait covers both.
    TSocialAuth::RequestGoogle(
        [signedIn](const QString &idToken, const QString &email) {
            TAuthService::GoogleLogin(idToken, email, Into(signedIn, "ok"), Into(signedIn, "error"));
        },
        [signedIn] { *signedIn = "cancelled"; }, Into(signedIn, "error"));
    ASSERT_TRUE(Wait(signedIn));
    TUrlOpener::Set(nullptr);
    EXPECT_TRUE(signedIn->value().startsWith("ok: tok-")) << signedIn->value().toStdString();
    EXPECT_EQ(TAppSession::Email(), kDemo); // read from the stand-in's identity token
    EXPECT_EQ(Projects().size(), 12);
}

// Runs the binary directly, without the fixture: both calls must end by themselves, and
// waitForFinished would fail if one began to serve.
TEST(StandInProgramHelp, HelpPrintsTheUsageAndSucceeds)
{
    QProcess help;
    help.start(QStringLiteral(VD_TEST_BINARY_DIR) + "/tools/standin/standin", {"--help"});
    ASSERT_TRUE(help.waitForFinished(10000));
    // The exit code means something only after a normal exit, so that is checked first.
    EXPECT_EQ(help.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(help.exitCode(), 0);
    const QString out = QString::fromUtf8(help.readAllStandardOutput());
    EXPECT_TRUE(out.startsWith("usage: standin")) << out.toStdString();
    EXPECT_TRUE(out.contains("--token-lifetime <seconds>"));

    QProcess wrong;
    // "soon" is not a number of seconds; a bad option value must end the program with code 2,
    // distinct from the 0 of the help.
    wrong.start(QStringLiteral(VD_TEST_BINARY_DIR) + "/tools/standin/standin", {"--token-refresh", "soon"});
    ASSERT_TRUE(wrong.waitForFinished(10000));
    EXPECT_EQ(wrong.exitCode(), 2);
}
