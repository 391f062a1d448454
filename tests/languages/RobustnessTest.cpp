// Scripts are outside input: whatever they ask of the engine ends in the script's own error, and
// the engine and the process stay usable. Memory exhaustion, sizes no value can have, values
// outside what a routine can convert, and files a script forgets to close.

#include "DialectHost.h"

#include "Languages.Basic.h"
#include "Languages.MRV.h"
#include "Languages.MRVPascal.h"
#include "diConvert.h"
#include "uSystemLibrary.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <dirent.h>
#include <new>

namespace {

// Lowers the longest text a value may hold for one test, so that doubling a text reaches it
// in a few milliseconds.
class TextLimitScope {
public:
    explicit TextLimitScope(std::int64_t units) : m_saved(MaxTextLength()) { SetMaxTextLength(units); }
    ~TextLimitScope() { SetMaxTextLength(m_saved); }

private:
    std::int64_t m_saved;
};

// The descriptors the process has open.
int OpenDescriptors()
{
    return int(QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::Files | QDir::System).size());
}

using PascalHost = TDialectHost<TdiMRVPascalScript>;

TEST(OutOfMemory, DoublingATextEndsWithTheScriptsOwnCatchableError)
{
    TextLimitScope limit(1 << 20);
    // Each dialect's loop: the in-place append of "s = s + s" and the plain addition.
    struct Case {
        const char *name;
        QStringList (*run)(const QString &);
        const char *source;
    } const cases[] = {
        {"mrv", [](const QString &s) { return TDialectHost<TdiMRVScript>().Run(s); },
         "var s;\n{\n  s = 'ab';\n  try\n    while (true) s = s + s;\n  except\n"
         "    ShowMessage(LastExceptionMessage);\n  }\n  ShowMessage(Length(s));\n}"},
        {"pas", [](const QString &s) { return PascalHost().Run(s); },
         "var s, t;\nbegin\n  s := 'ab';\n  try\n    while true do begin t := s + s; s := t; end;\n"
         "  except\n    ShowMessage(LastExceptionMessage);\n  end;\n  ShowMessage(Length(s));\nend."},
        {"bas", [](const QString &s) { return TDialectHost<TdiBasicScript>().Run(s); },
         "Dim s\ns = \"ab\"\nTry\n  Do While True\n    s = s & s\n  Loop\nExcept\n"
         "  ShowMessage(LastExceptionMessage)\nEnd Try\nShowMessage(Length(s))"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The text that was refused is kept whole: 2 << 19 units.
        EXPECT_EQ(c.run(QString::fromUtf8(c.source)), QStringList({"Out of memory", "1048576"}));
    }
}

TEST(OutOfMemory, AFailedHostAllocationIsTheScriptsError)
{
    PascalHost host;
    host.Scripter->DefineMethod(QStringLiteral("Exhaust"), 0, tkVariant, nullptr,
                                TGenericProc{[](void *, TdiVirtualMachine *) { throw std::bad_alloc(); }, &host});
    EXPECT_EQ(host.Run("begin\n  try\n    Exhaust;\n  except\n    ShowMessage(LastExceptionMessage);\n  end;\n"
                       "  ShowMessage('still running');\nend."),
              QStringList({"Out of memory", "still running"}));
    // Without a try statement the host gets the engine's runtime error, not std::bad_alloc.
    EXPECT_TRUE(host.RunErrorOf("begin\n  Exhaust;\nend.").contains(QStringLiteral("Out of memory")));
    EXPECT_EQ(host.Run("begin ShowMessage('usable'); end."), QStringList({"usable"}));
}

TEST(OutOfMemory, AbsurdSizesAreRefusedBeforeAllocating)
{
    PascalHost host;
    EXPECT_EQ(host.Run("begin\n  try\n    ShowMessage(IntToHex(1, 2147483647));\n  except\n"
                       "    ShowMessage(LastExceptionMessage);\n  end;\n  ShowMessage(IntToHex(255, 4));\nend."),
              QStringList({"Out of memory", "00FF"}));
}

// What a routine cannot convert it refuses, as the conversions refuse a value too large for its
// type; nothing wraps round or reads past a table.
TEST(LibraryLimits, OutOfRangeArgumentsAreRefused)
{
    PascalHost host;
    struct Case {
        const char *call;
        const char *error; // the start of the message
    } const cases[] = {
        {"DecodeDate(1e300, y, m, d)", "Invalid date and time value"},
        {"DecodeDate(-1e300, y, m, d)", "Invalid date and time value"},
        {"DecodeTime(1e300, y, m, d, d)", "Invalid date and time value"},
        {"ShowMessage(DayOfWeek(1e300))", "Invalid date and time value"},
        {"ShowMessage(DateToStr(3000000))", "Invalid date and time value"},
        {"ShowMessage(FormatDateTime('yyyy', -1e20))", "Invalid date and time value"},
        {"ShowMessage(IncMonth(0, 2147483647))", "Invalid argument to date encode"},
        {"ShowMessage(IncMonth(0, -2147483647))", "Invalid argument to date encode"},
        {"ShowMessage(IncMonth(EncodeDate(9999, 12, 1), 1))", "Invalid argument to date encode"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.call);
        const QStringList shown = host.Run(QStringLiteral("var y, m, d;\nbegin\n  try\n    %1;\n  except\n"
                                                          "    ShowMessage('error: ' + LastExceptionMessage);\n  end;\nend.")
                                               .arg(QLatin1String(c.call)));
        ASSERT_EQ(shown.size(), 1);
        EXPECT_TRUE(shown[0].startsWith(QStringLiteral("error: ") + QLatin1String(c.error))) << shown[0].toStdString();
    }
    // The edges of the calendar and of UTF-16 still work.
    EXPECT_EQ(host.Run("var y, m, d;\nbegin\n  DecodeDate(EncodeDate(9999, 12, 31), y, m, d);\n  ShowMessage(y);\n"
                       "  DecodeDate(EncodeDate(1, 1, 1), y, m, d);\n  ShowMessage(y);\n"
                       "  ShowMessage(Ord(Chr(65535)));\n  ShowMessage(Chr(65));\nend."),
              QStringList({"9999", "1", "65535", "A"}));
}

TEST(LibraryLimits, RandomWithoutARangeGivesZero)
{
    PascalHost host;
    // 200 draws: a range read as unsigned would give negative numbers nearly every time.
    EXPECT_EQ(host.Run("var i, bad;\nbegin\n  bad := 0;\n  for i := 1 to 200 do\n"
                       "    if (Random(-1) <> 0) or (Random(0) <> 0) or (Random(-2147483647) <> 0) then bad := bad + 1;\n"
                       "  ShowMessage(bad);\nend."),
              QStringList({"0"}));
}

TEST(ScriptFiles, WhatARunLeavesOpenIsReleasedWithItsUnit)
{
    QTemporaryDir dir;
    const QString source = QStringLiteral("var f;\nbegin\n  AssignFile(f, '%1');\n  Rewrite(f);\n  WriteLn(f, 'x');\nend.")
                               .arg(dir.filePath(QStringLiteral("left-open.txt")));
    const int before = OpenDescriptors();
    {
        PascalHost host;
        for (int i = 0; i < 20; ++i)
            host.Run(source); // every compile clears the unit and with it the previous run's file
        EXPECT_LE(OpenDescriptors(), before + 1);
    }
    EXPECT_EQ(OpenDescriptors(), before); // the scripter is gone, and its last file too
    // What was written before the file was released is there.
    QFile written(dir.filePath(QStringLiteral("left-open.txt")));
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), "x\n");
}

// A run that failed leaves the machine on the failing instruction; clearing the unit (as a new
// load or compile does) must forget it, since the code it points into is freed.
TEST(MachineState, ClearingTheUnitForgetsTheInstructionsOfAFailedRun)
{
    PascalHost host;
    EXPECT_FALSE(host.RunErrorOf("var a;\nbegin\n  a := 1 div 0;\nend.").isEmpty());
    TdiVirtualMachine *machine = host.Unit().VirtualMachine();
    ASSERT_NE(machine->CurrentInstruction(), nullptr);
    host.Unit().Clear();
    EXPECT_EQ(machine->CurrentInstruction(), nullptr);
    EXPECT_EQ(machine->NextInstruction(), nullptr);
    EXPECT_EQ(machine->PrepareInstruction(), nullptr);
}

} // namespace
