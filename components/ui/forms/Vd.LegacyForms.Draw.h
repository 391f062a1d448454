#pragma once
// TvdDrawForm: a small drawing program on the style form: a paint box, a tool list (None, Pen,
// Line, Filled Rectangle, Rectangle, Filled Ellipse, Ellipse, Erase, Clear), foreground and
// background colour boxes, a line-thickness track bar and a list of icons. Nothing shows until
// the script calls DrawApp(True).
//
// "Erase" draws rectangles in black: it saves both colour boxes' colours and sets them black;
// the next tool chosen restores them. Changing a colour box or the track bar changes the paint
// box's colour or thickness; choosing a tool or pressing on the paint box hides the tool menu.

#include "Vd.LegacyForms.Style.h"
#include "Vd.LegacyPaintBox.h"

#include "FMX.Colors.h"
#include "FMX.Dialogs.h"
#include "FMX.Effects.h"
#include "FMX.ListBox.h"
#include "FMX.StdCtrls.h"

// A published component field: the property, its reader and the field behind it.
#define VD_DRAW_FIELD(Type, Name) Q_PROPERTY(Type *Name READ Get##Name)
// A published list item: one of the tool list's or the icon list's first nine.
#define VD_DRAW_ITEM(Name, List, Index) Q_PROPERTY(TListBoxItem *Name READ Get##Name)

class TvdDrawForm : public TvdStyleForm {
    Q_OBJECT
    VD_DRAW_FIELD(TToolBar, ToolBarTop)
    VD_DRAW_FIELD(TLabel, LblAppName)
    VD_DRAW_FIELD(TShadowEffect, FormShadowEffect)
    VD_DRAW_FIELD(TButton, ScreenshotButton)
    VD_DRAW_FIELD(TImage, DragImage)
    VD_DRAW_FIELD(TListBox, IconsListBox)
    VD_DRAW_FIELD(TPanel, PanelMenu)
    VD_DRAW_FIELD(TRectangle, Rectangle1)
    VD_DRAW_FIELD(TListBox, DrawListBox)
    VD_DRAW_ITEM(BtnNoneDraw, FToolItems, 0)
    VD_DRAW_ITEM(BtnDrawPen, FToolItems, 1)
    VD_DRAW_ITEM(BtnDrawLine, FToolItems, 2)
    VD_DRAW_ITEM(BtnDrawFilledRectangle, FToolItems, 3)
    VD_DRAW_ITEM(BtnDrawLineRectangle, FToolItems, 4)
    VD_DRAW_ITEM(BtnDrawFilledEllipse, FToolItems, 5)
    VD_DRAW_ITEM(BtnDrawLineEllipse, FToolItems, 6)
    VD_DRAW_ITEM(BtnDrawErase, FToolItems, 7)
    VD_DRAW_ITEM(BtnDrawClear, FToolItems, 8)
    VD_DRAW_FIELD(TToolBar, Toolbar)
    VD_DRAW_FIELD(TComboColorBox, ForegroundColorBox)
    VD_DRAW_FIELD(TComboColorBox, BackgroundColorBox)
    VD_DRAW_FIELD(TImage, ImageMenu)
    VD_DRAW_FIELD(TTrackBar, LineThicknessTB)
    VD_DRAW_FIELD(TText, LineWidthText)
    VD_DRAW_ITEM(ListBoxItem1, FIconItems, 0)
    VD_DRAW_ITEM(ListBoxItem2, FIconItems, 1)
    VD_DRAW_ITEM(ListBoxItem3, FIconItems, 2)
    VD_DRAW_ITEM(ListBoxItem4, FIconItems, 3)
    VD_DRAW_ITEM(ListBoxItem5, FIconItems, 4)
    VD_DRAW_ITEM(ListBoxItem6, FIconItems, 5)
    VD_DRAW_ITEM(ListBoxItem7, FIconItems, 6)
    VD_DRAW_ITEM(ListBoxItem8, FIconItems, 7)
    VD_DRAW_ITEM(ListBoxItem9, FIconItems, 8)
    VD_DRAW_FIELD(TSaveDialog, SaveDialog1)
    VD_DRAW_FIELD(TButton, TakePhotoButton)
    VD_DRAW_FIELD(TvdPaintBox, PaintBox)

public:
    // The tools of the tool list, in its order (item texts as shown).
    enum TDrawTool { BtnNoneDraw, BtnDrawPen, BtnDrawLine, BtnDrawFilledRectangle, BtnDrawLineRectangle,
                     BtnDrawFilledEllipse, BtnDrawLineEllipse, BtnDrawErase, BtnDrawClear };

    explicit TvdDrawForm(TComponent *owner = nullptr) : TvdStyleForm(owner) {}

    // Shows or hides the paint box, both tool bars and the icon list.
    Q_INVOKABLE void DrawApp(bool AVisible);
    Q_INVOKABLE void IconsListClear();
    Q_INVOKABLE void IconsListAddNewItem(const QString &AUrlFile);
    // An item "Bitmap" showing a copy of ABitmap (no picture for nil).
    Q_INVOKABLE void IconsListAddNewItemByBitmap(TBitmap *ABitmap);

    // The tool list's item of a tool (nil before the build).
    TListBoxItem *ToolItem(TDrawTool tool) const;

#define VD_DRAW_GETTER(Type, Name) \
    Type *Get##Name() const { return Name; }
    VD_DRAW_GETTER(TToolBar, ToolBarTop)
    VD_DRAW_GETTER(TLabel, LblAppName)
    VD_DRAW_GETTER(TShadowEffect, FormShadowEffect)
    VD_DRAW_GETTER(TButton, ScreenshotButton)
    VD_DRAW_GETTER(TImage, DragImage)
    VD_DRAW_GETTER(TListBox, IconsListBox)
    VD_DRAW_GETTER(TPanel, PanelMenu)
    VD_DRAW_GETTER(TRectangle, Rectangle1)
    VD_DRAW_GETTER(TListBox, DrawListBox)
    VD_DRAW_GETTER(TToolBar, Toolbar)
    VD_DRAW_GETTER(TComboColorBox, ForegroundColorBox)
    VD_DRAW_GETTER(TComboColorBox, BackgroundColorBox)
    VD_DRAW_GETTER(TImage, ImageMenu)
    VD_DRAW_GETTER(TTrackBar, LineThicknessTB)
    VD_DRAW_GETTER(TText, LineWidthText)
    VD_DRAW_GETTER(TSaveDialog, SaveDialog1)
    VD_DRAW_GETTER(TButton, TakePhotoButton)
    TvdPaintBox *GetPaintBox() const { return FPaintBox; }
#undef VD_DRAW_GETTER
#define VD_DRAW_ITEM_GETTER(Name, List, Index) \
    TListBoxItem *Get##Name() const { return List[Index]; }
    VD_DRAW_ITEM_GETTER(BtnNoneDraw, FToolItems, 0)
    VD_DRAW_ITEM_GETTER(BtnDrawPen, FToolItems, 1)
    VD_DRAW_ITEM_GETTER(BtnDrawLine, FToolItems, 2)
    VD_DRAW_ITEM_GETTER(BtnDrawFilledRectangle, FToolItems, 3)
    VD_DRAW_ITEM_GETTER(BtnDrawLineRectangle, FToolItems, 4)
    VD_DRAW_ITEM_GETTER(BtnDrawFilledEllipse, FToolItems, 5)
    VD_DRAW_ITEM_GETTER(BtnDrawLineEllipse, FToolItems, 6)
    VD_DRAW_ITEM_GETTER(BtnDrawErase, FToolItems, 7)
    VD_DRAW_ITEM_GETTER(BtnDrawClear, FToolItems, 8)
    VD_DRAW_ITEM_GETTER(ListBoxItem1, FIconItems, 0)
    VD_DRAW_ITEM_GETTER(ListBoxItem2, FIconItems, 1)
    VD_DRAW_ITEM_GETTER(ListBoxItem3, FIconItems, 2)
    VD_DRAW_ITEM_GETTER(ListBoxItem4, FIconItems, 3)
    VD_DRAW_ITEM_GETTER(ListBoxItem5, FIconItems, 4)
    VD_DRAW_ITEM_GETTER(ListBoxItem6, FIconItems, 5)
    VD_DRAW_ITEM_GETTER(ListBoxItem7, FIconItems, 6)
    VD_DRAW_ITEM_GETTER(ListBoxItem8, FIconItems, 7)
    VD_DRAW_ITEM_GETTER(ListBoxItem9, FIconItems, 8)
#undef VD_DRAW_ITEM_GETTER

protected:
    void InitializeContent() override;

private:
    void DrawListBoxChange(TObject *sender);
    void HideMenu(TObject *sender);
    void PaintBoxMouseDown(TObject *sender, TMouseButton button, TShiftState shift, float x, float y);
    void ForegroundColorBoxChange(TObject *sender);
    void BackgroundColorBoxChange(TObject *sender);
    void LineThicknessTBChange(TObject *sender);

    QPointer<TvdPaintBox> FPaintBox;
    TAlphaColor FOriginalFGColor{0};
    TAlphaColor FOriginalBGColor{0};
    QPointer<TToolBar> ToolBarTop;
    QPointer<TLabel> LblAppName;
    QPointer<TShadowEffect> FormShadowEffect;
    QPointer<TButton> ScreenshotButton;
    QPointer<TImage> DragImage;
    QPointer<TListBox> IconsListBox;
    QPointer<TPanel> PanelMenu;
    QPointer<TRectangle> Rectangle1;
    QPointer<TListBox> DrawListBox;
    QPointer<TToolBar> Toolbar;
    QPointer<TComboColorBox> ForegroundColorBox;
    QPointer<TComboColorBox> BackgroundColorBox;
    QPointer<TImage> ImageMenu;
    QPointer<TTrackBar> LineThicknessTB;
    QPointer<TText> LineWidthText;
    QPointer<TSaveDialog> SaveDialog1;
    QPointer<TButton> TakePhotoButton;
    // The tool list's items in tool order, and the icon list's first nine ("ListBoxItem1"...).
    QPointer<TListBoxItem> FToolItems[9];
    QPointer<TListBoxItem> FIconItems[9];
};

#undef VD_DRAW_FIELD
#undef VD_DRAW_ITEM
