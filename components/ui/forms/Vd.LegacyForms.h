#pragma once
// The script basis form and its family.
//
// Every form a project script makes is a TFrmVandrelBasisForm or one of its subclasses. The
// basis form builds its standard furniture in code when it is made: a safe-area spacer, a top
// bar with a back button, a title and a menu button, a waiting indicator, an orientation
// sensor, a hidden picture, a hidden list view, a style book and a few actions. At the end of
// that build it calls InitializeContent, through which a subclass adds what makes it what it
// is (the guide form its list, the game form its sprites, ...).
//
// Construction: C++ cannot reach a subclass's override from a base constructor, so a form of
// this family is made in two steps, always through CreateNew or Create (never with a bare
// `new`): the C++ constructor makes the empty form, then the furniture is built and
// InitializeContent runs on the finished object. A subclass declares a public
// `explicit TvdXForm(TComponent *owner)` that only passes the owner on, overrides
// InitializeContent (calling the inherited one first) and registers itself once with
// RegisterBasisFormClass<TvdXForm>() so the framework's class registry (and with it the script
// constructor) makes it through CreateNew.
//
// The script constructor of the bridge makes script forms through that registry, wires the
// form's close and key handlers and re-wires the back and menu buttons; it never builds
// furniture of its own for a form of this family. The form answers the bridge's
// IVdBasisFormChrome (top-bar volume, status-bar style, and its own Run, vdShow and RunModal,
// which the scripts' members of those names reach after the bridge readied the form).
//
// BasisFormStack is the family's own stack of shown forms (Run and vdShow push, the default
// back handler pops, the destructor removes); it is apart from the bridge's navigation history.
//
// Main thread only.

#include "Vd.NativeComponents.h"
#include "Vd.VandrelRttiBridge.Forms.h"

#include "Data.Bind.Components.h"
#include "Data.DB.h"
#include "FMX.ActnList.h"
#include "FMX.Ani.h"
#include "FMX.Forms.h"
#include "FMX.MediaLibrary.Actions.h"
#include "FMX.Objects.h"
#include "System.Sensors.Components.h"
#include "Ux.WaitingIndicator.h"

#include <QPointer>

#include <vector>

class TListViewItem;

// Per-form options of default grid cell drawing (nothing in the system reads them).
class TVDGridDefaultDrawCell : public TPersistent {
    Q_OBJECT
    Q_PROPERTY(QString ColorControlCellValue MEMBER ColorControlCellValue)
    Q_PROPERTY(int ColorControlColID MEMBER ColorControlColID)
    Q_PROPERTY(bool UseDefaultDrawCell MEMBER UseDefaultDrawCell)

public:
    Q_INVOKABLE TVDGridDefaultDrawCell() = default;

    QString ColorControlCellValue;
    int ColorControlColID = 0;
    bool UseDefaultDrawCell = false;
};

class TFrmVandrelBasisForm : public TForm, public IVdBasisFormChrome {
    Q_OBJECT
    Q_PROPERTY(TVDGridDefaultDrawCell *FormGridDefaultDrawCell READ FormGridDefaultDrawCell)
    Q_PROPERTY(TOrientationSensorType FormOrientationSensorType READ GetFormOrientationSensorType WRITE
                   SetFormOrientationSensorType)
    Q_PROPERTY(bool vdTopBarVolume READ TopBarVolume WRITE SetTopBarVolume)
    Q_PROPERTY(QString vdStatusBarStyle READ StatusBarStyle WRITE SetStatusBarStyle)
    // The furniture, each also a component of that name owned by the form (nil once freed).
    Q_PROPERTY(TvdRectangle *LytTopBar READ GetLytTopBar)
    Q_PROPERTY(TvdButton *BtnGoBack READ GetBtnGoBack)
    Q_PROPERTY(TvdButton *BtnFormMenu READ GetBtnFormMenu)
    Q_PROPERTY(TText *LblFormTitle READ GetLblFormTitle)
    Q_PROPERTY(TActionList *FormActionList READ GetFormActionList)
    Q_PROPERTY(TShowShareSheetAction *ShowShareSheet READ GetShowShareSheet)
    Q_PROPERTY(TAction *AnAction READ GetAnAction)
    Q_PROPERTY(TTakePhotoFromCameraAction *TakePhotoFromCamera READ GetTakePhotoFromCamera)
    Q_PROPERTY(TImage *FormPicture READ GetFormPicture)
    Q_PROPERTY(TvdButton *BtnFormPictureShare READ GetBtnFormPictureShare)
    Q_PROPERTY(TBindSourceDB *FormBindSourceDB READ GetFormBindSourceDB)
    Q_PROPERTY(TBindingsList *FormBindingsList READ GetFormBindingsList)
    Q_PROPERTY(TStyleBook *StyleBook1 READ GetStyleBook1)
    Q_PROPERTY(TvdListView *FormVdListView READ GetFormVdListView)
    Q_PROPERTY(TBitmapAnimation *BitmapAnimation1 READ GetBitmapAnimation1)
    Q_PROPERTY(TUxWaitingIndicator *FormWaiting READ GetFormWaiting)
    Q_PROPERTY(TOrientationSensor *FormOrientationSensor READ GetFormOrientationSensor)

public:
    // The kinds of orientation sensor a form may ask for.
    enum class TOrientationSensorType {
        Compass1D,
        Compass2D,
        Compass3D,
        Inclinometer1D,
        Inclinometer2D,
        Inclinometer3D,
        Distance1D,
        Distance2D,
        Distance3D,
    };
    Q_ENUM(TOrientationSensorType)

    // The C++ constructor: an empty form (top-bar volume on). Use CreateNew or Create.
    explicit TFrmVandrelBasisForm(TComponent *owner = nullptr);
    ~TFrmVandrelBasisForm() override;

    // Makes a form of class T (this family) with its furniture and content; nothing is
    // announced. This is what the script constructor calls.
    template <typename T = TFrmVandrelBasisForm>
    static T *CreateNew(TComponent *owner)
    {
        T *form = new T(owner);
        try {
            form->BuildFurniture();
        } catch (...) {
            TObject::Free(form);
            throw;
        }
        return form;
    }
    // CreateNew, then the form is handed to the bridge's object-created hook when it is set.
    template <typename T = TFrmVandrelBasisForm>
    static T *Create(TComponent *owner)
    {
        T *form = CreateNew<T>(owner);
        Announce(form);
        return form;
    }
    // Registers class T with the framework's class registry, made through CreateNew.
    template <typename T>
    static void RegisterBasisFormClass()
    {
        RegisterClass(&T::staticMetaObject, [](TComponent *owner) -> TComponent * { return CreateNew<T>(owner); });
    }

    // --- Members ---------------------------------------------------------------------------
    // The form's own component of that name, nil when absent.
    TComponent *vdFindComponent(const QString &objectName) const;
    // Pushes the form on BasisFormStack and shows it; a form that was not in the normal
    // window state is set to normal and back, so it shows in its state.
    void Run() override;
    // Shows the form modally (a nested loop that returns when it closes). A step queued to
    // the main thread sets the remembered window state again once the loop runs. Does not push
    // the form on BasisFormStack.
    void RunModal() override;
    // Pushes the form on BasisFormStack and shows it.
    void vdShow() override;
    // Closes the form (with the close handling it carries).
    void vdHide();
    void vdSetCaption(const QString &caption);
    // The client size less the safe-area insets, never below 0.
    float vdWidth() const;
    float vdHeight() const;

    // --- Chrome (IVdBasisFormChrome) --------------------------------------------------------
    bool TopBarVolume() const override { return FTopBarVolume; }
    void SetTopBarVolume(bool value) override;
    QString StatusBarStyle() const override { return FStatusBarStyle; }
    void SetStatusBarStyle(const QString &value) override;
    // The floating back-button layout of a form without top bar.
    void ApplyVolumeChrome() override;
    // Works the status-bar style out ("light" or "dark"); the desktop has no status bar to
    // apply it to, so the outcome is only kept (EffectiveStatusBarStyle).
    void ApplyStatusBarStyle() override;
    // The top-bar layout of a form with top bar.
    void LayoutChrome();
    // The outcome of the last ApplyStatusBarStyle: "light", "dark", or empty when the style
    // was left alone (volume on and no explicit style).
    QString EffectiveStatusBarStyle() const { return FEffectiveStatusBarStyle; }
    // Dark by the fill's luminance: (R*299 + G*587 + B*114) div 1000 < 160.
    static bool IsColorDark(TAlphaColor color);
    // The form's fill colour as the status-bar rule reads it (solid colour, first gradient
    // point, else white) is dark.
    bool IsFillDark() const;

    // --- Safe area ---------------------------------------------------------------------------
    TRectF SafeAreaInsets() const { return FSafeAreaInsets; }
    // Stores the insets, lays the chrome out again and fires OnSafeAreaChanged.
    void SafeAreaChanged(const TRectF &insets) override;

    // --- Back navigation and orientation sensor ----------------------------------------------
    // The back button's handler as the class wires it (the script constructor replaces it).
    void DefaultBackClick(TObject *sender);
    // Chooses among the offered orientation sensors by FormOrientationSensorType.
    void OrientationSensorChoosing(TObject *sender, const TSensorArray &sensors, int &chosenIndex);
    bool IsModalRun() const { return FIsModalRun; }

    // --- Properties --------------------------------------------------------------------------
    TVDGridDefaultDrawCell *FormGridDefaultDrawCell();
    TOrientationSensorType GetFormOrientationSensorType() const { return FFormOrientationSensorType; }
    void SetFormOrientationSensorType(TOrientationSensorType value) { FFormOrientationSensorType = value; }

    TvdRectangle *GetLytTopBar() const { return LytTopBar; }
    TvdButton *GetBtnGoBack() const { return BtnGoBack; }
    TvdButton *GetBtnFormMenu() const { return BtnFormMenu; }
    TText *GetLblFormTitle() const { return LblFormTitle; }
    TActionList *GetFormActionList() const { return FormActionList; }
    TShowShareSheetAction *GetShowShareSheet() const { return ShowShareSheet; }
    TAction *GetAnAction() const { return AnAction; }
    TTakePhotoFromCameraAction *GetTakePhotoFromCamera() const { return TakePhotoFromCamera; }
    TImage *GetFormPicture() const { return FormPicture; }
    TvdButton *GetBtnFormPictureShare() const { return BtnFormPictureShare; }
    TBindSourceDB *GetFormBindSourceDB() const { return FormBindSourceDB; }
    TBindingsList *GetFormBindingsList() const { return FormBindingsList; }
    TStyleBook *GetStyleBook1() const { return StyleBook1; }
    TvdListView *GetFormVdListView() const { return FormVdListView; }
    TBitmapAnimation *GetBitmapAnimation1() const { return BitmapAnimation1; }
    TUxWaitingIndicator *GetFormWaiting() const { return FormWaiting; }
    TOrientationSensor *GetFormOrientationSensor() const { return FormOrientationSensor; }
    TRectangle *SafeAreaTopSpacer() const { return FSafeAreaTopSpacer; }

    // --- The family's stack of shown forms ----------------------------------------------------
    // Bottom first; a form leaves it when it is freed.
    static const std::vector<TFrmVandrelBasisForm *> &BasisFormStack();
    // Appends form unless it is already the last entry.
    static void PushBasisForm(TFrmVandrelBasisForm *form);

    // Registers the four classes of this unit (basis form, guide, plain form, guide form) with
    // the framework's class registry, hands them to the script class supply, and installs the
    // forms' device helpers (toasts, in-app browser, chrome icons, keyboard panning, image
    // picker and barcode scanner answers). Once per process; later calls do nothing.
    static void Install();

    // --- The values of the last event --------------------------------------------------------
    // Scripts read these through the bridge's per-form event state; the fields are the class's
    // own copy for native code.
    TObject *OwnerObject = nullptr;
    TObject *vdSenderItem = nullptr;
    TObject *vdSender = nullptr;
    int vdSenderRow = -1;
    int vdSenderCol = -1;
    float vdSenderMousePosX = 0;
    float vdSenderMousePosY = 0;
    Word vdSenderKey = 0;
    QChar vdSenderKeyChar;
    TShiftState vdSenderKeyShift;
    QString vdSenderNavigateURL;
    bool vdSenderNavigateCancel = false;
    bool vdSenderNavigateSuccess = false;
    int vdSenderNavigateErrorCode = 0;
    QString vdTopic;
    QString vdPayload;
    QString vdSenderClientID;
    bool vdCanClose = true;
    bool vdVKVisible = false;
    float vdVKBoundsLeft = 0;
    float vdVKBoundsRight = 0;
    float vdVKBoundsWidth = 0;
    float vdVKBoundsHeight = 0;
    TGestureEventInfo vdFormGestureEvent;
    int vdFormGestureEvent_GestureID = 0;
    float vdFormMousePosX = 0;
    float vdFormMousePosY = 0;
    TGestureEventInfo vdObjectGestureEvent;
    int vdObjectGestureEvent_GestureID = 0;
    TControl *NewObject = nullptr;

protected:
    // The subclass's content, added after the furniture (empty here). Overrides call the
    // inherited one first.
    virtual void InitializeContent() {}

    // The furniture (owned by the form; a piece the script frees reads nil).
    QPointer<TvdRectangle> LytTopBar;
    QPointer<TvdButton> BtnGoBack;
    QPointer<TvdButton> BtnFormMenu;
    QPointer<TText> LblFormTitle;
    QPointer<TActionList> FormActionList;
    QPointer<TShowShareSheetAction> ShowShareSheet;
    QPointer<TAction> AnAction;
    QPointer<TTakePhotoFromCameraAction> TakePhotoFromCamera;
    QPointer<TImage> FormPicture;
    QPointer<TvdButton> BtnFormPictureShare;
    QPointer<TBindSourceDB> FormBindSourceDB;
    QPointer<TBindingsList> FormBindingsList;
    QPointer<TStyleBook> StyleBook1;
    QPointer<TvdListView> FormVdListView;
    QPointer<TBitmapAnimation> BitmapAnimation1;
    QPointer<TUxWaitingIndicator> FormWaiting;
    QPointer<TOrientationSensor> FormOrientationSensor;

private:
    // Builds the furniture once and ends with InitializeContent.
    void BuildFurniture();
    static void Announce(TObject *form);

    bool FInitialized = false;
    bool FIsModalRun = false;
    TOrientationSensorType FFormOrientationSensorType = TOrientationSensorType::Compass1D;
    TVDGridDefaultDrawCell *FFormGridDefaultDrawCell = nullptr;
    TRectF FSafeAreaInsets;
    QPointer<TRectangle> FSafeAreaTopSpacer;
    bool FTopBarVolume = true;
    QString FStatusBarStyle;
    QString FEffectiveStatusBarStyle;
};

// A form that lets the user pick a value from a data set: CallGuide fills the hidden list view
// with the data set's first field (every field also a named value of its item) and shows it; a
// click on an item writes the list's vdSelectedItemData(ReturnItemData) into ReturnItemObject
// (a pro edit) and goes back.
class TFrmVandrelBasisGuide : public TFrmVandrelBasisForm {
    Q_OBJECT
    Q_PROPERTY(QString ReturnItemData READ GetReturnItemData WRITE SetReturnItemData)
    Q_PROPERTY(TComponent *ReturnItemObject READ GetReturnItemObject WRITE SetReturnItemObject)

public:
    explicit TFrmVandrelBasisGuide(TComponent *owner = nullptr) : TFrmVandrelBasisForm(owner) {}

    Q_INVOKABLE void CallGuide(TDataSet *sourceDS);
    void GuideItemClick(TObject *sender, TListViewItem *item);

    QString GetReturnItemData() const { return FReturnItemData; }
    void SetReturnItemData(const QString &value) { FReturnItemData = value; }
    TComponent *GetReturnItemObject() const { return FReturnItemObject; }
    void SetReturnItemObject(TComponent *value) { FReturnItemObject = value; }

private:
    QString FReturnItemData;
    QPointer<TComponent> FReturnItemObject; // nil once the object is freed
};

// The plain script form.
class TvdForm : public TFrmVandrelBasisForm {
    Q_OBJECT

public:
    explicit TvdForm(TComponent *owner = nullptr) : TFrmVandrelBasisForm(owner) {}
};

class TvdGuideForm : public TFrmVandrelBasisGuide {
    Q_OBJECT

public:
    explicit TvdGuideForm(TComponent *owner = nullptr) : TFrmVandrelBasisGuide(owner) {}
};
