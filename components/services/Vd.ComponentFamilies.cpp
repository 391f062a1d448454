#include "Vd.ComponentFamilies.h"

#include "Vd.LegacyCryptoRegistry.h"
#include "Vd.LegacyDataAccessRegistry.h"
#include "Vd.LegacyJSON.h"
#include "Vd.MQTTNetworkFactory.h"
#include "Vd.NativeFmxRegistry.h"
#include "Vd.NetworkFactory.h"
#include "Vd.ProFactories.h"
#include "Vd.ScriptRegistry.h"

void VdInstallComponentFamilies()
{
    TVdScriptFamilies &families = TVdScriptRegistry::Families();
    // One line per family, in the order of the slots:
    TVdNativeFmxRegistry::Install(); // the UI library's classes and procedures, before any scripter
    // The framework classes, then the pro classes' full definitions.
    families.NativeFmx = [](TdiCustomScripter *scripter) {
        TVdNativeFmxRegistry::RegisterTo(scripter);
        TVdProFactory::RegisterTo(scripter);
    };
    TVdProFactory::Supply(); // the pro classes and their procedures
    TVdProFactory::SupplyViews(); // the pro list view, grid, image and web browser
    families.LegacyJSON = &TVdLegacyJSONRegistry::RegisterTo;
    families.LegacyCrypto = &TVdLegacyCryptoRegistry::RegisterTo;
    families.LegacyDataAccess = &TVdLegacyDataAccessRegistry::RegisterTo;

    // The network factory's classes and handlers that the registration tables name: REST, web,
    // gateway, SOAP and chat; then MQTT.
    TVdNetworkFactory::Supply();
    TVdMQTTNetworkFactory::Supply();
}
