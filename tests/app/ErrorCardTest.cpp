// The project's error card over the signed-in shell when the window grows after it was shown:
// one "Tamam" takes the card and its dim away at any size, and the bottom bar takes the next
// click. Driven through the window's own view, as the member clicks; grabs go to the grab folder,
// <build>/shell-grabs (docs/screens holds a pair of them).

#include "MainFormFixture.h"
#include "../shell/ShellTestSupport.h"

#include "FMX.Ani.h"
#include "FMX.Forms.h"
#include "FMX.StdCtrls.h"
#include "Vd.ProjectRunner.h"
#include "uBottomNav.h"
#include "uProjectSession.h"
#include "uShellOverlays.h"

#include <QGraphicsView>
#include <QMouseEvent>

#include <functional>

namespace {

class ErrorCardTest : public MainFormTest {
protected:
    void SetUp() override
    {
        MainFormTest::SetUp();
        ProjectRunner().Shutdown(); // a session manager another test's seams made
    }
    void TearDown() override
    {
        TAnimation::SetFinishAtOnce(true);
        ProjectRunner().Shutdown(); // the next test makes its own session manager
        QCoreApplication::processEvents();
        MainFormTest::TearDown();
    }

    // Resized as the window system does it: the view first, the form following; then drawn.
    void Resize(int w, int h)
    {
        form->View()->resize(w, h);
        QCoreApplication::processEvents();
        form->View()->viewport()->grab();
    }

    // A press and a release at a point of the window, through its view.
    void ClickWindowAt(QPointF at)
    {
        QWidget *viewport = form->View()->viewport();
        for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            const Qt::MouseButtons held = type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton;
            QMouseEvent event(type, at, viewport->mapToGlobal(at), Qt::LeftButton, held, Qt::NoModifier);
            QCoreApplication::sendEvent(viewport, &event);
        }
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    }

    // Every visible control of the form with a label reading text (a "Tamam" left anywhere).
    QList<TControl *> ShownWithText(const QString &text) const
    {
        QList<TControl *> found;
        std::function<void(TFmxObject *)> walk = [&](TFmxObject *o) {
            auto *control = dynamic_cast<TControl *>(o);
            if (control && !control->GetVisible())
                return;
            if (auto *label = dynamic_cast<TLabel *>(o); label && label->GetText() == text)
                found << label;
            for (TFmxObject *child : o->ChildList())
                walk(child);
        };
        walk(form.get());
        return found;
    }

    void Save(const QString &name) const { form->View()->viewport()->grab().save(GrabFolder() + QLatin1Char('/') + name); }
};

} // namespace

TEST_F(ErrorCardTest, OneTamamClearsTheCardAndItsDimAfterTheWindowGrew)
{
    RememberMember(QStringLiteral("kart@vandrel.app"));
    AddProject(QStringLiteral("kart@vandrel.app"));
    server.With([](TStandInData &d) {
        TStandInModuleRow r;
        r.ProjectGuid = "P1";
        r.Module = "PROJECT.SCRIPT";
        r.ParamGuid = "P1MAIN";
        r.ParamName = "MAIN";
        r.ValueText = "var a, b;\nbegin\n  b := 0;\n  a := 10 div b;\nend."; // fails while it runs
        d.ModuleRows.append(r);
    });
    Start();
    ASSERT_TRUE(AppsShown());
    for (const QSize grown : {QSize(700, 900), QSize(1000, 800), QSize(390, 600)}) {
        SCOPED_TRACE(testing::Message() << "390x900 -> " << grown.width() << "x" << grown.height());
        Resize(390, 900);
        form->Nav()->OnNavigate(form->Nav(), TNavItem::niApps);
        // The project fails: the card comes as a member meets it, its animations running their
        // course.
        TAnimation::SetFinishAtOnce(false);
        form->Session()->Open(form->Apps()->Entries()[0]);
        ASSERT_TRUE(WaitUntil([&] { return form->Overlays()->ProjectErrorCard() != nullptr; }, 10000));
        WaitUntil([] { return false; }, 400); // the card fades in
        form->View()->viewport()->grab();
        Resize(grown.width(), grown.height());
        Save(QStringLiteral("error-card-grown-%1x%2-before.png").arg(grown.width()).arg(grown.height()));
        const QList<TControl *> tamam = ShownWithText(QStringLiteral("Tamam"));
        ASSERT_EQ(tamam.size(), 1) << "one Tamam on the card";
        ClickWindowAt(tamam.first()->LocalToAbsolute(QPointF(tamam.first()->GetWidth() / 2, tamam.first()->GetHeight() / 2)));
        WaitUntil([] { return false; }, 400);
        Save(QStringLiteral("error-card-grown-%1x%2-after.png").arg(grown.width()).arg(grown.height()));
        EXPECT_EQ(form->Overlays()->ProjectErrorCard(), nullptr) << "one Tamam did not close the card";
        EXPECT_TRUE(ShownWithText(QStringLiteral("Tamam")).isEmpty()) << "a second Tamam is left";
        EXPECT_FALSE(form->OverlayCoversShell());

        // The profile tab, the bar's last: it takes the click.
        TControl *tab = form->Nav()->Tab(TBottomNav::TabCount - 1);
        ClickWindowAt(tab->LocalToAbsolute(QPointF(tab->GetWidth() / 2, tab->GetHeight() / 2)));
        EXPECT_EQ(form->Nav()->GetActiveItem(), TNavItem::niProfile) << "the bottom bar took no click";
    }
    TAnimation::SetFinishAtOnce(true);
}
