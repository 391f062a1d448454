#pragma once
// TListView: a scrolling list of items drawn from one item appearance.
//
// The appearance is a list of named objects (texts, images, an accessory, a text button), each
// with a size and a place in the item. Every item shows them with its own values: its Text in
// the appearance's main text, its Detail in the detail text, and its named values (Data) in
// the objects of the same name. An item's drawables are made only when code asks for them
// (FindDrawable), so a long list costs its values, not objects; only the items in view are
// painted. A built-in search box (SearchVisible) filters the items by their text.

#include "FMX.Controls.h"
#include "FMX.Graphics.h"

#include <QHash>
#include <QImage>
#include <QVariant>

#include <memory>
#include <vector>

class TEdit;
class TUxWheelCatcher;
class TListView;
class TListViewItem;

namespace ListView {
Q_NAMESPACE
enum class TListItemAlign { Leading, Center, Trailing };
Q_ENUM_NS(TListItemAlign)
enum class TImageScalingMode { StretchWithAspect, Original, Stretch };
Q_ENUM_NS(TImageScalingMode)
enum class TAccessoryType { More, Checkmark, Detail };
Q_ENUM_NS(TAccessoryType)
// What an item is: an ordinary item, or a header or footer over a group (drawn as a band with
// its Text, never selected by a click).
enum class TListItemPurpose { None, Header, Footer };
Q_ENUM_NS(TListItemPurpose)
} // namespace ListView
using ListView::TAccessoryType;
using ListView::TListItemPurpose;
using ListView::TImageScalingMode;
using ListView::TListItemAlign;

VD_EVENT_TYPE(TListViewItemEvent, TObject *, TListViewItem *);
Q_DECLARE_METATYPE(TListViewItemEvent)

// ---------------------------------------------------------------------------------------------
// Appearance objects

// What every appearance object has: a name, a size, a place and alignment in the item.
class TCommonObjectAppearance : public TPersistent {
    Q_OBJECT
    Q_PROPERTY(QString Name READ Name WRITE SetName)
    Q_PROPERTY(float Width READ Width WRITE SetWidth)
    Q_PROPERTY(float Height READ Height WRITE SetHeight)
    Q_PROPERTY(TPosition *PlaceOffset READ PlaceOffset)
    Q_PROPERTY(ListView::TListItemAlign Align READ Align WRITE SetAlign)
    Q_PROPERTY(ListView::TListItemAlign VertAlign READ VertAlign WRITE SetVertAlign)
    Q_PROPERTY(bool Visible READ Visible WRITE SetVisible)

public:
    explicit TCommonObjectAppearance(std::function<void()> onChange);
    ~TCommonObjectAppearance() override;

    QString Name() const { return m_name; }
    void SetName(const QString &name) { m_name = name; Changed(); }
    float Width() const { return m_width; }
    void SetWidth(float w) { m_width = w; Changed(); }
    float Height() const { return m_height; }
    void SetHeight(float h) { m_height = h; Changed(); }
    TPosition *PlaceOffset() const { return m_offset; }
    TListItemAlign Align() const { return m_align; }
    void SetAlign(TListItemAlign a) { m_align = a; Changed(); }
    TListItemAlign VertAlign() const { return m_vertAlign; }
    void SetVertAlign(TListItemAlign a) { m_vertAlign = a; Changed(); }
    bool Visible() const { return m_visible; }
    void SetVisible(bool v) { m_visible = v; Changed(); }

    // The object's rectangle inside an item of that size (0 width or height: the whole side).
    QRectF PlaceIn(const QRectF &item) const;

protected:
    void Changed() const { if (m_onChange) m_onChange(); }

private:
    QString m_name;
    float m_width = 0, m_height = 0;
    TPosition *m_offset;
    TListItemAlign m_align = TListItemAlign::Leading;
    TListItemAlign m_vertAlign = TListItemAlign::Leading;
    bool m_visible = true;
    std::function<void()> m_onChange;
};

class TTextObjectAppearance : public TCommonObjectAppearance {
    Q_OBJECT
    Q_PROPERTY(TFont *Font READ Font)
    Q_PROPERTY(Fmx::TTextAlign TextAlign READ TextAlign WRITE SetTextAlign)
    Q_PROPERTY(Fmx::TTextAlign TextVertAlign READ TextVertAlign WRITE SetTextVertAlign)
    Q_PROPERTY(bool WordWrap READ WordWrap WRITE SetWordWrap)
    Q_PROPERTY(TAlphaColor TextColor READ TextColor WRITE SetTextColor)

public:
    explicit TTextObjectAppearance(std::function<void()> onChange);
    ~TTextObjectAppearance() override;

    TFont *Font() const { return m_font; }
    TTextAlign TextAlign() const { return m_textAlign; }
    void SetTextAlign(TTextAlign a) { m_textAlign = a; Changed(); }
    TTextAlign TextVertAlign() const { return m_textVertAlign; }
    void SetTextVertAlign(TTextAlign a) { m_textVertAlign = a; Changed(); }
    bool WordWrap() const { return m_wordWrap; }
    void SetWordWrap(bool w) { m_wordWrap = w; Changed(); }
    TAlphaColor TextColor() const { return m_textColor; }
    void SetTextColor(TAlphaColor c) { m_textColor = c; Changed(); }

private:
    TFont *m_font;
    TTextAlign m_textAlign = TTextAlign::Leading;
    TTextAlign m_textVertAlign = TTextAlign::Center;
    bool m_wordWrap = false;
    TAlphaColor m_textColor = TAlphaColors::Black;
};

class TImageObjectAppearance : public TCommonObjectAppearance {
    Q_OBJECT
    Q_PROPERTY(ListView::TImageScalingMode ScalingMode READ ScalingMode WRITE SetScalingMode)

public:
    using TCommonObjectAppearance::TCommonObjectAppearance;
    TImageScalingMode ScalingMode() const { return m_scaling; }
    void SetScalingMode(TImageScalingMode m) { m_scaling = m; Changed(); }

private:
    TImageScalingMode m_scaling = TImageScalingMode::StretchWithAspect;
};

class TAccessoryObjectAppearance : public TCommonObjectAppearance {
    Q_OBJECT
    Q_PROPERTY(ListView::TAccessoryType AccessoryType READ AccessoryType WRITE SetAccessoryType)

public:
    using TCommonObjectAppearance::TCommonObjectAppearance;
    TAccessoryType AccessoryType() const { return m_type; }
    void SetAccessoryType(TAccessoryType t) { m_type = t; Changed(); }

private:
    TAccessoryType m_type = TAccessoryType::More;
};

class TTextButtonObjectAppearance : public TTextObjectAppearance {
    Q_OBJECT
    Q_PROPERTY(QString Text READ Text WRITE SetText)

public:
    using TTextObjectAppearance::TTextObjectAppearance;
    QString Text() const { return m_text; }
    void SetText(const QString &t) { m_text = t; Changed(); }

private:
    QString m_text;
};

// The objects of one appearance: the main text and detail text, and any number of named
// objects after them.
class TItemAppearanceObjects : public TPersistent {
    Q_OBJECT
    Q_PROPERTY(TTextObjectAppearance *Text READ Text)
    Q_PROPERTY(TTextObjectAppearance *Detail READ Detail)
    Q_PROPERTY(int ObjectCount READ ObjectCount)

public:
    explicit TItemAppearanceObjects(std::function<void()> onChange);
    ~TItemAppearanceObjects() override;

    TTextObjectAppearance *Text() const { return m_text.get(); }
    TTextObjectAppearance *Detail() const { return m_detail.get(); }
    int ObjectCount() const { return int(m_objects.size()); }
    Q_INVOKABLE TCommonObjectAppearance *Objects(int index) const; // raises EListError out of range
    Q_INVOKABLE TCommonObjectAppearance *FindObject(const QString &name) const; // ASCII case ignored
    // Removes the named objects (the main and detail text stay, hidden).
    Q_INVOKABLE void Clear();
    TTextObjectAppearance *AddText(const QString &name);
    TImageObjectAppearance *AddImage(const QString &name);
    TAccessoryObjectAppearance *AddAccessory(const QString &name);
    TTextButtonObjectAppearance *AddTextButton(const QString &name);

private:
    template <typename T>
    T *Add(const QString &name);

    std::function<void()> m_onChange;
    std::unique_ptr<TTextObjectAppearance> m_text, m_detail;
    std::vector<std::unique_ptr<TCommonObjectAppearance>> m_objects;
};

class TItemAppearanceProperties : public TPersistent {
    Q_OBJECT
    Q_PROPERTY(int ItemHeight READ ItemHeight WRITE SetItemHeight)
    Q_PROPERTY(QString ItemAppearanceName READ ItemAppearanceName WRITE SetItemAppearanceName)
    Q_PROPERTY(QString ItemEditAppearanceName READ ItemEditAppearanceName WRITE SetItemEditAppearanceName)

public:
    explicit TItemAppearanceProperties(std::function<void()> onChange) : m_onChange(std::move(onChange)) {}
    int ItemHeight() const { return m_itemHeight; }
    void SetItemHeight(int h);
    QString ItemAppearanceName() const { return m_name; }
    void SetItemAppearanceName(const QString &name) { m_name = name; }
    QString ItemEditAppearanceName() const { return m_editName; }
    void SetItemEditAppearanceName(const QString &name) { m_editName = name; }

private:
    int m_itemHeight = 44;
    QString m_name = QStringLiteral("DynamicAppearance");
    QString m_editName = QStringLiteral("DynamicAppearance");
    std::function<void()> m_onChange;
};

// ---------------------------------------------------------------------------------------------
// Items and their drawables

class TListItemDrawable : public TPersistent {
    Q_OBJECT
    Q_PROPERTY(QString Name READ Name)
    Q_PROPERTY(bool Visible READ Visible WRITE SetVisible)

public:
    TListItemDrawable(TListViewItem &item, const TCommonObjectAppearance &appearance);
    QString Name() const { return m_name; }
    bool Visible() const { return m_visible; }
    void SetVisible(bool v);
    const TCommonObjectAppearance &Appearance() const { return m_appearance; }

protected:
    TListViewItem &m_item;

private:
    const TCommonObjectAppearance &m_appearance;
    QString m_name;
    bool m_visible;
};

class TListItemText : public TListItemDrawable {
    Q_OBJECT
    Q_PROPERTY(QString Text READ Text WRITE SetText)

public:
    using TListItemDrawable::TListItemDrawable;
    QString Text() const;
    void SetText(const QString &text);
};

class TListItemImage : public TListItemDrawable {
    Q_OBJECT
    Q_PROPERTY(TBitmap *Bitmap READ BitmapObject WRITE AssignBitmap)

public:
    using TListItemDrawable::TListItemDrawable;
    ~TListItemImage() override;
    QImage Bitmap() const { return m_bitmap; }
    void SetBitmap(const QImage &image);
    // The picture as a bitmap of the drawable's own (made on first use): drawing on it, loading
    // into it or assigning to it shows in the item. Setting copies the bitmap given (nil empties).
    TBitmap *BitmapObject();
    void AssignBitmap(TBitmap *bitmap);

private:
    QImage m_bitmap;
    TBitmap *m_bitmapObject = nullptr;
};

class TListItemAccessory : public TListItemDrawable {
    Q_OBJECT

public:
    using TListItemDrawable::TListItemDrawable;
};

class TListItemTextButton : public TListItemText {
    Q_OBJECT

public:
    using TListItemText::TListItemText;
};

class TListViewItemObjects;

class TListViewItem : public TPersistent {
    Q_OBJECT
    Q_CLASSINFO("IndexedProperty:Data", "Data,SetData")
    Q_PROPERTY(QString Text READ Text WRITE SetText)
    Q_PROPERTY(QString Detail READ Detail WRITE SetDetail)
    Q_PROPERTY(int Index READ Index)
    Q_PROPERTY(bool Checked READ Checked WRITE SetChecked)
    Q_PROPERTY(qint64 Tag READ Tag WRITE SetTag)
    Q_PROPERTY(QString TagString READ TagString WRITE SetTagString)
    Q_PROPERTY(TObject *TagObject READ TagObject WRITE SetTagObject)
    Q_PROPERTY(QString ButtonText READ ButtonText WRITE SetButtonText)
    Q_PROPERTY(TBitmap *Bitmap READ Bitmap WRITE SetBitmap)
    Q_PROPERTY(ListView::TListItemPurpose Purpose READ Purpose WRITE SetPurpose)
    Q_PROPERTY(TListViewItemObjects *Objects READ Objects)

public:
    TListViewItem(TListView &view, int index) : m_view(view), m_index(index) {}
    ~TListViewItem() override;

    QString Text() const { return m_text; }
    void SetText(const QString &text);
    QString Detail() const { return m_detail; }
    void SetDetail(const QString &detail);
    int Index() const { return m_index; }
    bool Checked() const { return m_checked; }
    void SetChecked(bool checked);
    qint64 Tag() const { return m_tag; }
    void SetTag(qint64 tag) { m_tag = tag; }
    // Free storage for scripts. TagObject is a plain reference: an object freed since reads nil.
    QString TagString() const { return m_tagString; }
    void SetTagString(const QString &value) { m_tagString = value; }
    TObject *TagObject() const { return m_tagObject.Get(); }
    void SetTagObject(TObject *value) { m_tagObject = value; }
    TListView &View() const { return m_view; }
    // The text of the appearance's first text button; without one, empty (setting is ignored).
    QString ButtonText();
    void SetButtonText(const QString &text);
    // The picture of the appearance's first image object (its drawable's bitmap); nil without
    // one (setting is ignored).
    TBitmap *Bitmap();
    void SetBitmap(TBitmap *bitmap);
    TListItemPurpose Purpose() const { return m_purpose; }
    void SetPurpose(TListItemPurpose purpose);
    // The item's drawables by kind and name (made on first use).
    TListViewItemObjects *Objects();

    // Named values (Data[name] for scripts). Setting one also sets the text of the text object of that name.
    Q_INVOKABLE QVariant Data(const QString &name) const;
    Q_INVOKABLE void SetData(const QString &name, const QVariant &value);
    Q_INVOKABLE bool HasData(const QString &name) const;

    // The drawable made from the appearance object of that name (made on first request);
    // nullptr when the appearance has no such object.
    Q_INVOKABLE TListItemDrawable *FindDrawable(const QString &name);
    // Only the drawables already made (painting reads values without making any).
    const TListItemDrawable *ExistingDrawable(const QString &name) const;
    // The drawable of the appearance's first object of that kind; nullptr when it has none.
    template <typename Appearance>
    TListItemDrawable *FirstDrawableOf();

private:
    friend class TListView;
    friend class TAppearanceListViewItems;

    TListView &m_view;
    int m_index;
    QString m_text, m_detail;
    bool m_checked = false;
    qint64 m_tag = 0;
    QString m_tagString;
    TObjectRef<TObject> m_tagObject; // not owned: nil once the object is gone
    QHash<QString, QVariant> m_data; // keys upper-cased: names compare ignoring ASCII case
    std::vector<std::unique_ptr<TListItemDrawable>> m_drawables;
    TListItemPurpose m_purpose = TListItemPurpose::None;
    std::unique_ptr<TListViewItemObjects> m_objects; // made on first use
};

// An item's drawables as the framework hands them out: the main and detail texts, the first
// image, accessory and text button of the appearance (nil without one), and any by name.
class TListViewItemObjects : public TPersistent {
    Q_OBJECT
    Q_PROPERTY(TListItemText *TextObject READ TextObject)
    Q_PROPERTY(TListItemText *DetailObject READ DetailObject)
    Q_PROPERTY(TListItemImage *ImageObject READ ImageObject)
    Q_PROPERTY(TListItemAccessory *AccessoryObject READ AccessoryObject)
    Q_PROPERTY(TListItemTextButton *TextButton READ TextButton)

public:
    explicit TListViewItemObjects(TListViewItem &item) : m_item(item) {}
    TListItemText *TextObject() const;
    TListItemText *DetailObject() const;
    TListItemImage *ImageObject() const;
    TListItemAccessory *AccessoryObject() const;
    TListItemTextButton *TextButton() const;
    // The drawable of that name, nil when the appearance has no such object.
    Q_INVOKABLE TListItemDrawable *FindDrawable(const QString &name) const { return m_item.FindDrawable(name); }
    Q_INVOKABLE TListItemDrawable *FindObject(const QString &name) const { return m_item.FindDrawable(name); }

private:
    TListViewItem &m_item;
};

class TAppearanceListViewItems : public TPersistent {
    Q_OBJECT
    Q_CLASSINFO("IndexedProperty:Item", "GetItem,")
    Q_CLASSINFO("DefaultProperty", "Item")
    Q_PROPERTY(int Count READ Count)

public:
    explicit TAppearanceListViewItems(TListView &view) : m_view(view) {}
    ~TAppearanceListViewItems() override;

    int Count() const { return int(m_items.size()); }
    TListViewItem *Item(int index) const; // nullptr out of range
    // The default indexed property Item[i] for scripts; raises EListError out of range.
    Q_INVOKABLE TListViewItem *GetItem(int index) const;
    Q_INVOKABLE TListViewItem *Add();
    // A new item at index (0..Count); raises EListError otherwise. The selection stays on its item.
    Q_INVOKABLE TListViewItem *Insert(int index);
    // The item's index, -1 for nil or an item of another list.
    Q_INVOKABLE int IndexOf(TListViewItem *item) const;
    // Deletes the item and answers the index it had; -1 (and nothing) for nil or an item of
    // another list.
    Q_INVOKABLE int Remove(TListViewItem *item);
    // Raises EListError out of range.
    Q_INVOKABLE void Delete(int index);
    Q_INVOKABLE void Clear();
    // Many changes at once: the view updates at the outermost EndUpdate.
    Q_INVOKABLE void BeginUpdate();
    Q_INVOKABLE void EndUpdate();

private:
    friend class TListView;
    TListView &m_view;
    std::vector<std::unique_ptr<TListViewItem>> m_items;
    int m_updating = 0;
};

// ---------------------------------------------------------------------------------------------
// The list view

class TListView : public TControl {
    Q_OBJECT
    Q_PROPERTY(TAppearanceListViewItems *Items READ Items)
    Q_PROPERTY(TItemAppearanceObjects *ItemAppearanceObjects READ ItemAppearanceObjects)
    Q_PROPERTY(TItemAppearanceProperties *ItemAppearance READ ItemAppearance)
    Q_PROPERTY(int ItemIndex READ ItemIndex WRITE SetItemIndex)
    Q_PROPERTY(TListViewItem *Selected READ Selected)
    Q_PROPERTY(bool SearchVisible READ SearchVisible WRITE SetSearchVisible)
    Q_PROPERTY(QString SearchText READ SearchText WRITE SetSearchText)
    Q_PROPERTY(bool PullToRefresh READ PullToRefresh WRITE SetPullToRefresh)
    Q_PROPERTY(bool EditMode READ EditMode WRITE SetEditMode)
    Q_PROPERTY(TListViewItemEvent OnItemClick READ OnItemClick WRITE SetOnItemClick)
    Q_PROPERTY(TNotifyEvent OnChange READ OnChange WRITE SetOnChange)
    Q_PROPERTY(TNotifyEvent OnPullRefresh READ OnPullRefresh WRITE SetOnPullRefresh)

public:
    Q_INVOKABLE explicit TListView(TComponent *owner = nullptr);
    ~TListView() override;

    TAppearanceListViewItems *Items() const { return m_items.get(); }
    TItemAppearanceObjects *ItemAppearanceObjects() const { return m_appearance.get(); }
    TItemAppearanceProperties *ItemAppearance() const { return m_appearanceProperties.get(); }

    // -1 for none; an index out of range selects nothing. OnChange follows a change.
    int ItemIndex() const { return m_itemIndex; }
    void SetItemIndex(int index);
    TListViewItem *Selected() const { return m_items->Item(m_itemIndex); }

    bool SearchVisible() const { return m_searchVisible; }
    void SetSearchVisible(bool visible);
    // The filter: items whose text contains it (case ignored) show; the search box's text.
    QString SearchText() const;
    void SetSearchText(const QString &text);
    bool PullToRefresh() const { return m_pullToRefresh; }
    void SetPullToRefresh(bool on) { m_pullToRefresh = on; }
    bool EditMode() const { return m_editMode; }
    void SetEditMode(bool on) { m_editMode = on; Repaint(); }

    // The items that pass the filter, in order, and the one under a point of the control.
    int ShownCount() const;
    TListViewItem *ShownItem(int n) const;
    TListViewItem *ItemAt(float x, float y) const;
    // Scrolls the least that shows the item whole; an index out of range or of an item the
    // search hides: nothing.
    Q_INVOKABLE void ScrollTo(int index);
    float ScrollOffset() const { return m_scroll; }
    void SetScrollOffset(float y);
    int LastPaintedItemCount() const { return m_lastPainted; }

    TListViewItemEvent OnItemClick() const { return m_onItemClick; }
    void SetOnItemClick(TListViewItemEvent e) { m_onItemClick = e; }
    TNotifyEvent OnChange() const { return m_onChange; }
    void SetOnChange(TNotifyEvent e) { m_onChange = e; }
    TNotifyEvent OnPullRefresh() const { return m_onPullRefresh; }
    void SetOnPullRefresh(TNotifyEvent e) { m_onPullRefresh = e; }

    // Called by items and the appearance when what is shown changes.
    void ItemsChanged();
    // An item added at the end; an item's text set.
    void ItemAdded();
    void ItemTextChanged(const TListViewItem &item);
    // Repaints unless the items are in an update (EndUpdate repaints once).
    void ItemChanged();
    // Grows whenever items come or go or an item's Detail or checked state changes, so
    // derived answers can tell whether they are still good.
    quint64 ItemStateStamp() const { return m_stateStamp; }
    void ItemStateChanged() { ++m_stateStamp; }

protected:
    // A click on an item: selects it, then fires OnItemClick. Subclasses add to it.
    virtual void DoItemClick(TListViewItem *item);
    void Paint(QPainter &painter) override;
    void MouseDown(TMouseButton button, TShiftState shift, float x, float y) override;
    void MouseMove(TShiftState shift, float x, float y) override;
    void MouseUp(TMouseButton button, TShiftState shift, float x, float y) override;
    void GeometryChanged() override;
    void Notification(TComponent *component, TOperation operation) override;

private:
    friend class TAppearanceListViewItems;
    void SearchChanged(TObject *sender);
    // The shown items may have changed (they are up to date, or marked to be found again).
    void ShownChanged();
    // The search text the items are filtered by, trimmed.
    QString Filter() const;
    void Refilter() const;
    float ListTop() const;
    void PaintItem(QPainter &painter, const TListViewItem &item, const QRectF &rect) const;
    void ClampScroll();

    bool m_ready = false; // first: the parts below call back while they are being made
    quint64 m_stateStamp = 0;
    std::unique_ptr<TAppearanceListViewItems> m_items;
    std::unique_ptr<TItemAppearanceObjects> m_appearance;
    std::unique_ptr<TItemAppearanceProperties> m_appearanceProperties;
    TEdit *m_searchBox = nullptr;
    TUxWheelCatcher *m_wheel = nullptr; // a child of our item
    int m_itemIndex = -1;
    bool m_searchVisible = false;
    bool m_pullToRefresh = false;
    bool m_editMode = false;
    float m_scroll = 0;
    mutable std::vector<int> m_shown; // indexes of the items that pass the filter
    mutable bool m_shownDirty = true;
    mutable int m_lastPainted = 0;
    QPointF m_press;
    float m_pressScroll = 0;
    bool m_dragged = false;
    TListViewItemEvent m_onItemClick;
    TNotifyEvent m_onChange, m_onPullRefresh;
};
