#pragma once
// The pro list view: a scrolling area of cards, one per item, laid out as a vertical list, a
// vertical grid of columns or a horizontal strip, with a live filter, an empty-state message,
// hover feedback and an item-click event.
//
// Two kinds of card: a standard card (TVdProListCard: an accent bar, a round avatar with the
// caption's initials, a title, a detail line and a badge) made by AddItem, and a template card,
// a copy of the designer panel whose bound pro labels and pro images show the item's fields, made
// for every item added while the list view has a designer panel with bindings.
//
// The list keeps its cards as records (texts, item, filter match, place) and makes card controls
// only for the cards in and near the viewport, handing the control of a card that scrolled away
// to one that comes in; ten thousand cards cost ten thousand records and a few dozen controls.
// Adding lays out once, at the end of the event-loop pass (or of a data-set load).
//
// The list view holds its designer panel weakly: a panel that is freed is no longer used (the
// template cards already added stay; later items get standard cards). Template cards added in
// one batch share one copy of the panel, taken at the first of them; a binding added to the
// panel starts a new copy. vdSelectedItem answers the item of the card clicked last, or the
// first stored item before any click, after ClearList and for a card that has no stored item
// (one made by AddItem directly); nil when there is no stored item.

#include "Vd.ProComponents.h"

#include "FMX.Layouts.h"
#include "FMX.Objects.h"

#include <QPointer>

#include <memory>
#include <vector>

class TDataSet;
class TVdProItems;

// One item: its record key, eight texts, two picture references (shared, never freed here) and
// two picture sources. Item field numbers: 0 VdCaption, 1 VdText, 2..7 VdText1..VdText6,
// 8 VdImageSource1, 9 VdImageSource2, 10 RECORD_GUID.
class TVdProItems : public TComponent {
    Q_OBJECT
    Q_PROPERTY(QString RECORD_GUID MEMBER RECORD_GUID)
    Q_PROPERTY(QString VdCaption MEMBER VdCaption)
    Q_PROPERTY(QString VdText MEMBER VdText)
    Q_PROPERTY(QString VdText1 MEMBER VdText1)
    Q_PROPERTY(QString VdText2 MEMBER VdText2)
    Q_PROPERTY(QString VdText3 MEMBER VdText3)
    Q_PROPERTY(QString VdText4 MEMBER VdText4)
    Q_PROPERTY(QString VdText5 MEMBER VdText5)
    Q_PROPERTY(QString VdText6 MEMBER VdText6)
    Q_PROPERTY(TBitmap *VdImage1 READ GetVdImage1 WRITE SetVdImage1)
    Q_PROPERTY(TBitmap *VdImage2 READ GetVdImage2 WRITE SetVdImage2)
    Q_PROPERTY(QString VdImageSource1 MEMBER VdImageSource1)
    Q_PROPERTY(QString VdImageSource2 MEMBER VdImageSource2)

public:
    Q_INVOKABLE explicit TVdProItems(TComponent *owner = nullptr) : TComponent(owner) {}

    // Field n (0..10 as above); empty for any other number.
    QString Field(int n) const;
    // Sets field n (0..10); other numbers are ignored.
    void SetField(int n, const QString &value);
    // Copies every field and the picture references.
    void CopyFrom(const TVdProItems &source);
    // The picture references: nil once the picture is freed.
    TBitmap *GetVdImage1() const { return VdImage1.data(); }
    void SetVdImage1(TBitmap *image) { VdImage1 = image; }
    TBitmap *GetVdImage2() const { return VdImage2.data(); }
    void SetVdImage2(TBitmap *image) { VdImage2 = image; }

    QString RECORD_GUID;
    QString VdCaption, VdText, VdText1, VdText2, VdText3, VdText4, VdText5, VdText6;
    QPointer<TBitmap> VdImage1;
    QPointer<TBitmap> VdImage2;
    QString VdImageSource1, VdImageSource2;
};

// A standard card control. Its children belong to it. The list view makes such controls only for
// the cards in and near its viewport and shows another card in a control that scrolled away.
class TVdProListCard : public TRectangle {
    Q_OBJECT

public:
    explicit TVdProListCard(TComponent *owner = nullptr) : TRectangle(owner) {}

    QString SearchText; // lower-cased caption, detail and badge
    TAlphaColor AccentColor;
    TRectangle *Accent = nullptr;
    TCircle *Avatar = nullptr;
    TText *AvatarText = nullptr;
    TText *TitleText = nullptr;
    TText *DetailText = nullptr;
    TRectangle *Badge = nullptr;
    TText *BadgeText = nullptr;
    // The stored item the card shows (nil for a card made by AddItem directly).
    QPointer<TVdProItems> Item;
    // The card of the list this control shows now (its index in the cards), -1 while spare.
    int Index = -1;
    // The size and style the children were last arranged for.
    QSizeF ArrangedSize{-1, -1};
    int ArrangedStyle = -1;
};

struct TVdProTemplateDesign;

// A template card control: a copy of the designer panel as it was when its card was added;
// SearchText is the item's bound texts, lower-cased.
class TVdProTemplateCard : public TRectangle {
    Q_OBJECT

public:
    explicit TVdProTemplateCard(TComponent *owner = nullptr) : TRectangle(owner) {}

    QString SearchText;
    QPointer<TVdProItems> Item;
    int Index = -1;
    // The design it was copied from, and its bound children with their item field numbers.
    std::shared_ptr<const TVdProTemplateDesign> Design;
    std::vector<std::pair<TControl *, int>> Bound;
};

// What the list keeps of a card, made or not: its texts (a standard card: caption, detail,
// badge and accent; a template card: its design), the filter's text and match, its stored
// item, where the last layout put it and the control that shows it now (nil when none).
struct TVdProCardRecord {
    QString Caption, Detail, Badge;
    TAlphaColor AccentColor;
    QString SearchText;
    QPointer<TVdProItems> Item;
    std::shared_ptr<const TVdProTemplateDesign> Design;
    bool Visible = true;
    QRectF Bounds;
    TRectangle *Card = nullptr;
};

// A pro panel on which a script arranges pro labels and pro images, each bound to an item field.
class TVdProListViewDesignerPanel;

// One binding of a designer panel as scripts see it: the bound control (Key; nil once freed)
// and the item field number (Value).
class TVdProBinding : public TPersistent {
    Q_OBJECT
    Q_PROPERTY(TControl *Key READ Key)
    Q_PROPERTY(int Value READ Value)

public:
    TVdProBinding(const TVdProListViewDesignerPanel *panel, int index) : FPanel(panel), FIndex(index) {}
    TControl *Key() const;
    int Value() const;

private:
    const TVdProListViewDesignerPanel *FPanel;
    int FIndex;
};

// A designer panel's bindings as scripts see them, in the order they were added: Count and
// Items[Index] (raises out of range; the default property, so Bindings[Index] reads it too).
// The list and its pairs belong to the panel.
class TVdProBindings : public TPersistent {
    Q_OBJECT
    Q_CLASSINFO("IndexedProperty:Items", "GetItem")
    Q_CLASSINFO("DefaultProperty", "Items")
    Q_PROPERTY(int Count READ Count)

public:
    explicit TVdProBindings(const TVdProListViewDesignerPanel *panel) : FPanel(panel) {}
    int Count() const;
    Q_INVOKABLE TVdProBinding *GetItem(int Index);

private:
    const TVdProListViewDesignerPanel *FPanel;
    std::vector<std::unique_ptr<TVdProBinding>> FItems; // made on first read; bindings only grow
};

class TVdProListViewDesignerPanel : public TVdProVisualControl {
    Q_OBJECT
    Q_PROPERTY(TVdProBindings *Bindings READ BindingList)

public:
    struct TBinding {
        QPointer<TControl> Control;
        int Field = 0;
    };

    Q_INVOKABLE explicit TVdProListViewDesignerPanel(TComponent *owner = nullptr);
    ~TVdProListViewDesignerPanel() override;

    // Parents the object on the panel; a control is bound to the item field given (and stops
    // taking the pointer). Nothing for nil.
    Q_INVOKABLE void AddPanelObject(TFmxObject *component, int itemBindParam);

    // The bindings in the order they were added (controls freed since read as nil).
    const std::vector<TBinding> &Bindings() const { return FBindings; }
    // The same for scripts ("Bindings").
    TVdProBindings *BindingList() const { return FBindingList.get(); }
    // Moves on with every binding added (the list views copy the panel again).
    int Generation() const { return FGeneration; }

private:
    std::vector<TBinding> FBindings;
    int FGeneration = 0;
    std::unique_ptr<TVdProBindings> FBindingList;
};

class TVdProListView : public TVdProVisualControl, public IVdProTextFilterTarget {
    Q_OBJECT
    Q_PROPERTY(QString ListType READ GetListType WRITE SetListType)
    Q_PROPERTY(TVdProListViewSettings *ProSettings READ ListSettings WRITE SetvdProSettings)
    Q_PROPERTY(TVdProListViewSettings *vdProSettings READ ListSettings WRITE SetvdProSettings)
    Q_PROPERTY(TVdProListViewSettings *Properties READ ListSettings)
    Q_PROPERTY(TVdProListViewSettings *SelfOwnMaterial READ ListSettings)
    Q_PROPERTY(TNotifyEvent OnItemClick READ GetOnItemClick WRITE SetOnItemClick)

public:
    Q_INVOKABLE explicit TVdProListView(TComponent *owner = nullptr);
    ~TVdProListView() override;

    Q_INVOKABLE void AddItem(const QString &caption, const QString &detail, const QString &badge,
                             TAlphaColor accentColor);
    Q_INVOKABLE void ClearList();
    Q_INVOKABLE void Filter(const QString &text) override;
    QString GetListType() const { return FListType; }
    Q_INVOKABLE void SetListType(const QString &value);
    Q_INVOKABLE void SetDesignerPanel(TVdProListViewDesignerPanel *designerPanel);
    Q_INVOKABLE void vdLoadProListViewDataFromDataset(TDataSet *source);
    Q_INVOKABLE void vdAddItem(TVdProItems *sourceItem);
    Q_INVOKABLE TVdProItems *vdSelectedItem() const;
    Q_INVOKABLE QString vdSelectedItemData(int itemField) const;

    TVdProListViewSettings *ListSettings() const;
    TNotifyEvent GetOnItemClick() const { return FOnItemClick; }
    void SetOnItemClick(TNotifyEvent e) { FOnItemClick = e; }

    // For tests and the host: the parts and the lists.
    TScrollBox *ScrollBox() const { return FScrollBox; }
    TLayout *ItemsHost() const { return FItemsHost; }
    TText *EmptyState() const { return FEmptyState; }
    const std::vector<TVdProCardRecord> &Cards() const { return FCards; }
    const std::vector<TVdProCardRecord> &TemplateCards() const { return FTemplateCards; }
    const std::vector<QPointer<TVdProItems>> &Items() const { return FItems; }
    int SelectedItemIndex() const { return FSelectedIndex; }
    TVdProListViewDesignerPanel *DesignerPanel() const { return FDesignerPanel; }
    // The control of standard card (template card) index, the viewport moved to it first;
    // nil for a card the filter hides, one of the other kind or an index out of range.
    TVdProListCard *ShowCard(int index);
    TVdProTemplateCard *ShowTemplateCard(int index);
    // The card controls made now (shown and spare).
    int CardControlCount() const { return int(FLive.size() + FSpare.size()); }
    // Lays the cards out now (adding lays out once at the end of the batch).
    void LayoutCards();

protected:
    TVdProSettings *CreateSettings() override;
    void ApplyVisuals() override;
    void Resize() override;

private:
    void AddStandard(const QString &caption, const QString &detail, const QString &badge,
                     TAlphaColor accentColor, TVdProItems *item);
    // Asks for a layout at the end of this event-loop pass (or of a data-set load).
    void RequestLayout();
    bool TemplatesShown() const { return !FTemplateCards.empty(); }
    std::vector<TVdProCardRecord> &ShownRecords() { return TemplatesShown() ? FTemplateCards : FCards; }
    TRectangle *ShowRecord(bool templates, int index);
    std::shared_ptr<const TVdProTemplateDesign> CurrentDesign();
    TVdProListCard *NewStandardCard();
    void BindStandardCard(TVdProListCard *card, const TVdProCardRecord &record);
    void BindTemplateCard(TVdProTemplateCard *card, const TVdProCardRecord &record);
    void ReleaseCard(TRectangle *card);
    void CardGone(TRectangle *card);
    void ArrangeCard(TVdProListCard *card, bool gridStyle);
    void UpdateEmptyState();
    void BuildTemplateCard(TVdProItems *item);
    static QString ItemFieldByBindParam(const TVdProItems *item, int n);
    void CardMouseEnter(TObject *sender);
    void CardMouseLeave(TObject *sender);
    void CardClick(TObject *sender);
    void ScrollBoxResized(TObject *sender);
    void SetupCard(TRectangle *card);
    void ApplyViewport(bool horizontal);
    // Gives the cards in or near the viewport a control (reusing those of cards that left it)
    // and puts them in place.
    void UpdateCardsInView();
    void ViewportMoved(TObject *sender);

    TScrollBox *FScrollBox = nullptr;
    TLayout *FItemsHost = nullptr;
    TText *FEmptyState = nullptr;
    std::vector<TVdProCardRecord> FCards;
    std::vector<TVdProCardRecord> FTemplateCards;
    std::vector<QPointer<TVdProItems>> FItems;
    // Card controls showing a card now, and spare ones waiting out of view.
    std::vector<TRectangle *> FLive;
    std::vector<TRectangle *> FSpare;
    bool FGridStyle = false; // the standard cards' arrangement of the last layout
    int FSelectedIndex = -1;
    QPointer<TVdProListViewDesignerPanel> FDesignerPanel;
    QString FListType = QStringLiteral("vertical");
    TNotifyEvent FOnItemClick;
    // The width of the panel the template cards were copied from, for when it is gone.
    float FTemplateWidth = 0;
    // The copy of the designer panel the template cards added in this batch share.
    std::shared_ptr<const TVdProTemplateDesign> FDesign;
    const TVdProListViewDesignerPanel *FDesignPanel = nullptr;
    int FDesignGeneration = -1;
    int FLayoutHold = 0;        // while above 0 (a bulk load), LayoutCards waits for the end
    bool FLayoutPending = false; // items changed since the last layout
    bool FLayoutQueued = false;  // a layout is asked for at the end of this event-loop pass
    bool FUpdatingView = false;
};
