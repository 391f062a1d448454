// The field panel: controls found by name under a panel, values carried both ways by the
// field's kind, and texts that do not read left out with a report instead of a lost value.

#include "Vd.FieldPanel.h"

#include "Data.MemTable.h"
#include "FMX.DateTimeCtrls.h"
#include "FMX.Edit.h"
#include "FMX.Layouts.h"
#include "FMX.ListBox.h"
#include "FMX.NumberBox.h"
#include "FMX.StdCtrls.h"
#include "System.SysUtils.Format.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// One open data set with a single row and a panel to fill. The fields cover the kinds that are
// converted differently, and tests add just the controls they need, named after fields.
class FieldPanel : public testing::Test {
protected:
    void SetUp() override
    {
        TFieldDefs &defs = m_data.FieldDefs();
        defs.Add("Qty", TFieldType::ftInteger);
        defs.Add("Big", TFieldType::ftLargeint);
        defs.Add("Price", TFieldType::ftFloat);
        defs.Add("Name", TFieldType::ftWideString, 40);
        // The last argument makes the field required, which decides whether a blank text is stored
        // as empty or as null.
        defs.Add("Note", TFieldType::ftWideString, 40, true);
        defs.Add("Active", TFieldType::ftBoolean);
        defs.Add("Born", TFieldType::ftDateTime);
        defs.Add("Kind", TFieldType::ftWideString, 10);
        defs.Add("Flag", TFieldType::ftInteger);
        defs.Add("Locked", TFieldType::ftInteger);
        m_data.CreateDataSet();
        // Values follow the order of the definitions above; a field added in between needs its
        // value at the same place here.
        m_data.AppendRecord({7, 1, 1.25, "Ada", "n", true, EncodeDateTime(2020, 5, 6, 0, 0, 0, 0), "beta", 0, 42});
        // Set only after the row has its 42, which a test later expects to find unchanged.
        m_data.FieldByName("Locked")->SetReadOnly(true);
    }

    // A control of class T named name, placed under parent.
    template <typename T>
    T *Add(TFmxObject *parent, const char *name)
    {
        // The panel owns each control whatever its parent, so controls nested in layouts are freed
        // with the panel too. Names must be unique within one owner.
        auto *control = new T(&m_panel);
        control->SetName(QString::fromLatin1(name));
        control->SetParent(parent);
        return control;
    }

    TField &Field(const char *name) { return *m_data.FieldByName(QString::fromLatin1(name)); }

    TFDMemTable m_data;
    TLayout m_panel;
};

// Gives the message of the exception fn raises, or an empty string if it raises none. Only
// Exception is caught; anything else leaves the helper and fails the test.
QString ErrorOf(const std::function<void()> &fn)
{
    try {
        fn();
    } catch (const Exception &e) {
        return e.Message;
    }
    return {};
}

} // namespace

TEST_F(FieldPanel, RecordIntoControlsAndBack)
{
    auto *name = Add<TEdit>(&m_panel, "name");
    auto *inner = Add<TLayout>(Add<TLayout>(&m_panel, "L1"), "L2");
    auto *qty = Add<TNumberBox>(inner, "QTY"); // three levels deep
    qty->SetValueType(TNumValueType::Float);
    // Lets the box hold the -2.5 set further down instead of limiting it to its minimum.
    qty->SetMin(-100);
    auto *shadow = new TEdit(inner); // owned elsewhere, so the name may repeat
    shadow->SetName("Name");
    shadow->SetParent(inner); // met later depth-first: never used
    auto *active = Add<TCheckBox>(&m_panel, "Active");
    auto *flag = Add<TSwitch>(&m_panel, "fLaG"); // an integer field fed by a switch
    auto *born = Add<TDateEdit>(&m_panel, "Born");
    auto *kind = Add<TComboBox>(&m_panel, "Kind");
    auto *locked = Add<TEdit>(&m_panel, "Locked");
    // The row's value is "beta" and the item is "Beta": the match ignores case, so index 1 is
    // expected below.
    for (const char *item : {"alpha", "Beta", "gamma"})
        kind->AddItem(QString::fromLatin1(item));

    // Control names are matched without regard to case, and the search goes down through layouts.
    EXPECT_EQ(FindFieldControl(&m_panel, "qty"), qty);
    EXPECT_EQ(FindFieldControl(&m_panel, "NAME"), name);
    EXPECT_EQ(FindFieldControl(&m_panel, "L1"), nullptr); // a layout takes no part

    FieldsToPanel(&m_data, &m_panel);
    EXPECT_EQ(qty->GetValue(), 7);
    EXPECT_EQ(name->GetText(), "Ada");
    EXPECT_EQ(shadow->GetText(), "");
    EXPECT_TRUE(active->GetIsChecked());
    EXPECT_FALSE(flag->GetIsChecked());
    EXPECT_FALSE(born->GetIsEmpty());
    EXPECT_EQ(born->GetDate(), EncodeDate(2020, 5, 6));
    EXPECT_EQ(kind->GetItemIndex(), 1);

    // Halves round to even into an integer field.
    for (const auto &[value, stored] : {std::pair{2.5, 2}, {3.5, 4}, {-2.5, -2}, {2.6, 3}}) {
        // The test never calls Edit: PanelToFields puts the data set into edit mode itself. 2.5
        // gives 2 and 3.5 gives 4, each the nearest even number, while 2.6 is no half and gives 3.
        qty->SetValue(value);
        PanelToFields(&m_data, &m_panel);
        EXPECT_EQ(Field("Qty").AsInteger(), stored) << value;
    }
    // Writing to the fields does not post them; that is left to the caller.
    EXPECT_EQ(m_data.State(), TDataSetState::dsEdit);

    name->SetText("  spaced  ");
    flag->SetIsChecked(true);
    active->SetIsChecked(false);
    // An empty date, like a combo box without a selection, is stored as null and not as some
    // default value.
    born->SetIsEmpty(true);
    kind->SetItemIndex(-1);
    locked->SetText("1");
    PanelToFields(&m_data, &m_panel);
    EXPECT_EQ(Field("Name").AsString(), "  spaced  ");
    EXPECT_EQ(Field("Flag").AsInteger(), 1);
    EXPECT_FALSE(Field("Active").AsBoolean());
    EXPECT_TRUE(Field("Born").IsNull());
    EXPECT_TRUE(Field("Kind").IsNull());
    EXPECT_EQ(Field("Locked").AsInteger(), 42); // read-only keeps its value
    // Posts the row so that reading it again shows nulls turning back into an empty date and index
    // -1.
    m_data.Post();

    FieldsToPanel(&m_data, &m_panel);
    EXPECT_TRUE(born->GetIsEmpty());
    EXPECT_EQ(kind->GetItemIndex(), -1);
}

TEST_F(FieldPanel, TextsByFieldKind)
{
    // SetFieldFromText is called directly here, without PanelToFields to start the edit.
    m_data.Edit();
    const TFormatSettings comma = [] {
        TFormatSettings s = TFormatSettings::Invariant();
        // With the point as thousand separator, " 1.5 " could be misread as a grouped number; it
        // must still give 1.5.
        s.DecimalSeparator = QLatin1Char(',');
        s.ThousandSeparator = QLatin1Char('.');
        return s;
    }();
    // Has to live until the end of the test, as the texts are read under these settings.
    TFormatSettingsScope scope(comma);
    // 9007199254740993 is 2^53 + 1, which a double cannot hold, so it would come back changed if
    // it were read through one. "yes" counts as read but gives False, and the Z of the date text
    // causes no shift of the time.
    const struct {
        const char *field, *text, *stored; // stored "null" for a null field
    } cases[] = {
        {"Price", " 1.5 ", "1.5"},   // the invariant point when the system's separator is a comma
        {"Price", "2,25", "2.25"},
        {"Qty", "12", "12"},
        {"Qty", "2,5", "2"},
        {"Qty", "3.5", "4"},
        {"Big", "9007199254740993", "9007199254740993"},
        {"Active", " T ", "True"},
        {"Active", "yes", "False"},
        {"Name", "   ", "null"},      // blank clears a field that may be null
        {"Note", "   ", ""},          // and empties a required one
        {"Born", "2021-03-04T05:06:07Z", "2021-03-04T05:06:07"},
    };
    for (const auto &c : cases) {
        EXPECT_TRUE(SetFieldFromText(Field(c.field), QString::fromUtf8(c.text))) << c.field << " " << c.text;
        const TField &f = Field(c.field);
        // Floats are printed through QString::number, which uses a point whatever the separator in
        // force, so the stored column stays independent of the comma settings.
        const QString stored = f.IsNull() ? QStringLiteral("null")
                               : f.DataType() == TFieldType::ftFloat
                                   ? QString::number(f.AsFloat())
                               : f.DataType() == TFieldType::ftDateTime
                                   ? DateTimeToQDateTime(f.AsDateTime()).toString(Qt::ISODate)
                                   : f.AsString();
        EXPECT_EQ(stored, QString::fromUtf8(c.stored)) << c.field << " " << c.text;
    }
}

TEST_F(FieldPanel, TextsThatDoNotReadClearTheFieldAndNeverRaise)
{
    auto *qty = Add<TEdit>(&m_panel, "Qty");
    auto *born = Add<TEdit>(&m_panel, "Born");
    auto *name = Add<TEdit>(&m_panel, "Name");
    qty->SetText("many");
    born->SetText("someday");
    name->SetText("Grace");
    // One pass over three controls, two of them unreadable: nothing is raised, and the name after
    // them is still written.
    EXPECT_EQ(ErrorOf([&] { PanelToFields(&m_data, &m_panel); }), "");
    EXPECT_TRUE(Field("Qty").IsNull());
    EXPECT_TRUE(Field("Born").IsNull());
    EXPECT_EQ(Field("Name").AsString(), "Grace"); // the rest is written
    // Puts a value back first, so the null below can only come from the failed text. 99999999999
    // is a readable number but exceeds 2147483647.
    Field("Qty").SetAsInteger(7);
    EXPECT_FALSE(SetFieldFromText(Field("Qty"), "99999999999")); // beyond a 32-bit field
    EXPECT_TRUE(Field("Qty").IsNull());
}

TEST_F(FieldPanel, NeedsAnOpenDataSet)
{
    // A missing data set or panel is quietly ignored; an exception from either call would fail the
    // test.
    FieldsToPanel(nullptr, &m_panel);
    PanelToFields(&m_data, nullptr);
    // Open but without a row, which FieldsToPanel refuses with the same message as a closed set.
    // PanelToFields is tried on the closed set only and has a message of its own.
    TFDMemTable empty;
    empty.FieldDefs().Add("A", TFieldType::ftInteger);
    empty.CreateDataSet();
    EXPECT_EQ(ErrorOf([&] { FieldsToPanel(&empty, &m_panel); }), "FieldsToPanel needs an open query on a row.");
    empty.Close();
    EXPECT_EQ(ErrorOf([&] { FieldsToPanel(&empty, &m_panel); }), "FieldsToPanel needs an open query on a row.");
    EXPECT_EQ(ErrorOf([&] { PanelToFields(&empty, &m_panel); }), "PanelToFields needs an open query.");
}
