// The shell's overlays around a running project's window: the running pill and the dimmed
// window bring the project's forms forward, and a project that failed while it ran says so.

#include "FMX.Objects.h"
#include "../fmx/FmxInput.h"
#include "ShellTestSupport.h"
#include "uShellOverlays.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

namespace {

template <typename T>
T *FindNamed(TFmxObject *root, const QString &name)
{
    if (!root)
        return nullptr;
    if (root->objectName() == name)
        return dynamic_cast<T *>(root);
    for (TFmxObject *child : root->ChildList())
        if (T *found = FindNamed<T>(child, name))
            return found;
    return nullptr;
}

class ProjectWindowOverlays : public testing::Test {
protected:
    void SetUp() override
    {
        host = new TForm;
        host->SetClientSize(390, 600);
        host->Show();
        overlays = new TShellOverlays(host);
    }
    void TearDown() override
    {
        delete project;
        delete host;
        QCoreApplication::processEvents();
    }
    TForm *host = nullptr;
    TForm *project = nullptr;
    TShellOverlays *overlays = nullptr;
};

TEST_F(ProjectWindowOverlays, ThePillAndTheDimBringTheProjectsFormForward)
{
    project = new TForm;
    project->SetClientSize(390, 600);
    project->Show();
    overlays->ShowProjectRunning();
    host->Activate(); // the member clicked the shell's window: it came forward
    ASSERT_EQ(Application()->ActiveForm(), host);

    TLayout *running = overlays->ProjectRunningOverlay();
    ASSERT_NE(running, nullptr);
    std::vector<TControl *> pressable;
    std::function<void(TFmxObject *)> walk = [&](TFmxObject *o) {
        if (auto *c = dynamic_cast<TControl *>(o); c && c->GetOnClick())
            pressable.push_back(c);
        for (TFmxObject *child : o->ChildList())
            walk(child);
    };
    walk(running);
    ASSERT_EQ(pressable.size(), 2u) << "the dim and the pill";
    for (TControl *control : pressable) {
        host->Activate();
        control->Click();
        EXPECT_EQ(Application()->ActiveForm(), project);
    }

    // With no project running the pill is gone and the shell stays in front.
    overlays->HideProjectRunning();
    host->Activate();
    overlays->BringProjectForward(nullptr);
    EXPECT_EQ(Application()->ActiveForm(), host);
}

// The pill stays centred at the top as the window changes size: shown at 1000 wide and the
// window narrowed to 390, it used to stand at x = 390, outside, the way back to the project lost.
TEST_F(ProjectWindowOverlays, TheRunningPillFollowsTheWindowsWidth)
{
    host->SetClientSize(1000, 800);
    overlays->ShowProjectRunning();
    TControl *pill = overlays->ProjectRunningPill();
    ASSERT_NE(pill, nullptr);
    for (int width : {390, 700, 1280, 240}) {
        host->SetClientSize(width, 800);
        EXPECT_FLOAT_EQ(pill->Position()->GetX(), (width - pill->GetWidth()) / 2) << width;
        EXPECT_FLOAT_EQ(pill->Position()->GetY(), 12) << width;
    }
    overlays->HideProjectRunning();
    EXPECT_EQ(overlays->ProjectRunningPill(), nullptr);
    host->SetClientSize(500, 800); // nothing left to place
}

TEST_F(ProjectWindowOverlays, AFailureWhileRunningExplainsFirstAndShowsTheEngineTextBelow)
{
    const QString engine = QStringLiteral("EdiRuntimeError: Division by zero at line 12, column 5");
    overlays->ShowProjectRunError(QStringLiteral("Hata Örnekleri"), engine, QStringLiteral("the whole report"));
    TLayout *card = overlays->ProjectErrorCard();
    ASSERT_NE(card, nullptr);
    auto *title = FindNamed<TLabel>(card, QStringLiteral("ProjectErrorTitle"));
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->GetText(), QStringLiteral("Proje çalışırken hata oluştu"));
    auto *detail = FindNamed<TLabel>(card, QStringLiteral("ProjectErrorDetail"));
    ASSERT_NE(detail, nullptr);
    const QString text = detail->GetText();
    const qsizetype technical = text.indexOf(engine);
    ASSERT_GT(technical, 0) << text.toStdString();
    EXPECT_FALSE(text.left(technical).trimmed().isEmpty()) << "an explanation comes before the engine's text";
    EXPECT_FALSE(text.contains(QStringLiteral("hazırlanırken")));
    // The copy button copies the whole report: the card's title, the project, the explanation
    // and the engine's text, with the runner's own message.
    const QString copied = overlays->ProjectErrorText();
    EXPECT_TRUE(copied.startsWith(QStringLiteral("Proje çalışırken hata oluştu\nHata Örnekleri"))) << copied.toStdString();
    EXPECT_TRUE(copied.contains(text.left(technical).trimmed())) << copied.toStdString();
    EXPECT_TRUE(copied.contains(engine));
    EXPECT_TRUE(copied.endsWith(QStringLiteral("the whole report")));

    // A failure to start keeps its own title.
    overlays->ShowProjectError(QStringLiteral("Kasa"), QStringLiteral("Unit Main: syntax error"), QString(), true);
    title = FindNamed<TLabel>(overlays->ProjectErrorCard(), QStringLiteral("ProjectErrorTitle"));
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->GetText(), QStringLiteral("Proje çalıştırılamadı"));
}

} // namespace

namespace {

// The engine's text of a division by zero in the errors demo, as the runner hands it over.
const char kEngineText[] = "RUNTIME ERROR\n"
                           "File library Main: Division by zero when evaluating instruction OperDiv ($0,$0,$0,$0,'').\n"
                           "Stack content is: [REDACTED].\n"
                           "Source position: 13,13\n"
                           "Position: 13, 13";

TEST_F(ProjectWindowOverlays, TheRunErrorCardNamesThePositionOnceAndShowsNoLogMarker)
{
    overlays->ShowProjectRunError(
        QStringLiteral("Hata Örnekleri"), QString::fromUtf8(kEngineText),
        QStringLiteral("A native error occurred while running unit 'Main'. Compile succeeded. Detail: ") +
            QString::fromUtf8(kEngineText));
    auto *detail = FindNamed<TLabel>(overlays->ProjectErrorCard(), QStringLiteral("ProjectErrorDetail"));
    ASSERT_NE(detail, nullptr);
    const QString shown = detail->GetText();
    EXPECT_FALSE(shown.contains(QStringLiteral("[HATA]"))) << shown.toStdString();
    EXPECT_EQ(shown.count(QStringLiteral("13")), 2) << "row and column, once: " << shown.toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral("Division by zero when evaluating instruction OperDiv")));
    const qsizetype technical = shown.indexOf(QStringLiteral("Teknik ayrıntı:"));
    ASSERT_GT(technical, 0) << shown.toStdString();
    EXPECT_GT(shown.indexOf(QStringLiteral("Konum: ")), 0);
    EXPECT_LT(shown.indexOf(QStringLiteral("Konum: ")), technical) << "where it stopped, before the engine's text";

    // The copy is the whole report and names each thing once: the runner's message carries the
    // engine's text again after its "Detail:", which is cut from it.
    const QString copied = overlays->ProjectErrorText();
    EXPECT_TRUE(copied.contains(shown)) << copied.toStdString();
    EXPECT_EQ(copied.count(QStringLiteral("Division by zero")), 1) << copied.toStdString();
    EXPECT_EQ(copied.count(QStringLiteral("13")), 2) << "row and column, once: " << copied.toStdString();
    EXPECT_FALSE(copied.contains(QStringLiteral("[HATA]")));
    EXPECT_TRUE(copied.endsWith(QStringLiteral("\n\nA native error occurred while running unit 'Main'. Compile succeeded.")))
        << copied.toStdString();

    // A text without a position names none; an empty one still explains.
    overlays->ShowProjectRunError(QStringLiteral("Kasa"), QStringLiteral("Access violation at address 0"), QString());
    detail = FindNamed<TLabel>(overlays->ProjectErrorCard(), QStringLiteral("ProjectErrorDetail"));
    ASSERT_NE(detail, nullptr);
    EXPECT_FALSE(detail->GetText().contains(QStringLiteral("Konum")));
    overlays->ShowProjectRunError(QStringLiteral("Kasa"), QString(), QString());
    detail = FindNamed<TLabel>(overlays->ProjectErrorCard(), QStringLiteral("ProjectErrorDetail"));
    ASSERT_NE(detail, nullptr);
    EXPECT_FALSE(detail->GetText().trimmed().isEmpty());
    EXPECT_FALSE(detail->GetText().contains(QStringLiteral("Teknik ayrıntı")));
}

} // namespace

namespace {

// The error card covers its window whatever size the window takes after it was shown: grown,
// the new strip is dimmed and takes the clicks (the tab bar beneath stays unpressed); shrunk,
// the card is centred and made smaller to fit, "Tamam" within reach.
TEST_F(ProjectWindowOverlays, TheErrorCardFollowsTheWindowAndTakesEveryClick)
{
    int tabClicks = 0;
    struct TCounter {
        int *Count;
        void Click(TObject *) { ++*Count; }
    } counter{&tabClicks};
    auto *tabs = new TRectangle(host);
    tabs->SetParent(host);
    tabs->SetAlign(TAlignLayout::Bottom);
    tabs->SetHeight(60);
    tabs->SetOnClick(TNotifyEvent::Bind<&TCounter::Click>(&counter));
    ClickAt(*host, QPointF(200, 570));
    ASSERT_EQ(tabClicks, 1) << "the tab bar takes a click while no card is up";

    overlays->ShowProjectError(QStringLiteral("Kasa"), QStringLiteral("Unit Main: syntax error"), QString(), true);
    TLayout *overlay = overlays->ProjectErrorCard();
    TControl *card = overlays->ProjectErrorBox();
    ASSERT_NE(overlay, nullptr);
    ASSERT_NE(card, nullptr);
    TControl *ok = nullptr;
    std::function<void(TFmxObject *)> find = [&](TFmxObject *o) {
        if (auto *label = dynamic_cast<TLabel *>(o); label && label->GetText() == QStringLiteral("Tamam"))
            ok = label->ParentControl();
        for (TFmxObject *child : o->ChildList())
            find(child);
    };
    find(card);
    ASSERT_NE(ok, nullptr);

    const struct {
        int w, h;
        bool whole; // the card at its own size
    } sizes[] = {{1000, 900, true}, {390, 600, true}, {360, 380, false}, {300, 200, false}, {1280, 1024, true}};
    for (const auto &size : sizes) {
        SCOPED_TRACE(testing::Message() << size.w << "x" << size.h);
        host->SetClientSize(size.w, size.h);
        const QRectF window(0, 0, size.w, size.h);
        EXPECT_EQ(overlay->GetAbsoluteRect().ToQRectF(), window) << RectText(overlay->GetAbsoluteRect().ToQRectF());
        const QRectF box = card->GetAbsoluteRect().ToQRectF();
        EXPECT_TRUE(window.contains(box)) << RectText(box);
        EXPECT_NEAR(box.center().x(), size.w / 2.0, 0.5);
        EXPECT_NEAR(box.center().y(), size.h / 2.0, 0.5);
        EXPECT_EQ(card->Scale()->GetX() == 1.0f, size.whole);
        EXPECT_TRUE(window.contains(ok->GetAbsoluteRect().ToQRectF()));
        // A click beside the card, on the tab bar's place at the window's foot.
        ClickAt(*host, QPointF(size.w - 5, size.h - 5));
        EXPECT_EQ(tabClicks, 1);
        ASSERT_EQ(overlays->ProjectErrorCard(), overlay);
    }

    host->SetClientSize(360, 380);
    ClickAt(*host, ok->GetAbsoluteRect().ToQRectF().center());
    EXPECT_EQ(overlays->ProjectErrorCard(), nullptr) << "Tamam closed the card";
    QCoreApplication::processEvents();
    ClickAt(*host, QPointF(200, 350));
    EXPECT_EQ(tabClicks, 2);
}

} // namespace
