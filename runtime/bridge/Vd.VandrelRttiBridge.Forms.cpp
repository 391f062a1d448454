/*
 * Gives scripts their forms: it builds them, shows and closes them, and carries out the script
 * calls that read or change them. Such a call finds its form through the virtual machine, reads
 * arguments by index and returns a result the same way. Forms that were shown share one navigation
 * stack for the whole process: showing pushes a form, closing removes it, and going back first
 * brings up the form below. A new form is left inside an update block, so it must go through the
 * show path, which ends that block. Optional hooks tell the host about forms made, shown and
 * closed.
 */
#include "Vd.VandrelRttiBridge.Forms.h"

#include "System.ObjectOwnership.h"

#include "Vd.VandrelRttiBridge.h"

#include "FMX.Ani.h"
#include "FMX.Forms.Modal.h"
#include "FMX.Grid.h"
#include "FMX.ListView.h"
#include "Ux.WaitingIndicator.h"

#include "diConvert.h"
#include "diDirova.h"
#include "diScripter.h"
#include "diVirtualMachine.h"

#include "Data.DB.h"
#include "System.DateUtils.Format.h"
#include "System.SysUtils.h"

#include <QMetaProperty>
#include <QPointer>

#include <vector>

IVdBasisFormChrome::~IVdBasisFormChrome() = default;

namespace {

// The stack, bottom first. Entries never own their form; a form freed without closing turns
// into a null entry, which every reader skips and drops.
std::vector<QPointer<TCommonCustomForm>> &NavStack()
{
    // Built on the first call, so it does not depend on the order in which static objects of other
    // units are initialised.
    static std::vector<QPointer<TCommonCustomForm>> stack;
    return stack;
}

// A QPointer turns null only when the QObject destructor runs, so a form whose destruction has
// just begun still looks alive. Testing IsDestroying as well drops it at that early stage.
void PruneNavStack()
{
    auto &stack = NavStack();
    std::erase_if(stack, [](const QPointer<TCommonCustomForm> &f) { return !f || f->IsDestroying(); });
}

// Compares addresses and takes out each entry of the form, not just the top one: A, B, A without A
// leaves B. Dead entries met on the way go too.
void RemoveFromNavStack(const TCommonCustomForm *form)
{
    std::erase_if(NavStack(), [form](const QPointer<TCommonCustomForm> &f) { return !f || f == form; });
}

// Prunes before looking, so back() is a live form. Even a caller that only wants to read therefore
// may shorten the stack, and iterators held across this call are not valid afterwards.
TCommonCustomForm *TopForm()
{
    PruneNavStack();
    return NavStack().empty() ? nullptr : NavStack().back().data();
}

// The handlers carry a non-nil data half: the engine's event chains count a method as set only
// with both halves.
char g_handlerTag;

// Events store a plain function with a data pointer, so these thunks forward to the static
// methods. They ignore the data pointer; the sender is enough to find the form.
void CloseThunk(void *, TObject *sender, TCloseAction &action)
{
    TVdFormBridge::ScriptFormCloseProc(sender, action);
}
void BackClickThunk(void *, TObject *sender)
{
    TVdFormBridge::DefaultBtnGoBackClickProc(sender);
}
void KeyDownThunk(void *, TObject *sender, Word &key, QChar &keyChar, TShiftState shift)
{
    TVdFormBridge::DefaultFormKeyDownProc(sender, key, keyChar, shift);
}
void MenuClickThunk(void *, TObject *sender)
{
    TVdFormBridge::UserProfileMenuClickProc(sender);
}

// --- Argument helpers ------------------------------------------------------------------------

TCommonCustomForm *CurrentForm(TdiVirtualMachine *machine)
{
    // Script members start here. A null result covers no machine, an object that is not a form and
    // a form too far into its destruction, so the members need just one test.
    return machine ? TVdFormBridge::LiveForm(machine->CurrentObject()) : nullptr;
}

// An argument of the wrong class gives null exactly as a null object does, so callers check one
// pointer for both.
template <typename T>
T *InputAs(TdiVirtualMachine *machine, int index)
{
    return dynamic_cast<T *>(TVandrelRttiBridge::InputObject(machine, index));
}

// An index at or past the argument count reads as empty text here, as 0 in ArgInt and as 0.0 in
// ArgFloat. With one argument passed, index 1 is already such a case.
QString ArgText(TdiVirtualMachine *machine, int index)
{
    return index < machine->InputArgCount() ? TVandrelRttiBridge::InputString(machine, index) : QString();
}

int ArgInt(TdiVirtualMachine *machine, int index)
{
    return index < machine->InputArgCount() ? machine->GetInputArgAsHostInteger(index) : 0;
}

double ArgFloat(TdiVirtualMachine *machine, int index)
{
    return index < machine->InputArgCount() ? machine->GetInputArgAsHostFloat(index) : 0.0;
}

void ReturnObject(TdiVirtualMachine *machine, const TObject *object)
{
    machine->ReturnOutputArg(ObjectToVariant(object)); // nil is the reference 0
}

// The component of a form found by name when it has type T; a component of that name of another
// type is left alone (nil).
template <typename T>
T *Named(const TComponent *owner, const char16_t *name)
{
    // A null owner is accepted, so the result of TopForm() can be passed in directly.
    return owner ? dynamic_cast<T *>(owner->FindComponent(QString::fromUtf16(name))) : nullptr;
}

// Finds the furniture piece by name, or makes it owned by form, named and under parent. A piece
// of that name but another type stays as it is and nothing is made.
template <typename T>
T *FindOrMake(TCommonCustomForm *form, const char16_t *name, TFmxObject *parent)
{
    const QString text = QString::fromUtf16(name);
    if (TComponent *existing = form->FindComponent(text))
        return dynamic_cast<T *>(existing);
    auto *made = new T(form);
    // The name is what the next call searches for; without it a second call would make a
    // duplicate.
    made->SetName(text);
    made->SetParent(parent);
    return made;
}

// The script class the constructor was called on, when it stands for a form class of ours.
const TComponentClass *FormClassOfCall(TdiVirtualMachine *machine)
{
    auto *unit = dynamic_cast<TdiDirova *>(machine->Script());
    TdiCustomScripter *scripter = unit ? unit->Scripter() : nullptr;
    TdiClass *scriptClass = scripter ? scripter->ClassFromReference(machine->CurrentClass()) : nullptr;
    TClass host = scriptClass ? scriptClass->ClassRef : nullptr;
    if (!host || !host->inherits(&TCommonCustomForm::staticMetaObject))
        return nullptr;
    const TComponentClass *known = GetClass(QString::fromLatin1(host->className()));
    // Finding the name is not enough. The registered class must have a factory and the very same
    // meta-object, so another class that shares the name is refused and NewForm falls back to a
    // plain TForm.
    return known && known->Create && known->MetaObject == host ? known : nullptr;
}

TCommonCustomForm *NewForm(TdiVirtualMachine *machine, TComponent *owner)
{
    if (const TComponentClass *formClass = FormClassOfCall(machine)) {
        TComponent *made = formClass->Create(owner);
        if (auto *form = dynamic_cast<TCommonCustomForm *>(made))
            return form;
        // The factory produced something that is not a form. It is freed before the fallback,
        // since no one else would get to hold it.
        TObject::Free(made);
    }
    return new TForm(owner);
}

// Text, cursor and handler are set on a button that already existed too, so a repeated call resets
// them. Null means the name is taken by a component of another type.
TButton *MakeChromeButton(TCommonCustomForm *form, const char16_t *name, TFmxObject *parent, const QString &text,
                          TNotifyEvent onClick)
{
    TButton *button = FindOrMake<TButton>(form, name, parent);
    if (!button)
        return nullptr;
    button->SetText(text);
    button->SetCursor(crHandPoint);
    button->SetOnClick(onClick);
    return button;
}

// Both controls visible and their bounds (in their parents' coordinates) overlap.
bool Intersects(const TControl *a, const TControl *b)
{
    // The coordinates are not converted, so the answer speaks of overlap on screen only for
    // controls with a common parent. Two controls at 10,10 in different panels count as
    // overlapping here.
    return a->GetVisible() && b->GetVisible() && a->BoundsRect().intersects(b->BoundsRect());
}

// The named, visible direct children of owner other than control that overlap it, in child
// order; stops at the first when firstOnly.
std::vector<TControl *> IntersectingChildren(TControl *control, TControl *owner, bool firstOnly)
{
    std::vector<TControl *> hits;
    if (!control || !owner || !control->GetVisible() || !owner->GetVisible())
        return hits;
    for (TFmxObject *child : owner->ChildList()) {
        auto *other = dynamic_cast<TControl *>(child);
        if (!other || other == control || other->GetName().isEmpty() || !Intersects(control, other))
            continue;
        hits.push_back(other);
        if (firstOnly)
            break;
    }
    return hits;
}

// Walks the properties itself because Qt's own lookup by name is case-sensitive, while this
// comparison ignores case. If nothing matches, the returned property is invalid, which callers
// must test before reading.
QMetaProperty FormProperty(const QObject *form, const QString &name)
{
    const QMetaObject *meta = form->metaObject();
    for (int i = 0; i < meta->propertyCount(); ++i) {
        const QMetaProperty p = meta->property(i);
        if (SameText(QString::fromLatin1(p.name()), name))
            return p;
    }
    return {};
}

// Dynamic property that keeps the flag on the form itself while no host getter or setter for it is
// installed.
const char kKeyboardPanFlag[] = "VdKeyboardPan";

} // namespace

// ---------------------------------------------------------------------------------------------
// The navigation stack

void TVdFormBridge::PushFormNavHistory(TCommonCustomForm *form)
{
    if (!form || form->IsDestroying())
        return;
    // Only the top is compared. Showing the top form again adds nothing, but a form further down
    // gets a second entry: with A, B on the stack, showing A gives A, B, A, so going back from A
    // leads to B.
    if (TopForm() != form)
        NavStack().emplace_back(form);
}

void TVdFormBridge::HandleBackNavigation(TCommonCustomForm *form)
{
    if (!form)
        return;
    // The form leaves the stack before the next lookup, so TopForm then yields the form to return
    // to. A form that is not on top is not popped here; its entries go when it closes.
    if (TopForm() == form)
        NavStack().pop_back();
    // Shown before the close below, because ScriptFormCloseProc searches the stack for a visible
    // form. In the other order it could find none and report that the last script form has closed.
    // The test against form matters when B closed in A, B, A, which leaves A, A.
    if (TCommonCustomForm *below = TopForm(); below && below != form) {
        below->Show();
        below->Activate();
    }
    // Must stay the last step: the close handler asks for the form to be freed, so it is not to be
    // touched afterwards.
    form->Close();
}

bool TVdFormBridge::ScriptFormCanGoBack(TCommonCustomForm *form)
{
    // The order of the tests matters: TopForm prunes, so size() then counts live forms. Two
    // entries are needed, this form and one to return to.
    return form && TopForm() == form && NavStack().size() >= 2;
}

void TVdFormBridge::RemoveOwnedFormsFromNavStack(TComponent *owner)
{
    if (!owner)
        return;
    // Goes down through owned forms to any depth. A component that is not a form is not searched
    // for forms of its own.
    for (int i = owner->ComponentCount() - 1; i >= 0; --i) {
        auto *form = dynamic_cast<TCommonCustomForm *>(owner->Components(i));
        if (!form)
            continue;
        RemoveOwnedFormsFromNavStack(form);
        RemoveFromNavStack(form);
    }
}

bool TVdFormBridge::HasOpenScriptForm()
{
    // Visibility is not tested: a hidden form that is still on the stack counts as open.
    return TopForm() != nullptr;
}

bool TVdFormBridge::ReloadActiveFormData()
{
    // Works by naming convention: the top form offers a TButton with this name, and that button's
    // click handler does the reloading. Without a form, or without such a button, the result is
    // false.
    auto *reload = Named<TButton>(TopForm(), u"BtnReloadForm");
    if (!reload)
        return false;
    reload->Click();
    return true;
}

QList<TCommonCustomForm *> TVdFormBridge::FormNavHistory()
{
    // Pruned first so the copy holds no null pointers. The list is a snapshot, bottom first, and
    // its raw pointers do not follow a form that is freed later.
    PruneNavStack();
    QList<TCommonCustomForm *> forms;
    for (const auto &f : NavStack())
        forms << f.data();
    return forms;
}

void TVdFormBridge::ClearFormNavHistory()
{
    // Forgets the history only; the forms themselves are neither closed nor freed.
    NavStack().clear();
}

void TVdFormBridge::EndUpdateRecursive(TObject *object)
{
    auto *fmx = dynamic_cast<TFmxObject *>(object);
    if (!fmx)
        return;
    // The test keeps begin and end calls balanced: a control that was never put into an update
    // gets no EndUpdate.
    if (dynamic_cast<TControl *>(fmx) && fmx->IsUpdating())
        fmx->EndUpdate();
    // Loops over a copy of the child list, so a list that changes while a child ends its update
    // does not break the iteration.
    for (TFmxObject *child : std::vector<TFmxObject *>(fmx->ChildList()))
        EndUpdateRecursive(child);
}

TCommonCustomForm *TVdFormBridge::LiveForm(TObject *object)
{
    auto *form = dynamic_cast<TCommonCustomForm *>(object);
    // A form under destruction is refused, except while it is announcing that destruction; in that
    // phase script code can still reach it. Code that must not show a dying form therefore has to
    // test IsDestroying as well.
    return form && (!form->IsDestroying() || form->IsNotifyingDestroy()) ? form : nullptr;
}

// ---------------------------------------------------------------------------------------------
// Handlers

void TVdFormBridge::ScriptFormCloseProc(TObject *sender, TCloseAction &action)
{
    auto *form = dynamic_cast<TCommonCustomForm *>(sender);
    if (form) {
        // Freed on close from now on: its owner must no longer free it too.
        if (TComponent *owner = form->Owner())
            owner->RemoveComponent(form);
        // Done before the visibility search below, so the closing form does not count as still
        // open. The forms it owns are freed along with it, hence their entries go now too.
        RemoveFromNavStack(form);
        RemoveOwnedFormsFromNavStack(form);
        // Called while the form and what it owns still exist, since the freeing happens only after
        // this handler returns.
        if (TVandrelRttiBridge::ObjectTreeReleasedHook)
            TVandrelRttiBridge::ObjectTreeReleasedHook(form);
    }
    action = TCloseAction::caFree;
    if (!form)
        return;
    // Clears null entries first, because the loop calls GetVisible on each entry without a test.
    PruneNavStack();
    for (const auto &f : NavStack())
        if (f->GetVisible())
            return;
    // Reached only when no form left on the stack is visible. Going back from B to A does not get
    // here, as A was shown before B closed.
    if (TVandrelRttiBridge::ScriptFormClosedHook)
        TVandrelRttiBridge::ScriptFormClosedHook();
}

void TVdFormBridge::DefaultBtnGoBackClickProc(TObject *sender)
{
    // The form is found through the sender's owner, not its parent. The chrome buttons sit under
    // the top bar but are created with the form as owner, which is what makes this work.
    auto *component = dynamic_cast<TComponent *>(sender);
    if (auto *form = component ? LiveForm(component->Owner()) : nullptr)
        HandleBackNavigation(form);
}

void TVdFormBridge::DefaultFormKeyDownProc(TObject *sender, Word &key, QChar &keyChar, TShiftState shift)
{
    (void)keyChar, (void)shift;
    auto *form = LiveForm(sender);
    if (key != kHardwareBackKey || !form)
        return;
    // Zero marks the key as handled, so the framework does not also act on it. It is cleared
    // before navigating because that closes the form.
    key = 0;
    HandleBackNavigation(form);
}

void TVdFormBridge::UserProfileMenuClickProc(TObject *sender)
{
    auto *component = dynamic_cast<TComponent *>(sender);
    auto *form = component ? LiveForm(component->Owner()) : nullptr;
    if (form && TVandrelRttiBridge::ShowUserProfileHook)
        TVandrelRttiBridge::ShowUserProfileHook(form);
}

TCloseEvent TVdFormBridge::ScriptFormCloseEvent()
{
    return TCloseEvent(&CloseThunk, &g_handlerTag);
}

TNotifyEvent TVdFormBridge::BtnGoBackClickEvent()
{
    return TNotifyEvent(&BackClickThunk, &g_handlerTag);
}

TKeyEvent TVdFormBridge::FormKeyDownEvent()
{
    return TKeyEvent(&KeyDownThunk, &g_handlerTag);
}

TNotifyEvent TVdFormBridge::UserProfileMenuClickEvent()
{
    return TNotifyEvent(&MenuClickThunk, &g_handlerTag);
}

// ---------------------------------------------------------------------------------------------
// Constructor, show and close

void TVdFormBridge::FormCreateProc(void *, TdiVirtualMachine *machine)
{
    InstallUserProfilePanel(); // the menu button of every script form shows it
    auto *owner = InputAs<TComponent>(machine, 0);
    TCommonCustomForm *form = NewForm(machine, owner);
    // From here on a failure frees the half-built form before the exception travels further, so
    // the script never receives a reference to it.
    try {
        form->SetOnClose(ScriptFormCloseEvent());
        form->SetOnKeyDown(FormKeyDownEvent());
        form->SetClientSize(707, 760);
        form->SetPosition(TFormPosition::ScreenCenter);
        form->BeginUpdate(); // the first show ends it
        form->SetLaysOutLazily(true); // a script adding many aligned controls lays them out once

        EnsureSafeAreaSpacer(form);

        if (dynamic_cast<IVdBasisFormChrome *>(form)) {
            // A form of the basis family built its furniture itself: the script's form only
            // navigates through the history and shows the profile panel.
            WireBasisFormFurniture(form);
        } else {
            BuildPlainFormFurniture(form);
        }
    } catch (...) {
        TObject::Free(form);
        throw;
    }
    GiveObjectToScript(form); // the script made it: the script may free it, whatever its owner
    // Runs only after the setup has succeeded, so the hook is not told of a form that the catch
    // block has freed.
    if (TVandrelRttiBridge::ObjectCreatedHook)
        TVandrelRttiBridge::ObjectCreatedHook(form);
    ReturnObject(machine, form);
}

void TVdFormBridge::WireBasisFormFurniture(TCommonCustomForm *form)
{
    // Only looks pieces up and makes none. One the form lacks stays null, is skipped in the loop
    // and is handed on as null.
    auto *topBar = Named<TRectangle>(form, kTopBar);
    auto *back = Named<TButton>(form, kBackButton);
    auto *menu = Named<TButton>(form, kMenuButton);
    for (auto [button, onClick] : {std::pair{back, BtnGoBackClickEvent()}, std::pair{menu, UserProfileMenuClickEvent()}}) {
        if (!button)
            continue;
        button->SetCursor(crHandPoint);
        // Replaces any click handler the form had put on its own button.
        button->SetOnClick(onClick);
    }
    ApplyFormTopBarChrome(topBar, back, menu, Named<TText>(form, kTitle));
    PinFormChromeToTop(form);
}

void TVdFormBridge::BuildPlainFormFurniture(TCommonCustomForm *form)
{
    // Null when the form already has a component of this name but another type. The bar's buttons
    // and title are then not made, while the list and the waiting indicator still are.
    auto *topBar = FindOrMake<TRectangle>(form, kTopBar, form);
    TButton *back = topBar ? MakeChromeButton(form, kBackButton, topBar, QStringLiteral("Geri"), BtnGoBackClickEvent())
                           : nullptr;
    TText *title = topBar ? FindOrMake<TText>(form, kTitle, topBar) : nullptr;
    if (title) {
        // Lets mouse and touch input pass through the title to what lies beneath it.
        title->SetHitTest(false);
        // A copy of the caption at this moment; later changes reach the title through
        // SetCaptionAndTitle.
        title->SetText(form->GetCaption());
    }
    TButton *menu = topBar ? MakeChromeButton(form, kMenuButton, topBar, QStringLiteral("Menu"), UserProfileMenuClickEvent())
                           : nullptr;
    // The share button and the list view exist from the start so that scripts can find them by
    // name, but stay hidden until something shows them.
    if (auto *share = topBar ? FindOrMake<TButton>(form, kShareButton, topBar) : nullptr)
        share->SetVisible(false);
    if (auto *list = FindOrMake<TListView>(form, kListView, form))
        list->SetVisible(false);

    ApplyFormTopBarChrome(topBar, back, menu, title);
    PinFormChromeToTop(form);

    // Tests the name alone, so a component already using it keeps its type and state. A newly made
    // indicator starts inactive and hidden.
    if (!form->FindComponent(QString::fromUtf16(kWaiting))) {
        auto *waiting = new TUxWaitingIndicator(form);
        waiting->SetName(QString::fromUtf16(kWaiting));
        waiting->SetParent(form);
        waiting->SetAlign(TAlignLayout::Center);
        waiting->SetActive(false);
        waiting->SetVisible(false);
    }
}

bool TVdFormBridge::ReadyScriptFormToShow(TCommonCustomForm *form)
{
    // A closed form is on its way out: showing it again would put a form on screen that is
    // freed under the user.
    if (!LiveForm(form) || form->IsDestroying() || form->IsReleasing())
        return false;
    EndUpdateRecursive(form);
    // Matches the BeginUpdate in FormCreateProc. The recursive call above ends updates on controls
    // only, so the form needs its own.
    form->EndUpdate();
    PinFormChromeToTop(form);
    // Pushed before the caller shows the form, so code that runs during the show already finds it
    // on top, and a form opened from there lands above it.
    PushFormNavHistory(form);
    return true;
}

namespace {

void NotifyScriptFormShown()
{
    if (TVandrelRttiBridge::ScriptFormShownHook)
        TVandrelRttiBridge::ScriptFormShownHook();
}

// The basis form the member is called on, readied to show; nil (and nothing done) for any
// other object or a form on its way out. A plain framework form is shown as "Show" does.
IVdBasisFormChrome *ReadyBasisFormToShow(TdiVirtualMachine *machine)
{
    TCommonCustomForm *form = CurrentForm(machine);
    auto *basis = dynamic_cast<IVdBasisFormChrome *>(form);
    if (!basis) {
        // This shows the form completely, notification included; the null returned next tells the
        // caller to do nothing more. A null form is refused inside.
        TVdFormBridge::ShowScriptForm(form);
        return nullptr;
    }
    return TVdFormBridge::ReadyScriptFormToShow(form) ? basis : nullptr;
}

} // namespace

void TVdFormBridge::ShowScriptForm(TCommonCustomForm *form)
{
    if (!ReadyScriptFormToShow(form))
        return;
    form->Show();
    NotifyScriptFormShown();
}

void TVdFormBridge::BasisFormRunProc(void *, TdiVirtualMachine *machine)
{
    if (IVdBasisFormChrome *basis = ReadyBasisFormToShow(machine)) {
        basis->Run();
        NotifyScriptFormShown();
    }
}

void TVdFormBridge::BasisFormVdShowProc(void *, TdiVirtualMachine *machine)
{
    if (IVdBasisFormChrome *basis = ReadyBasisFormToShow(machine)) {
        basis->vdShow();
        NotifyScriptFormShown();
    }
}

void TVdFormBridge::BasisFormRunModalProc(void *, TdiVirtualMachine *machine)
{
    // The form is on screen as soon as the modal run starts; the call returns once it closed.
    if (IVdBasisFormChrome *basis = ReadyBasisFormToShow(machine)) {
        NotifyScriptFormShown();
        // Last use of the form: closing it asks for it to be freed, so it may be gone once the
        // modal run returns.
        basis->RunModal();
    }
}

void TVdFormBridge::FormShowProc(void *, TdiVirtualMachine *machine)
{
    ShowScriptForm(CurrentForm(machine));
}

void TVdFormBridge::FormVdShowProc(void *data, TdiVirtualMachine *machine)
{
    FormShowProc(data, machine);
}

void TVdFormBridge::FormRunModalProc(void *data, TdiVirtualMachine *machine)
{
    // Kept for older scripts: it shows the form and returns at once, but the form is modal to
    // the forms behind it while it shows.
    if (TCommonCustomForm *form = CurrentForm(machine); LiveForm(form) && !form->IsReleasing())
        SetFormModalWhileShown(form, true);
    // Comes after the modal flag is set, so the form is modal from the moment it appears.
    FormShowProc(data, machine);
}

void TVdFormBridge::FormHideProc(void *, TdiVirtualMachine *machine)
{
    // Hiding is final for a form with the standard close handler: Close leads to
    // ScriptFormCloseProc, which has the form freed, so a script cannot show it again. A form
    // already being released is not closed twice.
    if (TCommonCustomForm *form = CurrentForm(machine); form && !form->IsReleasing())
        form->Close();
}

void TVdFormBridge::FormCloseProc(void *data, TdiVirtualMachine *machine)
{
    FormHideProc(data, machine);
}

void TVdFormBridge::FormVdHideProc(void *data, TdiVirtualMachine *machine)
{
    FormHideProc(data, machine);
}

// ---------------------------------------------------------------------------------------------
// Caption and geometry

namespace {

// The title text is separate from the caption, so both are set. A form without a TText of that
// name just gets the caption.
void SetCaptionAndTitle(TCommonCustomForm *form, const QString &caption)
{
    form->SetCaption(caption);
    if (auto *title = Named<TText>(form, TVdFormBridge::kTitle))
        title->SetText(caption);
}

} // namespace

void TVdFormBridge::FormVdSetCaptionProc(void *, TdiVirtualMachine *machine)
{
    if (TCommonCustomForm *form = CurrentForm(machine))
        SetCaptionAndTitle(form, ArgText(machine, 0));
}

void TVdFormBridge::FormCaptionGetProc(void *, TdiVirtualMachine *machine)
{
    TCommonCustomForm *form = CurrentForm(machine);
    // Without a live form the script still receives a value, here an empty text; the width and
    // height getters return 0 in that case.
    machine->ReturnOutputArg(Variant(form ? form->GetCaption() : QString()));
}

void TVdFormBridge::FormCaptionSetProc(void *data, TdiVirtualMachine *machine)
{
    FormVdSetCaptionProc(data, machine);
}

void TVdFormBridge::FormWidthGetProc(void *, TdiVirtualMachine *machine)
{
    TCommonCustomForm *form = CurrentForm(machine);
    // Scripts measure the client area, without frame and title bar. This is the same measure as
    // the 707 by 760 given to a new form.
    machine->ReturnOutputArg(Variant(form ? form->GetClientWidth() : 0));
}

void TVdFormBridge::FormWidthSetProc(void *, TdiVirtualMachine *machine)
{
    if (TCommonCustomForm *form = CurrentForm(machine))
        form->SetClientWidth(ArgInt(machine, 0));
}

void TVdFormBridge::FormHeightGetProc(void *, TdiVirtualMachine *machine)
{
    TCommonCustomForm *form = CurrentForm(machine);
    machine->ReturnOutputArg(Variant(form ? form->GetClientHeight() : 0));
}

void TVdFormBridge::FormHeightSetProc(void *, TdiVirtualMachine *machine)
{
    if (TCommonCustomForm *form = CurrentForm(machine))
        form->SetClientHeight(ArgInt(machine, 0));
}

void TVdFormBridge::FormVdWidthProc(void *, TdiVirtualMachine *machine)
{
    TCommonCustomForm *form = CurrentForm(machine);
    // The same number as FormWidthGetProc, but returned as a floating-point value.
    machine->ReturnOutputArg(Variant(form ? double(form->GetClientWidth()) : 0.0));
}

void TVdFormBridge::FormVdHeightProc(void *, TdiVirtualMachine *machine)
{
    TCommonCustomForm *form = CurrentForm(machine);
    machine->ReturnOutputArg(Variant(form ? double(form->GetClientHeight()) : 0.0));
}

void TVdFormBridge::FormVdSetWindowStateProc(void *, TdiVirtualMachine *machine)
{
    TCommonCustomForm *form = CurrentForm(machine);
    const int state = ArgInt(machine, 0);
    // The range is checked before the cast, since a cast would let through a number that is no
    // window state. Such a number is ignored and the state stays as it was.
    if (form && state >= int(TWindowState::wsNormal) && state <= int(TWindowState::wsMaximized))
        form->SetWindowState(TWindowState(state));
}

void TVdFormBridge::FormVdSetPositionProc(void *, TdiVirtualMachine *machine)
{
    TCommonCustomForm *form = CurrentForm(machine);
    const int position = ArgInt(machine, 0);
    if (form && position >= int(TFormPosition::Designed) && position <= int(TFormPosition::OwnerFormCenter))
        form->SetPosition(TFormPosition(position));
}

// ---------------------------------------------------------------------------------------------
// Children and components

void TVdFormBridge::FormVdGetChildProc(void *, TdiVirtualMachine *machine)
{
    TCommonCustomForm *form = CurrentForm(machine);
    // Despite the name it returns nothing: it moves the given object under the form. The last test
    // keeps a form from becoming its own parent.
    if (auto *child = InputAs<TFmxObject>(machine, 0); form && child && child != form)
        child->SetParent(form);
}

void TVdFormBridge::FormVdGetChildExProc(void *, TdiVirtualMachine *machine)
{
    // The form only has to be live; it takes no other part, and the new parent may be any object
    // that can hold children.
    if (!CurrentForm(machine))
        return;
    auto *child = InputAs<TFmxObject>(machine, 0);
    auto *parent = InputAs<TFmxObject>(machine, 1);
    if (child && parent && child != parent)
        child->SetParent(parent);
}

void TVdFormBridge::FormFindComponentProc(void *, TdiVirtualMachine *machine)
{
    TCommonCustomForm *form = CurrentForm(machine);
    ReturnObject(machine, form ? form->FindComponent(ArgText(machine, 0)) : nullptr);
}

void TVdFormBridge::FormNamedComponentGetProc(void *, TdiVirtualMachine *machine)
{
    TCommonCustomForm *form = CurrentForm(machine);
    // One getter can serve many script properties, because the name of the property being read is
    // used as the component name.
    ReturnObject(machine, form ? form->FindComponent(machine->CurrentPropertyName()) : nullptr);
}

void TVdFormBridge::FormOrientationSensorGetProc(void *, TdiVirtualMachine *machine)
{
    TCommonCustomForm *form = CurrentForm(machine);
    ReturnObject(machine, form ? form->FindComponent(QStringLiteral("FormOrientationSensor")) : nullptr);
}

void TVdFormBridge::FormPublishedObjectGetProc(void *, TdiVirtualMachine *machine)
{
    TObject *result = nullptr;
    if (TCommonCustomForm *form = CurrentForm(machine)) {
        const QMetaProperty p = FormProperty(form, machine->CurrentPropertyName());
        // The flag ensures the property holds a QObject pointer before it is read as one. The cast
        // then gives null for an object that is not a TObject.
        if (p.isValid() && (p.metaType().flags() & QMetaType::PointerToQObject))
            result = dynamic_cast<TObject *>(p.read(form).value<QObject *>());
    }
    ReturnObject(machine, result);
}

void TVdFormBridge::FormOrientationSensorTypeGetProc(void *, TdiVirtualMachine *machine)
{
    int value = 0;
    if (TCommonCustomForm *form = CurrentForm(machine)) {
        // Looked up at run time because not each form class has this property; a form without it
        // reads as 0.
        const QMetaProperty p = FormProperty(form, QStringLiteral("FormOrientationSensorType"));
        if (p.isValid())
            value = p.read(form).toInt();
    }
    machine->ReturnOutputArg(Variant(value));
}

void TVdFormBridge::FormOrientationSensorTypeSetProc(void *, TdiVirtualMachine *machine)
{
    if (TCommonCustomForm *form = CurrentForm(machine)) {
        const QMetaProperty p = FormProperty(form, QStringLiteral("FormOrientationSensorType"));
        if (p.isValid() && p.isWritable()) {
            QVariant v(ArgInt(machine, 0));
            // The property may have a type other than int, such as an enum, so the number is
            // converted to it first. If that fails, the property keeps its value.
            if (v.convert(p.metaType()))
                p.write(form, v);
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Intersections

void TVdFormBridge::FormVdIsIntersectsWithProc(void *, TdiVirtualMachine *machine)
{
    bool hit = false;
    if (CurrentForm(machine)) {
        auto *a = InputAs<TControl>(machine, 0);
        auto *b = InputAs<TControl>(machine, 1);
        hit = a && b && Intersects(a, b);
    }
    machine->ReturnOutputArg(Variant(hit));
}

void TVdFormBridge::FormVdIsIntersectsAnyProc(void *, TdiVirtualMachine *machine)
{
    bool hit = false;
    // Only the existence of an overlap matters, so the search stops at the first hit.
    if (CurrentForm(machine))
        hit = !IntersectingChildren(InputAs<TControl>(machine, 0), InputAs<TControl>(machine, 1), true).empty();
    machine->ReturnOutputArg(Variant(hit));
}

void TVdFormBridge::FormVdIsIntersectsListProc(void *, TdiVirtualMachine *machine)
{
    // No live form gives nil, whereas a live form without overlaps gives an empty list; a script
    // can tell the two apart.
    if (!CurrentForm(machine)) {
        ReturnObject(machine, nullptr);
        return;
    }
    auto *list = new TStringList;
    // Each item pairs the child's name with a reference to the child itself; the list does not own
    // the controls.
    for (TControl *child : IntersectingChildren(InputAs<TControl>(machine, 0), InputAs<TControl>(machine, 1), false))
        list->AddObject(child->GetName(), child);
    if (TVandrelRttiBridge::ObjectCreatedHook)
        TVandrelRttiBridge::ObjectCreatedHook(list);
    ReturnObject(machine, list);
}

// ---------------------------------------------------------------------------------------------
// Dates

void TVdFormBridge::FormVdSQLDateTimeToDateTimeProc(void *, TdiVirtualMachine *machine)
{
    // Zero would not do as a marker, since in TDateTime counting it is a real day, 30 December
    // 1899. Both empty text and text that cannot be parsed give this value.
    constexpr double kNoDate = -693594; // day 0 of year 1
    if (!CurrentForm(machine)) {
        machine->ReturnOutputArg(Variant(0.0));
        return;
    }
    const QString text = Trim(ArgText(machine, 0));
    if (text.isEmpty()) {
        machine->ReturnOutputArg(Variant(std::int32_t(kNoDate)));
        return;
    }
    // Changes a local copy, so parsing does not follow the user's date order: 2024-03-05 is 5
    // March even where the day is written first. Settings not overridden here still come from the
    // global ones.
    TFormatSettings settings = FormatSettings();
    settings.DateSeparator = QLatin1Char('-');
    settings.ShortDateFormat = QStringLiteral("yyyy-mm-dd");
    settings.TimeSeparator = QLatin1Char(':');
    TDateTime value = 0;
    if (!TryStrToDateTime(text, value, settings))
        value = kNoDate;
    machine->ReturnOutputArg(Variant(double(value)));
}

void TVdFormBridge::FormVdDateTimeToSQLStrProc(void *, TdiVirtualMachine *machine)
{
    if (!CurrentForm(machine)) {
        machine->ReturnOutputArg(Variant(QString()));
        return;
    }
    const TDateTime value = CheckedDateTime(ArgFloat(machine, 0));
    // In these patterns nn means minutes, as mm is normally the month. A value of 1.5 is noon on
    // 31 December 1899.
    machine->ReturnOutputArg(Variant(FormatDateTime(QStringLiteral("YYYY-MM-DD hh:nn:ss"), value)));
}

// ---------------------------------------------------------------------------------------------
// Animation, touch, flags

void TVdFormBridge::FormDoAnimateFloatProc(void *, TdiVirtualMachine *machine)
{
    if (!CurrentForm(machine))
        return;
    auto *target = InputAs<TFmxObject>(machine, 0);
    if (!target)
        return;
    // Arguments 0 to 3 are target, property name, final value and duration in seconds; a duration
    // left out is 0. Type and interpolation codes outside their enum ranges do not stop the
    // animation but fall back to In and Linear.
    const int type = ArgInt(machine, 4);
    const int interpolation = ArgInt(machine, 5);
    TAnimator::AnimateFloat(
        target, ArgText(machine, 1), float(ArgFloat(machine, 2)), float(ArgFloat(machine, 3)),
        type >= int(TAnimationType::In) && type <= int(TAnimationType::InOut) ? TAnimationType(type) : TAnimationType::In,
        interpolation >= int(TInterpolationType::Linear) && interpolation <= int(TInterpolationType::Bounce)
            ? TInterpolationType(interpolation)
            : TInterpolationType::Linear);
}

void TVdFormBridge::FormVdTouchProc(void *, TdiVirtualMachine *machine)
{
    TCommonCustomForm *form = CurrentForm(machine);
    ReturnObject(machine, form ? form->Touch() : nullptr);
}

void TVdFormBridge::FormVdSetTouchIGProc(void *, TdiVirtualMachine *machine)
{
    TCommonCustomForm *form = CurrentForm(machine);
    if (!form)
        return;
    const int gesture = ArgInt(machine, 0);
    // With no second argument that is a control, the gesture goes to the form itself.
    auto *control = InputAs<TControl>(machine, 1);
    (control ? control->Touch() : form->Touch())->AddGesture(gesture);
}

void TVdFormBridge::FormSoundIsActiveGetProc(void *, TdiVirtualMachine *machine)
{
    TCommonCustomForm *form = CurrentForm(machine);
    // The flag is kept in the form's Tag, so code that uses Tag for another purpose changes the
    // answer. Anything but 0 reads as true; the setter writes 1 or 0.
    machine->ReturnOutputArg(Variant(form && form->GetTag() != 0));
}

void TVdFormBridge::FormSoundIsActiveSetProc(void *, TdiVirtualMachine *machine)
{
    if (TCommonCustomForm *form = CurrentForm(machine))
        form->SetTag(machine->InputArgCount() > 0 && machine->GetInputArgAsBoolean(0) ? 1 : 0);
}

void TVdFormBridge::FormKeyboardPanGetProc(void *, TdiVirtualMachine *machine)
{
    TCommonCustomForm *form = CurrentForm(machine);
    // Getter and setter hooks belong together: with just one installed, reading and writing would
    // use different places. Without a getter the value comes from the form's dynamic property,
    // which reads as false until it is set.
    if (form && KeyboardPanGetter)
        machine->ReturnOutputArg(Variant(KeyboardPanGetter(form)));
    else
        machine->ReturnOutputArg(Variant(form && form->property(kKeyboardPanFlag).toBool()));
}

void TVdFormBridge::FormKeyboardPanSetProc(void *, TdiVirtualMachine *machine)
{
    TCommonCustomForm *form = CurrentForm(machine);
    if (!form)
        return;
    // A call without an argument counts as false and so switches the flag off.
    const bool enabled = machine->InputArgCount() > 0 && machine->GetInputArgAsBoolean(0);
    if (KeyboardPanSetter)
        KeyboardPanSetter(form, enabled);
    else
        form->setProperty(kKeyboardPanFlag, enabled);
}

void TVdFormBridge::FormBtnGoBackClickProc(void *, TdiVirtualMachine *machine)
{
    TCommonCustomForm *form = CurrentForm(machine);
    if (!form)
        return;
    // A sender decides by its own owner which form goes back, and that need not be the current
    // one. Without a sender the current form goes back.
    if (auto *sender = InputAs<TComponent>(machine, 0))
        DefaultBtnGoBackClickProc(sender);
    else
        HandleBackNavigation(form);
}

void TVdFormBridge::FormBtnFormMenuClickProc(void *, TdiVirtualMachine *machine)
{
    // FormCreateProc makes the same call; repeating it here covers a form that was not built
    // there.
    InstallUserProfilePanel();
    TCommonCustomForm *form = CurrentForm(machine);
    if (!form)
        return;
    if (auto *sender = InputAs<TComponent>(machine, 0))
        UserProfileMenuClickProc(sender);
    else if (TVandrelRttiBridge::ShowUserProfileHook)
        TVandrelRttiBridge::ShowUserProfileHook(form);
}

// Lets a script call succeed without effect. It reads no arguments and returns no value, so it
// suits members from which no result is expected.
void TVdFormBridge::FormNoOpProc(void *, TdiVirtualMachine *)
{
}

// ---------------------------------------------------------------------------------------------
// Barcode scanning

void TVdFormBridge::FormCallBarcodeReaderProc(void *, TdiVirtualMachine *machine)
{
    TCommonCustomForm *form = CurrentForm(machine);
    // Without an installed scanner the call does nothing. The target may be null here, whereas the
    // variant with a script routine insists on one.
    if (form && BarcodeScanner)
        BarcodeScanner(form, InputAs<TComponent>(machine, 0), QString());
}

void TVdFormBridge::FormCallBarcodeReaderWithScriptProc(void *, TdiVirtualMachine *machine)
{
    TCommonCustomForm *form = CurrentForm(machine);
    if (!form)
        return;
    auto *target = InputAs<TComponent>(machine, 0);
    const QString routine = Trim(ArgText(machine, 1));
    // This and the checks below run before the scanner is looked at, so a mistake in the script
    // shows up even on a host that has no scanner.
    if (!target)
        throw Exception(QStringLiteral("CallBarcodeReaderWithScript: hedef metin bileseni bulunamadi."));
    if (routine.isEmpty())
        throw Exception(QStringLiteral("CallBarcodeReaderWithScript: calistirilacak prosedur adi bos olamaz."));
    auto *unit = dynamic_cast<TdiDirova *>(machine->Script());
    QString name = routine;
    // A name with a dot selects another script unit, split at the last dot: A.B.OnScan means
    // routine OnScan in unit A.B. A name without one is looked up in the calling unit.
    if (const qsizetype dot = routine.lastIndexOf(QLatin1Char('.')); dot >= 0 && unit) {
        name = routine.mid(dot + 1);
        unit = unit->Scripter()->Scripts().FindByUnitName(routine.left(dot));
    }
    // Also catches a unit name that was not found, since unit is null then.
    if (!unit || !unit->ScriptInfo().RoutineByName(name))
        throw Exception(QStringLiteral("CallBarcodeReaderWithScript: '%1' adinda bir prosedur script icinde tanimli "
                                       "degil. Once 'void %2 { ... }' ile tanimlayin.")
                            .arg(routine, name));
    // The scanner receives the name as the script wrote it, unit part included, not the shortened
    // one checked above.
    if (BarcodeScanner)
        BarcodeScanner(form, target, routine);
}

// ---------------------------------------------------------------------------------------------
// Grid bindings

void TVdFormBridge::FormRemoveGridBindingProc(void *, TdiVirtualMachine *machine)
{
    TCommonCustomForm *form = CurrentForm(machine);
    const QString name = Trim(ArgText(machine, 0));
    if (!form || name.isEmpty())
        return;
    // A binding can consist of two components, so both go: for Link1 these are Link1 and BS_Link1.
    // The grid's cells are not cleared.
    TObject::Free(form->FindComponent(name));
    TObject::Free(form->FindComponent(QStringLiteral("BS_") + name));
}

// Copies the data set into the string grid once: a header per field, a row per record.
void TVdFormBridge::FormAddNewGridBindingProc(void *, TdiVirtualMachine *machine)
{
    TCommonCustomForm *form = CurrentForm(machine);
    auto *grid = InputAs<TStringGrid>(machine, 0);
    auto *dataSet = InputAs<TDataSet>(machine, 1);
    if (!form || !grid || !dataSet)
        return;
    QString name = Trim(ArgText(machine, 2));
    // A grid called Grid1 without a given name leads to Grid1BindingLink.
    if (name.isEmpty())
        name = grid->GetName() + QStringLiteral("BindingLink");
    // Removes an older binding of this name before the grid is filled. Nothing new is created
    // under the name, because the data is copied once rather than linked.
    TObject::Free(form->FindComponent(name));
    TObject::Free(form->FindComponent(QStringLiteral("BS_") + name));
    const int fieldCount = dataSet->FieldCount();
    if (fieldCount == 0)
        return;

    grid->BeginUpdate();
    const bool readOnly = grid->GetReadOnly();
    grid->SetReadOnly(false);
    // Keeps controls linked to the data set from following each step of the walk through the
    // records.
    dataSet->DisableControls();
    // Undoes the three preparations when the method ends, also when an exception leaves the copy
    // loop. The grid's update ends last, after the read-only state is back in place.
    struct TRestore {
        TStringGrid *grid;
        TDataSet *dataSet;
        bool readOnly;
        ~TRestore()
        {
            dataSet->EnableControls();
            grid->SetReadOnly(readOnly);
            grid->EndUpdate();
        }
    } restore{grid, dataSet, readOnly};

    // Setting the parent puts the new column into the grid and raises ColumnCount, which is what
    // ends this loop. Columns are only added: a grid that has more than there are fields keeps the
    // rest.
    while (grid->ColumnCount() < fieldCount) {
        auto *column = new TStringColumn(grid);
        column->SetParent(grid);
    }
    for (int i = 0; i < fieldCount; ++i)
        grid->Columns(i)->SetHeader(dataSet->Fields(i)->DisplayLabel());
    // The rows must exist before cells are written. Three fields and ten records fill columns 0 to
    // 2 and rows 0 to 9.
    grid->SetRowCount(dataSet->RecordCount());
    int row = 0;
    // Moves the data set's own cursor, which stands at the end of the data once the copy is done.
    for (dataSet->First(); !dataSet->Eof(); dataSet->Next(), ++row)
        for (int i = 0; i < fieldCount; ++i)
            grid->SetCells(i, row, dataSet->Fields(i)->AsString());
}
