// Mouse hit-testing and clicks, keyboard focus and keys.

#include "FMX.Edit.h"
#include "FMX.Objects.h"
#include "FMX.StdCtrls.h"
#include "FmxInput.h"

#include <QLineEdit>
#include <QMetaProperty>
#include <gtest/gtest.h>

namespace {

template <typename T>
T *Make(TCommonCustomForm &form, TFmxObject *parent, const QString &name, QRectF r)
{
    // The form owns the control, and the name is what the event log writes, so each control in a
    // test needs its own. Among controls with the same parent, one made later lies on top of those
    // made before.
    auto *c = new T(&form);
    c->SetName(name);
    c->SetBounds(float(r.x()), float(r.y()), float(r.width()), float(r.height()));
    c->SetParent(parent);
    return c;
}

// Stacks three overlapping controls on a shown form and sends their clicks to one log, where the
// sender's name tells them apart. The tests built on it click at form coordinates and compare the
// lines.
class Clicks : public testing::Test {
protected:
    void SetUp() override
    {
        form.SetClientSize(400, 300);
        back = Make<TRectangle>(form, &form, "Back", {0, 0, 400, 300});
        front = Make<TRectangle>(form, &form, "Front", {100, 100, 100, 50});
        label = Make<TLabel>(form, &form, "Caption", {100, 100, 200, 30}); // on top, lets clicks through
        // The casts give the list one common type; without them the compiler can't deduce it from
        // two different pointer types.
        for (TControl *c : {static_cast<TControl *>(back), static_cast<TControl *>(front), static_cast<TControl *>(label)})
            c->SetOnClick(log.OnClick());
        form.Show();
    }

    TForm form;
    TEventLog log;
    TRectangle *back, *front;
    TLabel *label;
};

TEST_F(Clicks, TheTopmostControlThatAcceptsHitsGetsTheClick)
{
    ClickAt(form, {150, 110}); // under the label, on front, over back
    ClickAt(form, {50, 50});   // only back
    EXPECT_EQ(log.lines, QStringList({"click:Front", "click:Back"}));

    log.lines.clear();
    front->SetHitTest(false);
    ClickAt(form, {150, 110});
    // Hit testing is switched on again before the control is hidden, so the second click passes
    // through because of its visibility alone.
    front->SetHitTest(true);
    front->SetVisible(false);
    ClickAt(form, {150, 110});
    EXPECT_EQ(log.lines, QStringList({"click:Back", "click:Back"}));
}

// The press lands on the front rectangle and the release on the back one; neither may take the
// pair for a click of its own.
TEST_F(Clicks, APressAndAReleaseOnDifferentControlsIsNoClick)
{
    SendMouse(form, QEvent::MouseButtonPress, {150, 110});
    SendMouse(form, QEvent::MouseButtonRelease, {10, 10});
    EXPECT_TRUE(log.lines.isEmpty());
    back->Click(); // Click from code acts as a user click
    EXPECT_EQ(log.lines, QStringList({"click:Back"}));
}

TEST_F(Clicks, HitsFollowRotationAndScale)
{
    // Front is 100x50 at (100,100): turned a quarter it stands 50 wide and 100 high around
    // its centre (150,125), so (150,170) is inside and (110,125) is not.
    front->SetRotationAngle(90);
    ClickAt(form, {150, 170});
    ClickAt(form, {110, 125});
    EXPECT_EQ(log.lines, QStringList({"click:Front", "click:Back"}));

    log.lines.clear();
    // The angle goes back to 0 first so that scale is tested by itself. The point (290,190) is
    // outside the plain rectangle, which ends at (200,150), and inside the doubled one, which ends
    // at (300,200).
    front->SetRotationAngle(0);
    front->Scale()->SetPoint({2, 2}); // grows from its top-left corner to 200x100
    ClickAt(form, {290, 190});
    EXPECT_EQ(log.lines, QStringList({"click:Front"}));
}

// Quick clicks arrive from Qt as press, release, double click, release, press, ...: every
// press and release on the control is a click, and each double click adds one OnDblClick.
TEST_F(Clicks, EveryQuickClickCountsAndEachPairAlsoDoubleClicks)
{
    front->SetOnDblClick(log.OnDblClick());
    const struct {
        int clicks;
        int expectedDoubles;
    } cases[] = {{1, 0}, {2, 1}, {3, 1}, {5, 2}, {6, 3}};
    for (const auto &c : cases) {
        log.lines.clear();
        for (int i = 0; i < c.clicks; ++i) {
            // Presses with an odd index are sent as Qt's double-click event, which takes the place
            // of the second press of a pair. Five clicks have odd indexes 1 and 3, hence two
            // double clicks, and the last click stays single.
            SendMouse(form, i % 2 ? QEvent::MouseButtonDblClick : QEvent::MouseButtonPress, {150, 110});
            SendMouse(form, QEvent::MouseButtonRelease, {150, 110});
        }
        EXPECT_EQ(log.lines.count("click:Front"), c.clicks) << c.clicks << " clicks";
        EXPECT_EQ(log.lines.count("dblclick:Front"), c.expectedDoubles) << c.clicks << " clicks";
    }
    // The double click follows the click it completes.
    log.lines.clear();
    SendMouse(form, QEvent::MouseButtonPress, {150, 110});
    SendMouse(form, QEvent::MouseButtonRelease, {150, 110});
    SendMouse(form, QEvent::MouseButtonDblClick, {150, 110});
    SendMouse(form, QEvent::MouseButtonRelease, {150, 110});
    EXPECT_EQ(log.lines, QStringList({"click:Front", "click:Front", "dblclick:Front"}));
}

// Checks just that the disabled control is not clicked; whether the one beneath gets the click is
// left open.
TEST_F(Clicks, ADisabledControlGetsNoClick)
{
    front->SetEnabled(false);
    ClickAt(form, {150, 110});
    EXPECT_FALSE(log.lines.contains("click:Front"));
}

// Sets up two edits and a button, with a label between them that can't take focus, and logs their
// focus changes. The controls are tabbed through in the order they are made here: First, Second,
// Ok, and round again.
class Keys : public testing::Test {
protected:
    void SetUp() override
    {
        form.SetClientSize(300, 200);
        first = Make<TEdit>(form, &form, "First", {10, 10, 100, 22});
        Make<TLabel>(form, &form, "Between", {10, 40, 100, 22}); // never focused
        second = Make<TEdit>(form, &form, "Second", {10, 70, 100, 22});
        button = Make<TButton>(form, &form, "Ok", {10, 100, 80, 22});
        for (TControl *c : {static_cast<TControl *>(first), static_cast<TControl *>(second), static_cast<TControl *>(button)}) {
            c->SetOnEnter(log.OnEnter());
            c->SetOnExit(log.OnExit());
        }
        button->SetOnClick(log.OnClick());
        form.Show();
    }

    TForm form;
    TEventLog log;
    TEdit *first, *second;
    TButton *button;
};

TEST_F(Keys, TabMovesFocusForwardAndShiftTabBack)
{
    // Focus has to be set by hand first, so that the moves that follow start from a known control.
    first->SetFocus();
    ASSERT_TRUE(first->IsFocused());
    PressKey(form, Qt::Key_Tab);
    EXPECT_TRUE(second->IsFocused());
    PressKey(form, Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_TRUE(first->IsFocused());
    PressKey(form, Qt::Key_Tab, Qt::ShiftModifier); // Shift+Tab as some platforms send it: wraps
    EXPECT_TRUE(button->IsFocused());
    // The control that loses the focus reports its exit before the next one reports its enter. The
    // last pair is the wrap: going back from First leads to Ok, the last in the order.
    EXPECT_EQ(log.lines, QStringList({"enter:First", "exit:First", "enter:Second", "exit:Second", "enter:First",
                                      "exit:First", "enter:Ok"}));
    EXPECT_TRUE(first->Editor()->text().isEmpty()) << "Tab types nothing";
}

TEST_F(Keys, TabSkipsWhatCannotTakeFocus)
{
    second->SetEnabled(false);
    first->SetFocus();
    PressKey(form, Qt::Key_Tab);
    EXPECT_TRUE(button->IsFocused());
    // Second is enabled again before its tab stop is taken away, so each of the two reasons for
    // skipping it is tested alone. The next Tab starts at Ok, wraps round and arrives at First.
    second->SetEnabled(true);
    second->SetTabStop(false);
    PressKey(form, Qt::Key_Tab);
    EXPECT_TRUE(first->IsFocused());
    first->SetVisible(false); // hiding the focused control takes the focus away
    // Hiding does not hand the focus to a neighbour: nothing is focused afterwards, yet the
    // control still reports its exit.
    EXPECT_EQ(form.GetFocused(), nullptr);
    EXPECT_EQ(log.lines.last(), "exit:First");
}

TEST_F(Keys, TypedKeysReachTheFocusedEditAndEnterCommitsTheChange)
{
    first->SetOnChange(log.OnChange());
    first->SetOnChangeTracking(log.OnTracking());
    first->SetFocus();
    // Drops the "enter:First" line, so that the comparison below sees the typing alone.
    log.lines.clear();
    PressKey(form, Qt::Key_A, Qt::NoModifier, "a");
    PressKey(form, Qt::Key_B, Qt::NoModifier, "b");
    EXPECT_EQ(first->GetText(), "ab");
    // Tracking fires for each typed character, while the change event waits for Enter or for
    // leaving the field. Enter has already committed "ab" when Tab leaves, so the count stays at
    // one.
    EXPECT_EQ(log.lines, QStringList({"tracking:First", "tracking:First"}));
    PressKey(form, Qt::Key_Return, Qt::NoModifier, "\r");
    EXPECT_EQ(log.lines.last(), "change:First");
    PressKey(form, Qt::Key_Tab); // leaving without a further change commits nothing new
    EXPECT_EQ(log.lines.count("change:First"), 1);
}

// Writes down each key it is shown and swallows "x". Key and character come by reference, and
// clearing both tells the form that nothing is left to pass on to the focused control.
struct KeyFilter {
    QString seen;
    void OnKey(TObject *, Word &key, QChar &keyChar, TShiftState shift)
    {
        // Noted before the swallowing, so a swallowed key is still listed. A key with Shift held
        // gets an "S", as in "9S " for Shift+Tab.
        seen += QString::number(key) + (shift.Contains(TShiftStateItem::ssShift) ? "S" : "") + " ";
        if (keyChar == QLatin1Char('x'))
            keyChar = QChar(), key = 0; // swallowed
    }
};

TEST_F(Keys, TheFormSeesKeysFirstAndMaySwallowThem)
{
    KeyFilter filter;
    form.SetOnKeyDown(TKeyEvent::Bind<&KeyFilter::OnKey>(&filter));
    first->SetFocus();
    PressKey(form, Qt::Key_X, Qt::NoModifier, "x");
    PressKey(form, Qt::Key_Y, Qt::NoModifier, "y");
    PressKey(form, Qt::Key_Backtab, Qt::ShiftModifier);
    // The "x" was seen by the form, as the 88 below shows, but never reached the edit.
    EXPECT_EQ(first->GetText(), "y");
    EXPECT_EQ(filter.seen, "88 89 9S ") << "virtual-key numbers; Backtab is Shift+Tab";
}

TEST_F(Keys, AFocusedButtonClicksWithEnterAndSpace)
{
    button->SetFocus();
    PressKey(form, Qt::Key_Return, Qt::NoModifier, "\r");
    PressKey(form, Qt::Key_Space, Qt::NoModifier, " ");
    PressKey(form, Qt::Key_A, Qt::NoModifier, "a");
    // Enter and Space give one click each; the letter adds none.
    EXPECT_EQ(log.lines.count("click:Ok"), 2);
}

TEST_F(Keys, ClickingAFocusableControlFocusesIt)
{
    first->SetFocus();
    // The point lies in the button, which covers (10,100) to (90,122). The click comes last in the
    // log, after the exit and enter that the change of focus causes.
    ClickAt(form, {20, 110});
    EXPECT_TRUE(button->IsFocused());
    EXPECT_EQ(log.lines.last(), "click:Ok");

    second->SetOnClick(log.OnClick()); // the embedded editor takes the mouse for the edit
    // The point is inside Second. Its editor is a widget of its own that receives the mouse, so
    // the edit has to raise the click on the editor's behalf.
    ClickAt(form, {20, 80});
    EXPECT_EQ(log.lines.last(), "click:Second");
}

TEST(Edit, PropertiesShapeWhatTheUserMayType)
{
    TForm form;
    auto *edit = new TEdit(&form);
    edit->SetParent(&form);
    form.Show();
    edit->SetFocus();

    edit->SetFilterChar("0123456789");
    edit->SetMaxLength(3);
    // The characters come one at a time as the events' text, with no real key code: "x" fails the
    // filter, "1", "2" and "3" fill the three places, and "4" finds no room.
    for (const char *t : {"1", "x", "2", "3", "4"})
        PressKey(form, Qt::Key_unknown, Qt::NoModifier, t);
    EXPECT_EQ(edit->GetText(), "123") << "filtered and cut at MaxLength";

    edit->SetReadOnly(true);
    PressKey(form, Qt::Key_Backspace);
    EXPECT_EQ(edit->GetText(), "123");

    edit->SetPassword(true);
    EXPECT_EQ(edit->Editor()->echoMode(), QLineEdit::Password);
    edit->SetTextPrompt("PIN");
    EXPECT_EQ(edit->Editor()->placeholderText(), "PIN");

    TEventLog log;
    edit->SetName("Pin");
    edit->SetOnChange(log.OnChange());
    // The edit is still read-only here, which stops the user's keys but not a value set from code.
    // The second call sets the same text, so it is no change and fires nothing.
    edit->SetText("999");
    edit->SetText("999");
    EXPECT_EQ(log.lines, QStringList({"change:Pin"})) << "setting Text fires OnChange once per change";
}

} // namespace

namespace {

// Pins down what Qt's property system shows of the controls: property names, their type names and
// the class ancestry. Code that reaches controls by name depends on these strings, so renaming a
// type or adding a level between two classes makes this test fail.
TEST(Published, EventsAndValuesArePropertiesOfRegisteredTypes)
{
    TForm form;
    // Declared after the form that owns it, so it is destroyed first, while its owner still
    // exists.
    TButton button(&form);
    struct Case {
        QObject *object;
        const char *property, *typeName;
    };
    const Case cases[] = {
        {&button, "OnClick", "TNotifyEvent"},
        {&button, "OnMouseDown", "TMouseEvent"},
        {&button, "OnMouseMove", "TMouseMoveEvent"},
        {&button, "OnKeyDown", "TKeyEvent"},
        {&form, "OnClose", "TCloseEvent"},
        {&form, "OnCloseQuery", "TCloseQueryEvent"},
        {&button, "Align", "Fmx::TAlignLayout"},
        {&button, "Position", "TPosition*"},
    };
    for (const Case &c : cases) {
        const QMetaObject *meta = c.object->metaObject();
        const int index = meta->indexOfProperty(c.property);
        // An unknown name gives -1. The test stops there, since there would be no property whose
        // type could be compared.
        ASSERT_GE(index, 0) << c.property;
        EXPECT_STREQ(meta->property(index).typeName(), c.typeName);
    }
    EXPECT_EQ(button.ClassName(), "TButton");
    EXPECT_EQ(form.ClassName(), "TForm");
    QStringList chain; // the ancestry scripts see
    // Walks from the button's own class up to QObject, the last with a meta-object; superClass
    // then gives null and ends the loop.
    for (const QMetaObject *m = button.metaObject(); m; m = m->superClass())
        chain << m->className();
    EXPECT_EQ(chain, QStringList({"TButton", "TCustomButton", "TPresentedTextControl", "TTextControl", "TStyledControl",
                                  "TControl", "TFmxObject", "TComponent", "TPersistent", "QObject"}));
    EXPECT_EQ(button.TextSettings()->Font()->ClassName(), "TFont");

    TEventLog log;
    button.SetName("Go");
    // setProperty returns false for a name that is not declared as a property or a value that
    // can't be converted, so true means that the handler was really stored.
    ASSERT_TRUE(button.setProperty("OnClick", QVariant::fromValue(log.OnClick())));
    // Two events bound to the same method of the same log compare equal, though each call to
    // OnClick makes a new one.
    EXPECT_TRUE(button.property("OnClick").value<TNotifyEvent>() == log.OnClick());
    button.Click();
    EXPECT_EQ(log.lines, QStringList({"click:Go"}));
    EXPECT_TRUE(button.setProperty("Align", QVariant::fromValue(TAlignLayout::Center)));
    EXPECT_EQ(button.GetAlign(), TAlignLayout::Center);
    TRectangle rect;
    // The number holds alpha, red, green and blue from the highest byte down, so 0xFF00FF00 is
    // opaque green.
    EXPECT_TRUE(rect.Fill()->setProperty("Color", QVariant(quint32(0xFF00FF00)))) << "colours accept integers";
    EXPECT_EQ(rect.Fill()->GetColor(), TAlphaColor(0xFF00FF00));
}

} // namespace

namespace {

struct SelfDestruct {
    TObject *victim = nullptr;
    // The qualified name is needed: a bare Free(victim) would find this method and call it again
    // without end.
    void Free(TObject *) { TObject::Free(victim); }
};

TEST(ClickHandlers, MayFreeTheClickedControlAndItsParent)
{
    TForm form;
    form.SetClientSize(200, 200);
    auto *panel = new TRectangle(&form);
    panel->SetBounds(0, 0, 200, 200);
    panel->SetParent(&form);
    auto *button = new TButton(&form);
    button->SetBounds(10, 10, 80, 22);
    button->SetParent(panel);
    // The victim is the panel, the parent of the clicked button, so the button is destroyed with
    // it while its own click is still being handled.
    SelfDestruct handler{panel};
    button->SetOnClick(TNotifyEvent::Bind<&SelfDestruct::Free>(&handler));
    form.Show();
    ClickAt(form, {20, 20});
    // The form owns both controls, the button directly. A count of 0 therefore shows that the
    // button went with its parent and that both took themselves off their owner's list.
    EXPECT_EQ(form.ComponentCount(), 0);
    ClickAt(form, {20, 20}); // nothing left there
}

} // namespace
