#pragma once
// Lists: TListBoxItem, TListBox (a vertical scroll box of items) and TComboBox (one item
// chosen from a drop-down list).

#include "FMX.Layouts.h"

#include "System.Classes.h"

class TListBox;

// One line of a list box. Items stack from the top in child order.
class TListBoxItem : public TTextControl {
    Q_OBJECT
    Q_PROPERTY(bool IsSelected READ GetIsSelected WRITE SetIsSelected)
    Q_PROPERTY(bool IsChecked READ GetIsChecked WRITE SetIsChecked)
    Q_PROPERTY(QString ItemDataDetail READ GetDetail WRITE SetDetail)
    Q_PROPERTY(TObject *Data READ Data WRITE SetData)

public:
    explicit TListBoxItem(TComponent *owner = nullptr);

    // The list box the item is in (its content's box), nullptr when none.
    TListBox *ListBox() const;
    bool GetIsSelected() const;
    void SetIsSelected(bool selected);
    bool GetIsChecked() const { return m_checked; }
    void SetIsChecked(bool checked);
    // A second, smaller text shown on the right.
    QString GetDetail() const { return m_detail; }
    void SetDetail(const QString &detail);
    // The object the box's Items keep for the item (Items.Objects[i]); the item does not own it
    // (an object freed since reads as nil).
    TObject *Data() const { return m_data.Get(); }
    void SetData(TObject *data) { m_data = data; }

protected:
    void Paint(QPainter &painter) override;
    void MouseDown(TMouseButton button, TShiftState shift, float x, float y) override;
    void ParentChanged() override;
    // In a sorted box the item goes to the place of its new text.
    void TextChanged() override;
    // Rows never overlap: their stacking order is kept as they came, not renumbered when one
    // before them comes or goes (deleting the first of n items would touch all the others).
    void StackIndexChanged(int) override {}

private:
    friend class TListBox;
    bool m_checked = false;
    bool m_marked = false; // selected besides the current item (multi-select)
    QString m_detail;
    TObjectRef<TObject> m_data; // not a later object at its address
};

// Items of a list box as strings: adding a string adds an item with that text.
class TListBoxStrings : public TStrings {
public:
    explicit TListBoxStrings(TListBox &box) : m_box(box) {}
    int Count() const override;
    QString Get(int index) const override;
    void Put(int index, const QString &s) override;
    TObject *GetObject(int index) const override;
    void PutObject(int index, TObject *object) override;
    // The new item's index: its place when the box is sorted.
    int Add(const QString &s) override;
    void Insert(int index, const QString &s) override;
    void Delete(int index) override;
    void Clear() override;
    // Between BeginUpdate and the last EndUpdate the box is not laid out.
    void BeginUpdate() override;
    void EndUpdate() override;
    int Compare(const QString &a, const QString &b) const { return CompareStrings(a, b); }

private:
    TListBox &m_box;
};

// A vertical list of TListBoxItems. Clicking an item (or Up and Down while focused) selects
// it: OnChange fires when ItemIndex changes, OnItemClick on every click of an item.
//
// Items added to a list of 64 or more are laid out together when the event loop next turns (or
// when the box scrolls to one or takes a key), so adding n items one by one costs O(n) in all.
class TListBox : public TVertScrollBox {
    Q_OBJECT
    Q_PROPERTY(int Count READ Count)
    Q_PROPERTY(int ItemIndex READ GetItemIndex WRITE SetItemIndex)
    Q_PROPERTY(TListBoxItem *Selected READ Selected)
    Q_PROPERTY(float ItemHeight READ GetItemHeight WRITE SetItemHeight)
    Q_PROPERTY(bool ShowCheckboxes READ GetShowCheckboxes WRITE SetShowCheckboxes)
    Q_PROPERTY(TStrings *Items READ ItemsObject WRITE SetItems)
    Q_PROPERTY(QString StyleLookup READ GetStyleLookup WRITE SetStyleLookup)
    Q_PROPERTY(bool Sorted READ GetSorted WRITE SetSorted)
    Q_PROPERTY(Fmx::TMultiSelectStyle MultiSelectStyle READ GetMultiSelectStyle WRITE SetMultiSelectStyle)
    Q_PROPERTY(TNotifyEvent OnChange READ GetOnChange WRITE SetOnChange)
    Q_PROPERTY(TNotifyEvent OnItemClick READ GetOnItemClick WRITE SetOnItemClick)
    Q_CLASSINFO("IndexedProperty:ListItems", "ItemByIndex,")

public:
    explicit TListBox(TComponent *owner = nullptr);
    ~TListBox() override;

    int Count() const;
    Q_INVOKABLE TListBoxItem *ItemByIndex(int index) const; // nullptr out of range
    int IndexOfItem(const TListBoxItem *item) const;
    int GetItemIndex() const { return m_itemIndex; }
    void SetItemIndex(int index);
    TListBoxItem *Selected() const { return ItemByIndex(m_itemIndex); }
    float GetItemHeight() const { return m_itemHeight; }
    void SetItemHeight(float h);
    bool GetShowCheckboxes() const { return m_showCheckboxes; }
    void SetShowCheckboxes(bool show);
    TStrings &Items() { return m_strings; }
    // The box's own items as strings (scripts may not free them); setting copies the lines
    // given (nil raises EConvertError).
    TStrings *ItemsObject() { return &m_strings; }
    void SetItems(TStrings *items) { m_strings.Assign(static_cast<const TPersistent *>(items)); }
    // "transparentlistboxstyle" draws neither background nor frame; other names draw both.
    QString GetStyleLookup() const { return m_styleLookup; }
    void SetStyleLookup(const QString &name);
    bool IsTransparentLook() const;

    // Items kept in the order of their texts (as the string lists compare them): turning it on
    // sorts the items there are, and each item added from code goes to its place.
    bool GetSorted() const { return m_sorted; }
    void SetSorted(bool sorted);

    // Adds an item with this text (at its place when Sorted) and answers its index, as adding a
    // line to Items does.
    Q_INVOKABLE int AddItem(const QString &text);
    // Adds an item with this text at index (-1: at the end; when Sorted, at its place instead)
    // and answers it; placed (when given) receives its index. The selection stays with its item.
    TListBoxItem *InsertItem(int index, const QString &text, int *placed = nullptr);
    Q_INVOKABLE void Clear();
    // Nothing selected (ItemIndex -1, and no other item with multi-select).
    Q_INVOKABLE void ClearSelection();

    // With a multi-select style, items other than the current one (ItemIndex) may be selected
    // too (their IsSelected); the current one always is. Default: a click adds or takes away the
    // item; Extended: a click chooses the item alone, Ctrl+click adds or takes it away,
    // Shift+click selects from the current item to it. Back to None keeps the current item only.
    Fmx::TMultiSelectStyle GetMultiSelectStyle() const { return m_multiSelectStyle; }
    void SetMultiSelectStyle(Fmx::TMultiSelectStyle style);
    // Selects every item when a multi-select style is on; nothing otherwise.
    Q_INVOKABLE void SelectAll();
    // Scrolls the least that shows the item whole; nil or an item of another box: nothing.
    Q_INVOKABLE void ScrollToItem(TListBoxItem *Item);
    // Lays out now what was added since the event loop last turned.
    void FlushLayout();

    TNotifyEvent GetOnChange() const { return m_onChange; }
    void SetOnChange(TNotifyEvent e) { m_onChange = e; }
    TNotifyEvent GetOnItemClick() const { return m_onItemClick; }
    void SetOnItemClick(TNotifyEvent e) { m_onItemClick = e; }

    void KeyDown(Word &key, QChar &keyChar, TShiftState shift) override;

protected:
    friend class TListBoxItem;
    friend class TListBoxStrings;
    void ItemPressed(TListBoxItem *item, TShiftState shift = {});
    // Selects item (or takes it away) besides the current one.
    void MarkItem(TListBoxItem *item, bool marked);
    bool IsMultiSelect() const { return m_multiSelectStyle != Fmx::TMultiSelectStyle::None; }
    void ItemsChanged();
    void Paint(QPainter &painter) override;
    void ContentChildrenChanged() override;
    void ContentOrderChanged() override { m_itemsKnown = false; }
    bool event(QEvent *event) override;

private:
    // The items in order: kept as they come and go through the box, found again after any
    // other change of the content.
    const std::vector<TListBoxItem *> &ItemList() const;
    // Moves the item at from to index to (of the items); the list of items stays known and the
    // selection stays with its item.
    void MoveItem(int from, int to);
    // A sorted box's item whose text changed goes to its place.
    void ItemTextChanged(TListBoxItem *item);
    // The index a text goes to among the sorted items.
    int SortedIndex(const QString &text) const;
    // Holds the layout until the event loop turns.
    void DeferLayout();
    static int LayoutEventType();

    TListBoxStrings m_strings;
    mutable std::vector<TListBoxItem *> m_itemList;
    mutable bool m_itemsKnown = false;
    bool m_layoutDeferred = false;
    bool m_sorted = false;
    Fmx::TMultiSelectStyle m_multiSelectStyle = Fmx::TMultiSelectStyle::None;
    int m_itemIndex = -1;
    float m_itemHeight = 24;
    bool m_showCheckboxes = false;
    QString m_styleLookup;
    TNotifyEvent m_onChange, m_onItemClick;
};

// The index of a chosen line after the lines from index on moved by delta (as onShift below
// tells): it stays with its line, and is -1 when that line was deleted.
inline int ShiftedIndex(int chosen, int index, int delta)
{
    if (chosen < index)
        return chosen;
    return delta < 0 && chosen < index - delta ? -1 : chosen + delta;
}

// A string list that tells its holder of every change, and of the lines that moved: onShift(index,
// delta) when the lines from index on moved by delta (+1: a line put in at index; -n: the n lines
// from index on deleted).
class TNotifyingStringList : public TStringList {
public:
    explicit TNotifyingStringList(std::function<void()> onChange, std::function<void(int, int)> onShift = {})
        : m_onChange(std::move(onChange)), m_onShift(std::move(onShift))
    {
    }
    void Put(int index, const QString &s) override { TStringList::Put(index, s); Changed(); }
    int Add(const QString &s) override
    {
        const int count = Count();
        const int index = TStringList::Add(s);
        if (Count() > count)
            Shifted(index, 1);
        Changed();
        return index;
    }
    // Insert comes here too.
    void InsertObject(int index, const QString &s, TObject *object) override
    {
        TStringList::InsertObject(index, s, object);
        Shifted(index, 1);
        Changed();
    }
    void Delete(int index) override
    {
        TStringList::Delete(index);
        Shifted(index, -1);
        Changed();
    }
    void Clear() override
    {
        const int count = Count();
        TStringList::Clear();
        Shifted(0, -count);
        Changed();
    }

private:
    void Changed() { if (m_onChange) m_onChange(); }
    void Shifted(int index, int delta) { if (m_onShift) m_onShift(index, delta); }
    std::function<void()> m_onChange;
    std::function<void(int, int)> m_onShift;
};

// The list a combo control drops down: a popup under the control holding a list box (both
// made on first use, owned by the control). A click on an item closes it and reports the item.
class TDropDownList {
public:
    TDropDownList(TControl &owner, std::function<void(int)> picked) : m_owner(owner), m_picked(std::move(picked)) {}

    // Shows items (at most dropDownCount rows of itemHeight) with itemIndex selected.
    void Open(const TStrings &items, int itemIndex, float itemHeight, int dropDownCount, TNotifyEvent onClose);
    void Close();
    bool IsOpen() const { return m_popup && m_popup->GetIsOpen(); }
    TListBox *ListBox() const { return m_list; }

private:
    void ItemClicked(TObject *sender);

    TControl &m_owner;
    std::function<void(int)> m_picked;
    TPopup *m_popup = nullptr;
    TListBox *m_list = nullptr;
};

// One of Items chosen from a list that drops down under the box (a click, Enter, Space or
// F4 opens it; Up and Down choose without opening it). OnChange fires when ItemIndex changes.
class TComboBox : public TControl {
    Q_OBJECT
    Q_PROPERTY(int Count READ Count)
    Q_PROPERTY(int ItemIndex READ GetItemIndex WRITE SetItemIndex)
    Q_PROPERTY(QString Text READ GetText)
    Q_PROPERTY(TListBoxItem *Selected READ Selected)
    Q_PROPERTY(int DropDownCount READ GetDropDownCount WRITE SetDropDownCount)
    Q_PROPERTY(float ItemHeight READ GetItemHeight WRITE SetItemHeight)
    Q_PROPERTY(bool DroppedDown READ GetDroppedDown)
    Q_PROPERTY(TStrings *Items READ ItemsObject WRITE SetItems)
    Q_PROPERTY(TTextSettings *TextSettings READ TextSettings)
    Q_PROPERTY(TNotifyEvent OnChange READ GetOnChange WRITE SetOnChange)
    Q_PROPERTY(TNotifyEvent OnPopup READ GetOnPopup WRITE SetOnPopup)
    Q_PROPERTY(TNotifyEvent OnClosePopup READ GetOnClosePopup WRITE SetOnClosePopup)

public:
    explicit TComboBox(TComponent *owner = nullptr);
    ~TComboBox() override;

    TStrings &Items() { return m_items; }
    // The box's own items (scripts may not free them); setting copies the lines given.
    TStrings *ItemsObject() { return &m_items; }
    void SetItems(TStrings *items) { m_items.Assign(static_cast<const TPersistent *>(items)); }
    int Count() const { return m_items.Count(); }
    // -1 when nothing is chosen (also after the chosen item was removed).
    int GetItemIndex() const;
    void SetItemIndex(int index);
    // The chosen item's text, empty when none.
    QString GetText() const;
    // The chosen item as a list item (its text, its Items object as Data), nil when none. The
    // box keeps one such item and shows the chosen one in it; it is read, not changed, through
    // it (scripts may not free it).
    TListBoxItem *Selected() const;
    int GetDropDownCount() const { return m_dropDownCount; }
    void SetDropDownCount(int n) { m_dropDownCount = std::max(1, n); }
    float GetItemHeight() const { return m_itemHeight; }
    void SetItemHeight(float h) { m_itemHeight = std::max(1.0f, h); }
    bool GetDroppedDown() const { return m_dropDown.IsOpen(); }
    TTextSettings *TextSettings() const { return m_textSettings; }

    // The new line's index.
    Q_INVOKABLE int AddItem(const QString &text) { return m_items.Add(text); }
    Q_INVOKABLE void Clear();
    Q_INVOKABLE void DropDown();
    Q_INVOKABLE void CloseDropDown();

    TNotifyEvent GetOnChange() const { return m_onChange; }
    void SetOnChange(TNotifyEvent e) { m_onChange = e; }
    TNotifyEvent GetOnPopup() const { return m_onPopup; }
    void SetOnPopup(TNotifyEvent e) { m_onPopup = e; }
    TNotifyEvent GetOnClosePopup() const { return m_onClosePopup; }
    void SetOnClosePopup(TNotifyEvent e) { m_onClosePopup = e; }

    void Click() override;
    void KeyDown(Word &key, QChar &keyChar, TShiftState shift) override;
    // The list shown while dropped down (made on first drop-down).
    TListBox *ListBox() const { return m_dropDown.ListBox(); }

protected:
    void Paint(QPainter &painter) override;

private:
    TNotifyingStringList m_items;
    int m_itemIndex = -1;
    int m_dropDownCount = 8;
    float m_itemHeight = 24;
    TTextSettings *m_textSettings;
    TDropDownList m_dropDown;
    mutable std::unique_ptr<TListBoxItem> m_selected; // made on first use
    TNotifyEvent m_onChange, m_onPopup, m_onClosePopup;
};

// Draws the drop-down arrow in rect (the combo boxes share it).
void DrawDropDownArrow(QPainter &painter, const QRectF &rect, bool enabled);
