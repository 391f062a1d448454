/*
 * Feeds the older helper classes and the legacy forms to the script side along two paths. Supply
 * fills process-wide stores once: the class supply, the form register, the component lookup and
 * two named global objects. RegisterTo works on one scripter and takes only the rows of
 * kRttiClasses. Both read that table, so a row added there reaches both, whereas a new form needs
 * a row in kFormClasses and its own RegisterBasisFormClass call in Supply.
 */
#include "Vd.LegacyComponents.h"

#include "Vd.LegacyColors.h"
#include "Vd.LegacyComponentSetup.h"
#include "Vd.LegacyForms.Draw.h"
#include "Vd.LegacyForms.Game.h"
#include "Vd.LegacyForms.Python.h"
#include "Vd.LegacyForms.Style.h"
#include "Vd.LegacyForms.Syntax.h"
#include "Vd.LegacyPaintBox.h"

#include "Vd.DesignerCatalog.h"
#include "Vd.ScriptClassSupply.h"
#include "Vd.SystemGlobals.h"

#include "diScripter.h"

namespace {

// Classes scripts reach only through run-time type information.
const struct {
    // Used unchanged by Supply and RegisterTo, so a class carries the same name in the supply and
    // in each scripter.
    const char16_t *Name;
    TClass Class;
} kRttiClasses[] = {
    {u"TvdPaintBox", &TvdPaintBox::staticMetaObject},
    {u"TvdAlphaColor", &TvdAlphaColor::staticMetaObject},
    {u"TvdComponentSetup", &TvdComponentSetup::staticMetaObject},
    {u"TVdShaderBuilder", &TVdShaderBuilder::staticMetaObject},
};

// The forms; the runtime's form-class step defines them for scripts.
const TClass kFormClasses[] = {
    &TvdGameForm::staticMetaObject,   &TvdStyleForm::staticMetaObject, &TvdDrawForm::staticMetaObject,
    &TvdSyntaxForm::staticMetaObject, &TvdPythonForm::staticMetaObject,
};

// The forms and the paint box for designs and the script constructor, by name.
const TComponentClass *LookupLegacyComponents(const QString &className)
{
    // Built on the first call and kept for the process, so the returned pointer outlives the call.
    static const TComponentClass paintBox{QStringLiteral("TvdPaintBox"), &TvdPaintBox::staticMetaObject,
                                          [](TComponent *owner) -> TComponent * { return new TvdPaintBox(owner); }};
    if (className.compare(paintBox.Name, Qt::CaseInsensitive) == 0)
        return &paintBox;
    // The name is matched without regard to case, but GetClass is asked with the form's own
    // spelling, so "tvdgameform" becomes a query for "TvdGameForm".
    for (TClass form : kFormClasses)
        if (className.compare(QLatin1String(form->className()), Qt::CaseInsensitive) == 0)
            return GetClass(QLatin1String(form->className()));
    return nullptr;
}

} // namespace

TvdAlphaColor &TVdLegacyComponents::AlphaColors()
{
    static TvdAlphaColor colors;
    return colors;
}

TvdComponentSetup &TVdLegacyComponents::ComponentSetup()
{
    static TvdComponentSetup setup;
    return setup;
}

void TVdLegacyComponents::Supply()
{
    static bool supplied = false;
    if (supplied)
        return;
    // Set before the work, so a call that comes back here from one of the steps below returns at
    // once.
    supplied = true;
    for (const auto &row : kRttiClasses)
        TVdScriptClassSupply::AddClass(QString::fromUtf16(row.Name), row.Class);
    // The class is a template argument, so these calls cannot come from a loop over kFormClasses.
    // LookupLegacyComponents later asks GetClass for the same classes.
    TFrmVandrelBasisForm::RegisterBasisFormClass<TvdGameForm>();
    TFrmVandrelBasisForm::RegisterBasisFormClass<TvdStyleForm>();
    TFrmVandrelBasisForm::RegisterBasisFormClass<TvdDrawForm>();
    TFrmVandrelBasisForm::RegisterBasisFormClass<TvdSyntaxForm>();
    TFrmVandrelBasisForm::RegisterBasisFormClass<TvdPythonForm>();
    for (TClass form : kFormClasses)
        TVdScriptClassSupply::AddClass(QString::fromLatin1(form->className()), form);
    AddComponentClassLookup(&LookupLegacyComponents);
    TVdSystemGlobals::SetUtilityObject(QStringLiteral("vdAlphaColor"), &AlphaColors());
    TVdSystemGlobals::SetUtilityObject(QStringLiteral("vdComponent"), &ComponentSetup());
}

void TVdLegacyComponents::RegisterTo(TdiCustomScripter *scripter)
{
    if (!scripter)
        return;
    for (const auto &row : kRttiClasses) {
        const QString name = QString::fromUtf16(row.Name);
        // The plain definition comes first, in the same order as DefineByRtti in
        // Vd.NativeFmxRegistry.cpp, because it brings in the inherited published properties.
        scripter->DefineClass(row.Class, name);
        scripter->DefineClassByRTTI(row.Class, name, kDefaultVisibilityFilter, false, roInclude);
    }
}
