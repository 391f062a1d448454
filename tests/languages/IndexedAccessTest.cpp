// Indexed reads and writes as compiled code runs them: one index into a one-dimensional array or
// a text takes a short path, everything else the general one. Each case runs on global
// variables and on a routine's locals, so both instruction forms are covered.

#include "DialectHost.h"
#include "Languages.MRV.h"

#include <gtest/gtest.h>

namespace {

using MirovanHost = TDialectHost<TdiMRVScript>;

// body runs once in the main block on globals and once in a routine on locals; the texts it
// shows must be the same both times.
QStringList RunBoth(const QString &body)
{
    const QString vars = QStringLiteral("var a, b, t, u, i;\n");
    MirovanHost globals;
    const QStringList onGlobals = globals.Run(vars + QStringLiteral("{\n") + body + QStringLiteral("\n}\n"));
    MirovanHost locals;
    const QStringList onLocals = locals.Run(QStringLiteral("void Body\n") + vars + QStringLiteral("{\n") + body +
                                            QStringLiteral("\n}\n{\n  Body;\n}\n"));
    EXPECT_EQ(onGlobals, onLocals) << body.toStdString();
    return onGlobals;
}

struct Case {
    const char *Body;
    const char *Shown; // the texts shown, joined by "|"
};

TEST(IndexedAccess, ReadsAndWrites)
{
    const Case cases[] = {
        // One dimension, bounds not starting at 0; an element never written is empty.
        {"a = VarArrayCreate([2, 4], 12); a[2] = 'x'; a[4] = 7; ShowMessage(a[2]); ShowMessage(a[4] + 1);"
         " ShowMessage(a[3] + '.');",
         "x|8|."},
        // Index kinds: Integer and Int64 take the short path, the others are converted.
        {"a = VarArrayCreate([0, 3], 12); a[0] = 'i'; a[1] = 'b'; a[2] = 'd'; a[3] = 's';"
         " i = 2; ShowMessage(a[i - 1] + a[2.6] + a[True] + a['2']);",
         "bsbd"},
        // Copy on write: a copy taken before a write keeps its old element, also through a loop.
        {"a = VarArrayCreate([0, 2], 12); a[0] = 1; b = a; a[0] = 9; ShowMessage(b[0]); ShowMessage(a[0]);"
         " for i = 0 to 2 a[i] = i * 10; ShowMessage(b[2]); ShowMessage(a[2]);",
         "1|9||20"},
        // An array stored into one of its own elements holds the old array, not itself.
        {"a = VarArrayCreate([0, 1], 12); a[0] = 1; a[1] = a; a[0] = 2; ShowMessage(a[1][0]); ShowMessage(a[0]);",
         "1|2"},
        // Nested arrays: a write through two indexes leaves the copy taken before alone.
        {"a = VarArrayCreate([0, 1], 12); a[1] = VarArrayCreate([0, 1], 12); a[1][0] = 5; b = a; a[1][0] = 6;"
         " ShowMessage(a[1][0]); ShowMessage(b[1][0]);",
         "6|5"},
        // Two dimensions (the last varies fastest).
        {"a = VarArrayCreate([0, 1, 1, 3], 12); a[1, 3] = 'z'; a[0, 1] = 'y'; ShowMessage(a[1, 3] + a[0, 1]);"
         " ShowMessage(VarArrayHighBound(a, 2));",
         "zy|3"},
        // Text: 1-based; below 1 reads the first character, beyond the end ''. A write replaces
        // one character, inserts a longer value, appends beyond the end and prepends below 1; copies
        // keep their text.
        {"t = 'abc'; u = t; t[2] = 'Z'; ShowMessage(t); ShowMessage(u); ShowMessage(t[0] + t[3] + t[9] + '.');"
         " t[1] = 'xy'; ShowMessage(t); t[9] = 'q'; ShowMessage(t); t[0] = 'w'; ShowMessage(t);",
         "aZc|abc|ac.|xyZc|xyZcq|wxyZcq"},
        // A text element of an array, then indexed as text.
        {"a = VarArrayCreate([0, 0], 12); a[0] = 'hey'; t = a[0]; ShowMessage(t[2]);", "e"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(RunBoth(QString::fromLatin1(c.Body)).join(QLatin1Char('|')), QString::fromLatin1(c.Shown)) << c.Body;
}

TEST(IndexedAccess, LargeArrayCopiedOnWrite)
{
    // Above 4 MB an array's memory is asked for differently.
    MirovanHost host;
    const QStringList shown = host.Run(QStringLiteral(
        "var a, b;\n{\n  a = VarArrayCreate([0, 139999], 12);\n  a[139999] = 5;\n  b = a;\n  a[0] = 1;\n  a[139999] = 6;\n"
        "  ShowMessage(b[0] + '.');\n  ShowMessage(b[139999]);\n  ShowMessage(a[139999] + a[0]);\n}\n"));
    EXPECT_EQ(shown, QStringList({".", "5", "7"}));
}

TEST(IndexedAccess, VarParameters)
{
    // x is a reference to the caller's variable: reads and writes go through it.
    MirovanHost host;
    const QStringList shown = host.Run(QStringLiteral(
        "var a, t;\n"
        "void Touch(var x; var y)\n{\n  x[1] = x[0] + 1;\n  y[1] = 'Q';\n}\n"
        "{\n  a = VarArrayCreate([0, 1], 12);\n  a[0] = 4;\n  t = 'abc';\n  Touch(a, t);\n"
        "  ShowMessage(a[1]);\n  ShowMessage(t);\n}\n"));
    EXPECT_EQ(shown, QStringList({"5", "Qbc"}));
}

TEST(IndexedAccess, Errors)
{
    const Case cases[] = {
        {"a = VarArrayCreate([1, 3], 12); ShowMessage(a[4]);", "Variant or safe array index out of bounds"},
        {"a = VarArrayCreate([1, 3], 12); ShowMessage(a[0]);", "Variant or safe array index out of bounds"},
        {"a = VarArrayCreate([1, 3], 12); a[4] = 1;", "Variant or safe array index out of bounds"},
        {"a = VarArrayCreate([1, 3], 12); a[-2147483648] = 1;", "Variant or safe array index out of bounds"},
        {"a = VarArrayCreate([0, 1, 0, 1], 12); ShowMessage(a[1]);", "Variant or safe array index out of bounds"},
        {"a = VarArrayCreate([0, 1, 0, 1], 12); a[1] = 1;", "Variant or safe array index out of bounds"},
        {"a = VarArrayCreate([0, 3], 12); ShowMessage(a[4294967296]);",
         "Overflow while converting variant of type (Int64) into type (Integer)"},
        {"a = VarArrayCreate([0, 3], 12); a[4294967296] = 1;",
         "Overflow while converting variant of type (Int64) into type (Integer)"},
        {"a = 5; ShowMessage(a[0]);", "Variable is not an array"},
        {"a = 5; a[0] = 1;", "Variable is not an array"},
        {"t = 'abc'; ShowMessage(t[1, 1]);", "String variable has only one dimension"},
    };
    for (const Case &c : cases) {
        MirovanHost host;
        const QString error = host.RunErrorOf(QStringLiteral("var a, t;\n{\n") + QString::fromLatin1(c.Body) + QStringLiteral("\n}\n"));
        EXPECT_TRUE(error.contains(QString::fromLatin1(c.Shown))) << c.Body << " gave " << error.toStdString();
    }
}

} // namespace
