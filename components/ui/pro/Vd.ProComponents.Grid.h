#pragma once
// TVDProGrid: the pro family's data grid over the UI pack's grid. A script uses it as a free grid
// whose cells, sizes, alignments, fonts and colours it sets one by one (writing a cell beyond the
// grid grows it; reading never does), or as a snapshot of a data set that ConnectDataSet copies
// in once. A click on a cell remembers it in SelectedRow / SelectedCol before OnCellClick runs.
//
// A grid grows only up to the limits of VdProGridLimits: a write, a count or a data set that
// would pass them raises instead of taking the memory.

#include "Vd.ProComponents.h"

#include "Data.DB.h"
#include "Ux.Grid.DatabaseAdapter.h"
#include "Ux.Grid.h"

#include <QPointer>

class TVDProGrid : public TVdProVisualControl {
    Q_OBJECT
    Q_PROPERTY(TUxGridDatabaseAdapter *DatabaseAdapter READ DatabaseAdapter WRITE SetDatabaseAdapter)
    Q_PROPERTY(TDataSource *DataSource READ DataSource WRITE SetDataSource)
    Q_PROPERTY(TAlphaColor FixedLayoutFontColor READ FixedLayoutFontColor WRITE SetFixedLayoutFontColor)
    Q_PROPERTY(TAlphaColor FixedLayoutFillColor READ FixedLayoutFillColor WRITE SetFixedLayoutFillColor)
    Q_PROPERTY(TAlphaColor NormalLayoutFontColor READ NormalLayoutFontColor WRITE SetNormalLayoutFontColor)
    Q_PROPERTY(TAlphaColor NormalLayoutFillColor READ NormalLayoutFillColor WRITE SetNormalLayoutFillColor)
    Q_PROPERTY(TAlphaColor SelectedLayoutFillColor READ SelectedLayoutFillColor WRITE SetSelectedLayoutFillColor)
    Q_PROPERTY(TAlphaColor SelectedLayoutFontColor READ SelectedLayoutFontColor WRITE SetSelectedLayoutFontColor)
    Q_PROPERTY(TAlphaColor FocusedLayoutFillColor READ FocusedLayoutFillColor WRITE SetFocusedLayoutFillColor)
    Q_PROPERTY(TAlphaColor FocusedLayoutFontColor READ FocusedLayoutFontColor WRITE SetFocusedLayoutFontColor)
    Q_PROPERTY(TAlphaColor BandLayoutFillColor READ BandLayoutFillColor WRITE SetBandLayoutFillColor)
    Q_PROPERTY(TAlphaColor BandLayoutFontColor READ BandLayoutFontColor WRITE SetBandLayoutFontColor)
    Q_PROPERTY(int FixedRows READ FixedRows WRITE SetFixedRows)
    Q_PROPERTY(int FixedColumns READ FixedColumns WRITE SetFixedColumns)
    Q_PROPERTY(int ColumnCount READ ColumnCount WRITE SetColumnCount)
    Q_PROPERTY(int RowCount READ RowCount WRITE SetRowCount)
    Q_PROPERTY(float DefaultRowHeight READ DefaultRowHeight WRITE SetDefaultRowHeight)
    Q_PROPERTY(TUxGridOptions *Options READ Options)
    Q_PROPERTY(TUxGridAppearance *Appearance READ Appearance)
    Q_PROPERTY(TUxGridCellRecRange Selection READ Selection WRITE SetSelection)
    Q_PROPERTY(TNotifyEvent OnCellClick READ GetOnCellClick WRITE SetOnCellClick)
    Q_PROPERTY(TNotifyEvent OnCellDblClick READ GetOnCellDblClick WRITE SetOnCellDblClick)
    Q_PROPERTY(int SelectedRow READ SelectedRow)
    Q_PROPERTY(int SelectedCol READ SelectedCol)

public:
    Q_INVOKABLE explicit TVDProGrid(TComponent *owner = nullptr);
    ~TVDProGrid() override;

    Q_INVOKABLE void GridBeginUpdate();
    Q_INVOKABLE void GridEndUpdate();
    Q_INVOKABLE void GridClearSelection();
    // Copies the data set into the grid once (opening it first); raises the data set's error.
    Q_INVOKABLE void ConnectDataSet(TDataSet *dataSet);
    Q_INVOKABLE QString GetCellValue(int col, int row) const { return GetCell(col, row); }
    Q_INVOKABLE void AutoSizeColumns(bool accurate, int padding);

    // Cell accessors: column first, 0-based, fixed cells count. Reads outside give neutral
    // values and never grow the grid; writes with a negative index are ignored, others grow it.
    QString GetCell(int col, int row) const;
    void SetCell(int col, int row, const QString &value);
    float GetColumnWidth(int col) const;
    void SetColumnWidth(int col, float value);
    float GetRowHeights(int row) const;
    void SetRowHeights(int row, float value);
    TUxGraphicsTextAlign GetHorzAlignments(int col, int row) const;
    void SetHorzAlignments(int col, int row, TUxGraphicsTextAlign value);
    TUxGraphicsTextAlign GetVertAlignments(int col, int row) const;
    void SetVertAlignments(int col, int row, TUxGraphicsTextAlign value);
    float GetFontSizes(int col, int row) const;
    void SetFontSizes(int col, int row, float value);
    TFontStyles GetFontStylesAt(int col, int row) const;
    void SetFontStylesAt(int col, int row, TFontStyles value);
    QString GetFontNames(int col, int row) const;
    void SetFontNames(int col, int row, const QString &value);
    TAlphaColor GetCellColor(int col, int row) const;
    void SetCellColor(int col, int row, TAlphaColor value);
    TAlphaColor GetCellFontColor(int col, int row) const;
    void SetCellFontColor(int col, int row, TAlphaColor value);

    TUxGrid *Grid() const { return FGrid; }
    TUxGridDatabaseAdapter *DatabaseAdapter() const { return FDatabaseAdapter.data(); }
    void SetDatabaseAdapter(TUxGridDatabaseAdapter *adapter) { FDatabaseAdapter = adapter; }
    TDataSource *DataSource() const { return FDataSource.data(); }
    void SetDataSource(TDataSource *source) { FDataSource = source; }
    int FixedRows() const { return FGrid->FixedRows(); }
    void SetFixedRows(int v) { FGrid->SetFixedRows(v); }
    int FixedColumns() const { return FGrid->FixedColumns(); }
    void SetFixedColumns(int v) { FGrid->SetFixedColumns(v); }
    int ColumnCount() const { return FGrid->ColumnCount(); }
    void SetColumnCount(int v);
    int RowCount() const { return FGrid->RowCount(); }
    void SetRowCount(int v);
    float DefaultRowHeight() const { return FGrid->DefaultRowHeight(); }
    void SetDefaultRowHeight(float v) { FGrid->SetDefaultRowHeight(v); }
    TUxGridOptions *Options() const { return FGrid->Options(); }
    TUxGridAppearance *Appearance() const { return FGrid->Appearance(); }
    TUxGridCellRecRange Selection() const { return FGrid->Selection(); }
    void SetSelection(const TUxGridCellRecRange &range) { FGrid->SetSelection(range); }
    int SelectedRow() const { return FSelectedRow; }
    int SelectedCol() const { return FSelectedCol; }
    int UpdateCount() const { return FUpdateCount; }
    TNotifyEvent GetOnCellClick() const { return FOnCellClick; }
    void SetOnCellClick(TNotifyEvent e) { FOnCellClick = e; }
    TNotifyEvent GetOnCellDblClick() const { return FOnCellDblClick; }
    void SetOnCellDblClick(TNotifyEvent e) { FOnCellDblClick = e; }

#define VD_PRO_GRID_LAYOUT_COLOR(Name, Layout, Getter, Setter)                              \
    TAlphaColor Name() const { return Appearance()->Layout()->Getter(); }                 \
    void Set##Name(TAlphaColor c) { Appearance()->Layout()->Setter(c); }
    VD_PRO_GRID_LAYOUT_COLOR(FixedLayoutFontColor, FixedLayout, FontColor, SetFontColor)
    VD_PRO_GRID_LAYOUT_COLOR(NormalLayoutFontColor, NormalLayout, FontColor, SetFontColor)
    VD_PRO_GRID_LAYOUT_COLOR(SelectedLayoutFontColor, SelectedLayout, FontColor, SetFontColor)
    VD_PRO_GRID_LAYOUT_COLOR(FocusedLayoutFontColor, FocusedLayout, FontColor, SetFontColor)
    VD_PRO_GRID_LAYOUT_COLOR(BandLayoutFontColor, BandLayout, FontColor, SetFontColor)
#undef VD_PRO_GRID_LAYOUT_COLOR
#define VD_PRO_GRID_LAYOUT_FILL(Name, Layout)                                                \
    TAlphaColor Name() const { return Appearance()->Layout()->Fill()->GetColor(); }        \
    void Set##Name(TAlphaColor c) { Appearance()->Layout()->Fill()->SetColor(c); }
    VD_PRO_GRID_LAYOUT_FILL(FixedLayoutFillColor, FixedLayout)
    VD_PRO_GRID_LAYOUT_FILL(NormalLayoutFillColor, NormalLayout)
    VD_PRO_GRID_LAYOUT_FILL(SelectedLayoutFillColor, SelectedLayout)
    VD_PRO_GRID_LAYOUT_FILL(FocusedLayoutFillColor, FocusedLayout)
    VD_PRO_GRID_LAYOUT_FILL(BandLayoutFillColor, BandLayout)
#undef VD_PRO_GRID_LAYOUT_FILL

private:
    // Grows the grid so that (col, row) exists; a negative index answers false (nothing to do).
    bool EnsureCell(int col, int row);
    bool EnsureColumn(int col);
    bool EnsureRow(int row);
    void GridCellClick(TObject *sender, int col, int row);
    void GridCellDblClick(TObject *sender, int col, int row);

    TUxGrid *FGrid = nullptr;
    // References a script may replace (or free): held weakly.
    QPointer<TUxGridDatabaseAdapter> FDatabaseAdapter;
    QPointer<TDataSource> FDataSource;
    QPointer<TUxGridDatabaseAdapter> FOwnAdapter;
    QPointer<TDataSource> FOwnSource;
    int FSelectedRow = -1;
    int FSelectedCol = 0;
    TNotifyEvent FOnCellClick, FOnCellDblClick;
    int FUpdateCount = 0;
};
