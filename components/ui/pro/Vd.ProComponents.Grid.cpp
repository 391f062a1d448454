/*
 * Wraps one TUxGrid in a control that scripts drive cell by cell or fill from a data set. Setters
 * pass through EnsureCell, EnsureColumn or EnsureRow, which check the new size against the limits
 * and enlarge the grid before the value goes in; the getters test the index first and answer a
 * neutral value outside. Clicks in the inner grid arrive at two handlers that store the position
 * and then call the script's event. ConnectDataSet joins data set, source and adapter, checks the
 * size and then loads. Methods use the inner grid without a null test, so the constructor creates
 * it first.
 */
#include "Vd.ProComponents.Grid.h"

#include "Vd.ProComponents.ViewSupport.h"

#include <algorithm>
#include <limits>

using VdProGridLimits::CheckGrowth;

namespace {
// The count that reaches index i (i + 1), held at the top of the range so it never overflows:
// an index there is past every limit anyway.
int CountThrough(int i)
{
    // Index 4 gives 5, while the largest int gives itself, because adding 1 to it would be signed
    // overflow.
    return i < std::numeric_limits<int>::max() ? i + 1 : i;
}
} // namespace

TVDProGrid::TVDProGrid(TComponent *owner) : TVdProVisualControl(owner)
{
    FGrid = new TUxGrid(this);
    FGrid->SetParent(this);
    FGrid->SetAlign(TAlignLayout::Client);
    FGrid->SetFixedColumns(0);
    FGrid->SetColumnCount(4);
    TUxGridOptions *options = FGrid->Options();
    options->Mouse()->SetTouchScrolling(true);
    // Only a starting state: Options is exposed, so a script can turn editing back on.
    options->Editing()->SetEnabled(false);
    options->Scrolling()->SetMode(TUxGridScrollMode::scmPixelScrolling);
    options->Selection()->SetMode(TUxGridSelectionMode::smSingleCell);
    options->Bands()->SetEnabled(true);
    options->Mouse()->SetClickMargin(0);
    options->Mouse()->SetColumnSizeMargin(6);
    options->Mouse()->SetRowSizeMargin(6);

    TUxGridAppearance *a = FGrid->Appearance();
    a->FixedLayout()->Fill()->SetColor(TAlphaColor(0xFFEEF2F9));
    a->FixedLayout()->Font()->SetSize(14);
    a->FixedLayout()->SetFontColor(TAlphaColor(0xFF454545));
    a->NormalLayout()->Fill()->SetColor(TAlphaColor(0xFFF6F8FC));
    a->NormalLayout()->SetFontColor(TAlphaColor(0xFF7A7A7A));
    a->GroupLayout()->Fill()->SetColor(TAlphaColor(0xFF6E93C3));
    a->SummaryLayout()->Fill()->SetColor(TAlphaColor(0xFFB9C5D5));
    a->SelectedLayout()->Fill()->SetColor(TAlphaColor(0xFFBBDEFA));
    a->SelectedLayout()->SetFontColor(TAlphaColor(0xFF454545));
    a->FocusedLayout()->Fill()->SetColor(TAlphaColor(0xFF74BDF4));
    a->FocusedLayout()->SetFontColor(TAlphaColor(0xFF454545));
    a->FixedSelectedLayout()->Fill()->SetColor(TAlphaColor(0xFFB0C4DE));
    a->FixedSelectedLayout()->SetFontColor(TAlphaColor(0xFF454545));
    a->BandLayout()->Fill()->SetColor(TAlphaColor(0xFFFFFFFE));
    a->BandLayout()->SetFontColor(TAlphaColor(0xFF7A7A7A));

    // Each object is held twice. A script may replace FDataSource or FDatabaseAdapter, while the
    // FOwn fields keep the control's own pair for ConnectDataSet to fall back on and for the
    // destructor to free.
    FDataSource = FOwnSource = new TDataSource(this);
    FDatabaseAdapter = FOwnAdapter = new TUxGridDatabaseAdapter(this);
    FDatabaseAdapter->SetAutoRemoveColumns(false);
    FDatabaseAdapter->SetGrid(FGrid);
    FDatabaseAdapter->SetDataSource(FDataSource);

    FGrid->SetOnCellClick(TUxGridCellEvent::Bind<&TVDProGrid::GridCellClick>(this));
    FGrid->SetOnCellDblClick(TUxGridCellEvent::Bind<&TVDProGrid::GridCellDblClick>(this));
    // Row -1 means that no cell has been clicked yet. The column starts at 0, so only the row can
    // tell.
    FSelectedRow = -1;
    ApplySettings();
}

// A QPointer reads null once its object is gone, so nothing is freed twice. A source or adapter
// that a script put in place is not freed here, as only the own pair is passed.
TVDProGrid::~TVDProGrid()
{
    // Owned: usually gone already with the grid's other components; freed here otherwise.
    TObject::Free(FOwnAdapter.data());
    TObject::Free(FOwnSource.data());
}

void TVDProGrid::GridCellClick(TObject *, int col, int row)
{
    // The event carries only the control, so a handler has to read the position from these two
    // fields; they must be stored before it runs.
    FSelectedRow = row;
    FSelectedCol = col;
    if (FOnCellClick)
        FOnCellClick(this);
}

void TVDProGrid::GridCellDblClick(TObject *, int col, int row)
{
    FSelectedRow = row;
    FSelectedCol = col;
    if (FOnCellDblClick)
        FOnCellDblClick(this);
}

void TVDProGrid::GridBeginUpdate()
{
    // Counted here as well as in the inner grid, because UpdateCount reports this field.
    ++FUpdateCount;
    FGrid->BeginUpdate();
}

void TVDProGrid::GridEndUpdate()
{
    // The grid's own count never drops below 0, so an extra end is harmless there too.
    if (FGrid->IsUpdating())
        FGrid->EndUpdate();
    // Tested apart from the grid's own count, since code that holds Grid() can begin or end
    // updates there directly. Two begins and three ends leave this at 0, not -1.
    if (FUpdateCount > 0)
        --FUpdateCount;
}

void TVDProGrid::GridClearSelection()
{
    // SelectedRow and SelectedCol are not reset: they go on naming the last clicked cell.
    FGrid->ClearSelection();
}

void TVDProGrid::AutoSizeColumns(bool accurate, int padding)
{
    FGrid->AutoSizeColumns(accurate, padding);
}

void TVDProGrid::SetColumnCount(int v)
{
    if (v < 0)
        return;
    // Raises before the grid is touched, so a refused count leaves the old size. Unlike the Ensure
    // methods, this setter can also shrink the grid.
    CheckGrowth(v, FGrid->RowCount());
    FGrid->SetColumnCount(v);
}

void TVDProGrid::SetRowCount(int v)
{
    if (v < 0)
        return;
    CheckGrowth(FGrid->ColumnCount(), v);
    FGrid->SetRowCount(v);
}

bool TVDProGrid::EnsureColumn(int col)
{
    if (col < 0)
        return false;
    // Grows only: with 4 columns, index 6 makes 7 columns and index 2 changes nothing.
    if (col >= FGrid->ColumnCount()) {
        // Must stay ahead of the next line: the largest index is refused here, which keeps col + 1
        // from overflowing.
        CheckGrowth(CountThrough(col), FGrid->RowCount());
        FGrid->SetColumnCount(col + 1);
    }
    return true;
}

bool TVDProGrid::EnsureRow(int row)
{
    if (row < 0)
        return false;
    if (row >= FGrid->RowCount()) {
        // The same order as in EnsureColumn: check with the held count first, then add 1.
        CheckGrowth(FGrid->ColumnCount(), CountThrough(row));
        FGrid->SetRowCount(row + 1);
    }
    return true;
}

bool TVDProGrid::EnsureCell(int col, int row)
{
    // Both indexes are tested before anything grows, so a valid column with a negative row adds no
    // columns.
    if (col < 0 || row < 0)
        return false;
    // Checks the final size in both directions at once. Otherwise the columns could grow and the
    // row check then raise, leaving a half-grown grid. Cell (6, 2) in a grid of 4 columns and 5
    // rows is checked as 7 by 5.
    CheckGrowth(std::max(CountThrough(col), FGrid->ColumnCount()), std::max(CountThrough(row), FGrid->RowCount()));
    return EnsureColumn(col) && EnsureRow(row);
}

void TVDProGrid::ConnectDataSet(TDataSet *dataSet)
{
    // A script may have set nil (or freed what it set): the grid's own pair stands in.
    if (!FDataSource)
        FDataSource = FOwnSource ? FOwnSource.data() : (FOwnSource = new TDataSource(this)).data();
    // An adapter set by a script is used as it is. A newly made one gets the same column setting
    // as in the constructor; its source and grid are attached below.
    if (!FDatabaseAdapter) {
        if (!FOwnAdapter) {
            FOwnAdapter = new TUxGridDatabaseAdapter(this);
            FOwnAdapter->SetAutoRemoveColumns(false);
        }
        FDatabaseAdapter = FOwnAdapter.data();
    }
    // Joined again on each call, because either the source or the adapter may have been replaced
    // since the last one.
    FDataSource->SetDataSet(dataSet);
    FDatabaseAdapter->SetDataSource(FDataSource);
    FDatabaseAdapter->SetGrid(FGrid);
    FGrid->Options()->Bands()->SetEnabled(true);
    FGrid->SetDefaultRowHeight(30);
    const float widths[] = {25, 25, 100, 100};
    for (int c = 0; c < 4; ++c)
        FGrid->SetColumnWidths(c, widths[c]);
    // From here to the band colour, the constructor's look and any changes a script made to these
    // settings are overwritten, even when the data set is null.
    FGrid->Options()->Selection()->SetMode(TUxGridSelectionMode::smSingleRow);
    FGrid->Appearance()->FocusedLayout()->Fill()->SetColor(TAlphaColor(0xFF008000));
    FGrid->Appearance()->SelectedLayout()->Fill()->SetColor(TAlphaColor(0xFF9ACD32));
    FGrid->Appearance()->BandLayout()->Fill()->SetColor(TAlphaColor(0xFFF5F5F5));
    // A null data set detaches the source and loads nothing.
    if (!dataSet)
        return;
    // Opened before its fields and records are counted for the check below. With 4 grid columns, 6
    // fields, 100 records, no fixed column and 1 fixed row, the check sees 6 by 101.
    dataSet->SetActive(true);
    // The snapshot must fit the grid's limits before the adapter copies a single record.
    CheckGrowth(std::max(FGrid->ColumnCount(), FGrid->FixedColumns() + dataSet->FieldCount()),
                FGrid->FixedRows() + dataSet->RecordCount());
    FDatabaseAdapter->SetActive(true);
    FGrid->Options()->ColumnSize()->SetStretch(true);
    FDatabaseAdapter->LoadAllDataAndDisconnect();
}

QString TVDProGrid::GetCell(int col, int row) const
{
    // The range test comes first, so the inner grid is not asked for a cell it lacks. A caller
    // cannot tell an empty cell from one outside by the text alone.
    return FGrid->IsCell(col, row) ? FGrid->Cells(col, row) : QString();
}

void TVDProGrid::SetCell(int col, int row, const QString &value)
{
    if (EnsureCell(col, row))
        FGrid->SetCells(col, row, value);
}

float TVDProGrid::GetColumnWidth(int col) const
{
    return (col >= 0 && col < FGrid->ColumnCount()) ? FGrid->ColumnWidths(col) : 0;
}

void TVDProGrid::SetColumnWidth(int col, float value)
{
    // Only columns may be added here; the row count stays as it is.
    if (EnsureColumn(col))
        FGrid->SetColumnWidths(col, value);
}

float TVDProGrid::GetRowHeights(int row) const
{
    return (row >= 0 && row < FGrid->RowCount()) ? FGrid->RowHeights(row) : 0;
}

void TVDProGrid::SetRowHeights(int row, float value)
{
    if (EnsureRow(row))
        FGrid->SetRowHeights(row, value);
}

TUxGraphicsTextAlign TVDProGrid::GetHorzAlignments(int col, int row) const
{
    // Leading is also a real alignment, so this answer does not prove that the cell is missing.
    return FGrid->IsCell(col, row) ? FGrid->HorzTextAlign(col, row) : TUxGraphicsTextAlign::gtaLeading;
}

void TVDProGrid::SetHorzAlignments(int col, int row, TUxGraphicsTextAlign value)
{
    if (EnsureCell(col, row))
        FGrid->SetHorzTextAlign(col, row, value);
}

TUxGraphicsTextAlign TVDProGrid::GetVertAlignments(int col, int row) const
{
    return FGrid->IsCell(col, row) ? FGrid->VertTextAlign(col, row) : TUxGraphicsTextAlign::gtaLeading;
}

void TVDProGrid::SetVertAlignments(int col, int row, TUxGraphicsTextAlign value)
{
    if (EnsureCell(col, row))
        FGrid->SetVertTextAlign(col, row, value);
}

float TVDProGrid::GetFontSizes(int col, int row) const
{
    return FGrid->IsCell(col, row) ? FGrid->FontSize(col, row) : 0;
}

void TVDProGrid::SetFontSizes(int col, int row, float value)
{
    if (EnsureCell(col, row))
        FGrid->SetFontSize(col, row, value);
}

TFontStyles TVDProGrid::GetFontStylesAt(int col, int row) const
{
    return FGrid->IsCell(col, row) ? FGrid->FontStyle(col, row) : TFontStyles();
}

void TVDProGrid::SetFontStylesAt(int col, int row, TFontStyles value)
{
    if (EnsureCell(col, row))
        FGrid->SetFontStyle(col, row, value);
}

QString TVDProGrid::GetFontNames(int col, int row) const
{
    return FGrid->IsCell(col, row) ? FGrid->FontName(col, row) : QString();
}

void TVDProGrid::SetFontNames(int col, int row, const QString &value)
{
    if (EnsureCell(col, row))
        FGrid->SetFontName(col, row, value);
}

TAlphaColor TVDProGrid::GetCellColor(int col, int row) const
{
    // Colour 0 has no alpha, so an outside cell reads as fully transparent.
    return FGrid->IsCell(col, row) ? FGrid->CellColor(col, row) : TAlphaColor(0);
}

void TVDProGrid::SetCellColor(int col, int row, TAlphaColor value)
{
    if (EnsureCell(col, row))
        FGrid->SetCellColor(col, row, value);
}

TAlphaColor TVDProGrid::GetCellFontColor(int col, int row) const
{
    return FGrid->IsCell(col, row) ? FGrid->FontColor(col, row) : TAlphaColor(0);
}

void TVDProGrid::SetCellFontColor(int col, int row, TAlphaColor value)
{
    if (EnsureCell(col, row))
        FGrid->SetFontColor(col, row, value);
}
