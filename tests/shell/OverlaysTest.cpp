// The shell's overlays: each exists only while shown, visibility events fire once per change,
// the error card never shows a raw platform reply but copies it, and runtime errors are
// composed with their position and technical detail.

#include "FMX.Clipboard.h"
#include "ShellTestSupport.h"
#include "uAppUi.h"
#include "uShellOverlays.h"

#include <QCoreApplication>
#include <QPointer>
#include <gtest/gtest.h>

namespace {

class FakeClipboard : public IFMXClipboardService {
public:
    QString GetClipboard() override { return text; }
    void SetClipboard(const QString &t) override { text = t; }
    QString text;
};

struct VisibilityCounter {
    int count = 0;
    void Changed(TObject *) { ++count; }
};

class OverlaysTest : public testing::Test {
protected:
    void SetUp() override
    {
        host = new TForm;
        host->SetClientSize(420, 520);
        host->Fill()->SetKind(TBrushKind::Solid);
        host->Fill()->SetColor(TAlphaColor(0xFFF4F6FA));
        host->Show();
        overlays = new TShellOverlays(host);
        overlays->SetOnVisibilityChanged(TNotifyEvent::Bind<&VisibilityCounter::Changed>(&counter));
        TClipboardServices::Set(&clipboard);
    }
    void TearDown() override
    {
        TClipboardServices::Reset();
        delete host;
        QCoreApplication::processEvents();
    }
    // The text the error card shows as the explanation of the error.
    QString ShownDetail() const
    {
        std::function<QString(TFmxObject *)> find = [&](TFmxObject *o) -> QString {
            if (o->objectName() == QStringLiteral("ProjectErrorDetail"))
                return static_cast<TLabel *>(o)->GetText();
            for (TFmxObject *child : o->ChildList())
                if (QString t = find(child); !t.isNull())
                    return t;
            return QString();
        };
        return overlays->ProjectErrorCard() ? find(overlays->ProjectErrorCard()) : QString();
    }

    TForm *host = nullptr;
    TShellOverlays *overlays = nullptr;
    VisibilityCounter counter;
    FakeClipboard clipboard;
};

TEST_F(OverlaysTest, LoadingServiceAndRunningOverlaysComeAndGo)
{
    overlays->ShowServiceLoading();
    overlays->ShowServiceLoading();
    EXPECT_TRUE(overlays->IsServiceLoading());
    EXPECT_EQ(counter.count, 1); // twice shown: one overlay, one event
    GrabForm(*host, QStringLiteral("overlay-service"));

    overlays->ShowProjectLoading(QStringLiteral("Stok Takip"));
    EXPECT_FALSE(overlays->IsServiceLoading()); // project loading removes the service overlay
    EXPECT_EQ(counter.count, 3);
    const QPointer<TLayout> first(overlays->ProjectLoadingOverlay());
    overlays->ShowProjectLoading(QStringLiteral("Muhasebe"));
    EXPECT_FALSE(first); // replaced, not stacked
    EXPECT_NE(overlays->ProjectLoadingOverlay(), nullptr);
    EXPECT_EQ(counter.count, 5); // the old one hidden, the new one shown
    GrabForm(*host, QStringLiteral("overlay-project-loading"));

    overlays->HideProjectLoading();
    overlays->HideProjectLoading(); // nothing to hide: no event
    EXPECT_EQ(counter.count, 6);

    overlays->ShowServiceLoading();
    overlays->ShowProjectRunning();
    EXPECT_FALSE(overlays->IsServiceLoading());
    EXPECT_TRUE(overlays->IsProjectRunning());
    EXPECT_EQ(counter.count, 9);
    GrabForm(*host, QStringLiteral("overlay-running"));
    overlays->HideProjectRunning();
    EXPECT_FALSE(overlays->IsProjectRunning());
}

TEST_F(OverlaysTest, ErrorDetailRules)
{
    const QString reply = QStringLiteral("  {\"status\":false,\"message\":\"Invalid MemberGuid\"}");
    const QString access = QStringLiteral("Bu projeye şu an erişilemiyor. Listeyi yenileyip tekrar deneyin.");
    struct Case {
        QString message;
        bool translator;
        QString expected;
    } cases[] = {
        {reply, false, access},                                         // a JSON reply after blanks
        {QStringLiteral("Bağlantı koptu."), false, QStringLiteral("Bağlantı koptu.")},
        {QStringLiteral("HATA: sunucu \"status\" alanı yok"), true, access}, // unknown error naming "status"
        {reply, true, access},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TShellOverlays::ProjectErrorDetail(c.message, c.translator), c.expected) << c.message.toStdString();
    // A recognised or unrecognised error without a platform reply is explained, not replaced.
    const QString plain = TShellOverlays::ProjectErrorDetail(QStringLiteral("ERROR: something odd"), true);
    EXPECT_NE(plain, access);
    EXPECT_FALSE(plain.isEmpty());
    // A text the translator leaves alone (no error word) stays as it is.
    EXPECT_EQ(TShellOverlays::ProjectErrorDetail(QStringLiteral("Proje kapandı."), true), QStringLiteral("Proje kapandı."));
}

TEST_F(OverlaysTest, AJsonReplyShowsTheAccessTextAndTheCopyButtonCopiesTheRawText)
{
    const QString reply = QStringLiteral("{\"status\":false,\"message\":\"Invalid ProjectGuid\"}");
    overlays->ShowProjectError(QStringLiteral("Stok Takip"), reply, QString(), false);
    EXPECT_EQ(ShownDetail(), QStringLiteral("Bu projeye şu an erişilemiyor. Listeyi yenileyip tekrar deneyin."));
    EXPECT_EQ(overlays->ProjectErrorCopyLabel()->GetText(), QStringLiteral("Hatayı Kopyala"));
    GrabForm(*host, QStringLiteral("overlay-error"));

    overlays->CopyProjectError(nullptr);
    EXPECT_EQ(clipboard.text, reply);
    EXPECT_EQ(overlays->ProjectErrorCopyLabel()->GetText(), QStringLiteral("Kopyalandı"));

    // A given copy text wins over the message; no clipboard service: "Kopyalanamadı".
    overlays->ShowProjectError(QStringLiteral("Stok Takip"), reply, QStringLiteral("ayrıntı"), false);
    EXPECT_EQ(overlays->ProjectErrorText(), QStringLiteral("ayrıntı"));
    TClipboardServices::SetNone();
    overlays->CopyProjectError(nullptr);
    EXPECT_EQ(overlays->ProjectErrorCopyLabel()->GetText(), QStringLiteral("Kopyalanamadı"));
    EXPECT_EQ(clipboard.text, reply);

    // OK closes the card; it is freed once the click has returned.
    QPointer<TLayout> card(overlays->ProjectErrorCard());
    overlays->CloseProjectError(nullptr);
    EXPECT_EQ(overlays->ProjectErrorCard(), nullptr);
    EXPECT_TRUE(card); // still there inside the click
    QCoreApplication::processEvents();
    EXPECT_FALSE(card);
    EXPECT_EQ(counter.count, 0); // the error card fires no visibility event
}

TEST_F(OverlaysTest, RuntimeErrorComposesPositionAndDetailOnce)
{
    overlays->ShowRuntimeError(QStringLiteral("  Sıfıra bölme.  "), QStringLiteral(" Division by zero "),
                               QStringLiteral(" Satır 4 "));
    const QString composed = QStringLiteral("Sıfıra bölme.\n\nKonum: Satır 4\n\nTeknik ayrıntı:\nDivision by zero");
    EXPECT_EQ(overlays->ProjectErrorText(), composed); // the copy button copies all of it
    GrabForm(*host, QStringLiteral("overlay-runtime-error"));
    std::function<bool(TFmxObject *)> hasTitle = [&](TFmxObject *o) {
        if (auto *l = dynamic_cast<TLabel *>(o); l && l->GetText() == QStringLiteral("Kod çalışırken hata oluştu"))
            return true;
        for (TFmxObject *c : o->ChildList())
            if (hasTitle(c))
                return true;
        return false;
    };
    EXPECT_TRUE(hasTitle(overlays->ProjectErrorCard()));

    overlays->ShowRuntimeError(QStringLiteral("Hata.\n\nTeknik ayrıntı:\nx"), QStringLiteral("y"), QString());
    EXPECT_EQ(overlays->ProjectErrorText(), QStringLiteral("Hata.\n\nTeknik ayrıntı:\nx"));
}

TEST_F(OverlaysTest, TheErrorCardCoversAnActiveScriptForm)
{
    auto *script = new TForm;
    script->SetClientSize(300, 400);
    script->Show();
    ASSERT_EQ(Application()->ActiveForm(), script);
    overlays->ShowProjectError(QStringLiteral("Stok Takip"), QStringLiteral("Bir şey oldu."), QString(), false);
    ASSERT_NE(overlays->ProjectErrorCard(), nullptr);
    EXPECT_EQ(overlays->ProjectErrorCard()->Parent(), script);
    EXPECT_FLOAT_EQ(overlays->ProjectErrorCard()->GetWidth(), 300);
    // The script's form closes and frees the card with it: the overlays forget it.
    delete script;
    EXPECT_EQ(overlays->ProjectErrorCard(), nullptr);
    overlays->CopyProjectError(nullptr); // nothing left to copy from: no crash
}

} // namespace
