// The shell's overlays around a running project's window: the running pill and the dimmed
// window bring the project's forms forward, and a project that failed while it ran says so.

#include "FMX.Objects.h"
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
    EXPECT_EQ(overlays->ProjectErrorText(), QStringLiteral("the whole report"));

    // A failure to start keeps its own title.
    overlays->ShowProjectError(QStringLiteral("Kasa"), QStringLiteral("Unit Main: syntax error"), QString(), true);
    title = FindNamed<TLabel>(overlays->ProjectErrorCard(), QStringLiteral("ProjectErrorTitle"));
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->GetText(), QStringLiteral("Proje çalıştırılamadı"));
}

} // namespace
