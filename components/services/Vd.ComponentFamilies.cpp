#include "Vd.ComponentFamilies.h"

#include "Vd.NativeFmxRegistry.h"
#include "Vd.ScriptRegistry.h"

void VdInstallComponentFamilies()
{
    TVdScriptFamilies &families = TVdScriptRegistry::Families();
    // One line per family, in the order of the slots:
    TVdNativeFmxRegistry::Install(); // the UI library's classes and procedures, before any scripter
    families.NativeFmx = &TVdNativeFmxRegistry::RegisterTo;
}
