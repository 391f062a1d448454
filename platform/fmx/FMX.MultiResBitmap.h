#pragma once
// A picture kept at several scales (1 for ordinary screens, 2 for dense ones, ...).

#include "FMX.Graphics.h"

class TCustomBitmapItem : public TPersistent {
    Q_OBJECT
    Q_PROPERTY(float Scale READ GetScale WRITE SetScale)
    Q_PROPERTY(TBitmap *Bitmap READ Bitmap WRITE SetBitmap)

public:
    TCustomBitmapItem(float scale, std::function<void()> onChange);
    ~TCustomBitmapItem() override;

    float GetScale() const { return m_scale; }
    void SetScale(float scale);
    TBitmap *Bitmap() const { return m_bitmap; }
    void SetBitmap(TBitmap *bitmap) { m_bitmap->Assign(bitmap); }

private:
    float m_scale;
    TBitmap *m_bitmap;
    std::function<void()> m_onChange;
};

class TMultiResBitmap : public TPersistent {
    Q_OBJECT
    Q_CLASSINFO("IndexedProperty:Items", "GetItem")
    Q_PROPERTY(int Count READ Count)

public:
    explicit TMultiResBitmap(std::function<void()> onChange = {}) : m_onChange(std::move(onChange)) {}
    void Assign(const TPersistent *source) override;

    int Count() const { return int(m_items.size()); }
    // Raises EListError out of range.
    Q_INVOKABLE TCustomBitmapItem *GetItem(int index) const;
    Q_INVOKABLE TCustomBitmapItem *Add();
    Q_INVOKABLE void Clear();
    // The item of exactly that scale, nullptr when there is none.
    Q_INVOKABLE TCustomBitmapItem *ItemByScale(float scale) const;
    // The bitmap of that scale, made (empty) when missing.
    Q_INVOKABLE TBitmap *Bitmaps(float scale);
    // The non-empty bitmap whose scale is nearest to scale (the larger one on a tie).
    TBitmap *BestBitmap(float scale) const;

private:
    void Changed();

    std::vector<std::unique_ptr<TCustomBitmapItem>> m_items;
    std::function<void()> m_onChange;
};
