/*
 * Lets scripts create user-interface components and work with them through procedures that take a
 * virtual machine and use it for arguments, current object and result. Supply registers these
 * procedures by name with TVdScriptClassSupply. A creation procedure makes the object, names and
 * configures it where that applies, parents it if it is visual, and hands it back through
 * AnnounceAndReturn, mostly by way of the MakeInline or MakeWithTail templates. A member procedure
 * casts the machine's current object to the class it expects and forwards the call. No state is
 * kept here between calls.
 */
#include "Vd.NativeFactories.h"

#include "Vd.FactorySteps.h"
#include "Vd.NativeComponents.h"
#include "Vd.ScriptArgs.h"
#include "Vd.ScriptClassSupply.h"
#include "Vd.ScriptStringList.h"
#include "Vd.VandrelRttiBridge.h"

#include "System.SysUtils.h"
#include "diConvert.h"
#include "diVirtualMachine.h"

namespace {

using VdFactorySteps::AnnounceAndReturn;
using VdFactorySteps::OwnerOf;
using VdFactorySteps::ParentArg;

using B = TVandrelRttiBridge;

// Raised when a script passes an object of the wrong class. A nil argument is not an error of this
// kind, so callers must separate the two cases before calling. Being noreturn, it needs no return
// statement after it.
[[noreturn]] void InvalidCast()
{
    throw EInvalidCast(QStringLiteral("Invalid class typecast"));
}

// The defaults of the table, applied after the kind's text.
struct TSize {
    float Width = 0;  // 0: the class's own
    // Follows the same rule as Width: 0 keeps the height the class starts with.
    float Height = 0;
    TAlignLayout Align = TAlignLayout::None;
    // Needed beside Align because None is itself an alignment that could be asked for. A short
    // initialiser such as {0, 30} leaves this false, so the height becomes 30 and the control
    // keeps its own alignment.
    bool SetAlign = false;
};
// With this value ApplySize changes nothing, so it suits objects that are not controls and
// controls that keep their own dimensions.
constexpr TSize kNone{};
constexpr TSize H30Top{0, 30, TAlignLayout::Top, true};
constexpr TSize H30Center{0, 30, TAlignLayout::Center, true};
constexpr TSize Center{0, 0, TAlignLayout::Center, true};

// Applies only the parts of the size that are set. For {50, 30, Center, true} that means width 50,
// height 30 and centring; for H30Top the width is left alone.
void ApplySize(TComponent *object, const TSize &size)
{
    // The runtime cast lets the templates pass in components of either sort: one that is not a
    // TControl, such as a timer, is passed over without error.
    auto *control = dynamic_cast<TControl *>(object);
    if (!control)
        return;
    // Zero, and equally a negative value, means no change, so a control cannot be given a width of
    // 0 through this table.
    if (size.Width > 0)
        control->SetWidth(size.Width);
    if (size.Height > 0)
        control->SetHeight(size.Height);
    // Alignment comes after the dimensions and before the callers set the parent, so the control
    // already has its size and alignment when it joins the parent.
    if (size.SetAlign)
        control->SetAlign(size.Align);
}

// The steps done inline: create, name right away, the kind's set-up, the parent (assigned even
// when nil), announce, return. beginUpdate starts an update on the new control before naming.
template <typename T, typename Setup>
T *MakeInline(TdiVirtualMachine *m, const TSize &size, Setup setup, bool beginUpdate = false)
{
    // Owner and parent play separate roles: the owner goes to the constructor, the parent decides
    // where the object appears. ParentArg takes the parent from argument 0.
    TComponent *owner = OwnerOf(m);
    TComponent *parent = ParentArg(m);
    auto *object = new T(owner);
    // This is a plain if, so the class must have BeginUpdate for the template to compile, even for
    // callers that leave the flag false.
    if (beginUpdate)
        object->BeginUpdate();
    // Argument 1 is the component name. It is set before the kind's set-up runs, the reverse of
    // the order in MakeWithTail; merging the two templates would change what a control sees first.
    B::SetComponentName(object, VdArgs::Str(m, 1));
    setup(object);
    ApplySize(object, size);
    // A parent that is not a TFmxObject casts to null and is treated like nil, so the object ends
    // up unparented rather than raising an error.
    object->SetParent(dynamic_cast<TFmxObject *>(parent));
    // Kept last so that the object is named, sized and parented by the time it is announced and
    // reaches the script.
    AnnounceAndReturn(m, object);
    return object;
}

// The form for kinds without set-up. In a call such as (m, H30Top, true) the bool would also match
// the Setup parameter of the other overload, but this one is more specialised and is chosen.
// Changing the third parameter's type could send such calls to the wrong template.
template <typename T>
T *MakeInline(TdiVirtualMachine *m, const TSize &size, bool beginUpdate = false)
{
    // The empty lambda makes this call resolve to the four-parameter overload, so it does not
    // recurse.
    return MakeInline<T>(m, size, [](T *) {}, beginUpdate);
}

// The shared tail: name, the parent only when there is one and the object can take it,
// announce, return.
void SharedTail(TdiVirtualMachine *m, TComponent *object, TComponent *parent, const QString &name)
{
    // In this path the name arrives after set-up and sizing, since MakeWithTail has done both
    // before calling.
    B::SetComponentName(object, name);
    // The object is tested at run time, not through its static type, so this tail also accepts
    // plain components that have no SetParent at all.
    auto *child = dynamic_cast<TFmxObject *>(object);
    if (child && parent)
        if (auto *fmxParent = dynamic_cast<TFmxObject *>(parent))
            child->SetParent(fmxParent);
    AnnounceAndReturn(m, object);
}

// The procedures of the shared tail: create, set up, then the tail. withParent false: argument 0
// is not read and the object stays unparented.
template <typename T, typename Setup>
void MakeWithTail(TdiVirtualMachine *m, const TSize &size, Setup setup, bool withParent = true)
{
    // The set-up runs directly after construction, while the object has neither name nor parent.
    // Sizing follows, so a size in the table wins over one the set-up may have caused.
    TComponent *owner = OwnerOf(m);
    // Passing false makes the parent null, which SharedTail takes as a reason to skip the parent
    // step.
    TComponent *parent = withParent ? ParentArg(m) : nullptr;
    auto *object = new T(owner);
    setup(object);
    ApplySize(object, size);
    SharedTail(m, object, parent, VdArgs::Str(m, 1));
}

// The object a member procedure was called on, or null when there is none or it is of another
// class. Callers must test the result; they then either do nothing or return a neutral value.
template <typename T>
T *Self(TdiVirtualMachine *m)
{
    return dynamic_cast<T *>(m->CurrentObject());
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Creation procedures, in the order of their registration

void TVdNativeFactory::AddNewLayoutProc(void *, TdiVirtualMachine *m)
{
    // The true here is beginUpdate, not a set-up step.
    MakeInline<TVdLayout>(m, H30Top, true);
}

void TVdNativeFactory::AddNewMediaPlayerProc(void *, TdiVirtualMachine *m)
{
    // Not a control: no parent, argument 0 is not read.
    auto *player = new TVdMediaPlayer(OwnerOf(m));
    // Done by hand because MakeInline calls SetParent on the class itself. The argument positions
    // stay the same as for visual kinds: the name is argument 1 although argument 0 goes unused.
    B::SetComponentName(player, VdArgs::Str(m, 1));
    AnnounceAndReturn(m, player);
}

void TVdNativeFactory::AddNewBitmapListAnimationProc(void *, TdiVirtualMachine *m)
{
    // The property path is fixed here, before the parent is assigned, so the animation already
    // knows its target property when it is attached.
    MakeInline<TVdBitMapListAnimation>(m, kNone, [](TVdBitMapListAnimation *a) {
        a->SetPropertyName(QStringLiteral("Fill.Bitmap.Bitmap"));
    });
}

void TVdNativeFactory::AddNewMenuFrameProc(void *, TdiVirtualMachine *m)
{
    MakeInline<TVdMenuFrame>(m, {400, 400, TAlignLayout::Center, true}, true);
}

void TVdNativeFactory::NewStringListProc(void *, TdiVirtualMachine *m)
{
    // The list is constructed without an owner and no script argument is read here, so it gets
    // neither a name nor a parent.
    AnnounceAndReturn(m, new TVdStringList);
}

void TVdNativeFactory::NewCanvasProc(void *, TdiVirtualMachine *m)
{
    // Made empty, without owner or name. A script gives it a control to work on through
    // CanvasAssignControlProc.
    AnnounceAndReturn(m, new TvdCanvas);
}

void TVdNativeFactory::AddNewRadioGroupProc(void *, TdiVirtualMachine *m)
{
    MakeInline<TVdRadioGroup>(m, kNone); // the caption argument is not read
}

void TVdNativeFactory::AddNewHTMLTextProc(void *, TdiVirtualMachine *m)
{
    // Argument 2 carries the text. The lambda captures the machine pointer, which is fine because
    // MakeInline runs it before returning and does not store it.
    MakeInline<TVdHTMLText>(m, Center, [m](TVdHTMLText *t) { t->SetText(VdArgs::Str(m, 2)); });
}

void TVdNativeFactory::AddNewSyntaxMemoProc(void *, TdiVirtualMachine *m)
{
    MakeInline<TVdSyntaxMemo>(m, Center);
}

void TVdNativeFactory::AddNewQRCodeGeneratorProc(void *, TdiVirtualMachine *m)
{
    // Only the height is forced, to 30; with two values given, the width and the alignment remain
    // the class's own.
    MakeInline<TVdQRCodeGenerator>(m, {0, 30}, [m](TVdQRCodeGenerator *q) { q->SetText(VdArgs::Str(m, 2)); });
}

void TVdNativeFactory::AddNewChartProc(void *, TdiVirtualMachine *m)
{
    MakeInline<TVdChart>(m, {300, 300, TAlignLayout::Center, true}); // the title is not read
}

void TVdNativeFactory::AddNewGIFImageProc(void *, TdiVirtualMachine *m)
{
    MakeInline<TvdGIFImage>(m, Center);
}

void TVdNativeFactory::NewControlProc(void *, TdiVirtualMachine *m)
{
    auto *control = new TvdControl(OwnerOf(m));
    // The name is argument 0 here, not 1, because this procedure takes no parent argument.
    B::SetComponentName(control, VdArgs::Str(m, 0));
    AnnounceAndReturn(m, control);
}

void TVdNativeFactory::AddNewAnimatedImageProc(void *, TdiVirtualMachine *m)
{
    MakeInline<TVdAnimatedImage>(m, Center);
}

void TVdNativeFactory::AddNewComboBoxProc(void *, TdiVirtualMachine *m)
{
    MakeInline<TvdComboBox>(m, {0, 30});
}

void TVdNativeFactory::AddNewSwitchProc(void *, TdiVirtualMachine *m)
{
    // One of the few kinds with a fixed width: 50 wide and 30 high, centred.
    MakeInline<TvdSwitch>(m, {50, 30, TAlignLayout::Center, true});
}

void TVdNativeFactory::AddNewCheckBoxProc(void *, TdiVirtualMachine *m)
{
    MakeInline<TVdCheckBox>(m, {0, 30}, [m](TVdCheckBox *c) { c->SetText(VdArgs::Str(m, 2)); });
}

void TVdNativeFactory::AddNewRadioButtonProc(void *, TdiVirtualMachine *m)
{
    MakeInline<TVdRadioButton>(m, H30Center, [m](TVdRadioButton *r) { r->SetText(VdArgs::Str(m, 2)); });
}

void TVdNativeFactory::AddNewExpanderProc(void *, TdiVirtualMachine *m)
{
    // The caption is set but no size, so the expander keeps the dimensions and alignment it was
    // constructed with.
    MakeInline<TVdExpander>(m, kNone, [m](TVdExpander *e) { e->SetText(VdArgs::Str(m, 2)); });
}

void TVdNativeFactory::AddNewNumberBoxProc(void *, TdiVirtualMachine *m)
{
    MakeInline<TVdNumberBox>(m, Center);
}

void TVdNativeFactory::AddNewSearchBoxProc(void *, TdiVirtualMachine *m)
{
    // The search box adds nothing to the framework's, so the framework's is made.
    MakeInline<TSearchBox>(m, {0, 40, TAlignLayout::Center, true},
                           [m](TSearchBox *s) { s->SetTextPrompt(VdArgs::Str(m, 2)); });
}

void TVdNativeFactory::AddNewRectangleProc(void *, TdiVirtualMachine *m)
{
    MakeInline<TvdRectangle>(m, H30Center);
}

void TVdNativeFactory::AddNewCircleProc(void *, TdiVirtualMachine *m)
{
    // Goes through the shared tail, so a missing or unsuitable parent means SetParent is not
    // called, whereas MakeInline would call it with null.
    MakeWithTail<TVdCircle>(m, H30Center, [](TVdCircle *) {});
}

void TVdNativeFactory::AddNewImageProc(void *, TdiVirtualMachine *m)
{
    MakeWithTail<TVdImage>(m, H30Center, [](TVdImage *) {});
}

void TVdNativeFactory::AddNewDateEditProc(void *, TdiVirtualMachine *m)
{
    MakeWithTail<TVdDateEdit>(m, Center, [](TVdDateEdit *) {});
}

void TVdNativeFactory::AddNewMemoProc(void *, TdiVirtualMachine *m)
{
    // The text from argument 2 is set before the memo has its name, height or parent.
    MakeWithTail<TVdMemo>(m, {0, 30}, [m](TVdMemo *memo) { memo->SetText(VdArgs::Str(m, 2)); });
}

void TVdNativeFactory::AddNewTimerProc(void *, TdiVirtualMachine *m)
{
    // Argument 2 is the interval, read as an integer. The final false skips the parent, yet the
    // script still passes the name as argument 1.
    MakeWithTail<TVdTimer>(m, kNone, [m](TVdTimer *t) { t->SetInterval(VdArgs::Int(m, 2)); }, false);
}

void TVdNativeFactory::AddNewMotionSensorProc(void *, TdiVirtualMachine *m)
{
    MakeWithTail<TVdMotionSensor>(m, kNone, [](TVdMotionSensor *) {}, false);
}

void TVdNativeFactory::AddNewScaledLayoutProc(void *, TdiVirtualMachine *m)
{
    MakeWithTail<TVdScaledLayout>(m, H30Top, [](TVdScaledLayout *) {});
}

void TVdNativeFactory::AddNewFramedScrollBoxProc(void *, TdiVirtualMachine *m)
{
    MakeWithTail<TVdFramedScrollBox>(m, H30Top, [](TVdFramedScrollBox *) {});
}

void TVdNativeFactory::AddNewNativeLabelProc(void *, TdiVirtualMachine *m)
{
    MakeInline<TvdLabel>(m, Center, [m](TvdLabel *l) { l->SetText(VdArgs::Str(m, 2)); });
}

void TVdNativeFactory::AddNewNativeEditProc(void *, TdiVirtualMachine *m)
{
    // Argument 2 becomes the prompt, not the content, so a new edit's text is not set here. The
    // label above uses the same argument as its text.
    MakeInline<TvdEdit>(m, Center, [m](TvdEdit *e) { e->SetTextPrompt(VdArgs::Str(m, 2)); });
}

void TVdNativeFactory::AddNewNativePanelProc(void *, TdiVirtualMachine *m)
{
    MakeInline<TVdPanel>(m, H30Top);
}

void TVdNativeFactory::AddNewNativeButtonProc(void *, TdiVirtualMachine *m)
{
    TComponent *owner = OwnerOf(m);
    TComponent *parent = ParentArg(m);
    // Name and caption are read up front because both the reuse path and the creation path need
    // them.
    const QString name = VdArgs::Str(m, 1);
    const QString caption = VdArgs::Str(m, 2);
    // A button the form already owns under that name is reused: new caption, the parent when one
    // is given, its size and alignment kept, not announced again.
    if (auto *found = dynamic_cast<TButton *>(owner ? owner->FindComponent(name) : nullptr)) {
        found->SetText(caption);
        // A nil or unsuitable parent leaves a reused button where it is. The creation path below
        // differs: there the cast result is assigned even when null.
        if (auto *fmxParent = dynamic_cast<TFmxObject *>(parent))
            found->SetParent(fmxParent);
        // Returned directly instead of through AnnounceAndReturn, which is what keeps a reused
        // button from being announced a second time.
        m->ReturnOutputArg(ObjectToVariant(found));
        return;
    }
    // Reached when there is no owner, when no component has that name, or when the one that has it
    // is not a TButton.
    auto *button = new TvdButton(owner);
    B::SetComponentName(button, name);
    button->SetText(caption);
    ApplySize(button, H30Center);
    button->SetParent(dynamic_cast<TFmxObject *>(parent));
    AnnounceAndReturn(m, button);
}

void TVdNativeFactory::AddNewNativeListViewProc(void *, TdiVirtualMachine *m)
{
    // Written out because of the SendToBack step, which has no place in the templates. No size or
    // alignment is applied, so the list view keeps its own.
    TComponent *owner = OwnerOf(m);
    TComponent *parent = ParentArg(m);
    auto *list = new TvdListView(owner);
    B::SetComponentName(list, VdArgs::Str(m, 1));
    list->SetParent(dynamic_cast<TFmxObject *>(parent));
    // Must follow SetParent, since the stacking order is relative to the parent's other children.
    list->SendToBack();
    AnnounceAndReturn(m, list);
}

void TVdNativeFactory::AddNewStringGridProc(void *, TdiVirtualMachine *m)
{
    MakeInline<TvdStringGrid>(m, {200, 300, TAlignLayout::Center, true});
}

void TVdNativeFactory::AddNewGridLayoutProc(void *, TdiVirtualMachine *m)
{
    MakeInline<TVDGridLayout>(m, H30Top);
}

void TVdNativeFactory::AddNewFlowLayoutProc(void *, TdiVirtualMachine *m)
{
    MakeInline<TVdFlowLayout>(m, H30Top);
}

void TVdNativeFactory::AddNewHorzScrollBoxProc(void *, TdiVirtualMachine *m)
{
    MakeInline<TVdHorzScrollBox>(m, Center, true);
}

void TVdNativeFactory::AddNewPageControlProc(void *, TdiVirtualMachine *m)
{
    TComponent *owner = OwnerOf(m);
    TComponent *parent = ParentArg(m);
    auto *pages = new TVdPageControl(owner);
    B::SetComponentName(pages, VdArgs::Str(m, 1));
    // Only the alignment is set; the height stays the class's own.
    pages->SetAlign(TAlignLayout::Top);
    pages->SetParent(dynamic_cast<TFmxObject *>(parent));
    pages->AddContainer(); // one page to start with; its container is not returned
    AnnounceAndReturn(m, pages);
}

void TVdNativeFactory::AddNewPageControlContainerProc(void *, TdiVirtualMachine *m)
{
    TObject *object = VdArgs::Obj(m, 0);
    auto *pages = dynamic_cast<TVdPageControl *>(object);
    // An object of another class raises an error, while nil passes this test and is answered with
    // nil below.
    if (object && !pages)
        InvalidCast();
    if (!pages) {
        m->ReturnOutputArg(ObjectToVariant(nullptr));
        return;
    }
    // The new container is what the script receives, but the caption belongs to the matching page,
    // which has to be looked up separately.
    TVdPageControlContainer *container = pages->AddContainer();
    B::SetComponentName(container, VdArgs::Str(m, 1));
    // Relies on AddContainer appending its page at the end. On a page control fresh from
    // AddNewPageControlProc, which already has one page, the count is now 2 and the new page is at
    // index 1. If the lookup gives null, the caption is skipped and the container is still
    // returned.
    if (TUxPageControlPage *page = pages->Pages()->At(pages->Pages()->Count() - 1))
        page->SetText(VdArgs::Str(m, 2));
    AnnounceAndReturn(m, container);
}

// ---------------------------------------------------------------------------------------------
// Member procedures

void TVdNativeFactory::ComboBoxAddItemProc(void *, TdiVirtualMachine *m)
{
    // The value is read only when the script passed it. The answer is the new item's index.
    if (auto *combo = Self<TvdComboBox>(m))
        m->ReturnOutputArg(Variant(combo->AddItem(VdArgs::Str(m, 0), m->InputArgCount() >= 2 ? VdArgs::Str(m, 1) : QString())));
}

void TVdNativeFactory::ComboBoxGetItemIndexProc(void *, TdiVirtualMachine *m)
{
    // Also the getter of Items[i], whose index comes as the first array index.
    const auto *combo = Self<TvdComboBox>(m);
    // An explicit argument wins over the array index. The index is read even when the current
    // object is not a combo box, in which case the answer is an empty string.
    const int index = m->InputArgCount() > 0 ? VdArgs::Int(m, 0) : m->GetArrayIndexAsInteger(0);
    m->ReturnOutputArg(Variant(combo ? combo->GetItemIndex(index) : QString()));
}

void TVdNativeFactory::ComboBoxGetValueIndexProc(void *, TdiVirtualMachine *m)
{
    // Unlike the procedure above, this one takes its index only from argument 0 and does not serve
    // an indexed property.
    const auto *combo = Self<TvdComboBox>(m);
    m->ReturnOutputArg(Variant(combo ? combo->GetValueIndex(VdArgs::Int(m, 0)) : QString()));
}

void TVdNativeFactory::MediaPlayerPlayProc(void *, TdiVirtualMachine *m)
{
    // On a current object of another class, or none, the call does nothing and raises no error;
    // the other member procedures that only perform an action behave alike.
    if (auto *player = Self<TVdMediaPlayer>(m))
        player->Play();
}

void TVdNativeFactory::MediaPlayerStopProc(void *, TdiVirtualMachine *m)
{
    if (auto *player = Self<TVdMediaPlayer>(m))
        player->Stop();
}

void TVdNativeFactory::MediaPlayerClearProc(void *, TdiVirtualMachine *m)
{
    if (auto *player = Self<TVdMediaPlayer>(m))
        player->Clear();
}

void TVdNativeFactory::RadioGroupAddItemProc(void *, TdiVirtualMachine *m)
{
    // The script gets whatever AddItem returns. If the current object is not a radio group, no
    // output value is set at all.
    if (auto *group = Self<TVdRadioGroup>(m))
        m->ReturnOutputArg(Variant(group->AddItem(VdArgs::Str(m, 0))));
}

void TVdNativeFactory::ChartInitSampleProc(void *, TdiVirtualMachine *m)
{
    if (auto *chart = Self<TVdChart>(m))
        chart->InitSample();
}

void TVdNativeFactory::GIFImageLoadFromFileProc(void *, TdiVirtualMachine *m)
{
    if (auto *image = Self<TvdGIFImage>(m))
        image->LoadFromFile(VdArgs::Str(m, 0));
}

void TVdNativeFactory::GIFImagePlayProc(void *, TdiVirtualMachine *m)
{
    if (auto *image = Self<TvdGIFImage>(m))
        image->Play();
}

void TVdNativeFactory::GIFImageStopProc(void *, TdiVirtualMachine *m)
{
    if (auto *image = Self<TvdGIFImage>(m))
        image->Stop();
}

void TVdNativeFactory::CanvasAssignControlProc(void *, TdiVirtualMachine *m)
{
    // nil or anything but a framework control leaves the canvas as it was.
    if (auto *canvas = Self<TvdCanvas>(m))
        if (auto *control = dynamic_cast<TControl *>(VdArgs::Obj(m, 0)))
            canvas->AssignControl(control);
}

void TVdNativeFactory::CanvasBeginSceneProc(void *, TdiVirtualMachine *m)
{
    // Acts on the control assigned earlier through CanvasAssignControlProc, so a script assigns
    // first, then brackets its drawing between this call and CanvasEndSceneProc.
    if (auto *canvas = Self<TvdCanvas>(m))
        canvas->BeginScene();
}

void TVdNativeFactory::CanvasEndSceneProc(void *, TdiVirtualMachine *m)
{
    if (auto *canvas = Self<TvdCanvas>(m))
        canvas->EndScene();
}

void TVdNativeFactory::ControlComponentNameProc(void *, TdiVirtualMachine *m)
{
    const auto *control = Self<TvdControl>(m);
    // Output is set in both cases, so a script reading the name of a wrong object gets an empty
    // string instead of no value.
    m->ReturnOutputArg(Variant(control ? control->ComponentName() : QString()));
}

void TVdNativeFactory::ControlSetNameProc(void *, TdiVirtualMachine *m)
{
    if (auto *control = Self<TvdControl>(m))
        control->SetName(VdArgs::Str(m, 0));
}

void TVdNativeFactory::ControlGetClassNameProc(void *, TdiVirtualMachine *m)
{
    const auto *control = Self<TvdControl>(m);
    m->ReturnOutputArg(Variant(control ? control->GetClassName() : QString()));
}

void TVdNativeFactory::AnimatedImageLoadFromFileProc(void *, TdiVirtualMachine *m)
{
    if (auto *image = Self<TVdAnimatedImage>(m))
        image->LoadFromFile(VdArgs::Str(m, 0));
}

void TVdNativeFactory::GridLayoutItemHeightGetProc(void *, TdiVirtualMachine *m)
{
    const auto *grid = Self<TVDGridLayout>(m);
    // Widened to double for the Variant. Without a grid layout the fallback is the integer 0, so
    // the variant's type differs between the two cases.
    m->ReturnOutputArg(grid ? Variant(double(grid->GetItemHeight())) : Variant(0));
}

void TVdNativeFactory::GridLayoutItemHeightSetProc(void *, TdiVirtualMachine *m)
{
    // The script's number is narrowed to float, so a value such as 0.1 arrives as roughly
    // 0.1000000015 and may not compare equal when read back.
    if (auto *grid = Self<TVDGridLayout>(m))
        grid->SetItemHeight(float(m->GetInputArgAsHostFloat(0)));
}

void TVdNativeFactory::GridLayoutItemWidthGetProc(void *, TdiVirtualMachine *m)
{
    const auto *grid = Self<TVDGridLayout>(m);
    m->ReturnOutputArg(grid ? Variant(double(grid->GetItemWidth())) : Variant(0));
}

void TVdNativeFactory::GridLayoutItemWidthSetProc(void *, TdiVirtualMachine *m)
{
    if (auto *grid = Self<TVDGridLayout>(m))
        grid->SetItemWidth(float(m->GetInputArgAsHostFloat(0)));
}

void TVdNativeFactory::ControlClickProc(void *, TdiVirtualMachine *m)
{
    // Casts to the framework's TControl rather than TvdControl, so it works for a far wider range
    // of objects than the three Control procedures above.
    if (auto *control = Self<TControl>(m))
        control->Click();
}

// ---------------------------------------------------------------------------------------------
// Supply

void TVdNativeFactory::Supply()
{
    using F = TVdNativeFactory;
    // Pairs each script-side name with its function. The names are plain strings, so renaming a
    // method here does not rename what is registered, and a mismatched pair would still compile.
    const struct {
        const char16_t *Name;
        TGenericProcCode Code;
    } procs[] = {
        {u"AddNewLayoutProc", &F::AddNewLayoutProc},
        {u"AddNewMediaPlayerProc", &F::AddNewMediaPlayerProc},
        {u"AddNewBitmapListAnimationProc", &F::AddNewBitmapListAnimationProc},
        {u"AddNewMenuFrameProc", &F::AddNewMenuFrameProc},
        {u"NewStringListProc", &F::NewStringListProc},
        {u"NewCanvasProc", &F::NewCanvasProc},
        {u"AddNewRadioGroupProc", &F::AddNewRadioGroupProc},
        {u"AddNewHTMLTextProc", &F::AddNewHTMLTextProc},
        {u"AddNewSyntaxMemoProc", &F::AddNewSyntaxMemoProc},
        {u"AddNewQRCodeGeneratorProc", &F::AddNewQRCodeGeneratorProc},
        {u"AddNewChartProc", &F::AddNewChartProc},
        {u"AddNewGIFImageProc", &F::AddNewGIFImageProc},
        {u"NewControlProc", &F::NewControlProc},
        {u"AddNewAnimatedImageProc", &F::AddNewAnimatedImageProc},
        {u"AddNewComboBoxProc", &F::AddNewComboBoxProc},
        {u"AddNewSwitchProc", &F::AddNewSwitchProc},
        {u"AddNewCheckBoxProc", &F::AddNewCheckBoxProc},
        {u"AddNewRadioButtonProc", &F::AddNewRadioButtonProc},
        {u"AddNewExpanderProc", &F::AddNewExpanderProc},
        {u"AddNewNumberBoxProc", &F::AddNewNumberBoxProc},
        {u"AddNewSearchBoxProc", &F::AddNewSearchBoxProc},
        {u"AddNewRectangleProc", &F::AddNewRectangleProc},
        {u"AddNewCircleProc", &F::AddNewCircleProc},
        {u"AddNewImageProc", &F::AddNewImageProc},
        {u"AddNewDateEditProc", &F::AddNewDateEditProc},
        {u"AddNewMemoProc", &F::AddNewMemoProc},
        {u"AddNewTimerProc", &F::AddNewTimerProc},
        {u"AddNewMotionSensorProc", &F::AddNewMotionSensorProc},
        {u"AddNewScaledLayoutProc", &F::AddNewScaledLayoutProc},
        {u"AddNewFramedScrollBoxProc", &F::AddNewFramedScrollBoxProc},
        {u"AddNewNativeLabelProc", &F::AddNewNativeLabelProc},
        {u"AddNewNativeEditProc", &F::AddNewNativeEditProc},
        {u"AddNewNativePanelProc", &F::AddNewNativePanelProc},
        {u"AddNewNativeButtonProc", &F::AddNewNativeButtonProc},
        {u"AddNewNativeListViewProc", &F::AddNewNativeListViewProc},
        {u"AddNewStringGridProc", &F::AddNewStringGridProc},
        {u"AddNewGridLayoutProc", &F::AddNewGridLayoutProc},
        {u"AddNewFlowLayoutProc", &F::AddNewFlowLayoutProc},
        {u"AddNewHorzScrollBoxProc", &F::AddNewHorzScrollBoxProc},
        {u"AddNewPageControlProc", &F::AddNewPageControlProc},
        {u"AddNewPageControlContainerProc", &F::AddNewPageControlContainerProc},
        {u"ComboBoxAddItemProc", &F::ComboBoxAddItemProc},
        {u"ComboBoxGetItemIndexProc", &F::ComboBoxGetItemIndexProc},
        {u"ComboBoxGetValueIndexProc", &F::ComboBoxGetValueIndexProc},
        {u"MediaPlayerPlayProc", &F::MediaPlayerPlayProc},
        {u"MediaPlayerStopProc", &F::MediaPlayerStopProc},
        {u"MediaPlayerClearProc", &F::MediaPlayerClearProc},
        {u"RadioGroupAddItemProc", &F::RadioGroupAddItemProc},
        {u"ChartInitSampleProc", &F::ChartInitSampleProc},
        {u"GIFImageLoadFromFileProc", &F::GIFImageLoadFromFileProc},
        {u"GIFImagePlayProc", &F::GIFImagePlayProc},
        {u"GIFImageStopProc", &F::GIFImageStopProc},
        {u"CanvasAssignControlProc", &F::CanvasAssignControlProc},
        {u"CanvasBeginSceneProc", &F::CanvasBeginSceneProc},
        {u"CanvasEndSceneProc", &F::CanvasEndSceneProc},
        {u"ControlComponentNameProc", &F::ControlComponentNameProc},
        {u"ControlSetNameProc", &F::ControlSetNameProc},
        {u"ControlGetClassNameProc", &F::ControlGetClassNameProc},
        {u"AnimatedImageLoadFromFileProc", &F::AnimatedImageLoadFromFileProc},
        {u"GridLayoutItemHeightGetProc", &F::GridLayoutItemHeightGetProc},
        {u"GridLayoutItemHeightSetProc", &F::GridLayoutItemHeightSetProc},
        {u"GridLayoutItemWidthGetProc", &F::GridLayoutItemWidthGetProc},
        {u"GridLayoutItemWidthSetProc", &F::GridLayoutItemWidthSetProc},
        {u"ControlClickProc", &F::ControlClickProc},
    };
    // Adding or dropping a row without adjusting the number stops the build. It checks the count
    // only, not whether a name and its function belong together.
    static_assert(std::size(procs) == 64);
    // The class name is prefixed to each entry, so the first row is registered as
    // "TVdNativeFactory.AddNewLayoutProc".
    for (const auto &p : procs)
        TVdScriptClassSupply::AddProc(QStringLiteral("TVdNativeFactory.") + QString::fromUtf16(p.Name), p.Code);
}
