#include "Vd.ComponentFamilies.h"

#include "Vd.LegacyComponents.h"
#include "Vd.LegacyCryptoRegistry.h"
#include "Vd.LegacyDataAccessRegistry.h"
#include "Vd.LegacyForms.h"
#include "Vd.LegacyInfrastructureRegistry.h"
#include "Vd.LegacyJSON.h"
#include "Vd.LegacyPackRegistry.h"
#include "Vd.LegacySensorsRegistry.h"
#include "Vd.LegacySystemRegistry.h"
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
    TVdLegacyComponents::Supply();   // its paint box, colour names, component set-up and forms
    // The framework classes, then the pro classes' full definitions.
    families.NativeFmx = [](TdiCustomScripter *scripter) {
        TVdNativeFmxRegistry::RegisterTo(scripter);
        TVdProFactory::RegisterTo(scripter);
    };
    TVdProFactory::Supply(); // the pro classes and their procedures
    TVdProFactory::SupplyViews(); // the pro list view, grid, image and web browser
    families.LegacyJSON = &TVdLegacyJSONRegistry::RegisterTo;
    families.LegacyCrypto = &TVdLegacyCryptoRegistry::RegisterTo;
    families.LegacySensors = &TVdLegacySensorsRegistry::RegisterTo;
    families.LegacyInfrastructure = &TVdLegacyInfrastructureRegistry::RegisterTo;
    families.LegacyDataAccess = &TVdLegacyDataAccessRegistry::RegisterTo;
    families.LegacyPack = &TVdLegacyPackRegistry::RegisterTo;
    families.LegacySystem = &TVdLegacySystemRegistry::RegisterTo;
    TVdLegacySensorsRegistry::Install(); // the global object's location manager
    TFrmVandrelBasisForm::Install(); // the basis form family and its classes, before any scripter

    // The network factory's classes and handlers that the registration tables name: REST, web,
    // gateway, SOAP and chat; then MQTT.
    TVdNetworkFactory::Supply();
    TVdMQTTNetworkFactory::Supply();
}
