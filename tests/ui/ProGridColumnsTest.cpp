// The pro grid as the records demo's Pascal unit sets it up: column titles from the fields'
// display labels and a field hidden from the grid, written by the script before ConnectDataSet.

#include "UiScriptHost.h"

#include "FMX.Forms.h"

#include <QPointer>

namespace {

TEST(ProGridColumns, TheScriptsLabelsTitleTheColumnsAndAHiddenFieldIsLeftOut)
{
    TUiScriptHost host;
    host.Run(QString::fromUtf8(
        "var F: TForm; G: TVDProGrid; Q;\n"
        "begin\n"
        "  F := TvdForm.Create(nil); ShowMessage(F);\n"
        "  G := F.AddNewProGrid(F, 'G1');\n"
        "  Q := VandrelDataSetFromJSON('[{\"GUID\":\"6f2b-0001\",\"Item_Name\":\"Koli bandı\",\"Quantity\":40}]');\n"
        "  Q.FieldByName('GUID').Visible := False;\n"
        "  Q.FieldByName('Item_Name').DisplayLabel := 'Ürün';\n"
        "  Q.FieldByName('Quantity').DisplayLabel := 'Adet';\n"
        "  G.ConnectDataSet(Q);\n"
        "  ShowMessage(G.Cells[0, 0] + ', ' + G.Cells[1, 0]);\n"
        "  ShowMessage(G.Cells[0, 1] + ', ' + G.Cells[1, 1]);\n"
        "  Q.Free;\n"
        "end."));
    if (QPointer<TForm> form = host.Shown<TForm>(0))
        TObject::Free(form);
    EXPECT_EQ(host.shown.mid(1), QStringList({QString::fromUtf8("Ürün, Adet"), QString::fromUtf8("Koli bandı, 40")}));
}

} // namespace
