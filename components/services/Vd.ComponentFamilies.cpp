#include "Vd.ComponentFamilies.h"

#include "Vd.LegacyCryptoRegistry.h"
#include "Vd.LegacyDataAccessRegistry.h"
#include "Vd.MQTTNetworkFactory.h"
#include "Vd.ScriptRegistry.h"

void VdInstallComponentFamilies()
{
    TVdScriptFamilies &families = TVdScriptRegistry::Families();
    // One line per family, in the order of the slots:
    families.LegacyCrypto = &TVdLegacyCryptoRegistry::RegisterTo;
    families.LegacyDataAccess = &TVdLegacyDataAccessRegistry::RegisterTo;
    TVdMQTTNetworkFactory::Supply(); // the MQTT classes and procedures of the network factory
}
