#pragma once
// TVdNativeFactory: the native procedures through which a script makes the native wrappers
// (methods of the script form class, "AddNewButton", "NewStringList", ...) and the member
// procedures that give a few wrappers script members their meta-objects lack.
//
// A creation procedure, called on a form, does in this order: takes the form as owner; reads the
// parent (argument 0, nil allowed); creates the object owned by the form; names it from argument 1
// (empty: unnamed; a taken or invalid name raises the framework's component error, leaving the
// object owned by the form, unparented and unannounced); applies the kind's text (argument 2) and
// defaults; sets the parent; hands it to the bridge's creation hook; returns it. A current object
// or a parent argument that is not a component raises the invalid-cast error before anything is
// made. "New..." procedures take no parent; the string list and the canvas have no owner either.
// Arguments the script left out read as nil, empty text or 0.
//
// AddNewButton reuses a button the form already owns under that name: it gets the new caption
// (and the parent, when one is given) and is returned without being announced again.
//
// Member procedures called on an object of another class do nothing (getters answer empty, 0).
//
// The procedures are supplied to the registry by name ("TVdNativeFactory.AddNewButtonProc") from
// TVdNativeFactory::Supply; the registry's rows give their script names and arguments.

class TdiVirtualMachine;

class TVdNativeFactory {
public:
    TVdNativeFactory() = delete;

    // Hands every procedure to the script class supply under its qualified name.
    static void Supply();

    // --- Creation procedures -------------------------------------------------------------------
    static void AddNewLayoutProc(void *data, TdiVirtualMachine *machine);
    static void AddNewMediaPlayerProc(void *data, TdiVirtualMachine *machine);
    static void AddNewBitmapListAnimationProc(void *data, TdiVirtualMachine *machine);
    static void AddNewMenuFrameProc(void *data, TdiVirtualMachine *machine);
    static void NewStringListProc(void *data, TdiVirtualMachine *machine);
    static void NewCanvasProc(void *data, TdiVirtualMachine *machine);
    static void AddNewRadioGroupProc(void *data, TdiVirtualMachine *machine);
    static void AddNewHTMLTextProc(void *data, TdiVirtualMachine *machine);
    static void AddNewSyntaxMemoProc(void *data, TdiVirtualMachine *machine);
    static void AddNewQRCodeGeneratorProc(void *data, TdiVirtualMachine *machine);
    static void AddNewChartProc(void *data, TdiVirtualMachine *machine);
    static void AddNewGIFImageProc(void *data, TdiVirtualMachine *machine);
    static void NewControlProc(void *data, TdiVirtualMachine *machine);
    static void AddNewAnimatedImageProc(void *data, TdiVirtualMachine *machine);
    static void AddNewComboBoxProc(void *data, TdiVirtualMachine *machine);
    static void AddNewSwitchProc(void *data, TdiVirtualMachine *machine);
    static void AddNewCheckBoxProc(void *data, TdiVirtualMachine *machine);
    static void AddNewRadioButtonProc(void *data, TdiVirtualMachine *machine);
    static void AddNewExpanderProc(void *data, TdiVirtualMachine *machine);
    static void AddNewNumberBoxProc(void *data, TdiVirtualMachine *machine);
    static void AddNewSearchBoxProc(void *data, TdiVirtualMachine *machine);
    static void AddNewRectangleProc(void *data, TdiVirtualMachine *machine);
    static void AddNewCircleProc(void *data, TdiVirtualMachine *machine);
    static void AddNewImageProc(void *data, TdiVirtualMachine *machine);
    static void AddNewDateEditProc(void *data, TdiVirtualMachine *machine);
    static void AddNewMemoProc(void *data, TdiVirtualMachine *machine);
    static void AddNewTimerProc(void *data, TdiVirtualMachine *machine);
    static void AddNewMotionSensorProc(void *data, TdiVirtualMachine *machine);
    static void AddNewScaledLayoutProc(void *data, TdiVirtualMachine *machine);
    static void AddNewFramedScrollBoxProc(void *data, TdiVirtualMachine *machine);
    static void AddNewNativeLabelProc(void *data, TdiVirtualMachine *machine);
    static void AddNewNativeEditProc(void *data, TdiVirtualMachine *machine);
    static void AddNewNativePanelProc(void *data, TdiVirtualMachine *machine);
    static void AddNewNativeButtonProc(void *data, TdiVirtualMachine *machine);
    static void AddNewNativeListViewProc(void *data, TdiVirtualMachine *machine);
    static void AddNewStringGridProc(void *data, TdiVirtualMachine *machine);
    static void AddNewGridLayoutProc(void *data, TdiVirtualMachine *machine);
    static void AddNewFlowLayoutProc(void *data, TdiVirtualMachine *machine);
    static void AddNewHorzScrollBoxProc(void *data, TdiVirtualMachine *machine);
    static void AddNewPageControlProc(void *data, TdiVirtualMachine *machine);
    static void AddNewPageControlContainerProc(void *data, TdiVirtualMachine *machine);

    // --- Member procedures ---------------------------------------------------------------------
    static void ComboBoxAddItemProc(void *data, TdiVirtualMachine *machine);
    static void ComboBoxGetItemIndexProc(void *data, TdiVirtualMachine *machine);
    static void ComboBoxGetValueIndexProc(void *data, TdiVirtualMachine *machine);
    static void MediaPlayerPlayProc(void *data, TdiVirtualMachine *machine);
    static void MediaPlayerStopProc(void *data, TdiVirtualMachine *machine);
    static void MediaPlayerClearProc(void *data, TdiVirtualMachine *machine);
    static void RadioGroupAddItemProc(void *data, TdiVirtualMachine *machine);
    static void ChartInitSampleProc(void *data, TdiVirtualMachine *machine);
    static void GIFImageLoadFromFileProc(void *data, TdiVirtualMachine *machine);
    static void GIFImagePlayProc(void *data, TdiVirtualMachine *machine);
    static void GIFImageStopProc(void *data, TdiVirtualMachine *machine);
    static void CanvasAssignControlProc(void *data, TdiVirtualMachine *machine);
    static void CanvasBeginSceneProc(void *data, TdiVirtualMachine *machine);
    static void CanvasEndSceneProc(void *data, TdiVirtualMachine *machine);
    static void ControlComponentNameProc(void *data, TdiVirtualMachine *machine);
    static void ControlSetNameProc(void *data, TdiVirtualMachine *machine);
    static void ControlGetClassNameProc(void *data, TdiVirtualMachine *machine);
    static void AnimatedImageLoadFromFileProc(void *data, TdiVirtualMachine *machine);
    static void GridLayoutItemHeightGetProc(void *data, TdiVirtualMachine *machine);
    static void GridLayoutItemHeightSetProc(void *data, TdiVirtualMachine *machine);
    static void GridLayoutItemWidthGetProc(void *data, TdiVirtualMachine *machine);
    static void GridLayoutItemWidthSetProc(void *data, TdiVirtualMachine *machine);
    // Click on any framework control: what a user click does.
    static void ControlClickProc(void *data, TdiVirtualMachine *machine);
};
