// The join, leave and activation-code dialogs on a plain host form, against the platform
// stand-in.

#include "../client/ServiceTestFixture.h"
#include "../shell/ShellTestSupport.h"

#include "FMX.Clipboard.h"
#include "uActivationCodeDialog.h"
#include "uJoinProjectDialog.h"
#include "uLeaveProjectDialog.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <memory>

namespace {

using Reply = TPlatformStandIn::Reply;

const QString kJoinPath = QStringLiteral("Params/JoinDeveloperProject");
const QString kLeavePath = QStringLiteral("Params/RemoveSelfFromProject");

class DialogTest : public ServiceTest {
protected:
    void SetUp() override
    {
        // The service fixture is set up before the host form, and TearDown takes them down in the
        // same order. Each test's dialogs are locals, so they are gone before the host they were
        // made on is released.
        ServiceTest::SetUp();
        host = std::make_unique<TForm>();
        host->SetClientSize(390, 900);
        host->Show();
    }
    void TearDown() override
    {
        ServiceTest::TearDown();
        host.reset();
        // Runs what is still queued, so that it does not carry over into the next test.
        QCoreApplication::processEvents();
    }

    // Compares the complete colour value, alpha included, so a similar red does not count.
    bool HasErrorOutline(TRectangle *box) const { return box->Stroke()->GetColor().Value == 0xFFDD5745; }

    std::unique_ptr<TForm> host;
};

} // namespace

TEST_F(DialogTest, JoinCodeFieldsFilterSplitAndMoveOn)
{
    struct Case {
        // Chooses the field that receives both texts; the results of both fields are checked in
        // each case.
        bool intoFirm;
        QString before, typed;
        QString firm, project;
    };
    const Case cases[] = {
        {true, "", "abcde-12345", "ABCDE", "12345"}, // a combined code pasted with its hyphen
        {true, "", "ab c-", "ABC", ""},              // blank and hyphen dropped, lower case raised
        {true, "", "çğ", "", ""},                    // accented letters dropped
        {true, "ABCDE", "ABCDEF", "ABCDE", "F"},     // a sixth character moves on
        {false, "", "kzylj-depot", "", "KZYLJ"},     // the project field never splits
    };
    // A new dialog for each case keeps the text of one from reaching the next.
    for (const Case &c : cases) {
        TJoinProjectDialog dialog(host.get());
        dialog.Show();
        TEdit *edit = c.intoFirm ? dialog.FirmEdit() : dialog.ProjectEdit();
        // Sets the starting content, then the full text as it stands after typing. In the fourth
        // case "ABCDE" grows to "ABCDEF": five characters stay in the firm field and the F lands
        // in the project field.
        edit->SetText(c.before);
        edit->SetText(c.typed);
        EXPECT_EQ(dialog.FirmEdit()->GetText(), c.firm) << qPrintable(c.typed);
        EXPECT_EQ(dialog.ProjectEdit()->GetText(), c.project) << qPrintable(c.typed);
    }
}

TEST_F(DialogTest, PastedCombinedCodeLeavesTheFocusOnTheCard)
{
    TJoinProjectDialog dialog(host.get());
    dialog.Show();
    dialog.FirmEdit()->SetFocus();
    dialog.FirmEdit()->SetText("abcde-12345");
    EXPECT_TRUE(dialog.FirmEdit()->GetTextPrompt().isEmpty());
    // Focus changes may be queued, so several rounds of events run first; a late move away from
    // the card would then show in the check.
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
    EXPECT_EQ(host->GetFocused(), dialog.Card());

    // Five characters typed into the firm field move on to the project field.
    TJoinProjectDialog other(host.get());
    // Both dialogs share one host, so the first is closed before the second is shown and takes the
    // focus.
    dialog.Close(nullptr);
    other.Show();
    other.FirmEdit()->SetFocus();
    other.FirmEdit()->SetText("QWERT");
    EXPECT_EQ(host->GetFocused(), other.ProjectEdit());
}

// Goes through one dialog in three steps: a missing code stopped locally, a refusal by the
// platform, then success. Each step builds on the state the previous one left.
TEST_F(DialogTest, JoinSubmitChecksTheCodesThenSendsOneCombinedCode)
{
    TJoinProjectDialog dialog(host.get());
    QStringList joined;
    int visibility = 0;
    // The events take a plain function and a data pointer, so the lambdas capture nothing and
    // reach the test's variables through that pointer.
    dialog.OnJoined = TJoinJoinedEvent([](void *d, TObject *, const QString &m) { *static_cast<QStringList *>(d) << m; },
                                       &joined);
    dialog.OnVisibilityChanged = TNotifyEvent([](void *d, TObject *) { ++*static_cast<int *>(d); }, &visibility);
    dialog.Show();

    // Only the project code is filled in, so just the firm box may be outlined and no request may
    // reach the server.
    dialog.ProjectEdit()->SetText("depot");
    dialog.SubmitJoinProject(nullptr);
    GrabForm(*host, QStringLiteral("join-dialog"));
    EXPECT_EQ(dialog.ErrorLabel()->GetText(), "Firma ve proje kodunu gir.");
    EXPECT_TRUE(HasErrorOutline(dialog.FirmBox()));
    EXPECT_FALSE(HasErrorOutline(dialog.ProjectBox()));
    EXPECT_EQ(server.CountRequests(kJoinPath), 0);

    // A refusal shows the platform's text and marks both boxes; the dialog stays.
    server.Script("POST", kJoinPath, TPlatformStandIn::Envelope(false, QStringLiteral("Kod bulunamadı.")));
    dialog.FirmEdit()->SetText("kzylj");
    dialog.SubmitJoinProject(nullptr);
    // Has to be checked before DrainRequests, since the label shows this text only while the
    // request is under way.
    EXPECT_EQ(dialog.SubmitLabel()->GetText(), "Gönderiliyor…");
    dialog.Close(nullptr); // ignored while the request runs
    EXPECT_TRUE(dialog.IsOpen());
    DrainRequests();
    EXPECT_EQ(dialog.ErrorLabel()->GetText(), "Kod bulunamadı.");
    EXPECT_EQ(dialog.SubmitLabel()->GetText(), "Katıl");
    EXPECT_TRUE(HasErrorOutline(dialog.FirmBox()) && HasErrorOutline(dialog.ProjectBox()));
    // The codes were entered as "kzylj" and "depot"; the request carries them in upper case,
    // joined by a hyphen in a single field.
    const auto body = QJsonDocument::fromJson(server.Requests().last().Body).object();
    EXPECT_EQ(body["firmAndProjectCode"].toString(), "KZYLJ-DEPOT");
    EXPECT_EQ(body["deviceKey"].toString(), "");

    server.Script("POST", kJoinPath, TPlatformStandIn::Envelope(true, QStringLiteral("Katıldın.")));
    // Submits without entering anything again: the codes survive the refusal, or the local check
    // would stop this attempt.
    dialog.SubmitJoinProject(nullptr);
    DrainRequests();
    EXPECT_FALSE(dialog.IsOpen());
    // A single entry also proves that the earlier refusal did not fire OnJoined.
    EXPECT_EQ(joined, QStringList{"Katıldın."});
    EXPECT_EQ(visibility, 2); // opened, closed
}

TEST_F(DialogTest, LeaveCannotBeClosedWhileItsRequestRuns)
{
    TLeaveProjectDialog dialog(host.get());
    QStringList left;
    dialog.OnLeft = TLeaveLeftEvent([](void *d, TObject *, const QString &m) { *static_cast<QStringList *>(d) << m; },
                                    &left);
    dialog.Show({QStringLiteral("Depo Sayımı"), QStringLiteral("F1"), QStringLiteral("P1")});
    EXPECT_EQ(dialog.TitleLabel()->GetText(), "Depo Sayımı");

    server.Script("POST", kLeavePath, TPlatformStandIn::Envelope(false, QStringLiteral("Ayrılamadın.")));
    // Holding the reply keeps the request running for as long as the checks below need. It has to
    // be set before the submit, or the answer could come first.
    server.Hold(kLeavePath);
    dialog.SubmitLeaveProject(nullptr);
    // An ASSERT, because the checks that follow mean nothing unless the request is really waiting.
    ASSERT_TRUE(server.WaitForHeld(1, 5000));
    EXPECT_EQ(dialog.SubmitLabel()->GetText(), "Ayrılınıyor…");
    EXPECT_FALSE(dialog.SubmitButton()->GetEnabled());
    // Back is refused and Close has no effect while the request runs, so the dialog must still be
    // open afterwards.
    EXPECT_FALSE(dialog.TryHardwareBack());
    dialog.Close(nullptr);
    EXPECT_TRUE(dialog.IsOpen());

    server.ReleaseAll();
    DrainRequests();
    EXPECT_EQ(dialog.ErrorLabel()->GetText(), "Ayrılamadın.");
    GrabForm(*host, QStringLiteral("leave-dialog"));
    // The failure gives the button and its label back, so the user can try again.
    EXPECT_TRUE(dialog.SubmitButton()->GetEnabled());
    EXPECT_EQ(dialog.SubmitLabel()->GetText(), "Ayrıl");
    const auto body = QJsonDocument::fromJson(server.Requests().last().Body).object();
    // Both values come from the project passed to Show above.
    EXPECT_EQ(body["firmGuid"].toString(), "F1");
    EXPECT_EQ(body["projectGuid"].toString(), "P1");

    // After the failure back closes it; a new open succeeds and reports.
    EXPECT_TRUE(dialog.TryHardwareBack());
    EXPECT_FALSE(dialog.IsOpen());
    server.Script("POST", kLeavePath, TPlatformStandIn::Envelope(true, QStringLiteral("Projeden ayrıldın.")));
    dialog.Show({QStringLiteral("Depo Sayımı"), QStringLiteral("F1"), QStringLiteral("P1")});
    dialog.SubmitLeaveProject(nullptr);
    DrainRequests();
    EXPECT_FALSE(dialog.IsOpen());
    // One entry for two submits: the refused one did not fire OnLeft.
    EXPECT_EQ(left, QStringList{"Projeden ayrıldın."});
}

namespace {

// Keeps the text in memory, so the test can read what was copied without touching the system's
// clipboard.
struct FakeClipboard : IFMXClipboardService {
    QString text;
    QString GetClipboard() override { return text; }
    void SetClipboard(const QString &t) override { text = t; }
};

} // namespace

TEST_F(DialogTest, ActivationCodeIsCombinedAndCopied)
{
    struct Case {
        QString firm, project, code;
    };
    // Both parts are trimmed, and the hyphen appears only between two non-empty ones: "KZYLJ" with
    // a blank project gives "KZYLJ", not "KZYLJ-".
    for (const Case &c : {Case{" KZYLJ ", "DEPOT", "KZYLJ-DEPOT"}, Case{"", " DEPOT", "DEPOT"},
                          Case{"KZYLJ", "  ", "KZYLJ"}, Case{"", "", ""}})
        EXPECT_EQ(TActivationCodeDialog::CombinedCode(c.firm, c.project), c.code);

    TActivationCodeDialog dialog(host.get());
    dialog.Show(QStringLiteral("Demo"), QString(), QString());
    EXPECT_FALSE(dialog.CopyLabel()); // no code: no copy card
    dialog.Close(nullptr);

    FakeClipboard clipboard;
    // The service is a local of this test, so it has to be replaced before the test ends; SetNone
    // does that below.
    TClipboardServices::Set(&clipboard);
    dialog.Show(QStringLiteral("Demo"), QStringLiteral("KZYLJ"), QStringLiteral("DEPOT"));
    dialog.CopyCode(nullptr);
    EXPECT_EQ(clipboard.text, "KZYLJ-DEPOT");
    EXPECT_EQ(dialog.CopyLabel()->GetText(), "Kopyalandı");
    GrabForm(*host, QStringLiteral("code-dialog"));
    dialog.Close(nullptr);

    // With no clipboard service at all, copying has to report its failure on the label.
    TClipboardServices::SetNone();
    dialog.Show(QStringLiteral("Demo"), QStringLiteral("KZYLJ"), QStringLiteral("DEPOT"));
    dialog.CopyCode(nullptr);
    EXPECT_EQ(dialog.CopyLabel()->GetText(), "Kopyalanamadı");
    EXPECT_TRUE(dialog.TryHardwareBack());
    // The first back closed the dialog, so the second finds nothing to close and returns false.
    EXPECT_FALSE(dialog.TryHardwareBack());
    // Puts the default service back for the tests that follow.
    TClipboardServices::Reset();
}
