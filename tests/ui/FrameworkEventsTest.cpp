// The framework's events that need a user, fired the way a user fires them (a wheel turned over
// a control, a click or Tab towards a control, keys typed into an edit, a form painted) on a
// form a script made, with the script's routines as handlers: what they are told, and what
// they give back through their var parameters (Handled, ACanFocus, Text). Then the same events
// bound by a form design.

#include "UiScriptHost.h"
#include "Vd.EngineScriptRuntime.h"

#include "FMX.Edit.h"
#include "FMX.Forms.h"
#include "FMX.Layouts.h"
#include "FMX.StdCtrls.h"

#include <QGraphicsView>
#include <QKeyEvent>
#include <QFocusEvent>
#include <QPointer>
#include <QWheelEvent>

#include <gtest/gtest.h>

namespace {

// The middle of a control in the form's coordinates, as WheelAt expects it: a button at 100, 100
// that is 80 wide and 30 high gives (140, 115).
QPointF CentreOf(const TControl &control)
{
    const TRectF r = control.GetAbsoluteRect();
    return QPointF((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
}

// The point is relative to the view's viewport. A negative delta turns the wheel towards the user,
// which scrolls down; 120 is one notch of a common mouse.
void WheelAt(TCommonCustomForm &form, QPointF at, int delta)
{
    QWidget *viewport = form.View()->viewport();
    QWheelEvent wheel(at, viewport->mapToGlobal(at), {}, {0, delta}, Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase,
                      false);
    // A graphics view takes wheel events through its viewport, and sendEvent delivers at once, so
    // the handlers have run by the time this returns.
    QCoreApplication::sendEvent(viewport, &wheel);
}

// Keys go to the view itself, not to its viewport. Keys such as Tab and Return are sent without
// text.
void PressKey(TCommonCustomForm &form, int key, const QString &text = {})
{
    QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(form.View(), &down);
    QKeyEvent up(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(form.View(), &up);
}

void Type(TCommonCustomForm &form, const QString &text)
{
    // Qt's codes for Latin letters and digits equal the upper-case character, so 'a' is sent with
    // the code of Qt::Key_A while the text keeps its lower case. Other characters may have no such
    // match.
    for (QChar c : text)
        PressKey(form, c.toUpper().unicode(), QString(c));
}

// A shown form with a scroll box (a tall pad inside), three edits and a button; the routines
// say what they were told.
const char *const kUnit = R"(var F, Box, Pad, E1, E2, E3, B;

procedure Wheel(Sender; Shift; WheelDelta; var Handled);
begin
  ShowMessage(Sender.Name + ' wheel ' + IntToStr(WheelDelta) + ' shift ' + IntToStr(Shift));
  Handled := Sender.TagString = 'stop';
end;

procedure AskFocus(Sender; var ACanFocus);
begin
  ShowMessage('may ' + Sender.Name + ' focus');
  ACanFocus := Sender.TagString <> 'locked';
end;

procedure Typing(Sender; var Text);
begin
  ShowMessage('typing ' + Text);
  if Length(Text) > 4 then
    Text := Copy(Text, 1, 4);
end;

procedure Commit(Sender; var Text);
begin
  ShowMessage('commit ' + Text);
  Text := UpperCase(Text);
end;

procedure Changed(Sender);
begin
  ShowMessage('changed ' + Sender.Text);
end;

procedure TryFocus(Sender);
begin
  E2.SetFocus;
  ShowMessage(E2.IsFocused);
end;

procedure Styled(Sender);
begin
  ShowMessage('styled ' + Sender.Name);
end;

function Place(C, AName, X, Y, W, H);
begin
  Result := C;
  Result.Parent := F;
  Result.Name := AName;
  Result.SetBounds(X, Y, W, H);
end;

begin
  F := TForm.Create(nil);
  F.ClientWidth := 400;
  F.ClientHeight := 300;
  Box := Place(TVertScrollBox.Create(F), 'Box', 0, 0, 200, 100);
  Pad := TLayout.Create(F);
  Pad.Parent := Box;
  Pad.Name := 'Pad';
  Pad.Height := 400;
  Pad.Align := alTop;
  Box.OnMouseWheel := 'Wheel';
  Pad.OnMouseWheel := 'Wheel';
  E1 := Place(TEdit.Create(F), 'Edit1', 10, 150, 100, 24);
  E2 := Place(TEdit.Create(F), 'Edit2', 10, 180, 100, 24);
  E3 := Place(TEdit.Create(F), 'Edit3', 10, 210, 100, 24);
  E1.OnValidating := 'Typing';
  E1.OnValidate := 'Commit';
  E1.OnChange := 'Changed';
  E2.OnCanFocus := 'AskFocus';
  E2.TagString := 'locked';
  B := Place(TButton.Create(F), 'Button1', 250, 150, 80, 30);
  B.OnApplyStyleLookup := 'Styled';
  B.OnClick := 'TryFocus';
  F.Show;
  ShowMessage(F);
end.)";

// Runs the script anew for each test and keeps apart what was said during set-up, so a test
// compares only the messages that its own actions cause. The controls' TagString is the switch
// with which a test changes what the script's handlers answer.
class FrameworkEvents : public testing::Test {
protected:
    void SetUp() override
    {
        host.Run(QString::fromLatin1(kUnit));
        // The script's last statement shows the form, so it is the last entry whatever the
        // routines said before it.
        form = host.Shown<TCommonCustomForm>(int(host.shown.size()) - 1);
        ASSERT_NE(form, nullptr);
        // Must come before the messages are split, so that work put off while the form was being
        // shown counts as early and does not turn up in a test's list.
        ProcessDeferred();
        early = host.shown;
        host.shown.clear();
    }
    void TearDown() override
    {
        // The script never frees its form, so it is freed here. The pointer is null by then if a
        // test has already let the form go.
        TObject::Free(form.data());
        ProcessDeferred();
    }
    // Looks a component up by the name the script gave it. A missing name and a component of
    // another type both give null, so callers check the result first.
    template <typename T>
    T *Find(const char *name) const
    {
        return dynamic_cast<T *>(form->FindComponent(QString::fromLatin1(name)));
    }

    TUiScriptHost host;
    QStringList early; // what the routines said while the form was made and shown
    QPointer<TCommonCustomForm> form;
};

} // namespace

TEST_F(FrameworkEvents, TheWheelReachesTheControlsUnderItAndHandledStopsTheScrolling)
{
    auto *box = Find<TVertScrollBox>("Box");
    auto *pad = Find<TControl>("Pad");
    ASSERT_TRUE(box && pad);
    box->SetTagString(QStringLiteral("stop"));
    // The point (50, 50) is inside the box, which spans 200 by 100, and over the pad that fills it
    // from the top.
    WheelAt(*form, {50, 50}, -120);
    // The pad under the mouse first; it leaves the wheel alone, so the box is asked, which
    // handles it: the box does not scroll.
    EXPECT_EQ(host.shown, (QStringList{"Pad wheel -120 shift 0", "Box wheel -120 shift 0"}));
    EXPECT_EQ(box->GetViewportPosition().Y, 0);

    host.shown.clear();
    // With an empty tag both handlers set Handled to False: the messages are the same as before,
    // but now the box's own scrolling follows.
    box->SetTagString(QString());
    WheelAt(*form, {50, 50}, -120);
    EXPECT_EQ(host.shown, (QStringList{"Pad wheel -120 shift 0", "Box wheel -120 shift 0"}));
    EXPECT_GT(box->GetViewportPosition().Y, 0) << "unhandled, the box scrolls";

    pad->SetTagString(QStringLiteral("stop"));
    host.shown.clear();
    // The box has been scrolled down by the step above, so a turn upwards has room to move it. An
    // unchanged position therefore shows that the pad stopped the wheel, not that the box was
    // already at its top.
    const float before = box->GetViewportPosition().Y;
    WheelAt(*form, {50, 50}, 120);
    EXPECT_EQ(host.shown, QStringList{"Pad wheel 120 shift 0"}) << "handled by the pad, the box is not asked";
    EXPECT_EQ(box->GetViewportPosition().Y, before);
}

TEST_F(FrameworkEvents, ACanFocusHandlerKeepsTheFocusAwayFromClicksTabAndCode)
{
    auto *e1 = Find<TEdit>("Edit1");
    auto *e2 = Find<TEdit>("Edit2");
    auto *e3 = Find<TEdit>("Edit3");
    ASSERT_TRUE(e1 && e2 && e3);
    // Focus has to be somewhere first, so that a refusal can be seen to leave it there.
    e1->SetFocus();
    ASSERT_TRUE(e1->IsFocused());

    // A click into the edit gives its editor the focus event first.
    QFocusEvent focusIn(QEvent::FocusIn, Qt::MouseFocusReason);
    QCoreApplication::sendEvent(e2->Editor(), &focusIn);
    EXPECT_TRUE(e1->IsFocused());
    EXPECT_FALSE(e2->IsFocused());
    // Tab starts from Edit1, asks Edit2, is refused and goes on to Edit3.
    PressKey(*form, Qt::Key_Tab);
    EXPECT_TRUE(e3->IsFocused()) << "Tab passes over the edit that refuses";
    Find<TButton>("Button1")->Click(); // its routine sets the focus from code
    // One question for each way in: the click, the Tab and the SetFocus in TryFocus. The final
    // "False" is Edit2's IsFocused as the script itself sees it.
    EXPECT_EQ(host.shown, (QStringList{"may Edit2 focus", "may Edit2 focus", "may Edit2 focus", "False"}));

    host.shown.clear();
    // AskFocus refuses only for the tag 'locked', so clearing it lets the same Tab stop at Edit2.
    e2->SetTagString(QString());
    e1->SetFocus();
    PressKey(*form, Qt::Key_Tab);
    EXPECT_TRUE(e2->IsFocused());
    EXPECT_EQ(host.shown, QStringList{"may Edit2 focus"});
}

TEST_F(FrameworkEvents, TheEditChecksTypedTextAndTakesWhatTheHandlersLeaveWhenCommitted)
{
    auto *e1 = Find<TEdit>("Edit1");
    auto *e3 = Find<TEdit>("Edit3");
    ASSERT_TRUE(e1 && e3);
    e1->SetFocus();
    Type(*form, QStringLiteral("ab"));
    PressKey(*form, Qt::Key_Return);
    EXPECT_EQ(e1->GetText(), "AB");
    // Typing runs after each character and once more when Return commits, then Commit turns the
    // text into upper case. Changed comes once, at the commit, and already sees the handler's
    // result.
    EXPECT_EQ(host.shown, (QStringList{"typing a", "typing ab", "typing ab", "commit ab", "changed AB"}));

    host.shown.clear();
    // Added to "AB", the third letter makes "ABcde"; the handler cuts that to four characters, so
    // "ABcd" stays in the edit.
    Type(*form, QStringLiteral("cde"));
    EXPECT_EQ(e1->GetText(), "ABcd") << "the typing check cut the text";
    e3->SetFocus(); // leaving the edit commits
    EXPECT_EQ(e1->GetText(), "ABCD");
    EXPECT_EQ(host.shown, (QStringList{"typing ABc", "typing ABcd", "typing ABcde", "typing ABcd", "commit ABcd",
                                       "changed ABCD"}));

    // Entering and leaving without typing must run none of the three handlers.
    host.shown.clear();
    e1->SetFocus();
    e3->SetFocus();
    EXPECT_TRUE(host.shown.isEmpty()) << "nothing new to commit: " << qPrintable(host.shown.join(u'|'));
}

TEST_F(FrameworkEvents, TheStyleIsAppliedBeforeTheFirstPaintAndAgainAfterANewLookup)
{
    auto *button = Find<TButton>("Button1");
    ASSERT_NE(button, nullptr);
    EXPECT_FALSE(early.contains(QStringLiteral("styled Button1")) && !button->IsVisibleInTree());
    // Grabbing the viewport renders it, which forces a paint without waiting for the event loop.
    // The second grab shows that a further paint does not apply the style again.
    form->View()->viewport()->grab();
    form->View()->viewport()->grab();
    // The early messages are counted too, since showing the form may already have painted the
    // button.
    EXPECT_EQ((early + host.shown).count(QStringLiteral("styled Button1")), 1) << "once, by the first paint";
    host.shown.clear();
    button->SetStyleLookup(QStringLiteral("speedbuttonstyle"));
    form->View()->viewport()->grab();
    // The new lookup name is applied once between the paint and this call: whichever comes second
    // finds nothing left to do.
    button->ApplyStyleLookup();
    EXPECT_EQ(host.shown, QStringList{"styled Button1"});
    // Marks the style as due again although its name is unchanged, so the next call applies it and
    // adds a second message.
    button->NeedStyleLookup();
    button->ApplyStyleLookup();
    EXPECT_EQ(host.shown, (QStringList{"styled Button1", "styled Button1"}));
}

// The same events bound by a form design reach the form unit's routines.
TEST(FrameworkEventsDesigned, AFormDesignBindsTheNewEventsToItsRoutines)
{
    // Collects the scripts' messages instead of opening dialogs, and answers no to any question.
    // It lives on the stack, so it must be unregistered before the test ends.
    struct TDialogs : IScripterDialogs {
        QStringList Shown;
        void ShowMessage(const QString &msg) override { Shown << msg; }
        bool InputQuery(const QString &, const QString &, QString &) override { return false; }
        bool Confirm(const QString &) override { return false; }
    } dialogs;
    SetScripterDialogs(&dialogs);
    auto runtime = TVdEngineScriptRuntime::Create();
    QString handle;
    // The main unit logs the form it made. The prefix is nine characters long, so what follows it
    // is the handle in text form.
    runtime->SetLogHandler([&](const QString &line) {
        if (line.startsWith(QLatin1String("[Script] ")))
            handle = line.mid(9);
    });
    runtime->Prepare();
    runtime->AddUnit(QStringLiteral("Main"),
                     QStringLiteral("uses Form2;\nvar f;\nbegin\n  f := TForm2.Create(nil);\n  VandrelLog(f);\nend."), {});
    // The third argument is the form's design. The names to the right of its event lines are
    // matched with the routines in this unit's source.
    runtime->AddUnit(QStringLiteral("Form2"), QStringLiteral(R"(procedure Edit1Validate(Sender; var Text);
begin
  Text := 'checked ' + Text;
end;
procedure Edit1CanFocus(Sender; var ACanFocus);
begin
  ShowMessage('asked');
  ACanFocus := False;
end;
procedure Button1MouseWheel(Sender; Shift; WheelDelta; var Handled);
begin
  ShowMessage('wheel ' + IntToStr(WheelDelta));
  Handled := True;
end;
procedure Button1ApplyStyleLookup(Sender);
begin
  ShowMessage('styled');
end;
begin
end.)"),
                     QStringLiteral(R"(object Form2: TForm2
  ClientWidth = 300
  ClientHeight = 200
  object Edit1: TEdit
    OnValidate = Edit1Validate
    OnCanFocus = Edit1CanFocus
  end
  object Button1: TButton
    Position.X = 100
    Position.Y = 100
    Width = 80
    Height = 30
    OnMouseWheel = Button1MouseWheel
    OnApplyStyleLookup = Button1ApplyStyleLookup
  end
end
)"));
    runtime->Compile();
    runtime->RunUnit(QStringLiteral("Main"));
    QPointer<TCommonCustomForm> form = ObjectFromHandle<TCommonCustomForm>(handle.toLongLong());
    ASSERT_NE(form, nullptr) << qPrintable(handle);
    auto *edit = dynamic_cast<TEdit *>(form->FindComponent(QStringLiteral("Edit1")));
    auto *button = dynamic_cast<TButton *>(form->FindComponent(QStringLiteral("Button1")));
    ASSERT_TRUE(edit && button);
    form->Show();
    // Setting the text from code runs OnValidate as well, with no typing or commit: "x" becomes
    // "checked x".
    edit->SetText(QStringLiteral("x"));
    EXPECT_EQ(edit->GetText(), "checked x");
    edit->SetFocus();
    EXPECT_FALSE(edit->IsFocused());
    // The first paint applies the button's style, which is why "styled" stands before the wheel's
    // message in the list below.
    form->View()->viewport()->grab();
    WheelAt(*form, CentreOf(*button), 240);
    EXPECT_EQ(dialogs.Shown, (QStringList{"asked", "styled", "wheel 240"}));
    // The form goes first, while the runtime that holds its event routines still exists; the
    // bridge and the dialogs follow once no script can run any more.
    TObject::Free(form.data());
    runtime.reset();
    TVandrelRttiBridge::ReleaseAll();
    SetScripterDialogs(nullptr);
    ProcessDeferred();
}
