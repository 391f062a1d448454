// Code completion and parameter hints over a unit's text: bracket-aware scanning, identifier
// paths, completion after a dot, history preselection and the argument at the cursor.

#include "DialectHost.h"
#include "Languages.MRVPascal.h"

#include "diCodeInsight.h"

#include <gtest/gtest.h>

namespace {

// A Pascal unit with the host class TTally (property Value, methods Add(n) and Twice).
struct InsightHost {
    InsightHost()
    {
        TdiClass *c = host.Scripter->DefineClass(&TTally::staticMetaObject);
        c->DefineProp(QStringLiteral("Value"), tkInteger, TGenericProc{}, TGenericProc{});
        TdiMethod *add = c->DefineMethod(QStringLiteral("Add"), 1, tkNone, nullptr, TGenericProc{});
        add->UpdateParameterHints(QStringLiteral("N:Integer"));
        c->DefineMethod(QStringLiteral("Twice"), 0, tkInteger, nullptr, TGenericProc{});
    }

    // The completion texts at the bar in text (the bar is taken out).
    QStringList CompleteAt(const QString &textWithBar, TCodeInsightContext *context = nullptr, int *defaultIndex = nullptr)
    {
        const int bar = int(textWithBar.indexOf(u'|'));
        QString text = textWithBar;
        text.remove(bar, 1);
        host.Scripter->SetSourceCode(text);
        TScripterCodeInsight insight(host.Scripter->CurrentScript(), text);
        insight.SetContext(context);
        int index = -1;
        QStringList texts;
        for (const TCompletionEntry &e : insight.CreateCodeCompletionList(bar + 1, index))
            texts << e.Text;
        if (defaultIndex)
            *defaultIndex = index;
        return texts;
    }

    TDialectHost<TdiMRVPascalScript> host;
};

TEST(CodeInsight, CompletionAfterADotListsTheMembersOfTheVariablesClass)
{
    InsightHost h;
    const QString text = QStringLiteral("var obj: TTally;\nbegin\n  obj.|\nend.\n");
    // The members of TObject (Create, Free, ClassName, ...) come with every registered class.
    EXPECT_EQ(h.CompleteAt(text),
              (QStringList{"Add(N: Integer)", "ClassName: string", "ClassNameIs(Name: String)", "ClassParent: Integer",
                           "Create", "Destroy", "Equals(Obj: TObject)", "Free", "InheritsFrom(AClass: TClass)",
                           "ToString: string", "Twice: Integer", "Value"}));
    // A prefix narrows the list; the unit's own source is left as it was.
    EXPECT_EQ(h.CompleteAt(QStringLiteral("var obj: TTally;\nbegin\n  obj.tw|\nend.\n")), QStringList{"Twice: Integer"});
    EXPECT_EQ(h.host.Unit().SourceText(), QStringLiteral("var obj: TTally;\nbegin\n  obj.tw\nend.\n"));
}

// The library's routines come with the scripter's default instances.
TEST(CodeInsight, EmptyPathListsRoutinesGlobalsAndTheRoutinesVariables)
{
    InsightHost h;
    const QStringList list = h.CompleteAt(QStringLiteral(
        "var total;\nfunction Sum(a, b: Integer): Integer;\nvar tmp;\nbegin\n  |\nend;\nbegin\n  total := Sum(1, 2);\nend.\n"));
    for (const char *expected : {"a: Integer", "b: Integer", "Sum(a: Integer; b: Integer): Integer", "tmp", "total", "ShowMessage(Msg: string): string"})
        EXPECT_TRUE(list.contains(QString::fromLatin1(expected))) << expected << list.join(u'|').toStdString();
    EXPECT_FALSE(list.contains(QStringLiteral("___MAIN___")));
    QStringList sorted = list;
    std::sort(sorted.begin(), sorted.end(), [](const QString &x, const QString &y) { return x.compare(y, Qt::CaseInsensitive) < 0; });
    EXPECT_EQ(list, sorted);
    EXPECT_EQ(list.count(QStringLiteral("total")), 1);
}

// A unit whose compile raises here (a form unit in a scripter without forms) still answers,
// and its parser is given back the unit's own text.
TEST(CodeInsight, CompletionSurvivesAUnitThatCannotCompile)
{
    InsightHost h;
    QStringList list;
    EXPECT_NO_THROW(list = h.CompleteAt(QStringLiteral("//{$FORM TMain, Main}\nvar obj: TTally;\nbegin\n  obj.|\nend.\n")));
    EXPECT_EQ(h.host.Unit().Parser().Strings().GetText(), h.host.Unit().SourceText());
}

TEST(CodeInsight, HistoryPreselectsTheMostRecentPick)
{
    InsightHost h;
    TCodeInsightContext context;
    context.LastEntries = {{"TTally", "Add"}, {"TTally", "Value"}, {"Other", "Twice"}};
    int index = -1;
    const QStringList list = h.CompleteAt(QStringLiteral("var obj: TTally;\nbegin\n  obj.|\nend.\n"), &context, &index);
    ASSERT_GE(index, 0);
    EXPECT_TRUE(list[index].startsWith(QStringLiteral("Value")));
    EXPECT_EQ(context.LastUsedToken, QStringLiteral("TTally"));
}

TEST(CodeInsight, ParameterHintPositions)
{
    struct Case {
        const char *text; // the bar is the position
        bool found;
        const char *token;
        int index;
    };
    const Case cases[] = {
        {"ShowMessage('a, b', |", true, "ShowMessage", 1},     // the comma in the string does not count
        {"ShowMessage({ x, y } 1, |", true, "ShowMessage", 1}, // nor the one in a comment
        {"Form1.Items[2].Add(F(1, 2), |", true, "Form1.Items.Add", 1},
        {"F(G(1, |", true, "G", 1},
        {"F((1 + 2), |", true, "F", 1},                        // a group without a name passes outwards
        {"F(1; |", false, "", 0},                              // a statement separator cancels
        {"F(1]|", false, "", 0},                               // a bracket that does not match
        {"F(1)|", false, "", 0},
    };
    InsightHost h;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        QString text = QString::fromLatin1(c.text);
        const int bar = int(text.indexOf(u'|'));
        text.remove(bar, 1);
        TScripterCodeInsight insight(h.host.Scripter->CurrentScript(), text);
        QString token;
        int index = -1;
        EXPECT_EQ(insight.GetParameterHintInfo(bar + 1, token, index), c.found);
        if (c.found) {
            EXPECT_EQ(token, QString::fromLatin1(c.token));
            EXPECT_EQ(index, c.index);
        }
    }
}

TEST(CodeInsight, ParameterHintText)
{
    InsightHost h;
    const QString text = QStringLiteral("var obj: TTally;\nbegin\n  obj.Add(\nend.\n");
    h.host.Scripter->SetSourceCode(text);
    TScripterCodeInsight insight(h.host.Scripter->CurrentScript(), text);
    const int pos = int(text.indexOf(u'(')) + 2;
    EXPECT_EQ(insight.GetParameterHint(QStringLiteral("obj.Add"), pos), QStringLiteral("N: Integer"));
    EXPECT_EQ(insight.GetParameterHint(QStringLiteral("obj.Twice"), pos), QStringLiteral("<no parameters expected>"));
    EXPECT_EQ(insight.GetParameterHint(QStringLiteral("obj.Nothing"), pos), QString());
}

TEST(CodeInsight, IdentifierPathLeavesBracketedPartsOut)
{
    InsightHost h;
    const QString text = QStringLiteral("x := Form1.Items[2].Caption;");
    TScripterCodeInsight insight(h.host.Scripter->CurrentScript(), text);
    EXPECT_EQ(insight.GetIdentifierPath(text, int(text.indexOf(QStringLiteral("Cap"))) + 3), QStringLiteral("Form1.Items.Caption"));
}

} // namespace
