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
// The list view holds its designer panel weakly: a panel that is freed is no longer used (the
// template cards already made stay; later items get standard cards). vdSelectedItem answers the
// item of the card clicked last, nil before any click, after ClearList or for a card that has no
// stored item (one made by AddItem directly).

#include "Vd.ProComponents.h"

#include "FMX.Layouts.h"
#include "FMX.Objects.h"

#include <QPointer>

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
    Q_PROPERTY(TBitmap *VdImage1 MEMBER VdImage1)
    Q_PROPERTY(TBitmap *VdImage2 MEMBER VdImage2)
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

    QString RECORD_GUID;
    QString VdCaption, VdText, VdText1, VdText2, VdText3, VdText4, VdText5, VdText6;
    TBitmap *VdImage1 = nullptr;
    TBitmap *VdImage2 = nullptr;
    QString VdImageSource1, VdImageSource2;
};

// A standard card. Its children belong to it.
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
    // The size and style the children were last arranged for.
    QSizeF ArrangedSize{-1, -1};
    int ArrangedStyle = -1;
};

// A card copied from the designer panel; SearchText is the item's bound texts, lower-cased.
class TVdProTemplateCard : public TRectangle {
    Q_OBJECT

public:
    explicit TVdProTemplateCard(TComponent *owner = nullptr) : TRectangle(owner) {}

    QString SearchText;
    QPointer<TVdProItems> Item;
};

// A pro panel on which a script arranges pro labels and pro images, each bound to an item field.
class TVdProListViewDesignerPanel : public TVdProVisualControl {
    Q_OBJECT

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

private:
    std::vector<TBinding> FBindings;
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
    const std::vector<TVdProListCard *> &Cards() const { return FCards; }
    const std::vector<TVdProTemplateCard *> &TemplateCards() const { return FTemplateCards; }
    const std::vector<TVdProItems *> &Items() const { return FItems; }
    int SelectedItemIndex() const { return FSelectedIndex; }
    TVdProListViewDesignerPanel *DesignerPanel() const { return FDesignerPanel; }
    // Lays the cards out again now.
    void LayoutCards();

protected:
    TVdProSettings *CreateSettings() override;
    void ApplyVisuals() override;
    void Resize() override;

private:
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
    // Only the cards in or near the viewport keep their items in view; the others wait out of
    // view (a list of thousands filters and lays out without touching their graphics).
    void UpdateCardsInView();
    void ViewportMoved(TObject *sender);

    TScrollBox *FScrollBox = nullptr;
    TLayout *FItemsHost = nullptr;
    TText *FEmptyState = nullptr;
    std::vector<TVdProListCard *> FCards;
    std::vector<TVdProTemplateCard *> FTemplateCards;
    std::vector<TVdProItems *> FItems;
    int FSelectedIndex = -1;
    QPointer<TRectangle> FSelectedCard;
    QPointer<TVdProListViewDesignerPanel> FDesignerPanel;
    QString FListType = QStringLiteral("vertical");
    TNotifyEvent FOnItemClick;
    // The width of the panel the template cards were copied from, for when it is gone.
    float FTemplateWidth = 0;
    int FLayoutHold = 0; // while above 0 (a bulk load), LayoutCards waits for the end
};
