// The grid: cells and their bounds, selection by clicks, painting only what is in view, and the
// data-set adapter (a snapshot that outlives the data set, or a live view while active).

#include "../fmx/FmxInput.h"
#include "Data.MemTable.h"
#include "PackTestSupport.h"
#include "Ux.Grid.DatabaseAdapter.h"
#include "Ux.Grid.h"

#include <QElapsedTimer>
#include <gtest/gtest.h>

namespace {

// Fields must be defined before CreateDataSet, and records come after it. The plum record has a
// null Qty on purpose, so that the adapter tests can check that null becomes an empty cell.
void FillFruit(TFDMemTable &table)
{
    table.FieldDefs().Add("Name", TFieldType::ftWideString, 30);
    table.FieldDefs().Add("Qty", TFieldType::ftInteger);
    table.FieldDefs().Add("Price", TFieldType::ftFloat);
    table.CreateDataSet();
    table.AppendRecord({"apple", 3, 1.5});
    table.AppendRecord({"pear", 7, 2.25});
    table.AppendRecord({"plum", QVariant(), 0.5});
}

TEST(Grid, CellsGrowNothingAndReadNeutralOutside)
{
    TUxGrid grid;
    EXPECT_EQ(grid.RowCount(), 10);
    EXPECT_EQ(grid.FixedRows(), 1);
    grid.SetCells(2, 3, "x");
    // Writes outside the grid are dropped without growing it, which the unchanged count of 5
    // columns below confirms. Reads outside give an empty text or a size of 0.
    grid.SetCells(99, 3, "ignored");
    grid.SetCells(-1, 0, "ignored");
    EXPECT_EQ(grid.Cells(2, 3), "x");
    EXPECT_EQ(grid.Cells(99, 3), "");
    EXPECT_EQ(grid.ColumnCount(), 5);
    EXPECT_EQ(grid.ColumnWidths(7), 0);
    EXPECT_EQ(grid.RowHeights(-1), 0);

    // Rows are 25 high by default, so rows 0 to 3 end at 100. With row 4 at 60, row 5 starts at
    // 160 and row 6 at 185.
    grid.SetRowHeights(4, 60);
    EXPECT_EQ(grid.RowTop(5), 4 * 25 + 60);
    EXPECT_EQ(grid.RowTop(6), 5 * 25 + 60);
    int col = -1, row = -1;
    // The points 159 and 161 lie on either side of the border at 160 between rows 4 and 5.
    ASSERT_TRUE(grid.CellAt(10, 4 * 25 + 59, col, row));
    EXPECT_EQ(row, 4) << "a tall row spans its whole height";
    ASSERT_TRUE(grid.CellAt(10, 4 * 25 + 61, col, row));
    EXPECT_EQ(row, 5);

    grid.SetFontColor(2, 3, TAlphaColor(0xFFFF0000));
    EXPECT_EQ(grid.FontColor(2, 3), TAlphaColor(0xFFFF0000));
    EXPECT_EQ(grid.FontColor(2, 4), grid.Appearance()->NormalLayout()->FontColor()) << "unset reads the layout's";
    // Shrinking to 3 rows discards row 3, and growing back gives a fresh row, not the old one.
    grid.SetRowCount(3);
    grid.SetRowCount(10);
    EXPECT_EQ(grid.Cells(2, 3), "") << "rows cut off lose their texts";
    EXPECT_EQ(grid.FontColor(2, 3), grid.Appearance()->NormalLayout()->FontColor()) << "and their styles";
    // A negative count is ignored and the 10 rows stay.
    grid.SetRowCount(-5);
    EXPECT_EQ(grid.RowCount(), 10);
}

TEST(Grid, ClicksSelectAndReportTheCell)
{
    TForm form;
    form.SetClientSize(400, 300);
    auto *grid = new TUxGrid(&form);
    grid->SetParent(&form);
    grid->SetBounds(0, 0, 400, 300);
    // Without fixed columns a click at x = 10 lands in an ordinary cell, which the row selection
    // below needs.
    grid->SetFixedColumns(0);
    form.Show();

    // The grid's events are bound to this object's address, so it has to be alive whenever a click
    // is delivered.
    struct Log {
        std::vector<std::pair<int, int>> clicks, fixed;
        void Click(TObject *, int c, int r) { clicks.push_back({c, r}); }
        void Fixed(TObject *, int c, int r) { fixed.push_back({c, r}); }
    } log;
    grid->SetOnCellClick(TUxGridCellEvent::Bind<&Log::Click>(&log));
    grid->SetOnFixedCellClick(TUxGridCellEvent::Bind<&Log::Fixed>(&log));

    // x = 146 falls in column 2 (136 to 203) and y = 135 in row 5 (125 to 149).
    ClickAt(form, QPointF(68 * 2 + 10, 25 * 5 + 10)); // column 2, row 5
    ASSERT_EQ(log.clicks.size(), 1u);
    EXPECT_EQ(log.clicks[0], std::make_pair(2, 5));
    // The range reads column, row, column, row for its two corners; a single cell repeats itself.
    EXPECT_EQ(grid->Selection(), (TUxGridCellRecRange{2, 5, 2, 5}));
    // Row 0 is fixed by default, so this click goes to the fixed-cell event alone and the ordinary
    // click count stays at 1.
    ClickAt(form, QPointF(10, 10)); // the fixed row
    EXPECT_EQ(log.fixed.size(), 1u);
    EXPECT_EQ(log.clicks.size(), 1u);

    grid->Options()->Selection()->SetMode(TUxGridSelectionMode::smSingleRow);
    ClickAt(form, QPointF(10, 25 * 3 + 10));
    EXPECT_EQ(grid->Selection(), (TUxGridCellRecRange{0, 3, 4, 3})) << "the whole row";
}

TEST(GridAdapter, ASnapshotOutlivesTheDataSet)
{
    TFDMemTable table;
    FillFruit(table);
    // The cursor starts on the middle record, so a load that left it at the first or last one
    // would be noticed.
    table.SetRecNo(2);
    TDataSource source;
    source.SetDataSet(&table);
    TUxGrid grid;
    grid.SetFixedColumns(0);
    // Six columns are more than the three fields, so the load has some to remove.
    grid.SetColumnCount(6);
    TUxGridDatabaseAdapter adapter;
    adapter.SetGrid(&grid);
    adapter.SetDataSource(&source);
    adapter.LoadAllDataAndDisconnect();

    EXPECT_EQ(grid.ColumnCount(), 3) << "columns beyond the fields are removed";
    // Three records and the title row.
    EXPECT_EQ(grid.RowCount(), 4);
    const QStringList expected[] = {{"Name", "Qty", "Price"}, {"apple", "3", "1.5"}, {"pear", "7", "2.25"}, {"plum", "", "0.5"}};
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(grid.Cells(c, r), expected[r][c]) << c << "," << r;
    EXPECT_EQ(table.RecNo(), 2) << "the cursor is left where it was";
    EXPECT_EQ(adapter.DataSource(), nullptr);

    // Edits the first record and then closes the table, to show that the grid holds its own copy
    // of the texts.
    table.First();
    table.Edit();
    table.FieldByName("Name")->SetAsString("quince");
    table.Post();
    table.Close();
    EXPECT_EQ(grid.RowCount(), 4);
    EXPECT_EQ(grid.Cells(0, 1), "apple") << "a snapshot: later changes do not reach the grid";
}

TEST(GridAdapter, AnActiveAdapterFollowsTheDataSet)
{
    TFDMemTable table;
    FillFruit(table);
    TDataSource source;
    source.SetDataSet(&table);
    TUxGrid grid;
    grid.SetFixedColumns(1); // an indicator column stays free
    TUxGridDatabaseAdapter adapter;
    // Has to be set before the adapter becomes active, since filling the grid is what would remove
    // spare columns.
    adapter.SetAutoRemoveColumns(false);
    adapter.SetGrid(&grid);
    adapter.SetDataSource(&source);
    adapter.SetActive(true);
    // The fixed column and three fields need only 4 columns; the fifth is a default one that was
    // left alone.
    EXPECT_EQ(grid.ColumnCount(), 5) << "kept: no automatic removal";
    EXPECT_EQ(grid.Cells(1, 0), "Name");
    EXPECT_EQ(grid.Cells(1, 3), "plum");

    table.SetRecNo(2);
    table.Edit();
    table.FieldByName("Qty")->SetAsInteger(70);
    // Record 2 is row 2 because row 0 holds the titles, and Qty is column 2 because the fields
    // start after the fixed column. The new value shows before Post.
    EXPECT_EQ(grid.Cells(2, 2), "70");
    table.Post();
    table.AppendRecord({"fig", 1, 9.0});
    EXPECT_EQ(grid.RowCount(), 5);
    EXPECT_EQ(grid.Cells(1, 4), "fig");

    adapter.LoadAllDataAndDisconnect(); // up to date already: it only lets go
    EXPECT_FALSE(adapter.Active());
    EXPECT_EQ(grid.Cells(1, 4), "fig");
    // A fifth record would make 6 rows if the adapter still followed the table.
    table.AppendRecord({"kiwi", 2, 3.0});
    table.Close();
    EXPECT_EQ(grid.RowCount(), 5) << "a snapshot from then on";
}

TEST(GridAdapter, AHundredThousandRowsPaintOnlyTheRowsInView)
{
    TFDMemTable table;
    table.FieldDefs().Add("Id", TFieldType::ftInteger);
    table.FieldDefs().Add("Name", TFieldType::ftWideString, 40);
    table.FieldDefs().Add("Value", TFieldType::ftFloat);
    table.CreateDataSet();
    // Holds back notifications to attached controls during the bulk load; the EnableControls after
    // the loop must match it.
    table.DisableControls();
    for (int i = 1; i <= 100000; ++i)
        table.AppendRecord({i, QStringLiteral("row %1").arg(i), i * 0.5});
    table.EnableControls();

    TForm form;
    form.SetClientSize(400, 300);
    auto *grid = new TUxGrid(&form);
    grid->SetParent(&form);
    grid->SetAlign(TAlignLayout::Client);
    grid->SetFixedColumns(0);
    TDataSource source;
    source.SetDataSet(&table);
    TUxGridDatabaseAdapter adapter;
    adapter.SetGrid(grid);
    adapter.SetDataSource(&source);
    adapter.LoadAllDataAndDisconnect();
    ASSERT_EQ(grid->RowCount(), 100001);
    form.Show();

    (void)form.MakeScreenshot();
    // Guards the upper bound below, which a grid that painted nothing would also meet.
    EXPECT_GT(grid->LastPaintedCellCount(), 0);
    EXPECT_LE(grid->LastPaintedCellCount(), 3 * 14) << "12 rows fit, plus the header and a partial row";

    grid->SetTopRow(50000);
    EXPECT_EQ(grid->TopRow(), 50000);
    SaveGrab(form.MakeScreenshot(), "pack-grid-100k-grab.png");
    EXPECT_LE(grid->LastPaintedCellCount(), 3 * 14);
    // Record numbers start at 1 and the titles fill row 0, so row 50000 holds record 50000.
    EXPECT_EQ(grid->Cells(1, 50000), "row 50000");
    SendWheel(form, QPointF(100, 100), -120); // one notch down
    EXPECT_EQ(grid->TopRow(), 50003) << "three rows a notch";
    // Too large a row is clamped. The 300 pixels less the 25 of the header hold 11 rows, so the
    // last page runs from 99990 to 100000.
    grid->SetTopRow(200000);
    EXPECT_EQ(grid->TopRow(), 100000 - 10) << "the last page ends on the last row: 11 rows fit under the header";
}

TEST(GridGrab, HeaderBandsSelectionAndCellColours)
{
    TForm form;
    form.SetClientSize(360, 200);
    auto *grid = new TUxGrid(&form);
    grid->SetParent(&form);
    grid->SetAlign(TAlignLayout::Client);
    grid->SetFixedColumns(0);
    grid->SetColumnCount(3);
    grid->Options()->Bands()->SetEnabled(true);
    // Three columns of 68 reach only to 204 of the 360 pixels; stretching gives the rest to the
    // last one, which the sample at x = 350 relies on.
    grid->Options()->ColumnSize()->SetStretch(true);
    grid->Appearance()->BandLayout()->Fill()->SetColor(TAlphaColor(0xFFF5F5F5));
    grid->Appearance()->FixedLayout()->Fill()->SetColor(TAlphaColor(0xFFEEF2F9));
    const char *names[] = {"Name", "Qty", "Price"};
    for (int c = 0; c < 3; ++c)
        grid->SetCells(c, 0, names[c]);
    for (int r = 1; r < 10; ++r)
        for (int c = 0; c < 3; ++c)
            grid->SetCells(c, r, QStringLiteral("r%1c%2").arg(r).arg(c));
    // Sampled below at (88, 103), which is in column 1 (from 68) and row 4 (from 100).
    grid->SetCellColor(1, 4, TAlphaColor(0xFFFFD700));
    grid->SetHorzTextAlign(2, 2, TUxGraphicsTextAlign::gtaTrailing);
    // The selection changes two of the samples: the cell itself at y = 153 in row 6, and the
    // header above it at x = 60, which no longer has the plain header colour.
    grid->SelectCell(0, 6);
    form.Show();
    const QImage image = form.MakeScreenshot();
    SaveGrab(image, "pack-grid-grab.png");

    // Compares with a small tolerance instead of exactly, so slight differences in rendering do
    // not fail the test.
    auto near = [](QRgb p, std::uint32_t argb) { return ColourDistance(p, TAlphaColor(argb)) < 8; };
    EXPECT_TRUE(near(image.pixel(100, 3), 0xFFEEF2F9)) << "the header";
    EXPECT_TRUE(near(image.pixel(60, 3), 0xFFD0D0D0)) << "the header over the selected cell";
    EXPECT_TRUE(near(image.pixel(66, 25 + 3), 0xFFFFFFFF)) << "row 1";
    EXPECT_TRUE(near(image.pixel(66, 50 + 3), 0xFFF5F5F5)) << "row 2, a band";
    EXPECT_TRUE(near(image.pixel(68 + 20, 100 + 3), 0xFFFFD700)) << "a cell's own colour";
    EXPECT_TRUE(near(image.pixel(60, 150 + 3), 0xFF99C9EF)) << "the focused cell";
    EXPECT_TRUE(near(image.pixel(350, 25 + 3), 0xFFFFFFFF)) << "the last column stretches to the edge";
}

} // namespace
