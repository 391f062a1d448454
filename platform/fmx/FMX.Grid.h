#pragma once
// TStringGrid: a grid of texts under a header row. Its columns are TColumn children (the header
// text and width); cells are kept per column and row. A cell click reports the column and the
// row through OnCellClick.

#include "FMX.Controls.h"

#include <QStringList>

#include <vector>

class TColumn;

namespace GridLimits {

// The most a script may grow a grid to: columns, rows and cells (columns x rows).
constexpr int kMaxColumns = 2000;
constexpr int kMaxRows = 2000000;
constexpr qint64 kMaxCells = 20000000;

// Raises ERangeError (its text names the grid, the size asked and the limits) unless a grid of
// columns x rows stays within the limits.
void CheckGrowth(const char *grid, int columns, int rows);

} // namespace GridLimits

VD_EVENT_TYPE(TCellClick, TColumn *, int);
Q_DECLARE_METATYPE(TCellClick)

class TColumn : public TFmxObject {
    Q_OBJECT
    Q_PROPERTY(QString Header READ GetHeader WRITE SetHeader)
    Q_PROPERTY(float Width READ GetWidth WRITE SetWidth)
    Q_PROPERTY(bool Visible READ GetVisible WRITE SetVisible)
    Q_PROPERTY(bool ReadOnly MEMBER m_readOnly)

public:
    Q_INVOKABLE explicit TColumn(TComponent *owner = nullptr) : TFmxObject(owner) {}

    // A hidden column keeps its place, index and cells; the grid neither draws nor hits it.
    bool GetVisible() const { return m_visible; }
    void SetVisible(bool visible);

    QString GetHeader() const { return m_header; }
    void SetHeader(const QString &header);
    float GetWidth() const { return m_width; }
    void SetWidth(float width);

private:
    QString m_header;
    float m_width = 100;
    bool m_visible = true;
    bool m_readOnly = false; // kept for scripts: the grid's cells are not edited in place
};

class TStringColumn : public TColumn {
    Q_OBJECT

public:
    explicit TStringColumn(TComponent *owner = nullptr) : TColumn(owner) {}
};

// The grid base: what every grid of the layer shares (its place in the class tree, so scripts
// can name a grid by its generic class, and its row count, which each grid keeps its own way).
class TGrid : public TControl {
    Q_OBJECT
    Q_PROPERTY(int RowCount READ GetRowCount WRITE SetRowCount)

public:
    explicit TGrid(TComponent *owner = nullptr) : TControl(owner) {}

    virtual int GetRowCount() const { return 0; }
    virtual void SetRowCount(int) {}
};

// Cells[column, row] is an indexed property (read and write) over GetCells and SetCells;
// Columns[i] reads a column (the older call form Columns(i) stays). The selected cell is Col and
// Row (Selected is the row), -1 while none is selected; a click on a cell selects it.
class TStringGrid : public TGrid {
    Q_OBJECT
    Q_CLASSINFO("IndexedProperty:Cells", "GetCells,SetCells")
    Q_CLASSINFO("IndexedProperty:Columns", "Columns")
    Q_PROPERTY(int ColumnCount READ ColumnCount)
    Q_PROPERTY(int Row READ GetRow WRITE SetRow)
    Q_PROPERTY(int Col READ GetCol WRITE SetCol)
    Q_PROPERTY(int Selected READ GetRow WRITE SetRow)
    Q_PROPERTY(bool ReadOnly READ GetReadOnly WRITE SetReadOnly)
    Q_PROPERTY(float RowHeight READ GetRowHeight WRITE SetRowHeight)
    Q_PROPERTY(TCellClick OnCellClick READ GetOnCellClick WRITE SetOnCellClick)

public:
    explicit TStringGrid(TComponent *owner = nullptr);

    int GetRowCount() const override { return m_rowCount; }
    void SetRowCount(int count) override;
    // The TColumn children, in child order.
    int ColumnCount() const;
    Q_INVOKABLE TColumn *Columns(int index) const; // nullptr out of range
    Q_INVOKABLE TColumn *ColumnByIndex(int Idx) const { return Columns(Idx); }
    // Frees every column (and its cells).
    Q_INVOKABLE void ClearColumns();

    // The selection. A cell outside the grid is not selected: the selection stays; -1 selects
    // no row (or no column). Rows or columns that go take a selection beyond them along.
    int GetRow() const { return m_row; }
    void SetRow(int row) { SelectCell(m_col, row); }
    int GetCol() const { return m_col; }
    void SetCol(int column) { SelectCell(column, m_row); }
    Q_INVOKABLE void SelectCell(int ACol, int ARow);
    bool GetReadOnly() const { return m_readOnly; }
    void SetReadOnly(bool readOnly) { m_readOnly = readOnly; }
    float GetRowHeight() const { return m_rowHeight; }
    void SetRowHeight(float height);

    // Empty text outside the grid. A write outside grows the grid to take the cell (columns are
    // added, the row count rises, within GridLimits); a negative index raises.
    QString Cells(int column, int row) const;
    Q_INVOKABLE QString GetCells(int column, int row) const { return Cells(column, row); }
    Q_INVOKABLE void SetCells(int column, int row, const QString &text);

    TCellClick GetOnCellClick() const { return m_onCellClick; }
    void SetOnCellClick(TCellClick e) { m_onCellClick = e; }
    // The cell at a point in local coordinates: false outside the cells.
    bool CellAt(QPointF point, int &column, int &row) const;

protected:
    void Paint(QPainter &painter) override;
    void MouseUp(TMouseButton button, TShiftState shift, float x, float y) override;
    void ChildrenChanged() override;

private:
    std::vector<TColumn *> ColumnList() const;

    void ClampSelection();

    int m_rowCount = 0;
    int m_row = -1;
    int m_col = -1;
    bool m_readOnly = false;
    float m_rowHeight = 24;
    std::vector<std::pair<const TColumn *, QStringList>> m_cells; // per column, by row
    TCellClick m_onCellClick;
};
