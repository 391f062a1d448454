#include "Vd.ComponentFamilies.h"

#include "Vd.NetworkFactory.h"
#include "Vd.ScriptRegistry.h"

void VdInstallComponentFamilies()
{
    TVdScriptFamilies &families = TVdScriptRegistry::Families();
    (void)families;
    // One line per family, in the order of the slots:

    // The classes and handlers the registration tables name.
    TVdNetworkFactory::Supply();
}
