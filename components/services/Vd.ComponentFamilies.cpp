#include "Vd.ComponentFamilies.h"

#include "Vd.LegacyCryptoRegistry.h"
#include "Vd.LegacyDataAccessRegistry.h"
#include "Vd.ScriptRegistry.h"

void VdInstallComponentFamilies()
{
    TVdScriptFamilies &families = TVdScriptRegistry::Families();
    // One line per family, in the order of the slots:
    families.LegacyCrypto = &TVdLegacyCryptoRegistry::RegisterTo;
    families.LegacyDataAccess = &TVdLegacyDataAccessRegistry::RegisterTo;
}
