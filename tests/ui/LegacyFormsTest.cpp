// The basis form family: the furniture a form builds for itself, the content step of a
// subclass, the two chrome layouts, the status-bar rule, the family's stack, back navigation,
// the guide form, and the script constructor making these classes.

#include "UiScriptHost.h"

#include "FakeWebBrowserViews.h"
#include "Vd.InAppBrowser.h"
#include "Vd.LegacyForms.h"
#include "Vd.Toast.h"

#include "Data.MemTable.h"
#include "FMX.Edit.h"
#include "FMX.ListView.h"
#include "System.Sensors.Components.h"

#include <QFile>
#include <QTimer>

#include <memory>

namespace {

// A subclass as the specialised forms are written: its content sees the finished furniture.
class TContentProbeForm : public TFrmVandrelBasisForm {
public:
    explicit TContentProbeForm(TComponent *owner = nullptr) : TFrmVandrelBasisForm(owner) {}
    int ContentCalls = 0;
    bool SawFurniture = false;

protected:
    // The base step runs first, then the probe looks for two pieces of furniture by name. Running
    // the base step later, or not at all, would change what the probe reports about the finished
    // form.
    void InitializeContent() override
    {
        TFrmVandrelBasisForm::InitializeContent();
        ++ContentCalls;
        SawFurniture = FindComponent(QStringLiteral("BitmapAnimation1")) && FindComponent(QStringLiteral("LytTopBar"));
    }
};

// Frees the forms a test made.
struct TFormsGuard {
    // Weak pointers: a form that the test or the code under test has already freed reads null and
    // is skipped, so it is not freed twice. Adding a null result of a failed cast is harmless for
    // the same reason.
    std::vector<QPointer<TCommonCustomForm>> forms;
    // Returns the pointer it was given with its type intact, so making a form and registering it
    // fit into one expression.
    template <typename T>
    T *Add(T *form)
    {
        forms.emplace_back(form);
        return form;
    }
    ~TFormsGuard()
    {
        for (auto &f : forms)
            if (f)
                TObject::Free(f.data());
        ProcessDeferred();
    }
};

// An edit that answers the pro edit's class name, on a shown form of its own.
class TProEditStandIn : public TEdit {
public:
    using TEdit::TEdit;
    // The guide form tells a pro edit by this name, which lets a plain TEdit take its place in the
    // test.
    QString ClassName() const override { return QStringLiteral("TVdProEdit"); }
};

struct TShownTarget {
    // The edit is owned by the form and parented to it, so the destructor needs to free just the
    // form. Both pointers are weak, because one test frees the edit early.
    TShownTarget()
    {
        form = new TForm(nullptr);
        form->Show();
        edit = new TProEditStandIn(form);
        edit->SetParent(form);
    }
    ~TShownTarget() { TObject::Free(form.data()); }
    QPointer<TForm> form;
    QPointer<TEdit> edit;
};

// Shared by the test that builds the form from C++ and the one that builds it from a script, so a
// name added here is required of both.
const char *const kFurniture[] = {
    "LytTopBar",        "BtnGoBack",          "BtnFormMenu",      "LblFormTitle",     "FormActionList",
    "ShowShareSheet",   "AnAction",           "TakePhotoFromCamera", "FormPicture",   "BtnFormPictureShare",
    "FormBindSourceDB", "FormBindingsList",   "StyleBook1",       "FormVdListView",   "BitmapAnimation1",
    "FormWaiting",      "FormOrientationSensor", "VdSafeAreaTopSpacer",
};

} // namespace

TEST(LegacyForms, TheFurnitureExistsByNameAndTheContentStepRunsOnceAfterIt)
{
    TFormsGuard guard;
    // A virtual call made inside the base constructor would not reach the probe's override. The
    // count of one below therefore shows that CreateNew runs the content step on the fully
    // constructed object.
    auto *form = guard.Add(TFrmVandrelBasisForm::CreateNew<TContentProbeForm>(nullptr));
    for (const char *name : kFurniture)
        EXPECT_NE(form->FindComponent(QString::fromLatin1(name)), nullptr) << name;
    EXPECT_EQ(form->ContentCalls, 1);
    EXPECT_TRUE(form->SawFurniture);

    // Types and the settings of the build.
    EXPECT_EQ(form->GetBtnGoBack(), form->FindComponent(QStringLiteral("BtnGoBack")));
    EXPECT_EQ(form->GetBtnGoBack()->Parent(), form->GetLytTopBar());
    EXPECT_EQ(form->GetLytTopBar()->GetHeight(), 52);
    EXPECT_EQ(form->GetLytTopBar()->GetAlign(), TAlignLayout::MostTop);
    EXPECT_FALSE(form->GetBtnFormMenu()->GetVisible()); // hidden by the chrome
    EXPECT_FALSE(form->GetLblFormTitle()->GetVisible());
    EXPECT_FALSE(form->GetFormWaiting()->GetVisible());
    EXPECT_FALSE(form->GetFormVdListView()->GetVisible());
    EXPECT_FALSE(form->GetFormPicture()->GetVisible());
    // Owned by the form, and so found by name above, but without a parent: it is attached to
    // nothing until someone places it.
    EXPECT_EQ(form->GetBitmapAnimation1()->Parent(), nullptr);
    // The default size of 707 x 760 is also the starting point of the inset arithmetic in a later
    // test.
    EXPECT_EQ(form->GetClientWidth(), 707);
    EXPECT_EQ(form->GetClientHeight(), 760);
    EXPECT_EQ(form->vdSenderRow, -1);
    EXPECT_EQ(form->vdSenderCol, -1);
    EXPECT_TRUE(form->vdCanClose);
    EXPECT_TRUE(form->TopBarVolume());
    ASSERT_NE(form->FormGridDefaultDrawCell(), nullptr);
    EXPECT_FALSE(form->FormGridDefaultDrawCell()->UseDefaultDrawCell);

    // A piece the script frees reads nil afterwards.
    TObject::Free(form->GetFormPicture());
    EXPECT_EQ(form->GetFormPicture(), nullptr);
}

TEST(LegacyForms, CreateAnnouncesTheFormAndCreateNewDoesNot)
{
    TFormsGuard guard;
    std::vector<TObject *> announced;
    // The hook is global and writes to a local vector, so it is taken down again before the vector
    // goes out of scope and before the guard frees the forms.
    TVandrelRttiBridge::ObjectCreatedHook = [&](TObject *o) { announced.push_back(o); };
    auto *quiet = guard.Add(TFrmVandrelBasisForm::CreateNew<TvdForm>(nullptr));
    auto *loud = guard.Add(TFrmVandrelBasisForm::Create<TvdForm>(nullptr));
    TVandrelRttiBridge::ObjectCreatedHook = nullptr;
    // Counts this one pointer instead of the size of the list, as the furniture may announce
    // objects of its own.
    EXPECT_EQ(std::count(announced.begin(), announced.end(), quiet), 0);
    EXPECT_EQ(std::count(announced.begin(), announced.end(), loud), 1);
}

TEST(LegacyForms, VolumeOffFloatsTheBackButtonAndVolumeOnPutsItBack)
{
    TFormsGuard guard;
    auto *form = guard.Add(TFrmVandrelBasisForm::CreateNew<TvdForm>(nullptr));
    // Without the top bar the back button has to leave it, or it would vanish with its parent. It
    // moves to the form itself at a fixed place, and the bar is hidden and reduced to height 0.
    form->SetTopBarVolume(false);
    TvdButton *back = form->GetBtnGoBack();
    EXPECT_EQ(back->Parent(), form);
    EXPECT_EQ(back->GetAlign(), TAlignLayout::None);
    EXPECT_EQ(back->Position()->GetX(), 8);
    EXPECT_EQ(back->Position()->GetY(), 8);
    EXPECT_EQ(back->GetWidth(), 52);
    EXPECT_EQ(back->GetHeight(), 52);
    EXPECT_FALSE(form->GetLytTopBar()->GetVisible());
    EXPECT_EQ(form->GetLytTopBar()->GetHeight(), 0);

    // The floating button keeps clear of the insets.
    form->SafeAreaChanged(TRectF(10, 44, 0, 0));
    EXPECT_EQ(back->Position()->GetX(), 18);
    EXPECT_EQ(back->Position()->GetY(), 44);

    form->SetTopBarVolume(true);
    // Everything the first call changed has to be undone: parent, alignment, and the visibility
    // and height of the bar.
    EXPECT_EQ(back->Parent(), form->GetLytTopBar());
    EXPECT_EQ(back->GetAlign(), TAlignLayout::MostLeft);
    EXPECT_TRUE(form->GetLytTopBar()->GetVisible());
    EXPECT_EQ(form->GetLytTopBar()->GetHeight(), 52);
    // Off and on again shows the menu button and the title.
    EXPECT_TRUE(form->GetBtnFormMenu()->GetVisible());
    EXPECT_GT(form->GetBtnFormMenu()->GetWidth(), 0);
    EXPECT_TRUE(form->GetLblFormTitle()->GetVisible());
}

TEST(LegacyForms, TheStatusBarStyleIsTheWordGivenElseTheFillsLuminanceWithoutTopBar)
{
    TFormsGuard guard;
    auto *form = guard.Add(TFrmVandrelBasisForm::CreateNew<TvdForm>(nullptr));
    // The trailing numbers are the brightness, and below 160 counts as dark. A grey has three
    // equal channels, so its brightness equals the channel value whatever the weights, which makes
    // 159 and 160 exact probes of the limit.
    EXPECT_TRUE(TFrmVandrelBasisForm::IsColorDark(TAlphaColor(0xFFFF0000))); // 76
    EXPECT_FALSE(TFrmVandrelBasisForm::IsColorDark(TAlphaColor(0xFFFFFFFF)));
    EXPECT_TRUE(TFrmVandrelBasisForm::IsColorDark(TAlphaColor(0xFF9F9F9F))); // 159
    EXPECT_FALSE(TFrmVandrelBasisForm::IsColorDark(TAlphaColor(0xFFA0A0A0))); // 160

    // The word is trimmed and lowered before it is used, so stray blanks and capitals from a
    // script do no harm. Setting an empty word afterwards hands the decision back to the form.
    form->SetStatusBarStyle(QStringLiteral("  Dark "));
    EXPECT_EQ(form->EffectiveStatusBarStyle(), "dark");
    form->SetStatusBarStyle(QString());
    EXPECT_EQ(form->EffectiveStatusBarStyle(), QString()) << "with a top bar nothing follows the fill";

    // The fill is prepared while the top bar is still on, when it has no say. Switching the bar
    // off is what lets the red fill, with brightness 76, decide for "dark".
    form->Fill()->SetKind(TBrushKind::Solid);
    form->Fill()->SetColor(TAlphaColor(0xFFFF0000));
    form->SetTopBarVolume(false);
    EXPECT_EQ(form->EffectiveStatusBarStyle(), "dark");
    form->Fill()->SetColor(TAlphaColor(0xFFFFFFFF));
    // After changing the fill the test asks for a new evaluation itself, here and again for the
    // gradient.
    form->ApplyStatusBarStyle();
    EXPECT_EQ(form->EffectiveStatusBarStyle(), "light");
    // A gradient counts by its first point.
    form->Fill()->SetKind(TBrushKind::Gradient);
    // Default points are removed so that the dark one added next is really the first. Its channels
    // are 16, well below 160; judging by the white end would give "light".
    form->Fill()->Gradient()->Points()->Clear();
    form->Fill()->Gradient()->Points()->Add(TAlphaColor(0xFF101010), 0);
    form->Fill()->Gradient()->Points()->Add(TAlphaColor(0xFFFFFFFF), 1);
    form->ApplyStatusBarStyle();
    EXPECT_EQ(form->EffectiveStatusBarStyle(), "dark");
}

TEST(LegacyForms, SizesLessTheInsetsNeverGoBelowZero)
{
    TFormsGuard guard;
    auto *form = guard.Add(TFrmVandrelBasisForm::CreateNew<TvdForm>(nullptr));
    // The rectangle carries left, top, right and bottom insets: the width loses 10 + 30 and the
    // height 20 + 40. Left and bottom go into the padding, but the top inset does not.
    form->SafeAreaChanged(TRectF(10, 20, 30, 40));
    EXPECT_EQ(form->vdWidth(), 707 - 40);
    EXPECT_EQ(form->vdHeight(), 760 - 60);
    EXPECT_EQ(form->Padding()->GetLeft(), 10);
    EXPECT_EQ(form->Padding()->GetTop(), 0);
    EXPECT_EQ(form->Padding()->GetBottom(), 40);
    // Insets of 500 on both sides exceed the width of 707; the result stops at 0 and does not
    // become -293.
    form->SafeAreaChanged(TRectF(500, 0, 500, 0));
    EXPECT_EQ(form->vdWidth(), 0);
}

TEST(LegacyForms, TheStackTakesAFormOnceAndBackShowsTheFormBelow)
{
    TFormsGuard guard;
    auto *first = guard.Add(TFrmVandrelBasisForm::CreateNew<TvdForm>(nullptr));
    auto *second = guard.Add(TFrmVandrelBasisForm::CreateNew<TvdForm>(nullptr));
    // The stack is shared by the whole family, so sizes are compared with the state at the start
    // and not with fixed numbers.
    const std::size_t before = TFrmVandrelBasisForm::BasisFormStack().size();
    first->vdShow();
    second->vdShow();
    // Shown a second time on purpose: a form already on the stack must not be entered again, so
    // the two forms add two entries, not three.
    second->vdShow();
    ASSERT_EQ(TFrmVandrelBasisForm::BasisFormStack().size(), before + 2);

    second->DefaultBackClick(nullptr);
    EXPECT_FALSE(second->GetVisible());
    EXPECT_TRUE(first->GetVisible());
    EXPECT_EQ(TFrmVandrelBasisForm::BasisFormStack().back(), first);

    // Back on a form that is not the top shows the top and hides this one.
    second->Show();
    second->DefaultBackClick(nullptr);
    EXPECT_FALSE(second->GetVisible());
    EXPECT_TRUE(first->GetVisible());

    // A freed form leaves the stack.
    TObject::Free(first);
    EXPECT_EQ(TFrmVandrelBasisForm::BasisFormStack().size(), before);
}

TEST(LegacyForms, RunKeepsAMaximizedFormMaximizedAndRunModalReturnsWhenTheFormCloses)
{
    TFormsGuard guard;
    auto *form = guard.Add(TFrmVandrelBasisForm::CreateNew<TvdForm>(nullptr));
    // Set before Run, which has to show the form without resetting its window state.
    form->SetWindowState(TWindowState::wsMaximized);
    form->Run();
    EXPECT_TRUE(form->GetVisible());
    EXPECT_EQ(form->GetWindowState(), TWindowState::wsMaximized);

    auto *modal = guard.Add(TFrmVandrelBasisForm::CreateNew<TvdForm>(nullptr));
    const std::size_t stacked = TFrmVandrelBasisForm::BasisFormStack().size();
    // RunModal blocks until the form closes, so the click has to be queued beforehand; it is
    // delivered by the event loop that RunModal runs.
    QTimer::singleShot(0, [modal] { modal->GetBtnGoBack()->Click(); }); // the back button closes it
    modal->RunModal();
    // The flag still reads true after the form has closed: it says how the form was run, not that
    // it is open now. The stack is back to its earlier size.
    EXPECT_TRUE(modal->IsModalRun());
    EXPECT_FALSE(modal->GetVisible());
    EXPECT_EQ(TFrmVandrelBasisForm::BasisFormStack().size(), stacked);
}

TEST(LegacyForms, TheOrientationSensorIsChosenByTheAskedKind)
{
    TFormsGuard guard;
    auto *form = guard.Add(TFrmVandrelBasisForm::CreateNew<TvdForm>(nullptr));
    // Each sensor is told apart by the property it offers, TiltX or HeadingX. The default kind
    // picks the tilt sensor at index 0, and asking for Compass2D moves the choice to index 1.
    TCustomOrientationSensor tilt(QStringLiteral("tilt"), {QStringLiteral("TiltX")});
    TCustomOrientationSensor compass(QStringLiteral("compass"), {QStringLiteral("HeadingX")});
    const TSensorArray offered{&tilt, &compass};
    int chosen = -1;
    form->OrientationSensorChoosing(nullptr, offered, chosen);
    EXPECT_EQ(chosen, 0);
    form->SetFormOrientationSensorType(TFrmVandrelBasisForm::TOrientationSensorType::Compass2D);
    form->OrientationSensorChoosing(nullptr, offered, chosen);
    EXPECT_EQ(chosen, 1);
    // 7 lies outside the offered list, so any index written by the handler would show. A compass
    // is asked for and only a tilt sensor is offered, so the value must stay.
    chosen = 7;
    form->OrientationSensorChoosing(nullptr, {&tilt}, chosen);
    EXPECT_EQ(chosen, 7) << "no match leaves the framework's choice";
}

TEST(LegacyForms, ScriptsMakeTheFamilyThroughTheConstructorWithOneFurniture)
{
    TUiScriptHost host;
    // Declared after the host, and so destroyed before it: the forms the script left behind are
    // freed while the host that made them is still alive.
    TFormsGuard guard;
    // The script frees nothing, and the messages carry the objects themselves as well as texts;
    // indexes 0 and 1 are the two forms, and 2 to 4 the property readings.
    host.Run(QStringLiteral("var F: TvdForm; G: TForm;\nbegin\n  F := TvdForm.Create(nil);\n  ShowMessage(F);\n"
                            "  G := TForm.Create(nil);\n  ShowMessage(G);\n"
                            "  F.vdTopBarVolume := False;\n  ShowMessage(F.vdTopBarVolume);\n"
                            "  F.FormOrientationSensorType := 1;\n  ShowMessage(F.FormOrientationSensorType);\n"
                            "  ShowMessage(F.FormGridDefaultDrawCell.UseDefaultDrawCell);\nend."));
    auto *form = guard.Add(host.Shown<TvdForm>(0));
    auto *plain = guard.Add(host.Shown<TForm>(1));
    ASSERT_NE(form, nullptr);
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(dynamic_cast<TFrmVandrelBasisForm *>(plain), nullptr) << "TForm stays the framework form";
    // The host hears of the form exactly once, although the script constructor and the form's own
    // building both take part in making it.
    EXPECT_EQ(std::count(host.created.begin(), host.created.end(), form), 1);
    for (const char *name : kFurniture)
        EXPECT_NE(form->FindComponent(QString::fromLatin1(name)), nullptr) << name;
    // One of each piece: the constructor found the furniture instead of adding its own.
    int backButtons = 0;
    // The comparison yields 0 or 1 and is summed, so a second button of the same name would give
    // 2. FindComponent alone could not reveal a duplicate.
    for (int i = 0; i < form->ComponentCount(); ++i)
        backButtons += form->Components(i)->GetName() == u"BtnGoBack";
    EXPECT_EQ(backButtons, 1);
    EXPECT_EQ(host.shown.value(2), "False");
    EXPECT_FALSE(form->TopBarVolume());
    // The script assigns the plain number 1 and reads back 1, which on the C++ side is Compass2D.
    EXPECT_EQ(host.shown.value(3), "1");
    EXPECT_EQ(form->GetFormOrientationSensorType(), TFrmVandrelBasisForm::TOrientationSensorType::Compass2D);
    EXPECT_EQ(host.shown.value(4), "False");
}

TEST(LegacyForms, TheGuideListsTheFirstFieldAndWritesTheChosenItemBack)
{
    TFormsGuard guard;
    auto *guide = guard.Add(TFrmVandrelBasisForm::CreateNew<TvdGuideForm>(nullptr));
    TvdListView *list = guide->GetFormVdListView();
    // Without data the guide still opens and shows its list across the form, just with no items.
    guide->CallGuide(nullptr);
    EXPECT_TRUE(guide->GetVisible());
    EXPECT_TRUE(list->GetVisible());
    EXPECT_EQ(list->GetAlign(), TAlignLayout::Client);
    EXPECT_EQ(list->Items()->Count(), 0);

    TFDMemTable data;
    data.FieldDefs().Add(QStringLiteral("Name"), TFieldType::ftString, 20);
    data.FieldDefs().Add(QStringLiteral("Code"), TFieldType::ftString, 10);
    data.CreateDataSet();
    for (const char *name : {"Elma", "Armut", "Kiraz"}) {
        data.Append();
        data.FieldByName(QStringLiteral("Name"))->SetAsString(QString::fromLatin1(name));
        // The code is made from the first letter, "Armut" giving "C-A". It differs from the name
        // on show, so a test can tell which field was written back.
        data.FieldByName(QStringLiteral("Code"))->SetAsString(QStringLiteral("C-") + QChar(QLatin1Char(name[0])));
        data.Post();
    }
    guide->CallGuide(&data);
    // Items follow the order of the records and show the first field: index 1 is the second
    // record, "Armut".
    ASSERT_EQ(list->Items()->Count(), 3);
    EXPECT_EQ(list->Items()->Item(1)->Text(), "Armut");
    EXPECT_EQ(TVdFormBridge::FormNavHistory().value(TVdFormBridge::FormNavHistory().size() - 1), guide);

    // A pick writes the item's data field into a pro edit and goes back; anything else only
    // goes back.
    TShownTarget target;
    // The field to return and the control to receive it are both set before the pick. The list
    // shows the name, yet the edit receives "C-A" from the Code field of the same record.
    guide->SetReturnItemData(QStringLiteral("Code"));
    guide->SetReturnItemObject(target.edit);
    list->SetItemIndex(1);
    guide->GuideItemClick(list, list->Items()->Item(1));
    EXPECT_EQ(target.edit->GetText(), "C-A");
    EXPECT_FALSE(guide->GetVisible()) << "the guide closed";

    // Same steps with an edit that does not answer to the pro class name: its text stays empty,
    // but the guide closes all the same. The guide is called again first, because the pick above
    // closed it.
    auto *plain = new TEdit(target.form);
    plain->SetParent(target.form);
    guide->CallGuide(&data);
    guide->SetReturnItemObject(plain);
    list->SetItemIndex(0);
    guide->GuideItemClick(list, list->Items()->Item(0));
    EXPECT_EQ(plain->GetText(), QString());
    EXPECT_FALSE(guide->GetVisible());

    // A freed target is forgotten, not written to.
    guide->CallGuide(&data);
    guide->SetReturnItemObject(target.edit);
    // The target goes after it was handed over. The guide has to notice this on its own, so the
    // pick that follows finds null and merely closes the form.
    TObject::Free(target.edit);
    EXPECT_EQ(guide->GetReturnItemObject(), nullptr);
    list->SetItemIndex(0);
    guide->GuideItemClick(list, list->Items()->Item(0));
    EXPECT_FALSE(guide->GetVisible());
}

// The demo project of the platform stand-in: its home form pushes a second form, shows the
// toasts one after another, opens the in-app browser and runs a form without top bar.
TEST(BasisFormsDemo, TheHomeFormPushesShowsToastsOpensTheBrowserAndRunsTheDialog)
{
    QFile file(qEnvironmentVariable("VD_SOURCE_DIR") + QStringLiteral("/examples/platform/projects/basis-forms/Main.pas"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Made first, and so destroyed last: the fake views outlive the host and the forms that may
    // have opened a browser.
    TFakeWebBrowserViews views;
    TUiScriptHost host;
    TFormsGuard guard;
    host.Run(QString::fromUtf8(file.readAll()));
    ASSERT_FALSE(host.created.empty());
    auto *home = dynamic_cast<TvdForm *>(host.created.front());
    ASSERT_NE(home, nullptr);
    guard.Add(home);
    EXPECT_TRUE(home->GetVisible());
    EXPECT_EQ(home->GetCaption(), "Temel Formlar");
    // The ASSERT ends the lambda and not the test; a missing button is reported by its name.
    // TButton is the type asked for, so another control of that name fails too.
    auto click = [&](TFrmVandrelBasisForm *form, const char *name) {
        auto *button = dynamic_cast<TButton *>(form->FindComponent(QString::fromLatin1(name)));
        ASSERT_NE(button, nullptr) << name;
        button->Click();
    };

    click(home, "ToastButton");
    ASSERT_NE(TVdToast::CurrentCard(), nullptr);
    EXPECT_EQ(TVdToast::CurrentCard()->Entry().Text, "Kayıt tamamlandı.");
    // One toast is on show and four are waiting, so a single click asked for five.
    EXPECT_EQ(TVdToast::QueuedCount(), 4);
    // The queue is emptied before the visible card is dismissed, so that no waiting toast is left
    // to take its place.
    TVdToast::ClearQueue();
    TVdToast::Dismiss();
    ProcessDeferred();

    click(home, "BrowserButton");
    ASSERT_NE(TVdInAppBrowser::CurrentSheet(), nullptr);
    EXPECT_EQ(TVdInAppBrowser::CurrentSheet()->Browser()->GetURL(),
              "https://127.0.0.1:8443/files/1c8f5d2b-3e46-4a4f-8b72-8e2a3d4c5b58/hakkinda.html");
    TVdInAppBrowser::Close();

    click(home, "PushButton");
    // The newest entry of the navigation history should be the pushed form. The checks below rule
    // out a push that did nothing, where the newest entry would still be the home form.
    auto *second = dynamic_cast<TvdForm *>(TVdFormBridge::FormNavHistory().value(TVdFormBridge::FormNavHistory().size() - 1));
    ASSERT_NE(second, nullptr);
    ASSERT_NE(second, home);
    guard.Add(second);
    EXPECT_TRUE(second->GetVisible());
    // Its back button goes back through the history: the second form closes.
    QPointer<TvdForm> secondAlive(second);
    second->GetBtnGoBack()->Click();
    ProcessDeferred();
    EXPECT_TRUE(secondAlive.isNull() || !secondAlive->GetVisible());
    EXPECT_TRUE(home->GetVisible());

    // The dialog runs modally: the click returns once its own close button closed it.
    QPointer<TvdForm> dialog;
    bool checked = false;
    // Queued before the click on ModalButton, because that click does not return until the dialog
    // has closed. The lambda runs inside the dialog's own event loop.
    QTimer::singleShot(0, [&] {
        dialog = dynamic_cast<TvdForm *>(TVdFormBridge::FormNavHistory().value(TVdFormBridge::FormNavHistory().size() - 1));
        // If no dialog has opened, this leaves checked false, and the expectation after the click
        // fails instead of reading the home form.
        if (!dialog || dialog == home)
            return;
        // Gathered into a flag while the dialog is open, since its visibility is gone once it
        // closes. X is 8 because the back button floats when there is no top bar.
        checked = dialog->IsModalRun() && dialog->GetVisible() && !dialog->TopBarVolume() &&
                  dialog->GetBtnGoBack()->Position()->GetX() == 8;
        // Closing the dialog is what ends the modal loop and lets the click on ModalButton return.
        click(dialog, "DialogClose");
    });
    click(home, "ModalButton");
    EXPECT_TRUE(checked);
    ProcessDeferred();
    EXPECT_TRUE(dialog.isNull() || !dialog->GetVisible());
    EXPECT_TRUE(home->GetVisible());
}
