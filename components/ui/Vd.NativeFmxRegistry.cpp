/*
 * Turns static tables of classes, members, routines and constants into script definitions. Install
 * hands the library's rows to process-wide stores once, while RegisterTo walks the tables again
 * for the scripter it is given. Component rows hold a getter instead of a finished descriptor; the
 * getter builds the descriptor on first use, and the supply, the name lookup and RegisterTo then
 * share it. Name lookups go through a hash built from the same rows, with both keys and queries
 * folded to lower case. In RegisterTo the order counts: members are attached by class name, so a
 * class is defined before anything is added to it.
 */
#include "Vd.NativeFmxRegistry.h"

#include "Vd.FrameworkJSON.h"
#include "Vd.LegacyBasisControl.h"
#include "Vd.LegacyComponents.h"
#include "Vd.NativeComponents.h"
#include "Vd.NativeFactories.h"
#include "Vd.ProSettings.h"

#include "Vd.DesignerCatalog.h"
#include "Vd.ScriptClassSupply.h"
#include "Vd.ScriptRegistry.Classes.h"
#include "Vd.ScriptStringList.h"

#include "Data.Bind.Components.h"
#include "Data.DB.h"
#include "FMX.ComboEdit.h"
#include "FMX.Forms.h"
#include "FMX.Graphics.h"
#include "FMX.MultiResBitmap.h"
#include "System.Classes.Streams.h"
#include "diDirova.h"
#include "diRegistryTable.h"
#include "diRttiDefine.h"
#include "diScripter.h"
#include "diVirtualMachine.h"

#include <QHash>

namespace {

// Each T has its own function-local static, so repeated calls for one T give the same pointer for
// the life of the process, and callers must not delete it. The lambda runs new T(owner), so a type
// listed in kComponents has to be concrete and have a constructor that accepts a TComponent
// pointer, or the table does not compile.
template <typename T>
const TComponentClass *ComponentClassOf()
{
    static const TComponentClass c{QString::fromLatin1(T::staticMetaObject.className()), &T::staticMetaObject,
                                   [](TComponent *owner) -> TComponent * { return new T(owner); }};
    return &c;
}

using TClassGetter = const TComponentClass *(*)();

// The library's components under the names scripts and designs use.
const struct {
    // The name for the class supply and the key of ComponentTable. The descriptor holds the
    // meta-object's own class name instead, so the two spellings come from different places.
    const char16_t *Name;
    // A function address, so the table itself needs no QString while the program starts; the
    // descriptor is made when the getter is first called.
    TClassGetter Class;
} kComponents[] = {
    {u"TvdSwitch", &ComponentClassOf<TvdSwitch>},
    {u"TvdComboBox", &ComponentClassOf<TvdComboBox>},
    {u"TVdCheckBox", &ComponentClassOf<TVdCheckBox>},
    {u"TVdRadioButton", &ComponentClassOf<TVdRadioButton>},
    {u"TVdExpander", &ComponentClassOf<TVdExpander>},
    {u"TVdNumberBox", &ComponentClassOf<TVdNumberBox>},
    {u"TvdRectangle", &ComponentClassOf<TvdRectangle>},
    {u"TVdCircle", &ComponentClassOf<TVdCircle>},
    {u"TVdImage", &ComponentClassOf<TVdImage>},
    {u"TVdDateEdit", &ComponentClassOf<TVdDateEdit>},
    {u"TVdMemo", &ComponentClassOf<TVdMemo>},
    {u"TVdTimer", &ComponentClassOf<TVdTimer>},
    {u"TVdScaledLayout", &ComponentClassOf<TVdScaledLayout>},
    {u"TVdFramedScrollBox", &ComponentClassOf<TVdFramedScrollBox>},
    {u"TVdVertScrollBox", &ComponentClassOf<TVdVertScrollBox>},
    {u"TVdMotionSensor", &ComponentClassOf<TVdMotionSensor>},
    {u"TvdLabel", &ComponentClassOf<TvdLabel>},
    {u"TvdEdit", &ComponentClassOf<TvdEdit>},
    {u"TVdPanel", &ComponentClassOf<TVdPanel>},
    {u"TvdButton", &ComponentClassOf<TvdButton>},
    {u"TvdListView", &ComponentClassOf<TvdListView>},
    {u"TvdStringGrid", &ComponentClassOf<TvdStringGrid>},
    {u"TVDGridLayout", &ComponentClassOf<TVDGridLayout>},
    {u"TVdFlowLayout", &ComponentClassOf<TVdFlowLayout>},
    {u"TVdHorzScrollBox", &ComponentClassOf<TVdHorzScrollBox>},
    {u"TVdLayout", &ComponentClassOf<TVdLayout>},
    {u"TVdPageControl", &ComponentClassOf<TVdPageControl>},
    {u"TVdPageControlContainer", &ComponentClassOf<TVdPageControlContainer>},
    {u"TVdMediaPlayer", &ComponentClassOf<TVdMediaPlayer>},
    {u"TVdBitMapListAnimation", &ComponentClassOf<TVdBitMapListAnimation>},
    {u"TVdMenuFrame", &ComponentClassOf<TVdMenuFrame>},
    {u"TvdControl", &ComponentClassOf<TvdControl>},
    {u"TvdGIFImage", &ComponentClassOf<TvdGIFImage>},
    {u"TVdRadioGroup", &ComponentClassOf<TVdRadioGroup>},
    {u"TVdHTMLText", &ComponentClassOf<TVdHTMLText>},
    {u"TVdSyntaxMemo", &ComponentClassOf<TVdSyntaxMemo>},
    {u"TVdQRCodeGenerator", &ComponentClassOf<TVdQRCodeGenerator>},
    {u"TVdChart", &ComponentClassOf<TVdChart>},
    {u"TVdAnimatedImage", &ComponentClassOf<TVdAnimatedImage>},
    {u"TBasisControl", &ComponentClassOf<TBasisControl>},
};

// Classes that are no components (nothing makes them from a design).
const struct {
    // These rows go to the class supply and to RegisterTo but not into ComponentTable, so
    // ComponentClassByName answers nullptr for "TvdCanvas".
    const char16_t *Name;
    TClass Class;
} kPlainClasses[] = {
    {u"TvdCanvas", &TvdCanvas::staticMetaObject},
    {u"TVdProSettings", &TVdProSettings::staticMetaObject},
    {u"TVdProButtonSettings", &TVdProButtonSettings::staticMetaObject},
    {u"TVdProListViewSettings", &TVdProListViewSettings::staticMetaObject},
    {u"TVdTextSettings", &TVdTextSettings::staticMetaObject},
    {u"TVdFontSettings", &TVdFontSettings::staticMetaObject},
};

// Lowers only the letters A to Z, by adding 32 to the code (A is 65, a is 97), and leaves other
// characters alone, so the result does not depend on the locale. "TvdEdit" and "TVDEDIT" both
// become "tvdedit". Keys and queries must both pass through here, or a lookup misses.
QString Folded(QStringView name)
{
    QString key = name.toString();
    for (QChar &c : key)
        if (c >= u'A' && c <= u'Z')
            c = QChar(c.unicode() + 32);
    return key;
}

// Filled on the first call from the rows of kComponents and only read afterwards. Filling it calls
// every getter, so all the descriptors exist from then on. Names that differ only in the case of
// ASCII letters share one key, and a later row would replace an earlier one, so names must differ
// in more than case.
const QHash<QString, const TComponentClass *> &ComponentTable()
{
    static const QHash<QString, const TComponentClass *> table = [] {
        QHash<QString, const TComponentClass *> t;
        for (const auto &row : kComponents)
            t.insert(Folded(QStringView(row.Name)), row.Class());
        return t;
    }();
    return table;
}

// Gives the catalogue a plain function to call. It passes on the nullptr for an unknown name, so
// names outside the library stay unanswered here.
const TComponentClass *LookupForCatalog(const QString &className)
{
    return TVdNativeFmxRegistry::ComponentClassByName(className);
}

// --- RegisterTo ------------------------------------------------------------------------------

// The plain definition first: it gives the class every property it publishes, its ancestors'
// included, which a definition from the class's own declarations alone leaves to the chain.
void DefineByRtti(TdiCustomScripter *scripter, TClass hostClass, const QString &name = QString())
{
    scripter->DefineClass(hostClass, name);
    scripter->DefineClassByRTTI(hostClass, name, kDefaultVisibilityFilter, false, roInclude);
}

// The accessors are given as names, not addresses. RegisterTo pairs them with the class name
// TVandrelRttiBridge, the same prefix Install puts before the procedures it supplies.
const TVdMemberRow kVisibleMembers[] = {
    VdProp(u"Visible", tkEnumeration, u"ComponentVisibleGetProc", u"ComponentVisibleSetProc"),
};

// Every persistent object copies another of its kind.
const TVdMemberRow kPersistentMembers[] = {
    VdMethod(u"Assign", 1, tkNone, u"PersistentAssignProc", u"Source:TPersistent"),
};

// Step 3: framework controls, list-view parts, graphics, string lists.
const TClass kFrameworkClasses[] = {
    &TButton::staticMetaObject,         &TEdit::staticMetaObject,
    &TLabel::staticMetaObject,          &TImage::staticMetaObject,
    &TMemo::staticMetaObject,           &TCheckBox::staticMetaObject,
    &TRadioButton::staticMetaObject,    &TListBox::staticMetaObject,
    &TComboEdit::staticMetaObject,      &TGrid::staticMetaObject,
    &TColumn::staticMetaObject,         &TListView::staticMetaObject,
    &TListViewItem::staticMetaObject,   &TListItemText::staticMetaObject,
    &TTextObjectAppearance::staticMetaObject, &TAppearanceListViewItems::staticMetaObject,
    &TCircle::staticMetaObject,         &TRectangle::staticMetaObject,
    &TBitmap::staticMetaObject,         &TMultiResBitmap::staticMetaObject,
    &TMediaPlayer::staticMetaObject,    &TCanvas::staticMetaObject,
    &TBitmapListAnimation::staticMetaObject, &TTextSettings::staticMetaObject,
    &TPathData::staticMetaObject,       &TFmxChildrenList::staticMetaObject,
    &TTouchManager::staticMetaObject,   &TStringList::staticMetaObject,
    &TStrings::staticMetaObject,
};

// Step 6: streams, data access, bindings, the application and sensors.
const TClass kDataClasses[] = {
    &TStream::staticMetaObject,         &TBytesStream::staticMetaObject,
    &TFileStream::staticMetaObject,     &TMemoryStream::staticMetaObject,
    &TDataSource::staticMetaObject,     &TDataSet::staticMetaObject,
    &TField::staticMetaObject,          &TBlobField::staticMetaObject,
    &TBindingsList::staticMetaObject,   &TBindSourceDB::staticMetaObject,
    &TLinkGridToDataSource::staticMetaObject, &TIdHTTPRequest::staticMetaObject,
    &TApplication::staticMetaObject,    &TStyleBook::staticMetaObject,
    &TOrientationSensor::staticMetaObject, &TCustomOrientationSensor::staticMetaObject,
};

// The framework's enumerations scripts name by their values (the image wrap modes come with the
// library's own constants).
const TdiConstantRow kFrameworkConstants[] = {
    {u"ctRound", int(TCornerType::Round)},
    {u"ctBevel", int(TCornerType::Bevel)},
    {u"ctInnerRound", int(TCornerType::InnerRound)},
    {u"ctInnerLine", int(TCornerType::InnerLine)},
    {u"ecNormal", int(Fmx::TEditCharCase::ecNormal)},
    {u"ecUpperCase", int(Fmx::TEditCharCase::ecUpperCase)},
    {u"ecLowerCase", int(Fmx::TEditCharCase::ecLowerCase)},
    // The element of TCanvas.FillText's Flags (a set: [ftRightToLeft]).
    {u"ftRightToLeft", 0},
    // The buttons of MouseDown and MouseUp (TMouseButton).
    {u"mbLeft", int(TMouseButton::mbLeft)},
    {u"mbRight", int(TMouseButton::mbRight)},
    {u"mbMiddle", int(TMouseButton::mbMiddle)},
};

// PointF(X, Y): a TPointF record, as the framework's routine of that name gives it.
void PointFProc(void *, TdiVirtualMachine *machine)
{
    // Reads arguments 0 and 1, which match the count of 2 in the routine's row, and narrows both
    // to float as its X:Single and Y:Single declare. A value such as 0.1 therefore keeps single
    // precision only.
    const TPointF point(float(machine->GetInputArgAsHostFloat(0)), float(machine->GetInputArgAsHostFloat(1)));
    // When the running script is not a TdiDirova the cast gives nullptr, and the value is then
    // converted with a null scripter.
    auto *script = dynamic_cast<TdiDirova *>(machine->Script());
    machine->ReturnOutputArg(ScrValueOf(script ? script->Scripter() : nullptr, QVariant::fromValue(point)));
}

// Only the address is used in this code, as the tag passed with the ToStringArray getter and the
// routine table. The procedures here ignore their first parameter, so the value 0 has no meaning.
int g_routineTag = 0;

// ToStringArray read with an index is the string there (ToStringArray[i], out of range
// raising as Strings[i] does); read without one, the whole array.
void StringsToStringArrayProc(void *, TdiVirtualMachine *machine)
{
    auto *strings = dynamic_cast<TStrings *>(machine->CurrentObject());
    // The current instruction tells the two script forms apart: vInteger1 equal to 0 means no
    // index was written and the whole list is returned. Any other value, or no current instruction
    // at all, leads to the indexed branch. An object that is not a TStrings is dealt with before
    // either and gives an empty Variant.
    const TSimplifiedCode *code = machine->CurrentInstruction();
    if (!strings) {
        machine->ReturnOutputArg(Variant());
    } else if (code && code->vInteger1 == 0) {
        auto *script = dynamic_cast<TdiDirova *>(machine->Script());
        machine->ReturnOutputArg(
            ScrValueOf(script ? script->Scripter() : nullptr, QVariant(strings->ToStringList())));
    } else {
        // For a list of a, b, c, ToStringArray[1] reads index 1 and returns b. Only that string is
        // fetched; the list is not turned into an array first.
        machine->ReturnOutputArg(Variant(strings->Get(machine->GetArrayIndexAsInteger(0))));
    }
}

const TdiMethodRow kFrameworkRoutines[] = {
    {u"PointF", 2, tkVariant, &PointFProc, true, 0, u"X:Single; Y:Single"},
};

} // namespace

const TComponentClass *TVdNativeFmxRegistry::ComponentClassByName(const QString &className)
{
    // Folds the name as the table's keys were folded, so "tvdbutton" finds the row "TvdButton".
    // The result points to a descriptor that lives as long as the process and belongs to
    // ComponentClassOf.
    return ComponentTable().value(Folded(className), nullptr);
}

void TVdNativeFmxRegistry::Install()
{
    static bool installed = false;
    if (installed)
        return;
    // Set ahead of the steps below, so a nested call made during them does not add the classes
    // twice.
    installed = true;
    for (const auto &row : kComponents)
        TVdScriptClassSupply::AddClass(QString::fromUtf16(row.Name), row.Class()->MetaObject);
    for (const auto &row : kPlainClasses)
        TVdScriptClassSupply::AddClass(QString::fromUtf16(row.Name), row.Class);
    TVdNativeFactory::Supply();
    VdFrameworkJSON::Supply();
    // The settings' variant members, which the registry names as the bridge's.
    using namespace VdProSettingsScript;
    // A local table is enough, since the loop below passes on a newly built string and a function
    // address, not a pointer to the row.
    const struct {
        const char16_t *Name;
        TGenericProcCode Code;
    } bridgeProcs[] = {
        {u"ProSettingsFontStyleGetProc", &ProSettingsFontStyleGetProc},
        {u"ProSettingsFontStyleSetProc", &ProSettingsFontStyleSetProc},
        {u"FontSettingsStyleGetProc", &FontSettingsStyleGetProc},
        {u"FontSettingsStyleSetProc", &FontSettingsStyleSetProc},
        {u"ProLabelPropertiesGetProc", &ProLabelPropertiesGetProc},
    };
    // The key is the bridge name, a dot and the procedure name, for example
    // "TVandrelRttiBridge.ProLabelPropertiesGetProc". A changed prefix would leave the procedures
    // under names that member rows do not use.
    for (const auto &p : bridgeProcs)
        TVdScriptClassSupply::AddProc(QStringLiteral("TVandrelRttiBridge.") + QString::fromUtf16(p.Name), p.Code);
    // The catalogue reaches the same ComponentTable as ComponentClassByName, so a design and a
    // direct lookup get the same descriptor.
    AddComponentClassLookup(&LookupForCatalog);
}

// Unlike Install this has no once-only guard, as the definitions belong to the scripter passed in
// and each new one needs its own. A null scripter is ignored.
void TVdNativeFmxRegistry::RegisterTo(TdiCustomScripter *scripter)
{
    if (!scripter)
        return;
    // 1. The form and the component base, once more under the alias TvdComponent.
    DefineByRtti(scripter, &TForm::staticMetaObject, QStringLiteral("TForm"));
    DefineByRtti(scripter, &TComponent::staticMetaObject, QStringLiteral("TComponent"));
    // A second definition of the same meta-object under another name. Members added by hand go to
    // one name at a time, which is why the Visible block below is applied to both names.
    DefineByRtti(scripter, &TComponent::staticMetaObject, QStringLiteral("TvdComponent"));
    DefineByRtti(scripter, &TPersistent::staticMetaObject, QStringLiteral("TPersistent"));
    // 2. Visible on both names.
    for (const char16_t *name : {u"TComponent", u"TvdComponent"})
        TVdScriptClassRegistry::DefineMemberBlock(*scripter, {name, u"TVandrelRttiBridge", kVisibleMembers}, nullptr);
    TVdScriptClassRegistry::DefineMemberBlock(*scripter, {u"TPersistent", u"TVandrelRttiBridge", kPersistentMembers},
                                              nullptr);
    // 3. to 5. Framework classes; the string-list members (file members on TStrings too).
    for (TClass c : kFrameworkClasses)
        DefineByRtti(scripter, c);
    TVdMemberBlock files = TVdScriptClassRegistry::StringListMembers(u"TStrings");
    // Keeps the first two rows only, so TStrings gets just those while TStringList receives the
    // full block below. This relies on StringListMembers listing the file members first and giving
    // at least two rows; reordering them there changes what TStrings offers. The cut is made on a
    // local copy of the block.
    files.Rows = files.Rows.first(2);
    TVdScriptClassRegistry::DefineMemberBlock(*scripter, files, nullptr);
    TVdScriptClassRegistry::DefineMemberBlock(*scripter, TVdScriptClassRegistry::StringListMembers(u"TStringList"),
                                              nullptr);
    // Both classes were defined by the loop over kFrameworkClasses, so ClassByName can find them
    // here; a name it does not find is skipped. The property has a getter and an empty procedure
    // in the setter's place, and the getter itself decides between the whole list and one string.
    for (const char *name : {"TStrings", "TStringList"})
        if (TdiClass *c = scripter->ClassByName(QString::fromLatin1(name)))
            c->DefineProp(QStringLiteral("ToStringArray"), tkVariant, TGenericProc{&StringsToStringArrayProc, &g_routineTag},
                          TGenericProc{}, nullptr, false, 1);
    // 6. Streams, data access, bindings and the rest.
    for (TClass c : kDataClasses)
        DefineByRtti(scripter, c);
    int jsonClasses = 0;
    // Classes reports the number of rows through its argument, and the loop depends on that count,
    // so this call has to come first.
    const VdFrameworkJSON::TClassRow *json = VdFrameworkJSON::Classes(jsonClasses);
    for (int i = 0; i < jsonClasses; ++i)
        DefineByRtti(scripter, json[i].Class, QString::fromUtf16(json[i].Name));
    // The library's own classes get their plain definitions now; the central registration's
    // component step adds their meta-objects' members under their script names later.
    for (const auto &row : kComponents)
        scripter->DefineClass(row.Class()->MetaObject);
    for (const auto &row : kPlainClasses)
        scripter->DefineClass(row.Class);
    TVdLegacyComponents::RegisterTo(scripter);
    // Runs after the framework and plain class loops, so TCanvas and TvdCanvas are already defined
    // when the canvas members are added.
    VdFrameworkJSON::DefineCanvasMembers(scripter);
    // The framework's routines and enumeration values the classes above take.
    scripter->DefineMethods(kFrameworkRoutines, &g_routineTag);
    // The constants go into the system library's class, so scripts write mbLeft without naming a
    // class. With no system library they are left out, and the rest of the registration stands.
    if (TdiClass *system = scripter->SystemLibrary())
        AddConstantRows(*system, kFrameworkConstants);
}
