// The in-memory data set: typed fields, the edit states, record numbers, Locate (with and
// without an index), bookmarks and what data sources hear.

#include "Data.MemTable.h"
#include "System.SysUtils.Format.h"

#include <gtest/gtest.h>

namespace {

// Three typed fields: a text of at most 20 characters, an integer and a float.
class MemTable : public testing::Test {
protected:
    void SetUp() override
    {
        table.FieldDefs().Add("Name", TFieldType::ftWideString, 20);
        table.FieldDefs().Add("Qty", TFieldType::ftInteger);
        table.FieldDefs().Add("Price", TFieldType::ftFloat);
        table.CreateDataSet();
        table.AppendRecord({"apple", 3, 1.5});
        table.AppendRecord({"Pear", 7, 2.25});
        table.AppendRecord({"plum", QVariant(), 0.5});
    }
    QStringList Names()
    {
        QStringList names;
        const TBookmark here = table.GetBookmark();
        for (table.First(); !table.Eof(); table.Next())
            names << table.FieldByName("name")->AsString();
        if (!here.isEmpty())
            table.GotoBookmark(here);
        return names;
    }
    TFDMemTable table;
};

TEST_F(MemTable, FieldsAreTypedAndConvert)
{
    table.First();
    EXPECT_TRUE(dynamic_cast<TWideStringField *>(table.Fields(0)));
    EXPECT_TRUE(dynamic_cast<TIntegerField *>(table.Fields(1)));
    EXPECT_TRUE(dynamic_cast<TFloatField *>(table.Fields(2)));
    EXPECT_EQ(table.Fields(1)->Value().typeId(), QMetaType::LongLong);
    EXPECT_EQ(table.Fields(1)->AsInteger(), 3);
    EXPECT_DOUBLE_EQ(table.Fields(2)->AsFloat(), 1.5);
    EXPECT_EQ(table.Fields(1)->AsString(), "3");

    table.Last();
    EXPECT_TRUE(table.FieldByName("QTY")->IsNull());
    EXPECT_EQ(table.FieldByName("Qty")->AsInteger(), 0);
    EXPECT_EQ(table.FieldByName("Qty")->AsString(), "");

    table.Edit();
    table.FieldByName("Qty")->SetAsString(" 12 ");
    table.FieldByName("Price")->SetAsString("4.75");
    EXPECT_THROW(table.FieldByName("Qty")->SetAsString("twelve"), EConvertError);
    EXPECT_THROW(table.FieldByName("Name")->SetAsString(QString(21, 'x')), EDatabaseError)
        << "a text longer than the field is refused, not cut";
    table.Post();
    EXPECT_EQ(table.FieldByName("Qty")->AsInteger(), 12);
    EXPECT_DOUBLE_EQ(table.FieldByName("Price")->AsFloat(), 4.75);
    EXPECT_EQ(table.FieldByName("Name")->AsString(), "plum");
    try {
        table.FieldByName("Colour");
        FAIL();
    } catch (const EDatabaseError &e) {
        EXPECT_EQ(e.Message, "Field 'Colour' not found");
    }
    EXPECT_EQ(table.FindField("Colour"), nullptr);
}

TEST_F(MemTable, InsertEditPostCancelDeleteAndRecordNumbers)
{
    EXPECT_EQ(table.RecordCount(), 3);
    table.First();
    EXPECT_EQ(table.RecNo(), 1);
    EXPECT_TRUE(table.Bof());
    table.Next();
    EXPECT_EQ(table.RecNo(), 2);

    table.Insert(); // before the current record
    EXPECT_EQ(table.State(), TDataSetState::dsInsert);
    table.FieldByName("Name")->SetAsString("fig");
    table.FieldByName("Qty")->SetAsInteger(1);
    table.Post();
    EXPECT_EQ(table.State(), TDataSetState::dsBrowse);
    EXPECT_EQ(table.RecNo(), 2);
    EXPECT_EQ(Names(), QStringList({"apple", "fig", "Pear", "plum"}));

    table.SetRecNo(3);
    table.Edit();
    table.FieldByName("Name")->SetAsString("pear");
    table.Cancel();
    EXPECT_EQ(table.FieldByName("Name")->AsString(), "Pear");
    table.Edit();
    table.FieldByName("Name")->SetAsString("pear");
    table.Next(); // moving posts the change
    EXPECT_EQ(table.State(), TDataSetState::dsBrowse);
    EXPECT_EQ(Names(), QStringList({"apple", "fig", "pear", "plum"}));

    table.SetRecNo(2);
    table.Delete();
    EXPECT_EQ(table.RecNo(), 2) << "the next record takes the deleted one's place";
    EXPECT_EQ(table.FieldByName("Name")->AsString(), "pear");
    table.Last();
    table.Delete();
    EXPECT_EQ(table.RecNo(), 2) << "deleting the last record moves to the new last";
    EXPECT_EQ(table.RecordCount(), 2);
    EXPECT_THROW(table.SetRecNo(3), EDatabaseError);
    EXPECT_THROW(table.SetRecNo(0), EDatabaseError);
}

TEST_F(MemTable, WrongStatesRaise)
{
    table.First();
    EXPECT_THROW(table.FieldByName("Qty")->SetAsInteger(1), EDatabaseError) << "not in edit mode";
    EXPECT_THROW(table.Post(), EDatabaseError);
    table.Close();
    EXPECT_EQ(table.RecordCount(), 0);
    EXPECT_EQ(table.RecNo(), 0);
    EXPECT_EQ(table.FieldCount(), 0);
    EXPECT_THROW(table.Next(), EDatabaseError);
    EXPECT_THROW(table.Edit(), EDatabaseError);

    TFDMemTable empty;
    empty.FieldDefs().Add("A", TFieldType::ftInteger, 0, true);
    empty.Open();
    EXPECT_TRUE(empty.Eof() && empty.Bof());
    EXPECT_THROW(empty.Delete(), EDatabaseError);
    empty.Edit(); // an empty data set appends instead
    EXPECT_EQ(empty.State(), TDataSetState::dsInsert);
    EXPECT_THROW(empty.Post(), EDatabaseError) << "a required field is null";
    empty.Cancel();
    EXPECT_EQ(empty.RecordCount(), 0);
    TFDMemTable noFields;
    EXPECT_THROW(noFields.Open(), EDatabaseError);
}

TEST_F(MemTable, LocateWithAndWithoutIndex)
{
    struct Case {
        const char *fields;
        QVariant key;
        TLocateOptions options;
        int recNo; // 0: not found
    };
    const Case cases[] = {
        {"Name", "Pear", {}, 2},
        {"Name", "pear", {}, 0},
        {"Name", "PEAR", TLocateOption::loCaseInsensitive, 2},
        {"Name", "pl", TLocateOption::loPartialKey, 3},
        {"Name", "P", TLocateOption::loPartialKey | TLocateOption::loCaseInsensitive, 2},
        {"Qty", 7, {}, 2},
        {"Qty", "7", {}, 2},
        {"Qty", "seven", {}, 0},
        {"Qty", QVariant(), {}, 3},
        {"Price", 0.5, {}, 3},
        {"Name;Qty", QVariantList({"apple", 3}), {}, 1},
        {"Name;Qty", QVariantList({"apple", 4}), {}, 0},
    };
    for (const char *indexed : {"", "Name;Qty;Price"}) {
        table.SetIndexFieldNames(indexed);
        for (const Case &c : cases) {
            table.Last();
            const bool found = table.Locate(c.fields, c.key, c.options);
            EXPECT_EQ(found, c.recNo != 0) << c.fields << " " << c.key.toString().toStdString() << " index '" << indexed << "'";
            EXPECT_EQ(table.RecNo(), c.recNo ? c.recNo : 3) << "a miss leaves the cursor";
        }
    }
}

TEST_F(MemTable, IndexFollowsEditsInsertsAndDeletes)
{
    table.SetIndexFieldNames("Name");
    table.First();
    table.Edit();
    table.FieldByName("Name")->SetAsString("quince");
    table.Post();
    EXPECT_FALSE(table.Locate("Name", "apple"));
    EXPECT_TRUE(table.Locate("Name", "quince"));
    EXPECT_EQ(table.RecNo(), 1);

    table.First();
    table.Insert();
    table.FieldByName("Name")->SetAsString("plum"); // a second plum, now first in order
    table.Post();
    ASSERT_TRUE(table.Locate("Name", "plum"));
    EXPECT_EQ(table.RecNo(), 1) << "the first match in order wins";
    table.Delete();
    ASSERT_TRUE(table.Locate("Name", "plum"));
    EXPECT_EQ(table.RecNo(), 3);
}

TEST_F(MemTable, BookmarksNameRecordsNotPositions)
{
    table.SetRecNo(2);
    const TBookmark pear = table.GetBookmark();
    table.First();
    table.Insert();
    table.FieldByName("Name")->SetAsString("fig");
    table.Post();
    table.GotoBookmark(pear);
    EXPECT_EQ(table.FieldByName("Name")->AsString(), "Pear");
    EXPECT_EQ(table.RecNo(), 3);
    table.Delete();
    EXPECT_FALSE(table.BookmarkValid(pear));
    EXPECT_THROW(table.GotoBookmark(pear), EDatabaseError);
    EXPECT_THROW(table.GotoBookmark(QByteArray("junk")), EDatabaseError);
}

TEST_F(MemTable, DataSourcesHearChangesOnceControlsAreEnabledAgain)
{
    TDataSource source;
    struct Listener {
        int changes = 0;
        void Changed(TObject *, TField *) { ++changes; }
    } listener;
    source.SetOnDataChange(TDataChangeEvent::Bind<&Listener::Changed>(&listener));
    source.SetDataSet(&table);
    listener.changes = 0;

    table.DisableControls();
    table.DisableControls();
    for (table.First(); !table.Eof(); table.Next()) {
        table.Edit();
        table.FieldByName("Qty")->SetAsInteger(9);
        table.Post();
    }
    table.EnableControls();
    EXPECT_EQ(listener.changes, 0) << "still disabled once";
    table.EnableControls();
    EXPECT_EQ(listener.changes, 1);
    table.EnableControls(); // unbalanced: no effect
    table.First();
    EXPECT_EQ(listener.changes, 2);

    {
        TFDMemTable other;
        other.FieldDefs().Add("A", TFieldType::ftInteger);
        other.Open();
        source.SetDataSet(&other);
    }
    EXPECT_EQ(source.DataSet(), nullptr) << "a freed data set leaves its sources";
}

TEST(DataFields, BlobsAndDatesAndBooleans)
{
    TFDMemTable table;
    table.FieldDefs().Add("Data", TFieldType::ftBlob);
    table.FieldDefs().Add("Note", TFieldType::ftWideMemo);
    table.FieldDefs().Add("When", TFieldType::ftDate);
    table.FieldDefs().Add("Done", TFieldType::ftBoolean);
    table.Open();
    table.Append();
    auto *blob = dynamic_cast<TBlobField *>(table.FieldByName("Data"));
    ASSERT_TRUE(blob);
    blob->SetAsBytes(QByteArray("\x00\x01\xff", 3));
    table.FieldByName("Note")->SetAsString(QString::fromUtf8("çok uzun bir not"));
    table.FieldByName("When")->SetAsDateTime(45000.75);
    table.FieldByName("Done")->SetAsString("true");
    table.Post();
    EXPECT_EQ(blob->AsBytes(), QByteArray("\x00\x01\xff", 3));
    EXPECT_EQ(blob->BlobSize(), 3);
    EXPECT_TRUE(dynamic_cast<TBlobField *>(table.FieldByName("Note")));
    EXPECT_EQ(table.FieldByName("Note")->AsString(), QString::fromUtf8("çok uzun bir not"));
    EXPECT_DOUBLE_EQ(table.FieldByName("When")->AsDateTime(), 45000.75);
    EXPECT_TRUE(table.FieldByName("Done")->AsBoolean());
    EXPECT_EQ(table.FieldByName("Done")->AsString(), "True");
}

} // namespace
