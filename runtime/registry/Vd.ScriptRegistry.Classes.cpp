// The row engine of the class steps: classes and members defined from tables, with classes and
// handlers found by name in the supply.

#include "Vd.ScriptRegistry.Classes.h"
#include "Vd.ScriptClassSupply.h"
#include "Vd.ScriptStringList.h"
#include "Vd.VandrelRttiBridge.Events.h"
#include "Vd.VandrelRttiBridge.Forms.h"
#include "Vd.VandrelRttiBridge.h"

#include "FMX.Forms.h"
#include "FMX.ListView.h"
#include "FMX.Objects.h"
#include "FMX.StdCtrls.h"
#include "FMX.Types.h"
#include "System.Sensors.Components.h"
#include "Ux.Grid.h"
#include "Ux.PageControl.h"
#include "Ux.WaitingIndicator.h"
#include "diScripter.h"

#include <QHash>
#include <QMetaMethod>
#include <QSet>

namespace {

// Table texts are zero-terminated UTF-16 literals. Optional columns such as ScriptName and Hints
// are tested for null by the callers before they come here.
QString Text(const char16_t *text) { return QString::fromUtf16(text); }

// Builds the key under which a handler is searched in the supply. With the owner
// "TVandrelRttiBridge", the name "FormShowProc" becomes "TVandrelRttiBridge.FormShowProc". A name
// that already contains a dot is taken as complete, so a single row can point to another owner's
// handler; without an owner the name is used unchanged.
QString HandlerName(const char16_t *owner, const char16_t *name)
{
    const QString n = Text(name);
    return n.contains(u'.') || !owner ? n : Text(owner) + u'.' + n;
}

// The report list is optional throughout the row engine. With a null list, rows are skipped in the
// same way but leave no trace.
void Note(QStringList *missing, const QString &what)
{
    if (missing)
        missing->append(what);
}

// The host class of a value class: its registered class in this scripter, else the supply.
TClass ValueClassOf(const TdiCustomScripter &scripter, const char16_t *name)
{
    if (!name)
        return nullptr;
    // A class already defined in this scripter takes precedence over the supply, so the answer can
    // depend on what was defined before the row is read. An entry without a host class does not
    // count and falls through to the supply.
    if (const TdiClass *c = scripter.ClassByName(QStringView(name)); c && c->ClassRef)
        return c->ClassRef;
    return TVdScriptClassSupply::ClassOf(QStringView(name));
}

} // namespace

// The runtime's own supply: the bridge's procedures (with those of its form and event parts)
// under the bridge's name, and the classes of the framework layer and the UI pack that the
// tables name.
void VdSupplyRuntimeBuiltIns()
{
    using B = TVandrelRttiBridge;
    using F = TVdFormBridge;
    using E = TVdEventBridge;
    // Names stand here without their owner; the loop below puts the prefix on. A handler that a
    // table row refers to must be listed under exactly the name the row uses, apart from ASCII
    // case, or the row is dropped as missing.
    const struct {
        const char16_t *name;
        TGenericProcCode code;
    } procs[] = {
        {u"VandrelLogProc", &B::VandrelLogProc}, {u"VandrelRunUnitProc", &B::VandrelRunUnitProc},
        {u"VandrelSleepProc", &B::VandrelSleepProc}, {u"VandrelRunAutoTestProc", &B::VandrelRunAutoTestProc},
        {u"VandrelRunStressTestProc", &B::VandrelRunStressTestProc},
        {u"VandrelAskAndCallProc", &B::VandrelAskAndCallProc},
        {u"VandrelPlatformIsMobileProc", &B::VandrelPlatformIsMobileProc},
        {u"VandrelDataSetFromJSONProc", &B::VandrelDataSetFromJSONProc},
        {u"VdHexToColorProc", &B::VdHexToColorProc}, {u"ShowMessageProc", &B::ShowMessageProc},
        {u"ConsoleTextProc", &B::ConsoleTextProc}, {u"SendNotificationProc", &B::SendNotificationProc},
        {u"SendNotifyAllUsersProc", &B::SendNotifyAllUsersProc},
        {u"GetLastNotificationErrorProc", &B::GetLastNotificationErrorProc},
        {u"StringsCountGetProc", &B::StringsCountGetProc},
        {u"StringListCapacityGetProc", &B::StringListCapacityGetProc},
        {u"StringListCapacitySetProc", &B::StringListCapacitySetProc},
        {u"StringListSortedGetProc", &B::StringListSortedGetProc},
        {u"StringListSortedSetProc", &B::StringListSortedSetProc},
        {u"StringsTextGetProc", &B::StringsTextGetProc}, {u"StringsTextSetProc", &B::StringsTextSetProc},
        {u"StringsItemGetProc", &B::StringsItemGetProc}, {u"StringsItemSetProc", &B::StringsItemSetProc},
        {u"StringsAddProc", &B::StringsAddProc}, {u"StringListInsertProc", &B::StringListInsertProc},
        {u"StringsDeleteProc", &B::StringsDeleteProc}, {u"StringsClearProc", &B::StringsClearProc},
        {u"StringsIndexOfProc", &B::StringsIndexOfProc},
        {u"StringsSaveToFileProc", &B::StringsSaveToFileProc},
        {u"StringsLoadFromFileProc", &B::StringsLoadFromFileProc},
        {u"ComponentVisibleGetProc", &B::ComponentVisibleGetProc},
        {u"ComponentVisibleSetProc", &B::ComponentVisibleSetProc},
        {u"PersistentAssignProc", &B::PersistentAssignProc},
        {u"FontStyleGetProc", &B::FontStyleGetProc}, {u"FontStyleSetProc", &B::FontStyleSetProc},
        {u"RTMethodProc", &B::RTMethodProc}, {u"RTGetPropertyProc", &B::RTGetPropertyProc},
        {u"RTSetPropertyProc", &B::RTSetPropertyProc},
        // The script form class.
        {u"FormCreateProc", &F::FormCreateProc}, {u"FormShowProc", &F::FormShowProc},
        {u"FormHideProc", &F::FormHideProc}, {u"FormRunModalProc", &F::FormRunModalProc},
        {u"FormCloseProc", &F::FormCloseProc}, {u"FormFindComponentProc", &F::FormFindComponentProc},
        {u"FormSetBGImageProc", &F::FormSetBGImageProc}, {u"FormVdShowProc", &F::FormVdShowProc},
        {u"FormVdHideProc", &F::FormVdHideProc}, {u"FormVdSetCaptionProc", &F::FormVdSetCaptionProc},
        {u"FormCaptionGetProc", &F::FormCaptionGetProc}, {u"FormCaptionSetProc", &F::FormCaptionSetProc},
        {u"FormWidthGetProc", &F::FormWidthGetProc}, {u"FormWidthSetProc", &F::FormWidthSetProc},
        {u"FormHeightGetProc", &F::FormHeightGetProc}, {u"FormHeightSetProc", &F::FormHeightSetProc},
        {u"FormVdWidthProc", &F::FormVdWidthProc}, {u"FormVdHeightProc", &F::FormVdHeightProc},
        {u"FormVdSetWindowStateProc", &F::FormVdSetWindowStateProc},
        {u"FormVdSetPositionProc", &F::FormVdSetPositionProc}, {u"FormVdGetChildProc", &F::FormVdGetChildProc},
        {u"FormVdGetChildExProc", &F::FormVdGetChildExProc},
        {u"FormVdIsIntersectsWithProc", &F::FormVdIsIntersectsWithProc},
        {u"FormVdIsIntersectsAnyProc", &F::FormVdIsIntersectsAnyProc},
        {u"FormVdIsIntersectsListProc", &F::FormVdIsIntersectsListProc},
        {u"FormVdSQLDateTimeToDateTimeProc", &F::FormVdSQLDateTimeToDateTimeProc},
        {u"FormVdDateTimeToSQLStrProc", &F::FormVdDateTimeToSQLStrProc},
        {u"FormDoAnimateFloatProc", &F::FormDoAnimateFloatProc},
        {u"FormAddAssetFromUrlProc", &F::FormAddAssetFromUrlProc}, {u"FormSetImageProc", &F::FormSetImageProc},
        {u"FormCallBarcodeReaderProc", &F::FormCallBarcodeReaderProc},
        {u"FormCallBarcodeReaderWithScriptProc", &F::FormCallBarcodeReaderWithScriptProc},
        {u"FormNoOpProc", &F::FormNoOpProc}, {u"FormAddNewGridBindingProc", &F::FormAddNewGridBindingProc},
        {u"FormRemoveGridBindingProc", &F::FormRemoveGridBindingProc}, {u"FormVdTouchProc", &F::FormVdTouchProc},
        {u"FormVdSetTouchIGProc", &F::FormVdSetTouchIGProc},
        {u"FormOrientationSensorTypeGetProc", &F::FormOrientationSensorTypeGetProc},
        {u"FormOrientationSensorTypeSetProc", &F::FormOrientationSensorTypeSetProc},
        {u"FormNamedComponentGetProc", &F::FormNamedComponentGetProc},
        {u"FormOrientationSensorGetProc", &F::FormOrientationSensorGetProc},
        {u"FormPublishedObjectGetProc", &F::FormPublishedObjectGetProc},
        {u"FormTopBarVolumeGetProc", &F::FormTopBarVolumeGetProc},
        {u"FormTopBarVolumeSetProc", &F::FormTopBarVolumeSetProc},
        {u"FormStatusBarStyleGetProc", &F::FormStatusBarStyleGetProc},
        {u"FormStatusBarStyleSetProc", &F::FormStatusBarStyleSetProc}, {u"SetFormColorProc", &F::SetFormColorProc},
        {u"FormSoundIsActiveGetProc", &F::FormSoundIsActiveGetProc},
        {u"FormSoundIsActiveSetProc", &F::FormSoundIsActiveSetProc},
        {u"FormKeyboardPanGetProc", &F::FormKeyboardPanGetProc},
        {u"FormKeyboardPanSetProc", &F::FormKeyboardPanSetProc},
        {u"FormBtnGoBackClickProc", &F::FormBtnGoBackClickProc},
        {u"FormBtnFormMenuClickProc", &F::FormBtnFormMenuClickProc},
        {u"FormApplyVolumeChromeProc", &F::FormApplyVolumeChromeProc},
        {u"FormApplyStatusBarStyleProc", &F::FormApplyStatusBarStyleProc},
        {u"BasisFormRunProc", &F::BasisFormRunProc}, {u"BasisFormVdShowProc", &F::BasisFormVdShowProc},
        {u"BasisFormRunModalProc", &F::BasisFormRunModalProc},
        // The form's events and event state.
        {u"AddNewEventProc", &E::AddNewEventProc}, {u"VdSenderGetProc", &E::VdSenderGetProc},
        {u"VdSenderSetProc", &E::VdSenderSetProc}, {u"VdSenderRowGetProc", &E::VdSenderRowGetProc},
        {u"VdSenderKeyCharGetProc", &E::VdSenderKeyCharGetProc}, {u"VdWidthGetProc", &E::VdWidthGetProc},
        {u"LegacyFormValueGetProc", &E::LegacyFormValueGetProc},
        {u"LegacyFormValueSetProc", &E::LegacyFormValueSetProc},
    };
    // The prefix has to agree with the owner that HandlerName puts before a row's handler, and it
    // also covers the procedures of the form and event parts. No data is passed, so AddProc fills
    // in the bridge's ProcData. These calls re-enter the supply table while it is being set up,
    // which works because its flag is set beforehand.
    for (const auto &p : procs)
        TVdScriptClassSupply::AddProc(QStringLiteral("TVandrelRttiBridge.") + Text(p.name), p.code);

    // ClassOf consults these entries before the streaming registry, so "TButton" resolves here
    // even if no component class has been registered. A library that later adds a class under the
    // same name replaces the entry.
    const struct {
        const char16_t *name;
        TClass hostClass;
    } classes[] = {
        {u"TFmxObject", &TFmxObject::staticMetaObject},
        {u"TControl", &TControl::staticMetaObject},
        {u"TComponent", &TComponent::staticMetaObject},
        {u"TForm", &TForm::staticMetaObject},
        {u"TButton", &TButton::staticMetaObject},
        {u"TRectangle", &TRectangle::staticMetaObject},
        {u"TText", &TText::staticMetaObject},
        {u"TListView", &TListView::staticMetaObject},
        {u"TTouchManager", &TTouchManager::staticMetaObject},
        {u"TOrientationSensor", &TOrientationSensor::staticMetaObject},
        {u"TUxWaitingIndicator", &TUxWaitingIndicator::staticMetaObject},
        {u"TUxGridOptions", &TUxGridOptions::staticMetaObject},
        {u"TUxGridAppearance", &TUxGridAppearance::staticMetaObject},
        {u"TUxTabSetTabSize", &TUxTabSetTabSize::staticMetaObject},
        {u"TUxTabSetLayout", &TUxTabSetLayout::staticMetaObject},
        {u"TVdStringList", &TVdStringList::staticMetaObject},
    };
    for (const auto &c : classes)
        TVdScriptClassSupply::AddClass(Text(c.name), c.hostClass);
}

// Defines one script class from its row and then its members. Null is returned both when the
// supply has no host class and when the scripter returns no class; only the first case is noted in
// the list.
TdiClass *TVdScriptClassRegistry::DefineClassRow(TdiCustomScripter &scripter, const TVdClassRow &row,
                                                 QStringList *missing)
{
    // The host name serves twice: as the key into the supply and, when the row gives no
    // ScriptName, as the name scripts see.
    const QString hostName = Text(row.HostName);
    TClass hostClass = TVdScriptClassSupply::ClassOf(hostName);
    if (!hostClass) {
        Note(missing, QStringLiteral("class ") + hostName);
        return nullptr;
    }
    const QString scriptName = row.ScriptName ? Text(row.ScriptName) : hostName;
    TdiClass *c = scripter.DefineClassByRTTI(hostClass, scriptName, kDefaultVisibilityFilter, row.Recursive,
                                             row.Redefine);
    // Members go straight to the class just returned, so the ClassName of the row's member block
    // plays no part here. It matters only in DefineMemberBlock.
    if (c)
        DefineMemberRows(scripter, *c, row.Members, missing);
    return c;
}

// Adds the rows of one block to an existing class. Each row is resolved by name, checked and then
// defined on its own, so one unresolved handler costs only its own member and the rest of the
// block still goes in.
void TVdScriptClassRegistry::DefineMemberRows(TdiCustomScripter &scripter, TdiClass &c, const TVdMemberBlock &block,
                                              QStringList *missing)
{
    for (const TVdMemberRow &row : block.Rows) {
        const QString name = Text(row.Name);
        // A row that names no handler and a row whose handler is not supplied both end with an
        // empty procedure. The check further down tells them apart by looking at row.Handler as
        // well: only a name without code drops the row.
        const TGenericProc handler = row.Handler ? TVdScriptClassSupply::ProcOf(HandlerName(block.HandlerOwner, row.Handler))
                                                 : TGenericProc{};
        const TGenericProc setter = row.Setter ? TVdScriptClassSupply::ProcOf(HandlerName(block.HandlerOwner, row.Setter))
                                               : TGenericProc{};
        const TClass valueClass = ValueClassOf(scripter, row.ValueClass);
        // A row is all or nothing: a property without its setter would turn read-only. A value
        // class nobody supplies yet leaves the value untyped (objects still bind when called).
        if ((row.Handler && !handler.Code) || (row.Setter && !setter.Code)) {
            Note(missing, c.Name() + u'.' + name);
            continue;
        }
        // Noted but not skipped: the member is still defined, with a null value class. The entry
        // reads like "Class.Member (untyped ValueClass)", which sets it apart from the entry of a
        // dropped row.
        if (row.ValueClass && !valueClass)
            Note(missing, c.Name() + u'.' + name + QStringLiteral(" (untyped ") + Text(row.ValueClass) + u')');
        // The row's Count goes to DefineProp for a property and is the parameter count for a
        // method. The Optional and Hints columns are read only in the method branch.
        if (row.Kind == TVdRowKind::Property) {
            c.DefineProp(name, row.Type, handler, setter, valueClass, false, row.Count);
        } else {
            // A negative Optional stands for the full Count. With Count 3, an Optional of -1
            // passes 3, while 0 passes 0 and 1 passes 1. Zero therefore has to be written out in a
            // row that wants no optional parameters.
            const int optional = row.Optional < 0 ? row.Count : row.Optional;
            c.DefineMethod(name, row.Count, row.Type, valueClass, handler, row.Kind == TVdRowKind::ClassMethod,
                           optional, row.Hints ? Text(row.Hints) : QString());
        }
    }
}

// Extends a class that is already known to the scripter; it never creates one. It must run after
// the step that defines the class, otherwise the whole block is left out.
void TVdScriptClassRegistry::DefineMemberBlock(TdiCustomScripter &scripter, const TVdMemberBlock &block,
                                               QStringList *missing)
{
    TdiClass *c = scripter.ClassByName(QStringView(block.ClassName));
    if (!c) {
        // Each row is reported separately, so a block of three rows for an unknown class gives
        // three entries. They have the same "Class.Member" form as a row dropped for its handler.
        for (const TVdMemberRow &row : block.Rows)
            Note(missing, Text(block.ClassName) + u'.' + Text(row.Name));
        return;
    }
    DefineMemberRows(scripter, *c, block, missing);
}

namespace {

// True when the script class offers every public method the host class declares itself.
bool OffersOwnMethods(const TdiClass *c, const QMetaObject *host)
{
    // An undefined script class offers nothing, so the caller goes on to define it, even when the
    // host declares no methods of its own.
    if (!c)
        return false;
    // Starting at methodOffset leaves out inherited methods. Signals and slots have other method
    // types and are passed over as well, so only public invokable methods are compared. The match
    // is by name alone: overloads count as present as soon as one method of that name exists.
    for (int m = host->methodOffset(); m < host->methodCount(); ++m) {
        const QMetaMethod method = host->method(m);
        if (method.methodType() == QMetaMethod::Method && method.access() == QMetaMethod::Public &&
            !c->MethodByName(QString::fromLatin1(method.name())))
            return false;
    }
    return true;
}

// The persistent non-component classes of a class's properties, its ancestors' included. Meta-
// objects never change, so each class is read once per process (on the main thread, where
// scripters are prepared).
const QList<const QMetaObject *> &PartTypesOf(const QMetaObject *mo)
{
    // The cache is filled without a lock, hence the main-thread rule. The returned reference
    // points into this hash, and a later call may insert and move its entries, so it must not be
    // held across another call.
    static QHash<const QMetaObject *, QList<const QMetaObject *>> cache;
    auto it = cache.find(mo);
    if (it != cache.end())
        return *it;
    QList<const QMetaObject *> types;
    // The range begins after QObject's own properties and runs to the full count, which takes in
    // what the ancestors between QObject and this class declare.
    for (int p = QObject::staticMetaObject.propertyCount(); p < mo->propertyCount(); ++p) {
        // Null for values without a meta-object, such as numbers and strings; for a property
        // holding a pointer to a QObject class it is the meta-object of that class.
        const QMetaObject *type = mo->property(p).metaType().metaObject();
        // Components are left out even though they are persistent too. The contains test keeps a
        // type once when several properties share it.
        if (type && type->inherits(&TPersistent::staticMetaObject) && !type->inherits(&TComponent::staticMetaObject) &&
            !types.contains(type))
            types << type;
    }
    return *cache.insert(mo, std::move(types));
}

} // namespace

// Finds the persistent helper objects that scripts can reach through properties of the defined
// classes, at any depth, and defines those whose own methods are not yet on offer. The starting
// set is whatever the scripter holds at the moment of the call, so classes defined afterwards are
// not searched.
void TVdScriptClassRegistry::DefineHandedOutParts(TdiCustomScripter &scripter)
{
    // The meta-objects are collected before anything is defined, so the index loop never runs over
    // a class list that is growing. Classes without a host class have no properties to follow and
    // are left out.
    QList<const QMetaObject *> pending;
    const TdiClasses &classes = scripter.Classes();
    for (int i = 0; i < classes.Count(); ++i)
        if (const QMetaObject *mo = classes.Items(i)->ClassRef)
            pending << mo;
    QSet<const QMetaObject *> walked;
    QList<const QMetaObject *> parts;
    // A worklist instead of recursion. If X has a property of type P and P has one of type Q,
    // taking X adds P, taking P adds Q, and taking Q adds nothing, so the loop ends.
    while (!pending.isEmpty()) {
        const QMetaObject *mo = pending.takeLast();
        // Needed for termination: part types may refer to each other or to themselves, and the
        // same class may be queued more than once.
        if (walked.contains(mo))
            continue;
        walked.insert(mo);
        for (const QMetaObject *type : PartTypesOf(mo))
            if (!walked.contains(type)) {
                // The type is recorded for definition and also queued, so that its own properties
                // are searched. It can be recorded twice if it is found again before its turn
                // comes; the OffersOwnMethods test below is then simply made a second time.
                parts << type;
                pending << type;
            }
    }
    for (const QMetaObject *part : std::as_const(parts)) {
        const QString name = HostClassName(part);
        // A class that already offers all the methods its host declares is left as it stands,
        // which keeps members defined from the tables untouched.
        if (OffersOwnMethods(scripter.ClassByName(name), part))
            continue;
        scripter.DefineClass(part, name);
        // Recursion is off because the walk above has already followed the nested part types. The
        // visibility filter is the same one DefineClassRow uses.
        scripter.DefineClassByRTTI(part, name, kDefaultVisibilityFilter, false, roInclude);
    }
}

// Runs the three registration steps in a fixed order on one scripter. The first two share the list
// of missing rows; the constants step takes none. DefineHandedOutParts is not part of this
// sequence and has to be called separately, once the classes it should search are defined.
void TVdScriptClassRegistry::RegisterComponentClasses(TdiCustomScripter &scripter, QStringList *missing)
{
    RegisterComponentFamilies(scripter, missing);
    RegisterFactoryMethods(scripter, missing);
    RegisterConstants(scripter);
}
