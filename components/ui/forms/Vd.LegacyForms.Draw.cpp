/*
 * Builds the drawing form's controls in code and connects them to its paint box. InitializeContent
 * creates everything, copies the starting colours, tool and thickness to the paint box, attaches
 * the change handlers and leaves the drawing controls hidden. From then on the colour boxes and
 * the track bar pass their values on through their handlers, and the chosen index of the tool list
 * selects the paint box's drawing function. The remaining methods show or hide the drawing
 * controls and fill the icon list.
 */
#include "Vd.LegacyForms.Draw.h"

#include "FMX.Objects.h"

#include <iterator>

namespace {

// Creates a component that the given owner frees, names it and, if there is a parent, puts it
// there. A null parent is for components without a place on the form, such as the save dialog.
template <typename T>
T *Make(TComponent *owner, TFmxObject *parent, const char16_t *name)
{
    auto *component = new T(owner);
    component->SetName(QString::fromUtf16(name));
    if (parent)
        component->SetParent(parent);
    return component;
}

// The tool list: item name and text, in order.
const struct {
    // The order must match TDrawTool: an item's row number is the index that DrawListBoxChange and
    // ToolItem read as a tool. FToolItems has room for exactly these nine.
    const char16_t *Name;
    const char16_t *Text;
} kTools[] = {
    {u"BtnNoneDraw", u"None"},
    {u"BtnDrawPen", u"Pen"},
    {u"BtnDrawLine", u"Line"},
    {u"BtnDrawFilledRectangle", u"Filled Rectangle"},
    {u"BtnDrawLineRectangle", u"Rectangle"},
    {u"BtnDrawFilledEllipse", u"Filled Ellipse"},
    {u"BtnDrawLineEllipse", u"Ellipse"},
    {u"BtnDrawErase", u"Erase"},
    {u"BtnDrawClear", u"Clear"},
};

constexpr TAlphaColor kBlack{0xFF000000};

} // namespace

void TvdDrawForm::InitializeContent()
{
    // The base form builds its own content before anything is added here.
    TvdStyleForm::InitializeContent();

    ToolBarTop = Make<TToolBar>(this, this, u"ToolBarTop");
    ToolBarTop->SetAlign(TAlignLayout::Top);
    LblAppName = Make<TLabel>(this, ToolBarTop, u"LblAppName");
    FormShadowEffect = Make<TShadowEffect>(this, ToolBarTop, u"FormShadowEffect");
    ScreenshotButton = Make<TButton>(this, ToolBarTop, u"ScreenshotButton");
    DragImage = Make<TImage>(this, this, u"DragImage");
    DragImage->SetVisible(false);
    IconsListBox = Make<TListBox>(this, this, u"IconsListBox");
    PanelMenu = Make<TPanel>(this, this, u"PanelMenu");
    Rectangle1 = Make<TRectangle>(this, PanelMenu, u"Rectangle1");
    DrawListBox = Make<TListBox>(this, PanelMenu, u"DrawListBox");
    for (std::size_t i = 0; i < std::size(kTools); ++i) {
        TListBoxItem *item = Make<TListBoxItem>(this, DrawListBox, kTools[i].Name);
        item->SetText(QString::fromUtf16(kTools[i].Text));
        FToolItems[i] = item;
    }
    Toolbar = Make<TToolBar>(this, this, u"Toolbar");
    Toolbar->SetAlign(TAlignLayout::Bottom);
    ForegroundColorBox = Make<TComboColorBox>(this, Toolbar, u"ForegroundColorBox");
    ForegroundColorBox->SetColor(kBlack);
    BackgroundColorBox = Make<TComboColorBox>(this, Toolbar, u"BackgroundColorBox");
    BackgroundColorBox->SetColor(TAlphaColor{0xFFFFFFFF});
    ImageMenu = Make<TImage>(this, Toolbar, u"ImageMenu");
    LineThicknessTB = Make<TTrackBar>(this, Toolbar, u"LineThicknessTB");
    // The range is set before the value, so that 3 already lies within it.
    LineThicknessTB->SetMin(1);
    LineThicknessTB->SetMax(20);
    LineThicknessTB->SetValue(3);
    LineWidthText = Make<TText>(this, Toolbar, u"LineWidthText");
    LineWidthText->SetText(QString::number(qRound(LineThicknessTB->GetValue())));
    // Names count from 1 and the array from 0: "ListBoxItem1" is kept in FIconItems[0].
    for (int i = 1; i <= 9; ++i) {
        const QString name = QStringLiteral("ListBoxItem%1").arg(i);
        auto *item = new TListBoxItem(this);
        item->SetName(name);
        item->SetParent(IconsListBox);
        item->SetText(name);
        FIconItems[i - 1] = item;
    }
    SaveDialog1 = Make<TSaveDialog>(this, nullptr, u"SaveDialog1");
    TakePhotoButton = Make<TButton>(this, ToolBarTop, u"TakePhotoButton");

    FPaintBox = new TvdPaintBox(this);
    FPaintBox->SetName(QStringLiteral("PaintBox"));
    FPaintBox->SendToBack();
    FPaintBox->SetAlign(TAlignLayout::Client);
    FPaintBox->Margins()->SetLeft(10);
    FPaintBox->Margins()->SetTop(10);
    FPaintBox->Margins()->SetRight(5);
    FPaintBox->Margins()->SetBottom(10);
    // The handlers are not attached yet, so the paint box gets its starting colours, tool and
    // thickness by hand. The 3 below has to match the track bar's starting value.
    FPaintBox->SetForegroundColor(ForegroundColorBox->GetColor());
    FPaintBox->SetBackgroundColor(BackgroundColorBox->GetColor());
    FPaintBox->SetFuncDraw(TvdPaintBox::fdPen);
    FPaintBox->SetThickness(3);

    // Attached after the controls are set up, so none of the settings above runs a handler on a
    // half-built form.
    DrawListBox->SetOnChange(TNotifyEvent::Bind<&TvdDrawForm::DrawListBoxChange>(this));
    // Covers a click on the tool already chosen, which changes nothing in the list but should
    // still close the menu.
    DrawListBox->SetOnItemClick(TNotifyEvent::Bind<&TvdDrawForm::HideMenu>(this));
    FPaintBox->SetOnMouseDown(TMouseEvent::Bind<&TvdDrawForm::PaintBoxMouseDown>(this));
    ForegroundColorBox->SetOnChange(TNotifyEvent::Bind<&TvdDrawForm::ForegroundColorBoxChange>(this));
    BackgroundColorBox->SetOnChange(TNotifyEvent::Bind<&TvdDrawForm::BackgroundColorBoxChange>(this));
    LineThicknessTB->SetOnChange(TNotifyEvent::Bind<&TvdDrawForm::LineThicknessTBChange>(this));

    PanelMenu->BringToFront();
    Toolbar->BringToFront();
    DrawApp(false);
}

TListBoxItem *TvdDrawForm::ToolItem(TDrawTool tool) const
{
    // A tool's enum value is its index in the list.
    return DrawListBox ? DrawListBox->ItemByIndex(int(tool)) : nullptr;
}

void TvdDrawForm::DrawListBoxChange(TObject *)
{
    if (!DrawListBox || !FPaintBox)
        return;
    HideMenu(nullptr);
    // Filling is the default for every tool; only the two outline tools below turn it off again.
    FPaintBox->SetNoFill(false);
    // Colours saved by "Erase" come back (0: none saved).
    if (FOriginalFGColor.Value != 0) {
        ForegroundColorBox->SetColor(FOriginalFGColor);
        // Cleared once used, or the next tool change would put the old colour over one picked
        // since.
        FOriginalFGColor = TAlphaColor{0};
    }
    if (FOriginalBGColor.Value != 0) {
        BackgroundColorBox->SetColor(FOriginalBGColor);
        FOriginalBGColor = TAlphaColor{0};
    }
    // With no item chosen the index matches no case, and the paint box keeps its drawing function.
    switch (DrawListBox->GetItemIndex()) {
    case BtnNoneDraw: FPaintBox->SetFuncDraw(TvdPaintBox::fdNone); break;
    case BtnDrawPen: FPaintBox->SetFuncDraw(TvdPaintBox::fdPen); break;
    case BtnDrawLine: FPaintBox->SetFuncDraw(TvdPaintBox::fdLine); break;
    case BtnDrawFilledRectangle: FPaintBox->SetFuncDraw(TvdPaintBox::fdRectangle); break;
    case BtnDrawLineRectangle:
        FPaintBox->SetFuncDraw(TvdPaintBox::fdRectangle);
        FPaintBox->SetNoFill(true);
        break;
    case BtnDrawFilledEllipse: FPaintBox->SetFuncDraw(TvdPaintBox::fdEllipse); break;
    case BtnDrawLineEllipse:
        FPaintBox->SetFuncDraw(TvdPaintBox::fdEllipse);
        FPaintBox->SetNoFill(true);
        break;
    case BtnDrawErase:
        // Saved before both boxes go black. With a red foreground, "Erase" stores red and the next
        // tool brings it back. Because saved colours are restored above first, running this twice
        // in a row does not store the eraser's black as the original.
        FOriginalFGColor = ForegroundColorBox->GetColor();
        FOriginalBGColor = BackgroundColorBox->GetColor();
        // Only the boxes are set; the paint box gets the black through their change handlers.
        ForegroundColorBox->SetColor(kBlack);
        BackgroundColorBox->SetColor(kBlack);
        FPaintBox->SetFuncDraw(TvdPaintBox::fdRectangle);
        break;
    case BtnDrawClear: FPaintBox->SetFuncDraw(TvdPaintBox::fdFillBgr); break;
    default: break;
    }
}

// Serves as the list's click handler and is also called directly with a null sender, so it must
// not use the sender.
void TvdDrawForm::HideMenu(TObject *)
{
    if (PanelMenu)
        PanelMenu->SetVisible(false);
}

void TvdDrawForm::PaintBoxMouseDown(TObject *, TMouseButton, TShiftState, float, float)
{
    HideMenu(nullptr);
}

void TvdDrawForm::ForegroundColorBoxChange(TObject *)
{
    if (FPaintBox && ForegroundColorBox)
        FPaintBox->SetForegroundColor(ForegroundColorBox->GetColor());
}

void TvdDrawForm::BackgroundColorBoxChange(TObject *)
{
    if (FPaintBox && BackgroundColorBox)
        FPaintBox->SetBackgroundColor(BackgroundColorBox->GetColor());
}

void TvdDrawForm::LineThicknessTBChange(TObject *)
{
    if (!FPaintBox || !LineThicknessTB)
        return;
    // The paint box gets the track bar's value as it is, while the label shows it rounded: 3.6
    // reads "4".
    FPaintBox->SetThickness(LineThicknessTB->GetValue());
    if (LineWidthText)
        LineWidthText->SetText(QString::number(qRound(LineThicknessTB->GetValue())));
}

void TvdDrawForm::DrawApp(bool AVisible)
{
    // The fields are guarded pointers, so a control that has been freed reads as null and is
    // skipped. The tool menu is not in this group.
    for (TControl *control : std::initializer_list<TControl *>{FPaintBox, Toolbar, IconsListBox, ToolBarTop})
        if (control)
            control->SetVisible(AVisible);
}

void TvdDrawForm::IconsListClear()
{
    // This empties the whole list, the nine items made at build time included; FIconItems reads
    // null for each one that has been freed.
    if (IconsListBox)
        IconsListBox->Clear();
}

void TvdDrawForm::IconsListAddNewItem(const QString &AUrlFile)
{
    // The file name or address becomes the item's text; nothing is loaded here.
    if (IconsListBox)
        IconsListBox->AddItem(AUrlFile);
}

void TvdDrawForm::IconsListAddNewItemByBitmap(TBitmap *ABitmap)
{
    if (!IconsListBox)
        return;
    TListBoxItem *item = IconsListBox->InsertItem(-1, QStringLiteral("Bitmap"));
    // The item is added before this check, so a null bitmap still leaves an entry with text only.
    if (!ABitmap || !item)
        return;
    // Owned by the item, so the picture is freed with it.
    auto *picture = new TImage(item);
    picture->SetParent(item);
    picture->SetAlign(TAlignLayout::Left);
    // Clicks on the picture go to the list item.
    picture->SetHitTest(false);
    // Copies the image, so the caller keeps its own bitmap and may free it afterwards.
    picture->Bitmap()->Assign(ABitmap);
}
