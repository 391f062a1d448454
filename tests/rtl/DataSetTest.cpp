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
        const char *found; // nullptr: not found
    };
    const Case cases[] = {
        {"Name", "Pear", {}, "Pear"},
        {"Name", "pear", {}, nullptr},
        {"Name", "PEAR", TLocateOption::loCaseInsensitive, "Pear"},
        {"Name", "pl", TLocateOption::loPartialKey, "plum"},
        {"Name", "P", TLocateOption::loPartialKey | TLocateOption::loCaseInsensitive, "Pear"},
        {"Qty", 7, {}, "Pear"},
        {"Qty", "7", {}, "Pear"},
        {"Qty", "seven", {}, nullptr},
        {"Qty", QVariant(), {}, "plum"},
        {"Price", 0.5, {}, "plum"},
        {"Name;Qty", QVariantList({"apple", 3}), {}, "apple"},
        {"Name;Qty", QVariantList({"apple", 4}), {}, nullptr},
    };
    // Without an index the read order (apple, Pear, plum); with one, the order it names (Pear,
    // apple, plum: letter case counts): the first match in that order is found.
    for (const char *indexed : {"", "Name;Qty;Price"}) {
        table.SetIndexFieldNames(indexed);
        for (const Case &c : cases) {
            table.Last();
            const QString last = table.FieldByName("Name")->AsString();
            const bool found = table.Locate(c.fields, c.key, c.options);
            EXPECT_EQ(found, c.found != nullptr) << c.fields << " " << c.key.toString().toStdString() << " index '" << indexed << "'";
            EXPECT_EQ(table.FieldByName("Name")->AsString(), found ? QString::fromLatin1(c.found) : last) << "a miss leaves the cursor";
        }
    }
}

TEST_F(MemTable, IndexFollowsEditsInsertsAndDeletes)
{
    table.SetIndexFieldNames("Name");
    table.First(); // Pear, first in the order
    table.Edit();
    table.FieldByName("Name")->SetAsString("quince");
    table.Post();
    EXPECT_EQ(table.RecNo(), 3) << "the edited record moved to its place";
    EXPECT_FALSE(table.Locate("Name", "Pear"));
    EXPECT_TRUE(table.Locate("Name", "quince"));
    EXPECT_EQ(table.RecNo(), 3);

    table.First();
    table.Insert();
    table.FieldByName("Name")->SetAsString("plum"); // a second plum, after the first in order
    table.Post();
    EXPECT_EQ(Names(), (QStringList{"apple", "plum", "plum", "quince"}));
    EXPECT_EQ(table.RecNo(), 3);
    ASSERT_TRUE(table.Locate("Name", "plum"));
    EXPECT_EQ(table.RecNo(), 2) << "the first match in order wins";
    EXPECT_EQ(table.FieldByName("Price")->AsFloat(), 0.5) << "the plum read first";
    table.Delete();
    ASSERT_TRUE(table.Locate("Name", "plum"));
    EXPECT_EQ(table.RecNo(), 2);
    EXPECT_EQ(table.FieldByName("Price")->AsFloat(), 0) << "the plum inserted";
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

namespace {

// What a filter lets through of the three records (apple 3 1.5, Pear 7 2.25, plum null 0.5).
struct TFilterCase {
    const char *Filter;
    TFilterOptions Options;
    QStringList Shown;
};

const TFilterCase kFilters[] = {
    {"Qty > 2", {}, {"apple", "Pear"}},
    {"qty >= 3 AND price < 2", {}, {"apple"}},
    {"Price <= 0.5 or Name = 'Pear'", {}, {"Pear", "plum"}},
    {"(Name = 'apple' OR Name = 'plum') and Price > 1", {}, {"apple"}},
    {"Qty <> 3", {}, {"Pear"}},                         // a null matches no comparison
    {"Name = 'p*'", {}, {"plum"}},                      // a prefix; letter case counts
    {"Name = 'p*'", TFilterOption::foCaseInsensitive, {"Pear", "plum"}},
    {"Name = 'p*'", TFilterOption::foNoPartialCompare, {}},
    {"Name <> 'p*'", {}, {"apple", "Pear"}},
    {"[Name] > \"b\"", {}, {"plum"}},                   // texts compare as texts
    {"Qty < 3.5", {}, {"apple"}},                       // an integer field against 3.5, not 4
    {"Price = '2.25'", {}, {"Pear"}},                   // a quoted number for a number field
    {"  ", {}, {"apple", "Pear", "plum"}},              // a blank filter keeps every record
};

} // namespace

TEST_F(MemTable, FiltersShowTheRecordsTheyLetThrough)
{
    for (const TFilterCase &c : kFilters) {
        SCOPED_TRACE(c.Filter);
        table.SetFiltered(false);
        table.SetFilterOptions(c.Options);
        table.SetFilter(QString::fromUtf8(c.Filter));
        table.SetFiltered(true);
        EXPECT_EQ(Names(), c.Shown);
        EXPECT_EQ(table.RecordCount(), c.Shown.size());
    }
    table.SetFiltered(false);
    EXPECT_EQ(Names(), (QStringList{"apple", "Pear", "plum"}));
}

TEST_F(MemTable, BadFiltersRaiseAndKeepTheFilterBefore)
{
    table.SetFilter("Qty > 2");
    table.SetFiltered(true);
    const struct {
        const char *Filter;
        const char *Error;
    } cases[] = {
        {"Qty >", "Filter expression: a quoted text or a number expected at position 6"},
        {"Qty 3", "Filter expression: comparison operator expected at position 5"},
        {"(Qty > 2", "Filter expression: ')' expected at position 9"},
        {"Qty > 2 and", "Filter expression: field name expected at position 12"},
        {"Qty > 2 Price < 1", "Filter expression: unexpected 'P' at position 9"},
        {"Name = 'open", "Filter expression: unterminated text at position 8"},
        {"Qty = 1; DROP TABLE x", "Filter expression: unexpected ';' at position 8"},
        {"Colour = 'red'", "Field 'Colour' not found"},
        {"Qty = 'many'", "Filter expression: 'many' is not a number for field 'Qty'"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Filter);
        try {
            table.SetFilter(QString::fromUtf8(c.Filter));
            ADD_FAILURE() << "accepted";
        } catch (const Exception &e) {
            EXPECT_EQ(e.Message, QString::fromUtf8(c.Error));
        }
        EXPECT_EQ(table.Filter(), "Qty > 2");
        EXPECT_EQ(Names(), (QStringList{"apple", "Pear"}));
    }
    // Parentheses nested past any hand-written filter are refused, not followed down.
    EXPECT_THROW(table.SetFilter(QString(100000, u'(') + "Qty > 1"), EDatabaseError);
    // A long run of comparisons is one step deep.
    QString many = "Qty = 0";
    for (int i = 1; i < 20000; ++i)
        many += QStringLiteral(" or Qty = %1").arg(i);
    table.SetFilter(many);
    EXPECT_EQ(Names(), (QStringList{"apple", "Pear"}));
    // A filter set while closed is read at once and applied on opening.
    table.Close();
    EXPECT_THROW(table.SetFilter("Qty >"), EDatabaseError);
    table.SetFilter("Price > 2");
    table.Open();
    EXPECT_EQ(Names(), QStringList());
    table.Close();
    table.SetFilter("Nope = 1");
    EXPECT_THROW(table.Open(), EDatabaseError);
    EXPECT_FALSE(table.Active());
}

// Positions, Locate, bookmarks, inserts and deletes work among the records shown; a record
// posted while filtered stays shown until the filter is applied again.
TEST_F(MemTable, EditingWhileFiltered)
{
    table.SetIndexFieldNames("Name");
    table.SetFilter("Price > 1");
    table.SetFiltered(true);
    table.Last();
    EXPECT_EQ(table.RecNo(), 2);
    EXPECT_EQ(table.FieldByName("Name")->AsString(), "apple");
    EXPECT_FALSE(table.Locate("Name", "plum"));
    EXPECT_TRUE(table.Locate("Name", "apple"));
    const TBookmark apple = table.GetBookmark();
    table.First();
    table.Insert(); // goes to its place in the order, shown with the others
    table.FieldByName("Name")->SetValue("fig");
    table.FieldByName("Price")->SetValue(0.1);
    table.Post();
    EXPECT_EQ(Names(), (QStringList{"Pear", "apple", "fig"}));
    EXPECT_EQ(table.RecNo(), 3);
    EXPECT_TRUE(table.Locate("Name", "fig"));
    table.Refresh();
    EXPECT_EQ(Names(), (QStringList{"Pear", "apple"}));
    EXPECT_EQ(table.FieldByName("Name")->AsString(), "Pear"); // the cursor's record went: first
    table.Delete();
    EXPECT_EQ(Names(), (QStringList{"apple"}));
    table.GotoBookmark(apple);
    EXPECT_EQ(table.RecNo(), 1);
    table.SetFiltered(false);
    EXPECT_EQ(Names(), (QStringList{"apple", "fig", "plum"}));
    EXPECT_EQ(table.FieldByName("Name")->AsString(), "apple"); // the cursor keeps its record
    EXPECT_TRUE(table.Locate("Name", "plum"));
    table.SetIndexFieldNames("");
    EXPECT_EQ(Names(), (QStringList{"apple", "plum", "fig"})) << "the read order, the record posted while ordered last";
}

// IndexFieldNames orders the records: fields by ";" (blanks around them ignored), ":D"
// descending, ":N" letter case ignored, names and letters in any case, nulls first; the empty
// text gives the read order back. A name that is no field raises and leaves the order as it was.
TEST_F(MemTable, IndexFieldNamesOrdersTheRecords)
{
    table.AppendRecord({"apple", 3, 0.5}); // ties apple (3) of the read order's first record
    struct Case {
        const char *names;
        QStringList order; // of Name (+ the row's Price for the two apples)
        const char *error;
    };
    const Case cases[] = {
        {"Name", {"Pear", "apple 1.5", "apple 0.5", "plum"}, nullptr},
        {"Name:N", {"apple 1.5", "apple 0.5", "Pear", "plum"}, nullptr},
        {"name:dn", {"plum", "Pear", "apple 1.5", "apple 0.5"}, nullptr},
        {"Qty", {"plum", "apple 1.5", "apple 0.5", "Pear"}, nullptr},
        {"Qty:D", {"Pear", "apple 1.5", "apple 0.5", "plum"}, nullptr},
        {" Qty ; Price:D ", {"plum", "apple 1.5", "apple 0.5", "Pear"}, nullptr},
        {"Qty;Price", {"plum", "apple 0.5", "apple 1.5", "Pear"}, nullptr},
        {"Name:X", {"plum", "apple 0.5", "apple 1.5", "Pear"}, "Field 'Name:X' not found"},
        {"Nope;Qty", {"plum", "apple 0.5", "apple 1.5", "Pear"}, "Field 'Nope' not found"},
        {"", {"apple 1.5", "Pear", "plum", "apple 0.5"}, nullptr},
        {";", {"apple 1.5", "Pear", "plum", "apple 0.5"}, nullptr},
    };
    const auto rows = [&] {
        QStringList names;
        for (table.First(); !table.Eof(); table.Next()) {
            const QString name = table.FieldByName("Name")->AsString();
            names << (name == "apple" ? name + " " + table.FieldByName("Price")->AsString() : name);
        }
        return names;
    };
    for (const Case &c : cases) {
        try {
            table.SetIndexFieldNames(c.names);
            EXPECT_EQ(c.error, nullptr) << c.names;
        } catch (const EDatabaseError &e) {
            EXPECT_EQ(e.Message, QString::fromLatin1(c.error)) << c.names;
            EXPECT_EQ(table.IndexFieldNames(), "Qty;Price") << "the order names stay";
        }
        EXPECT_EQ(rows(), c.order) << c.names;
    }
    // Set while closed, the order applies when the table opens.
    table.Close();
    table.SetIndexFieldNames("Nope");
    EXPECT_THROW(table.Open(), EDatabaseError);
    table.SetIndexFieldNames("Price:D");
    table.Open();
    table.AppendRecord({"b", 1, 1.0});
    table.AppendRecord({"a", 2, 3.0});
    table.AppendRecord({"c", 3, 2.0});
    EXPECT_EQ(rows(), (QStringList{"a", "c", "b"}));
}

// The cursor stays on its record when the order changes; a posted record moves to its place and
// the cursor with it; bookmarks and the lookup index follow.
TEST_F(MemTable, APostedRecordMovesToItsPlace)
{
    table.SetRecNo(2); // Pear
    table.SetIndexFieldNames("Price");
    EXPECT_EQ(table.FieldByName("Name")->AsString(), "Pear");
    EXPECT_EQ(table.RecNo(), 3);
    const TBookmark pear = table.GetBookmark();
    table.Append();
    table.FieldByName("Name")->SetAsString("fig");
    table.FieldByName("Price")->SetAsFloat(1.0);
    table.Post();
    EXPECT_EQ(table.RecNo(), 2);
    EXPECT_EQ(Names(), (QStringList{"plum", "fig", "apple", "Pear"}));
    table.First();
    table.Edit();
    table.FieldByName("Price")->SetAsFloat(9);
    table.Post();
    EXPECT_EQ(table.RecNo(), 4);
    EXPECT_EQ(table.FieldByName("Name")->AsString(), "plum");
    table.GotoBookmark(pear);
    EXPECT_EQ(table.RecNo(), 3);
    EXPECT_TRUE(table.Locate("Price", 9.0));
    EXPECT_EQ(table.FieldByName("Name")->AsString(), "plum");
    table.EmptyDataSet();
    EXPECT_EQ(table.RecordCount(), 0);
    table.AppendRecord({"x", 1, 2.0});
    table.AppendRecord({"y", 1, 1.0});
    EXPECT_EQ(Names(), (QStringList{"y", "x"}));
}

// Ordering 10,000 records and placing posted ones stays far from quadratic: the comparisons are
// counted (n log n to order, log n to place a posted record), not the time they take.
TEST(MemTableOrder, TenThousandRecordsOrderAndPostInFewComparisons)
{
    TFDMemTable table;
    table.FieldDefs().Add("Id", TFieldType::ftInteger);
    table.FieldDefs().Add("Amount", TFieldType::ftFloat);
    table.CreateDataSet();
    constexpr int n = 10000;
    table.DisableControls();
    for (int i = 0; i < n; ++i)
        table.AppendRecord({i, double((i * 7919) % n)});
    constexpr std::uint64_t log2n = 14; // 2^14 > 10,000
    std::uint64_t counted = table.OrderComparisons();
    table.SetIndexFieldNames("Amount:D");
    const std::uint64_t ordering = table.OrderComparisons() - counted;
    counted = table.OrderComparisons();
    constexpr int posts = 1000;
    for (int i = 0; i < posts; ++i) {
        table.SetRecNo(1 + (i * 37) % n);
        table.Edit();
        table.FieldByName("Amount")->SetAsFloat(double((i * 7907) % n) + 0.5);
        table.Post();
    }
    const std::uint64_t posting = table.OrderComparisons() - counted;
    counted = table.OrderComparisons();
    table.SetIndexFieldNames("");
    const std::uint64_t back = table.OrderComparisons() - counted;
    table.EnableControls();
    EXPECT_GT(ordering, 0u);
    EXPECT_LT(ordering, 4 * n * log2n) << "comparisons to order (n^2 would be 100,000,000)";
    EXPECT_LT(posting, posts * (4 * log2n)) << "comparisons for 1,000 posts (a scan would be 10,000 each)";
    EXPECT_LE(back, 4 * n * log2n) << "comparisons back to the read order";
    int id = 0;
    bool readOrder = true;
    for (table.First(); !table.Eof(); table.Next())
        readOrder = readOrder && table.FieldByName("Id")->AsInteger() == id++;
    EXPECT_TRUE(readOrder);
    EXPECT_EQ(id, n);
    table.SetIndexFieldNames("Amount");
    double last = -1;
    bool ordered = true;
    for (table.First(); !table.Eof(); table.Next()) {
        ordered = ordered && table.FieldByName("Amount")->AsFloat() >= last;
        last = table.FieldByName("Amount")->AsFloat();
    }
    EXPECT_TRUE(ordered);
}

// The definitions as scripts hold them: changed only while closed, a name another bears refused,
// a definition reached before Clear gone with it; the lists are the data set's, never freed apart.
TEST(DataFieldDefs, TheDefinitionListChangesOnlyWhileClosed)
{
    TFDMemTable table;
    TFieldDefsList *defs = table.FieldDefsObject();
    EXPECT_EQ(defs, table.FieldDefsObject());
    EXPECT_TRUE(TLiveObjects::IsHeld(defs));
    EXPECT_TRUE(TLiveObjects::IsHeld(table.FieldsObject()));
    defs->Add("Code", TFieldType::ftString, 4);
    defs->Add("Qty", TFieldType::ftInteger, 0, true);
    EXPECT_THROW(defs->Add("code", TFieldType::ftInteger), EDatabaseError);
    EXPECT_THROW(defs->Add("", TFieldType::ftInteger), EDatabaseError);
    EXPECT_THROW(defs->GetItem(2), EListError);
    TFieldDefObject *qty = defs->Find("QTY");
    ASSERT_NE(qty, nullptr);
    EXPECT_EQ(qty, defs->GetItem(1));
    EXPECT_TRUE(qty->Required());
    qty->SetName("Amount");
    qty->SetDataType(TFieldType::ftFloat);
    EXPECT_THROW(qty->SetName("code"), EDatabaseError);
    EXPECT_EQ(defs->IndexOf("amount"), 1);
    EXPECT_EQ(defs->IndexOf("Qty"), -1);
    table.CreateDataSet();
    EXPECT_EQ(table.FieldsObject()->Count(), 2);
    EXPECT_TRUE(dynamic_cast<TFloatField *>(table.FieldsObject()->FieldByName("Amount")));
    EXPECT_EQ(table.FieldsObject()->IndexOf(table.FieldByName("Amount")), 1);
    EXPECT_EQ(table.FieldsObject()->GetField(2), nullptr);
    EXPECT_THROW(qty->SetSize(3), EDatabaseError);
    EXPECT_THROW(defs->Clear(), EDatabaseError);
    EXPECT_EQ(defs->Count(), 2);
    table.Close();
    defs->Clear();
    try {
        (void)qty->Name();
        ADD_FAILURE() << "a cleared definition answered";
    } catch (const EDatabaseError &e) {
        EXPECT_EQ(e.Message, "The field definition 1 no longer exists");
    }
}

// A data set makes each field when it is first asked for (a set of a million columns pays for
// the fields it uses), always from the definitions it was opened with.
TEST(DataFieldDefs, FieldsAreMadeOnDemandFromTheDefinitionsTheSetOpenedWith)
{
    TFDMemTable table;
    table.FieldDefs().Add("a", TFieldType::ftInteger);
    table.FieldDefs().Add("b", TFieldType::ftString, 5, true);
    table.FieldDefs().Add("c", TFieldType::ftFloat);
    table.Open();
    table.Append();
    table.Fields(0)->SetAsInteger(1);
    try { // b was never asked for: its definition says it is required
        table.Post();
        ADD_FAILURE() << "a required field left empty was posted";
    } catch (const EDatabaseError &e) {
        EXPECT_EQ(e.Message, "Field 'b' must have a value");
    }
    table.FieldByName("B")->SetAsString("x");
    table.Post();
    // The definitions change under the open set (C++ callers can): the fields stay as opened.
    table.FieldDefs().Clear();
    table.FieldDefs().Add("z", TFieldType::ftString);
    ASSERT_EQ(table.FieldCount(), 3);
    EXPECT_EQ(table.Fields(2)->FieldName(), "c");
    EXPECT_TRUE(dynamic_cast<TFloatField *>(table.FindField("C")));
    EXPECT_EQ(table.FindField("z"), nullptr);
    EXPECT_EQ(table.FieldByName("a")->AsInteger(), 1);
}

TEST(DataFieldDefs, TheNameIndexFindsEveryNameThroughRenamesAndClears)
{
    TFieldDefs defs;
    for (int i = 0; i < 5000; ++i)
        defs.Add(QStringLiteral("Key%1").arg(i), TFieldType::ftInteger);
    for (int i = 0; i < 5000; i += 7) // renamed: the old name is free again, the new one taken
        defs.Set(i, {QStringLiteral("Renamed%1").arg(i), TFieldType::ftInteger});
    EXPECT_THROW(defs.Set(1, {QStringLiteral("renamed7"), TFieldType::ftInteger}), EDatabaseError);
    defs.Add(QStringLiteral("key0"), TFieldType::ftString);
    EXPECT_THROW(defs.Add(QStringLiteral("KEY1"), TFieldType::ftString), EDatabaseError);
    for (int i = 0; i < 5000; ++i) {
        const QString name = (i % 7 ? QStringLiteral("KEY%1") : QStringLiteral("renamed%1")).arg(i);
        ASSERT_EQ(defs.IndexOf(name), i) << name.toStdString();
    }
    EXPECT_EQ(defs.IndexOf(QStringLiteral("Key0")), 5000);
    EXPECT_EQ(defs.IndexOf(QStringLiteral("Key7")), -1);
    EXPECT_EQ(defs.IndexOf(QStringLiteral("Kéy1")), -1); // only ASCII letters fold
    for (int round = 0; round < 12000; ++round) // renames never fill the index with removed slots
        defs.Set(3, {QStringLiteral("Turn%1").arg(round), TFieldType::ftInteger});
    EXPECT_EQ(defs.IndexOf(QStringLiteral("turn11999")), 3);
    EXPECT_EQ(defs.IndexOf(QStringLiteral("Turn11998")), -1);
    defs.Clear();
    EXPECT_EQ(defs.IndexOf(QStringLiteral("Key1")), -1);
    defs.Add(QStringLiteral("Key1"), TFieldType::ftInteger);
    EXPECT_EQ(defs.IndexOf(QStringLiteral("kEY1")), 0);
}

// Definitions taken whole are found by name as added ones are; a name missing or borne twice
// (letter case ignored) raises and leaves none.
TEST(DataFieldDefs, AssignedDefinitionsAreIndexedAndChecked)
{
    TFieldDefs defs;
    defs.Add(QStringLiteral("Old"), TFieldType::ftInteger);
    std::vector<TFieldDef> taken;
    for (int i = 0; i < 3000; ++i)
        taken.push_back({QStringLiteral("Col%1").arg(i), TFieldType::ftFloat});
    defs.Assign(std::move(taken));
    EXPECT_EQ(defs.Count(), 3000);
    EXPECT_EQ(defs.IndexOf(QStringLiteral("COL2999")), 2999);
    EXPECT_EQ(defs.IndexOf(QStringLiteral("Old")), -1);
    EXPECT_THROW(defs.Add(QStringLiteral("col7"), TFieldType::ftString), EDatabaseError);
    const struct {
        std::vector<TFieldDef> defs;
    } bad[] = {
        {{{QStringLiteral("a"), TFieldType::ftString}, {QStringLiteral("A"), TFieldType::ftString}}},
        {{{QStringLiteral("a"), TFieldType::ftString}, {QString(), TFieldType::ftString}}},
    };
    for (const auto &c : bad) {
        std::vector<TFieldDef> copy = c.defs;
        EXPECT_THROW(defs.Assign(std::move(copy)), EDatabaseError);
        EXPECT_EQ(defs.Count(), 0);
        EXPECT_EQ(defs.IndexOf(QStringLiteral("a")), -1);
    }
}
