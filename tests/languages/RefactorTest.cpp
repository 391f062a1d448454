// Editing a unit's source in its dialect's words: declaring a routine before the main block,
// adding units to the uses clause, the form directive, and the texts an editor shows.

#include "DialectHost.h"
#include "Languages.Basic.h"
#include "Languages.MRV.h"
#include "Languages.MRVPascal.h"
#include "Languages.Refactor.h"

#include "diClasses.h"
#include "diScriptInfo.h"

#include <gtest/gtest.h>

namespace {

// A scripter of one dialect whose current unit holds the source; the refactor is the unit's.
struct RefactorHost {
    explicit RefactorHost(const TdiScriptClass &scriptClass)
    {
        TdiCustomScripter::SetDefaultMachineClass(MachineClassOf<TShowingMachine>);
        Scripter = std::make_unique<TdiCustomScripter>(scriptClass);
    }

    TdiDirova &Unit() { return *Scripter->CurrentScript(); }
    TdiDialectRefactor &Refactor() { return dynamic_cast<TdiDialectRefactor &>(*Unit().Refactor()); }
    QString Text() { return Unit().SourceText(); }
    void SetText(const QString &text) { Unit().SetSourceText(text); }
    // The compile error of the unit's current source, empty when it compiles.
    QString CompileError()
    {
        try {
            Unit().Compile();
        } catch (const Exception &e) {
            return e.Message;
        }
        return QString();
    }

    std::unique_ptr<TdiCustomScripter> Scripter;
};

// P(a, b: Integer; var c: Integer), a routine the editor asks to declare.
void DefineThreeArgs(TdiRoutineInfo &info)
{
    info.SetName(QStringLiteral("P"));
    for (const char *name : {"a", "b", "c"}) {
        TdiVariableInfo *v = info.DeclareVariable(QString::fromLatin1(name), 0, info.ArgCount,
                                                  name[0] == 'c' ? moVar : moNone);
        v->TypeDecl = QStringLiteral("Integer");
    }
}

struct DeclareCase {
    const char *dialect;
    TdiScriptClass scriptClass;
    const char *source;
    const char *expected;
    int row; // the blank line of the new body
};

TEST(Refactor, DeclareRoutineBeforeTheMainBlockCompilesInEachDialect)
{
    const DeclareCase cases[] = {
        {"Mirovan", TdiMRVScript::ScriptClass(), "var x;\n{\n  x = 1;\n}\n",
         "var x;\n\nvoid P(a, b: Integer; var c: Integer)\n{\n\n}\n\n{\n  x = 1;\n}\n", 4},
        {"Pascal", TdiMRVPascalScript::ScriptClass(), "var x;\nbegin\n  x := 1;\nend.\n",
         "var x;\n\nprocedure P(a, b: Integer; var c: Integer);\nbegin\n\nend;\n\nbegin\n  x := 1;\nend.\n", 4},
        // The main block shares its line with a declaration: it moves to a line of its own.
        {"Pascal inline", TdiMRVPascalScript::ScriptClass(), "var x; begin x := 1; end.\n",
         "var x; \n\nprocedure P(a, b: Integer; var c: Integer);\nbegin\n\nend;\n\nbegin x := 1; end.\n", 4},
        {"Basic", TdiBasicScript::ScriptClass(), "DIM x\nx = 1\n",
         "DIM x\n\nSUB P(a AS Integer, b AS Integer, BYREF c AS Integer)\n\nEND SUB\n\nx = 1\n", 3},
    };
    for (const DeclareCase &c : cases) {
        SCOPED_TRACE(c.dialect);
        RefactorHost host(c.scriptClass);
        host.SetText(QString::fromLatin1(c.source));
        TdiRoutineInfo info(nullptr);
        DefineThreeArgs(info);
        EXPECT_EQ(host.Refactor().DeclareRoutine(info), c.row);
        EXPECT_EQ(host.Text(), QString::fromLatin1(c.expected));
        EXPECT_EQ(host.CompileError(), QString());
        EXPECT_EQ(host.Unit().Refactoring(), 0);
        // Declared once: asking again answers the same row and changes nothing.
        EXPECT_EQ(host.Refactor().DeclareRoutine(info), c.row);
        EXPECT_EQ(host.Text(), QString::fromLatin1(c.expected));
    }
}

TEST(Refactor, AddUsedUnitAddsEachNewNameOnce)
{
    struct Case {
        const char *dialect;
        TdiScriptClass scriptClass;
        const char *source;
        const char *names;
        const char *expected;
    };
    const Case cases[] = {
        // No clause and no directive: a new clause first.
        {"Pascal", TdiMRVPascalScript::ScriptClass(), "begin\nend.\n", "A, B, A", "uses\n  A, B;\nbegin\nend.\n"},
        {"Mirovan", TdiMRVScript::ScriptClass(), "{\n}\n", "a b", "uses\n  a, b;\n{\n}\n"},
        // A clause: the names go after its last one; a name used already, in any case, is left out.
        {"Pascal clause", TdiMRVPascalScript::ScriptClass(), "uses Classes;\nbegin\nend.\n", "CLASSES, Forms",
         "uses Classes, Forms;\nbegin\nend.\n"},
        {"Pascal nothing new", TdiMRVPascalScript::ScriptClass(), "uses Classes;\nbegin\nend.\n", "classes",
         "uses Classes;\nbegin\nend.\n"},
        // A class directive: the clause goes on the line after it.
        {"Pascal class", TdiMRVPascalScript::ScriptClass(), "//{$CLASS TThing}\nbegin\nend.\n", "A",
         "//{$CLASS TThing}\n\nuses\n  A;\nbegin\nend.\n"},
        {"Basic class", TdiBasicScript::ScriptClass(), "#CLASS TThing\nx = 1\n", "A, B, A",
         "#CLASS TThing\n\nuses\n  A, B\nx = 1\n"},
        {"Basic", TdiBasicScript::ScriptClass(), "x = 1\n", "A", "uses\n  A\nx = 1\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.dialect);
        RefactorHost host(c.scriptClass);
        host.SetText(QString::fromLatin1(c.source));
        host.Refactor().AddUsedUnit(QString::fromLatin1(c.names));
        EXPECT_EQ(host.Text(), QString::fromLatin1(c.expected));
        EXPECT_EQ(host.Unit().Refactoring(), 0);
    }
}

TEST(Refactor, UnitListWrapsBeforeColumnSixty)
{
    const QString names = QStringLiteral("SystemUnitOne, SystemUnitTwo, SystemUnitThree, SystemUnitFour, SystemUnitFive");
    const QString list = TdiDialectRefactor::FormatUnitList(names, 4);
    EXPECT_EQ(list, QStringLiteral("SystemUnitOne, SystemUnitTwo, SystemUnitThree, \r\n  SystemUnitFour, SystemUnitFive"));
    for (const QString &line : list.split(QStringLiteral("\r\n")))
        EXPECT_LE(line.size() + 4, 62) << line.toStdString();

    RefactorHost host(TdiMRVPascalScript::ScriptClass());
    host.SetText(QStringLiteral("begin\nend.\n"));
    host.Refactor().AddUsedUnit(names);
    EXPECT_EQ(host.Text(), QStringLiteral("uses\n  SystemUnitOne, SystemUnitTwo, SystemUnitThree, \n  SystemUnitFour, SystemUnitFive;\n"
                                          "begin\nend.\n"));
}

// The second edit finds what the first wrote: the cached upper-cased source follows each change.
TEST(Refactor, FormHeaderIsWrittenOnce)
{
    struct Case {
        const char *dialect;
        TdiScriptClass scriptClass;
        const char *source;
        const char *first;
        const char *second;
    };
    const Case cases[] = {
        {"Pascal", TdiMRVPascalScript::ScriptClass(), "begin\nend.\n", "//{$FORM TA, A}\nbegin\nend.\n",
         "//{$FORM TB, B}\nbegin\nend.\n"},
        {"Mirovan", TdiMRVScript::ScriptClass(), "{\n}\n", "//{$FORM TA, A}\n{\n}\n", "//{$FORM TB, B}\n{\n}\n"},
        {"Basic", TdiBasicScript::ScriptClass(), "x = 1\n", "#FORM TA, A\nx = 1\n", "#FORM TB, B\nx = 1\n"},
        // An old directive in lower case, inside a block comment: only the directive changes.
        {"Pascal lower case", TdiMRVPascalScript::ScriptClass(), "(* {$form TOld, Old} *)\nbegin\nend.\n",
         "(* {$FORM TA, A} *)\nbegin\nend.\n", "(* {$FORM TB, B} *)\nbegin\nend.\n"},
        // Without its closing brace the old directive ends at its line end: the code stays.
        {"Pascal unclosed", TdiMRVPascalScript::ScriptClass(), "//{$FORM TOld, Old\nbegin\nend.\n",
         "//{$FORM TA, A}\nbegin\nend.\n", "//{$FORM TB, B}\nbegin\nend.\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.dialect);
        RefactorHost host(c.scriptClass);
        host.SetText(QString::fromLatin1(c.source));
        host.Refactor().UpdateFormHeader(QStringLiteral("TA"), QStringLiteral("A"));
        EXPECT_EQ(host.Text(), QString::fromLatin1(c.first));
        host.Refactor().UpdateFormHeader(QStringLiteral("TB"), QStringLiteral("B"));
        EXPECT_EQ(host.Text(), QString::fromLatin1(c.second));
    }
}

// Registered members described in each dialect's words.
TEST(Refactor, MemberTexts)
{
    TdiClasses classes(nullptr);
    TdiClass *c = classes.Add();
    c->SetName(QStringLiteral("TThing"));
    TdiMethod *m = c->DefineMethod(QStringLiteral("Put"), 2, tkNone, nullptr, TGenericProc{});
    m->UpdateParameterHints(QStringLiteral("X:Integer=5"));
    m->SetVarArgs({0});
    TdiMethod *f = c->DefineMethod(QStringLiteral("Count"), 0, tkInteger, nullptr, TGenericProc{});
    TdiProperty *one = c->DefineProp(QStringLiteral("Item"), tkInteger, TGenericProc{}, TGenericProc{});
    one->IndexCount = 1;
    TdiProperty *two = c->DefineProp(QStringLiteral("Cell"), tkInteger, TGenericProc{}, TGenericProc{});
    two->IndexCount = 2;

    TdiMRVPascalRefactor pascal(nullptr);
    TriDiruzeRefactor mirovan(nullptr);
    TdiBasicRefactor basic(nullptr);
    EXPECT_EQ(pascal.GetMethodArgs(*m), QStringLiteral("var X: Integer = 5; Param1"));
    EXPECT_EQ(basic.GetMethodArgs(*m), QStringLiteral("ByRef X AS Integer = 5, Param1"));
    EXPECT_EQ(pascal.BuildMethodHeader(*m), QStringLiteral("procedure Put(var X: Integer = 5; Param1)"));
    EXPECT_EQ(mirovan.BuildMethodHeader(*m), QStringLiteral("void Put(var X: Integer = 5; Param1)"));
    EXPECT_EQ(pascal.BuildMethodHeader(*f), QStringLiteral("function Count"));
    EXPECT_EQ(pascal.BuildPropertyDeclaration(*one), QStringLiteral("property Item[Index]"));
    EXPECT_EQ(pascal.BuildPropertyArgs(*two), QStringLiteral("Index0;Index1"));
    EXPECT_THROW(basic.BuildMethodHeader(*m), EAbstractError);
    EXPECT_EQ(basic.DeclareRoutine(QStringLiteral("P")), 0); // no unit: nothing to edit

    EXPECT_TRUE(pascal.IsStatementSeparator(u';'));
    EXPECT_FALSE(pascal.IsStatementSeparator(u':'));
    for (QChar sep : {QChar(u':'), QChar(u'\r'), QChar(u'\n')})
        EXPECT_TRUE(basic.IsStatementSeparator(sep));
    EXPECT_TRUE(basic.IsIdentifierChar(u'.'));
}

// The search in the upper-cased source and its bounds.
class SearchingRefactor : public TriDiruzeRefactor {
public:
    using TriDiruzeRefactor::TriDiruzeRefactor;
    using TriDiruzeRefactor::PosInSource;
};

TEST(Refactor, SearchInTheUpperCasedSource)
{
    RefactorHost host(TdiMRVScript::ScriptClass());
    host.SetText(QStringLiteral("uses abc"));
    SearchingRefactor search(&host.Unit());
    const int length = int(host.Text().size()); // "uses abc\n"
    EXPECT_EQ(search.PosInSource(QStringLiteral("USES"), 0), 0);
    EXPECT_EQ(search.PosInSource(QStringLiteral("USES"), 1), 1);
    EXPECT_EQ(search.PosInSource(QStringLiteral("ABC\n"), length - 4 + 1), 6);
    EXPECT_EQ(search.PosInSource(QStringLiteral("ABC\n"), length - 4 + 2), 0);
    EXPECT_EQ(search.PosInSource(QStringLiteral("abc"), 1), 0);
}

} // namespace
