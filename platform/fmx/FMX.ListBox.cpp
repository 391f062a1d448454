/*
 * Runs lists of text rows: a scrolling list box, and a combo box that shows one in a popup. Rows
 * are controls inside the scroll content, cached in m_itemList; a change of the content drops the
 * cache, and code that knows the change patches the list and marks it known again. A press on a
 * row reaches ItemPressed, which updates marks and ItemIndex before the click event. Long lists
 * put layout off to a posted event, so code that needs row positions calls FlushLayout first. The
 * combo box copies its strings into the popup's list at each opening and gets the picked index
 * back.
 */
#include "FMX.ListBox.h"
#include "FMX.Styles.h"

#include <QPainter>
#include <QPainterPath>
#include <QCoreApplication>
#include <QPointer>

namespace {

constexpr TAlphaColor selectedFace = DefaultStyle::AccentSoft;
constexpr TAlphaColor accent = DefaultStyle::Accent;
constexpr TAlphaColor frame = DefaultStyle::LineStrong;
constexpr TAlphaColor detailColor(0xFF808080);

} // namespace

// Strokes an open V, 8 wide and 4 high, around the centre of rect. It sets no render hint, so a
// caller that wants smooth lines turns antialiasing on first, as TComboBox::Paint does.
void DrawDropDownArrow(QPainter &painter, const QRectF &rect, bool enabled)
{
    const QPointF c = rect.center();
    QPainterPath arrow;
    arrow.moveTo(c + QPointF(-4, -2));
    arrow.lineTo(c + QPointF(0, 2));
    arrow.lineTo(c + QPointF(4, -2));
    painter.strokePath(arrow, QPen(AlphaColorToQColor(enabled ? DefaultStyle::Muted : DefaultStyle::LineStrong), 1.5,
                                   Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
}

// ---------------------------------------------------------------------------------------------
// TListBoxItem

TListBoxItem::TListBoxItem(TComponent *owner) : TTextControl(owner)
{
    SetBounds(0, 0, 120, 24);
}

TListBox *TListBoxItem::ListBox() const
{
    // The item's parent is the scroll content, not the box, so the way to the box goes through it.
    // The result is null for an item outside a list, and callers must expect that.
    auto *content = qobject_cast<TScrollContent *>(Parent());
    return content ? qobject_cast<TListBox *>(content->ScrollBox()) : nullptr;
}

bool TListBoxItem::GetIsSelected() const
{
    TListBox *box = ListBox();
    // An item counts as selected when it is the current one, even without a mark. Marks count only
    // while the box is in a multi-select style.
    return box && (box->Selected() == this || (m_marked && box->IsMultiSelect()));
}

void TListBoxItem::SetIsSelected(bool selected)
{
    TListBox *box = ListBox();
    if (!box)
        return;
    // With multi-select, selecting only marks the item and leaves ItemIndex alone. Deselecting the
    // current item must also clear ItemIndex, or GetIsSelected would still report it as selected.
    if (box->IsMultiSelect()) {
        box->MarkItem(this, selected);
        if (!selected && box->Selected() == this)
            box->SetItemIndex(-1);
        return;
    }
    if (selected)
        box->SetItemIndex(box->IndexOfItem(this));
    else if (box->Selected() == this)
        box->SetItemIndex(-1);
}

void TListBoxItem::SetIsChecked(bool checked)
{
    m_checked = checked;
    Repaint();
}

void TListBoxItem::SetDetail(const QString &detail)
{
    m_detail = detail;
    Repaint();
}

void TListBoxItem::ParentChanged()
{
    TTextControl::ParentChanged();
    // On entering a list the row takes the list's item height in place of its own and docks to the
    // top, which is what stacks the rows.
    if (TListBox *box = ListBox()) {
        SetHeight(box->GetItemHeight());
        SetAlign(TAlignLayout::Top);
    }
}

void TListBoxItem::TextChanged()
{
    TTextControl::TextChanged();
    if (TListBox *box = ListBox())
        box->ItemTextChanged(this);
}

void TListBoxItem::MouseDown(TMouseButton button, TShiftState shift, float x, float y)
{
    // A handler run by the inherited MouseDown may free this item, so it is checked before the box
    // hears of the press.
    QPointer<TListBoxItem> self(this);
    TTextControl::MouseDown(button, shift, x, y);
    if (self && !IsDestroying() && button == TMouseButton::mbLeft)
        if (TListBox *box = ListBox())
            box->ItemPressed(this, shift);
}

void TListBoxItem::Paint(QPainter &painter)
{
    TListBox *box = ListBox();
    QRectF r = LocalRect();
    const bool transparent = box && box->IsTransparentLook();
    if (GetIsSelected())
        // On a transparent list the line lies on whatever is behind it: a light veil keeps its
        // own text readable on a dark background too.
        painter.fillRect(r, transparent ? QColor(255, 255, 255, 36) : AlphaColorToQColor(selectedFace));
    else if (IsMouseOver())
        painter.fillRect(r, transparent ? QColor(255, 255, 255, 18) : AlphaColorToQColor(DefaultStyle::FieldFill));
    if (box && !transparent && !GetIsSelected()) { // a hairline between rows
        painter.setPen(QPen(AlphaColorToQColor(DefaultStyle::GridLine), 1));
        // Half a pixel above the bottom edge, the 1-wide line fills the row's last pixel line
        // instead of straddling two.
        painter.drawLine(QPointF(DefaultStyle::TextInset, r.bottom() - 0.5), QPointF(r.right() - DefaultStyle::TextInset, r.bottom() - 0.5));
    }
    r.adjust(DefaultStyle::TextInset, 0, -DefaultStyle::TextInset, 0);
    if (box && box->GetShowCheckboxes()) {
        painter.setRenderHint(QPainter::Antialiasing);
        // A 14 x 14 box centred on the row: in a row 24 high it spans y 5 to 19. The text then
        // starts 8 to the right of it.
        const QRectF mark(r.left(), r.center().y() - 7, 14, 14);
        painter.setPen(QPen(AlphaColorToQColor(m_checked ? accent : frame), 1));
        painter.setBrush(m_checked ? AlphaColorToQColor(accent) : QColor(Qt::white));
        painter.drawRoundedRect(mark, DefaultStyle::SmallRadius, DefaultStyle::SmallRadius);
        r.setLeft(mark.right() + 8);
    }
    if (!m_detail.isEmpty()) {
        QFont font = TextSettings()->Font()->ToQFont();
        painter.setFont(font);
        painter.setPen(AlphaColorToQColor(detailColor));
        painter.drawText(r, Qt::AlignRight | Qt::AlignVCenter, m_detail);
    }
    TextSettings()->DrawText(painter, r, GetText());
}

// ---------------------------------------------------------------------------------------------
// TListBoxStrings

int TListBoxStrings::Count() const
{
    return m_box.Count();
}

QString TListBoxStrings::Get(int index) const
{
    CheckIndex(index);
    return m_box.ItemByIndex(index)->GetText();
}

void TListBoxStrings::Put(int index, const QString &s)
{
    CheckIndex(index);
    m_box.ItemByIndex(index)->SetText(s);
}

TObject *TListBoxStrings::GetObject(int index) const
{
    CheckIndex(index);
    return m_box.ItemByIndex(index)->Data();
}

void TListBoxStrings::PutObject(int index, TObject *object)
{
    CheckIndex(index);
    m_box.ItemByIndex(index)->SetData(object);
}

int TListBoxStrings::Add(const QString &s)
{
    // Returns where the item really landed, which in a sorted box need not be the end.
    return m_box.AddItem(s);
}

// A sorted box puts the item at its place, wherever it was asked for.
void TListBoxStrings::Insert(int index, const QString &s)
{
    // An index equal to Count is allowed and appends, so CheckIndex is called only beyond that.
    if (index < 0 || index > Count())
        CheckIndex(index);
    m_box.InsertItem(index, s);
}

void TListBoxStrings::Delete(int index)
{
    CheckIndex(index);
    TListBoxItem *item = m_box.ItemByIndex(index);
    m_box.DeferLayout();
    // Freeing the item makes the content report a change, which clears m_itemsKnown. The flag is
    // read beforehand so that the cached list can be patched by one erase instead of being read
    // again from all children.
    const bool known = m_box.m_itemsKnown;
    TObject::Free(item);
    if (known) { // the one item left
        m_box.m_itemList.erase(m_box.m_itemList.begin() + index);
        m_box.m_itemsKnown = true;
    }
    // The selection stays with its item.
    if (m_box.m_itemIndex == index)
        m_box.m_itemIndex = -1;
    else if (m_box.m_itemIndex > index)
        --m_box.m_itemIndex;
}

void TListBoxStrings::Clear()
{
    m_box.Clear();
}

void TListBoxStrings::BeginUpdate()
{
    m_box.BeginUpdate();
}

void TListBoxStrings::EndUpdate()
{
    m_box.EndUpdate();
}

// ---------------------------------------------------------------------------------------------
// TListBox

TListBox::TListBox(TComponent *owner) : TVertScrollBox(owner), m_strings(*this)
{
    TLiveObjects::Hold(&m_strings);
    Content()->SetStacksChildren(false);
    SetCanFocus(true);
    SetBounds(0, 0, 200, 200);
}

TListBox::~TListBox() = default;

// Fills the cache on first use after a change. Content children that are not list items are
// skipped, so an item's index here can differ from its child index. The returned reference is the
// cache itself: loops that add, remove or free items must run over a copy.
const std::vector<TListBoxItem *> &TListBox::ItemList() const
{
    if (!m_itemsKnown) {
        m_itemList.clear();
        for (TFmxObject *child : Content()->ChildList())
            if (auto *item = qobject_cast<TListBoxItem *>(child))
                m_itemList.push_back(item);
        m_itemsKnown = true;
    }
    return m_itemList;
}

void TListBox::ContentChildrenChanged()
{
    // Cleared before the inherited call, so whatever reads the items during the new layout sees
    // the current children. The old vector stays as it was, which lets InsertItem and Delete patch
    // it afterwards.
    m_itemsKnown = false;
    TVertScrollBox::ContentChildrenChanged();
}

// A short list is laid out as each item comes (what is read or clicked at once is in place); a
// longer one, where laying out all items again for every new one would add up, waits.
void TListBox::DeferLayout()
{
    constexpr int kLaidOutAtOnce = 64;
    // InsertItem calls this before adding, so the first 64 items are laid out as they come and the
    // 65th starts the deferral. While one is pending, further calls return here, so BeginUpdate is
    // called once for the one EndUpdate in FlushLayout.
    if (m_layoutDeferred || IsDestroying() || Count() < kLaidOutAtOnce)
        return;
    m_layoutDeferred = true;
    Content()->BeginUpdate();
    // Ahead of the paint already waiting in the queue: it finds the items in place.
    QCoreApplication::postEvent(this, new QEvent(QEvent::Type(LayoutEventType())), Qt::HighEventPriority);
}

int TListBox::LayoutEventType()
{
    // Registered once and shared by all list boxes, since Qt has a limited range of user event
    // types.
    static const int type = QEvent::registerEventType();
    return type;
}

bool TListBox::event(QEvent *event)
{
    if (event->type() != LayoutEventType())
        return TVertScrollBox::event(event);
    // If FlushLayout already ran before the event arrived, the flag is clear and this does
    // nothing. Qt discards events still posted to a destroyed object.
    GuardedCall([this] { FlushLayout(); });
    return true;
}

void TListBox::FlushLayout()
{
    if (!m_layoutDeferred)
        return;
    // Cleared before EndUpdate, so a call that comes back here during the layout can't end the
    // update twice.
    m_layoutDeferred = false;
    Content()->EndUpdate();
}

int TListBox::Count() const
{
    return int(ItemList().size());
}

TListBoxItem *TListBox::ItemByIndex(int index) const
{
    const std::vector<TListBoxItem *> &items = ItemList();
    // Any index outside the list gives null, including the -1 that means no selection.
    return index >= 0 && index < int(items.size()) ? items[std::size_t(index)] : nullptr;
}

int TListBox::IndexOfItem(const TListBoxItem *item) const
{
    const std::vector<TListBoxItem *> &items = ItemList();
    const auto it = std::find(items.begin(), items.end(), item);
    return it == items.end() ? -1 : int(it - items.begin());
}

// Moves one item and patches the cache and ItemIndex to match, without raising OnChange. Moving 0
// to 2 in A, B, C, D gives B, C, A, D; if B was current, its index drops from 1 to 0.
void TListBox::MoveItem(int from, int to)
{
    // Called only to fill m_itemList, which is used directly below.
    ItemList();
    const int count = int(m_itemList.size());
    if (from < 0 || to < 0 || from >= count || to >= count || from == to)
        return;
    const auto first = m_itemList.begin();
    TListBoxItem *item = first[from];
    // Before the item now at to when moving up, after it when moving down.
    item->SetIndex(first[to]->Index());
    if (from < to)
        std::rotate(first + from, first + from + 1, first + to + 1);
    else
        std::rotate(first + to, first + from, first + from + 1);
    m_itemsKnown = true;
    if (m_itemIndex == from)
        m_itemIndex = to;
    else if (from < m_itemIndex && m_itemIndex <= to)
        --m_itemIndex;
    else if (to <= m_itemIndex && m_itemIndex < from)
        ++m_itemIndex;
}

// Puts an item of a sorted box back in order after its text changed. Only this item can be out of
// place, so the items before it and those after it are each still sorted and can be searched
// separately.
void TListBox::ItemTextChanged(TListBoxItem *item)
{
    if (!m_sorted || IsDestroying())
        return;
    const int from = IndexOfItem(item);
    if (from < 0)
        return;
    // Its place among the others, which are in order.
    const auto first = m_itemList.begin();
    const QString text = item->GetText();
    const auto before = [this](const QString &t, const TListBoxItem *other) {
        return m_strings.Compare(t, other->GetText()) < 0;
    };
    // If nothing before the item belongs after it, the search goes on behind it; the 1 taken off
    // is the place the item itself leaves. With a, c, e and a changed to d, the first search gives
    // 0, the second 2 - 1 = 1, and the result is c, d, e.
    int to = int(std::upper_bound(first, first + from, text, before) - first);
    if (to == from)
        to = int(std::upper_bound(first + from + 1, m_itemList.end(), text, before) - first) - 1;
    MoveItem(from, to);
}

// A binary search, so the items must already be in order. In a, b, b, c a new b gets index 3.
int TListBox::SortedIndex(const QString &text) const
{
    const std::vector<TListBoxItem *> &items = ItemList();
    // After the equal ones: items of the same text keep the order they came in.
    const auto it = std::upper_bound(items.begin(), items.end(), text, [this](const QString &t, const TListBoxItem *item) {
        return m_strings.Compare(t, item->GetText()) < 0;
    });
    return int(it - items.begin());
}

void TListBox::SetSorted(bool sorted)
{
    if (sorted == m_sorted)
        return;
    m_sorted = sorted;
    if (!sorted)
        return;
    // A copy, since the cached list must keep the old order for the comparison below. Turning
    // sorting off returns earlier and leaves the items where they are.
    std::vector<TListBoxItem *> items = ItemList();
    // The item is remembered rather than its index, which the sort changes.
    TListBoxItem *selected = Selected();
    std::stable_sort(items.begin(), items.end(), [this](const TListBoxItem *a, const TListBoxItem *b) {
        return m_strings.Compare(a->GetText(), b->GetText()) < 0;
    });
    if (items == ItemList())
        return;
    // Out of the content, the last first, and back in order: each leaves and comes at the end,
    // where moving costs nothing (moving one into the middle renumbers all after it).
    BeginUpdate();
    // Copied because each SetParent changes the content and so drops the cache.
    const std::vector<TListBoxItem *> old = ItemList();
    for (auto it = old.rbegin(); it != old.rend(); ++it)
        (*it)->SetParent(nullptr);
    for (TListBoxItem *item : items)
        item->SetParent(this);
    // The items went back in exactly this order, so the list is taken over instead of being read
    // again.
    m_itemList = items;
    m_itemsKnown = true;
    EndUpdate();
    m_itemIndex = selected ? IndexOfItem(selected) : -1;
    Repaint();
}

void TListBox::SetItemIndex(int index)
{
    // An index out of range clears the selection instead of failing.
    if (index < -1 || index >= Count())
        index = -1;
    if (index == m_itemIndex)
        return;
    // The old row must be asked to repaint before m_itemIndex changes, while Selected still finds
    // it.
    if (TListBoxItem *old = Selected())
        old->Repaint();
    m_itemIndex = index;
    if (TListBoxItem *now = Selected()) {
        now->Repaint();
        // A row added during a deferred layout has no place yet, and ScrollToControl would go by a
        // wrong position.
        FlushLayout();
        ScrollToControl(now);
    }
    // Raised last, when the state is complete, because a handler may change the selection again or
    // free the box.
    m_onChange(this);
}

void TListBox::SetItemHeight(float h)
{
    m_itemHeight = std::max(1.0f, h);
    // One update around the loop, so the rows are laid out once and not after each new height.
    BeginUpdate();
    for (TListBoxItem *item : std::vector<TListBoxItem *>(ItemList()))
        item->SetHeight(m_itemHeight);
    EndUpdate();
}

void TListBox::SetShowCheckboxes(bool show)
{
    m_showCheckboxes = show;
    for (TListBoxItem *item : ItemList())
        item->Repaint();
}

int TListBox::AddItem(const QString &text)
{
    // Stays -1 if the item did not end up in the content.
    int placed = -1;
    InsertItem(-1, text, &placed);
    return placed;
}

// Creates an item and puts it in the content. A sorted box ignores index; otherwise a negative or
// too large one means the end. placed, if given, receives the final index, and is left untouched
// when the item did not stay in the content.
TListBoxItem *TListBox::InsertItem(int index, const QString &text, int *placed)
{
    const std::vector<TListBoxItem *> &items = ItemList();
    const int count = int(items.size());
    if (m_sorted)
        index = SortedIndex(text);
    else if (index < 0 || index > count)
        index = count;
    // The child it goes before: in the content's order the items keep their own.
    const int childIndex = index < count ? items[std::size_t(index)]->Index() : Content()->ChildrenCount();
    auto *item = new TListBoxItem(Owner() ? Owner() : this);
    // Set before the item has a list, so TextChanged finds no box and does not try to sort it.
    item->SetText(text);
    DeferLayout();
    Content()->InsertObject(childIndex, item);
    if (item->Parent() != Content())
        return item;
    // The insertion cleared the flag but left the old vector, so adding this one item completes
    // it. If something read the items meanwhile, the list already holds the new one and a second
    // insert would double it.
    if (!m_itemsKnown) { // unless read again from the content meanwhile
        m_itemList.insert(m_itemList.begin() + index, item);
        m_itemsKnown = true;
    }
    // Keeps the same item current: with item 1 current, an insert at 1 makes it 2. With no
    // selection, -1 is below any index and stays.
    if (m_itemIndex >= index)
        ++m_itemIndex;
    if (placed)
        *placed = index;
    return item;
}

void TListBox::Clear()
{
    BeginUpdate();
    // A copy, because freeing an item changes the list being walked.
    const std::vector<TListBoxItem *> items = ItemList();
    for (auto it = items.rbegin(); it != items.rend(); ++it) // the last first: each leaves at once
        TObject::Free(*it);
    EndUpdate();
    m_itemIndex = -1;
    SetViewportPosition(TPointF(0, 0));
}

// Handles a left press on a row: focus, check box, then selection by style and modifier keys.
// SetItemIndex comes last in each branch because its handler may free the box.
void TListBox::ItemPressed(TListBoxItem *item, TShiftState shift)
{
    SetFocus();
    if (m_showCheckboxes)
        item->SetIsChecked(!item->GetIsChecked());
    QPointer<TListBox> self(this);
    const int index = IndexOfItem(item);
    const bool extended = m_multiSelectStyle == Fmx::TMultiSelectStyle::Extended;
    if (m_multiSelectStyle == Fmx::TMultiSelectStyle::Default ||
        (extended && shift.Contains(TShiftStateItem::ssCtrl))) {
        // Adds the item, or takes it away.
        const bool selected = !item->GetIsSelected();
        // The current item may be selected only by being current, and would lose that when another
        // takes over, so it gets a mark first. With 2 current, a click on 5 selects both and makes
        // 5 current; a second click on 5 leaves 2 selected and ItemIndex -1.
        if (TListBoxItem *current = Selected(); current && selected)
            MarkItem(current, true); // stays selected when the click makes another current
        MarkItem(item, selected);
        SetItemIndex(selected ? index : (m_itemIndex == index ? -1 : m_itemIndex));
    } else if (extended && shift.Contains(TShiftStateItem::ssShift) && m_itemIndex >= 0) {
        const std::vector<TListBoxItem *> &items = ItemList();
        // minmax returns references, so from and to follow m_itemIndex and index themselves;
        // SetItemIndex must stay after the loop. With 2 current, a shift click on 5 marks 2 to 5,
        // unmarks the rest and makes 5 current.
        const auto [from, to] = std::minmax(m_itemIndex, index);
        for (int i = 0; i < int(items.size()); ++i)
            MarkItem(items[std::size_t(i)], i >= from && i <= to);
        SetItemIndex(index);
    } else {
        // A plain click in the extended style leaves this item as the only marked one. In a
        // single-select style just the index moves.
        if (extended)
            for (TListBoxItem *other : ItemList())
                MarkItem(other, other == item);
        SetItemIndex(index);
    }
    // Raised even when the row was already current and OnChange was not; the drop-down list closes
    // on this event.
    if (self && !IsDestroying())
        m_onItemClick(this);
}

void TListBox::MarkItem(TListBoxItem *item, bool marked)
{
    if (item->m_marked != marked) {
        item->m_marked = marked;
        item->Repaint();
    }
}

void TListBox::ClearSelection()
{
    for (TListBoxItem *item : ItemList())
        MarkItem(item, false);
    SetItemIndex(-1);
}

void TListBox::SetMultiSelectStyle(Fmx::TMultiSelectStyle style)
{
    if (style == m_multiSelectStyle)
        return;
    m_multiSelectStyle = style;
    // Marks don't outlive multi-select, or they would show again when it is switched back on. The
    // current item stays.
    if (!IsMultiSelect())
        for (TListBoxItem *item : ItemList())
            MarkItem(item, false);
}

void TListBox::SelectAll()
{
    if (!IsMultiSelect())
        return;
    // Marks only: ItemIndex stays as it is and OnChange is not raised.
    for (TListBoxItem *item : ItemList())
        MarkItem(item, true);
}

void TListBox::ScrollToItem(TListBoxItem *item)
{
    // The check for a live object comes first because item may already have been freed, and then
    // it must not be dereferenced.
    if (!TLiveObjects::Contains(item) || item->ListBox() != this)
        return;
    FlushLayout();
    ScrollToControl(item);
}

void TListBox::ItemsChanged()
{
    if (m_itemIndex >= Count())
        m_itemIndex = -1;
}

void TListBox::KeyDown(Word &key, QChar &keyChar, TShiftState shift)
{
    FlushLayout();
    TVertScrollBox::KeyDown(key, keyChar, shift);
    const int count = Count();
    // Up and Down stop at the ends. With nothing selected (-1) both go to the first row: max(0,
    // -2) and min(count - 1, 0) give 0. In an empty list the key is used up but nothing is
    // selected.
    int target = m_itemIndex;
    switch (key) {
    case vkUp: target = std::max(0, m_itemIndex - 1); break;
    case vkDown: target = std::min(count - 1, m_itemIndex + 1); break;
    case vkHome: target = 0; break;
    case vkEnd: target = count - 1; break;
    default: return;
    }
    key = 0;
    if (count > 0)
        SetItemIndex(target);
}

bool TListBox::IsTransparentLook() const
{
    return m_styleLookup.compare(QLatin1String("transparentlistboxstyle"), Qt::CaseInsensitive) == 0;
}

void TListBox::SetStyleLookup(const QString &name)
{
    m_styleLookup = name;
    Repaint();
}

void TListBox::Paint(QPainter &painter)
{
    if (IsTransparentLook())
        return;
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    // Inset by half a pixel, so the 1-wide outline stays inside the control and falls on whole
    // pixels.
    path.addRoundedRect(LocalRect().adjusted(0.5, 0.5, -0.5, -0.5), DefaultStyle::Radius, DefaultStyle::Radius);
    painter.fillPath(path, AlphaColorToQColor(DefaultStyle::Face));
    painter.setPen(QPen(AlphaColorToQColor(IsFocused() ? accent : DefaultStyle::Line), 1));
    painter.drawPath(path);
}

// ---------------------------------------------------------------------------------------------
// TDropDownList

void TDropDownList::Open(const TStrings &items, int itemIndex, float itemHeight, int dropDownCount, TNotifyEvent onClose)
{
    // Needs a control that is already on a form, and does nothing while the list is open.
    if (IsOpen() || !m_owner.Root())
        return;
    // The popup and its list are made at the first opening and kept; later openings only refill
    // them. The owner control owns both.
    if (!m_popup) {
        m_popup = new TPopup(&m_owner);
        m_popup->SetParent(&m_owner);
        m_popup->SetPlacementTarget(&m_owner);
        m_list = new TListBox(&m_owner);
        m_list->SetAlign(TAlignLayout::Client);
        m_list->SetParent(m_popup);
        m_list->SetOnItemClick(TNotifyEvent::Bind<&TDropDownList::ItemClicked>(this));
    }
    m_popup->SetOnClosePopup(onClose);
    m_list->BeginUpdate();
    m_list->Clear();
    m_list->SetItemHeight(itemHeight);
    for (int i = 0; i < items.Count(); ++i)
        m_list->AddItem(items.Get(i));
    m_list->EndUpdate();
    // Set after filling, because Clear resets the index and an index is valid only once its row
    // exists, and after EndUpdate, so the row has its place when the list scrolls to it.
    m_list->SetItemIndex(itemIndex);
    // With 20 items, at most 8 rows and a height of 22 this is 8 * 22 + 2 = 178; an empty list
    // still gets one row. dropDownCount must be at least 1, since std::clamp requires ordered
    // bounds.
    m_popup->SetBounds(0, 0, m_owner.GetWidth(), std::clamp(items.Count(), 1, dropDownCount) * itemHeight + 2);
    m_popup->Popup();
    m_list->SetFocus();
}

void TDropDownList::Close()
{
    if (m_popup)
        m_popup->ClosePopup();
}

void TDropDownList::ItemClicked(TObject *)
{
    // Read before closing, since a close handler may refill the list. The pick is reported only
    // after the popup is closed.
    const int index = m_list->GetItemIndex();
    QPointer<TControl> owner(&m_owner); // a handler may free the control and this with it
    Close();
    if (owner && !owner->IsDestroying())
        m_picked(index);
}

// ---------------------------------------------------------------------------------------------
// TComboBox

TComboBox::TComboBox(TComponent *owner)
    : TControl(owner),
      m_items([this] { Repaint(); },
              [this](int index, int delta) { m_itemIndex = ShiftedIndex(m_itemIndex, index, delta); }),
      m_textSettings(NewHeld<TTextSettings>([this] { Repaint(); })),
      m_dropDown(*this, [this](int index) { SetItemIndex(index); })
{
    TLiveObjects::Hold(&m_items);
    SetCanFocus(true);
    SetBounds(0, 0, 120, 22);
}

TComboBox::~TComboBox()
{
    // Created with NewHeld in the constructor and held by a plain pointer, so it is deleted by
    // hand.
    delete m_textSettings;
}

int TComboBox::GetItemIndex() const
{
    // A stored index that no longer fits the strings reads as -1, without being changed.
    return m_itemIndex < Count() ? m_itemIndex : -1;
}

void TComboBox::SetItemIndex(int index)
{
    if (index < -1 || index >= Count())
        index = -1;
    // The stored value is compared too: with 5 stored and only 3 strings GetItemIndex already says
    // -1, but setting -1 must still replace the 5, or it would come back when strings are added.
    if (index == GetItemIndex() && index == m_itemIndex)
        return;
    m_itemIndex = index;
    Repaint();
    m_onChange(this);
}

QString TComboBox::GetText() const
{
    const int index = GetItemIndex();
    return index >= 0 ? m_items.Get(index) : QString();
}

// The combo box has no row controls, so one helper item is made on demand and refilled from the
// strings at each call. It belongs to the combo box, and a pointer kept by the caller shows a
// later selection after the next call. Changes made to it don't reach the strings.
TListBoxItem *TComboBox::Selected() const
{
    const int index = GetItemIndex();
    if (index < 0)
        return nullptr;
    if (!m_selected)
        m_selected = MakeHeld<TListBoxItem>();
    m_selected->SetText(m_items.Get(index));
    m_selected->SetData(m_items.GetObject(index));
    return m_selected.get();
}

void TComboBox::Clear()
{
    m_items.Clear();
    SetItemIndex(-1);
}

void TComboBox::DropDown()
{
    if (GetDroppedDown() || !Root())
        return;
    // Raised before the strings are copied into the list, so a handler can still fill or change
    // them.
    m_onPopup(this);
    m_dropDown.Open(m_items, GetItemIndex(), m_itemHeight, m_dropDownCount, m_onClosePopup);
}

void TComboBox::CloseDropDown()
{
    m_dropDown.Close();
}

void TComboBox::Click()
{
    // A click handler may free or disable the box, so both are checked before the list opens.
    QPointer<TComboBox> self(this);
    TControl::Click();
    if (self && !IsDestroying() && IsEnabledInTree())
        DropDown();
}

void TComboBox::KeyDown(Word &key, QChar &keyChar, TShiftState shift)
{
    TControl::KeyDown(key, keyChar, shift);
    switch (key) {
    // Steps through the strings without opening the list. In an empty box Up asks for 0 and Down
    // for -1, and SetItemIndex turns both into no selection.
    case vkUp: SetItemIndex(std::max(0, GetItemIndex() - 1)); break;
    case vkDown: SetItemIndex(std::min(Count() - 1, GetItemIndex() + 1)); break;
    // vkF1 + 3 is F4, as the function keys have consecutive codes.
    case vkReturn: case vkSpace: case vkF1 + 3: DropDown(); break;
    default: return;
    }
    key = 0;
    keyChar = QChar();
}

void TComboBox::Paint(QPainter &painter)
{
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    const QRectF outline = LocalRect().adjusted(0.5, 0.5, -0.5, -0.5);
    // Capped at half the height, so a low box gets round ends instead of corners that overlap.
    const qreal radius = std::min<qreal>(DefaultStyle::Radius, outline.height() / 2);
    path.addRoundedRect(outline, radius, radius);
    painter.fillPath(path, AlphaColorToQColor(IsMouseOver() ? DefaultStyle::FieldFill : DefaultStyle::Face));
    painter.setPen(QPen(AlphaColorToQColor(IsFocused() ? accent : DefaultStyle::Line), 1));
    painter.drawPath(path);
    if (IsFocused())
        DrawFocusRing(painter, outline, radius);
    // In a box 120 wide the arrow's area runs from 94 to 114 and the text stops at 92, so long
    // text does not run under the arrow.
    const QRectF arrow(GetWidth() - 26, 0, 20, GetHeight());
    DrawDropDownArrow(painter, arrow, IsEnabledInTree());
    m_textSettings->DrawText(painter, LocalRect().adjusted(DefaultStyle::TextInset, 0, -28, 0), GetText());
}
