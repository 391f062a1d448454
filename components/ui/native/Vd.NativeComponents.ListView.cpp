/*
 * Shows records as cards of a fixed design, loads them from a dataset and remembers which ones are
 * checked. The constructor turns the kCard table into appearance objects, and later lookups find
 * them by those names. Loading stores each field in its item under the field name and picks one
 * field as text and one as detail. The detail then acts as the identifier that ToggleChecked adds
 * to or removes from FCheckedItemGUIDs. That list survives a reload, while ClearList empties it
 * along with the items.
 */
#include "Vd.NativeComponents.h"

#include "Vd.ScriptStringList.h"
#include "Vd.VandrelRttiBridge.h"

#include "System.SysUtils.h"

#include <algorithm>

namespace {

// Must equal the accessory's name in kCard: Configure and ToggleChecked both find the check mark
// by it.
const QString kCheckItem = QStringLiteral("CheckItem");

// One object of the card layout: kind, size and place offset.
enum class TKind { Text, Image, TextButton, Accessory };
struct TCardObject {
    const char *Name;
    TKind Kind;
    float Width, Height, X, Y;
};
// The kind of a row must fit the casts in Configure, which picks its settings by name. Columns run
// width, height, X, Y, so IMG_SYMBOL is 16 by 16 at offset (2, 30).
constexpr TCardObject kCard[] = {
    {"IMG_SYMBOL", TKind::Image, 16, 16, 2, 30},
    {"MAIN_TEXT", TKind::Text, 379, 30, 0, 22},
    {"SUB_TEXT", TKind::Text, 379, 32, 0, 51},
    {"SIDE_TEXT_TOP", TKind::Text, 460, 25, 3, 1},
    {"SIDE_TEXT_CENTER", TKind::Text, 172, 25, 3, 22},
    {"SIDE_TEXT_BOTTOM", TKind::Text, 172, 25, 3, 50},
    {"IMG_CONTENT", TKind::Image, 1, 50, 25, 25},
    {"FOOTER_TEXT", TKind::Text, 547, 25, 0, 0},
    {"BTN_EDIT", TKind::TextButton, 50, 25, 0, 0},
    {"CheckItem", TKind::Accessory, 40, 40, 0, 0},
};

// The settings of each object beyond size and place.
void Configure(TCommonObjectAppearance &object)
{
    const QString name = object.Name();
    // Null when the object is not a text appearance. The text branches below use it without a
    // test, so their rows in kCard must stay TKind::Text.
    auto *text = dynamic_cast<TTextObjectAppearance *>(&object);
    if (auto *image = dynamic_cast<TImageObjectAppearance *>(&object))
        image->SetScalingMode(TImageScalingMode::Stretch);
    if (name == u"MAIN_TEXT") {
        text->Font()->SetSize(19);
        text->Font()->SetStyle(TFontStyle::fsBold);
        text->SetTextAlign(TTextAlign::Leading);
        text->SetWordWrap(true);
        text->SetTextColor(TAlphaColor(0xFF000000));
    } else if (name == u"SUB_TEXT") {
        text->SetTextAlign(TTextAlign::Leading);
    } else if (name == u"SIDE_TEXT_TOP" || name == u"SIDE_TEXT_CENTER" || name == u"SIDE_TEXT_BOTTOM") {
        object.SetAlign(TListItemAlign::Trailing);
        text->SetTextAlign(TTextAlign::Trailing);
        if (name == u"SIDE_TEXT_CENTER")
            text->Font()->SetStyle(TFontStyle::fsBold);
        if (name == u"SIDE_TEXT_BOTTOM")
            text->SetTextVertAlign(TTextAlign::Trailing);
    } else if (name == u"FOOTER_TEXT") {
        object.SetVertAlign(TListItemAlign::Trailing);
        text->SetTextAlign(TTextAlign::Leading);
        text->SetTextVertAlign(TTextAlign::Leading);
        text->SetWordWrap(true);
    } else if (name == u"BTN_EDIT") {
        // An unchecked cast that holds as long as BTN_EDIT is a TextButton row.
        auto *button = static_cast<TTextButtonObjectAppearance *>(&object);
        button->SetText(QStringLiteral("Edit"));
        button->SetTextColor(TAlphaColor(0xFF00BFFF));
        object.SetVisible(false);
    } else if (name == kCheckItem) {
        static_cast<TAccessoryObjectAppearance &>(object).SetAccessoryType(TAccessoryType::Checkmark);
        object.SetAlign(TListItemAlign::Trailing);
        object.SetVertAlign(TListItemAlign::Center);
        // Hidden means unchecked: ToggleChecked reads the state from this visibility, so items
        // start out unchecked.
        object.SetVisible(false);
    }
}

// Names for which the item's detail may stand in, as the loader takes the detail from one of these
// fields when present.
bool IsDetailName(const QString &name)
{
    return SameText(name, QStringLiteral("SUB_TEXT")) || SameText(name, QStringLiteral("SIDE_TEXT_BOTTOM")) ||
           SameText(name, QStringLiteral("RECORD_GUID"));
}

} // namespace

TvdListView::TvdListView(TComponent *owner) : TListView(owner)
{
    TItemAppearanceProperties &appearance = *ItemAppearance();
    appearance.SetItemAppearanceName(QStringLiteral("DynamicAppearance"));
    appearance.SetItemEditAppearanceName(QStringLiteral("DynamicAppearance"));
    appearance.SetItemHeight(115);
    TItemAppearanceObjects &objects = *ItemAppearanceObjects();
    // Emptied first so that the card consists of the rows of kCard alone.
    objects.Clear();
    for (const TCardObject &row : kCard) {
        const QString name = QString::fromLatin1(row.Name);
        TCommonObjectAppearance *object = nullptr;
        // A new TKind needs a case here; without one object stays null and is used right below.
        switch (row.Kind) {
        case TKind::Text: object = objects.AddText(name); break;
        case TKind::Image: object = objects.AddImage(name); break;
        case TKind::TextButton: object = objects.AddTextButton(name); break;
        case TKind::Accessory: object = objects.AddAccessory(name); break;
        }
        object->SetWidth(row.Width);
        object->SetHeight(row.Height);
        object->PlaceOffset()->SetPoint({row.X, row.Y});
        Configure(*object);
    }
    SetSearchVisible(true);
    SetPullToRefresh(true);
}

TvdListView::~TvdListView() = default;

void TvdListView::SetCheckedProperty(bool value)
{
    FCheckedProperty = value;
    // Edit mode goes off for either value, since checking works through item clicks. Marks and
    // identifiers already set are left alone.
    SetEditMode(false);
}

QString TvdListView::vdSelectedItemData(const QString &itemDataName) const
{
    TListViewItem *item = Selected();
    if (!item)
        return QString();
    QString result;
    // Sources are tried in order: the drawn text, the data stored at loading, then the item's own
    // text or detail. An empty result moves on to the next, so RECORD_GUID, which has no drawable
    // in kCard, comes from the stored data.
    if (auto *text = qobject_cast<TListItemText *>(item->FindDrawable(itemDataName)))
        result = text->Text();
    if (result.isEmpty() && item->HasData(itemDataName))
        result = item->Data(itemDataName).toString();
    if (result.isEmpty()) {
        if (SameText(itemDataName, QStringLiteral("MAIN_TEXT")))
            result = item->Text();
        else if (IsDetailName(itemDataName))
            result = item->Detail();
    }
    return result;
}

TListItemText *TvdListView::vdFindTextItemDataObject(const QString &itemDataName, TListViewItem *defaultItem) const
{
    // Without a default item the first item is used, not the selected one. The result is also null
    // when the drawable is missing or is not a text.
    TListViewItem *item = defaultItem ? defaultItem : Items()->Item(0);
    return item ? qobject_cast<TListItemText *>(item->FindDrawable(itemDataName)) : nullptr;
}

TTextObjectAppearance *TvdListView::vdGetItem(int index) const
{
    switch (index) {
    case 0: return ItemAppearanceObjects()->Text();
    case 1: return ItemAppearanceObjects()->Detail();
    default: return nullptr;
    }
}

void TvdListView::vdLoadListViewDataFromDataset(TDataSet *source)
{
    TAppearanceListViewItems &items = *Items();
    items.BeginUpdate();
    struct EndUpdate {
        TAppearanceListViewItems &items;
        // Ends the update on every way out, the early return and exceptions included, so
        // BeginUpdate is always matched.
        ~EndUpdate() { items.EndUpdate(); }
    } endUpdate{items};
    items.Clear(); // the checked identifiers stay
    // The items are already cleared here, so a null or closed source leaves an empty list.
    if (!source || !source->Active())
        return;

    const int fieldCount = source->FieldCount();
    TField *mainField = source->FindField(QStringLiteral("MAIN_TEXT"));
    // Without a MAIN_TEXT field the first field serves as text: a source with ID and NAME shows
    // ID, and NAME becomes the detail.
    if (!mainField && fieldCount > 0)
        mainField = source->Fields(0);
    // The order of preference is RECORD_GUID, SIDE_TEXT_BOTTOM, SUB_TEXT, then the second field.
    // With a single field of another name there is no detail.
    TField *detailField = source->FindField(QStringLiteral("SIDE_TEXT_BOTTOM"));
    if (!detailField)
        detailField = source->FindField(QStringLiteral("SUB_TEXT"));
    if (!detailField && fieldCount >= 2)
        detailField = source->Fields(1);
    if (TField *guid = source->FindField(QStringLiteral("RECORD_GUID")))
        detailField = guid; // it replaces whatever came before
    // Names are collected once, so the record loop need not ask each field for its name again.
    std::vector<std::pair<TField *, QString>> fields;
    fields.reserve(std::size_t(fieldCount));
    for (int i = 0; i < fieldCount; ++i)
        fields.emplace_back(source->Fields(i), source->Fields(i)->FieldName());

    // The cursor runs over every record: linked controls follow only once, at the end.
    const TDataSetControlsOff controlsOff(*source);
    // Loading starts at the first record, wherever the cursor stood.
    source->First();
    while (!source->Eof()) {
        TListViewItem *item = items.Add();
        if (mainField)
            item->SetText(mainField->AsString());
        // Fields without a place on the card are stored too, which lets vdSelectedItemData return
        // them by field name.
        for (const auto &[field, name] : fields)
            item->SetData(name, field->AsString());
        if (detailField)
            item->SetDetail(detailField->AsString());
        source->Next();
    }
}

void TvdListView::DoItemClick(TListViewItem *item)
{
    // Toggled before the inherited click, so whatever that call triggers sees the new state.
    if (FCheckedProperty && item)
        ToggleChecked(item);
    TListView::DoItemClick(item);
}

void TvdListView::ToggleChecked(TListViewItem *item)
{
    // An item of another list view is ignored, as its identifier has no place in this list.
    if (!item || &item->View() != this)
        return;
    // The check mark decides; the identifiers count clicks, so two items with the same Detail
    // share one identifier, and unchecking either removes it.
    TListItemDrawable *mark = item->FindDrawable(kCheckItem);
    // A hidden mark gives true and is then shown; a visible one gives false. An item without a
    // mark flips its own Checked flag instead.
    const bool checked = mark ? !mark->Visible() : !item->Checked();
    if (mark)
        mark->SetVisible(checked);
    // Kept in step with the mark because GetValueCheckBoxList reads this flag.
    item->SetChecked(checked);
    // Read at each click, so the detail has to stay the same between checking and unchecking for
    // the identifier to be found again.
    const QString guid = item->Detail();
    if (checked) {
        if (!FCheckedItemGUIDs.contains(guid))
            FCheckedItemGUIDs.append(guid);
    } else {
        // Removing one entry is enough, since the test above keeps duplicates out; an absent
        // identifier changes nothing.
        FCheckedItemGUIDs.removeOne(guid);
    }
}

QString TvdListView::GetCheckedItem(int index) const
{
    // Valid indexes run from 0 to the count less one; others give an empty string.
    return index >= 0 && index < FCheckedItemGUIDs.size() ? FCheckedItemGUIDs.at(index) : QString();
}

int TvdListView::GetCheckedItemCount() const
{
    return int(FCheckedItemGUIDs.size());
}

TSearchBox *TvdListView::GetSearchBox()
{
    // A box once found is kept; a failed search is not remembered, so the next call looks again.
    if (FSearchBox)
        return FSearchBox;
    for (TFmxObject *child : ChildList())
        if (auto *box = qobject_cast<TSearchBox *>(child)) {
            FSearchBox = box;
            break;
        }
    return FSearchBox;
}

void TvdListView::ClearList()
{
    Items()->Clear();
    // Unlike a reload, this also forgets what was checked.
    FCheckedItemGUIDs.clear();
}

TStringList *TvdListView::GetValueCheckBoxList(const QString &itemDataName) const
{
    auto *list = new TVdStringList;
    const bool mainText = SameText(itemDataName, QStringLiteral("MAIN_TEXT"));
    // Walks the items and not FCheckedItemGUIDs, so identifiers kept from before a reload add
    // nothing unless their items are checked again.
    for (int i = 0; i < Items()->Count(); ++i) {
        const TListViewItem *item = Items()->Item(i);
        if (!item->Checked())
            continue;
        // Stored data comes first. Without it MAIN_TEXT gives the item's text and any other name
        // its detail, so each checked item adds one entry.
        if (item->HasData(itemDataName))
            list->Add(item->Data(itemDataName).toString());
        else
            list->Add(mainText ? item->Text() : item->Detail());
    }
    // The session frees it with the form unless the script frees it first.
    if (TVandrelRttiBridge::ObjectCreatedHook)
        TVandrelRttiBridge::ObjectCreatedHook(list);
    return list;
}
