// The grid's columns from a data set: titles are the fields' display labels, hidden fields get
// no column (in a snapshot and while following edits), and a grid wider than its view shows
// where the view is along it.

#include "Data.MemTable.h"
#include "PackTestSupport.h"
#include "Ux.Grid.DatabaseAdapter.h"
#include "Ux.Grid.h"

#include <gtest/gtest.h>

namespace {

struct Records {
    Records()
    {
        table.FieldDefs().Add("GUID", TFieldType::ftWideString, 40);
        table.FieldDefs().Add("Item_Name", TFieldType::ftWideString, 30);
        table.FieldDefs().Add("Quantity", TFieldType::ftInteger);
        table.CreateDataSet();
        table.AppendRecord({"6f2b-0001", "Koli bandı", 40});
        table.AppendRecord({"6f2b-0002", "Streç film", 12});
        source.SetDataSet(&table);
        grid.SetFixedColumns(0);
        adapter.SetGrid(&grid);
        adapter.SetDataSource(&source);
    }
    QStringList Row(int r) const
    {
        QStringList out;
        for (int c = 0; c < grid.ColumnCount(); ++c)
            out << grid.Cells(c, r);
        return out;
    }
    TFDMemTable table;
    TDataSource source;
    TUxGrid grid;
    TUxGridDatabaseAdapter adapter;
};

TEST(GridColumns, TitlesAreDisplayLabelsAndHiddenFieldsGetNoColumn)
{
    Records r;
    r.table.FieldByName("GUID")->SetVisible(false);
    r.table.FieldByName("Item_Name")->SetDisplayLabel("Ürün");
    r.adapter.SetActive(true);
    EXPECT_EQ(r.Row(0), QStringList({"Ürün", "Quantity"}));
    EXPECT_EQ(r.Row(2), QStringList({"Streç film", "12"}));

    // An edit while following rewrites the row in the same columns.
    r.table.SetRecNo(1);
    r.table.Edit();
    r.table.FieldByName("Quantity")->SetAsInteger(41);
    EXPECT_EQ(r.Row(1), QStringList({"Koli bandı", "41"}));
    r.table.Post();

    r.table.FieldByName("GUID")->SetVisible(true);
    r.adapter.SetActive(false);
    r.adapter.LoadAllDataAndDisconnect();
    EXPECT_EQ(r.Row(0), QStringList({"GUID", "Ürün", "Quantity"})) << "shown again in its place";
    EXPECT_EQ(r.Row(1), QStringList({"6f2b-0001", "Koli bandı", "41"}));
}

TEST(GridColumns, AWideGridShowsWhereTheViewIsAlongIt)
{
    TForm form;
    form.SetClientSize(300, 200);
    auto *grid = new TUxGrid(&form);
    grid->SetParent(&form);
    grid->SetBounds(0, 0, 300, 200);
    grid->SetRowCount(3);
    form.Show();
    const auto bottomInk = [&form] {
        const QImage image = form.MakeScreenshot();
        int dark = 0;
        for (int x = 0; x < 300; ++x)
            dark += qGray(image.pixel(x, 198)) < 200;
        return dark;
    };
    grid->SetColumnCount(4); // 4 x 68 fit
    EXPECT_EQ(bottomInk(), 0);
    grid->SetColumnCount(12);
    const int wide = bottomInk();
    EXPECT_GT(wide, 16) << "a thumb along the bottom edge";
    EXPECT_LT(wide, 300 - 68);
}

} // namespace
