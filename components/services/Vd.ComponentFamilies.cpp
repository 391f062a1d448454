#include "Vd.ComponentFamilies.h"

#include "Vd.LegacyCryptoRegistry.h"
#include "Vd.LegacyDataAccessRegistry.h"
#include "Vd.LegacyJSON.h"
#include "Vd.ScriptRegistry.h"

void VdInstallComponentFamilies()
{
    TVdScriptFamilies &families = TVdScriptRegistry::Families();
    // One line per family, in the order of the slots:
    families.LegacyJSON = &TVdLegacyJSONRegistry::RegisterTo;
    families.LegacyCrypto = &TVdLegacyCryptoRegistry::RegisterTo;
    families.LegacyDataAccess = &TVdLegacyDataAccessRegistry::RegisterTo;
}
