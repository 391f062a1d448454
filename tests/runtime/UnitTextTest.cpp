// Unit text preparation: line breaks, the list-call rewrite, moving design events into the
// event block, the form class name and the directive rewrites.

#include "Vd.EngineScriptRuntime.UnitText.h"

#include <gtest/gtest.h>

// The call is shortened and padded with blanks after the bracket, so its argument keeps its
// column: "L.Items.Add(" has 12 characters, and "L.AddItem(" has 10 plus two blanks. Line breaks
// inside the call move behind the bracket too, which keeps the later lines in place.
TEST(UnitText, NormalizeUnifiesLineBreaksAndRewritesListAddInCodeOnly)
{
    const struct {
        // The language decides what is code. An apostrophe opens a string in Pascal and Mirovan
        // but a comment in Basic, where strings take double quotes and REM also starts a comment.
        // Braces in Mirovan enclose code, so calls inside them are rewritten.
        TVdScriptLanguage language;
        const char *source;
        const char *normalized;
    } cases[] = {
        {slMRVPascal, "a\r\nb\rc\n", "a\nb\nc\n"},
        {slMRVPascal, "L.Items.Add('x');", "L.AddItem(  'x');"},
        {slMRVPascal, "L.items . ADD ( 'x');", "L.AddItem(      'x');"},
        {slMRVPascal, "L.Items .\r\n Add('x');", "L.AddItem(\n     'x');"},
        {slMRVPascal, "L\n  .Items\n  .\n  Add('x'); y", "L\n  .AddItem(\n   \n      'x'); y"},
        {slMRVPascal, "s := 'L.Items.Add(';", "s := 'L.Items.Add(';"},
        {slMRVPascal, "// L.Items.Add(x)\nL.Items.Add(y)", "// L.Items.Add(x)\nL.AddItem(  y)"},
        {slMRVPascal, "(* L.Items.Add(x) *) /* L.Items.Add(x) */ L.Items.Add(z)",
         "(* L.Items.Add(x) *) /* L.Items.Add(x) */ L.AddItem(  z)"},
        {slMRVPascal, "s := 'it''s L.Items.Add('; L.Items.Add(1)", "s := 'it''s L.Items.Add('; L.AddItem(  1)"},
        {slMirovan, "{ s = 'a.Items.Add(b)'; L.Items.Add(1); }", "{ s = 'a.Items.Add(b)'; L.AddItem(  1); }"},
        {slBasic, "s = \"L.Items.Add(\" ' L.Items.Add(x)\nL.Items.Add(1)",
         "s = \"L.Items.Add(\" ' L.Items.Add(x)\nL.AddItem(  1)"},
        {slBasic, "REM L.Items.Add(x)\nx = 1 : L.Items.Add(2)", "REM L.Items.Add(x)\nx = 1 : L.AddItem(  2)"},
        {slBasic, "s = 'x' L.Items.Add(1)", "s = 'x' L.Items.Add(1)"}, // the apostrophe opens a comment
        {slMRVPascal, "s := 'unterminated L.Items.Add(", "s := 'unterminated L.Items.Add("},
        // An empty argument list is the call without one: a list view's item, not AddItem.
        {slMRVPascal, "I := LV.Items.Add(); LV.Items.Add( ).Text := 'a'; LV.Items.Add(\n)",
         "I := LV.Items.Add(); LV.Items.Add( ).Text := 'a'; LV.Items.Add(\n)"},
        {slMirovan, "LV.Items.Add(/* none */); L.Items.Add(x); L.Items.Add('');",
         "LV.Items.Add(/* none */); L.AddItem(  x); L.AddItem(  '');"},
        {slBasic, "LV.Items.Add()\nL.Items.Add(\"\")\nLV.Items.Add( ' none\n)",
         "LV.Items.Add()\nL.AddItem(  \"\")\nLV.Items.Add( ' none\n)"},
        {slMRVPascal, "LV.Items.Add(", "LV.AddItem(  "}, // unterminated: as before
    };
    for (const auto &c : cases) {
        const QString normalized = NormalizeUnitText(QString::fromLatin1(c.source), c.language);
        // The exact text is compared first; the checks below state the layout rule separately, so
        // a wrong expected string that shifts lines is caught as well.
        EXPECT_EQ(normalized, QString::fromLatin1(c.normalized)) << c.source;
        // Every line and column stays where it was written: compile positions point into the
        // text as written.
        const QStringList written = UnifyLineBreaks(QString::fromLatin1(c.source)).split(QLatin1Char('\n'));
        // The written text has its line breaks unified but its calls untouched, which makes it the
        // measure for the layout of the result.
        const QStringList lines = normalized.split(QLatin1Char('\n'));
        // The sizes are asserted before the last lines are compared, because those lines
        // correspond only when the counts agree.
        ASSERT_EQ(lines.size(), written.size()) << c.source;
        // The last line ends after any rewritten call, so equal length there means that the
        // padding made up for the shorter name.
        EXPECT_EQ(lines.last().size(), written.last().size()) << c.source;
    }
}

TEST(UnitText, DesignEventsMoveIntoTheEventBlock)
{
    // The form is called Form1 and the unit Unit1, so the outermost object has to be recognised by
    // its place: its events are filed under Self although the names differ.
    const QString design = QStringLiteral("object Form1: TForm1\n"
                                          "  Caption = 'Main'\n"
                                          "  OnShow = FormShow\n"
                                          "  object Button1: TButton\n"
                                          "    Text = 'Go'\n"
                                          "    OnClick = Button1Click\n"
                                          "  end\n"
                                          "end\n");
    // The event lines are taken out and gathered, in their order, in a block directly under the
    // form's first line. OnClick leaves HitTest = True in its place, so the button can receive the
    // click; OnShow leaves nothing.
    EXPECT_EQ(ConvertDesignEvents(design, QStringLiteral("Unit1")),
              "object Form1: TForm1\n"
              "  SaveEvents.Strings = (\n"
              "    'Self.OnShow=FormShow'\n"
              "    'Button1.OnClick=Button1Click'\n"
              "  )\n"
              "  Caption = 'Main'\n"
              "  object Button1: TButton\n"
              "    Text = 'Go'\n"
              "    HitTest = True\n"
              "  end\n"
              "end\n");
}

TEST(UnitText, DesignEventsOfTheFormAndOfEmptyHandlers)
{
    // The form named like its unit owns its events as Self and gets no HitTest line; an empty
    // handler makes no entry but a tappable control still becomes hit-testable.
    const QString design = QStringLiteral("object Orders: TOrders\n"
                                          "  OnClick = FormClick\n"
                                          "  object Image1: TImage\n"
                                          "      OnTap =\n"
                                          "  end\n"
                                          "end");
    // HitTest takes over the deeper indentation of the event line it replaces. The design came
    // without a final line break, and the result gains one.
    EXPECT_EQ(ConvertDesignEvents(design, QStringLiteral("Orders")),
              "object Orders: TOrders\n"
              "  SaveEvents.Strings = (\n"
              "    'Self.OnClick=FormClick'\n"
              "  )\n"
              "  object Image1: TImage\n"
              "      HitTest = True\n"
              "  end\n"
              "end\n");
}

TEST(UnitText, DesignEventsKeepTheirOwnerAcrossCollectionsAndInheritedBlocks)
{
    // Items of a collection close with "end" and the last with "end>": the events after them
    // still belong to the object that holds the collection.
    const QString design = QStringLiteral("object Form1: TForm1\n"
                                          "  object Grid1: TStringGrid\n"
                                          "    Columns = <\n"
                                          "      item\n"
                                          "        Width = 10\n"
                                          "      end\n"
                                          "      item\n"
                                          "        Width = 20\n"
                                          "      end>\n"
                                          "    OnClick = GridClick\n"
                                          "  end\n"
                                          "  inherited Panel1: TPanel\n"
                                          "    OnTap = PanelTap\n"
                                          "  end\n"
                                          "  OnShow = FormShow\n"
                                          "end\n");
    // Three owners are checked in one pass: the grid after its collection, a panel opened by
    // "inherited", and the form once both are closed. An item's end mistaken for the grid's end
    // would file GridClick under the form.
    const QString converted = ConvertDesignEvents(design, QStringLiteral("Unit1"));
    EXPECT_TRUE(converted.contains(QStringLiteral("'Grid1.OnClick=GridClick'"))) << qPrintable(converted);
    EXPECT_TRUE(converted.contains(QStringLiteral("'Panel1.OnTap=PanelTap'"))) << qPrintable(converted);
    EXPECT_TRUE(converted.contains(QStringLiteral("'Self.OnShow=FormShow'"))) << qPrintable(converted);
}

TEST(UnitText, DesignEventEntriesDoubleTheirQuotes)
{
    // The handler holds an apostrophe, which would end the quoted entry early if it were copied
    // unchanged.
    const QString converted = ConvertDesignEvents(
        QStringLiteral("object Form1: TForm1\n  object B: TButton\n    OnClick = Say'Hi\n  end\nend\n"), QStringLiteral("U"));
    // The apostrophe is doubled inside the entry, and the entry's own quotes stay single.
    EXPECT_TRUE(converted.contains(QStringLiteral("    'B.OnClick=Say''Hi'\n"))) << qPrintable(converted);
}

TEST(UnitText, AnOldEventBlockIsDroppedAndABlankDesignKept)
{
    // The old block goes together with its entries, whether the closing bracket follows an entry
    // or stands on its own line. Self.OnShow=Old is not carried over, and as no event lines
    // remain, no empty block is written.
    EXPECT_EQ(ConvertDesignEvents(QStringLiteral("object Form1: TForm1\n"
                                                 "  SaveEvents.Strings = (\n"
                                                 "    'Self.OnShow=Old')\n"
                                                 "  )\n"
                                                 "  Caption = 'x'\n"
                                                 "end"),
                                  QStringLiteral("U")),
              "object Form1: TForm1\n  Caption = 'x'\nend\n");
    // A design of nothing but white space is returned exactly as given, without the final line
    // break that other designs gain.
    EXPECT_EQ(ConvertDesignEvents(QStringLiteral(" \n\t "), QStringLiteral("U")), " \n\t ");
}

TEST(UnitText, ObjectNamesAreNotCutByTheKeyword)
{
    // "ObjectList1" keeps its name, and a property that merely begins with "Object" opens no
    // block, so the events after it keep their owner.
    const QString converted = ConvertDesignEvents(QStringLiteral("object Form1: TForm1\n"
                                                                 "  object ObjectList1: TListBox\n"
                                                                 "    ObjectName = 'x'\n"
                                                                 "    OnClick = ListClick\n"
                                                                 "  end\n"
                                                                 "end\n"),
                                                  QStringLiteral("U"));
    // Both mistakes would show here: cutting the keyword off the name would leave "List1", and
    // opening a block at ObjectName would give the click another owner.
    EXPECT_TRUE(converted.contains(QStringLiteral("'ObjectList1.OnClick=ListClick'"))) << qPrintable(converted);
}

TEST(UnitText, FormClassNameComesFromTheFirstObjectLine)
{
    // The nested button comes later and does not count: the form's class is the one on the first
    // object line.
    EXPECT_EQ(FormClassNameOf(QStringLiteral("object Form1: TForm1\n  object B: TButton\n  end\nend\n"), QStringLiteral("U")),
              "TForm1");
    // Without an object line the class is made from the unit's name with a T in front, so Orders
    // gives TOrders.
    EXPECT_EQ(FormClassNameOf(QStringLiteral("  Caption = 'x'\n"), QStringLiteral("Orders")), "TOrders");
}

TEST(UnitText, DirectivesBecomeCommentedDirectives)
{
    // With a design, the form directive takes the class given by the caller, keeps its file name
    // and loses its closing brace; if there is none, one naming the unit is put on a new first
    // line. Without a design, $FORM stays as it is and $CLASS is commented out, with inner braces
    // removed: T{Customer} becomes TCustomer. Directives that are already commented do not gain a
    // second pair of slashes.
    const struct {
        bool hasDesign;
        const char *source;
        const char *rewritten;
    } cases[] = {
        {true, "{$FORM TMyForm, MyForm.dfm}\nbegin end.", "//{$FORM TForm1, MyForm.dfm\nbegin end."},
        {true, "// {$FORM TMyForm , MyForm.dfm }\n", "//{$FORM TForm1, MyForm.dfm\n"},
        {true, "{$form TMyForm, MyForm.dfm}\n", "//{$FORM TForm1, MyForm.dfm\n"}, // not added a second time
        {true, "begin end.", "//{$FORM TForm1, Unit1\nbegin end."},
        {false, "{$FORM TMyForm, MyForm.dfm}\n", "{$FORM TMyForm, MyForm.dfm}\n"},
        {false, "{$CLASS T{Customer}}\n", "//{$CLASS TCustomer}\n"},
        {false, "{$CLASS TOrder}\n", "//{$CLASS TOrder}\n"},
        {false, "// {$CLASS TOrder}\n", "//{$CLASS TOrder}\n"},
        {false, "//{$CLASS TOrder}\n", "//{$CLASS TOrder}\n"},
        {false, "{$class TOrder }\n", "//{$CLASS TOrder}\n"},
        // A directive over several lines keeps its line breaks: the lines after it stay put.
        {false, "{$CLASS\n  TOrder}\nvar x;", "//{$CLASS TOrder}\n\nvar x;"},
        {true, "{$FORM TMyForm,\n  MyForm.dfm}\nbegin end.", "//{$FORM TForm1, MyForm.dfm\n\nbegin end."},
    };
    for (const auto &c : cases)
        EXPECT_EQ(RewriteUnitDirectives(QString::fromLatin1(c.source), c.hasDesign, QStringLiteral("TForm1"),
                                        QStringLiteral("Unit1")),
                  QString::fromLatin1(c.rewritten))
            << c.source;
}

TEST(UnitText, ClassUnitTest)
{
    // The rewritten, commented form must still be recognised, since the directive rewrite produces
    // exactly that.
    EXPECT_TRUE(IsClassUnitText(QStringLiteral("//{$CLASS TOrder}")));
    // The test looks for the word in any case and anywhere in the text, even inside a string, so a
    // unit that merely mentions $class counts as a class unit.
    EXPECT_TRUE(IsClassUnitText(QStringLiteral("s := '$class';")));
    EXPECT_FALSE(IsClassUnitText(QStringLiteral("//{$FORM TForm1, Unit1")));
}
