/*
 * Keeps a list of bitmaps, each tied to a scale, and finds the one nearest to a wanted scale. A
 * change to an item's bitmap or scale runs the item's callback, which the list binds to its own
 * Changed. Clear, or Assign from another list, drops the items, so pointers taken earlier must not
 * be kept past them.
 */
#include "FMX.MultiResBitmap.h"

#include <cmath>

TCustomBitmapItem::TCustomBitmapItem(float scale, std::function<void()> onChange)
    : m_scale(scale > 0 ? scale : 1), m_bitmap(NewHeld<TBitmap>()), m_onChange(std::move(onChange))
{
    m_bitmap->SetOnChange([this] {
        if (m_onChange)
            m_onChange();
    });
}

TCustomBitmapItem::~TCustomBitmapItem()
{
    delete m_bitmap;
}

void TCustomBitmapItem::SetScale(float scale)
{
    // A zero or negative scale leaves the old one in place, whereas the constructor turns it into
    // 1.
    if (scale <= 0 || scale == m_scale)
        return;
    m_scale = scale;
    if (m_onChange)
        m_onChange();
}

void TMultiResBitmap::Changed()
{
    if (m_onChange)
        m_onChange();
}

TCustomBitmapItem *TMultiResBitmap::GetItem(int index) const
{
    if (index < 0 || index >= Count())
        throw EListError(QStringLiteral("List index out of bounds (%1)").arg(index));
    return m_items[std::size_t(index)].get();
}

TCustomBitmapItem *TMultiResBitmap::Add()
{
    // An existing scale 1 item is not looked for; with two, ItemByScale finds the earlier.
    m_items.push_back(MakeHeld<TCustomBitmapItem>(1.0f, [this] { Changed(); }));
    Changed();
    return m_items.back().get();
}

void TMultiResBitmap::Clear()
{
    m_items.clear();
    Changed();
}

TCustomBitmapItem *TMultiResBitmap::ItemByScale(float scale) const
{
    for (const auto &item : m_items)
        if (std::abs(item->GetScale() - scale) < 1e-4f)
            return item.get();
    return nullptr;
}

TBitmap *TMultiResBitmap::Bitmaps(float scale)
{
    if (TCustomBitmapItem *item = ItemByScale(scale))
        return item->Bitmap();
    // A missing scale is added without calling Changed; later changes arrive through the bitmap's
    // OnChange.
    m_items.push_back(MakeHeld<TCustomBitmapItem>(scale, [this] { Changed(); }));
    return m_items.back()->Bitmap();
}

TBitmap *TMultiResBitmap::BestBitmap(float scale) const
{
    TBitmap *best = nullptr;
    float bestDistance = 0, bestScale = 0;
    for (const auto &item : m_items) {
        if (item->Bitmap()->IsEmpty())
            continue;
        const float d = std::abs(item->GetScale() - scale);
        // On equal distance the larger scale wins: for 1.5, with items at 1 and 2, both are 0.5
        // away and 2 is taken.
        if (!best || d < bestDistance || (d == bestDistance && item->GetScale() > bestScale)) {
            best = item->Bitmap();
            bestDistance = d;
            bestScale = item->GetScale();
        }
    }
    return best;
}

void TMultiResBitmap::Assign(const TPersistent *source)
{
    if (auto *other = dynamic_cast<const TMultiResBitmap *>(source)) {
        // Clearing first would otherwise empty the very list being copied.
        if (other == this)
            return;
        m_items.clear();
        for (const auto &item : other->m_items) {
            m_items.push_back(MakeHeld<TCustomBitmapItem>(item->GetScale(), [this] { Changed(); }));
            m_items.back()->Bitmap()->Assign(item->Bitmap());
        }
        Changed();
        return;
    }
    if (auto *bitmap = dynamic_cast<const TBitmap *>(source)) { // a plain picture becomes the scale 1 one
        Bitmaps(1)->Assign(bitmap);
        return;
    }
    TPersistent::Assign(source);
}
