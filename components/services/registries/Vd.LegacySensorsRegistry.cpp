#include "Vd.LegacySensorsRegistry.h"

#include "Vd.LegacyLocation.h"
#include "Vd.NativeComponents.h"
#include "Vd.SystemGlobals.h"

#include "System.Sensors.Components.h"
#include "diConvert.h"
#include "diRegistryTable.h"
#include "diScripter.h"
#include "diVirtualMachine.h"

namespace {

int g_data = 0; // a handler counts as set only with its data

void MotionActiveGetProc(void *, TdiVirtualMachine *machine)
{
    const auto *sensor = dynamic_cast<TVdMotionSensor *>(machine->CurrentObject());
    machine->ReturnOutputArg(Variant(sensor && sensor->GetActive()));
}

void MotionActiveSetProc(void *, TdiVirtualMachine *machine)
{
    if (auto *sensor = dynamic_cast<TVdMotionSensor *>(machine->CurrentObject()))
        sensor->SetActive(machine->GetInputArgAsBoolean(0));
}

} // namespace

void TVdLegacySensorsRegistry::RegisterTo(TdiCustomScripter *scripter)
{
    if (!scripter)
        return;
    const auto define = [scripter](TClass hostClass, const char16_t *name) {
        return scripter->DefineClassByRTTI(hostClass, RowText(name), kDefaultVisibilityFilter, false, roInclude);
    };
    define(&TVdLocationManager::staticMetaObject, u"TVdLocationManager");
    if (TdiClass *motion = define(&TVdMotionSensor::staticMetaObject, u"TVdMotionSensor"))
        motion->DefineProp(QStringLiteral("Active"), tkVariant, TGenericProc{&MotionActiveGetProc, &g_data},
                           TGenericProc{&MotionActiveSetProc, &g_data});
    define(&TCustomMotionSensor::staticMetaObject, u"TCustomMotionSensor");
}

void TVdLegacySensorsRegistry::Install()
{
    TVdSystemGlobals::MakeLocationManager = [] { return std::make_unique<TVdLocationManager>(false); };
}
