/*
 * Builds the pro controls a script asks for and implements script members for the edit, the combo
 * box and the radio group. Each procedure that makes a control passes a setup lambda to
 * MakeInline, which runs it between naming and parenting, so the lambda holds just what differs
 * for that kind. Supply puts classes and procedures into the script class supply under text names
 * and fills the list behind ScriptClasses. RegisterTo reads that list to define the classes in a
 * scripter, so a class has to be added before RegisterTo runs.
 */
#include "Vd.ProFactories.h"

#include "Vd.ProComponents.h"
#include "Vd.ScriptClassSupply.h"
#include "Vd.SystemGlobals.h"

#include "diScripter.h"

#include <climits>
#include <utility>
#include <vector>

using namespace VdProFactorySteps;

namespace {

// A height of 0 or less means "keep the control's own height"; the alignment is set in either
// case, after the height.
void SizeAndAlign(TControl *control, float height, TAlignLayout align)
{
    if (height > 0)
        control->SetHeight(height);
    control->SetAlign(align);
}

// The badge colours by status (ASCII case ignored): background, then font.
struct TBadgeColors {
    TAlphaColor Background;
    TAlphaColor Font;
};

// The colours are $AARRGGBB, opaque here. "WARN" matches "warn" and gives background $FFFFF0D9
// with font $FFB4700A. Only whole words match, since nothing trims the status: "ok " with a
// trailing space gets the neutral pair.
TBadgeColors BadgeColorsFor(const QString &status)
{
    if (status.compare(QLatin1String("ok"), Qt::CaseInsensitive) == 0)
        return {TAlphaColor(0xFFE3F5E9), TAlphaColor(0xFF1E7A3D)};
    if (status.compare(QLatin1String("warn"), Qt::CaseInsensitive) == 0)
        return {TAlphaColor(0xFFFFF0D9), TAlphaColor(0xFFB4700A)};
    if (status.compare(QLatin1String("bad"), Qt::CaseInsensitive) == 0)
        return {TAlphaColor(0xFFFDE7E7), TAlphaColor(0xFFC62828)};
    // Neutral grey for an empty or unknown status, so a new status word still yields a readable
    // badge.
    return {TAlphaColor(0xFFF1F4F9), TAlphaColor(0xFF1F2937)};
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Creation procedures

void TVdProFactory::CreateProSettingsProc(void *, TdiVirtualMachine *m)
{
    // No owner and no name: the session keeps it with the form registered last.
    AnnounceAndReturn(m, new TVdProSettings);
}

void TVdProFactory::AddNewProPanelProc(void *, TdiVirtualMachine *m)
{
    // The final true makes MakeInline call BeginUpdate straight after construction, so the name,
    // height, alignment and parent are all set inside an open update.
    MakeInline<TVdProPanel>(m, [](TVdProPanel *p) { SizeAndAlign(p, 30, TAlignLayout::Center); }, true);
}

void TVdProFactory::AddNewProLabelProc(void *, TdiVirtualMachine *m)
{
    // The lambda may hold the bare machine pointer because MakeInline calls it once, before
    // returning, while the call's arguments are still there to read.
    MakeInline<TVdProLabel>(m, [m](TVdProLabel *l) {
        l->SetText(VdArgs::Str(m, 2));
        l->SetAlign(TAlignLayout::Center);
    });
}

void TVdProFactory::AddNewProButtonProc(void *, TdiVirtualMachine *m)
{
    MakeInline<TVdProButton>(m, [m](TVdProButton *b) {
        b->SetText(VdArgs::Str(m, 2));
        // The path is read when the button is made, so the application's files path has to be set
        // before a script creates buttons.
        b->SetPictureSourcePath(TVdSystemGlobals::CurrentAppFilesPath());
        SizeAndAlign(b, 30, TAlignLayout::Center);
    });
}

void TVdProFactory::AddNewProStatusBadgeProc(void *, TdiVirtualMachine *m)
{
    // Argument 3 is read before MakeInline checks the owner and parent. Capturing it by reference
    // works because the lambda is finished before this local goes away.
    const QString status = VdArgs::Str(m, 3);
    MakeInline<TVdProLabel>(m, [m, &status](TVdProLabel *l) {
        const TBadgeColors colors = BadgeColorsFor(status);
        l->SetText(VdArgs::Str(m, 2));
        SizeAndAlign(l, 30, TAlignLayout::Top);
        l->Margins()->SetBounds(20, 2, 20, 14);
        // The settings object belongs to the label, so it is changed in place and never deleted
        // here.
        TVdProSettings *s = l->GetProSettings();
        // An opaque background takes three settings together: the colour, fill on and transparency
        // off. ApplySettings in the component setup uses the same three.
        s->SetBackgroundColor(colors.Background);
        s->SetIsFill(true);
        s->SetIsTransparent(false);
        // Half of the height of 30 set above, which makes the ends full half circles; change the
        // two numbers together.
        s->SetCornerRadius(15);
        s->SetFontHorzAlign(TVdFontAlign::faCenter);
        s->SetFontColor(colors.Font);
        s->SetFontName(QStringLiteral("Segoe UI"));
        s->SetFontSize(12.5f);
        s->SetFontStyle(TFontStyle::fsBold);
    });
}

void TVdProFactory::AddNewProSecondaryButtonProc(void *, TdiVirtualMachine *m)
{
    MakeInline<TVdProButton>(m, [m](TVdProButton *b) {
        b->SetText(VdArgs::Str(m, 2));
        SizeAndAlign(b, 46, TAlignLayout::Top);
        b->Margins()->SetBounds(20, 6, 20, 6);
        // The button has its own settings class with colours per state. The plain state is blue
        // text and border on white; the selected state turns this round, white text on blue
        // $FF4C6FFF, and both have separate hover and pressed shades.
        TVdProButtonSettings *s = b->ButtonSettings();
        s->SetBackgroundColor(TAlphaColor(0xFFFFFFFF));
        s->SetHoverColor(TAlphaColor(0xFFEFF6FF));
        s->SetPressedColor(TAlphaColor(0xFFDBEAFE));
        s->SetFontColor(TAlphaColor(0xFF4C6FFF));
        s->SetBorderColor(TAlphaColor(0xFF4C6FFF));
        s->SetSelectedColor(TAlphaColor(0xFF4C6FFF));
        s->SetSelectedHoverColor(TAlphaColor(0xFF3F5FF5));
        s->SetSelectedPressedColor(TAlphaColor(0xFF344ED4));
        s->SetSelectedFontColor(TAlphaColor(0xFFFFFFFF));
        s->SetSelectedBorderColor(TAlphaColor(0xFF4C6FFF));
        s->SetBorderWidth(1.5);
        s->SetCornerRadius(12);
        s->SetShadowEnabled(true);
        // The shadow colour carries its own alpha, $33 = 51 of 255 or 20 percent, apart from the
        // opacity set on the next line.
        s->SetShadowColor(TAlphaColor(0x330F172A));
        s->SetShadowOpacity(0.18f);
        s->SetShadowSoftness(0.25f);
        s->SetShadowDistance(2);
    });
}

void TVdProFactory::AddNewProEditProc(void *, TdiVirtualMachine *m)
{
    MakeInline<TVdProEdit>(m, [m](TVdProEdit *e) {
        e->SetTextPrompt(VdArgs::Str(m, 2));
        e->SetAlign(TAlignLayout::Center);
    });
}

void TVdProFactory::AddNewProSearchEditProc(void *, TdiVirtualMachine *m)
{
    // Neither height nor alignment is set, so the search edit keeps those its constructor gave it.
    MakeInline<TVdProSearchEdit>(m, [m](TVdProSearchEdit *e) { e->SetTextPrompt(VdArgs::Str(m, 2)); });
}

void TVdProFactory::AddNewProDateEditProc(void *, TdiVirtualMachine *m)
{
    MakeInline<TVdProDateEdit>(m, [](TVdProDateEdit *e) {
        // Argument 2 is not read for a date edit; the prompt is emptied instead.
        e->SetTextPrompt(QString());
        e->SetAlign(TAlignLayout::Center);
        TVdProSettings *s = e->GetProSettings();
        // A border of 1 around a filled background, the reverse of the radio group, which is made
        // see-through and borderless.
        s->SetIsTransparent(false);
        s->SetIsFill(true);
        s->SetBorderWidth(1);
    });
}

void TVdProFactory::AddNewProRadioGroupProc(void *, TdiVirtualMachine *m)
{
    MakeInline<TVdProRadioGroup>(m, [](TVdProRadioGroup *g) {
        g->SetAlign(TAlignLayout::Top);
        TVdProSettings *s = g->GetProSettings();
        s->SetIsTransparent(true);
        s->SetIsFill(false);
        s->SetBorderWidth(0);
    });
}

void TVdProFactory::AddNewProSwitchProc(void *, TdiVirtualMachine *m)
{
    MakeInline<TVdProSwitch>(m, [](TVdProSwitch *s) { s->SetAlign(TAlignLayout::Center); });
}

void TVdProFactory::AddNewProMemoProc(void *, TdiVirtualMachine *m)
{
    // Only the prompt and the height are set; the alignment stays as constructed.
    MakeInline<TVDProMemo>(m, [m](TVDProMemo *memo) {
        memo->SetTextPrompt(VdArgs::Str(m, 2));
        memo->SetHeight(30);
    });
}

void TVdProFactory::AddNewProComboBoxProc(void *, TdiVirtualMachine *m)
{
    // Reads no argument after the name; items come later through ProComboBoxAddItemProc.
    MakeInline<TVDProComboBox>(m, [](TVDProComboBox *c) { c->SetHeight(30); });
}

// ---------------------------------------------------------------------------------------------
// Member procedures

void TVdProFactory::ProEditSetNextFocusProc(void *, TdiVirtualMachine *m)
{
    // A nil or non-control argument is passed over silently, unlike the parent argument of a
    // creation procedure, which raises for a wrong class. An existing next focus therefore can't
    // be cleared by passing nil.
    if (auto *edit = Self<TVdProEdit>(m))
        if (auto *next = dynamic_cast<TControl *>(VdArgs::Obj(m, 0)))
            edit->SetNextFocus(next);
}

void TVdProFactory::ProComboBoxAddItemProc(void *, TdiVirtualMachine *m)
{
    // The result is whatever the combo box's AddItem returns. On an object of another class no
    // output is set at all, whereas the getters below always set one.
    if (auto *combo = Self<TVDProComboBox>(m))
        m->ReturnOutputArg(Variant(combo->AddItem(VdArgs::Str(m, 0), VdArgs::Str(m, 1))));
}

void TVdProFactory::ProComboBoxGetValueIndexProc(void *, TdiVirtualMachine *m)
{
    const auto *combo = Self<TVDProComboBox>(m);
    // Both outcomes of the conditional are strings, so the script gets a string even when the
    // object is no combo box. The index goes to ValueByIndex as read.
    m->ReturnOutputArg(Variant(combo ? combo->ValueByIndex(VdArgs::Int(m, 0)) : QString()));
}

void TVdProFactory::ProComboBoxGetItemIndexProc(void *, TdiVirtualMachine *m)
{
    const auto *combo = Self<TVDProComboBox>(m);
    m->ReturnOutputArg(Variant(combo ? combo->ItemByIndex(VdArgs::Int(m, 0)) : QString()));
}

void TVdProFactory::ProComboBoxItemsGetProc(void *, TdiVirtualMachine *m)
{
    // The index comes as the first array index of Items[i] (or as an argument).
    const auto *combo = Self<TVDProComboBox>(m);
    // With an argument present the array index is not looked at. The value is taken as 64 bits so
    // that the range test below sees the whole number.
    const qint64 index = m->InputArgCount() > 0 ? m->GetInputArgAsHostOrdinal(0, kHostInt64) : m->GetArrayIndexAsInteger(0);
    // Without this test the cast to int would wrap: 4294967296 (2 to the power 32) would become 0
    // and answer with the item at index 0. Outside the int range the result is an empty string.
    const bool inRange = index >= INT_MIN && index <= INT_MAX;
    m->ReturnOutputArg(Variant(combo && inRange ? combo->ItemByIndex(int(index)) : QString()));
}

void TVdProFactory::ProComboBoxSetNextFocusProc(void *, TdiVirtualMachine *m)
{
    if (auto *combo = Self<TVDProComboBox>(m))
        if (auto *next = dynamic_cast<TControl *>(VdArgs::Obj(m, 0)))
            combo->SetNextFocus(next);
}

void TVdProFactory::ProRadioGroupAddItemProc(void *, TdiVirtualMachine *m)
{
    // The radio group takes one text per item, where the combo box takes two.
    if (auto *group = Self<TVdProRadioGroup>(m))
        m->ReturnOutputArg(Variant(group->AddItem(VdArgs::Str(m, 0))));
}

// ---------------------------------------------------------------------------------------------
// Supply

namespace {
// The pro classes in the order they were added, with their script names.
std::vector<std::pair<QString, TClass>> &ScriptClasses()
{
    // Made on the first call, so AddScriptClass works no matter which file calls it first or how
    // early. The reference returned stays valid for the rest of the run.
    static std::vector<std::pair<QString, TClass>> classes;
    return classes;
}
} // namespace

void TVdProFactory::AddScriptClass(const QString &scriptName, TClass hostClass)
{
    // The supply is told on every call, also for a name already listed; only the local list is
    // kept free of duplicates.
    TVdScriptClassSupply::AddClass(scriptName, hostClass);
    auto &classes = ScriptClasses();
    for (auto &entry : classes)
        if (entry.first.compare(scriptName, Qt::CaseInsensitive) == 0) {
            // A repeated name, in any letter case, gets the new class but keeps its old position
            // and spelling, so the definition order in RegisterTo does not shift.
            entry.second = hostClass;
            return;
        }
    classes.emplace_back(scriptName, hostClass);
}

void TVdProFactory::RegisterTo(TdiCustomScripter *scripter)
{
    if (!scripter)
        return;
    // The settings classes first: a control's settings property names them.
    const TClass settings[] = {&TVdProSettings::staticMetaObject, &TVdProButtonSettings::staticMetaObject,
                               &TVdProListViewSettings::staticMetaObject, &TVdTextSettings::staticMetaObject,
                               &TVdFontSettings::staticMetaObject};
    // A plain definition brings the inherited published properties, which a definition from
    // the class's own declarations leaves out; the second pass adds its own methods and the
    // properties the plain one filters out (colours).
    for (TClass c : settings) {
        // The plain definition has to come before the RTTI one, which adds to it. No script name
        // is passed for the settings classes, unlike the controls below.
        scripter->DefineClass(c);
        scripter->DefineClassByRTTI(c, QString(), kDefaultVisibilityFilter, false, roInclude);
    }
    // Runs through the list as it stands now: a class added after this call is defined only when
    // RegisterTo is called again. Both definitions use the same script name, so they land on one
    // script class.
    for (const auto &[name, c] : ScriptClasses()) {
        scripter->DefineClass(c, name);
        scripter->DefineClassByRTTI(c, name, kDefaultVisibilityFilter, false, roInclude);
    }
}

void TVdProFactory::Supply()
{
    // Makes repeated calls harmless: the tables are handed over once per run.
    static bool supplied = false;
    if (supplied)
        return;
    // Set before the work starts, so a nested call made while supplying returns at once.
    supplied = true;
    // The row order becomes the definition order in RegisterTo, which is why the common base
    // stands first. A new pro control of this file needs a row here to be defined.
    const struct {
        const char16_t *Name;
        TClass Class;
    } classes[] = {
        // The base too, so that scripts can name it (a parameter that takes any pro control).
        {u"TVdProVisualControl", &TVdProVisualControl::staticMetaObject},
        {u"TVdProPanel", &TVdProPanel::staticMetaObject},
        {u"TVdProLabel", &TVdProLabel::staticMetaObject},
        {u"TVdProButton", &TVdProButton::staticMetaObject},
        {u"TVdProEdit", &TVdProEdit::staticMetaObject},
        {u"TVdProSearchEdit", &TVdProSearchEdit::staticMetaObject},
        {u"TVdProDateEdit", &TVdProDateEdit::staticMetaObject},
        {u"TVdProRadioGroup", &TVdProRadioGroup::staticMetaObject},
        {u"TVdProSwitch", &TVdProSwitch::staticMetaObject},
        {u"TVDProMemo", &TVDProMemo::staticMetaObject},
        {u"TVDProComboBox", &TVDProComboBox::staticMetaObject},
    };
    for (const auto &c : classes)
        AddScriptClass(QString::fromUtf16(c.Name), c.Class);

    using F = TVdProFactory;
    // Names are plain text with no tie to the C++ identifiers: renaming a method does not change
    // the name it is supplied under, and a procedure without a row is not supplied.
    const struct {
        const char16_t *Name;
        TGenericProcCode Code;
    } procs[] = {
        {u"CreateProSettingsProc", &F::CreateProSettingsProc},
        {u"AddNewProPanelProc", &F::AddNewProPanelProc},
        {u"AddNewProLabelProc", &F::AddNewProLabelProc},
        {u"AddNewProButtonProc", &F::AddNewProButtonProc},
        {u"AddNewProStatusBadgeProc", &F::AddNewProStatusBadgeProc},
        {u"AddNewProSecondaryButtonProc", &F::AddNewProSecondaryButtonProc},
        {u"AddNewProEditProc", &F::AddNewProEditProc},
        {u"AddNewProSearchEditProc", &F::AddNewProSearchEditProc},
        {u"AddNewProDateEditProc", &F::AddNewProDateEditProc},
        {u"AddNewProRadioGroupProc", &F::AddNewProRadioGroupProc},
        {u"AddNewProSwitchProc", &F::AddNewProSwitchProc},
        {u"AddNewProMemoProc", &F::AddNewProMemoProc},
        {u"AddNewProComboBoxProc", &F::AddNewProComboBoxProc},
        {u"ProEditSetNextFocusProc", &F::ProEditSetNextFocusProc},
        {u"ProComboBoxAddItemProc", &F::ProComboBoxAddItemProc},
        {u"ProComboBoxGetValueIndexProc", &F::ProComboBoxGetValueIndexProc},
        {u"ProComboBoxGetItemIndexProc", &F::ProComboBoxGetItemIndexProc},
        {u"ProComboBoxItemsGetProc", &F::ProComboBoxItemsGetProc},
        {u"ProComboBoxSetNextFocusProc", &F::ProComboBoxSetNextFocusProc},
        {u"ProRadioGroupAddItemProc", &F::ProRadioGroupAddItemProc},
    };
    // Each key is the prefix plus the row's name, for example
    // "TVdProFactory.ProComboBoxAddItemProc". The registry's rows refer to this exact text.
    for (const auto &p : procs)
        TVdScriptClassSupply::AddProc(QStringLiteral("TVdProFactory.") + QString::fromUtf16(p.Name), p.Code);
}
