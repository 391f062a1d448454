// Modal forms hold the input of the forms shown before them, with or without a nested loop.

#include "FMX.Forms.Modal.h"
#include "FMX.Objects.h"
#include "FmxInput.h"

#include <QTimer>
#include <gtest/gtest.h>

namespace {

// Checks which forms take clicks while a modal form is up, and that they get them back once it
// hides, returns or is freed. Three forms each carry one clickable area that writes its name to a
// shared log, so the log tells which form let a click through.
class Modal : public testing::Test {
protected:
    void SetUp() override
    {
        for (TForm *f : {&behind, &dialog, &later}) {
            f->SetClientSize(200, 100);
            auto *area = new TRectangle(f);
            area->SetName(f == &behind ? "Behind" : f == &dialog ? "Dialog" : "Later");
            area->SetBounds(0, 0, 200, 100);
            area->SetParent(f);
            area->SetOnClick(log.OnClick());
        }
        // Only this form shows from the start, because a modal form holds those shown before it;
        // the tests open the others in the order they need.
        behind.Show();
    }

    TForm behind, dialog, later;
    TEventLog log;
};

TEST_F(Modal, AModalFormShownWithoutWaitingHoldsTheFormsBehindUntilItHides)
{
    SetFormModalWhileShown(&dialog, true);
    dialog.Show();
    ClickAt(behind, {50, 50});
    PressKey(behind, Qt::Key_Space);
    EXPECT_TRUE(log.lines.isEmpty()) << log.lines.join(",").toStdString();
    EXPECT_EQ(Application()->ActiveForm(), &dialog) << "a press behind brings the modal form forward";

    // A form the modal one opens stays usable; so does the modal form itself.
    later.Show();
    ClickAt(later, {50, 50});
    ClickAt(dialog, {50, 50});
    EXPECT_EQ(log.lines, QStringList({"click:Later", "click:Dialog"}));

    log.lines.clear();
    later.Hide();
    dialog.Hide();
    ClickAt(behind, {50, 50});
    EXPECT_EQ(log.lines, QStringList({"click:Behind"}));
    EXPECT_FALSE(FormModalWhileShown(&dialog)) << "a later plain Show is not modal";
}

TEST_F(Modal, ShowModalHoldsTheFormBehindDuringItsRunAndAFreedModalFormLetsGo)
{
    QStringList seen;
    // ShowModal does not return until there is a result, so the clicks run from a timer inside its
    // nested loop. The log is copied there, before the later click adds to it.
    QTimer::singleShot(0, [&] {
        ClickAt(behind, {50, 50});
        seen = log.lines;
        dialog.SetModalResult(mrOk);
    });
    EXPECT_EQ(dialog.ShowModal(), mrOk);
    EXPECT_TRUE(seen.isEmpty()) << seen.join(",").toStdString();
    ClickAt(behind, {50, 50});
    EXPECT_EQ(log.lines, QStringList({"click:Behind"}));

    log.lines.clear();
    auto *freed = new TForm(nullptr);
    SetFormModalWhileShown(freed, true);
    freed->Show();
    EXPECT_EQ(ModalFormOver(&behind), freed);
    // The form is freed while still showing, so its hold has to end without a Hide.
    TObject::Free(freed);
    EXPECT_EQ(ModalFormOver(&behind), nullptr);
}

} // namespace
