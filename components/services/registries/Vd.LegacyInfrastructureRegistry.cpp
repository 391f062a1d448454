/*
 * Gives one scripter the infrastructure classes and the event-kind constants that scripts pass
 * when they attach events. Four classes are defined straight from their type information, the
 * value box registers itself, and the constants then go into the system library. The same constant
 * table is handed out by EventConstants, so code outside the scripter reads the very rows that
 * scripts see.
 */
#include "Vd.LegacyInfrastructureRegistry.h"

#include "Vd.LegacyBasisControl.h"
#include "Vd.LegacyPython.h"
#include "Vd.LegacyShareService.h"
#include "Vd.LegacyValue.h"

#include "System.SysUtils.h"
#include "diConvert.h"
#include "diRegistryTable.h"
#include "diScripter.h"
#include "diVirtualMachine.h"

namespace {

// The event kinds of AddNewEvent, under their own names.
constexpr TdiConstantRow kEventKinds[] = {
    {u"tbeOnClick", tbeOnClick},
    {u"tbeOnEnter", tbeOnEnter},
    {u"tbeOnExit", tbeOnExit},
    {u"tbeOnItemClick", tbeOnItemClick},
    {u"tbeOnChange", tbeOnChange},
    {u"tbeOnChangeTracking", tbeOnChangeTracking},
    {u"tbeOnGetQRCode", tbeOnGetQRCode},
    {u"tbeOnTimer", tbeOnTimer},
    {u"tbeOnFormResize", tbeOnFormResize},
    {u"tbeOnFormActivate", tbeOnFormActivate},
    {u"tbeOnFormClose", tbeOnFormClose},
    {u"tbeOnFormCloseQuery", tbeOnFormCloseQuery},
    {u"tbeOnFormDeactivate", tbeOnFormDeactivate},
    {u"tbeOnFormHide", tbeOnFormHide},
    {u"tbeOnFormShow", tbeOnFormShow},
    {u"tbeOnFormKeyDown", tbeOnFormKeyDown},
    {u"tbeOnFormKeyUp", tbeOnFormKeyUp},
    {u"tbeOnFormBackground", tbeOnFormBackground},
    {u"tbeOnFormTerminate", tbeOnFormTerminate},
    {u"tbeOnMotionSensorChoosing", tbeOnMotionSensorChoosing},
    {u"tbeOnMotionSensorStateChanged", tbeOnMotionSensorStateChanged},
    {u"tbeOnMQTTStatusChanged", tbeOnMQTTStatusChanged},
    {u"tbeOnMQTTPublishReceived", tbeOnMQTTPublishReceived},
    {u"tbeOnVirtualKeyboardShown", tbeOnVirtualKeyboardShown},
    {u"tbeOnVirtualKeyboardHidden", tbeOnVirtualKeyboardHidden},
    {u"tbeOnGridCellClick", tbeOnGridCellClick},
    {u"tbeOnGesture", tbeOnGesture},
    {u"tbeOnMouseDown", tbeOnMouseDown},
    {u"tbeOnMouseMove", tbeOnMouseMove},
    {u"tbeOnMouseUp", tbeOnMouseUp},
    {u"tbeOnProGridCellClick", tbeOnProGridCellClick},
    {u"tbeOnProGridCellDblClick", tbeOnProGridCellDblClick},
    {u"tbeOnMQTTClientConnected", tbeOnMQTTClientConnected},
    {u"tbeOnMQTTClientDisconnected", tbeOnMQTTClientDisconnected},
    {u"tbeOnMQTTClientMessage", tbeOnMQTTClientMessage},
    {u"tbeOnProWebBrowserBeforeNavigate", tbeOnProWebBrowserBeforeNavigate},
    {u"tbeOnProWebBrowserNavigateComplete", tbeOnProWebBrowserNavigateComplete},
    {u"tbeOnTap", tbeOnTap},
    {u"tbeOnKeyUp", tbeOnKeyUp},
    {u"tbeOnKeyDown", tbeOnKeyDown},
};
// With 40 rows and the last one worth 39, adding or dropping a kind at either end stops the build
// until this line is updated. Two middle rows swapped would still pass, though each name keeps its
// right value because it is taken from its enumerator.
static_assert(std::size(kEventKinds) == 40 && kEventKinds[39].Value == 39);

} // namespace

// The span points at the table itself, which lasts as long as the program, so callers may keep it
// without copying.
std::span<const TdiConstantRow> TVdLegacyInfrastructureRegistry::EventConstants()
{
    return kEventKinds;
}

void TVdLegacyInfrastructureRegistry::RegisterTo(TdiCustomScripter *scripter)
{
    if (!scripter)
        return;
    // Every class defined here shares one visibility filter and one set of options; only the type
    // information and the script name differ.
    const auto define = [scripter](TClass hostClass, const char16_t *name) {
        return scripter->DefineClassByRTTI(hostClass, RowText(name), kDefaultVisibilityFilter, false, roInclude);
    };
    define(&TBasisControl::staticMetaObject, u"TBasisControl");
    define(&TPythonEngine::staticMetaObject, u"TPythonEngine");
    define(&TvdPythonEngine::staticMetaObject, u"TvdPythonEngine");
    define(&TvdShareService::staticMetaObject, u"TvdShareService");
    // The value box with the runtime's own members: SourceValue reads as AsVariant (an empty box
    // reads Null) and writes as SetVariant.
    TvdValue::RegisterScriptClass(scripter);
    // The constants belong to the system library and not to a class, so a script writes tbeOnClick
    // without a qualifier.
    AddConstantRows(*scripter->SystemLibrary(), kEventKinds);
}
