/*
 * Gives script forms a common set of controls, a chrome with two modes and a navigation stack.
 * BuildFurniture makes the pieces once and ends in InitializeContent, where a derived form adds
 * its own. FTopBarVolume chooses between LayoutChrome, with the top bar, and ApplyVolumeChrome,
 * with only a floating back button. Run and vdShow push the form on one shared stack, from which
 * DefaultBackClick brings back the form below; a modal run just closes. Install registers the
 * classes and helpers, and the guide form offers a dataset's rows and hands a value of the clicked
 * one to a target control.
 */
#include "Vd.LegacyForms.h"

#include "Vd.BarcodeScanner.h"
#include "Vd.DesignerCatalog.h"
#include "Vd.FormChromeIcons.h"
#include "Vd.ImagePicker.h"
#include "Vd.InAppBrowser.h"
#include "Vd.KeyboardPan.h"
#include "Vd.ScriptClassSupply.h"
#include "Vd.Toast.h"
#include "Vd.VandrelRttiBridge.h"

#include "FMX.ListView.h"
#include "System.SysUtils.h"

#include <QCoreApplication>

#include <algorithm>
#include <type_traits>

namespace {

// A button aligned to the side of the bar loses the margin above and below: 52 - 7 - 7 leaves it
// 38 high.
constexpr float kTopBarHeight = 52;
constexpr float kChromeButtonMargin = 7;
constexpr float kFloatingBackSize = 52;
constexpr float kFloatingBackGap = 8;
const TAlphaColor kSpacerInk{0xFF0F172A};
const TAlphaColor kWhite{0xFFFFFFFF};

// The shown forms, the latest at the back. The pointers own nothing; the form's destructor takes
// its own out. Being a local static, the vector is built on first use and does not depend on the
// start-up order of other units.
std::vector<TFrmVandrelBasisForm *> &Stack()
{
    static std::vector<TFrmVandrelBasisForm *> stack;
    return stack;
}

// A piece of furniture: owned by form, named, under parent (none for nil).
template <typename T>
T *MakePiece(TFrmVandrelBasisForm *form, const char *name, TFmxObject *parent)
{
    // The form owns the piece whatever its parent is. The compile-time test lets classes without
    // SetParent, such as the action list or the sensor, be made here too; for those the parent is
    // ignored.
    auto *piece = new T(form);
    piece->SetName(QString::fromLatin1(name));
    if constexpr (std::is_base_of_v<TFmxObject, T>) {
        if (parent)
            piece->SetParent(parent);
    }
    return piece;
}

// The platform's status-bar height: the desktop window has none.
float StatusBarHeight()
{
    // With 0, LayoutChrome gives the top spacer no height and hides it.
    return 0;
}

// Answers for the four form classes alone, compared without regard to case, and gives nullptr for
// other names. GetClass finds them because Install registers them first.
const TComponentClass *LookupLegacyForms(const QString &className)
{
    for (const char *name : {"TFrmVandrelBasisForm", "TFrmVandrelBasisGuide", "TvdForm", "TvdGuideForm"})
        if (SameText(className, QString::fromLatin1(name)))
            return GetClass(className);
    return nullptr;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Construction

TFrmVandrelBasisForm::TFrmVandrelBasisForm(TComponent *owner) : TForm(owner)
{
}

TFrmVandrelBasisForm::~TFrmVandrelBasisForm()
{
    // Erases every entry, not just the last: PushBasisForm compares with the top only, so a form
    // can be in the stack twice, as in A, B, A. An entry left behind would be a dangling pointer
    // for DefaultBackClick.
    std::erase(Stack(), this);
    delete FFormGridDefaultDrawCell;
    FFormGridDefaultDrawCell = nullptr;
}

void TFrmVandrelBasisForm::Announce(TObject *form)
{
    // The hook is optional; with none set, the new form goes unannounced.
    if (TVandrelRttiBridge::ObjectCreatedHook)
        TVandrelRttiBridge::ObjectCreatedHook(form);
}

// Makes the pieces in an order that matters: the top bar before the buttons and title that are its
// children, and all of these before the chrome calls that lay them out. A second call does
// nothing.
void TFrmVandrelBasisForm::BuildFurniture()
{
    if (FInitialized)
        return;
    // Set before the work, so that a call arriving while the pieces are being made returns at once
    // instead of making them twice.
    FInitialized = true;
    vdSenderRow = -1;
    vdSenderCol = -1;
    vdCanClose = true;
    FormGridDefaultDrawCell();

    FormWaiting = MakePiece<TUxWaitingIndicator>(this, "FormWaiting", this);
    FormWaiting->SetAlign(TAlignLayout::Center);
    FormWaiting->SetActive(false);
    FormWaiting->SetVisible(false);

    FormOrientationSensor = MakePiece<TOrientationSensor>(this, "FormOrientationSensor", nullptr);
    FormOrientationSensor->SetOnSensorChoosing(
        TSensorChoosingEvent::Bind<&TFrmVandrelBasisForm::OrientationSensorChoosing>(this));

    FSafeAreaTopSpacer = MakePiece<TRectangle>(this, "VdSafeAreaTopSpacer", this);
    FSafeAreaTopSpacer->SetAlign(TAlignLayout::MostTop);
    FSafeAreaTopSpacer->SetHeight(0);
    FSafeAreaTopSpacer->SetHitTest(false);
    FSafeAreaTopSpacer->Fill()->SetKind(TBrushKind::Solid);
    FSafeAreaTopSpacer->Fill()->SetColor(kSpacerInk);
    FSafeAreaTopSpacer->Stroke()->SetKind(TBrushKind::None);

    LytTopBar = MakePiece<TvdRectangle>(this, "LytTopBar", this);

    // Only a starting size: InitializeContent runs later and may change it, as TvdStyleForm does
    // with its width of 355.
    SetClientSize(707, 760);
    SetPosition(TFormPosition::ScreenCenter);

    BtnGoBack = MakePiece<TvdButton>(this, "BtnGoBack", LytTopBar);
    BtnGoBack->SetOnClick(TNotifyEvent::Bind<&TFrmVandrelBasisForm::DefaultBackClick>(this));
    LblFormTitle = MakePiece<TText>(this, "LblFormTitle", LytTopBar);
    LblFormTitle->SetHitTest(false);
    // The title is a copy of the caption, so a caption set before the furniture existed is picked
    // up here; vdSetCaption keeps the two alike afterwards.
    LblFormTitle->SetText(GetCaption());
    BtnFormMenu = MakePiece<TvdButton>(this, "BtnFormMenu", LytTopBar);

    TVdFormBridge::ApplyFormTopBarChrome(LytTopBar, BtnGoBack, BtnFormMenu, LblFormTitle);
    LayoutChrome();

    FormActionList = MakePiece<TActionList>(this, "FormActionList", nullptr);
    ShowShareSheet = MakePiece<TShowShareSheetAction>(this, "ShowShareSheet", nullptr);
    AnAction = MakePiece<TAction>(this, "AnAction", nullptr);
    TakePhotoFromCamera = MakePiece<TTakePhotoFromCameraAction>(this, "TakePhotoFromCamera", nullptr);
    FormBindSourceDB = MakePiece<TBindSourceDB>(this, "FormBindSourceDB", nullptr);
    FormBindingsList = MakePiece<TBindingsList>(this, "FormBindingsList", nullptr);
    StyleBook1 = MakePiece<TStyleBook>(this, "StyleBook1", nullptr);

    FormPicture = MakePiece<TImage>(this, "FormPicture", this);
    FormPicture->SetVisible(false);
    BtnFormPictureShare = MakePiece<TvdButton>(this, "BtnFormPictureShare", this);
    BtnFormPictureShare->SetVisible(false);
    FormVdListView = MakePiece<TvdListView>(this, "FormVdListView", this);
    FormVdListView->SetVisible(false);

    BitmapAnimation1 = MakePiece<TBitmapAnimation>(this, "BitmapAnimation1", nullptr);

    // Last, so that an override finds all the furniture in place and can change it.
    InitializeContent();
}

TVDGridDefaultDrawCell *TFrmVandrelBasisForm::FormGridDefaultDrawCell()
{
    if (!FFormGridDefaultDrawCell)
        FFormGridDefaultDrawCell = NewHeld<TVDGridDefaultDrawCell>(); // the form's, freed with it
    return FFormGridDefaultDrawCell;
}

// ---------------------------------------------------------------------------------------------
// Members

TComponent *TFrmVandrelBasisForm::vdFindComponent(const QString &objectName) const
{
    return FindComponent(objectName);
}

void TFrmVandrelBasisForm::Run()
{
    // Read before Show, since a form that is not in the normal state is taken to normal once shown
    // and then back to this state.
    const TWindowState state = GetWindowState();
    PushBasisForm(this);
    Show();
    if (state != TWindowState::wsNormal) {
        SetWindowState(TWindowState::wsNormal);
        SetWindowState(state);
    }
}

// Shows the form modally without putting it on the stack, since a modal form goes back by closing.
void TFrmVandrelBasisForm::RunModal()
{
    const TWindowState state = GetWindowState();
    // ShowModal returns only when the form is closed, so the window state is reapplied from a call
    // queued beforehand, which runs in the modal event loop. The QPointer covers a form that is
    // deleted before the call comes up.
    QPointer<TFrmVandrelBasisForm> self(this);
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [self, state] {
            GuardedCall([&] {
                if (!self || self->IsDestroying() || state == TWindowState::wsNormal)
                    return;
                self->SetWindowState(TWindowState::wsNormal);
                self->SetWindowState(state);
            });
        },
        Qt::QueuedConnection);
    // Must come before ShowModal, because DefaultBackClick reads it while the form is open.
    FIsModalRun = true;
    ShowModal();
}

void TFrmVandrelBasisForm::vdShow()
{
    PushBasisForm(this);
    Show();
}

void TFrmVandrelBasisForm::vdHide()
{
    Close();
}

void TFrmVandrelBasisForm::vdSetCaption(const QString &caption)
{
    SetCaption(caption);
    if (LblFormTitle)
        LblFormTitle->SetText(caption);
}

float TFrmVandrelBasisForm::vdWidth() const
{
    // The client width less the insets, never below 0: 400 with insets of 20 on both sides gives
    // 360, while 30 with the same insets gives 0 and not -10.
    return std::max(0.0f, float(GetClientWidth()) - FSafeAreaInsets.Left - FSafeAreaInsets.Right);
}

float TFrmVandrelBasisForm::vdHeight() const
{
    return std::max(0.0f, float(GetClientHeight()) - FSafeAreaInsets.Top - FSafeAreaInsets.Bottom);
}

// ---------------------------------------------------------------------------------------------
// Chrome

void TFrmVandrelBasisForm::LayoutChrome()
{
    // Without the top bar the other layout applies, so callers may call this in either mode.
    if (!FTopBarVolume) {
        ApplyVolumeChrome();
        return;
    }
    // The top padding stays 0, because the room above the content comes from the spacer and the
    // bar, both aligned to the top.
    Padding()->SetBounds(FSafeAreaInsets.Left, 0, FSafeAreaInsets.Right, FSafeAreaInsets.Bottom);
    if (LytTopBar) {
        LytTopBar->SetAlign(TAlignLayout::MostTop);
        LytTopBar->Margins()->SetTop(0);
        LytTopBar->SetHeight(kTopBarHeight);
    }
    if (FSafeAreaTopSpacer) {
        const float height = StatusBarHeight();
        FSafeAreaTopSpacer->SetAlign(TAlignLayout::MostTop);
        FSafeAreaTopSpacer->SetHeight(height);
        FSafeAreaTopSpacer->SetVisible(height > 0);
    }
    if (BtnGoBack) {
        BtnGoBack->SetAlign(TAlignLayout::MostLeft);
        BtnGoBack->Margins()->SetTop(kChromeButtonMargin);
        BtnGoBack->Margins()->SetBottom(kChromeButtonMargin);
    }
    if (BtnFormMenu) {
        BtnFormMenu->Margins()->SetTop(kChromeButtonMargin);
        BtnFormMenu->Margins()->SetBottom(kChromeButtonMargin);
    }
    if (LblFormTitle)
        LblFormTitle->Margins()->SetTop(0);
    TVdFormBridge::PinFormChromeToTop(this);
    Realign();
    ApplyStatusBarStyle();
}

// Hides the bar, spacer, menu button and title, and lifts the back button out of the bar. The
// button has to become a child of the form first, or it would vanish with its hidden parent.
void TFrmVandrelBasisForm::ApplyVolumeChrome()
{
    if (LytTopBar) {
        LytTopBar->SetVisible(false);
        LytTopBar->SetHeight(0);
    }
    if (FSafeAreaTopSpacer) {
        FSafeAreaTopSpacer->SetVisible(false);
        FSafeAreaTopSpacer->SetHeight(0);
    }
    if (BtnFormMenu)
        BtnFormMenu->SetVisible(false);
    if (LblFormTitle)
        LblFormTitle->SetVisible(false);
    if (BtnGoBack) {
        BtnGoBack->SetParent(this);
        BtnGoBack->SetAlign(TAlignLayout::None);
        BtnGoBack->SetVisible(true);
        // At least 8 from the top edge, or lower where the inset is larger: an inset of 0 puts the
        // button at 8, one of 24 at 24. On the left the gap is added to the inset.
        BtnGoBack->SetBounds(FSafeAreaInsets.Left + kFloatingBackGap, std::max(FSafeAreaInsets.Top, kFloatingBackGap),
                             kFloatingBackSize, kFloatingBackSize);
        BtnGoBack->BringToFront();
    }
    Realign();
    ApplyStatusBarStyle();
}

void TFrmVandrelBasisForm::SetTopBarVolume(bool value)
{
    if (value == FTopBarVolume) {
        ApplyStatusBarStyle();
        return;
    }
    // Stored before any layout call, since LayoutChrome and ApplyStatusBarStyle both branch on it.
    FTopBarVolume = value;
    if (!value) {
        ApplyVolumeChrome();
        return;
    }
    if (LytTopBar)
        LytTopBar->SetVisible(true);
    if (BtnFormMenu) {
        BtnFormMenu->SetVisible(true);
        // The chrome hides the menu button with width 0; shown again it takes its width back.
        if (BtnFormMenu->GetWidth() <= 0)
            BtnFormMenu->SetWidth(kTopBarHeight);
    }
    if (LblFormTitle)
        LblFormTitle->SetVisible(true);
    // Undoes the move made by ApplyVolumeChrome; LayoutChrome then restores the heights and
    // margins.
    if (BtnGoBack && LytTopBar) {
        BtnGoBack->SetParent(LytTopBar);
        BtnGoBack->SetAlign(TAlignLayout::MostLeft);
    }
    LayoutChrome();
}

void TFrmVandrelBasisForm::SetStatusBarStyle(const QString &value)
{
    FStatusBarStyle = value;
    ApplyStatusBarStyle();
}

bool TFrmVandrelBasisForm::IsColorDark(TAlphaColor color)
{
    // Weighted brightness from 0 to 255 in whole numbers. For the colour 0F172A it is (15 * 299 +
    // 23 * 587 + 42 * 114) / 1000 = 22, which is dark. The limit lies above the middle, so a grey
    // of 159 still counts as dark and one of 160 does not. Alpha plays no part.
    const int luminance = (color.R() * 299 + color.G() * 587 + color.B() * 114) / 1000;
    return luminance < 160;
}

bool TFrmVandrelBasisForm::IsFillDark() const
{
    // White stands for a fill that is neither solid nor a gradient with points, so such a form
    // counts as light. A gradient is judged by its first point alone.
    TAlphaColor color = kWhite;
    const TBrush *fill = Fill();
    if (fill->GetKind() == TBrushKind::Solid)
        color = fill->GetColor();
    else if (fill->GetKind() == TBrushKind::Gradient && fill->Gradient()->Points()->Count() > 0)
        color = fill->Gradient()->Points()->GetPoint(0)->GetColor();
    return IsColorDark(color);
}

void TFrmVandrelBasisForm::ApplyStatusBarStyle()
{
    // An explicit "light" or "dark" wins, in any case and with spaces around it. Any other value
    // means automatic: the form's fill decides while the top bar is hidden, and the result is
    // empty while it is shown.
    const QString style = Trim(FStatusBarStyle).toLower();
    if (style == u"light" || style == u"dark")
        FEffectiveStatusBarStyle = style;
    else if (!FTopBarVolume)
        FEffectiveStatusBarStyle = IsFillDark() ? QStringLiteral("dark") : QStringLiteral("light");
    else
        FEffectiveStatusBarStyle.clear();
}

void TFrmVandrelBasisForm::SafeAreaChanged(const TRectF &insets)
{
    // Stored first, as both layouts as well as vdWidth and vdHeight read the insets from here.
    FSafeAreaInsets = insets;
    if (FTopBarVolume)
        LayoutChrome();
    else
        ApplyVolumeChrome();
    TForm::SafeAreaChanged(insets);
}

// ---------------------------------------------------------------------------------------------
// Back navigation, orientation sensor

void TFrmVandrelBasisForm::DefaultBackClick(TObject *)
{
    if (FIsModalRun) {
        Close();
        return;
    }
    // With A, B on the stack, a click on B removes B, hides it and shows A. A form that is not on
    // top removes nothing but still gives way to the one that is. When the stack ends up empty,
    // the form stays as it is.
    auto &stack = Stack();
    if (!stack.empty() && stack.back() == this)
        stack.pop_back();
    if (!stack.empty() && stack.back() != this) {
        TFrmVandrelBasisForm *top = stack.back();
        Hide();
        top->Show();
        top->Activate();
    }
}

void TFrmVandrelBasisForm::OrientationSensorChoosing(TObject *, const TSensorArray &sensors, int &chosenIndex)
{
    // Picks the first sensor that has the property wanted: HeadingX for a 2D compass, TiltX for
    // the other types. Where none has it, chosenIndex keeps the value it came with.
    const QString wanted = FFormOrientationSensorType == TOrientationSensorType::Compass2D ? QStringLiteral("HeadingX")
                                                                                           : QStringLiteral("TiltX");
    for (std::size_t i = 0; i < sensors.size(); ++i) {
        auto *sensor = qobject_cast<TCustomOrientationSensor *>(sensors[i]);
        if (sensor && sensor->HasProperty(wanted)) {
            chosenIndex = int(i);
            return;
        }
    }
}

// ---------------------------------------------------------------------------------------------
// The stack and the unit's start-up

const std::vector<TFrmVandrelBasisForm *> &TFrmVandrelBasisForm::BasisFormStack()
{
    return Stack();
}

// Skips a form that is already on top, so Run followed by vdShow leaves one entry and not two. A
// form further down is pushed again. Null is ignored.
void TFrmVandrelBasisForm::PushBasisForm(TFrmVandrelBasisForm *form)
{
    if (!form)
        return;
    auto &stack = Stack();
    if (stack.empty() || stack.back() != form)
        stack.push_back(form);
}

void TFrmVandrelBasisForm::Install()
{
    static bool installed = false;
    if (installed)
        return;
    // From here on further calls return at once, so the classes, the lookup and the helpers are
    // installed a single time.
    installed = true;
    RegisterBasisFormClass<TFrmVandrelBasisForm>();
    RegisterBasisFormClass<TFrmVandrelBasisGuide>();
    RegisterBasisFormClass<TvdForm>();
    RegisterBasisFormClass<TvdGuideForm>();
    for (const QMetaObject *meta : {&TFrmVandrelBasisForm::staticMetaObject, &TFrmVandrelBasisGuide::staticMetaObject,
                                    &TvdForm::staticMetaObject, &TvdGuideForm::staticMetaObject,
                                    &TVDGridDefaultDrawCell::staticMetaObject, &TVdToastObject::staticMetaObject,
                                    &TVdInAppBrowserObject::staticMetaObject})
        TVdScriptClassSupply::AddClass(QString::fromLatin1(meta->className()), meta);
    AddComponentClassLookup(&LookupLegacyForms);

    // The device-style helpers of the forms: toasts, the in-app browser, the chrome icons,
    // keyboard panning, and the desktop's image picker and barcode scanner answers.
    TVdToastObject::Install();
    TVdInAppBrowserObject::Install();
    InstallFormChromeIcons();
    TVdKeyboardPan::Install();
    TVdImagePicker::Install();
    TVdBarcodeScanner::Install();
}

// ---------------------------------------------------------------------------------------------
// The guide form

void TFrmVandrelBasisGuide::CallGuide(TDataSet *sourceDS)
{
    // The old items go first, so a repeated call replaces the list. A null or closed dataset
    // leaves it empty, yet the form is still shown.
    TvdListView *list = FormVdListView;
    if (list) {
        list->Items()->Clear();
        if (sourceDS && sourceDS->Active()) {
            // Every field is also a named value of its item, so ReturnItemData can name any.
            sourceDS->First();
            while (!sourceDS->Eof()) {
                TListViewItem *item = list->Items()->Add();
                // The first field is the visible text: a row with Id 7 and City Oslo reads "7" and
                // carries the values Id and City. Reading moves the dataset's cursor, which is
                // left at the end.
                item->SetText(sourceDS->FieldCount() > 0 ? sourceDS->Fields(0)->AsString() : QString());
                for (int i = 0; i < sourceDS->FieldCount(); ++i)
                    item->SetData(sourceDS->Fields(i)->FieldName(), sourceDS->Fields(i)->AsString());
                sourceDS->Next();
            }
        }
        list->SetAlign(TAlignLayout::Client);
        list->SetVisible(true);
        list->SetOnItemClick(TListViewItemEvent::Bind<&TFrmVandrelBasisGuide::GuideItemClick>(this));
    }
    // Open updates are ended before Show, first through the helper and then on the form itself if
    // it is still updating.
    TVdFormBridge::EndUpdateRecursive(this);
    if (IsUpdating())
        EndUpdate();
    TVdFormBridge::PinFormChromeToTop(this);
    TVdFormBridge::PushFormNavHistory(this);
    Show();
}

void TFrmVandrelBasisGuide::GuideItemClick(TObject *, TListViewItem *)
{
    // The target may be null or already gone; then, as for a target of another class, no value is
    // handed over and the form only goes back.
    TComponent *target = FReturnItemObject;
    const QString className = target ? target->ClassName() : QString();
    if (FormVdListView && (className == u"TVdProEdit" || className == u"TVdProSearchEdit")) {
        // FReturnItemData names the field whose value is wanted. The value is set through the
        // property "Text" by name, so the edit classes need not be known here.
        target->setProperty("Text", FormVdListView->vdSelectedItemData(FReturnItemData));
        if (auto *control = dynamic_cast<TControl *>(target))
            control->SetFocus();
    }
    TVdFormBridge::HandleBackNavigation(this);
}
