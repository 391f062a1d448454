// Script forms: the constructor's furniture, show and close, the navigation stack, the chrome
// (safe area, top bar, form colour) and the user profile panel.

#include "ScriptFormHost.h"

#include "Data.MemTable.h"
#include "FMX.Grid.h"
#include "FMX.Layouts.h"
#include "FMX.ListView.h"
#include "FMX.Platform.Device.h"
#include "Ux.WaitingIndicator.h"

namespace {

// The fixture counts calls of the closed hook and records reported objects in order, so
// created.last() is the newest one. Tests compare these with the navigation stack that the bridge
// keeps.
class ScriptForms : public testing::Test {
protected:
    void SetUp() override
    {
        TVandrelRttiBridge::ScriptFormClosedHook = [this] { ++closedHooks; };
        TVandrelRttiBridge::ObjectCreatedHook = [this](TObject *o) { created << o; };
    }
    // Runs before the fixture's members are destroyed, so frees that are still pending happen
    // while the host and the counters exist.
    void TearDown() override { ProcessDeferred(); }

    // Runs a unit whose forms are logged as numbers, and answers them.
    QList<TCommonCustomForm *> MakeForms(const QString &body)
    {
        // The log grows over several runs in one test, so the position is taken before the run.
        // The two form numbers come first, and messages from the body start at first + 2.
        const qsizetype first = host.Shown().size();
        host.Run(QStringLiteral("var A, B;\nbegin\n  A := TForm.Create(nil);\n  B := TForm.Create(nil);\n"
                                "  ShowMessage(A); ShowMessage(B);\n") +
                 body + QStringLiteral("\nend."));
        return {FormFromText(host.Shown().at(first)), FormFromText(host.Shown().at(first + 1))};
    }

    TScriptFormHost host;
    int closedHooks = 0;
    QList<TObject *> created;
};

// Gives null both when no component has the name and when it has another type, so one null check
// covers both.
template <typename T>
T *Piece(TComponent *owner, const char16_t *name)
{
    return dynamic_cast<T *>(owner->FindComponent(QString::fromUtf16(name)));
}

// Installs itself as the safe area service for as long as it lives, and gives the same insets for
// every form. Create it before the form that should see the insets, and keep only one alive at a
// time, since the destructor resets the service to null.
class TFixedInsets : public IFMXWindowSafeAreaService {
public:
    explicit TFixedInsets(TRectF insets) : Insets(insets) { SetWindowSafeAreaService(this); }
    ~TFixedInsets() override { SetWindowSafeAreaService(nullptr); }
    TRectF GetInsets(TCommonCustomForm *) override { return Insets; }
    TRectF Insets;
};

} // namespace

TEST_F(ScriptForms, TheConstructorFurnishesTheFormAndReportsIt)
{
    const auto forms = MakeForms(QStringLiteral("A.vdSetCaption('Orders');"));
    TCommonCustomForm *a = forms.at(0);
    ASSERT_NE(a, nullptr);
    // Counting, not just searching, shows that the constructor reports the form exactly once.
    EXPECT_EQ(created.count(a), 1);
    EXPECT_EQ(a->GetClientWidth(), 707);
    EXPECT_EQ(a->GetClientHeight(), 760);
    EXPECT_EQ(a->GetPosition(), TFormPosition::ScreenCenter);
    EXPECT_TRUE(a->IsUpdating()); // until the first show

    auto *topBar = Piece<TRectangle>(a, TVdFormBridge::kTopBar);
    auto *back = Piece<TButton>(a, TVdFormBridge::kBackButton);
    auto *menu = Piece<TButton>(a, TVdFormBridge::kMenuButton);
    auto *title = Piece<TText>(a, TVdFormBridge::kTitle);
    ASSERT_TRUE(topBar && back && menu && title);
    EXPECT_EQ(back->Parent(), topBar);
    EXPECT_EQ(topBar->GetHeight(), 52);
    EXPECT_EQ(back->GetWidth(), 52);
    EXPECT_EQ(back->GetText(), ""); // the chrome draws an icon instead
    EXPECT_NE(back->FindComponent(QStringLiteral("ChromeIcon")), nullptr);
    EXPECT_FALSE(menu->GetVisible());
    EXPECT_EQ(title->GetText(), "Orders");
    EXPECT_FALSE(Piece<TButton>(a, TVdFormBridge::kShareButton)->GetVisible());
    EXPECT_FALSE(Piece<TListView>(a, TVdFormBridge::kListView)->GetVisible());
    auto *waiting = Piece<TUxWaitingIndicator>(a, TVdFormBridge::kWaiting);
    ASSERT_NE(waiting, nullptr);
    EXPECT_FALSE(waiting->GetVisible());
    EXPECT_FALSE(waiting->Active());

    // Applying the chrome again finds the same pieces.
    const int count = a->ComponentCount();
    // Applying must be repeatable: it has to reuse the icon and plate already on the button, so
    // neither the form's component count nor the button's may grow.
    TVdFormBridge::ApplyFormTopBarChrome(topBar, back, menu, title);
    EXPECT_EQ(a->ComponentCount(), count);
    EXPECT_EQ(back->ComponentCount(), 2); // plate and icon
    // Neither form was shown or closed, so no close will free them. MakeForms makes two each time,
    // so B has to go as well.
    TObject::Free(forms.at(0));
    TObject::Free(forms.at(1));
}

TEST_F(ScriptForms, ShowingStacksFormsAndEndsTheUpdate)
{
    int shownHooks = 0;
    TVandrelRttiBridge::ScriptFormShownHook = [&] { ++shownHooks; };
    const auto forms = MakeForms(QStringLiteral("A.Show; A.Show; B.Show; A.Run;"));
    // The stack grows as [A], then still [A] because A is already on top, then [A, B], then [A, B,
    // A]. A form may appear twice, just not twice in a row.
    EXPECT_EQ(TVdFormBridge::FormNavHistory(), (QList<TCommonCustomForm *>{forms.at(0), forms.at(1), forms.at(0)}));
    // The hook counts show calls, not stack entries: the second A.Show adds no entry but still
    // calls it.
    EXPECT_EQ(shownHooks, 4);
    EXPECT_FALSE(forms.at(0)->IsUpdating());
    EXPECT_TRUE(forms.at(0)->GetVisible());
    EXPECT_TRUE(TVdFormBridge::HasOpenScriptForm());
    // Going back is offered to A, which is on top with forms below it; B is in the stack but not
    // on top, so it gets false.
    EXPECT_TRUE(TVdFormBridge::ScriptFormCanGoBack(forms.at(0)));
    EXPECT_FALSE(TVdFormBridge::ScriptFormCanGoBack(forms.at(1)));
}

TEST_F(ScriptForms, BackNavigationShowsTheFormBelowAndClosesTheTop)
{
    // A QPointer turns null when its object is destroyed, so the test can ask whether b is gone
    // without touching freed memory.
    QPointer<TCommonCustomForm> a, b;
    {
        const auto forms = MakeForms(QStringLiteral("A.Show; B.Show;"));
        a = forms.at(0);
        b = forms.at(1);
    }
    // This is the native Hide, which leaves the form alive and in the stack; the Hide that scripts
    // call would close it.
    a->Hide(); // the form below is shown again by the back step
    TVdFormBridge::HandleBackNavigation(b);
    EXPECT_EQ(TVdFormBridge::FormNavHistory(), QList<TCommonCustomForm *>{a});
    EXPECT_TRUE(a->GetVisible());
    // The hook waits for the last visible form to close, and a is visible again.
    EXPECT_EQ(closedHooks, 0);
    ProcessDeferred();
    EXPECT_TRUE(b.isNull()); // closed script forms are freed

    // From a form that is not on top: it only closes, and the top one shows.
    const auto more = MakeForms(QStringLiteral("A.Show; B.Show;"));
    // The stack is now [a, A, B] with the new pair. Going back from the middle one takes out only
    // that entry and leaves [a, B].
    TVdFormBridge::HandleBackNavigation(more.at(0));
    EXPECT_EQ(TVdFormBridge::FormNavHistory(), (QList<TCommonCustomForm *>{a, more.at(1)}));
    EXPECT_TRUE(more.at(1)->GetVisible());
    TObject::Free(a);
    TObject::Free(more.at(1));
}

TEST_F(ScriptForms, TheHardwareBackKeyAndTheBackButtonNavigateBack)
{
    const auto forms = MakeForms(QStringLiteral("A.Show; B.Show;"));
    Word key = TVdFormBridge::kHardwareBackKey;
    QChar keyChar;
    forms.at(1)->KeyDown(key, keyChar, TShiftState());
    // The key is passed by reference, and 0 tells the caller that the form has used it up, so
    // nothing else should act on it.
    EXPECT_EQ(key, 0);
    EXPECT_EQ(TVdFormBridge::FormNavHistory(), QList<TCommonCustomForm *>{forms.at(0)});

    // A is now the only form left, so this step has no form to go back to: it closes A and empties
    // the stack.
    Piece<TButton>(forms.at(0), TVdFormBridge::kBackButton)->Click();
    EXPECT_TRUE(TVdFormBridge::FormNavHistory().isEmpty());
    // One call for both steps: the first back left A visible, and only the second closed the last
    // form.
    EXPECT_EQ(closedHooks, 1);
}

TEST_F(ScriptForms, ClosingTheLastVisibleFormCallsTheClosedHookOnce)
{
    QList<TObject *> released;
    TVandrelRttiBridge::ObjectTreeReleasedHook = [&](TObject *o) { released << o; };
    auto *owner = new TComponent(nullptr);
    host.Expose("Owner", owner);
    // A gets an owner and B none, so both kinds of ownership go through the same close.
    host.Run(QStringLiteral("var A, B;\nbegin\n  A := TForm.Create(Owner);\n  B := TForm.Create(nil);\n"
                            "  A.Show; B.Show;\n  B.Close;\n  ShowMessage(A);\nend."));
    EXPECT_EQ(closedHooks, 0); // A is still on screen
    auto *a = FormFromText(host.Shown().at(0));
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->Owner(), owner);
    a->Close();
    EXPECT_EQ(closedHooks, 1);
    EXPECT_EQ(a->Owner(), nullptr); // the owner no longer frees it: the close does
    // Both trees are reported by the time of the close, before ProcessDeferred has run the frees.
    EXPECT_EQ(released.size(), 2);
    EXPECT_FALSE(TVdFormBridge::HasOpenScriptForm());
    ProcessDeferred();
    // Checked after the deferred free and before the owner is freed, which shows that the owner
    // has no claim left on A and will not free it a second time.
    EXPECT_EQ(owner->ComponentCount(), 0);
    TObject::Free(owner);
}

TEST_F(ScriptForms, AClosedFormLeavesTheScriptsReferenceDead)
{
    host.Run(QStringLiteral("var A;\nprocedure Again;\nbegin\n  A.Show;\n  A.vdSetCaption('x');\nend;\n"
                            "begin\n  A := TForm.Create(nil);\n  A.Show;\n  A.Hide;\n  A.Show;\nend."));
    // Hide closed it: the second Show in the same run found a form on its way out.
    EXPECT_FALSE(TVdFormBridge::HasOpenScriptForm());
    // Without this the form could still be waiting for its free, and the call below would not meet
    // a dead reference.
    ProcessDeferred();
    // Once freed, a later call finds no form: a clear error or nothing, never freed memory.
    try {
        // The call reuses the unit that the host kept, so the script's variable A still holds its
        // old value. Both outcomes pass: nothing happens, or an Exception with a message is
        // raised; an exception of another type would fail the test.
        host.unit->VirtualMachine()->ExecuteSubroutine(QStringLiteral("Again"));
    } catch (const Exception &e) {
        EXPECT_FALSE(e.Message.isEmpty());
    }
    EXPECT_FALSE(TVdFormBridge::HasOpenScriptForm());
}

TEST_F(ScriptForms, ReloadClicksTheTopFormsReloadButton)
{
    const auto forms = MakeForms(QStringLiteral("A.Show;"));
    // With A on top but no component of the expected name on it, there is nothing to click, and
    // the answer is false.
    EXPECT_FALSE(TVdFormBridge::ReloadActiveFormData());
    // The form owns the button, so the lookup by name finds it there and freeing the form frees it
    // too.
    auto *reload = new TButton(forms.at(0));
    reload->SetName(QStringLiteral("BtnReloadForm"));
    int clicks = 0;
    struct TCounter {
        int *n;
        void Click(TObject *) { ++*n; }
    } counter{&clicks};
    // The event is bound to the address of counter, which therefore has to outlive the click.
    reload->SetOnClick(TNotifyEvent::Bind<&TCounter::Click>(&counter));
    EXPECT_TRUE(TVdFormBridge::ReloadActiveFormData());
    EXPECT_EQ(clicks, 1);
    TObject::Free(forms.at(0));
    TObject::Free(forms.at(1));
    EXPECT_FALSE(TVdFormBridge::HasOpenScriptForm()); // a freed form drops out of the stack
}

TEST_F(ScriptForms, TheSafeAreaSpacerTakesTheTopInset)
{
    struct TCase {
        float top;
        bool spacerVisible;
        float topBarY;
    };
    // With top 0 the spacer is hidden and the bar stays at 0; with top 44 the spacer is 44 high
    // and the bar starts at 44. The bottom inset of 20 becomes form padding in both cases.
    for (const TCase c : {TCase{0, false, 0}, TCase{44, true, 44}}) {
        SCOPED_TRACE(c.top);
        // Declared before the run so that the form already finds the service when it is created
        // and shown. It is removed at the end of each round, before the next case installs its
        // own.
        TFixedInsets insets(TRectF(0, c.top, 0, 20));
        host.Run(QStringLiteral("var A;\nbegin\n  A := TForm.Create(nil);\n  A.Show;\n  ShowMessage(A);\nend."));
        TCommonCustomForm *form = FormFromText(host.Shown().last());
        auto *spacer = Piece<TRectangle>(form, TVdFormBridge::kSafeAreaSpacer);
        auto *topBar = Piece<TRectangle>(form, TVdFormBridge::kTopBar);
        ASSERT_TRUE(spacer && topBar);
        EXPECT_EQ(spacer->GetVisible(), c.spacerVisible);
        EXPECT_EQ(spacer->GetHeight(), c.top);
        EXPECT_EQ(topBar->Position()->GetY(), c.topBarY);
        EXPECT_EQ(form->Padding()->GetBottom(), 20);
        TObject::Free(form);
    }
}

TEST_F(ScriptForms, ASafeAreaChangeMovesTheTopBar)
{
    const auto forms = MakeForms(QStringLiteral("A.Show;"));
    TCommonCustomForm *form = forms.at(0);
    form->SafeAreaChanged(TRectF(0, 44, 0, 0));
    EXPECT_EQ(Piece<TRectangle>(form, TVdFormBridge::kSafeAreaSpacer)->GetHeight(), 44);
    EXPECT_EQ(Piece<TRectangle>(form, TVdFormBridge::kTopBar)->Position()->GetY(), 44);
    // Coming after 44, this also checks that the bar moves back up: -5 is taken as 0, the spacer
    // is hidden and the bar returns to 0 instead of keeping its old place.
    form->SafeAreaChanged(TRectF(0, -5, 0, 0)); // negative insets count as 0
    EXPECT_FALSE(Piece<TRectangle>(form, TVdFormBridge::kSafeAreaSpacer)->GetVisible());
    EXPECT_EQ(Piece<TRectangle>(form, TVdFormBridge::kTopBar)->Position()->GetY(), 0);
    TObject::Free(forms.at(0));
    TObject::Free(forms.at(1));
}

TEST_F(ScriptForms, SetFormColorFillsSolidOrWithAGradient)
{
    struct TCase {
        const char *call;
        TBrushKind kind;
        std::uint32_t color;
        QPointF start, stop;
    };
    // Six digits get full alpha, so #112233 gives FF112233; eight digits keep their own, and
    // blanks are trimmed. Text that is no colour gives FFF6F8FC. A gradient needs a second colour
    // and a style other than 0: style 2 runs from left to right, while 1 and 3 run from top to
    // bottom.
    const TCase cases[] = {
        {"A.SetFormColor('#112233', '', 1)", TBrushKind::Solid, 0xFF112233, {}, {}},
        {"A.SetFormColor('  #80112233 ', '', 0)", TBrushKind::Solid, 0x80112233, {}, {}},
        {"A.SetFormColor('$FF00FF00', '#112233', 0)", TBrushKind::Solid, 0xFF00FF00, {}, {}},
        {"A.SetFormColor('nonsense', '', 0)", TBrushKind::Solid, 0xFFF6F8FC, {}, {}},
        {"A.SetFormColor('#112233', '#445566', 2)", TBrushKind::Gradient, 0xFF112233, {0, 0.5}, {1, 0.5}},
        {"A.SetFormColor('#112233', '#445566', 1)", TBrushKind::Gradient, 0xFF112233, {0.5, 0}, {0.5, 1}},
        {"A.SetFormColor('#112233', '#445566', 3)", TBrushKind::Gradient, 0xFF112233, {0.5, 0}, {0.5, 1}},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.call);
        host.Run(QStringLiteral("var A;\nbegin\n  A := TForm.Create(nil);\n  %1;\n  ShowMessage(A);\nend.")
                     .arg(QString::fromLatin1(c.call)));
        TCommonCustomForm *form = FormFromText(host.Shown().last());
        TBrush *fill = form->Fill();
        EXPECT_EQ(fill->GetKind(), c.kind);
        // A solid fill holds its colour on the brush itself, a gradient in its two colour stops,
        // so each kind is read from its own place.
        if (c.kind == TBrushKind::Solid) {
            EXPECT_EQ(fill->GetColor(), TAlphaColor(c.color));
        } else {
            EXPECT_EQ(fill->Gradient()->GetColor(), TAlphaColor(c.color));
            EXPECT_EQ(fill->Gradient()->GetColor1(), TAlphaColor(0xFF445566));
            EXPECT_EQ(fill->Gradient()->StartPosition()->Point(), c.start);
            EXPECT_EQ(fill->Gradient()->StopPosition()->Point(), c.stop);
        }
        // The top bar must have no fill of its own, or it would cover the form's new colour.
        EXPECT_EQ(Piece<TRectangle>(form, TVdFormBridge::kTopBar)->Fill()->GetKind(), TBrushKind::None);
        TObject::Free(form);
    }
    // An empty colour changes nothing.
    const auto forms = MakeForms(QStringLiteral("A.SetFormColor('', '#445566', 2);"));
    // The second colour and style 2 would make a gradient on their own, so this shows that an
    // empty first colour stops the whole call.
    EXPECT_NE(forms.at(0)->Fill()->GetKind(), TBrushKind::Gradient);
    TObject::Free(forms.at(0));
    TObject::Free(forms.at(1));
}

TEST_F(ScriptForms, TheProfilePanelSlidesInOnceAndLeavesOnAClick)
{
    const auto forms = MakeForms(QStringLiteral("A.Show;"));
    TCommonCustomForm *form = forms.at(0);
    const QString backdropName = QString::fromUtf16(TVdFormBridge::kProfileBackdrop);
    // Counts by name over all components, because FindComponent gives just one match and would
    // hide a second backdrop.
    auto backdrops = [&] {
        int n = 0;
        for (int i = 0; i < form->ComponentCount(); ++i)
            n += form->Components(i)->GetName() == backdropName;
        return n;
    };
    TVdFormBridge::ShowUserProfilePanel(form, QStringLiteral("  "), QStringLiteral("guid-1"));
    // The second call must replace the first panel, not add to it: there is one backdrop, and the
    // texts checked below are those of this call.
    TVdFormBridge::ShowUserProfilePanel(form, QStringLiteral(" ayşe "), QStringLiteral("guid-2"));
    EXPECT_EQ(backdrops(), 1);
    auto *backdrop = dynamic_cast<TRectangle *>(form->FindComponent(backdropName));
    ASSERT_NE(backdrop, nullptr);
    EXPECT_EQ(backdrop->Fill()->GetColor(), TAlphaColor(0x59000000));
    auto *panel = dynamic_cast<TRectangle *>(backdrop->ChildList().front());
    ASSERT_NE(panel, nullptr);
    // The panel is 280 wide and rests against the right edge: with a client width of 707, its left
    // side is at 427.
    EXPECT_EQ(panel->Position()->GetX(), form->GetClientWidth() - 280); // the slide has ended
    QStringList texts;
    // A std::function, since the lambda calls itself and needs a name to capture. It takes a
    // parent before its children and the children in order, which fixes the order of the expected
    // texts.
    std::function<void(TFmxObject *)> collect = [&](TFmxObject *o) {
        if (auto *t = dynamic_cast<TText *>(o))
            texts << t->GetText();
        for (TFmxObject *child : o->ChildList())
            collect(child);
    };
    collect(panel);
    // The name is trimmed, and the first text is its first letter in upper case: " ayşe " gives
    // "A" and "ayşe".
    EXPECT_EQ(texts, (QStringList{"A", "ayşe", "Kullanıcı GUID", "guid-2"}));

    // The close button and the backdrop both dismiss it.
    TButton *close = nullptr;
    // Looks only at the panel's direct children and keeps the last button found.
    for (TFmxObject *child : panel->ChildList())
        if (auto *b = dynamic_cast<TButton *>(child))
            close = b;
    ASSERT_NE(close, nullptr);
    close->Click();
    // No deferred step runs before this check, so the click has to take the backdrop off the form
    // at once.
    EXPECT_EQ(backdrops(), 0);
    TVdFormBridge::ShowUserProfilePanel(form, QString(), QString());
    form->FindComponent(backdropName);
    dynamic_cast<TControl *>(form->FindComponent(backdropName))->Click();
    EXPECT_EQ(backdrops(), 0);

    // An empty name shows the default one.
    TVdFormBridge::ShowUserProfilePanel(form, QString(), QString());
    texts.clear();
    // This walk starts at the backdrop and not at the panel, so the backdrop itself must add no
    // text ahead of the initial and the name.
    collect(dynamic_cast<TFmxObject *>(form->FindComponent(backdropName)));
    // The default name gets its initial in the same way, "K" from "Kullanıcı". Only the first two
    // texts are compared, which leaves out the GUID rows.
    EXPECT_EQ(texts.mid(0, 2), (QStringList{"K", "Kullanıcı"}));
    TObject::Free(forms.at(0));
    TObject::Free(forms.at(1));
}

TEST_F(ScriptForms, TheMenuButtonAsksForTheProfilePanel)
{
    QList<TComponent *> asked;
    TVandrelRttiBridge::ShowUserProfileHook = [&](TComponent *form) { asked << form; };
    const auto forms = MakeForms(QStringLiteral("A.Show;"));
    Piece<TButton>(forms.at(0), TVdFormBridge::kMenuButton)->Click();
    // Comparing whole lists checks both that the hook ran once and that it was given the form, not
    // the button.
    EXPECT_EQ(asked, QList<TComponent *>{forms.at(0)});
    TObject::Free(forms.at(0));
    TObject::Free(forms.at(1));
}

TEST_F(ScriptForms, MembersOnSomethingElseDoNothing)
{
    auto *button = new TButton(nullptr);
    host.Expose("Btn", button);
    // The script cast lets a button reach procedures meant for forms, so they have to check what
    // they were given. The calls must end quietly, and reading the volume must give False.
    host.Run(QStringLiteral("begin\n  TForm(Btn).Show;\n  TForm(Btn).SetFormColor('#112233', '', 0);\n"
                            "  ShowMessage(TForm(Btn).vdTopBarVolume);\nend."));
    EXPECT_FALSE(TVdFormBridge::HasOpenScriptForm());
    EXPECT_EQ(host.Shown(), QStringList{"False"});
    TObject::Free(button);
}

TEST_F(ScriptForms, AGridBindingCopiesTheDataSetOnce)
{
    auto *grid = new TStringGrid(nullptr);
    grid->SetName(QStringLiteral("Grid1"));
    grid->SetReadOnly(true);
    auto *data = new TFDMemTable(nullptr);
    data->FieldDefs().Add(QStringLiteral("Code"), TFieldType::ftString, 10);
    data->FieldDefs().Add(QStringLiteral("Qty"), TFieldType::ftInteger);
    data->CreateDataSet();
    data->AppendRecord({QStringLiteral("A1"), 3});
    data->AppendRecord({QStringLiteral("B2"), 5});
    host.Expose("Grid1", grid);
    host.Expose("Data", data);
    // Only the first call has both a grid and a data set. The other two, with nil data and with a
    // non-grid as target, must neither raise nor change what was copied.
    const auto forms = MakeForms(QStringLiteral("A.AddNewGridBinding(Grid1, Data, '');\n"
                                                "A.AddNewGridBinding(Grid1, nil, '');\n"
                                                "A.AddNewGridBinding(Data, Data, '');"));
    // Two columns for two fields: the later calls have not added more.
    ASSERT_EQ(grid->ColumnCount(), 2);
    EXPECT_EQ(grid->Columns(0)->GetHeader(), "Code");
    EXPECT_EQ(grid->Columns(1)->GetHeader(), "Qty");
    EXPECT_EQ(grid->GetRowCount(), 2);
    // Cells takes the column first and then the row, so this reads row by row: A1 and 3, then B2
    // and 5.
    EXPECT_EQ(QStringList({grid->Cells(0, 0), grid->Cells(1, 0), grid->Cells(0, 1), grid->Cells(1, 1)}),
              QStringList({"A1", "3", "B2", "5"}));
    // The grid was read-only before the copy, so filling it must not leave that setting changed or
    // an update open.
    EXPECT_TRUE(grid->GetReadOnly());
    EXPECT_FALSE(grid->IsUpdating());
    TObject::Free(forms.at(0));
    TObject::Free(forms.at(1));
    TObject::Free(grid);
    TObject::Free(data);
}

TEST_F(ScriptForms, IntersectionsCountOnlyNamedVisibleChildren)
{
    auto *box = new TLayout(nullptr);
    box->SetBounds(0, 0, 200, 200);
    auto child = [&](const char *name, float x, bool visible) {
        auto *c = new TRectangle(box);
        // The owner given to the constructor decides who frees the child; the parent set here
        // makes it a child of the box on screen. Both are needed.
        c->SetParent(box);
        c->SetName(QString::fromLatin1(name));
        c->SetBounds(x, 0, 50, 50);
        c->SetVisible(visible);
        return c;
    };
    // Me covers x from 0 to 50. The unnamed child (10 to 60) and Hidden (20 to 70) would overlap
    // it but do not count, Far starts at 120, and Near (40 to 90) overlaps by 10.
    TRectangle *me = child("Me", 0, true);
    child("", 10, true);           // unnamed
    child("Hidden", 20, false);    // hidden
    child("Far", 120, true);       // apart
    child("Near", 40, true);       // overlaps
    host.Expose("Box", box);
    host.Expose("Me", me);
    MakeForms(QStringLiteral("ShowMessage(A.vdIsIntersectsAny(Me, Box));\n"
                             "A.vdIsIntersectsList(Me, Box);\n"
                             "ShowMessage(A.vdIsIntersectsWith(Me, Box));\n"
                             "ShowMessage(A.vdSQLDateTimeToDateTime('2024-02-29 13:45:10'));\n"
                             "ShowMessage(A.vdSQLDateTimeToDateTime('  '));\n"
                             "ShowMessage(A.vdSQLDateTimeToDateTime('29.02.2024'));\n"
                             "ShowMessage(A.vdDateTimeToSQLStr(45351.5));"));
    // Skips the numbers of the two forms, which MakeForms logs before the body runs.
    const QStringList said = host.Shown().mid(2);
    ASSERT_EQ(said.size(), 6);
    EXPECT_EQ(said.mid(0, 2), (QStringList{"True", "True"}));
    // 13:45:10 is 49510 of the day's 86400 seconds, about 0.573, so day 45351 becomes 45351.573;
    // comparing only the start avoids relying on the last digits.
    EXPECT_TRUE(said.at(2).startsWith(QStringLiteral("45351.57")));
    // Blank text and a date in another notation give the same fixed value instead of an error.
    EXPECT_EQ(said.at(3), "-693594");
    EXPECT_EQ(said.at(4), "-693594");
    EXPECT_EQ(said.at(5), "2024-02-29 12:00:00");
    // The script drops the list it gets back, so the created hook is the only way to reach it. The
    // body's later calls must therefore report no newer object.
    auto *list = dynamic_cast<TStringList *>(created.last()); // the session tracks the new list
    ASSERT_NE(list, nullptr);
    // Me is a named, visible child of the box as well, yet it must not be listed as meeting
    // itself.
    EXPECT_EQ(list->ToStringList(), QStringList{"Near"});
    TObject::Free(list);
    // The box owns the rectangles, so this frees them too; the list has no such owner here and is
    // freed on its own.
    TObject::Free(box);
}
