// The standard function library, run from a tiny-language script in a scripter that loads it
// like every scripter does.

#include "TinyGrammar.h"

#include "diConvert.h"
#include "diErrors.h"
#include "diVirtualMachine.h"
#include "uSystemLibrary.h"

#include "System.SysUtils.Format.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The wrapped lambda captures nothing, so the handler to run is a template argument instead. Each
// handler gets its own instantiation of Helper.
template <void (*F)(TdiVirtualMachine &)>
TGenericProc Helper()
{
    // One static exists per instantiation, so each helper carries its own non-null data pointer.
    // Its value is never read: the lambda ignores that parameter.
    static int owner;
    return TGenericProc{[](void *, TdiVirtualMachine *m) { F(*m); }, &owner};
}

// Arr(a[, b[, c]]): a variant array of its arguments, from 0.
void Arr(TdiVirtualMachine &m)
{
    const int n = m.InputArgCount();
    // The bounds are inclusive, so three arguments give 0 to 2, which is what High(Arr(1, 2, 3))
    // is checked against below.
    Variant a = Variant::Array(0, n - 1);
    for (int i = 0; i < n; ++i)
        a.ArrayItemForWrite(i) = m.GetInputArg(i);
    m.ReturnOutputArg(a);
}
// Num('2.5'): a double, read the same on every machine. Sgl: a single.
void Num(TdiVirtualMachine &m) { m.ReturnOutputArg(TextToFloat(m.GetInputArgAsString(0))); }
// Passing through float makes the result a Single, so Format is also tried with an argument that
// is not a double.
void Sgl(TdiVirtualMachine &m) { m.ReturnOutputArg(Variant::Single(float(TextToFloat(m.GetInputArgAsString(0))))); }
// Gives scripts a way to write a Null value, needed for VarIsNull and for the argument Format must
// refuse.
void Nul(TdiVirtualMachine &m) { m.ReturnOutputArg(Variant::Null()); }
// Kind(x): the value's kind and text, to pin the kinds the routines return.
void Kind(TdiVirtualMachine &m) { m.ReturnOutputArg(VariantDebugText(m.GetInputArg(0))); }

// Fixture that builds a new host for each test and adds the helper functions to its scripter.
// Tests go through Printed or Value for results and through Failure for errors. Printed and Value
// let an error of the script escape, so it fails the test.
class SystemLibraryTest : public ::testing::Test {
protected:
    SystemLibraryTest()
    {
        // The closing 2 is the number of trailing arguments that may be left out, so Arr takes one
        // to three.
        host.Scripter->DefineMethod(QStringLiteral("Arr"), 3, tkVariant, nullptr, Helper<Arr>(), false, 2);
        host.Scripter->DefineMethod(QStringLiteral("Num"), 1, tkFloat, nullptr, Helper<Num>());
        host.Scripter->DefineMethod(QStringLiteral("Sgl"), 1, tkFloat, nullptr, Helper<Sgl>());
        host.Scripter->DefineMethod(QStringLiteral("Nul"), 0, tkVariant, nullptr, Helper<Nul>());
        host.Scripter->DefineMethod(QStringLiteral("Kind"), 1, tkString, nullptr, Helper<Kind>());
    }

    // What Print received, one entry per call.
    QStringList Printed(const QString &source)
    {
        // The host keeps what earlier runs printed, so the list is emptied first and the result
        // belongs to this source alone.
        host.Printed.clear();
        host.Run(source);
        return host.Printed;
    }
    // Only the marker in "Print(%1)" is replaced. Text that comes in with the expression is not
    // scanned again, so a format such as '%1:s' reaches the script whole.
    QString Value(const QString &expression) { return Printed(QStringLiteral("Print(%1)").arg(expression)).join(u'|'); }

    // The script's own message of the error that running source raises.
    QString Failure(const QString &source)
    {
        // Only runtime errors of the script are turned into text. Any other exception passes
        // through to the test.
        try {
            host.Run(source);
        } catch (const EdiDirovaerRuntime &e) {
            // Without a script try statement the text names the unit and the instruction.
            QString text = e.OriginalMessage;
            text.remove(QStringLiteral("File library Main: "));
            // The position text that follows the message is cut off, so expectations need not know
            // instruction numbers.
            const qsizetype at = text.indexOf(QStringLiteral(" when evaluating instruction"));
            return at >= 0 ? text.left(at) : text;
        }
        // A run without an error gives this marker, which is what tests compare with when any
        // error at all will do.
        return QStringLiteral("(no error)");
    }

    // Declared before host, so the invariant settings are in force while the host is built and
    // until it is destroyed. Expected texts with decimal points, thousands commas or
    // month/day/year dates depend on it.
    TFormatSettingsScope pinned{TFormatSettings::Invariant()};
    TTinyHost host;
};

// One row of a table: script text and the text it must give. Value tables compare all of Expected,
// failure tables only the start of the message.
struct Case {
    const char *Expression;
    const char *Expected;
};

TEST_F(SystemLibraryTest, TextNumberAndValueRoutines)
{
    // Positions in text count from 1, and 0 means not found. Round takes halves to the even
    // neighbour, so 2.5 gives 2 and 3.5 gives 4, while Trunc and Int cut towards zero. Length of a
    // number counts the characters of its text, so 12345 gives 5. Abs answers a Double even for an
    // integer.
    const Case cases[] = {
        {"Copy('abcdef', 3)", "cdef"},
        {"Copy('abc', 2, 10)", "bc"},
        {"Pos('x', 'abc')", "0"},
        {"Pos('', 'abc')", "0"},
        {"Pos('c', 'abcc')", "3"},
        {"UpperCase('abc') + LowerCase('DEF')", "ABCdef"},
        {"CompareText('abc', 'ABC')", "0"},
        {"Trim('  a b ')", "a b"},
        {"IsValidIdent('_a1')", "True"},
        {"IsValidIdent('a.b')", "False"},
        {"IntToHex(255, 4)", "00FF"},
        {"StrToIntDef('x', 7)", "7"},
        {"Round(Num('2.5'))", "2"},
        {"Round(Num('3.5'))", "4"},
        {"Round(Num('-2.5'))", "-2"},
        {"Trunc(Num('-2.7'))", "-2"},
        {"Kind(Abs(0 - 3))", "Double:3"},
        {"Int(Num('-2.7'))", "-2"},
        {"Chr(65)", "A"},
        {"Ord('')", "0"},
        {"Ord('A')", "65"},
        {"Length(12345)", "5"},
        {"Length(Arr(1, 2, 3))", "3"},
        {"High(Arr(1, 2, 3))", "2"},
        {"VarIsNull(Nul())", "True"},
        {"Odd(3)", "True"},
        {"FloatToStr(Num('0.1'))", "0.1"},
        {"FormatFloat('#,##0.00', Num('1234.5'))", "1,234.50"},
        {"Kind(CreateOleObject('x'))", "Null"},
    };
    // All rows share one assertion, so the expression is added to the message to tell which row
    // failed.
    for (const Case &c : cases)
        EXPECT_EQ(Value(QString::fromUtf8(c.Expression)), QString::fromUtf8(c.Expected)) << c.Expression;
}

TEST_F(SystemLibraryTest, FormatTakesAVariantVector)
{
    // In '%1:s' the number before the colon picks the argument, counted from 0. The star in '%*d'
    // takes the width from the array, so 5 and 42 give three blanks and then 42. A minus sign pads
    // on the right.
    const Case cases[] = {
        {"Format('%d-%s', Arr(1, 'a'))", "1-a"},
        {"Format('%1:s %0:s %0:s', Arr('a', 'b'))", "b a a"},
        {"Format('[%*d]', Arr(5, 42))", "[   42]"},
        {"Format('[%-4s]', Arr('ab'))", "[ab  ]"},
        {"Format('%.2f', Arr(Sgl('1.5')))", "1.50"},
        {"Format('%e', Arr(Num('1234.5')))", "1.23450000000000E+003"},
        {"Format('%x', Arr(255))", "FF"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Value(QString::fromUtf8(c.Expression)), QString::fromUtf8(c.Expected)) << c.Expression;

    // One row for each way to fail: the second argument is no array, an element is Null, an
    // element does not fit its specifier, and the array has too few elements.
    const Case failures[] = {
        {"Print(Format('%d', 5))", "Format function expects second argument as a variant vector"},
        {"Print(Format('%s', Arr(Nul())))", "Illegal argument to Format function"},
        {"Print(Format('%d', Arr('x')))", "Format '%d' invalid or incompatible with argument"},
        {"Print(Format('%d %d', Arr(1)))", "No argument for format '%d %d'"},
    };
    // The streamed part is evaluated only when the check fails, so the second run of the script
    // happens just for the message.
    for (const Case &c : failures)
        EXPECT_TRUE(Failure(QString::fromUtf8(c.Expression)).startsWith(QString::fromUtf8(c.Expected)))
            << c.Expression << " gave " << Failure(QString::fromUtf8(c.Expression)).toStdString();
}

TEST_F(SystemLibraryTest, DatesCountDaysFrom1899)
{
    // The @ passes a variable by reference, so DecodeDate can fill all three. Kind shows that the
    // year comes back as a Word.
    EXPECT_EQ(Printed(QStringLiteral("var y; var m; var d; DecodeDate(EncodeDate(2024, 2, 29), @y, @m, @d); "
                                     "Print(Kind(y)); Print(m); Print(d)")),
              (QStringList{QStringLiteral("Word:2024"), QStringLiteral("2"), QStringLiteral("29")}));
    // Day zero of the date count is 30 December 1899, and the value keeps its Date kind.
    EXPECT_EQ(Value(QStringLiteral("Kind(EncodeDate(1899, 12, 30))")), QStringLiteral("Date:1899-12-30"));
    // 31 January plus one month would be 31 February, so the day is cut to the last one of that
    // month, the 29th in 2024. Going back from 31 March ends on the same day.
    EXPECT_EQ(Value(QStringLiteral("FormatDateTime('yyyy-mm-dd', IncMonth(EncodeDate(2024, 1, 31), 1))")),
              QStringLiteral("2024-02-29"));
    EXPECT_EQ(Value(QStringLiteral("FormatDateTime('yyyy-mm-dd', IncMonth(EncodeDate(2024, 3, 31), 0 - 1))")),
              QStringLiteral("2024-02-29"));
    // "mm" right after an hour means minutes.
    EXPECT_EQ(Value(QStringLiteral("FormatDateTime('hh:mm', EncodeTime(13, 45, 0, 0))")), QStringLiteral("13:45"));
    EXPECT_EQ(Value(QStringLiteral("DayOfWeek(EncodeDate(2024, 2, 25))")), QStringLiteral("1")); // a Sunday
    // A century year is a leap year only when 400 divides it, so 1900 is not one.
    EXPECT_EQ(Value(QStringLiteral("IsLeapYear(1900)")), QStringLiteral("False"));
    EXPECT_EQ(Value(QStringLiteral("FormatDateTime('yyyy-mm-dd', StrToDate('02/29/2024'))")), QStringLiteral("2024-02-29"));
    EXPECT_FALSE(Failure(QStringLiteral("Print(EncodeDate(2023, 2, 29))")).isEmpty());
    // Neither order of day and month makes this a date, as there is no month 31.
    EXPECT_NE(Failure(QStringLiteral("Print(StrToDate('31/31/2024'))")), QStringLiteral("(no error)"));
}

TEST_F(SystemLibraryTest, VarArgumentsAreWrittenBack)
{
    // Inc turns the text '5' into the integer 6. Delete removes three characters from position 2,
    // so 'abcdef' becomes 'aef', and Insert puts 'bc' before position 2 of 'ad'.
    EXPECT_EQ(Printed(QStringLiteral("x := '5'; Inc(@x); Print(Kind(x)); s := 'abcdef'; Delete(@s, 2, 3); Print(s); "
                                     "t := 'ad'; Insert('bc', @t, 2); Print(t)")),
              (QStringList{QStringLiteral("Integer:6"), QStringLiteral("aef"), QStringLiteral("abcd")}));
    // The machine without a user interface cancels every query: Value comes back unchanged.
    EXPECT_EQ(Printed(QStringLiteral("v := 'x'; Print(InputQuery('c', 'p', @v)); Print(v)")),
              (QStringList{QStringLiteral("False"), QStringLiteral("x")}));
}

TEST_F(SystemLibraryTest, RandomStaysInItsRange)
{
    // Each of the 200 rounds prints an integer and then a fraction, so even entries come from
    // Random(10) and odd ones from Random().
    const QStringList values = Printed(QStringLiteral(
        "i := 0; while i < 200 do begin Print(Random(10)); Print(Random()); i := i + 1 end"));
    // This must stop the test on a mismatch, because the loop below reads entries in pairs and
    // would run past the end of an odd list.
    ASSERT_EQ(values.size(), 400);
    for (int i = 0; i < values.size(); i += 2) {
        const int r = values[i].toInt();
        EXPECT_TRUE(r >= 0 && r < 10) << r;
        const double f = TextToFloat(values[i + 1]);
        EXPECT_TRUE(f >= 0 && f < 1) << f;
    }
}

TEST_F(SystemLibraryTest, TextFilesWriteLinesAndReadThemBack)
{
    QTemporaryDir dir;
    const QString name = dir.filePath(QStringLiteral("lines.txt"));
    // Write leaves the line open and the WriteLn of an empty text ends it, so 'three' is read back
    // as one line. EOF is true only after that third read, and Append then adds behind the
    // existing lines.
    EXPECT_EQ(Printed(QStringLiteral("var f; AssignFile(@f, '%1'); Rewrite(f); WriteLn(f, 'one'); WriteLn(f, 2); "
                                     "Write(f, 'three'); WriteLn(f, ''); CloseFile(f); "
                                     "Reset(f); Print(ReadLn(f)); Print(ReadLn(f)); Print(ReadLn(f)); Print(EOF(f)); "
                                     "CloseFile(f); Append(f); WriteLn(f, 'four'); CloseFile(f)")
                          .arg(name)),
              (QStringList{QStringLiteral("one"), QStringLiteral("2"), QStringLiteral("three"), QStringLiteral("True")}));
    // Opened without text mode, so the bytes are compared as they are on disk, line ends included.
    QFile file(name);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("one\n2\nthree\nfour\n"));

    // Error 103 stands for a file that is not open: closed twice, never opened, or no file at all
    // as with 0. A missing file gives 2 and a missing directory 3.
    const Case failures[] = {
        {"var f; AssignFile(@f, '%1'); Rewrite(f); CloseFile(f); CloseFile(f)", "I/O error 103"},
        {"var f; AssignFile(@f, '%1/missing.txt'); Reset(f)", "I/O error 2"},
        {"var f; AssignFile(@f, '%1/no/such/dir.txt'); Rewrite(f)", "I/O error 3"},
        {"var f; AssignFile(@f, '%1'); Print(ReadLn(f))", "I/O error 103"},
        {"ReadLn(0)", "I/O error 103"},
    };
    for (const Case &c : failures) {
        // Rows with '%1/' build a path below the directory, while the others use the file written
        // above. The ReadLn(0) row has no marker and stays as it is.
        const QString target = QString::fromUtf8(c.Expression).contains(QStringLiteral("%1/")) ? dir.path() : name;
        EXPECT_TRUE(Failure(QString::fromUtf8(c.Expression).arg(target)).startsWith(QString::fromUtf8(c.Expected)))
            << c.Expression;
    }
}

TEST_F(SystemLibraryTest, FreeingAFileThatIsNotOpenStillReleasesIt)
{
    QTemporaryDir dir;
    // The count includes what the host itself keeps alive, so only the difference after the run
    // matters. Free raises an error here, yet the file object must be gone.
    const std::size_t before = TLiveObjects::Count();
    EXPECT_TRUE(Failure(QStringLiteral("var f; AssignFile(@f, '%1'); f.Free").arg(dir.filePath(QStringLiteral("x.txt"))))
                    .startsWith(QStringLiteral("I/O error 103")));
    EXPECT_EQ(TLiveObjects::Count(), before);
}

TEST_F(SystemLibraryTest, FreeRefusesWhatTheScriptDoesNotOwn)
{
    // This widget lives on the stack, so a Free that really deleted it would corrupt the test.
    TTestWidget fixed;
    host.Scripter->AddObject(QStringLiteral("Fixed"), &fixed);
    EXPECT_TRUE(Failure(QStringLiteral("Fixed.Free")).contains(QStringLiteral("not owned by the script")));
    EXPECT_TRUE(TLiveObjects::Contains(&fixed));

    QObject parent;
    auto *child = new TTestWidget;
    // The parent deletes the child when it goes out of scope. A delete from the script would take
    // the object away from its owner.
    child->setParent(&parent);
    // The getter receives the child as its data pointer and hands it to the script as an object.
    // The empty second procedure leaves the property without a setter.
    host.Scripter->DefineProp(QStringLiteral("Child"), tkClass,
                              TGenericProc{[](void *data, TdiVirtualMachine *m) {
                                               m->ReturnOutputArg(ObjectToVariant(static_cast<TTestWidget *>(data)));
                                           },
                                           child},
                              TGenericProc{}, &TTestWidget::staticMetaObject);
    EXPECT_TRUE(Failure(QStringLiteral("Child.Free")).contains(QStringLiteral("not owned by the script")));
    EXPECT_TRUE(TLiveObjects::Contains(child));

    // A number that names no live object frees nothing.
    EXPECT_NE(Failure(QStringLiteral("x := 12345; x.Free")), QStringLiteral("(no error)"));
}

TEST_F(SystemLibraryTest, LastExceptionPropertiesAndRaise)
{
    EXPECT_EQ(Failure(QStringLiteral("Raise('stop here')")), QStringLiteral("stop here"));
    // The machine still holds the message and class name after the run has ended with the error.
    EXPECT_EQ(host.Scripter->CurrentMachine()->LastExceptionMessage(), QStringLiteral("stop here"));
    EXPECT_EQ(host.Scripter->CurrentMachine()->LastExceptionClassName(), QStringLiteral("EdiRuntimeError"));
}

TEST_F(SystemLibraryTest, RegisteredInTableOrderWithHints)
{
    TdiClass *c = host.Scripter->ClassByName(u"TdiSystemLibrary");
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->Methods().Items(0)->Name(), QStringLiteral("UpperCase"));
    TdiMethod *decode = c->MethodByName(u"DecodeDate");
    ASSERT_NE(decode, nullptr);
    // Arguments count from 0: the date goes in by value, and the year, month and day after it are
    // by reference.
    EXPECT_FALSE(decode->IsByRefArg(0));
    EXPECT_TRUE(decode->IsByRefArg(1) && decode->IsByRefArg(2) && decode->IsByRefArg(3));
    EXPECT_EQ(decode->ArgDefs().Items(1).Name, QStringLiteral("Year"));
    // One argument of Copy may be left out, which is why Copy('abcdef', 3) works without a count.
    EXPECT_EQ(c->MethodByName(u"Copy")->DefArgCount, 1);
    // The table's rows of every shape: the last row, one without hints, one named apart from its
    // handler, one with a result class.
    const struct {
        const char16_t *Name;
        int ArgCount;
        const char *FirstArg; // nullptr: no hints
        TdiTypeKind Result;
    } rows[] = {
        {u"FileSize", 1, "F", tkInteger}, {u"Date", 0, nullptr, tkFloat}, {u"EOF", 1, "F", tkVariant},
        {u"AssignFile", 2, "F", tkClass}, {u"Format", 2, "Format", tkString},
    };
    for (const auto &row : rows) {
        TdiMethod *m = c->MethodByName(QStringView(row.Name));
        ASSERT_NE(m, nullptr) << QString::fromUtf16(row.Name).toStdString();
        EXPECT_EQ(m->ArgCount(), row.ArgCount);
        EXPECT_EQ(m->ResultDataType, row.Result);
        // A row without hints has no argument name to compare, and Date has no arguments at all.
        if (row.FirstArg) {
            EXPECT_EQ(m->ArgDefs().Items(0).Name, QLatin1String(row.FirstArg));
        }
    }
    EXPECT_EQ(c->MethodByName(u"AssignFile")->FResultClass(), &TFileClass::staticMetaObject);
    EXPECT_EQ(c->MethodByName(u"Trim")->ArgDefs().Items(0).DataTypeName, QStringLiteral("string"));
    EXPECT_NE(c->PropertyByName(u"LastExceptionLine"), nullptr);
    EXPECT_FALSE(c->PropertyByName(u"LastExceptionLine")->Writeable());
    TdiClass *object = host.Scripter->ClassByName(u"TObject");
    ASSERT_NE(object, nullptr);
    EXPECT_NE(object->ClassMethodByName(u"Create"), nullptr);
    // Scripts call Free on their own objects, so the name must also be found from the host's
    // widget class.
    EXPECT_NE(host.WidgetClass->MethodByName(u"Free"), nullptr);
}

} // namespace
