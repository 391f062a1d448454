// Reading textual form designs into forms: values, nesting, references, events and errors.

#include "FMX.Objects.h"
#include "FMX.ScriptForm.Design.h"
#include "FMX.StdCtrls.h"
#include "FMX.Forms.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Feeds textual designs to the reader and the parser and compares the forms, parsed values and
// exceptions that come out with exact expectations. Most tests start from an empty form made by
// NewForm, let TFormDesignReader::Read fill it and then look components up by name; the last one
// stops at ParseFormDesign and inspects the parsed tree without a form. Handlers are set on a
// reader before Read, because they are called while it runs. Forms are held by a smart pointer
// that releases them through TObject::Free, which also covers a test left early by a failed
// assertion.
struct FormDeleter {
    void operator()(TForm *form) const { TObject::Free(form); }
};
using FormPtr = std::unique_ptr<TForm, FormDeleter>;

// The form is made without an owner, so the returned pointer alone is responsible for freeing it.
FormPtr NewForm()
{
    return FormPtr(new TForm(nullptr));
}

// Covers several spellings of values: a doubled quote, a hexadecimal integer ($10 is 16), an
// exponent (-2.5e1 is -25), a string joined across lines with +, character codes mixed with quoted
// text (#65'B'#67 is ABC), and sets with uneven spacing or no elements. ActiveControl names
// Button1 before that button's block is reached.
const char *const kDesign = R"(object Form1: TForm1
  Caption = 'It''s a form'
  ClientWidth = 320
  Tag = $10
  ActiveControl = Button1
  object Panel: TRectangle
    Align = Top
    Height = 50.5
    object Button1: TButton
      Position.X = 10
      Position.Y = -2.5e1
      Text = 'Line one'#13#10 +
        'Line two'
      TextSettings.Font.Style = [ fsBold ,fsItalic ]
      ModalResult = 1
    end
  end
  object Label1: TLabel
    Text = #65'B'#67
    Visible = False
    TextSettings.Font.Style = []
  end
end
)";

TEST(FormDesign, ReadsPropertiesNestedComponentsAndReferences)
{
    FormPtr form = NewForm();
    bool stateRead = false;
    TFormDesignReader reader;
    reader.OnReadState = [&] { stateRead = true; };
    reader.Read(form.get(), QString::fromLatin1(kDesign));

    EXPECT_TRUE(stateRead);
    EXPECT_EQ(form->GetName(), "Form1");
    EXPECT_EQ(form->GetCaption(), "It's a form");
    EXPECT_EQ(form->GetTag(), 16);

    auto *panel = qobject_cast<TRectangle *>(form->FindComponent("Panel"));
    // The lower-case spelling must still find Button1, since component names are matched without
    // regard to case.
    auto *button = qobject_cast<TButton *>(form->FindComponent("button1"));
    auto *label = qobject_cast<TLabel *>(form->FindComponent("Label1"));
    // A cast yields null both for a missing component and for one of another class, so this stops
    // the test before the pointers are used.
    ASSERT_TRUE(panel && button && label);
    EXPECT_EQ(panel->GetAlign(), TAlignLayout::Top);
    EXPECT_FLOAT_EQ(panel->GetHeight(), 50.5f);
    // Nesting decides the parent, while the owner is the form being read, even for a component two
    // levels down. That is why FindComponent on the form reaches the nested button.
    EXPECT_EQ(button->Parent(), panel);
    EXPECT_EQ(button->Owner(), form.get());
    EXPECT_FLOAT_EQ(button->Position()->GetX(), 10);
    EXPECT_FLOAT_EQ(button->Position()->GetY(), -25);
    EXPECT_EQ(button->GetText(), "Line one\r\nLine two");
    EXPECT_EQ(button->TextSettings()->Font()->GetStyle(),
              TFontStyles(Fmx::TFontStyle::fsBold | Fmx::TFontStyle::fsItalic));
    EXPECT_EQ(button->GetModalResult(), 1);
    EXPECT_EQ(label->GetText(), "ABC");
    EXPECT_FALSE(label->GetVisible());
    EXPECT_EQ(label->TextSettings()->Font()->GetStyle(), TFontStyles());
    // A reference to a component written before it exists is resolved at the end.
    EXPECT_EQ(form->GetFocused(), button);
}

TEST(FormDesign, InheritedBlocksFillExistingComponents)
{
    FormPtr form = NewForm();
    // The button has to exist and carry its name before Read, because an inherited block finds its
    // component by name.
    auto *button = new TButton(form.get());
    button->SetName("Button1");
    button->SetParent(form.get());
    TFormDesignReader reader;
    reader.Read(form.get(), "object F: TForm\n inherited Button1: TButton\n  Text = 'Ok'\n end\nend");
    EXPECT_EQ(button->GetText(), "Ok");
    // Still one component: the block filled the existing button and did not add a second.
    EXPECT_EQ(form->ComponentCount(), 1);

    // With no component called Nope to fill, an inherited block is an error and does not fall back
    // to creating one.
    FormPtr other = NewForm();
    EXPECT_THROW(reader.Read(other.get(), "object F: TForm\n inherited Nope: TButton\n end\nend"),
                 EReadError);
}

// Event properties name script routines: the lookup is reported, and an error handler may let
// reading go on (the script side binds the routine later).
TEST(FormDesign, EventReferencesAreReportedToTheHandlers)
{
    // Text follows the failing OnClick line, so its value later shows whether reading went on past
    // the error.
    const QString text = "object F: TForm\n object Button1: TButton\n  OnClick = Button1Click\n"
                         "  Text = 'after'\n end\nend";
    FormPtr form = NewForm();
    QStringList searched, errors;
    TFormDesignReader reader;
    reader.OnFindMethod = [&](const QString &name) { searched << name; };
    reader.OnError = [&](const QString &message) {
        errors << message;
        // Returning true tells the reader that the error is dealt with and reading may continue.
        return true;
    };
    reader.Read(form.get(), text);
    EXPECT_EQ(searched, QStringList{"Button1Click"});
    EXPECT_EQ(errors, QStringList{"Error reading Button1.OnClick: Method Button1Click not found"});
    auto *button = qobject_cast<TButton *>(form->FindComponent("Button1"));
    ASSERT_TRUE(button);
    EXPECT_EQ(button->GetText(), "after");

    // Without an error handler the same message arrives as an exception out of Read.
    FormPtr strict = NewForm();
    TFormDesignReader plain;
    try {
        plain.Read(strict.get(), text);
        FAIL() << "no error";
    } catch (const EReadError &e) {
        EXPECT_EQ(e.Message, "Error reading Button1.OnClick: Method Button1Click not found");
    }
}

TEST(FormDesign, BadDesignsRaiseClearErrors)
{
    // The expected class is kept as text because it is compared with what ClassName() returns for
    // the caught exception.
    struct Case {
        const char *text;
        const char *error; // the exception class
        const char *message;
    };
    const Case cases[] = {
        {"object F: TForm\n object B: TNoSuchClass\n end\nend", "EClassNotFound",
         "Class TNoSuchClass not found"},
        // Only registered classes can be made, whatever the meta-object system knows.
        {"object F: TForm\n object B: TApplication\n end\nend", "EClassNotFound",
         "Class TApplication not found"},
        {"object F: TForm\n object L: TLabel\n  TextSettings.Font.Style = [fsBold, fsNope]\n end\nend",
         "EReadError", "Error reading L.TextSettings.Font.Style: Invalid set element fsNope"},
        {"object F: TForm\n  Colour = 1\nend", "EReadError",
         "Error reading F.Colour: Property Colour does not exist"},
        {"object F: TForm\n  Caption = 12\nend", "EReadError",
         "Error reading F.Caption: Invalid property value"},
        {"object F: TForm\n object L: TLabel\n  Align = Sideways\n end\nend", "EReadError",
         "Error reading L.Align: Invalid property value"},
        {"object F: TForm\n  ActiveControl = Missing\nend", "EReadError",
         "Error reading F.ActiveControl: Component Missing not found"},
        {"object F: TForm\n  Caption = 'open\nend", "EParserError", "Line 2: Unterminated string"},
        {"object F: TForm\n  Caption = 'a' +\nend", "EParserError", "Line 3: String expected"},
        {"object F: TForm\n  Caption 'a'\nend", "EParserError", "Line 2: '=' expected"},
        {"object F: TForm\n  Caption = 'a'\n", "EParserError", "Line 3: 'end' expected"},
        {"object F: TForm\nend\nextra", "EParserError", "Line 3: Unexpected text after the last end"},
        {"object F: TForm\n  Data = { 0A1 }\nend", "EParserError", "Line 2: Invalid binary value"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        // A fresh form and reader for each case keep components from a half-read design out of the
        // next one.
        FormPtr form = NewForm();
        TFormDesignReader reader;
        try {
            reader.Read(form.get(), QString::fromLatin1(c.text));
            // Records the failure without leaving the function, so the remaining cases still run.
            ADD_FAILURE() << "no error";
        } catch (const Exception &e) {
            EXPECT_STREQ(e.ClassName(), c.error);
            EXPECT_EQ(e.Message, QString::fromLatin1(c.message));
        }
    }
}

TEST(FormDesign, ParsesListsCollectionsAndBinaryBlocks)
{
    using K = TDesignValue::TKind;
    const TDesignObject design = ParseFormDesign(
        "inherited Form1: TForm1\n"
        "  Lines.Strings = (\n    'one'\n    'two''s')\n"
        "  Columns = <\n    item\n      Width = 40\n    end\n    item\n    end>\n"
        "  Data = {\n    0aFF\n    10}\n"
        "  Ratio = 0.25\n"
        "end");
    EXPECT_TRUE(design.Inherited);
    EXPECT_EQ(design.ClassName, "TForm1");
    // Must hold before the indexing below; properties are expected in the order they were written.
    ASSERT_EQ(design.Properties.size(), 4u);
    const TDesignValue &lines = design.Properties[0].Value;
    EXPECT_EQ(design.Properties[0].Name, "Lines.Strings");
    ASSERT_EQ(lines.Kind, K::List);
    ASSERT_EQ(lines.Items.size(), 2u);
    EXPECT_EQ(lines.Items[1].Text, "two's");
    const TDesignValue &columns = design.Properties[1].Value;
    ASSERT_EQ(columns.Kind, K::Collection);
    ASSERT_EQ(columns.Collection.size(), 2u);
    EXPECT_EQ(columns.Collection[0].Properties[0].Value.Integer, 40);
    // An item without properties still counts as an element of the collection.
    EXPECT_TRUE(columns.Collection[1].Properties.empty());
    // The hex digits may be of either case and spread over lines: 0aFF and 10 join into three
    // bytes. The explicit length makes the comparison cover exactly those.
    EXPECT_EQ(design.Properties[2].Value.Bytes, QByteArray("\x0a\xff\x10", 3));
    EXPECT_EQ(design.Properties[2].Line, 11);
    EXPECT_DOUBLE_EQ(design.Properties[3].Value.Float, 0.25);
}

} // namespace
