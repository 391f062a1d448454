#pragma once
// TUxGrid: a grid of text cells that paints only the rows and columns in view.
//
// Cells are plain data (a text per cell, column by column, and a sparse table of per-cell
// styles), never widgets, so a grid of 100,000 rows costs its texts and nothing more. Rows
// and columns count from 0; the fixed rows and columns are ordinary cells that stay in place
// while the rest scrolls. Row heights other than the default are kept sparsely.

#include "Ux.Types.h"
#include "FMX.Controls.h"
#include "FMX.Graphics.h"

#include <QHash>

class TUxWheelCatcher;

#include <map>
#include <optional>
#include <vector>


// A block of cells, inclusive at both ends; -1 everywhere is no selection.
struct TUxGridCellRecRange {
    Q_GADGET
    Q_PROPERTY(int StartColumn MEMBER StartColumn)
    Q_PROPERTY(int StartRow MEMBER StartRow)
    Q_PROPERTY(int EndColumn MEMBER EndColumn)
    Q_PROPERTY(int EndRow MEMBER EndRow)

public:
    int StartColumn = -1;
    int StartRow = -1;
    int EndColumn = -1;
    int EndRow = -1;

    bool IsEmpty() const { return StartColumn < 0 || StartRow < 0; }
    bool Contains(int col, int row) const
    {
        return !IsEmpty() && col >= StartColumn && col <= EndColumn && row >= StartRow && row <= EndRow;
    }
    bool operator==(const TUxGridCellRecRange &) const = default;
};
Q_DECLARE_METATYPE(TUxGridCellRecRange)

VD_EVENT_TYPE(TUxGridCellEvent, TObject *, int, int);
Q_DECLARE_METATYPE(TUxGridCellEvent)

// How one kind of cell looks: fill, outline, font and font colour.
class TUxGridCellLayout : public TPersistent {
    Q_OBJECT
    Q_PROPERTY(TBrush *Fill READ Fill)
    Q_PROPERTY(TStrokeBrush *Stroke READ Stroke)
    Q_PROPERTY(TFont *Font READ Font)
    Q_PROPERTY(TAlphaColor FontColor READ FontColor WRITE SetFontColor)

public:
    TUxGridCellLayout(TAlphaColor fill, TAlphaColor fontColor, std::function<void()> onChange);
    ~TUxGridCellLayout() override;

    TBrush *Fill() const { return m_fill; }
    TStrokeBrush *Stroke() const { return m_stroke; }
    TFont *Font() const { return m_font; }
    TAlphaColor FontColor() const { return m_fontColor; }
    void SetFontColor(TAlphaColor c);

private:
    TBrush *m_fill;
    TStrokeBrush *m_stroke;
    TFont *m_font;
    TAlphaColor m_fontColor;
    std::function<void()> m_onChange;
};

class TUxGridAppearance : public TPersistent {
    Q_OBJECT
    Q_PROPERTY(TUxGridCellLayout *FixedLayout READ FixedLayout)
    Q_PROPERTY(TUxGridCellLayout *NormalLayout READ NormalLayout)
    Q_PROPERTY(TUxGridCellLayout *GroupLayout READ GroupLayout)
    Q_PROPERTY(TUxGridCellLayout *SummaryLayout READ SummaryLayout)
    Q_PROPERTY(TUxGridCellLayout *SelectedLayout READ SelectedLayout)
    Q_PROPERTY(TUxGridCellLayout *FocusedLayout READ FocusedLayout)
    Q_PROPERTY(TUxGridCellLayout *FixedSelectedLayout READ FixedSelectedLayout)
    Q_PROPERTY(TUxGridCellLayout *BandLayout READ BandLayout)

public:
    explicit TUxGridAppearance(std::function<void()> onChange);
    ~TUxGridAppearance() override;

    TUxGridCellLayout *FixedLayout() const { return m_layouts[0]; }
    TUxGridCellLayout *NormalLayout() const { return m_layouts[1]; }
    TUxGridCellLayout *GroupLayout() const { return m_layouts[2]; }
    TUxGridCellLayout *SummaryLayout() const { return m_layouts[3]; }
    TUxGridCellLayout *SelectedLayout() const { return m_layouts[4]; }
    TUxGridCellLayout *FocusedLayout() const { return m_layouts[5]; }
    TUxGridCellLayout *FixedSelectedLayout() const { return m_layouts[6]; }
    TUxGridCellLayout *BandLayout() const { return m_layouts[7]; }

private:
    TUxGridCellLayout *m_layouts[8];
};

// The option groups: each a small persistent object whose changes repaint the grid.
class TUxGridOptionGroup : public TPersistent {
    Q_OBJECT

public:
    explicit TUxGridOptionGroup(std::function<void()> onChange) : m_onChange(std::move(onChange)) {}

protected:
    template <typename T>
    void Set(T &field, T value)
    {
        if (field == value)
            return;
        field = value;
        if (m_onChange)
            m_onChange();
    }

private:
    std::function<void()> m_onChange;
};

class TUxGridMouseOptions : public TUxGridOptionGroup {
    Q_OBJECT
    Q_PROPERTY(bool TouchScrolling READ TouchScrolling WRITE SetTouchScrolling)
    Q_PROPERTY(int ClickMargin READ ClickMargin WRITE SetClickMargin)
    Q_PROPERTY(int ColumnSizeMargin READ ColumnSizeMargin WRITE SetColumnSizeMargin)
    Q_PROPERTY(int RowSizeMargin READ RowSizeMargin WRITE SetRowSizeMargin)

public:
    using TUxGridOptionGroup::TUxGridOptionGroup;
    bool TouchScrolling() const { return m_touchScrolling; }
    void SetTouchScrolling(bool v) { Set(m_touchScrolling, v); }
    int ClickMargin() const { return m_clickMargin; }
    void SetClickMargin(int v) { Set(m_clickMargin, v); }
    int ColumnSizeMargin() const { return m_columnSizeMargin; }
    void SetColumnSizeMargin(int v) { Set(m_columnSizeMargin, v); }
    int RowSizeMargin() const { return m_rowSizeMargin; }
    void SetRowSizeMargin(int v) { Set(m_rowSizeMargin, v); }

private:
    bool m_touchScrolling = false;
    int m_clickMargin = 2;
    int m_columnSizeMargin = 2;
    int m_rowSizeMargin = 2;
};

// A group that is one switch.
class TUxGridSwitchOptions : public TUxGridOptionGroup {
    Q_OBJECT
    Q_PROPERTY(bool Enabled READ Enabled WRITE SetEnabled)

public:
    TUxGridSwitchOptions(std::function<void()> onChange, bool enabled)
        : TUxGridOptionGroup(std::move(onChange)), m_enabled(enabled) {}
    bool Enabled() const { return m_enabled; }
    void SetEnabled(bool v) { Set(m_enabled, v); }

private:
    bool m_enabled;
};

class TUxGridEditingOptions : public TUxGridSwitchOptions {
    Q_OBJECT

public:
    explicit TUxGridEditingOptions(std::function<void()> onChange) : TUxGridSwitchOptions(std::move(onChange), true) {}
};

// Alternate rows in the band layout.
class TUxGridBandsOptions : public TUxGridSwitchOptions {
    Q_OBJECT

public:
    explicit TUxGridBandsOptions(std::function<void()> onChange) : TUxGridSwitchOptions(std::move(onChange), false) {}
};

class TUxGridSelectionOptions : public TUxGridOptionGroup {
    Q_OBJECT
    Q_PROPERTY(Ux::TUxGridSelectionMode Mode READ Mode WRITE SetMode)

public:
    using TUxGridOptionGroup::TUxGridOptionGroup;
    TUxGridSelectionMode Mode() const { return m_mode; }
    void SetMode(TUxGridSelectionMode v) { Set(m_mode, v); }

private:
    TUxGridSelectionMode m_mode = TUxGridSelectionMode::smSingleCell;
};

class TUxGridScrollingOptions : public TUxGridOptionGroup {
    Q_OBJECT
    Q_PROPERTY(Ux::TUxGridScrollMode Mode READ Mode WRITE SetMode)

public:
    using TUxGridOptionGroup::TUxGridOptionGroup;
    TUxGridScrollMode Mode() const { return m_mode; }
    void SetMode(TUxGridScrollMode v) { Set(m_mode, v); }

private:
    TUxGridScrollMode m_mode = TUxGridScrollMode::scmItemScrolling;
};

class TUxGridColumnSizeOptions : public TUxGridOptionGroup {
    Q_OBJECT
    Q_PROPERTY(bool Stretch READ Stretch WRITE SetStretch)

public:
    using TUxGridOptionGroup::TUxGridOptionGroup;
    // The last column takes what the others leave of the grid's width.
    bool Stretch() const { return m_stretch; }
    void SetStretch(bool v) { Set(m_stretch, v); }

private:
    bool m_stretch = false;
};

class TUxGridOptions : public TPersistent {
    Q_OBJECT
    Q_PROPERTY(TUxGridMouseOptions *Mouse READ Mouse)
    Q_PROPERTY(TUxGridEditingOptions *Editing READ Editing)
    Q_PROPERTY(TUxGridSelectionOptions *Selection READ Selection)
    Q_PROPERTY(TUxGridScrollingOptions *Scrolling READ Scrolling)
    Q_PROPERTY(TUxGridBandsOptions *Bands READ Bands)
    Q_PROPERTY(TUxGridColumnSizeOptions *ColumnSize READ ColumnSize)

public:
    explicit TUxGridOptions(const std::function<void()> &onChange);
    ~TUxGridOptions() override;

    TUxGridMouseOptions *Mouse() const { return m_mouse; }
    TUxGridEditingOptions *Editing() const { return m_editing; }
    TUxGridSelectionOptions *Selection() const { return m_selection; }
    TUxGridScrollingOptions *Scrolling() const { return m_scrolling; }
    TUxGridBandsOptions *Bands() const { return m_bands; }
    TUxGridColumnSizeOptions *ColumnSize() const { return m_columnSize; }

private:
    TUxGridMouseOptions *m_mouse;
    TUxGridEditingOptions *m_editing;
    TUxGridSelectionOptions *m_selection;
    TUxGridScrollingOptions *m_scrolling;
    TUxGridBandsOptions *m_bands;
    TUxGridColumnSizeOptions *m_columnSize;
};

class TUxGrid : public TControl {
    Q_OBJECT
    Q_PROPERTY(int ColumnCount READ ColumnCount WRITE SetColumnCount)
    Q_PROPERTY(int RowCount READ RowCount WRITE SetRowCount)
    Q_PROPERTY(int FixedRows READ FixedRows WRITE SetFixedRows)
    Q_PROPERTY(int FixedColumns READ FixedColumns WRITE SetFixedColumns)
    Q_PROPERTY(float DefaultRowHeight READ DefaultRowHeight WRITE SetDefaultRowHeight)
    Q_PROPERTY(float DefaultColumnWidth READ DefaultColumnWidth WRITE SetDefaultColumnWidth)
    Q_PROPERTY(TUxGridOptions *Options READ Options)
    Q_PROPERTY(TUxGridAppearance *Appearance READ Appearance)
    Q_PROPERTY(TUxGridCellRecRange Selection READ Selection WRITE SetSelection)
    Q_PROPERTY(int TopRow READ TopRow WRITE SetTopRow)
    Q_PROPERTY(TUxGridCellEvent OnCellClick READ OnCellClick WRITE SetOnCellClick)
    Q_PROPERTY(TUxGridCellEvent OnCellDblClick READ OnCellDblClick WRITE SetOnCellDblClick)
    Q_PROPERTY(TUxGridCellEvent OnFixedCellClick READ OnFixedCellClick WRITE SetOnFixedCellClick)

public:
    explicit TUxGrid(TComponent *owner = nullptr);
    ~TUxGrid() override;

    // Size. Negative counts are ignored; fixed counts are clamped to the counts.
    int ColumnCount() const { return int(m_columns.size()); }
    void SetColumnCount(int count);
    int RowCount() const { return m_rowCount; }
    void SetRowCount(int count);
    int FixedRows() const { return m_fixedRows; }
    void SetFixedRows(int count);
    int FixedColumns() const { return m_fixedColumns; }
    void SetFixedColumns(int count);
    float DefaultRowHeight() const { return m_defaultRowHeight; }
    void SetDefaultRowHeight(float h);
    float DefaultColumnWidth() const { return m_defaultColumnWidth; }
    void SetDefaultColumnWidth(float w);

    // Cells; reads outside the grid give neutral values, writes outside are ignored.
    bool IsCell(int col, int row) const { return col >= 0 && row >= 0 && col < ColumnCount() && row < m_rowCount; }
    Q_INVOKABLE QString Cells(int col, int row) const;
    Q_INVOKABLE void SetCells(int col, int row, const QString &text);
    Q_INVOKABLE float ColumnWidths(int col) const;
    Q_INVOKABLE void SetColumnWidths(int col, float width);
    Q_INVOKABLE float RowHeights(int row) const;
    Q_INVOKABLE void SetRowHeights(int row, float height);
    // Per-cell looks; an unset value reads as the cell's layout gives it.
    TUxGraphicsTextAlign HorzTextAlign(int col, int row) const;
    void SetHorzTextAlign(int col, int row, TUxGraphicsTextAlign a);
    TUxGraphicsTextAlign VertTextAlign(int col, int row) const;
    void SetVertTextAlign(int col, int row, TUxGraphicsTextAlign a);
    float FontSize(int col, int row) const;
    void SetFontSize(int col, int row, float size);
    TFontStyles FontStyle(int col, int row) const;
    void SetFontStyle(int col, int row, TFontStyles style);
    QString FontName(int col, int row) const;
    void SetFontName(int col, int row, const QString &name);
    TAlphaColor CellColor(int col, int row) const;
    void SetCellColor(int col, int row, TAlphaColor c);
    TAlphaColor FontColor(int col, int row) const;
    void SetFontColor(int col, int row, TAlphaColor c);

    TUxGridOptions *Options() const { return m_options; }
    TUxGridAppearance *Appearance() const { return m_appearance; }

    TUxGridCellRecRange Selection() const { return m_selection; }
    void SetSelection(const TUxGridCellRecRange &range);
    // Selects as the selection mode says (a row, a column or a cell) and focuses the cell.
    Q_INVOKABLE void SelectCell(int col, int row);
    Q_INVOKABLE void ClearSelection();
    int FocusedColumn() const { return m_focusCol; }
    int FocusedRow() const { return m_focusRow; }

    // Fits each column to its widest text (all rows when accurate, else the rows in view).
    Q_INVOKABLE void AutoSizeColumns(bool accurate, int padding);

    // Scrolling: the first scrollable row at the top, or a pixel offset.
    int TopRow() const;
    void SetTopRow(int row);
    float VerticalScrollOffset() const { return m_scrollY; }
    void SetVerticalScrollOffset(float y);
    float HorizontalScrollOffset() const { return m_scrollX; }
    void SetHorizontalScrollOffset(float x);
    void ScrollToCell(int col, int row);
    // The cell under a point of the control; false outside every cell.
    bool CellAt(float x, float y, int &col, int &row) const;
    // Widths as painted (the last column stretched when asked).
    float DisplayColumnWidth(int col) const;
    // Offsets of a row's top / a column's left edge from the grid's origin, before scrolling.
    double RowTop(int row) const;
    double ColumnLeft(int col) const;
    double TotalHeight() const { return RowTop(m_rowCount); }
    double TotalWidth() const { return ColumnLeft(ColumnCount()); }
    // How many cells the last paint drew (a measure that only visible cells are painted).
    int LastPaintedCellCount() const { return m_lastPainted; }

    TUxGridCellEvent OnCellClick() const { return m_onCellClick; }
    void SetOnCellClick(TUxGridCellEvent e) { m_onCellClick = e; }
    TUxGridCellEvent OnCellDblClick() const { return m_onCellDblClick; }
    void SetOnCellDblClick(TUxGridCellEvent e) { m_onCellDblClick = e; }
    TUxGridCellEvent OnFixedCellClick() const { return m_onFixedCellClick; }
    void SetOnFixedCellClick(TUxGridCellEvent e) { m_onFixedCellClick = e; }

    // Replaces the texts of a whole column range at once (loaders): column col, rows from first.
    void SetColumnTexts(int col, int firstRow, std::vector<QString> &&texts);

protected:
    void Paint(QPainter &painter) override;
    void MouseDown(TMouseButton button, TShiftState shift, float x, float y) override;
    void MouseMove(TShiftState shift, float x, float y) override;
    void MouseUp(TMouseButton button, TShiftState shift, float x, float y) override;
    void DblClick() override;
    void KeyDown(Word &key, QChar &keyChar, TShiftState shift) override;
    void GeometryChanged() override;

private:
    struct CellStyle {
        std::optional<TUxGraphicsTextAlign> horz, vert;
        std::optional<float> fontSize;
        std::optional<TFontStyles> fontStyle;
        std::optional<QString> fontName;
        std::optional<TAlphaColor> color, fontColor;
    };
    static quint64 Key(int col, int row) { return (quint64(quint32(col)) << 32) | quint32(row); }
    CellStyle *StyleFor(int col, int row); // creates
    const CellStyle *FindStyle(int col, int row) const;
    TUxGridCellLayout *LayoutFor(int col, int row) const;
    int RowAtOffset(double y) const; // the row whose span holds y (from the origin)
    int ColumnAtOffset(double x) const;
    void ClampScroll();
    void PaintCell(QPainter &painter, const QRectF &rect, int col, int row) const;
    void Changed() { Repaint(); }

    std::vector<std::vector<QString>> m_columns; // texts, column by column, RowCount each
    std::vector<float> m_columnWidths;           // 0 means the default width
    std::map<int, float> m_rowHeights;           // rows that differ from the default
    QHash<quint64, CellStyle> m_styles;
    int m_rowCount = 0;
    int m_fixedRows = 1;
    int m_fixedColumns = 1;
    float m_defaultRowHeight = 25;
    float m_defaultColumnWidth = 68;
    TUxGridOptions *m_options;
    TUxGridAppearance *m_appearance;
    TUxGridCellRecRange m_selection;
    int m_focusCol = -1, m_focusRow = -1;
    double m_scrollX = 0, m_scrollY = 0;
    bool m_dragging = false;
    QPointF m_dragStart;
    double m_dragScrollX = 0, m_dragScrollY = 0;
    bool m_dragMoved = false;
    int m_pressCol = -1, m_pressRow = -1;
    mutable int m_lastPainted = 0;
    TUxWheelCatcher *m_wheel = nullptr; // a child of our item
    TUxGridCellEvent m_onCellClick, m_onCellDblClick, m_onFixedCellClick;
};

// Registers the pack's value and event types with the meta-type system (idempotent).
void RegisterPackTypes();
