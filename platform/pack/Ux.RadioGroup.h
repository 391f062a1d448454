#pragma once
// TUxRadioGroup: a titled list of choices of which at most one is checked.

#include "FMX.Controls.h"
#include "FMX.Graphics.h"

class TUxRadioGroup;

class TUxRadioGroupTitle : public TPersistent {
    Q_OBJECT
    Q_PROPERTY(QString Text READ Text WRITE SetText)
    Q_PROPERTY(bool Visible READ Visible WRITE SetVisible)
    Q_PROPERTY(TFont *Font READ Font)
    Q_PROPERTY(TAlphaColor FontColor READ FontColor WRITE SetFontColor)

public:
    explicit TUxRadioGroupTitle(std::function<void()> onChange);
    ~TUxRadioGroupTitle() override;

    QString Text() const { return m_text; }
    void SetText(const QString &text);
    bool Visible() const { return m_visible; }
    void SetVisible(bool visible);
    TFont *Font() const { return m_font; }
    TAlphaColor FontColor() const { return m_fontColor; }
    void SetFontColor(TAlphaColor c);

private:
    QString m_text;
    bool m_visible = true;
    TFont *m_font;
    TAlphaColor m_fontColor = TAlphaColors::Black;
    std::function<void()> m_onChange;
};

class TUxRadioGroup : public TControl {
    Q_OBJECT
    Q_PROPERTY(TUxRadioGroupTitle *Title READ Title)
    Q_PROPERTY(int ItemIndex READ ItemIndex WRITE SetItemIndex)
    Q_PROPERTY(int Count READ Count)
    Q_PROPERTY(float ItemHeight READ ItemHeight WRITE SetItemHeight)
    Q_PROPERTY(TAlphaColor CheckColor READ CheckColor WRITE SetCheckColor)
    Q_PROPERTY(TNotifyEvent OnChange READ OnChange WRITE SetOnChange)

public:
    explicit TUxRadioGroup(TComponent *owner = nullptr);
    ~TUxRadioGroup() override;

    TUxRadioGroupTitle *Title() const { return m_title; }
    // The choices. Changing the list through it repaints on the next paint.
    TStringList *Items() const { return m_items; }
    // The new item's index.
    Q_INVOKABLE int AddItem(const QString &text);
    Q_INVOKABLE QString Item(int index) const; // raises EStringListError out of range
    Q_INVOKABLE void ClearItems();
    int Count() const { return m_items->Count(); }
    // -1 for none; an index out of range checks nothing. OnChange follows a change.
    int ItemIndex() const { return m_itemIndex < Count() ? m_itemIndex : -1; }
    void SetItemIndex(int index);
    float ItemHeight() const { return m_itemHeight; }
    void SetItemHeight(float h);
    TAlphaColor CheckColor() const { return m_checkColor; }
    void SetCheckColor(TAlphaColor c);

    // The item under a point of the control, -1 for none.
    int ItemAt(float x, float y) const;

    TNotifyEvent OnChange() const { return m_onChange; }
    void SetOnChange(TNotifyEvent e) { m_onChange = e; }

protected:
    void Paint(QPainter &painter) override;
    void MouseUp(TMouseButton button, TShiftState shift, float x, float y) override;
    void KeyDown(Word &key, QChar &keyChar, TShiftState shift) override;

private:
    float TitleHeight() const;

    TUxRadioGroupTitle *m_title;
    TStringList *m_items;
    int m_itemIndex = -1;
    float m_itemHeight = 28;
    TAlphaColor m_checkColor{0xFF1E6FD9};
    TNotifyEvent m_onChange;
};
