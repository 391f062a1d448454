/*
 * Builds a JSON description of the script classes a designer can place: their properties with
 * default values, their events and their methods. BuildJSON filters the scripter's registered
 * classes and gives each remaining one to a short-lived TClassExport. That object makes an
 * instance where it can, reads defaults from it, and frees it when the class is done. Native
 * properties are described before script-registered ones, and a shared set of seen names keeps a
 * name from being described twice. NativeProperty and ChildList call each other to describe nested
 * objects, bounded by a depth limit and a list of objects already being visited.
 */
#include "Vd.ScriptApiExport.h"

#include "Vd.DesignerCatalog.h"

#include "FMX.Controls.h"
#include "diClasses.h"
#include "diRtti.h"
#include "diScripter.h"
#include "diVariant.h"

#include "System.Classes.h"
#include "System.SysUtils.h"
#include "System.UITypes.h"

#include <QSet>
#include "System.IOUtils.h"

#include <algorithm>
#include <initializer_list>
#include <string_view>

namespace {

using TNames = std::initializer_list<std::u16string_view>;

// Letter case is ignored here. InNamesExact below is the strict counterpart, and the two are not
// interchangeable: some lists are tested with one in one place and with the other elsewhere.
bool InNames(QStringView name, TNames names)
{
    return std::any_of(names.begin(), names.end(), [name](std::u16string_view n) {
        return name.compare(QStringView(n.data(), qsizetype(n.size())), Qt::CaseInsensitive) == 0;
    });
}

bool InNamesExact(QStringView name, TNames names)
{
    return std::any_of(names.begin(), names.end(),
                       [name](std::u16string_view n) { return name == QStringView(n.data(), qsizetype(n.size())); });
}

// Never exported (list A).
constexpr TNames kNeverExported = {
    u"ComObject", u"ComponentCount", u"ComponentIndex", u"ComponentState", u"ComponentStyle", u"DesignInfo",
    u"VCLComObject", u"Observers", u"Components", u"Root", u"Stored", u"ChildrenCount", u"Children", u"Data",
    u"Index", u"ActionClient", u"ClipChildren", u"ClipParent", u"EnableDragHighlight", u"CanParentFocus",
    u"DisableFocusEffect", u"TouchTargetExpansion", u"HelpType", u"HelpKeyword", u"HelpContext", u"StylesData",
    u"Action", u"ControlType", u"StyledSettings", u"TintObject", u"IconTintObject"};
// Blocked everywhere (list B).
constexpr TNames kBlocked = {u"BackColor", u"OnChange", u"Parent", u"Owner", u"Canvas",
                             u"Bitmap", u"Gradient", u"Resource", u"ImageLink"};
// The properties a designer offers at the top level (list C).
constexpr TNames kTopLevel = {
    u"Name", u"Caption", u"ClientWidth", u"ClientHeight", u"Position", u"WindowState", u"BorderStyle", u"Text",
    u"Visible", u"Enabled", u"Opacity", u"HitTest", u"Align", u"Anchors", u"Width", u"Height", u"Margins",
    u"Padding", u"TextPrompt", u"ReadOnly", u"VdTagInt", u"vdTagInt", u"VdTagStr", u"vdTagStr", u"VdTag", u"BtTag",
    u"Thickness", u"Fill", u"Stroke", u"WordWrap", u"Trimming", u"TextSettings", u"vdProSettings", u"IsChecked",
    u"ItemIndex", u"ListType", u"Selected", u"PictureSourcePath", u"Password", u"IsPassword", u"MaxLength",
    u"KeyboardType", u"FieldType", u"FilterChar", u"CharCase", u"TextAlign", u"VertTextAlign", u"vdBarcodeReader",
    u"Date", u"DateValue", u"DateFormat", u"URL", u"ColumnCount", u"RowCount", u"FixedRows", u"FixedColumns",
    u"DefaultRowHeight", u"AutoSize", u"AutoResize", u"ChartType", u"ChartTitle", u"XAxisText", u"ChartItemsValue",
    u"ChartItemText", u"FormatLabel", u"XValuesAngle", u"JustifyText", u"Picture", u"FileName"};
// The events a designer binds (list D).
constexpr TNames kEvents = {u"OnClick",       u"OnDblClick",  u"OnChange",   u"OnChangeTracking", u"OnSwitch",
                            u"OnItemClick",   u"OnCellClick", u"OnCellDblClick", u"OnMouseDown", u"OnMouseUp",
                            u"OnEnter",       u"OnExit",      u"OnResize",   u"OnKeyDown",        u"OnKeyUp"};
// Methods every object has (list E).
constexpr TNames kHiddenMethods = {
    u"Create", u"Destroy", u"Free", u"NewInstance", u"FreeInstance", u"InitInstance", u"CleanupInstance",
    u"AfterConstruction", u"BeforeDestruction", u"DefaultHandler", u"SafeCallException", u"InheritsFrom",
    u"ClassInfo", u"ClassName", u"ClassParent", u"ClassType", u"InstanceSize", u"MethodAddress", u"MethodName",
    u"QualifiedClassName", u"UnitName", u"UnitScope", u"ToString"};

constexpr TNames kProSettingsNames = {u"vdProSettings", u"ProSettings"};
constexpr TNames kProSettingsTypes = {u"TVdProSettings", u"TVdProButtonSettings", u"TVdProListViewSettings"};
constexpr TNames kListOnly = {u"ViewType", u"ColCount", u"ItemHeight", u"ItemWidth", u"ItemSpace"};

// Stands in for a value read from an instance, since forms are never instantiated here.
struct TDesignerDefault {
    std::u16string_view Name;
    std::u16string_view Value;
    // When true the value is also written as "dfmDefault": ClientWidth gets both entries with 707,
    // while WindowState gets only "default".
    bool Stored;
};
constexpr TDesignerDefault kFormDefaults[] = {
    {u"ClientWidth", u"707", true},        {u"ClientHeight", u"760", true}, {u"Position", u"ScreenCenter", true},
    {u"WindowState", u"wsNormal", false}, {u"BorderStyle", u"Sizeable", false},
};

QString Str(std::u16string_view text)
{
    return QString(reinterpret_cast<const QChar *>(text.data()), qsizetype(text.size()));
}

bool HasAncestorNamed(const QMetaObject *mo, TNames names)
{
    // The walk starts at the class itself, so a class matches by its own name as well as by that
    // of any base class.
    for (; mo; mo = mo->superClass())
        if (InNames(QString::fromLatin1(mo->className()), names))
            return true;
    return false;
}

// "TBrush*" -> "TBrush", "Fmx::TAlignLayout" -> "TAlignLayout"; a set is named after its flags.
QString TypeNameOf(QMetaType type)
{
    if (!type.isValid())
        return QString();
    // A set is tested before the pointer and namespace trimming because its name comes from its
    // flags enumeration, not from the type's own name.
    if (IsSetType(type)) {
        const QMetaEnum e = EnumOfType(type);
        if (e.isValid())
            return QString::fromLatin1(e.name());
    }
    QString name = QString::fromLatin1(type.name());
    if (name.endsWith(QLatin1Char('*')))
        name.chop(1);
    const qsizetype colon = name.lastIndexOf(QLatin1String("::"));
    // Names with template arguments are left whole. Cutting at the last "::" would turn
    // "QList<Fmx::TItem>" into "TItem>".
    if (colon >= 0 && !name.contains(QLatin1Char('<')))
        name = name.mid(colon + 2);
    return name.trimmed();
}

bool IsStringKind(QMetaType type)
{
    switch (RttiTypeKind(type)) {
    case tkString: case tkLString: case tkWString: case tkUString: return true;
    default: return false;
    }
}

// The value names of an enumeration, lowest value first.
QStringList EnumNames(const QMetaEnum &e)
{
    // The keys are collected with their values so they can be ordered by value and not by
    // declaration. The sort is stable, so two names for the same value stay in declaration order.
    std::vector<std::pair<int, QString>> keys;
    for (int i = 0; i < e.keyCount(); ++i)
        keys.emplace_back(e.value(i), QString::fromLatin1(e.key(i)));
    std::stable_sort(keys.begin(), keys.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    QStringList names;
    for (const auto &key : keys)
        names << key.second;
    return names;
}

// Turns a property value into the text used for its defaults. Empty text has two meanings: an
// empty string value, or a value without a text form, such as an object or an enumeration value
// without a name. AddValue tells them apart by the property's type.
QString ValueText(QMetaType type, const QVariant &value)
{
    if (!type.isValid() || !value.isValid())
        return QString();
    // Colours are caught before the switch on the type's kind, so that they get this fixed form:
    // eight hexadecimal digits padded with zeros. The value 0x80 becomes "#00000080".
    if (type == QMetaType::fromType<TAlphaColor>())
        return QStringLiteral("#%1").arg(value.value<TAlphaColor>().Value, 8, 16, QLatin1Char('0')).toUpper();
    switch (RttiTypeKind(type)) {
    case tkInteger:
    case tkInt64:
        return value.toString();
    case tkChar:
    case tkWChar:
        return value.toString();
    case tkEnumeration: {
        if (IsBooleanType(type))
            return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
        const QMetaEnum e = EnumOfType(type);
        // A value that matches no key gives a null key, which becomes empty text, and the property
        // then gets no default.
        const char *key = e.isValid() ? e.valueToKey(value.toInt()) : nullptr;
        return key ? QString::fromLatin1(key) : QString();
    }
    case tkSet: {
        const QMetaEnum e = EnumOfType(type);
        const int bits = value.toInt();
        QStringList members;
        // A key of value 0 is skipped because its bit test would succeed for every set. A key made
        // of several bits is listed beside its parts: with A = 1, B = 2 and AB = 3, the value 3
        // gives "[A,B,AB]". An empty set gives "[]".
        for (int i = 0; e.isValid() && i < e.keyCount(); ++i)
            if (e.value(i) != 0 && (bits & e.value(i)) == e.value(i))
                members << QString::fromLatin1(e.key(i));
        return QLatin1Char('[') + members.join(QLatin1Char(',')) + QLatin1Char(']');
    }
    case tkFloat:
        return VariantFloatToText(value.toDouble());
    case tkString:
    case tkLString:
    case tkWString:
    case tkUString:
        return value.toString();
    default:
        return QString();
    }
}

QString KindName(TdiTypeKind kind)
{
    // The table is indexed by the numeric value of TdiTypeKind, so its order must follow that
    // enumeration exactly. A new kind needs its name at the matching place.
    static const char *const names[] = {"tkUnknown", "tkInteger", "tkChar",    "tkEnumeration", "tkFloat",
                                        "tkString",  "tkSet",     "tkClass",   "tkMethod",      "tkWChar",
                                        "tkLString", "tkWString", "tkVariant", "tkArray",       "tkRecord",
                                        "tkInterface", "tkInt64", "tkDynArray", "tkUString"};
    // The cast to an unsigned type makes a negative kind a huge number, so this one comparison
    // rejects values on both sides of the table.
    return std::size_t(kind) < std::size(names) ? QString::fromLatin1(names[kind]) : QString();
}

// One class being described: its flags, its throw-away instance and the walk's working sets.
class TClassExport {
public:
    // The class family is worked out once from the ancestry. Accepts and Expands consult these
    // flags for each property, so a class derived from a listed one follows the same rules.
    TClassExport(TdiClass *c, const QMetaObject *mo) : FClass(c), FMeta(mo)
    {
        FPro = HasAncestorNamed(mo, {u"TVdProVisualControl"});
        FList = HasAncestorNamed(mo, {u"TVdProListView", u"TvdListView"});
        FEdit = HasAncestorNamed(mo, {u"TVdProEdit", u"TvdEdit", u"TVdMemo", u"TVDProMemo"});
        FImage = HasAncestorNamed(mo, {u"TVdProImage", u"TVdImage"});
        FForm = IsFormClass(mo);
    }
    ~TClassExport()
    {
        if (FInstance)
            TObject::Free(FInstance);
    }
    // A copy would hold the same FInstance, and both destructors would free it.
    TClassExport(const TClassExport &) = delete;
    TClassExport &operator=(const TClassExport &) = delete;

    static bool IsFormClass(const QMetaObject *mo)
    {
        return HasAncestorNamed(mo, {u"TCommonCustomForm", u"TCustomForm", u"TForm"});
    }

    std::unique_ptr<TJSONObject> Build();

private:
    void CreateInstance();
    void AddNativeProperties(TJSONArray &properties);
    void AddScriptMembers(TJSONArray &properties, TJSONArray &events);
    std::unique_ptr<TJSONArray> Methods() const;

    bool Accepts(const QString &name, const QString &parent) const;
    bool Expands(const QString &name, const QString &parent, const QString &typeName) const;
    bool StoresDefault(const QString &name, const QString &parent, QObject *object, const QMetaProperty &p,
                       const QString &text) const;
    std::unique_ptr<TJSONObject> NativeProperty(const QMetaProperty &p, QObject *object, int depth,
                                                const QString &parent);
    std::unique_ptr<TJSONObject> ScriptProperty(TdiProperty *p);
    // Reads the value of p on object into the property object (default, dfmDefault) and
    // answers the object value, if any.
    QObject *AddValue(TJSONObject &out, const QMetaProperty &p, QObject *object, const QString &name,
                      const QString &parent, const QString *designerDefault = nullptr, bool designerStored = false);
    std::unique_ptr<TJSONArray> ChildList(QObject *object, const QMetaObject *type, const QString &parent, int depth);
    static void AddAllowedValues(TJSONObject &out, QMetaType type);

    TdiClass *FClass;
    const QMetaObject *FMeta;
    bool FPro = false, FList = false, FEdit = false, FImage = false, FForm = false;
    // Owned here, and null for a form or a class that cannot be made. The description then rests
    // on type information, without defaults read from an object.
    TComponent *FInstance = nullptr;
    QSet<QString> FSeen;            // letter case counts
    std::vector<QObject *> FVisited; // objects being described, against cycles
};

void TClassExport::CreateInstance()
{
    // Forms are left out because their defaults come from kFormDefaults, and only a TComponent can
    // be stored in FInstance.
    if (FForm || !FMeta->inherits(&TComponent::staticMetaObject))
        return;
    const QString name = QString::fromLatin1(FMeta->className());
    const TComponentClass *c = ComponentClassByName(name);
    // A class found by name is used only if its meta object is exactly this one. Otherwise another
    // class of the same name, or a base class, would supply the defaults. The designer's catalogue
    // is asked first and the general class registry second.
    if (!c || c->MetaObject != FMeta)
        c = GetClass(name);
    // A class without a factory cannot be made here: it is described from its type alone.
    if (!c || c->MetaObject != FMeta || !c->Create)
        return;
    // The instance gets no owner, so the destructor above is responsible for freeing it.
    FInstance = c->Create(nullptr);
}

// Decides whether a property belongs in the description, given the name of the property that
// contains it; an empty parent means the top level. The first test that applies settles the
// answer, so the order matters: general and family refusals come first, then the rules for
// particular parents, and last the top-level list.
bool TClassExport::Accepts(const QString &name, const QString &parent) const
{
    if (InNames(name, kBlocked))
        return false;
    // These names are refused only at the top level of this family. Under a parent such as
    // vdProSettings the same name goes on to the later tests, where Fill, for example, is
    // accepted.
    if (FPro && parent.isEmpty() &&
        InNames(name, {u"Fill", u"Stroke", u"Corners", u"XRadius", u"YRadius", u"CornerType", u"vdTextSettings",
                       u"TextSettings", u"Caption", u"Size", u"Left", u"Top"}))
        return false;
    // The answer is final in both directions: an edit class gets these names although kTopLevel
    // lacks them, and other classes lose them under any parent.
    if (InNames(name, {u"HasError", u"ErrorText", u"ContentMarginsLeft", u"ContentMarginsTop", u"ContentMarginsRight",
                       u"ContentMarginsBottom"}))
        return FEdit;
    if (InNames(name, {u"ListType", u"ViewType", u"ColCount", u"ItemHeight", u"ItemWidth", u"ItemSpace"}))
        return FList;
    // Settings objects work the other way round from the parents below: a name is accepted unless
    // a test here refuses it, so a newly published setting shows up without a change to any list.
    if (InNames(parent, kProSettingsNames)) {
        if (SameText(name, QStringLiteral("TextSettings")))
            return false;
        if (InNames(name, kListOnly))
            return FList;
        if (InNames(name, {u"PictureAutoFit", u"PictureStretch"}))
            return FImage;
        return true;
    }
    struct TParentRule {
        TNames Parents;
        TNames Children;
    };
    // Each row lists the only children accepted under its parents. Position, for example, accepts
    // X and Y and refuses anything else. A parent should appear in one row only, because the first
    // matching row decides.
    static const TParentRule rules[] = {
        {{u"Fill"}, {u"Color", u"Kind"}},
        {{u"Stroke"}, {u"Color", u"Kind", u"Thickness"}},
        {{u"Position"}, {u"X", u"Y"}},
        {{u"Margins", u"Padding"}, {u"Left", u"Top", u"Right", u"Bottom"}},
        {{u"Font"}, {u"Family", u"Size", u"Style", u"Name"}},
        {{u"Picture"}, {u"FileName", u"Url"}},
        {{u"Properties"}, {u"Picture", u"AutoSize"}},
    };
    for (const TParentRule &rule : rules)
        if (InNames(parent, rule.Parents))
            return InNames(name, rule.Children);
    if (InNames(parent, {u"TextSettings", u"vdTextSettings"}))
        return true;
    // This list also judges the children of a parent without a rule above, not just the properties
    // at the top level.
    return InNames(name, kTopLevel);
}

// Decides whether an object property also gets a "children" list. The refusals come first, so a
// name such as Size stays closed even when its type is among those that open.
bool TClassExport::Expands(const QString &name, const QString &parent, const QString &typeName) const
{
    if (InNames(name, {u"ProSettings", u"SelfOwnMaterial", u"Size", u"Scale", u"RotationCenter"}))
        return false;
    const bool proSettingsType = InNames(typeName, kProSettingsTypes);
    if (SameText(name, QStringLiteral("Properties")) && proSettingsType)
        return false;
    if (FPro && InNames(name, {u"Fill", u"Stroke", u"vdTextSettings", u"TextSettings"}))
        return false;
    if (SameText(name, QStringLiteral("TextSettings")) && InNames(parent, kProSettingsNames))
        return false;
    // A property that is left out of its parent must not be opened either, so acceptance is a
    // precondition here.
    if (!Accepts(name, parent))
        return false;
    // Either the name or the type is enough. A property of type TFont opens under whatever
    // accepted name it has, and Fill opens whatever its type is called.
    return InNames(name, {u"vdProSettings", u"Position", u"Margins", u"Padding", u"Fill", u"Stroke", u"TextSettings",
                          u"Font", u"Picture", u"Properties"}) ||
           proSettingsType ||
           InNames(typeName, {u"TVdTextSettings", u"TVdFontSettings", u"TVdProImagePicture", u"TVdProImageProperties",
                              u"TBounds", u"TPosition", u"TBrush", u"TStrokeBrush", u"TFont", u"TTextSettings"});
}

// Decides whether a default is repeated as "dfmDefault". The empty and neutral texts are ruled out
// first, so a Width of "0" is refused although Width is otherwise accepted without asking the
// property.
bool TClassExport::StoresDefault(const QString &name, const QString &parent, QObject *object, const QMetaProperty &p,
                                 const QString &text) const
{
    // The comparison with these texts is exact, as ValueText spells them. "False" is dropped,
    // whereas "True" goes on to the tests below.
    if (text.isEmpty() ||
        InNames(parent, {u"vdProSettings", u"ProSettings", u"TextSettings", u"vdTextSettings", u"Font", u"Fill",
                         u"Stroke", u"Picture", u"Properties"}) ||
        InNamesExact(text, {u"0", u"False", u"[]", u"None", u"#00000000"}))
        return false;
    if (parent.isEmpty() && InNames(name, {u"Width", u"Height"}))
        return true;
    // X and Y of a Position count even without an object to read from, because this test comes
    // before the one that needs the object.
    if (SameText(parent, QStringLiteral("Position")) && InNames(name, {u"X", u"Y"}))
        return true;
    // The native classes declare no default values, so a stored property always counts.
    return object && p.isValid() && p.isStored();
}

void TClassExport::AddAllowedValues(TJSONObject &out, QMetaType type)
{
    const TdiTypeKind kind = RttiTypeKind(type);
    // Booleans are excluded explicitly because they are of the enumeration kind as well, and would
    // otherwise be looked up like a list of named values.
    if ((kind != tkEnumeration && kind != tkSet) || IsBooleanType(type))
        return;
    const QMetaEnum e = EnumOfType(type);
    if (!e.isValid())
        return;
    auto values = std::make_unique<TJSONArray>();
    // For a set this includes a key of value 0, which ValueText leaves out when it writes the
    // members of a value.
    for (const QString &name : EnumNames(e))
        values->Add(name);
    out.AddPair(QStringLiteral("allowedValues"), std::move(values));
    out.AddPair(QStringLiteral("selectionMode"), kind == tkSet ? QStringLiteral("multiple") : QStringLiteral("single"));
}

QObject *TClassExport::AddValue(TJSONObject &out, const QMetaProperty &p, QObject *object, const QString &name,
                                const QString &parent, const QString *designerDefault, bool designerStored)
{
    // A designer default replaces the instance's value completely. Returning nullptr leaves the
    // caller with only the declared type for any children.
    if (designerDefault) {
        out.AddPair(QStringLiteral("default"), *designerDefault);
        if (designerStored)
            out.AddPair(QStringLiteral("dfmDefault"), *designerDefault);
        return nullptr;
    }
    if (!object || !p.isValid() || !p.isReadable())
        return nullptr;
    const QVariant value = p.read(object);
    const QString text = ValueText(p.metaType(), value);
    // An empty string is a genuine default and is written. For other types empty text means there
    // is nothing to write, so the entry is omitted.
    if (!text.isEmpty() || IsStringKind(p.metaType()))
        out.AddPair(QStringLiteral("default"), text);
    if (StoresDefault(name, parent, object, p, text))
        out.AddPair(QStringLiteral("dfmDefault"), text);
    // The object goes back to the caller so that its own properties can be described. It may be
    // null even for an object property, when nothing is assigned to it.
    return (p.metaType().flags() & QMetaType::PointerToQObject) ? value.value<QObject *>() : nullptr;
}

// Describes one property and, through ChildList, the properties of the object it holds. The answer
// is nullptr for a name Accepts refuses, so callers test it before adding it to their array.
std::unique_ptr<TJSONObject> TClassExport::NativeProperty(const QMetaProperty &p, QObject *object, int depth,
                                                          const QString &parent)
{
    const QString name = QString::fromLatin1(p.name());
    if (!Accepts(name, parent))
        return nullptr;
    auto out = std::make_unique<TJSONObject>();
    const QString typeName = TypeNameOf(p.metaType());
    out->AddPair(QStringLiteral("name"), name);
    out->AddPair(QStringLiteral("type"), typeName);
    out->AddPair(QStringLiteral("writable"), p.isWritable());
    AddAllowedValues(*out, p.metaType());

    // A form is described with the designer's defaults for a new form.
    const QString *designerDefault = nullptr;
    bool designerStored = false;
    QString designerValue;
    // The rows apply only to the form's own properties; a nested property with the same name is
    // not touched.
    if (FForm && depth == 0 && parent.isEmpty())
        for (const TDesignerDefault &row : kFormDefaults)
            if (SameText(name, Str(row.Name))) {
                designerValue = Str(row.Value);
                designerDefault = &designerValue;
                designerStored = row.Stored;
            }
    QObject *child = AddValue(*out, p, object, name, parent, designerDefault, designerStored);
    // The live object's class is preferred to the declared type, because it may be a subclass that
    // publishes more properties.
    const QMetaObject *childType = child ? child->metaObject() : p.metaType().metaObject();
    // Type information can also carry a meta object for types that are not object pointers, such
    // as an enumeration declared in a class. Without this reset, that enclosing class could be
    // described as the property's children.
    if (!(p.metaType().flags() & QMetaType::PointerToQObject) && !child)
        childType = nullptr;
    // Properties at depth 3 may still open and their children stand at depth 4, where it ends. An
    // empty list is dropped, so "children" is present only when it holds something.
    if (depth <= 3 && childType && Expands(name, parent, typeName))
        if (auto children = ChildList(child, childType, name, depth + 1); children && children->Count() > 0)
            out->AddPair(QStringLiteral("children"), std::move(children));
    return out;
}

// Lists the accepted properties of an object, or those of a bare type when there is no object.
// Refusals yield an empty list and never nullptr.
std::unique_ptr<TJSONArray> TClassExport::ChildList(QObject *object, const QMetaObject *type, const QString &parent,
                                                    int depth)
{
    auto list = std::make_unique<TJSONArray>();
    if (depth > 4 || !type)
        return list;
    // Only live objects can be checked for cycles. A description made from types alone is kept
    // finite by the depth limit, for example when a type has a property of its own type.
    if (object) {
        if (std::find(FVisited.begin(), FVisited.end(), object) != FVisited.end())
            return list; // a cycle: the object is being described further up
        FVisited.push_back(object);
    }
    // Removes the object again however the function ends, including by an exception. The object is
    // therefore marked only while it is being described, and may appear again in a sibling branch.
    struct Leave {
        std::vector<QObject *> &visited;
        QObject *object;
        ~Leave()
        {
            if (object)
                visited.pop_back();
        }
    } leave{FVisited, object};

    // The first property of a given name wins within this object. The set is local, so the same
    // name can still appear in other objects.
    QSet<QString> taken;
    for (const QMetaProperty &p : RttiPublishedProperties(object ? object->metaObject() : type)) {
        const QString name = QString::fromLatin1(p.name());
        // Events are recognised by type or by the prefix "On", which is matched with its letter
        // case, and they are never listed among the children.
        if (!p.isReadable() || InNames(name, kNeverExported) || InNames(name, kBlocked) || IsMethodType(p.metaType()) ||
            name.startsWith(QLatin1String("On")) || taken.contains(name))
            continue;
        taken.insert(name);
        if (auto child = NativeProperty(p, object, depth, parent))
            list->Add(std::move(child));
    }
    return list;
}

void TClassExport::AddNativeProperties(TJSONArray &properties)
{
    for (const QMetaProperty &p : RttiPublishedProperties(FMeta)) {
        const QString name = QString::fromLatin1(p.name());
        // For a class other than a form just "Name" is taken from the native side; its other
        // properties come from the script registration in AddScriptMembers. A form offers all its
        // published properties that Accepts lets through.
        if (!p.isReadable() || (!FForm && name != QLatin1String("Name")) || FSeen.contains(name) ||
            !Accepts(name, QString()))
            continue;
        // The name is recorded here so that AddScriptMembers, which runs later, does not describe
        // it a second time.
        FSeen.insert(name);
        if (auto out = NativeProperty(p, FInstance, 0, QString()))
            properties.Add(std::move(out));
    }
}

// Combines two sources: type name and writability come from the script registration, while allowed
// values, defaults and children come from the native property of the same name.
std::unique_ptr<TJSONObject> TClassExport::ScriptProperty(TdiProperty *p)
{
    const QString &name = p->Name();
    auto out = std::make_unique<TJSONObject>();
    const QMetaProperty native = RttiFindProperty(FMeta, name);
    out->AddPair(QStringLiteral("name"), name);
    out->AddPair(QStringLiteral("type"), p->PropTypeName());
    out->AddPair(QStringLiteral("writable"), p->Writeable());
    // Without a native counterpart there is nothing to read, so the entry ends with its name, type
    // and writability.
    if (!native.isValid())
        return out;
    AddAllowedValues(*out, native.metaType());
    QObject *child = AddValue(*out, native, FInstance, name, QString());
    const bool classType = (native.metaType().flags() & QMetaType::PointerToQObject) != 0;
    const QMetaObject *childType = child ? child->metaObject() : (classType ? native.metaType().metaObject() : nullptr);
    // The registered type name takes precedence, and the native one fills in when the registration
    // has none. Expands decides by this name, so the choice affects whether children appear.
    const QString typeName = p->PropTypeName().isEmpty() ? TypeNameOf(native.metaType()) : p->PropTypeName();
    // The property itself counts as depth 0, so its children start at 1, just as they do in
    // NativeProperty.
    if (childType && Expands(name, QString(), typeName))
        if (auto children = ChildList(child, childType, name, 1); children && children->Count() > 0)
            out->AddPair(QStringLiteral("children"), std::move(children));
    return out;
}

void TClassExport::AddScriptMembers(TJSONArray &properties, TJSONArray &events)
{
    const TdiProperties &registered = FClass->Properties();
    for (int i = 0; i < registered.Count(); ++i) {
        TdiProperty *p = registered.Items(i);
        const QString &name = p->Name();
        // Letter case counts here, unlike in ChildList, which compares the same list without
        // regard to case.
        if (InNamesExact(name, kNeverExported) || FSeen.contains(name))
            continue;
        // The name is marked before the tests below, so a later registration of it is skipped even
        // if this one turns out not to be exported.
        FSeen.insert(name);
        // Events branch off before Accepts is asked. That matters for OnChange: kBlocked refuses
        // it as a property, yet it is exported as an event because kEvents contains it.
        if (p->DataType == tkMethod || name.startsWith(QLatin1String("On"))) {
            if (!InNames(name, kEvents))
                continue;
            auto event = std::make_unique<TJSONObject>();
            event->AddPair(QStringLiteral("name"), name);
            event->AddPair(QStringLiteral("type"), p->PropTypeName());
            event->AddPair(QStringLiteral("writable"), p->Writeable());
            events.Add(std::move(event));
            continue;
        }
        if (!Accepts(name, QString()))
            continue;
        properties.Add(ScriptProperty(p));
    }
}

std::unique_ptr<TJSONArray> TClassExport::Methods() const
{
    auto methods = std::make_unique<TJSONArray>();
    const TdiMethods &registered = FClass->Methods();
    for (int i = 0; i < registered.Count(); ++i) {
        const TdiMethod *m = registered.Items(i);
        if (InNames(m->Name(), kHiddenMethods))
            continue;
        auto out = std::make_unique<TJSONObject>();
        out->AddPair(QStringLiteral("name"), m->Name());
        QString result = m->ResultTypeName();
        // A missing type name is replaced by "void" when there is no result, and by the name of
        // the kind, such as "tkInteger", when there is one.
        if (result.isEmpty())
            result = m->ResultDataType == tkNone ? QStringLiteral("void") : KindName(m->ResultDataType);
        out->AddPair(QStringLiteral("returnType"), result);
        out->AddPair(QStringLiteral("classMethod"), m->IsClassMethod);
        auto parameters = std::make_unique<TJSONArray>();
        const TdiDataDefs &defs = m->ArgDefs();
        for (int a = 0; a < m->ArgCount(); ++a) {
            // The registration may hold fewer definitions than the method has arguments; the
            // missing ones are null and are described by position.
            const TdiDataDef *def = a < defs.Count() ? &defs.Items(a) : nullptr;
            // A definition with no name, no type name and no data type says nothing, so it is
            // treated like a missing one.
            const bool declared =
                def && (!def->Name.isEmpty() || !def->DataTypeName.isEmpty() || def->DataType != tkNone);
            auto parameter = std::make_unique<TJSONObject>();
            // Substitute names count from 1, so an unnamed first argument becomes "Arg1".
            parameter->AddPair(QStringLiteral("name"), declared && !Trim(def->Name).isEmpty()
                                                           ? def->Name
                                                           : QStringLiteral("Arg%1").arg(a + 1));
            // An undeclared argument keeps an empty type, while one declared without a type name
            // falls back to the name of its kind.
            parameter->AddPair(QStringLiteral("type"), !declared                       ? QString()
                                                       : !def->DataTypeName.isEmpty() ? def->DataTypeName
                                                                                      : KindName(def->DataType));
            parameter->AddPair(QStringLiteral("byRef"), m->IsByRefArg(a));
            // Optional arguments are the last ones. With three arguments and one default, 3 - 1 =
            // 2, so only the argument at index 2 is marked optional.
            parameter->AddPair(QStringLiteral("optional"), a >= m->ArgCount() - m->DefArgCount);
            if (declared && !def->DefaultValueText.isEmpty())
                parameter->AddPair(QStringLiteral("default"), def->DefaultValueText);
            parameters->Add(std::move(parameter));
        }
        out->AddPair(QStringLiteral("parameters"), std::move(parameters));
        methods->Add(std::move(out));
    }
    return methods;
}

std::unique_ptr<TJSONObject> TClassExport::Build()
{
    CreateInstance();
    // The instance is put on the visited list before anything is read, so a property that leads
    // back to it does not describe the whole class again. It stays there for the life of this
    // object.
    if (FInstance)
        FVisited.push_back(FInstance);
    auto properties = std::make_unique<TJSONArray>();
    auto events = std::make_unique<TJSONArray>();
    // The native pass must come before the script pass: both fill FSeen, and the first to meet a
    // name describes it.
    AddNativeProperties(*properties);
    AddScriptMembers(*properties, *events);

    auto out = std::make_unique<TJSONObject>();
    out->AddPair(QStringLiteral("name"), FClass->Name());
    out->AddPair(QStringLiteral("ancestor"), FClass->AncestorName);
    out->AddPair(QStringLiteral("properties"), std::move(properties));
    out->AddPair(QStringLiteral("events"), std::move(events));
    out->AddPair(QStringLiteral("methods"), Methods());
    return out;
}

// Compiled-image classes, engine internals, libraries and TObject describe nothing a designer
// places.
bool IsInternalClass(const TdiClass *c)
{
    const QString &name = c->Name();
    // The test for a null ClassRef also protects the caller's next steps, since IsDesignable and
    // TClassExport use the meta object without checking it.
    return c->IsImplicit() || name.startsWith(QLatin1String("TdiInternalObject")) ||
           (name.startsWith(QLatin1String("Tat")) && name.endsWith(QLatin1String("Library"))) || !c->ClassRef ||
           name == QLatin1String("TObject");
}

// Requires a class with a ClassRef, which IsInternalClass has to confirm first.
bool IsDesignable(const TdiClass *c)
{
    const QMetaObject *mo = c->ClassRef;
    if (!mo->inherits(&TComponent::staticMetaObject))
        return false;
    // Among the form classes only TvdForm itself passes, whatever its letter case. Controls pass
    // through their ancestry.
    const bool placeable = (TClassExport::IsFormClass(mo) && SameText(c->Name(), QStringLiteral("TvdForm"))) ||
                           mo->inherits(&TControl::staticMetaObject);
    // The common base classes are excluded by name, since they would otherwise pass as controls.
    return placeable &&
           !InNames(c->Name(), {u"TComponent", u"TvdComponent", u"TControl", u"TvdControl", u"TFmxObject", u"TObject"});
}

} // namespace

std::unique_ptr<TJSONObject> TVdScriptApiExport::BuildJSON(TdiCustomScripter *scripter)
{
    auto classes = std::make_unique<TJSONArray>();
    const TdiClasses &registered = scripter->Classes();
    for (int i = 0; i < registered.Count(); ++i) {
        TdiClass *c = registered.Items(i);
        // The tests run from left to right, and IsDesignable relies on the first one having ruled
        // out a null ClassRef. The prefix is compared in upper case, so "Tvd" and "TVd" both
        // match.
        if (IsInternalClass(c) || !c->Name().toUpper().startsWith(QLatin1String("TVD")) || !IsDesignable(c))
            continue;
        // The temporary lives until the end of this statement, so the class's instance is freed
        // before the next class is started, and no more than one of these instances exists at a
        // time.
        classes->Add(TClassExport(c, c->ClassRef).Build());
    }
    auto root = std::make_unique<TJSONObject>();
    root->AddPair(QStringLiteral("classes"), std::move(classes));
    return root;
}

// The document is complete in memory before the file is touched, so an exception while describing
// a class leaves an existing file as it was.
void TVdScriptApiExport::ExportToFile(TdiCustomScripter *scripter, const QString &fileName)
{
    const std::unique_ptr<TJSONObject> document = BuildJSON(scripter);
    // A UTF-8 byte-order mark precedes the JSON text, so a reader has to accept or skip those
    // three bytes before parsing.
    TFile::WriteAllBytes(fileName, {"\xEF\xBB\xBF", document->ToJSON().toUtf8()});
}
