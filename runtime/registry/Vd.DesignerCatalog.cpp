/*
 * Holds a fixed table of 72 component rows and turns it into class descriptions, resolving each
 * row's class by name at the time of the call. Resolution asks the lookups added by other layers
 * first and falls back to a second table of framework classes. The registration step walks the
 * resolved list and hands the usable classes to the framework's class registry. The lookup list
 * and the registration flag are process-wide state without a lock. Lookups have to be added before
 * the registration step first runs, because that step consults them only once.
 */
#include "Vd.DesignerCatalog.h"

#include "FMX.DateTimeCtrls.h"
#include "FMX.Edit.h"
#include "FMX.Layouts.h"
#include "FMX.ListBox.h"
#include "FMX.Memo.h"
#include "FMX.Objects.h"
#include "FMX.SearchBox.h"
#include "FMX.StdCtrls.h"

#include "System.SysUtils.h"

#include <algorithm>
#include <iterator>

namespace {

// One catalogue row in plain literals, so that the whole table can be constexpr. It holds no class
// pointer: the class is looked up by Name on each catalogue build, and a row remains valid when
// nothing answers to it.
struct TCatalogRow {
    const char *Name;
    bool CanParent;
    bool DesignGuide;
    float Width;
    float Height;
};

// Rows 1-22 are framework classes, 23-57 the native wrappers and other script components,
// 58-72 the pro controls.
constexpr TCatalogRow kCatalog[] = {
    {"TButton", false, false, 100, 32},
    {"TLabel", false, false, 100, 32},
    {"TEdit", false, false, 100, 32},
    {"TPanel", true, false, 160, 120},
    {"TCheckBox", false, false, 120, 28},
    {"TRadioButton", false, false, 120, 28},
    {"TTrackBar", false, false, 150, 28},
    {"TProgressBar", false, false, 150, 24},
    {"TSwitch", false, false, 80, 28},
    {"TArcDial", false, false, 80, 80},
    {"TRectangle", true, false, 160, 120},
    {"TCircle", false, false, 80, 80},
    {"TImage", false, false, 120, 120},
    {"TPath", false, false, 120, 80},
    {"TMemo", false, false, 200, 120},
    {"TDateEdit", false, false, 140, 32},
    {"TListBox", false, false, 160, 160},
    {"TComboBox", false, false, 140, 32},
    {"TLayout", true, true, 160, 120},
    {"TScrollBox", true, true, 200, 160},
    {"TVertScrollBox", true, true, 200, 160},
    {"THorzScrollBox", true, true, 200, 120},
    {"TvdButton", false, false, 100, 32},
    {"TvdLabel", false, false, 100, 32},
    {"TvdEdit", false, false, 100, 32},
    {"TVdPanel", true, false, 160, 120},
    {"TvdRectangle", true, false, 160, 120},
    {"TVdCircle", false, false, 80, 80},
    {"TVdImage", false, false, 120, 120},
    {"TVdMemo", false, false, 200, 120},
    {"TVdDateEdit", false, false, 140, 32},
    {"TvdComboBox", false, false, 140, 32},
    {"TVdCheckBox", false, false, 120, 28},
    {"TVdRadioButton", false, false, 120, 28},
    {"TvdSwitch", false, false, 80, 28},
    {"TVdNumberBox", false, false, 100, 32},
    {"TSearchBox", false, false, 140, 32},
    {"TVdExpander", true, false, 200, 120},
    {"TVdLayout", true, true, 160, 120},
    {"TVdScaledLayout", true, true, 160, 120},
    {"TVdMenuFrame", true, true, 160, 120},
    {"TVDGridLayout", true, true, 200, 160},
    {"TVdFlowLayout", true, true, 200, 120},
    {"TVdVertScrollBox", true, true, 200, 160},
    {"TVdHorzScrollBox", true, true, 200, 120},
    {"TVdFramedScrollBox", true, true, 200, 160},
    {"TvdListView", false, false, 200, 200},
    {"TvdStringGrid", false, false, 240, 160},
    {"TVdPageControl", true, false, 240, 180},
    {"TVdPageControlContainer", true, true, 220, 140},
    {"TVdRadioGroup", false, false, 160, 100},
    {"TVdHTMLText", false, false, 200, 80},
    {"TVdSyntaxMemo", false, false, 240, 160},
    {"TVdQRCodeGenerator", false, false, 120, 120},
    {"TVdChart", false, false, 240, 160},
    {"TVdAnimatedImage", false, false, 120, 120},
    {"TVdWebBrowser", false, false, 240, 180},
    {"TVdProPanel", true, false, 160, 120},
    {"TVdProLabel", false, false, 100, 32},
    {"TVdProButton", false, false, 100, 32},
    {"TVdProEdit", false, false, 140, 32},
    {"TVdProSearchEdit", false, false, 160, 32},
    {"TVdProDateEdit", false, false, 140, 32},
    {"TVdProSwitch", false, false, 80, 28},
    {"TVdProRadioGroup", false, false, 160, 100},
    {"TVdProListView", false, false, 200, 200},
    {"TVdProListViewDesignerPanel", true, false, 200, 80},
    {"TVdProImage", false, false, 120, 120},
    {"TVDProMemo", false, false, 200, 120},
    {"TVDProWebBrowser", false, false, 240, 180},
    {"TVDProComboBox", false, false, 140, 32},
    {"TVDProGrid", false, false, 240, 160},
};
// Ties the table to the count promised in the header. Adding or removing a row means changing this
// number, the row ranges noted above the table and the header's text together.
static_assert(std::size(kCatalog) == 72);

// Gives one TComponentClass per T. The object is a function-local static, so repeated calls return
// the same address and callers may keep the pointer for the life of the process.
template <typename T>
const TComponentClass *FrameworkClass()
{
    // The name comes from the meta-object, not from the table row that led here. The captureless
    // lambda is the factory: it makes a new T under the given owner.
    static const TComponentClass c{QString::fromLatin1(T::staticMetaObject.className()), &T::staticMetaObject,
                                   [](TComponent *owner) -> TComponent * { return new T(owner); }};
    return &c;
}

using TClassGetter = const TComponentClass *(*)();

// Pairs a name with a getter instead of a finished TComponentClass. The class object holds a
// QString and is built at run time, so storing the getter keeps the table constexpr and delays
// construction to the first match.
struct TFrameworkRow {
    const char *Name;
    TClassGetter Class;
};

// The catalogue's framework classes that the FMX-like layer has.
constexpr TFrameworkRow kFrameworkClasses[] = {
    {"TButton", &FrameworkClass<TButton>},
    {"TLabel", &FrameworkClass<TLabel>},
    {"TEdit", &FrameworkClass<TEdit>},
    {"TPanel", &FrameworkClass<TPanel>},
    {"TCheckBox", &FrameworkClass<TCheckBox>},
    {"TRadioButton", &FrameworkClass<TRadioButton>},
    {"TTrackBar", &FrameworkClass<TTrackBar>},
    {"TSwitch", &FrameworkClass<TSwitch>},
    {"TRectangle", &FrameworkClass<TRectangle>},
    {"TCircle", &FrameworkClass<TCircle>},
    {"TImage", &FrameworkClass<TImage>},
    {"TPath", &FrameworkClass<TPath>},
    {"TMemo", &FrameworkClass<TMemo>},
    {"TDateEdit", &FrameworkClass<TDateEdit>},
    {"TListBox", &FrameworkClass<TListBox>},
    {"TComboBox", &FrameworkClass<TComboBox>},
    {"TLayout", &FrameworkClass<TLayout>},
    {"TScrollBox", &FrameworkClass<TScrollBox>},
    {"TVertScrollBox", &FrameworkClass<TVertScrollBox>},
    {"THorzScrollBox", &FrameworkClass<THorzScrollBox>},
    {"TSearchBox", &FrameworkClass<TSearchBox>},
};

// A function-local static exists from the first call on, so a lookup can be added without
// depending on the initialisation order of globals in other files.
std::vector<TVdComponentClassLookup> &Lookups()
{
    static std::vector<TVdComponentClassLookup> lookups;
    return lookups;
}

bool g_catalogClassesRegistered = false;

// Accepts nullptr, so unresolved catalogue rows can be passed straight in. A class without a
// factory is refused too, since the registry is given c->Create along with the meta-object.
bool IsPersistent(const TComponentClass *c)
{
    return c && c->MetaObject && c->Create && c->MetaObject->inherits(&TPersistent::staticMetaObject);
}

} // namespace

TVdDesignerComponentInfo MakeDesignerComponentInfo(const TComponentClass *compClass, bool canParent, bool designGuide,
                                                   float defaultWidth, float defaultHeight)
{
    TVdDesignerComponentInfo info;
    info.CompClass = compClass;
    info.CanParent = canParent;
    info.DesignGuide = designGuide;
    info.DefaultWidth = defaultWidth;
    info.DefaultHeight = defaultHeight;
    // Without a class the name stays empty here; DesignerComponentCatalog fills it from the row
    // afterwards.
    if (compClass)
        info.ClassName = compClass->Name;
    return info;
}

std::vector<TVdDesignerComponentInfo> DesignerComponentCatalog()
{
    std::vector<TVdDesignerComponentInfo> catalog;
    catalog.reserve(std::size(kCatalog));
    for (const TCatalogRow &row : kCatalog) {
        const QString name = QString::fromLatin1(row.Name);
        TVdDesignerComponentInfo info =
            MakeDesignerComponentInfo(ComponentClassByName(name), row.CanParent, row.DesignGuide, row.Width, row.Height);
        // Overwrites the name taken from the class, so the entry keeps the table's spelling and
        // has a name even when unresolved. If nothing answers to "TProgressBar", which the
        // framework table lacks, its entry has a null CompClass, the name "TProgressBar" and the
        // size 150 by 24.
        info.ClassName = name;
        catalog.push_back(std::move(info));
    }
    return catalog;
}

void RegisterCatalogClasses()
{
    if (g_catalogClassesRegistered)
        return;
    // Set before the work: a failure half-way is not retried on every scripter.
    g_catalogClassesRegistered = true;
    // Unresolved rows arrive as nullptr and are turned down by RegisterStreamableClass, so the
    // loop needs no check of its own.
    for (const TVdDesignerComponentInfo &info : DesignerComponentCatalog())
        RegisterStreamableClass(info.CompClass);
}

// False covers two cases that the caller cannot tell apart: c is unusable (null, no factory, not
// persistent), or its name is already taken.
bool RegisterStreamableClass(const TComponentClass *c)
{
    // The registry keeps a class under its meta-object's name, so that is the name looked up.
    if (!IsPersistent(c) || GetClass(QString::fromLatin1(c->MetaObject->className())))
        return false;
    RegisterClass(c->MetaObject, c->Create);
    return true;
}

bool CatalogClassesRegistered()
{
    return g_catalogClassesRegistered;
}

void AddComponentClassLookup(TVdComponentClassLookup lookup)
{
    auto &lookups = Lookups();
    // Null is refused here, which lets ComponentClassByName call each entry unchecked. Duplicates
    // are recognised by function address.
    if (lookup && std::find(lookups.begin(), lookups.end(), lookup) == lookups.end())
        lookups.push_back(lookup);
}

void RemoveComponentClassLookup(TVdComponentClassLookup lookup)
{
    auto &lookups = Lookups();
    // Removing a lookup that was never added changes nothing, and the remaining ones keep their
    // order.
    lookups.erase(std::remove(lookups.begin(), lookups.end(), lookup), lookups.end());
}

const TComponentClass *ComponentClassByName(const QString &className)
{
    // The first non-null answer wins, so a layer can put its own class in front of a framework
    // class of the same name. A lookup must not add or remove lookups while it runs, since that
    // would invalidate this loop's iterators.
    for (TVdComponentClassLookup lookup : Lookups())
        if (const TComponentClass *c = lookup(className))
            return c;
    // The names are converted to QString once per process and pushed in table order, so index i
    // here and in kFrameworkClasses means the same class. The loop below relies on that.
    static const std::vector<QString> frameworkNames = [] {
        std::vector<QString> names;
        for (const TFrameworkRow &row : kFrameworkClasses)
            names.push_back(QString::fromLatin1(row.Name));
        return names;
    }();
    for (std::size_t i = 0; i < frameworkNames.size(); ++i)
        if (SameText(className, frameworkNames[i]))
            return kFrameworkClasses[i].Class();
    return nullptr;
}
