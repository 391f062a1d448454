#pragma once
// TVdProFactory: the native procedures through which a script makes the pro controls and pro
// settings objects (methods of the script form class: "CreateProSettings", "AddNewProButton",
// ...), and the member procedures that give some pro classes script members their
// meta-objects lack (the combo box's AddItem and Items, SetNextFocus of the edit, ...).
//
// A creation procedure, called on a form, does in this order: takes the form as owner; reads
// the parent (argument 0, nil allowed); creates the control owned by the form (the panel and
// the vertical scroll box begin an update on it first, which the factory never ends); names it
// from argument 1 (empty: unnamed; a taken or invalid name raises the framework's component
// error, leaving the control owned by the form, unparented and unannounced); applies the kind's
// text (argument 2) and defaults; sets the parent (nil too); hands it to the bridge's creation
// hook; returns it. A current object or a parent argument that is not a component raises the
// invalid-cast error before anything is made. Settings defaults go through the control's own
// settings object, so each one re-applies the control.
//
// Member procedures called on an object of another class do nothing (getters answer empty).
//
// The procedures are supplied to the registry by name ("TVdProFactory.AddNewProButtonProc")
// from Supply, together with the pro classes under their script names; the registry's rows give
// their script names and arguments. The list, grid, image and web-browser procedures come from
// Vd.ProFactories.Views.cpp through their own supply call.

#include "Vd.FactorySteps.h"
#include "Vd.ScriptArgs.h"
#include "Vd.VandrelRttiBridge.h"

#include "FMX.Types.h"
#include "System.SysUtils.h"
#include "diConvert.h"
#include "diRtti.h"
#include "diVirtualMachine.h"

class TdiCustomScripter;

class TVdProFactory {
public:
    TVdProFactory() = delete;

    // Hands the pro classes and this file's procedures to the script class supply.
    static void Supply();

    // A pro class under its script name: supplied to the registry's class rows and remembered
    // for RegisterTo. The other files of the pro factory add theirs the same way.
    static void AddScriptClass(const QString &scriptName, TClass hostClass);
    // Gives every pro class added so far its full definition in scripter (every property it
    // publishes, its ancestors' included, then its own members), before the registry's
    // component step adds the factory's members to them. Part of the UI family's
    // registration; nothing for nullptr.
    static void RegisterTo(TdiCustomScripter *scripter);

    // --- Creation procedures -------------------------------------------------------------------
    static void CreateProSettingsProc(void *data, TdiVirtualMachine *machine);
    static void AddNewProPanelProc(void *data, TdiVirtualMachine *machine);
    static void AddNewProLabelProc(void *data, TdiVirtualMachine *machine);
    static void AddNewProButtonProc(void *data, TdiVirtualMachine *machine);
    static void AddNewProStatusBadgeProc(void *data, TdiVirtualMachine *machine);
    static void AddNewProSecondaryButtonProc(void *data, TdiVirtualMachine *machine);
    static void AddNewProEditProc(void *data, TdiVirtualMachine *machine);
    static void AddNewProSearchEditProc(void *data, TdiVirtualMachine *machine);
    static void AddNewProDateEditProc(void *data, TdiVirtualMachine *machine);
    static void AddNewProRadioGroupProc(void *data, TdiVirtualMachine *machine);
    static void AddNewProSwitchProc(void *data, TdiVirtualMachine *machine);
    static void AddNewProMemoProc(void *data, TdiVirtualMachine *machine);
    static void AddNewProComboBoxProc(void *data, TdiVirtualMachine *machine);

    // --- Member procedures ---------------------------------------------------------------------
    // SetNextFocus of the edit and the combo box: applied only to a control.
    static void ProEditSetNextFocusProc(void *data, TdiVirtualMachine *machine);
    static void ProComboBoxAddItemProc(void *data, TdiVirtualMachine *machine);
    static void ProComboBoxGetValueIndexProc(void *data, TdiVirtualMachine *machine);
    static void ProComboBoxGetItemIndexProc(void *data, TdiVirtualMachine *machine);
    static void ProComboBoxItemsGetProc(void *data, TdiVirtualMachine *machine);
    static void ProComboBoxSetNextFocusProc(void *data, TdiVirtualMachine *machine);
    static void ProRadioGroupAddItemProc(void *data, TdiVirtualMachine *machine);

    // --- Views: list view, designer panel, items, image, web browser, grid, vertical scroll box
    // (Vd.ProFactories.Views.cpp) ------------------------------------------------------------
    // Hands the view classes and their procedures to the script class supply.
    static void SupplyViews();
    static void AddNewProWebBrowserProc(void *data, TdiVirtualMachine *machine);
    static void AddNewProListViewDesignerPanelProc(void *data, TdiVirtualMachine *machine);
    static void NewProItemsProc(void *data, TdiVirtualMachine *machine);
    static void AddNewProListViewProc(void *data, TdiVirtualMachine *machine);
    static void AddNewProImageProc(void *data, TdiVirtualMachine *machine);
    static void AddNewVertScrollBoxProc(void *data, TdiVirtualMachine *machine);
    static void AddNewProGridProc(void *data, TdiVirtualMachine *machine);
    static void ProListViewAddItemProc(void *data, TdiVirtualMachine *machine);
    static void ProListViewClearProc(void *data, TdiVirtualMachine *machine);
    static void ProWebBrowserEvaluateJavaScriptProc(void *data, TdiVirtualMachine *machine);
    static void ProWebBrowserNavigateProc(void *data, TdiVirtualMachine *machine);
    static void ProWebBrowserGoBackProc(void *data, TdiVirtualMachine *machine);
    static void ProWebBrowserGoForwardProc(void *data, TdiVirtualMachine *machine);
    static void ProWebBrowserReloadProc(void *data, TdiVirtualMachine *machine);
    static void ProWebBrowserLoadFileProc(void *data, TdiVirtualMachine *machine);
    static void ProWebBrowserClearCacheProc(void *data, TdiVirtualMachine *machine);
    static void ProWebBrowserLoadHTMLProc(void *data, TdiVirtualMachine *machine);
    static void ProGridConnectDataSetProc(void *data, TdiVirtualMachine *machine);
    static void ProGridBeginUpdateProc(void *data, TdiVirtualMachine *machine);
    static void ProGridEndUpdateProc(void *data, TdiVirtualMachine *machine);
    static void ProGridClearSelectionProc(void *data, TdiVirtualMachine *machine);
    static void ProGridCellsGetProc(void *data, TdiVirtualMachine *machine);
    static void ProGridCellsSetProc(void *data, TdiVirtualMachine *machine);
    static void ProGridColumnWidthsGetProc(void *data, TdiVirtualMachine *machine);
    static void ProGridColumnWidthsSetProc(void *data, TdiVirtualMachine *machine);
    static void ProGridRowHeightsGetProc(void *data, TdiVirtualMachine *machine);
    static void ProGridRowHeightsSetProc(void *data, TdiVirtualMachine *machine);
    static void ProGridHorzAlignmentsGetProc(void *data, TdiVirtualMachine *machine);
    static void ProGridHorzAlignmentsSetProc(void *data, TdiVirtualMachine *machine);
    static void ProGridVertAlignmentsGetProc(void *data, TdiVirtualMachine *machine);
    static void ProGridVertAlignmentsSetProc(void *data, TdiVirtualMachine *machine);
    static void ProGridFontSizesGetProc(void *data, TdiVirtualMachine *machine);
    static void ProGridFontSizesSetProc(void *data, TdiVirtualMachine *machine);
    static void ProGridFontStylesGetProc(void *data, TdiVirtualMachine *machine);
    static void ProGridFontStylesSetProc(void *data, TdiVirtualMachine *machine);
    static void ProGridFontNamesGetProc(void *data, TdiVirtualMachine *machine);
    static void ProGridFontNamesSetProc(void *data, TdiVirtualMachine *machine);
    static void ProGridColorsGetProc(void *data, TdiVirtualMachine *machine);
    static void ProGridColorsSetProc(void *data, TdiVirtualMachine *machine);
    static void ProGridFontColorsGetProc(void *data, TdiVirtualMachine *machine);
    static void ProGridFontColorsSetProc(void *data, TdiVirtualMachine *machine);
    static void ProGridRowCountGetProc(void *data, TdiVirtualMachine *machine);
    static void ProGridRowCountSetProc(void *data, TdiVirtualMachine *machine);
    static void ProGridColumnCountGetProc(void *data, TdiVirtualMachine *machine);
    static void ProGridColumnCountSetProc(void *data, TdiVirtualMachine *machine);
    static void ProGridAutoSizeColumnsProc(void *data, TdiVirtualMachine *machine);
};

// The steps of a creation procedure, shared by every file of the pro factory.
namespace VdProFactorySteps {

using VdFactorySteps::AnnounceAndReturn;
using VdFactorySteps::OwnerOf;
using VdFactorySteps::ParentArg;

// The steps done inline for a control: create owned by the form, begin an update when asked,
// name from argument 1, setup (the kind's text and defaults), the parent (nil too), announce,
// return.
template <typename T, typename Setup>
T *MakeInline(TdiVirtualMachine *m, Setup setup, bool beginUpdate = false)
{
    TComponent *owner = OwnerOf(m);
    TComponent *parent = ParentArg(m);
    auto *object = new T(owner);
    if (beginUpdate)
        object->BeginUpdate();
    TVandrelRttiBridge::SetComponentName(object, VdArgs::Str(m, 1));
    setup(object);
    object->SetParent(dynamic_cast<TFmxObject *>(parent));
    AnnounceAndReturn(m, object);
    return object;
}

// The object a member procedure was called on when it has class T, else nullptr.
template <typename T>
T *Self(TdiVirtualMachine *m)
{
    return dynamic_cast<T *>(m->CurrentObject());
}

} // namespace VdProFactorySteps
