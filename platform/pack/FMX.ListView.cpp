/*
 * Draws a scrolling list of equally high rows and turns wheel, drag and click into scrolling,
 * selection and events. Appearance objects describe where texts, pictures and marks go in a row;
 * items hold the values, and make a drawable per appearance object only when one is asked for.
 * Changes to items flow back to the view, which either repaints or marks its list of shown indexes
 * dirty. That list is rebuilt on the next read, so painting, hit testing and scroll limits work on
 * filtered rows, not on item indexes.
 */
#include "FMX.ListView.h"

#include "FMX.Edit.h"
#include "Ux.WheelCatcher.h"

#include "System.SysUtils.h"

#include <QPainter>
#include <QPainterPath>
#include <QPointer>

#include <algorithm>
#include <cmath>

namespace {

// Height of the strip the search box takes above the rows while it is visible; ListTop() gives it
// to painting and hit testing.
constexpr float kSearchHeight = 32;
// A press that has moved less than this vertically still counts as a click when released.
constexpr float kDragThreshold = 4;
constexpr float kPullDistance = 60;

// Item data is keyed by the upper-cased name, so "Photo" and "PHOTO" reach the same value. Reads,
// writes and tests must all go through here.
QString DataKey(const QString &name)
{
    return UpperCase(name);
}

// Values other than Center and Trailing fall back to left and top.
Qt::Alignment TextFlags(TTextAlign horz, TTextAlign vert)
{
    Qt::Alignment a;
    a |= horz == TTextAlign::Center ? Qt::AlignHCenter : horz == TTextAlign::Trailing ? Qt::AlignRight : Qt::AlignLeft;
    a |= vert == TTextAlign::Center ? Qt::AlignVCenter : vert == TTextAlign::Trailing ? Qt::AlignBottom : Qt::AlignTop;
    return a;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Appearance objects

TCommonObjectAppearance::TCommonObjectAppearance(std::function<void()> onChange)
    : m_offset(NewHeld<TPosition>(QPointF(), onChange)), m_onChange(std::move(onChange))
{
}

TCommonObjectAppearance::~TCommonObjectAppearance()
{
    delete m_offset;
}

// Gives the object's rectangle in the row's coordinates. A width or height of zero or less means
// the row's own. With a row from 0 to 200, width 20, offset 5 and Trailing, x is 200 - 20 - 5 =
// 175; with Center it is 100 - 10 + 5 = 95.
QRectF TCommonObjectAppearance::PlaceIn(const QRectF &item) const
{
    const double w = m_width > 0 ? m_width : item.width();
    const double h = m_height > 0 ? m_height : item.height();
    const QPointF off = m_offset->Point();
    double x = item.left() + off.x();
    if (m_align == TListItemAlign::Center)
        x = item.center().x() - w / 2 + off.x();
    else if (m_align == TListItemAlign::Trailing)
        x = item.right() - w - off.x(); // the offset moves it in from the far edge
    double y = item.top() + off.y();
    if (m_vertAlign == TListItemAlign::Center)
        y = item.center().y() - h / 2 + off.y();
    else if (m_vertAlign == TListItemAlign::Trailing)
        y = item.bottom() - h - off.y();
    return QRectF(x, y, w, h);
}

TTextObjectAppearance::TTextObjectAppearance(std::function<void()> onChange)
    : TCommonObjectAppearance(onChange), m_font(NewHeld<TFont>(onChange))
{
}

TTextObjectAppearance::~TTextObjectAppearance()
{
    delete m_font;
}

TItemAppearanceObjects::TItemAppearanceObjects(std::function<void()> onChange)
    : m_onChange(onChange),
      m_text(MakeHeld<TTextObjectAppearance>(onChange)),
      m_detail(MakeHeld<TTextObjectAppearance>(onChange))
{
    // With these defaults Text covers 4 to 28 and Detail 26 to 44 below the row's top, so a row
    // needs a height of at least 44 to hold both.
    m_text->SetName(QStringLiteral("Text"));
    m_text->SetHeight(24);
    m_text->PlaceOffset()->SetPoint({8, 4});
    m_text->Font()->SetSize(15);
    m_detail->SetName(QStringLiteral("Detail"));
    m_detail->SetHeight(18);
    m_detail->PlaceOffset()->SetPoint({8, 26});
    m_detail->SetTextColor(TAlphaColor(0xFF808080));
}

TItemAppearanceObjects::~TItemAppearanceObjects() = default;

// Counts the added objects only; the built-in Text and Detail are reached through their own
// accessors.
TCommonObjectAppearance *TItemAppearanceObjects::Objects(int index) const
{
    CheckListIndex(index, ObjectCount());
    return m_objects[std::size_t(index)].get();
}

// Added objects are searched before the built-in two, so one added under the name "Text" is found
// instead of the built-in text. Among equal names the first added wins.
TCommonObjectAppearance *TItemAppearanceObjects::FindObject(const QString &name) const
{
    for (const auto &object : m_objects)
        if (SameText(object->Name(), name))
            return object.get();
    if (SameText(m_text->Name(), name))
        return m_text.get();
    if (SameText(m_detail->Name(), name))
        return m_detail.get();
    return nullptr;
}

// The added objects are destroyed, but the built-in two are only hidden: painting and the text
// drawables rely on Text() and Detail() being there.
void TItemAppearanceObjects::Clear()
{
    m_objects.clear();
    m_text->SetVisible(false);
    m_detail->SetVisible(false);
}

// Makes an object of the wanted kind that reports to the same callback as the rest. The list owns
// it and the caller gets a borrowed pointer. Names are not checked for duplicates.
template <typename T>
T *TItemAppearanceObjects::Add(const QString &name)
{
    auto object = MakeHeld<T>(m_onChange);
    object->SetName(name);
    // Taken before the move, which leaves object empty.
    T *raw = object.get();
    m_objects.push_back(std::move(object));
    if (m_onChange)
        m_onChange();
    return raw;
}

TTextObjectAppearance *TItemAppearanceObjects::AddText(const QString &name)
{
    return Add<TTextObjectAppearance>(name);
}

TImageObjectAppearance *TItemAppearanceObjects::AddImage(const QString &name)
{
    return Add<TImageObjectAppearance>(name);
}

TAccessoryObjectAppearance *TItemAppearanceObjects::AddAccessory(const QString &name)
{
    return Add<TAccessoryObjectAppearance>(name);
}

TTextButtonObjectAppearance *TItemAppearanceObjects::AddTextButton(const QString &name)
{
    return Add<TTextButtonObjectAppearance>(name);
}

void TItemAppearanceProperties::SetItemHeight(int h)
{
    // Zero and negative heights are ignored, because Paint and ItemAt divide by the item height.
    if (h > 0 && h != m_itemHeight) {
        m_itemHeight = h;
        m_onChange();
    }
}

// ---------------------------------------------------------------------------------------------
// Drawables

TListItemDrawable::TListItemDrawable(TListViewItem &item, const TCommonObjectAppearance &appearance)
    : m_item(item), m_appearance(appearance), m_name(appearance.Name()), m_visible(appearance.Visible())
{
}

// Sets visibility for this item alone. The drawable copied the appearance's setting when it was
// made, and PaintItem asks the drawable once there is one, so a later change on the appearance
// does not reach this item.
void TListItemDrawable::SetVisible(bool v)
{
    m_visible = v;
    m_item.View().ItemChanged();
}

// A text drawable shows the item's value of its name; the main and detail texts show the
// item's Text and Detail.
QString TListItemText::Text() const
{
    // The built-in texts are recognised by address, not by name. For other objects a value stored
    // in the item comes first, and a button without one shows the caption of its appearance.
    // PaintItem follows the same order.
    const TItemAppearanceObjects &objects = *m_item.View().ItemAppearanceObjects();
    if (&Appearance() == objects.Text())
        return m_item.Text();
    if (&Appearance() == objects.Detail())
        return m_item.Detail();
    if (m_item.HasData(Name()))
        return m_item.Data(Name()).toString();
    if (auto *button = dynamic_cast<const TTextButtonObjectAppearance *>(&Appearance()))
        return button->Text();
    return {};
}

// The text is written to the item, not kept here, so reading it through the item or the drawable
// gives the same value.
void TListItemText::SetText(const QString &text)
{
    const TItemAppearanceObjects &objects = *m_item.View().ItemAppearanceObjects();
    if (&Appearance() == objects.Text())
        m_item.SetText(text);
    else if (&Appearance() == objects.Detail())
        m_item.SetDetail(text);
    else
        m_item.SetData(Name(), text);
}

TListItemImage::~TListItemImage()
{
    delete m_bitmapObject;
}

void TListItemImage::SetBitmap(const QImage &image)
{
    m_bitmap = image;
    if (m_bitmapObject)
        m_bitmapObject->SetImage(image); // tells us back; the picture is the same
    m_item.View().ItemChanged();
}

// Made on first use and kept until the drawable goes. m_bitmap is what gets painted; the handler
// copies the picture back whenever the object reports a change, so scripts may edit the object
// directly.
TBitmap *TListItemImage::BitmapObject()
{
    if (!m_bitmapObject) {
        m_bitmapObject = NewHeld<TBitmap>(m_bitmap);
        m_bitmapObject->SetOnChange([this] {
            m_bitmap = m_bitmapObject->Image();
            m_item.View().ItemChanged();
        });
    }
    return m_bitmapObject;
}

// m_bitmap is not set here: it follows through the change handler that BitmapObject() installs.
void TListItemImage::AssignBitmap(TBitmap *bitmap)
{
    BitmapObject()->Assign(bitmap);
}

// ---------------------------------------------------------------------------------------------
// Items

TListViewItem::~TListViewItem() = default;

void TListViewItem::SetText(const QString &text)
{
    m_text = text;
    // The text decides whether the item passes the search filter, so the view must check its shown
    // list and not merely repaint.
    m_view.ItemTextChanged(*this);
}

void TListViewItem::SetDetail(const QString &detail)
{
    m_detail = detail;
    m_view.ItemStateChanged();
    m_view.ItemChanged();
}

void TListViewItem::SetChecked(bool checked)
{
    m_checked = checked;
    m_view.ItemStateChanged();
    m_view.ItemChanged();
}

// Looks through the added objects in order and takes the first of the wanted kind, making its
// drawable if needed. The callers' static casts rely on FindDrawable choosing the drawable's class
// from that appearance, which is looked up by name.
template <typename Appearance>
TListItemDrawable *TListViewItem::FirstDrawableOf()
{
    const TItemAppearanceObjects &objects = *m_view.ItemAppearanceObjects();
    for (int i = 0; i < objects.ObjectCount(); ++i)
        if (dynamic_cast<const Appearance *>(objects.Objects(i)))
            return FindDrawable(objects.Objects(i)->Name());
    return nullptr;
}

QString TListViewItem::ButtonText()
{
    auto *button = static_cast<TListItemText *>(FirstDrawableOf<TTextButtonObjectAppearance>());
    return button ? button->Text() : QString();
}

void TListViewItem::SetButtonText(const QString &text)
{
    if (auto *button = static_cast<TListItemText *>(FirstDrawableOf<TTextButtonObjectAppearance>()))
        button->SetText(text);
}

TBitmap *TListViewItem::Bitmap()
{
    auto *image = static_cast<TListItemImage *>(FirstDrawableOf<TImageObjectAppearance>());
    return image ? image->BitmapObject() : nullptr;
}

// Without an image object in the appearance there is nowhere to put the picture, and the call does
// nothing.
void TListViewItem::SetBitmap(TBitmap *bitmap)
{
    if (auto *image = static_cast<TListItemImage *>(FirstDrawableOf<TImageObjectAppearance>()))
        image->AssignBitmap(bitmap);
}

void TListViewItem::SetPurpose(TListItemPurpose purpose)
{
    m_purpose = purpose;
    m_view.ItemChanged();
}

// Made on first request, so items that are only filled and painted do not carry one.
TListViewItemObjects *TListViewItem::Objects()
{
    if (!m_objects)
        m_objects = MakeHeld<TListViewItemObjects>(*this);
    return m_objects.get();
}

TListItemText *TListViewItemObjects::TextObject() const
{
    // Goes through the appearance's current name, so the drawable is made here if the item has
    // none yet.
    return static_cast<TListItemText *>(m_item.FindDrawable(m_item.View().ItemAppearanceObjects()->Text()->Name()));
}

TListItemText *TListViewItemObjects::DetailObject() const
{
    return static_cast<TListItemText *>(m_item.FindDrawable(m_item.View().ItemAppearanceObjects()->Detail()->Name()));
}

TListItemImage *TListViewItemObjects::ImageObject() const
{
    return static_cast<TListItemImage *>(m_item.FirstDrawableOf<TImageObjectAppearance>());
}

TListItemAccessory *TListViewItemObjects::AccessoryObject() const
{
    return static_cast<TListItemAccessory *>(m_item.FirstDrawableOf<TAccessoryObjectAppearance>());
}

TListItemTextButton *TListViewItemObjects::TextButton() const
{
    return static_cast<TListItemTextButton *>(m_item.FirstDrawableOf<TTextButtonObjectAppearance>());
}

QVariant TListViewItem::Data(const QString &name) const
{
    // An unknown name gives an invalid QVariant; HasData tells that apart from a stored empty
    // value.
    return m_data.value(DataKey(name));
}

void TListViewItem::SetData(const QString &name, const QVariant &value)
{
    m_data.insert(DataKey(name), value);
    m_view.ItemChanged();
}

bool TListViewItem::HasData(const QString &name) const
{
    return m_data.contains(DataKey(name));
}

// Only looks and makes nothing. Painting uses this one, so drawing a long list does not create
// drawables for its items.
const TListItemDrawable *TListViewItem::ExistingDrawable(const QString &name) const
{
    for (const auto &d : m_drawables)
        if (SameText(d->Name(), name))
            return d.get();
    return nullptr;
}

TListItemDrawable *TListViewItem::FindDrawable(const QString &name)
{
    if (const TListItemDrawable *d = ExistingDrawable(name))
        return const_cast<TListItemDrawable *>(d);
    const TCommonObjectAppearance *appearance = m_view.ItemAppearanceObjects()->FindObject(name);
    if (!appearance)
        return nullptr;
    // The item keeps its drawables: a script uses them, never frees them.
    std::unique_ptr<TListItemDrawable> drawable;
    // The button must be tested before the text: a button appearance is a text appearance too, and
    // would otherwise get a plain text drawable.
    if (dynamic_cast<const TTextButtonObjectAppearance *>(appearance))
        drawable = MakeHeld<TListItemTextButton>(*this, *appearance);
    else if (dynamic_cast<const TTextObjectAppearance *>(appearance))
        drawable = MakeHeld<TListItemText>(*this, *appearance);
    else if (dynamic_cast<const TImageObjectAppearance *>(appearance))
        drawable = MakeHeld<TListItemImage>(*this, *appearance);
    else
        drawable = MakeHeld<TListItemAccessory>(*this, *appearance);
    // The vector holds pointers, so drawables handed out earlier stay where they are when it
    // grows.
    m_drawables.push_back(std::move(drawable));
    return m_drawables.back().get();
}

TAppearanceListViewItems::~TAppearanceListViewItems() = default;

// Gives null out of range where GetItem raises; SetItemIndex and ShownItem count on the null.
TListViewItem *TAppearanceListViewItems::Item(int index) const
{
    return index >= 0 && index < Count() ? m_items[std::size_t(index)].get() : nullptr;
}

TListViewItem *TAppearanceListViewItems::GetItem(int index) const
{
    if (TListViewItem *item = Item(index))
        return item;
    throw EListError(QStringLiteral("List index out of bounds (%1)").arg(index));
}

TListViewItem *TAppearanceListViewItems::Add()
{
    // Count() is read before the item goes in, so it is the new item's own index.
    m_items.push_back(MakeHeld<TListViewItem>(m_view, Count()));
    m_view.ItemStateChanged();
    m_view.ItemAdded();
    return m_items.back().get();
}

TListViewItem *TAppearanceListViewItems::Insert(int index)
{
    // An index equal to Count() is allowed and appends.
    if (index < 0 || index > Count())
        throw EListError(QStringLiteral("List index out of bounds (%1)").arg(index));
    m_items.insert(m_items.begin() + index, MakeHeld<TListViewItem>(m_view, index));
    // Each item stores its index, so those after the new one are renumbered before the view is
    // told.
    for (int i = index + 1; i < Count(); ++i)
        m_items[std::size_t(i)]->m_index = i;
    // Keeps the same item selected: with item 2 selected, an insert at 1 makes the selection 3.
    // OnChange is not raised for this.
    if (m_view.m_itemIndex >= index)
        ++m_view.m_itemIndex;
    m_view.ItemStateChanged();
    m_view.ItemsChanged();
    return m_items[std::size_t(index)].get();
}

int TAppearanceListViewItems::IndexOf(TListViewItem *item) const
{
    // The pointer may be to an item already freed, so it is looked up among the live objects
    // before it is read. An item of another view gives -1.
    if (!TLiveObjects::Contains(item) || &item->View() != &m_view)
        return -1;
    return item->Index();
}

// Returns the index the item had, or -1 when it is not in this list. On success the item is
// destroyed and the pointer must not be used again.
int TAppearanceListViewItems::Remove(TListViewItem *item)
{
    const int index = IndexOf(item);
    if (index >= 0)
        Delete(index);
    return index;
}

void TAppearanceListViewItems::Delete(int index)
{
    GetItem(index); // raises out of range, as reading the item does
    m_items.erase(m_items.begin() + index);
    for (int i = index; i < Count(); ++i)
        m_items[std::size_t(i)]->m_index = i;
    // Deleting the selected item clears the selection; deleting one before it moves the index
    // down, so with 5 selected, deleting 2 leaves 4. Neither raises OnChange.
    if (m_view.m_itemIndex == index)
        m_view.m_itemIndex = -1;
    else if (m_view.m_itemIndex > index)
        --m_view.m_itemIndex;
    m_view.ItemStateChanged();
    m_view.ItemsChanged();
}

void TAppearanceListViewItems::Clear()
{
    m_items.clear();
    m_view.m_itemIndex = -1;
    m_view.ItemStateChanged();
    m_view.ItemsChanged();
}

// Calls nest: the view refreshes when the outermost EndUpdate brings the count back to 0. Surplus
// EndUpdate calls are ignored.
void TAppearanceListViewItems::BeginUpdate()
{
    ++m_updating;
}

void TAppearanceListViewItems::EndUpdate()
{
    if (m_updating > 0 && --m_updating == 0)
        m_view.ItemsChanged();
}

// ---------------------------------------------------------------------------------------------
// List view

TListView::TListView(TComponent *owner)
    : TControl(owner),
      m_items(MakeHeld<TAppearanceListViewItems>(*this)),
      m_appearance(MakeHeld<TItemAppearanceObjects>([this] { ItemsChanged(); })),
      m_appearanceProperties(MakeHeld<TItemAppearanceProperties>([this] { ItemsChanged(); }))
{
    // Runs once per process, at the first list view, and makes the event type known to Qt's
    // meta-type system by name.
    static const bool registered = [] {
        qRegisterMetaType<TListViewItemEvent>("TListViewItemEvent");
        return true;
    }();
    (void)registered;
    m_wheel = new TUxWheelCatcher(*this, [this](QPointF, QPoint angle, Qt::KeyboardModifiers) {
        // A turn with no vertical part returns false and scrolls nothing. Qt reports 120 for one
        // usual wheel notch, so a notch up lowers the offset by one item height.
        if (angle.y() == 0)
            return false;
        SetScrollOffset(m_scroll - float(angle.y()) / 120.0f * m_appearanceProperties->ItemHeight());
        return true;
    });
    SetClipChildren(true);
    SetCanFocus(true);
    // Set only now, because the callbacks above lead to ShownChanged, which needs the items and
    // the appearance properties to exist.
    m_ready = true;
    SetBounds(0, 0, 200, 300);
}

TListView::~TListView() = default; // the search box is a child and goes with the control

void TListView::ItemsChanged()
{
    // Marked before ShownChanged can return early, so changes made between BeginUpdate and
    // EndUpdate are still picked up by the next Refilter.
    m_shownDirty = true;
    ShownChanged();
}

void TListView::ShownChanged()
{
    if (!m_ready || IsDestroying() || m_items->m_updating > 0)
        return; // still being built, or many changes under way
    ClampScroll();
    Repaint();
}

// The items shown are kept as items come at the end and get their texts, so that filling the
// list one item at a time stays linear; any other change finds them again.
void TListView::ItemAdded()
{
    // The new item is the last and has no text yet: it shows when nothing filters.
    if (!m_shownDirty && Filter().isEmpty())
        m_shown.push_back(m_items->Count() - 1);
    ShownChanged();
}

void TListView::ItemTextChanged(const TListViewItem &item)
{
    // A list already dirty is rebuilt as a whole later, so there is nothing to patch. Without a
    // filter the text has no effect on which items are shown.
    if (!m_shownDirty) {
        const QString filter = Filter();
        if (!filter.isEmpty()) {
            const int index = item.m_index;
            // m_shown is in ascending order, so the last item can only be at its back and is added
            // or removed there. A middle item could need inserting anywhere, hence the full
            // rebuild below.
            if (index == m_items->Count() - 1) { // the last: the last shown, if shown
                const bool shows = item.Text().contains(filter, Qt::CaseInsensitive);
                const bool listed = !m_shown.empty() && m_shown.back() == index;
                if (shows && !listed)
                    m_shown.push_back(index);
                else if (!shows && listed)
                    m_shown.pop_back();
            } else {
                m_shownDirty = true;
            }
        }
    }
    ShownChanged();
}

// For changes that affect neither the filter nor the row count. During an update the repaint is
// left to EndUpdate.
void TListView::ItemChanged()
{
    if (m_items->m_updating == 0)
        Repaint();
}

void TListView::SetItemIndex(int index)
{
    // An index with no item means no selection, so -1 and anything past the end both clear it.
    if (!m_items->Item(index))
        index = -1;
    if (index == m_itemIndex)
        return;
    m_itemIndex = index;
    Repaint();
    // Raised last, after the state is settled: the handler may free this list, so no member may be
    // used after it.
    m_onChange(this);
}

void TListView::SetSearchVisible(bool visible)
{
    if (visible == m_searchVisible)
        return;
    m_searchVisible = visible;
    // The box is made when first shown and afterwards only hidden, keeping its text; Filter()
    // ignores that text while the box is hidden.
    if (visible && !m_searchBox) {
        m_searchBox = NewHeld<TEdit>(nullptr);
        m_searchBox->SetTextPrompt(QStringLiteral("Ara")); // the program speaks Turkish, as its shell does
        m_searchBox->SetParent(this);
        // Lets Notification clear the pointer if the box is freed by someone else.
        m_searchBox->FreeNotification(this);
        m_searchBox->SetOnChangeTracking(TNotifyEvent::Bind<&TListView::SearchChanged>(this));
    }
    if (m_searchBox) {
        m_searchBox->SetVisible(visible);
        // In a list 200 wide the box is 192 wide and 28 high, leaving 4 at each side and 2 above
        // and below within the strip.
        m_searchBox->SetBounds(4, 2, GetWidth() - 8, kSearchHeight - 4);
    }
    // Both the filter and the height left for rows may have changed.
    ItemsChanged();
}

void TListView::Notification(TComponent *component, TOperation operation)
{
    TControl::Notification(component, operation);
    // Clears the pointer and the visible flag together, so a visible search implies that a box
    // exists. SetSearchText depends on that.
    if (operation == TOperation::opRemove && component == m_searchBox) {
        m_searchBox = nullptr;
        m_searchVisible = false;
        m_shownDirty = true;
    }
}

void TListView::SearchChanged(TObject *)
{
    ItemsChanged();
}

QString TListView::Filter() const
{
    // A search text of spaces alone filters nothing.
    return SearchText().trimmed();
}

QString TListView::SearchText() const
{
    return m_searchVisible && m_searchBox ? m_searchBox->GetText() : QString();
}

void TListView::SetSearchText(const QString &text)
{
    // With no box the visible flag is false, so this call gets past its early return and makes one
    // for the lines below.
    if (!m_searchBox)
        SetSearchVisible(true);
    m_searchBox->SetText(text);
    ItemsChanged();
}

// Rebuilds the shown indexes on demand, in ascending item order. Readers of m_shown must call this
// first; it costs nothing while the list is up to date.
void TListView::Refilter() const
{
    if (!m_shownDirty)
        return;
    m_shownDirty = false;
    m_shown.clear();
    const QString filter = Filter();
    for (int i = 0; i < m_items->Count(); ++i)
        if (filter.isEmpty() || m_items->Item(i)->Text().contains(filter, Qt::CaseInsensitive))
            m_shown.push_back(i);
}

int TListView::ShownCount() const
{
    Refilter();
    return int(m_shown.size());
}

// n counts rows on display, not items: if the filter leaves items 1 and 4, n = 1 gives item 4. Out
// of range gives null.
TListViewItem *TListView::ShownItem(int n) const
{
    Refilter();
    return n >= 0 && n < int(m_shown.size()) ? m_items->Item(m_shown[std::size_t(n)]) : nullptr;
}

float TListView::ListTop() const
{
    return m_searchVisible ? kSearchHeight : 0;
}

TListViewItem *TListView::ItemAt(float x, float y) const
{
    if (x < 0 || x >= GetWidth() || y < ListTop() || y >= GetHeight())
        return nullptr;
    const float h = float(m_appearanceProperties->ItemHeight());
    // With the search strip shown (32), scroll 50 and rows 44 high, y = 100 gives (100 - 32 + 50)
    // / 44 = 2.68, so row 2. Below the last row ShownItem returns null.
    return ShownItem(int(std::floor((y - ListTop() + m_scroll) / h)));
}

// Takes an item index and scrolls just far enough to show the whole row; an item the filter hides
// is ignored. For the row at position 9, 44 high in a view of 300, the bottom is at 440 and the
// offset becomes 140.
void TListView::ScrollTo(int index)
{
    Refilter();
    const auto it = std::find(m_shown.begin(), m_shown.end(), index);
    if (it == m_shown.end())
        return;
    const float h = float(m_appearanceProperties->ItemHeight());
    const float top = float(it - m_shown.begin()) * h;
    const float view = GetHeight() - ListTop();
    if (top < m_scroll)
        SetScrollOffset(top);
    else if (top + h > m_scroll + view)
        SetScrollOffset(top + h - view);
}

void TListView::ClampScroll()
{
    const float content = float(ShownCount()) * float(m_appearanceProperties->ItemHeight());
    // Ten rows of 44 in a view of 300 allow offsets from 0 to 140. The inner max keeps the upper
    // limit at 0 when the rows do not fill the view, as std::clamp needs limits in order.
    m_scroll = std::clamp(m_scroll, 0.0f, std::max(0.0f, content - (GetHeight() - ListTop())));
}

void TListView::SetScrollOffset(float y)
{
    m_scroll = y;
    ClampScroll();
    Repaint();
}

void TListView::GeometryChanged()
{
    TControl::GeometryChanged();
    if (m_wheel)
        m_wheel->Resized();
    if (m_searchBox)
        m_searchBox->SetBounds(4, 2, GetWidth() - 8, kSearchHeight - 4);
    // A taller view lowers the largest offset allowed, so the old one may now be too far down.
    ClampScroll();
}

void TListView::PaintItem(QPainter &painter, const TListViewItem &item, const QRectF &rect) const
{
    const bool selected = item.Index() == m_itemIndex;
    painter.fillRect(rect, selected ? QColor(0xDD, 0xEB, 0xFA) : QColor(Qt::white));
    painter.setPen(QColor(0xE2, 0xE2, 0xE2));
    painter.drawLine(rect.bottomLeft(), rect.bottomRight());
    // The band is painted over the selection colour and the dividing line, and the appearance
    // objects are skipped.
    if (item.Purpose() != TListItemPurpose::None) {
        // A header or footer: a band with the item's text.
        painter.fillRect(rect, QColor(0xF0, 0xF0, 0xF0));
        QFont font = m_appearance->Text()->Font()->ToQFont();
        font.setBold(true);
        painter.setFont(font);
        painter.setPen(QColor(0x50, 0x50, 0x50));
        painter.drawText(rect.adjusted(8, 0, -8, 0), Qt::AlignLeft | Qt::AlignVCenter, item.Text());
        return;
    }

    // This is also the painting order: the built-in texts first, then the added objects, so later
    // ones lie on top.
    std::vector<const TCommonObjectAppearance *> objects = {m_appearance->Text(), m_appearance->Detail()};
    for (int i = 0; i < m_appearance->ObjectCount(); ++i)
        objects.push_back(m_appearance->Objects(i));
    for (const TCommonObjectAppearance *object : objects) {
        const TListItemDrawable *drawable = item.ExistingDrawable(object->Name());
        // The item's own setting wins where it has a drawable; otherwise the appearance decides.
        if (!(drawable ? drawable->Visible() : object->Visible()))
            continue;
        const QRectF place = object->PlaceIn(rect);
        if (auto *text = dynamic_cast<const TTextObjectAppearance *>(object)) {
            QString value;
            if (object == m_appearance->Text())
                value = item.Text();
            else if (object == m_appearance->Detail())
                value = item.Detail();
            else if (item.HasData(object->Name()))
                value = item.Data(object->Name()).toString();
            else if (auto *button = dynamic_cast<const TTextButtonObjectAppearance *>(object))
                value = button->Text();
            // The frame is drawn before the test for an empty value, so a button without a caption
            // still shows its outline. The inset of 0.5 keeps the one-wide line inside the place.
            if (dynamic_cast<const TTextButtonObjectAppearance *>(object)) {
                painter.setPen(AlphaColorToQColor(text->TextColor()));
                painter.setBrush(Qt::NoBrush);
                painter.drawRoundedRect(place.adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
            }
            if (value.isEmpty())
                continue;
            painter.setFont(text->Font()->ToQFont());
            painter.setPen(AlphaColorToQColor(text->TextColor()));
            int flags = int(TextFlags(text->TextAlign(), text->TextVertAlign()));
            if (text->WordWrap())
                flags |= Qt::TextWordWrap;
            painter.drawText(place, flags, value);
        } else if (auto *image = dynamic_cast<const TImageObjectAppearance *>(object)) {
            // The cast gives null for a null drawable too, so an item that was never given a
            // picture draws none.
            auto *imageDrawable = dynamic_cast<const TListItemImage *>(drawable);
            if (!imageDrawable || imageDrawable->Bitmap().isNull())
                continue;
            const QImage &bitmap = imageDrawable->Bitmap();
            QRectF target = place;
            // Original keeps the picture's size from the place's top left corner, even if it
            // reaches beyond the place. StretchWithAspect fits and centres it: 100 x 50 in 40 x 40
            // becomes 40 x 20 with 10 free above and below. Any other mode fills the place.
            if (image->ScalingMode() == TImageScalingMode::Original)
                target = QRectF(place.topLeft(), bitmap.size());
            else if (image->ScalingMode() == TImageScalingMode::StretchWithAspect) {
                QSizeF size = bitmap.size();
                size.scale(place.size(), Qt::KeepAspectRatio);
                target = QRectF(place.center() - QPointF(size.width() / 2, size.height() / 2), size);
            }
            painter.drawImage(target, bitmap);
        } else if (auto *accessory = dynamic_cast<const TAccessoryObjectAppearance *>(object)) {
            // Saved so that the smoothing and the thick pen do not carry over to the objects and
            // rows drawn next.
            painter.save();
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setPen(QPen(QColor(0x1E, 0x6F, 0xD9), 2.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            // The mark uses the middle half of the place each way: a place of 20 x 20 gives a box
            // of 10 x 10.
            const QRectF box = place.adjusted(place.width() * 0.25, place.height() * 0.25, -place.width() * 0.25, -place.height() * 0.25);
            QPainterPath path;
            if (accessory->AccessoryType() == TAccessoryType::Checkmark) {
                path.moveTo(box.left(), box.center().y());
                path.lineTo(box.left() + box.width() * 0.4, box.bottom());
                path.lineTo(box.right(), box.top());
            } else {
                // Accessory types other than the checkmark are drawn as an angle pointing right.
                path.moveTo(box.center().x() - box.width() * 0.15, box.top());
                path.lineTo(box.center().x() + box.width() * 0.15, box.center().y());
                path.lineTo(box.center().x() - box.width() * 0.15, box.bottom());
            }
            painter.drawPath(path);
            painter.restore();
        }
    }
}

void TListView::Paint(QPainter &painter)
{
    painter.fillRect(LocalRect(), Qt::white);
    m_lastPainted = 0;
    const float h = float(m_appearanceProperties->ItemHeight());
    // Starts at the row cut by the top edge, so the cost depends on the rows in view. With scroll
    // 100 and rows of 44 it is row 2, whose top lies 12 above the list's top.
    const int first = int(std::floor(m_scroll / h));
    painter.save();
    // Keeps that partly scrolled row from being painted over the search strip.
    painter.setClipRect(QRectF(0, ListTop(), GetWidth(), GetHeight() - ListTop()));
    for (int n = first; n < ShownCount(); ++n) {
        const float top = ListTop() + n * h - m_scroll;
        if (top >= GetHeight())
            break;
        PaintItem(painter, *ShownItem(n), QRectF(0, top, GetWidth(), h));
        ++m_lastPainted;
    }
    painter.restore();
}

void TListView::MouseDown(TMouseButton button, TShiftState shift, float x, float y)
{
    TControl::MouseDown(button, shift, x, y);
    m_press = QPointF(x, y);
    // Dragging is measured from this offset, not from the last move, so limits hit on the way do
    // not add up to an error.
    m_pressScroll = m_scroll;
    m_dragged = false;
}

void TListView::MouseMove(TShiftState shift, float x, float y)
{
    TControl::MouseMove(shift, x, y);
    if (!IsPressed())
        return;
    const float dy = float(y - m_press.y());
    // Once a drag has begun it stays one, even if the pointer comes back to where it was pressed.
    if (!m_dragged && std::abs(dy) < kDragThreshold)
        return;
    m_dragged = true;
    // Pressed at y = 100 with offset 80 and moved to 70, dy is -30 and the offset becomes 110: the
    // rows follow the pointer.
    SetScrollOffset(m_pressScroll - dy);
}

void TListView::MouseUp(TMouseButton button, TShiftState shift, float x, float y)
{
    TControl::MouseUp(button, shift, x, y);
    // A drag does not count as a click. It asks for a refresh only if the list was at its top when
    // pressed and the pointer ended more than kPullDistance lower.
    if (m_dragged) {
        // Pulled down past the top: ask for fresh items.
        if (m_pullToRefresh && m_pressScroll == 0 && y - m_press.y() > kPullDistance)
            m_onPullRefresh(this);
        m_dragged = false;
        return;
    }
    // Press and release must fall on the same item; empty space gives null and clicks nothing.
    if (TListViewItem *item = ItemAt(x, y); item && item == ItemAt(float(m_press.x()), float(m_press.y())))
        DoItemClick(item);
}

void TListView::DoItemClick(TListViewItem *item)
{
    if (item->Purpose() != TListItemPurpose::None)
        return; // headers and footers are not chosen
    const QPointer<TListView> self(this); // OnChange may free the list, or its items
    // Read before SetItemIndex, after which the item may be gone. The test below then compares
    // addresses only and does not read the item. A click on the item already selected raises
    // OnItemClick without OnChange.
    const int index = item->Index();
    SetItemIndex(index);
    if (self && m_items->Item(index) == item)
        m_onItemClick(this, item);
}
