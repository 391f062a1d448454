// The machine with a user interface: dialogs through the service, and pauses that keep the
// application's events flowing and hand handler exceptions back to the paused script.

#include "FMX.Forms.h"
#include "FMX.ScripterMachine.h"
#include "diCode.h"
#include "diMachineHost.h"

#include <QTimer>
#include <gtest/gtest.h>

namespace {

class TNoScript final : public IdiScriptHost {
public:
    pSimplifiedCode FirstInstruction() const override { return nullptr; }
    int InstructionCount() const override { return 0; }
    bool AddressesSolved() const override { return true; }
    void SetAddressesSolved(bool) override {}
};

class TAnsweringDialogs final : public IScripterDialogs {
public:
    QStringList shown;
    bool confirm = true;
    void ShowMessage(const QString &msg) override { shown << msg; }
    bool InputQuery(const QString &caption, const QString &prompt, QString &value) override
    {
        shown << caption + u'|' + prompt + u'|' + value;
        value = QStringLiteral("edited");
        return confirm;
    }
    bool Confirm(const QString &question) override
    {
        shown << u'?' + question;
        return confirm;
    }
};

struct DialogsInstalled {
    TAnsweringDialogs dialogs;
    DialogsInstalled() { SetScripterDialogs(&dialogs); }
    ~DialogsInstalled() { SetScripterDialogs(nullptr); }
};

TEST(ScripterMachine, DialogsGoThroughTheService)
{
    DialogsInstalled installed;
    TNoScript script;
    TScripterMachine machine(&script);
    machine.ShowMessageHook("hello");
    QString value = "start";
    EXPECT_TRUE(machine.InputQueryHook("Title", "Name", value));
    EXPECT_EQ(value, "edited");
    installed.dialogs.confirm = false;
    value = "kept";
    EXPECT_FALSE(machine.InputQueryHook("Title", "Name", value));
    EXPECT_EQ(value, "kept"); // only a confirmed dialog changes the value
    EXPECT_FALSE(machine.ConfirmHook("Save?"));
    installed.dialogs.confirm = true;
    EXPECT_TRUE(machine.ConfirmHook("Quit?"));
    EXPECT_EQ(installed.dialogs.shown,
              (QStringList{"hello", "Title|Name|start", "Title|Name|kept", "?Save?", "?Quit?"}));
}

// While paused, a timer's event still runs; the exception its handler raises ends the pause and
// comes out of the paused script, and the application's own handler is back afterwards.
TEST(ScripterMachine, PauseHandlesEventsAndReraisesTheirExceptions)
{
    TNoScript script;
    TScripterMachine machine(&script);
    TSimplifiedCode next{};
    int previousCalls = 0;
    Application()->SetOnException([&](const std::exception_ptr &) { ++previousCalls; });

    machine.SetPaused(true);
    machine.SetNextInstruction(&next);
    bool ran = false;
    QTimer::singleShot(0, [&] {
        ran = true;
        Application()->HandleException(std::make_exception_ptr(EConvertError("boom")));
    });
    try {
        machine.PausedHook();
        ADD_FAILURE() << "no exception";
    } catch (const EConvertError &e) {
        EXPECT_EQ(e.Message, "boom");
    }
    EXPECT_TRUE(ran);
    EXPECT_EQ(machine.HookingDepth(), 0);

    // A resumed pause ends without error.
    QTimer::singleShot(0, [&] { machine.SetPaused(false); });
    machine.PausedHook();
    EXPECT_FALSE(machine.Paused());

    Application()->HandleException(std::make_exception_ptr(EConvertError("later")));
    EXPECT_EQ(previousCalls, 1);
    Application()->SetOnException(nullptr);
}

// A pause inside a pause (an event handler of the outer one stops again) keeps the machine's
// exception handler until the outer pause ends.
TEST(ScripterMachine, NestedPausesRestoreTheHandlerWhenTheOuterOneEnds)
{
    TNoScript script;
    TScripterMachine machine(&script);
    TSimplifiedCode next{};
    int previousCalls = 0;
    Application()->SetOnException([&](const std::exception_ptr &) { ++previousCalls; });
    machine.SetNextInstruction(&next);
    machine.SetPaused(true);
    QTimer backstop; // a pause that never ends would hang the test
    backstop.setSingleShot(true);
    QObject::connect(&backstop, &QTimer::timeout, [&machine] { machine.SetPaused(false); });
    backstop.start(5000);

    int depthInside = 0;
    QTimer::singleShot(0, [&] {
        QTimer::singleShot(0, [&] {
            depthInside = machine.HookingDepth();
            machine.SetPaused(false); // ends the inner pause
        });
        machine.PausedHook();
        // Back in the outer pause: an error still belongs to the paused script.
        machine.SetPaused(true);
        Application()->HandleException(std::make_exception_ptr(EConvertError("outer")));
    });
    EXPECT_THROW(machine.PausedHook(), EConvertError);
    EXPECT_EQ(depthInside, 2);
    EXPECT_EQ(machine.HookingDepth(), 0);
    EXPECT_EQ(previousCalls, 0);
    Application()->HandleException(std::make_exception_ptr(EConvertError("later")));
    EXPECT_EQ(previousCalls, 1);
    Application()->SetOnException(nullptr);
}

} // namespace
