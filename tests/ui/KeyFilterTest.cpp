// Keys a member types into a script's form, as the window gets them: what the form's and the
// control's OnKeyDown leave of Key and KeyChar is what the control's editor takes (a cleared
// KeyChar types nothing, another character types itself, a cleared Key leaves the key's own
// action out), in every control that takes text. The same for text an input method commits.
// The key presses come as the window's own events here; KeyFilterUnderXvfb (and
// KeyFilterUnderXvfbWithAWindowManager) types them on a real X server with xdotool.

#include "UiScriptHost.h"

#include "FMX.Forms.h"
#include "Vd.ProComponents.h"

#include <QElapsedTimer>
#include <QGraphicsView>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QPointer>
#include <QProcess>

#include <functional>
#include <string_view>

#include <gtest/gtest.h>

namespace {

// Every text-taking control with the same OnKeyDown filter: 'x' and '7' are dropped, 'a' becomes
// 'A' and '1' becomes '9', Backspace and Return do nothing. The form's own OnKeyDown turns 'z'
// into 'y' first. On the edits named H... the key 'q' does what their TagString says.
const char *const kKeyFilterUnit = R"(var F;

procedure Filter(Sender; var Key; var KeyChar; Shift);
begin
  if (KeyChar = 'x') or (KeyChar = '7') then KeyChar := #0
  else if KeyChar = 'a' then KeyChar := 'A'
  else if KeyChar = '1' then KeyChar := '9';
  if (Key = 8) or (Key = 13) then Key := 0;
end;

procedure FormFilter(Sender; var Key; var KeyChar; Shift);
begin
  if KeyChar = 'z' then KeyChar := 'y';
end;

procedure Hostile(Sender; var Key; var KeyChar; Shift);
var K, C;
begin
  if KeyChar <> 'q' then Exit;
  if Sender.TagString = 'free' then Sender.Free
  else if Sender.TagString = 'close' then F.Close
  else if Sender.TagString = 'free form' then F.Free
  else if Sender.TagString = 'reenter' then
  begin
    K := 0;
    C := 'w';
    F.KeyDown(K, C, 0);
    KeyChar := #0;
  end
  else if Sender.TagString = 'raise' then
    StrToInt('no q here');
end;

procedure PlaceHostile(AName, Action, Y);
var H;
begin
  H := TEdit.Create(F);
  H.Parent := F;
  H.Name := AName;
  H.TagString := Action;
  H.SetBounds(200, Y, 160, 28);
  H.OnKeyDown := 'Hostile';
end;

function Place(C, AName, Y);
begin
  Result := C;
  Result.Parent := F;
  Result.Name := AName;
  Result.SetBounds(10, Y, 160, 28);
  Result.OnKeyDown := 'Filter';
end;

begin
  F := TForm.Create(nil);
  F.ClientWidth := 400;
  F.ClientHeight := 420;
  F.OnKeyDown := 'FormFilter';
  Place(TEdit.Create(F), 'Edit', 10);
  Place(TMemo.Create(F), 'Memo', 45);
  Place(TComboEdit.Create(F), 'ComboEdit', 80);
  Place(TNumberBox.Create(F), 'NumberBox', 115);
  Place(TvdEdit.Create(F), 'VdEdit', 150);
  Place(TSearchBox.Create(F), 'SearchBox', 185);
  Place(F.AddNewProEdit(F, 'ProEdit', ''), 'ProEdit', 220);
  Place(F.AddNewProMemo(F, 'ProMemo', ''), 'ProMemo', 255);
  PlaceHostile('HReenter', 'reenter', 10);
  PlaceHostile('HRaise', 'raise', 45);
  PlaceHostile('HFree', 'free', 80);
  PlaceHostile('HClose', 'close', 115);
  PlaceHostile('HFreeForm', 'free form', 150);
  F.Show;
  ShowMessage(F);
end.)";

// The control that takes the keys of a named one (a pro control's inner editor).
TControl *KeyFilterTaker(TControl *control)
{
    if (auto *pro = dynamic_cast<TVdProEdit *>(control))
        return pro->InnerEdit();
    if (auto *memo = dynamic_cast<TVDProMemo *>(control))
        return memo->Memo();
    return control;
}

struct TKeyFilterTyped {
    const char *control;
    const char *text; // what the editor holds after the typing
};

// "zaxb17", then Backspace and Return.
const TKeyFilterTyped kKeyFilterTyped[] = {
    {"Edit", "yAb9"},      {"Memo", "yAb9"},    {"ComboEdit", "yAb9"}, {"NumberBox", "9"},
    {"VdEdit", "yAb9"},    {"SearchBox", "yAb9"}, {"ProEdit", "yAb9"},  {"ProMemo", "yAb9"},
};
const char kKeyFilterKeys[] = "zaxb17";

// Turns the event loop until done answers true or ms have passed; answers done.
bool KeyFilterRunUntil(const std::function<bool()> &done, int ms)
{
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

class KeyFilter : public testing::Test {
protected:
    void SetUp() override
    {
        host.Run(QString::fromLatin1(kKeyFilterUnit));
        form = host.Shown<TCommonCustomForm>(int(host.shown.size()) - 1);
        ASSERT_NE(form, nullptr);
        ProcessDeferred();
        // On an X server the window takes keys and text once it is active (under a window
        // manager that takes a moment).
        if (QGuiApplication::platformName() == QLatin1String("xcb")) {
            QWidget *window = form->View()->window();
            window->activateWindow();
            ASSERT_TRUE(KeyFilterRunUntil([&] { return QGuiApplication::focusWindow() == window->windowHandle(); }, 10000))
                << "the form's window never got the keyboard";
        }
    }
    void TearDown() override
    {
        if (form)
            TObject::Free(form.data());
        ProcessDeferred();
    }
    TControl *Named(const char *name) const
    {
        return dynamic_cast<TControl *>(form->FindComponent(QString::fromLatin1(name)));
    }
    QString TextOf(const char *name) const
    {
        TControl *c = Named(name);
        return c ? c->property("Text").toString() : QStringLiteral("<gone>");
    }
    void Focus(const char *name)
    {
        TControl *c = KeyFilterTaker(Named(name));
        ASSERT_NE(c, nullptr) << name;
        c->SetFocus();
        ASSERT_TRUE(c->IsFocused()) << name;
    }
    void Press(int key, const QString &text = {})
    {
        QPointer<QGraphicsView> view(form->View());
        QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier, text);
        QCoreApplication::sendEvent(view, &down);
        QKeyEvent up(QEvent::KeyRelease, key, Qt::NoModifier, text);
        if (view)
            QCoreApplication::sendEvent(view, &up);
    }
    void Commit(const QString &text, const QString &preedit = {})
    {
        QInputMethodEvent event(preedit, {});
        event.setCommitString(text);
        QCoreApplication::sendEvent(form->View(), &event);
    }

    TUiScriptHost host;
    QPointer<TCommonCustomForm> form;
};

} // namespace

TEST_F(KeyFilter, TheWindowsKeysGoThroughTheHandlersWriteBacks)
{
    for (const TKeyFilterTyped &t : kKeyFilterTyped) {
        SCOPED_TRACE(t.control);
        Focus(t.control);
        for (const char c : std::string_view(kKeyFilterKeys))
            Press(QChar(c).toUpper().unicode(), QString(QChar(c)));
        Press(Qt::Key_Backspace);
        Press(Qt::Key_Return);
        EXPECT_EQ(TextOf(t.control), QString::fromLatin1(t.text));
    }
}

// An input method's committed text is filtered character by character as typed keys are; a
// composition still in the making shows as it is. (The number box's digits-only check takes or
// refuses a commit as a whole, so it is given digits.)
TEST_F(KeyFilter, CommittedTextGoesThroughTheSameHandlers)
{
    for (const TKeyFilterTyped &t : kKeyFilterTyped) {
        SCOPED_TRACE(t.control);
        const bool digits = QLatin1String(t.control) == QLatin1String("NumberBox");
        Focus(t.control);
        Commit(digits ? QStringLiteral("1717") : QString::fromLatin1(kKeyFilterKeys));
        EXPECT_EQ(TextOf(t.control), digits ? QStringLiteral("99") : QString::fromLatin1(t.text));
    }
    Focus("Edit");
    Named("Edit")->setProperty("Text", QString());
    Commit(QString(), QStringLiteral("x")); // shown while composing, not typed
    Commit(QStringLiteral("x1"));
    EXPECT_EQ(TextOf("Edit"), QStringLiteral("9"));
}

// What a handler may do while the window's key (or committed text) is on its way: type another
// key itself, raise, free its control, close or free the form. Nothing of the key reaches a
// control that went.
TEST_F(KeyFilter, AHandlerMayReenterRaiseOrFreeItsControlOnTheWay)
{
    const struct {
        const char *edit;
        const char *text; // the edit's text afterwards
    } cases[] = {{"HReenter", "ww"}, {"HRaise", ""}, {"HFree", "<gone>"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.edit);
        Focus(c.edit);
        Press(Qt::Key_Q, QStringLiteral("q"));
        Commit(QStringLiteral("q"));
        ProcessDeferred();
        ASSERT_TRUE(form);
        EXPECT_EQ(TextOf(c.edit), QString::fromLatin1(c.text));
    }
}

TEST_F(KeyFilter, AHandlerMayCloseOrFreeTheFormOnTheWay)
{
    Focus("HClose");
    Press(Qt::Key_Q, QStringLiteral("q"));
    if (form)
        Commit(QStringLiteral("q"));
    ProcessDeferred();
    EXPECT_TRUE(!form || !form->GetVisible());
    if (form && !form->GetVisible()) {
        form->Show();
        Focus("HClose");
        Commit(QStringLiteral("q"));
        ProcessDeferred();
        EXPECT_TRUE(!form || !form->GetVisible());
    }
    if (!form)
        SetUp();
    Focus("HFreeForm");
    Press(Qt::Key_Q, QStringLiteral("q"));
    ProcessDeferred();
    EXPECT_FALSE(form);
}

// The member types on a real X server (xdotool), with the window active: ctest's
// KeyFilterUnderXvfb without a window manager and KeyFilterUnderXvfbWithAWindowManager with one.
TEST_F(KeyFilter, TypedOnARealXServer)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        GTEST_SKIP() << "needs an X server (KeyFilterUnderXvfb)";
    const auto xdotool = [](const QStringList &args) { return QProcess::execute(QStringLiteral("xdotool"), args) == 0; };
    for (const TKeyFilterTyped &t : kKeyFilterTyped) {
        SCOPED_TRACE(t.control);
        Focus(t.control);
        ASSERT_TRUE(xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("20"),
                             QString::fromLatin1(kKeyFilterKeys)}));
        ASSERT_TRUE(xdotool({QStringLiteral("key"), QStringLiteral("BackSpace"), QStringLiteral("Return")}));
        const QString expected = QString::fromLatin1(t.text);
        KeyFilterRunUntil([&] { return TextOf(t.control) == expected; }, 5000);
        KeyFilterRunUntil([] { return false; }, 200); // nothing more comes after
        EXPECT_EQ(TextOf(t.control), expected);
    }
}
