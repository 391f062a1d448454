#include "Vd.ComponentFamilies.h"

#include "Vd.ScriptRegistry.h"

void VdInstallComponentFamilies()
{
    TVdScriptFamilies &families = TVdScriptRegistry::Families();
    (void)families;
    // One line per family, in the order of the slots:
}
