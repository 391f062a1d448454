#include "Vd.LegacyComponents.h"

#include "Vd.LegacyColors.h"
#include "Vd.LegacyComponentSetup.h"
#include "Vd.LegacyPaintBox.h"

#include "Vd.ScriptClassSupply.h"
#include "Vd.SystemGlobals.h"

#include "diScripter.h"

namespace {

// Classes scripts reach only through run-time type information.
const struct {
    const char16_t *Name;
    TClass Class;
} kRttiClasses[] = {
    {u"TvdPaintBox", &TvdPaintBox::staticMetaObject},
    {u"TvdAlphaColor", &TvdAlphaColor::staticMetaObject},
    {u"TvdComponentSetup", &TvdComponentSetup::staticMetaObject},
};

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
    supplied = true;
    for (const auto &row : kRttiClasses)
        TVdScriptClassSupply::AddClass(QString::fromUtf16(row.Name), row.Class);
    TVdSystemGlobals::SetUtilityObject(QStringLiteral("vdAlphaColor"), &AlphaColors());
    TVdSystemGlobals::SetUtilityObject(QStringLiteral("vdComponent"), &ComponentSetup());
}

void TVdLegacyComponents::RegisterTo(TdiCustomScripter *scripter)
{
    if (!scripter)
        return;
    for (const auto &row : kRttiClasses) {
        const QString name = QString::fromUtf16(row.Name);
        scripter->DefineClass(row.Class, name);
        scripter->DefineClassByRTTI(row.Class, name, kDefaultVisibilityFilter, false, roInclude);
    }
}
