// The demo projects' windows as a member uses them, on the real script host: the game form
// opens again after its back button, a modal form holds the form behind it, script messages
// are the program's own boxes, and a project that fails while it runs says so.

#include "../client/ServiceTestFixture.h"
#include "../runtime/UiLanguage.h"

#include "FMX.DialogService.h"
#include "FMX.Forms.Modal.h"
#include "Vd.LegacyForms.Game.h"
#include "Vd.ProjectRunner.h"
#include "Vd.InAppBrowser.h"
#include "Vd.VandrelRttiBridge.Forms.h"
#include "uProgram.h"
#include "StandInCertificates.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QTemporaryDir>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <QPointer>
#include <QTimer>

namespace {

const QString kMember = QStringLiteral("demo@vandrel.app");
const QString kFirm = QStringLiteral("0b7e4c1a-2d35-4f3e-9a61-7d1f2c3b4a01");
const QString kOtherFirm = QStringLiteral("0b7e4c1a-2d35-4f3e-9a61-7d1f2c3b4a02");
const QString kDrawingGame = QStringLiteral("1c8f5d2b-3e46-4a4f-8b72-8e2a3d4c5b61");
const QString kBasisForms = QStringLiteral("1c8f5d2b-3e46-4a4f-8b72-8e2a3d4c5b58");
const QString kBasic = QStringLiteral("1c8f5d2b-3e46-4a4f-8b72-8e2a3d4c5b03");
const QString kErrors = QStringLiteral("1c8f5d2b-3e46-4a4f-8b72-8e2a3d4c5b04");

TPlatformStandIn::Options DemoPlatform()
{
    TPlatformStandIn::Options o;
    o.Seed = TStandInData::LoadSeed(QStringLiteral(VD_TEST_SOURCE_DIR) + "/examples/platform");
    return o;
}

void Settle()
{
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

template <typename T = TControl>
T *Named(TComponent *owner, const char *name)
{
    return owner ? dynamic_cast<T *>(owner->FindComponent(QString::fromLatin1(name))) : nullptr;
}

TvdGameForm *VisibleGame()
{
    for (TCommonCustomForm *form : TVdFormBridge::FormNavHistory())
        if (auto *game = dynamic_cast<TvdGameForm *>(form); game && game->GetVisible())
            return game;
    return nullptr;
}

class ProjectWindows : public testing::Test {
protected:
    void SetUp() override
    {
        static const bool installed = [] {
            InstallScriptServices(); // the component families, as the program has them
            return true;
        }();
        (void)installed;
        TAppSession::ClearSession();
        server.With([](TStandInData &d) { d.Tokens.insert(QStringLiteral("tok-demo"), kMember); });
        TAppSession::SetSessionToken(QStringLiteral("tok-demo"));
        TApiClient::TrustCurrentToken();
    }
    void TearDown() override
    {
        TDialogService::BeforeShow = nullptr;
        runner.CloseProject();
        Settle();
        server.ReleaseAll();
        DrainRequests();
        TAppSession::ClearSession();
    }

    // Opens the project and waits until it is on screen, has ended or has failed.
    void Open(const QString &firm, const QString &project)
    {
        const int before = opened + closed + int(errors.size());
        runner.OnClosed = [this] { ++closed; };
        runner.OpenProject(firm, project, project, 1, [this](const QString &t) { log << t; }, [this] { ++opened; },
                           [this](const QString &t) { errors << t; }, {});
        EXPECT_TRUE(WaitUntil([&] { return opened + closed + int(errors.size()) > before; }))
            << log.join('\n').toStdString();
    }

    TPlatformStandIn server{DemoPlatform()};
    TApiBaseUrlTestOverride url{server.BaseUrl()};
    TPinnedUiLanguage english{English()};
    TProjectRunner runner;
    QStringList log, errors;
    int opened = 0, closed = 0;
};

} // namespace

TEST_F(ProjectWindows, TheGameFormOpensAgainAfterItsBackButton)
{
    Open(kFirm, kDrawingGame);
    ASSERT_EQ(opened, 1) << errors.join('\n').toStdString();
    TCommonCustomForm *home = TVdFormBridge::FormNavHistory().value(0);
    ASSERT_NE(home, nullptr);
    for (int visit = 0; visit < 2; ++visit) {
        SCOPED_TRACE(visit);
        auto *gameButton = Named(home, "GameButton");
        ASSERT_NE(gameButton, nullptr);
        gameButton->Click();
        Settle();
        QPointer<TvdGameForm> game = VisibleGame();
        ASSERT_TRUE(game) << "the game form did not show";
        auto *back = Named(game, "BtnGoBack");
        ASSERT_NE(back, nullptr);
        back->Click();
        Settle();
        EXPECT_TRUE(!game || !game->GetVisible());
        EXPECT_TRUE(home->GetVisible());
    }
    EXPECT_TRUE(runner.IsRunning());
}

TEST_F(ProjectWindows, TheModalFormOfTheDemoHoldsTheFormBehindIt)
{
    Open(kFirm, kBasisForms);
    ASSERT_EQ(opened, 1) << errors.join('\n').toStdString();
    TCommonCustomForm *home = TVdFormBridge::FormNavHistory().value(0);
    ASSERT_NE(home, nullptr);
    // The dialog runs modally: the click returns once the dialog's own button closed it.
    bool held = false;
    QString caption;
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        TCommonCustomForm *dialog = ModalFormOver(home);
        if (!dialog)
            return;
        poll.stop();
        held = dialog->GetVisible();
        caption = dialog->GetCaption();
        Named(dialog, "DialogClose")->Click();
    });
    poll.start();
    Named(home, "ModalButton")->Click();
    poll.stop();
    Settle();
    EXPECT_TRUE(held) << "the modal form does not hold the form behind it";
    EXPECT_EQ(caption, "Modal Form");
    EXPECT_EQ(ModalFormOver(home), nullptr);
}

// The Basic demo's messages each show as the program's box, and the project ends after them.
TEST_F(ProjectWindows, ScriptMessagesAreTheProgramsOwnBoxes)
{
    QStringList shown;
    TDialogService::BeforeShow = [&](const QString &text) {
        shown << text;
        QTimer::singleShot(0, [] { TDialogService::CloseMessageBoxes(); });
    };
    Open(kFirm, kBasic);
    EXPECT_EQ(shown, QStringList({"faktöriyeller: 153", "do while: 1234"}));
    EXPECT_EQ(closed, 1);
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

// Closing the project (the main window's close does) while a script message waits for the
// member ends the message instead of waiting for an answer, and the script with it: the next
// message does not show.
TEST_F(ProjectWindows, ClosingTheProjectEndsAnOpenMessage)
{
    int asked = 0;
    TDialogService::BeforeShow = [&](const QString &) {
        ++asked;
        QTimer::singleShot(0, [&] { runner.CloseProject(); });
    };
    Open(kFirm, kBasic);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(closed, 1);
    EXPECT_TRUE(TDialogService::OpenMessageBoxes().isEmpty());
    EXPECT_FALSE(runner.IsRunning());
}

// The error demo runs (its messages show), then fails: the runner says it failed while it ran
// and hands over the engine's text.
TEST_F(ProjectWindows, AFailureWhileRunningIsToldApartFromAFailureToStart)
{
    QStringList shown;
    TDialogService::BeforeShow = [&](const QString &text) {
        shown << text;
        QTimer::singleShot(0, [] { TDialogService::CloseMessageBoxes(); });
    };
    Open(kOtherFirm, kErrors);
    ASSERT_EQ(errors.size(), 1) << log.join('\n').toStdString();
    EXPECT_EQ(shown.size(), 2) << shown.join('|').toStdString();
    EXPECT_TRUE(runner.LastFailureWhileRunning());
    EXPECT_FALSE(runner.RunErrorDetail().isEmpty());
    EXPECT_TRUE(errors[0].contains(runner.RunErrorDetail()));

    // A project the platform does not give is no failure while running.
    errors.clear();
    Open(kFirm, QStringLiteral("00000000-0000-0000-0000-000000000000"));
    ASSERT_EQ(errors.size(), 1);
    EXPECT_FALSE(runner.LastFailureWhileRunning());
}

namespace {

QByteArray DerOf(const QByteArray &pem)
{
    BIO *bio = BIO_new_mem_buf(pem.constData(), int(pem.size()));
    X509 *x = PEM_read_bio_X509(bio, nullptr, nullptr, nullptr);
    BIO_free(bio);
    unsigned char *out = nullptr;
    const int n = x ? i2d_X509(x, &out) : 0;
    QByteArray der(reinterpret_cast<const char *>(out), n > 0 ? n : 0);
    OPENSSL_free(out);
    X509_free(x);
    return der;
}

} // namespace

// The in-app browser of a build for the stand-in trusts exactly the stand-in's authority: its
// server certificate for 127.0.0.1 passes; another authority, another host or a certificate
// that is its own authority do not.
TEST(InAppBrowserTrust, ExactlyThePinnedAuthorityIsAccepted)
{
    QTemporaryDir a, b;
    const TStandInAuthority pinned = LoadOrMakeAuthority(a.path());
    const TStandInAuthority other = LoadOrMakeAuthority(b.path());
    const QList<QByteArray> chain{DerOf(pinned.Server.CertificatePem)};
    ASSERT_FALSE(chain[0].isEmpty());
    EXPECT_TRUE(ChainTrustedByAuthority(chain, pinned.Authority.CertificatePem, "127.0.0.1"));
    EXPECT_FALSE(ChainTrustedByAuthority(chain, other.Authority.CertificatePem, "127.0.0.1"));
    EXPECT_FALSE(ChainTrustedByAuthority(chain, pinned.Authority.CertificatePem, "example.com"));
    EXPECT_FALSE(ChainTrustedByAuthority(chain, pinned.Authority.CertificatePem, "127.0.0.2"));
    EXPECT_FALSE(ChainTrustedByAuthority(chain, QByteArray(), "127.0.0.1"));
    const QList<QByteArray> selfSigned{DerOf(MakeSelfSignedIdentity().CertificatePem)};
    EXPECT_FALSE(ChainTrustedByAuthority(selfSigned, pinned.Authority.CertificatePem, "127.0.0.1"));
    EXPECT_FALSE(ChainTrustedByAuthority({QByteArray("not a certificate")}, pinned.Authority.CertificatePem,
                                         "127.0.0.1"));
}

// A page that cannot be opened shows the program's page in the member's language.
TEST(InAppBrowserTrust, TheFailurePageIsInTheMembersLanguage)
{
    {
        TPinnedUiLanguage turkish{Turkish()};
        const QString page = TVdInAppBrowser::FailurePage("https://127.0.0.1:1/<x>", "ERR_CERT_AUTHORITY_INVALID");
        EXPECT_TRUE(page.contains("Sayfa açılamadı"));
        EXPECT_TRUE(page.contains("&lt;x&gt;")) << "the address is shown as text";
        EXPECT_TRUE(page.contains("ERR_CERT_AUTHORITY_INVALID")) << "the reason stays as technical detail";
    }
    TPinnedUiLanguage english{English()};
    EXPECT_TRUE(TVdInAppBrowser::FailurePage("https://x", "r").contains("The page could not be opened"));
}

// Every demo project opens (or, with no form, runs to its end) and shows its first screen. With
// VD_DEMO_SHOTS naming a folder, each first screen is saved there as "<folder name>.png".
TEST_F(ProjectWindows, EveryDemoProjectShowsItsFirstScreen)
{
    TDialogService::BeforeShow = [](const QString &) {
        QTimer::singleShot(0, [] { TDialogService::CloseMessageBoxes(); });
    };
    const QString shots = qEnvironmentVariable("VD_DEMO_SHOTS");
    QFile file(QStringLiteral(VD_TEST_SOURCE_DIR) + "/examples/platform/platform.json");
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QJsonObject demo = QJsonDocument::fromJson(file.readAll()).object();
    QSet<QString> member; // the projects the demo member belongs to
    for (const QJsonValue &m : demo.value("memberships").toArray())
        if (m.toObject().value("member").toString() == kMember)
            member.insert(m.toObject().value("project").toString());
    ASSERT_GE(member.size(), 12);
    for (const QJsonValue &entry : demo.value("projects").toArray()) {
        const QJsonObject project = entry.toObject();
        const QString folder = project.value("folder").toString();
        if (!member.contains(project.value("guid").toString()))
            continue;
        SCOPED_TRACE(folder.toStdString());
        errors.clear();
        const int openedBefore = opened;
        Open(project.value("firmGuid").toString(), project.value("guid").toString());
        if (folder == QLatin1String("errors")) {
            EXPECT_EQ(errors.size(), 1) << "the error demo ends with its error";
            continue;
        }
        EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
        if (opened == openedBefore)
            continue; // ran to its end without a form (the Basic and loop demos)
        for (int i = 0; i < 20; ++i) // pictures and pages settle
            Settle();
        TCommonCustomForm *top = Application()->ActiveForm();
        ASSERT_NE(top, nullptr);
        if (!shots.isEmpty()) {
            EXPECT_TRUE(top->MakeScreenshot().save(shots + "/" + folder + ".png"));
        }
        runner.CloseProject();
        Settle();
    }
}
