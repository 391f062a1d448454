#pragma once
// Script forms: the native procedures behind the members of the script form class, the
// navigation stack of shown forms, and the form chrome (safe-area spacer, top bar, chrome
// buttons, form colour and the user profile panel).
//
// These are the bridge's form procedures; they live in their own class so the bridge's own
// unit stays the seam it is. Every procedure is a TGenericProcCode: registrations bind it with
// any data. A member called on something that is not a live form does nothing and answers
// nil, 0, False or an empty text. A closed form is freed once the current event is handled;
// until then it answers but is not shown or closed again, and afterwards the script's number
// for it resolves to nothing.
//
// The navigation stack holds the shown script forms, the top one last. A form joins it when
// shown and leaves it when it closes or its owner closes; it never owns them, and a form freed
// any other way drops out by itself.
//
// Files: Vd.VandrelRttiBridge.Forms.cpp (stack, constructor, show and close, members),
// Vd.VandrelRttiBridge.Chrome.cpp (chrome, colour, profile panel),
// Vd.VandrelRttiBridge.Assets.cpp (asset download, background and picture loading).

#include "FMX.Forms.h"
#include "FMX.Objects.h"
#include "FMX.StdCtrls.h"

#include <QList>
#include <QString>

#include <functional>

class TdiVirtualMachine;
class TBitmap;

// What the basis form family offers the chrome. A form class that keeps its own top bar
// (volume, status-bar style) implements it; the bridge asks with dynamic_cast.
class IVdBasisFormChrome {
public:
    // Defined in the bridge, so that the interface's type information lives there alone and the
    // forms that implement it refer down to it.
    virtual ~IVdBasisFormChrome();
    virtual bool TopBarVolume() const = 0;
    virtual void SetTopBarVolume(bool volume) = 0;
    virtual QString StatusBarStyle() const = 0;
    virtual void SetStatusBarStyle(const QString &style) = 0;
    // Restores the form's own default top bar.
    virtual void ApplyVolumeChrome() = 0;
    // Re-derives the status-bar style (after the form colour changed).
    virtual void ApplyStatusBarStyle() = 0;
    // The form's own ways of showing itself: "Run" and "vdShow" stack it on the family's own
    // stack and show it; "RunModal" shows it modally and returns once it is closed.
    virtual void Run() = 0;
    virtual void vdShow() = 0;
    virtual void RunModal() = 0;
};

class TVdFormBridge {
public:
    TVdFormBridge() = delete;

    // --- Names of the furniture --------------------------------------------------------------
    static constexpr const char16_t *kSafeAreaSpacer = u"VdSafeAreaTopSpacer";
    static constexpr const char16_t *kTopBar = u"LytTopBar";
    static constexpr const char16_t *kBackButton = u"BtnGoBack";
    static constexpr const char16_t *kTitle = u"LblFormTitle";
    static constexpr const char16_t *kMenuButton = u"BtnFormMenu";
    static constexpr const char16_t *kShareButton = u"BtnFormPictureShare";
    static constexpr const char16_t *kListView = u"FormVdListView";
    static constexpr const char16_t *kWaiting = u"FormWaiting";
    static constexpr const char16_t *kProfileBackdrop = u"VdUserProfilePanelBackdrop";
    static constexpr int kHardwareBackKey = 137;
    static constexpr float kTopBarHeight = 52;

    // --- Navigation stack ----------------------------------------------------------------------
    // Appends form unless it is already the top (nil does nothing).
    static void PushFormNavHistory(TCommonCustomForm *form);
    // Takes form off the top when it is there, shows the form then on top (when it is another
    // one) and closes form.
    static void HandleBackNavigation(TCommonCustomForm *form);
    // form is the top and another form lies below it.
    static bool ScriptFormCanGoBack(TCommonCustomForm *form);
    // Every form owner owns (and the forms those own) leaves the stack.
    static void RemoveOwnedFormsFromNavStack(TComponent *owner);
    static bool HasOpenScriptForm();
    // Clicks the top form's "BtnReloadForm" button; False when there is none.
    static bool ReloadActiveFormData();
    // The stack as it stands, bottom first.
    static QList<TCommonCustomForm *> FormNavHistory();
    // Empties the stack (process exit; tests).
    static void ClearFormNavHistory();

    // Ends one update level of every control in object's tree that is updating, depth first.
    static void EndUpdateRecursive(TObject *object);

    // --- Handlers the script forms carry -------------------------------------------------------
    // The close handler of every script form: the form leaves its owner and the stack, the
    // session forgets it, it is freed on close, and when no stacked form is visible any more
    // the form-closed hook runs.
    static void ScriptFormCloseProc(TObject *sender, TCloseAction &action);
    static void DefaultBtnGoBackClickProc(TObject *sender);
    // The hardware back key (137) navigates back.
    static void DefaultFormKeyDownProc(TObject *sender, Word &key, QChar &keyChar, TShiftState shift);
    static void UserProfileMenuClickProc(TObject *sender);
    // The same handlers as events, ready to assign.
    static TCloseEvent ScriptFormCloseEvent();
    static TNotifyEvent BtnGoBackClickEvent();
    static TKeyEvent FormKeyDownEvent();
    static TNotifyEvent UserProfileMenuClickEvent();

    // A form that is not being freed or is still whole in its OnDestroy, else nil.
    static TCommonCustomForm *LiveForm(TObject *object);

    // --- Chrome (Vd.VandrelRttiBridge.Chrome.cpp) ----------------------------------------------
    // Finds or makes the safe-area spacer, installs the safe-area handler and applies the
    // window's insets (0 without a safe-area service).
    static void EnsureSafeAreaSpacer(TCommonCustomForm *form);
    static void ApplyScriptFormSafeAreaInsets(TCommonCustomForm *form, const TRectF &insets);
    static void ScriptFormSafeAreaChangedProc(TObject *sender, const TRectF &insets);
    static void PinFormChromeToTop(TCommonCustomForm *form);
    static void ApplyFormTopBarChrome(TRectangle *topBar, TButton *back, TButton *menu, TText *title);
    static void BuildChromeButton(TButton *button, bool isBack);
    static void ChromeButtonApplyStyleLookup(TObject *sender);
    static void ShowUserProfilePanel(TCommonCustomForm *form, const QString &displayName, const QString &userGuid);
    static void UserProfilePanelDismissProc(TObject *sender);
    // Makes the system globals' profile hook build its panel here (once).
    static void InstallUserProfilePanel();
    // A colour text: "#RRGGBB" is opaque, "#AARRGGBB" keeps its alpha, "$..." and decimal as
    // integers; the low 32 bits are the colour, def when the text is unreadable.
    static TAlphaColor ColorFromText(const QString &text, TAlphaColor def);

    // --- Seams for services of the component library -------------------------------------------
    // Loads a picture source (a URL, a file or an asset name) into bitmap; the default reads
    // local files only.
    static inline std::function<bool(const QString &, TBitmap *)> BitmapLoader;
    // Starts a barcode scan for form into target, running routine afterwards (may be empty).
    static inline std::function<void(TCommonCustomForm *, TComponent *, const QString &)> BarcodeScanner;
    // The project's files folder; empty: the system globals' current files folder.
    static inline std::function<QString()> ProjectFilesFolder;
    static bool LoadBitmapFromSource(const QString &source, TBitmap *bitmap);
    // Draw the chrome buttons' icons (back chevron, menu dots) into a bitmap in a colour;
    // empty: the bridge's own drawings.
    static inline std::function<void(TBitmap *, TAlphaColor)> BackIconPainter;
    static inline std::function<void(TBitmap *, TAlphaColor)> MenuIconPainter;
    // The form's keyboard pan flag (the "KeyboardPan" property); empty: a plain flag on the
    // form that pans nothing.
    static inline std::function<bool(TCommonCustomForm *)> KeyboardPanGetter;
    static inline std::function<void(TCommonCustomForm *, bool)> KeyboardPanSetter;
    // Fetches url into the file target (replaced only by a complete download): true on success,
    // else the HTTP status (0 without a reply) and why. Empty: the safe URL download.
    static inline std::function<bool(const QString &url, const QString &target, int &status, QString &error)>
        AssetDownloader;

    // --- Native procedures of the script form class --------------------------------------------
    static void FormCreateProc(void *, TdiVirtualMachine *machine);
    static void FormShowProc(void *, TdiVirtualMachine *machine);
    static void FormVdShowProc(void *, TdiVirtualMachine *machine);
    static void FormRunModalProc(void *, TdiVirtualMachine *machine);
    static void FormHideProc(void *, TdiVirtualMachine *machine);
    static void FormCloseProc(void *, TdiVirtualMachine *machine);
    static void FormVdHideProc(void *, TdiVirtualMachine *machine);
    static void FormVdSetCaptionProc(void *, TdiVirtualMachine *machine);
    static void FormCaptionGetProc(void *, TdiVirtualMachine *machine);
    static void FormCaptionSetProc(void *, TdiVirtualMachine *machine);
    static void FormWidthGetProc(void *, TdiVirtualMachine *machine);
    static void FormWidthSetProc(void *, TdiVirtualMachine *machine);
    static void FormHeightGetProc(void *, TdiVirtualMachine *machine);
    static void FormHeightSetProc(void *, TdiVirtualMachine *machine);
    static void FormVdWidthProc(void *, TdiVirtualMachine *machine);
    static void FormVdHeightProc(void *, TdiVirtualMachine *machine);
    static void FormVdSetWindowStateProc(void *, TdiVirtualMachine *machine);
    static void FormVdSetPositionProc(void *, TdiVirtualMachine *machine);
    static void FormVdGetChildProc(void *, TdiVirtualMachine *machine);
    static void FormVdGetChildExProc(void *, TdiVirtualMachine *machine);
    static void FormFindComponentProc(void *, TdiVirtualMachine *machine);
    static void FormNamedComponentGetProc(void *, TdiVirtualMachine *machine);
    static void FormOrientationSensorGetProc(void *, TdiVirtualMachine *machine);
    static void FormPublishedObjectGetProc(void *, TdiVirtualMachine *machine);
    static void FormOrientationSensorTypeGetProc(void *, TdiVirtualMachine *machine);
    static void FormOrientationSensorTypeSetProc(void *, TdiVirtualMachine *machine);
    static void FormVdIsIntersectsWithProc(void *, TdiVirtualMachine *machine);
    static void FormVdIsIntersectsAnyProc(void *, TdiVirtualMachine *machine);
    static void FormVdIsIntersectsListProc(void *, TdiVirtualMachine *machine);
    static void FormVdSQLDateTimeToDateTimeProc(void *, TdiVirtualMachine *machine);
    static void FormVdDateTimeToSQLStrProc(void *, TdiVirtualMachine *machine);
    static void FormDoAnimateFloatProc(void *, TdiVirtualMachine *machine);
    static void FormAddAssetFromUrlProc(void *, TdiVirtualMachine *machine);
    static void FormSetImageProc(void *, TdiVirtualMachine *machine);
    static void FormSetBGImageProc(void *, TdiVirtualMachine *machine);
    static void FormCallBarcodeReaderProc(void *, TdiVirtualMachine *machine);
    static void FormCallBarcodeReaderWithScriptProc(void *, TdiVirtualMachine *machine);
    static void FormAddNewGridBindingProc(void *, TdiVirtualMachine *machine);
    static void FormRemoveGridBindingProc(void *, TdiVirtualMachine *machine);
    static void FormVdTouchProc(void *, TdiVirtualMachine *machine);
    static void FormVdSetTouchIGProc(void *, TdiVirtualMachine *machine);
    static void FormSoundIsActiveGetProc(void *, TdiVirtualMachine *machine);
    static void FormSoundIsActiveSetProc(void *, TdiVirtualMachine *machine);
    static void FormKeyboardPanGetProc(void *, TdiVirtualMachine *machine);
    static void FormKeyboardPanSetProc(void *, TdiVirtualMachine *machine);
    static void FormBtnGoBackClickProc(void *, TdiVirtualMachine *machine);
    static void FormBtnFormMenuClickProc(void *, TdiVirtualMachine *machine);
    static void FormNoOpProc(void *, TdiVirtualMachine *machine);
    // Chrome members.
    static void SetFormColorProc(void *, TdiVirtualMachine *machine);
    static void FormTopBarVolumeGetProc(void *, TdiVirtualMachine *machine);
    static void FormTopBarVolumeSetProc(void *, TdiVirtualMachine *machine);
    static void FormStatusBarStyleGetProc(void *, TdiVirtualMachine *machine);
    static void FormStatusBarStyleSetProc(void *, TdiVirtualMachine *machine);
    // The basis form family's own members: its chrome steps and its "Run", "vdShow" and
    // "RunModal" (the form readied and stacked as "Show" does, then the form's own step).
    static void FormApplyVolumeChromeProc(void *, TdiVirtualMachine *machine);
    static void FormApplyStatusBarStyleProc(void *, TdiVirtualMachine *machine);
    static void BasisFormRunProc(void *, TdiVirtualMachine *machine);
    static void BasisFormVdShowProc(void *, TdiVirtualMachine *machine);
    static void BasisFormRunModalProc(void *, TdiVirtualMachine *machine);

    // The script constructor's furniture: a plain framework form gets the bridge's own (found
    // by name or made); a form of the basis family (IVdBasisFormChrome) built its own, which
    // only gets the history-based back handler, the profile menu handler and the chrome.
    static void BuildPlainFormFurniture(TCommonCustomForm *form);
    static void WireBasisFormFurniture(TCommonCustomForm *form);

    // The body of "Show": ends the form's update, pins the chrome, stacks and shows the form.
    static void ShowScriptForm(TCommonCustomForm *form);
    // The steps of "Show" before the form shows: false (nothing done) when the form is gone or
    // closing.
    static bool ReadyScriptFormToShow(TCommonCustomForm *form);
    // The body of "AddAssetFromUrl" (raises the script's error).
    static void AddAssetFromUrl(const QString &url);
    // The decoded last path segment of url; empty when there is none; raises for a name that
    // starts with ".", holds a separator, ".." or a control character.
    static QString AssetFileNameOf(const QString &url);
    // The body of "SetFormBGImage".
    static void SetFormBGImage(TCommonCustomForm *form, const QString &source);
};
