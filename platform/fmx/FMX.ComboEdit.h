#pragma once
// TComboEdit: an edit whose text can also be picked from a drop-down list of Items.

#include "FMX.Edit.h"
#include "FMX.ListBox.h"

// The arrow at the right drops the list down (so do F4 and Alt+Down); picking an item sets
// Text and ItemIndex. Committing a typed text sets ItemIndex to the item with that text (-1
// for none).
class TComboEdit : public TEdit {
    Q_OBJECT
    Q_PROPERTY(int Count READ Count)
    Q_PROPERTY(int ItemIndex READ GetItemIndex WRITE SetItemIndex)
    Q_PROPERTY(int DropDownCount READ GetDropDownCount WRITE SetDropDownCount)
    Q_PROPERTY(float ItemHeight READ GetItemHeight WRITE SetItemHeight)
    Q_PROPERTY(bool DroppedDown READ GetDroppedDown)
    Q_PROPERTY(TStrings *Items READ ItemsObject WRITE SetItems)

public:
    explicit TComboEdit(TComponent *owner = nullptr);

    TStrings &Items() { return m_items; }
    // The edit's own items (scripts may not free them); setting copies the lines given.
    TStrings *ItemsObject() { return &m_items; }
    void SetItems(TStrings *items) { m_items.Assign(static_cast<const TPersistent *>(items)); }
    int Count() const { return m_items.Count(); }
    int GetItemIndex() const { return m_itemIndex < Count() ? m_itemIndex : -1; }
    // Shows the item's text; -1 leaves the text alone.
    void SetItemIndex(int index);
    int GetDropDownCount() const { return m_dropDownCount; }
    void SetDropDownCount(int n) { m_dropDownCount = std::max(1, n); }
    float GetItemHeight() const { return m_itemHeight; }
    void SetItemHeight(float h) { m_itemHeight = std::max(1.0f, h); }
    bool GetDroppedDown() const { return m_dropDown.IsOpen(); }

    // The new line's index.
    Q_INVOKABLE int AddItem(const QString &text) { return m_items.Add(text); }
    Q_INVOKABLE void DropDown();
    Q_INVOKABLE void CloseDropDown();

    void KeyDown(Word &key, QChar &keyChar, TShiftState shift) override;

protected:
    void CommitChange() override;
    void Paint(QPainter &painter) override;
    void MouseDown(TMouseButton button, TShiftState shift, float x, float y) override;

private:
    TNotifyingStringList m_items;
    int m_itemIndex = -1;
    int m_dropDownCount = 8;
    float m_itemHeight = 24;
    TDropDownList m_dropDown;
};
