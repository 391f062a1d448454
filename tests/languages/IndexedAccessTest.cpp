// Indexed reads and writes as compiled code runs them: one index into a one-dimensional array or
// a text takes a short path, everything else the general one. Each case runs on global
// variables and on a routine's locals, so both instruction forms are covered.

#include "DialectHost.h"
#include "Languages.MRV.h"

#include <gtest/gtest.h>

namespace {

using MirovanHost = TDialectHost<TdiMRVScript>;

// KindOf(x): the kind code of x's value (3 Integer, 5 Double, 20 Int64, 0 empty ...).
void DefineKindOf(MirovanHost &host)
{
    static int owner;
    host.Scripter->DefineMethod(QStringLiteral("KindOf"), 1, tkInteger, nullptr,
                                TGenericProc{[](void *, TdiVirtualMachine *m) {
                                                 m->ReturnOutputArg(int(m->GetInputArg(0).Deref().VType()));
                                             },
                                             &owner});
}

// body runs once in the main block on globals and once in a routine on locals; the texts it
// shows must be the same both times.
QStringList RunBoth(const QString &body)
{
    const QString vars = QStringLiteral("var a, b, t, u, i, s;\n");
    MirovanHost globals;
    DefineKindOf(globals);
    const QStringList onGlobals = globals.Run(vars + QStringLiteral("{\n") + body + QStringLiteral("\n}\n"));
    MirovanHost locals;
    DefineKindOf(locals);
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

// Elements of one number kind are kept packed until a value of another kind comes; every read
// gives back what was stored, of its own kind, whichever path stored or read it.
TEST(IndexedAccess, ElementsKeepTheKindsStored)
{
    const Case cases[] = {
        // A number, then a text; an element never written reads empty.
        {"a = VarArrayCreate([0, 2], 12); a[0] = 7; a[1] = 'x'; ShowMessage(a[0] + 1); ShowMessage(a[1]);"
         " ShowMessage(KindOf(a[0])); ShowMessage(KindOf(a[2]));",
         "8|x|20|0"},
        // A Double among integers, and the sum over both.
        {"a = VarArrayCreate([1, 3], 12); for i = 1 to 3 a[i] = i * 2; a[2] = 0.5; s = 0;"
         " for i = 1 to 3 s = s + a[i]; ShowMessage(s); ShowMessage(KindOf(a[1])); ShowMessage(KindOf(a[2]));",
         "8.5|20|5"},
        // Integer and Int64 elements side by side keep their kinds, also summed.
        {"a = VarArrayCreate([0, 2], 12); a[0] = Length('abcde'); a[1] = 5; a[2] = Length('ab');"
         " ShowMessage(KindOf(a[0])); ShowMessage(KindOf(a[1])); ShowMessage(KindOf(a[2])); s = 0;"
         " for i = 0 to 2 s = s + a[i]; ShowMessage(s);",
         "3|20|3|12"},
        // Booleans, Null, and an element emptied again.
        {"a = VarArrayCreate([0, 2], 12); a[0] = True; a[1] = 4; a[1] = Unassigned; a[2] = False;"
         " ShowMessage(KindOf(a[0])); ShowMessage(KindOf(a[1])); ShowMessage(a[0]); ShowMessage(a[2]);"
         " a[1] = Null; ShowMessage(KindOf(a[1]));",
         "11|0|True|False|1"},
        // Any 64-bit value, the packed cells' own mark among them.
        {"a = VarArrayCreate([0, 2], 12); a[0] = 9220458072836846839; a[1] = 9220458072836846840;"
         " a[2] = -9223372036854775808; ShowMessage(a[0]); ShowMessage(a[1]); ShowMessage(a[2]);",
         "9220458072836846839|9220458072836846840|-9223372036854775808"},
        // Sums over integers take the short path; an empty element or a text element takes the
        // general one.
        {"a = VarArrayCreate([0, 3], 12); for i = 0 to 2 a[i] = i + 4294967296; s = 1;"
         " for i = 0 to 3 s = s + a[i]; ShowMessage(s); a[3] = '7'; s = 0; for i = 0 to 3 s = s + a[i];"
         " ShowMessage(s);",
         "12884901892|12884901898"},
        // A copy taken before writes of another kind keeps its numbers; the writer sees its own.
        {"a = VarArrayCreate([0, 1], 12); a[0] = 1; a[1] = 2; b = a; b[1] = 'two'; a[0] = 10;"
         " ShowMessage(a[0] + a[1]); ShowMessage(b[0]); ShowMessage(b[1]); b = a; a[1] = 2.5;"
         " ShowMessage(b[1] + a[1]);",
         "12|1|two|4.5"},
        // Array literals, of numbers and of mixed kinds.
        {"a = [4, 5, 6]; a[1] = 'q'; ShowMessage(a[0] + a[2]); ShowMessage(a[1]);"
         " ShowMessage(Format('%d-%s-%d', [1, 'x', 2]));",
         "10|q|1-x-2"},
        // An array among numbers, read through two indexes.
        {"a = VarArrayCreate([0, 1], 12); a[0] = 1; b = VarArrayCreate([0, 0], 12); b[0] = 2; a[1] = b;"
         " b[0] = 3; ShowMessage(a[1][0] + a[0]); a[1][0] = 5; ShowMessage(a[1][0] + b[0]);",
         "3|8"},
        // Two dimensions hold any mix as before.
        {"a = VarArrayCreate([0, 1, 0, 1], 12); a[0, 0] = 5; a[1, 1] = 's'; a[0, 1] = 1.5;"
         " ShowMessage(KindOf(a[0, 0])); ShowMessage(a[1, 1]); ShowMessage(a[0, 1]);",
         "20|s|1.5"},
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
    // Packed numbers, shared, then a text into one copy: that copy turns into variants alone.
    const QStringList mixed = host.Run(QStringLiteral(
        "var a, b, i, s;\n{\n  a = VarArrayCreate([0, 599999], 12);\n  for i = 0 to 599999 a[i] = i;\n  b = a;\n"
        "  a[7] = 'x';\n  s = 0;\n  for i = 0 to 599999 s = s + b[i];\n  ShowMessage(s);\n  ShowMessage(a[7]);\n"
        "  ShowMessage(a[599999] + b[7] + a[8]);\n}\n"));
    EXPECT_EQ(mixed, QStringList({"179999700000", "x", "600014"}));
}

// A write into a nested array that fails (an index out of its bounds) leaves the outer element
// as it was: the nested array is taken out while it changes and goes back either way.
TEST(IndexedAccess, AFailedNestedWriteKeepsTheNestedArray)
{
    const QStringList shown = RunBoth(QStringLiteral(
        "a = VarArrayCreate([0, 1], 12); b = VarArrayCreate([0, 1], 12); b[1] = 5; a[0] = b; b = 0;\n"
        "try\n  a[0][7] = 1;\nexcept\n  ShowMessage('refused');\n}\n"
        "try\n  a[0][1][0] = 1;\nexcept\n  ShowMessage('refused');\n}\n"
        "ShowMessage(a[0][1]); ShowMessage(VarArrayHighBound(a[0], 1));"));
    EXPECT_EQ(shown, QStringList({"refused", "refused", "5", "1"}));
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
